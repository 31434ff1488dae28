// The shader programs of the built-in post-processing passes: every chunk
// reads back whole, its shaders pass the device's shader check for the
// versions the technique names, translate for the OpenGL execution, and the
// pixel shader names the constants the pass sets before drawing.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Dx9/Dx9ShaderBinary.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/PostProc.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxShaderCheck.h"

namespace {

TEST(PostProcShaders, EveryPassHasCheckedShadersNamingItsConstants) {
    struct Case {
        uint32_t pass;
        std::set<std::string> constants;   // named by the pixel shader
        uint32_t samplers;                 // material textures sampled
    } cases[] = {
        {POSTPROC_PASS_MOTION_BLUR, {"MotionBlur"}, 1},
        {POSTPROC_PASS_BLUR_1, {"BlurParams"}, 1},
        {POSTPROC_PASS_BLUR_2, {"BlurParams"}, 1},
        {POSTPROC_PASS_BLOOM, {"BloomAmount"}, 2},
        {POSTPROC_PASS_BLOOM_SATURATION, {"BloomAmount", "PostProcSaturation"}, 2},
        {POSTPROC_PASS_BLOOM_TINT, {"BloomAmount", "PostProcSaturation", "PostProcTintColorComp"}, 2},
        {POSTPROC_PASS_BLOOM_TINT_DISTORT,
         {"BloomAmount", "PostProcSaturation", "PostProcTintColorComp", "DistortAFT"}, 2},
        {POSTPROC_PASS_BLOOM_HALF, {"BloomAmount"}, 2},
        {POSTPROC_PASS_COPY, {"ScreenDimsInv"}, 1},
        {POSTPROC_PASS_DOWNSAMPLE, {"ScreenDimsInv"}, 1},
    };
    std::set<std::vector<uint32_t>> pixelShaders;
    for (const Case& c : cases) {
        SCOPED_TRACE(PostProcPassGetInfo(c.pass).name);
        uint32_t size = 0;
        const uint8_t* file = PostProcPassFile(c.pass, &size);
        const uint8_t* chunk = GrMaterialFileFindChunk(size, file, GR_AMAT_DX9S);
        ASSERT_NE(chunk, nullptr);
        Dx9ShaderChunk parsed;
        ASSERT_TRUE(Dx9ShaderBinaryParse(chunk, uint64_t(file + size - chunk), &parsed));
        ASSERT_EQ(parsed.techniques.size(), 1u);
        const Dx9ChunkTechnique& tech = parsed.techniques[0];
        EXPECT_EQ(tech.first, 'h');
        ASSERT_EQ(tech.passes.size(), 1u);
        const Dx9ChunkPass& pass = tech.passes[0];
        ASSERT_LT(pass.vertex, parsed.shaders.size()) << "the vertex shader is the file's own";
        ASSERT_EQ(pass.samplers.size(), c.samplers);
        for (uint32_t i = 0; i < c.samplers; ++i)
            EXPECT_EQ(parsed.samplers[pass.samplers[i]].texture, int32_t(i)) << "sampler " << i;

        for (uint32_t index : {pass.pixel, pass.vertex}) {
            const Dx9ChunkShader& sh = parsed.shaders[index];
            GfxShaderCheckIn in{};
            in.vertex = !sh.pixel;
            in.maxVersion = sh.pixel ? (0xFFFF0000u | tech.minPixel) : (0xFFFE0000u | tech.minVertex);
            in.vertexConsts = 96;
            GfxShaderCheckOut out;
            EXPECT_EQ(GfxShaderCheck(sh.tokens.data(), sh.tokens.size(), in, out), D3D_OK)
                << (sh.pixel ? "pixel" : "vertex") << ": " << (out.why ? out.why : "");
            EXPECT_EQ(out.tokens, sh.tokens.size()) << "the stream ends with its end token";
            std::string glsl, why;
            EXPECT_TRUE(GfxGlTranslateShader(sh.tokens.data(), sh.tokens.size(), &glsl, &why)) << why;
        }
        const Dx9ChunkShader& ps = parsed.shaders[pass.pixel];
        EXPECT_TRUE(ps.pixel);
        EXPECT_EQ(std::set<std::string>(ps.names.begin(), ps.names.end()), c.constants);
        for (uint32_t w : ps.constantWords) EXPECT_EQ(w >> 16, 1u) << "one register a constant";
        if (c.pass != POSTPROC_PASS_BLOOM_TINT_DISTORT) pixelShaders.insert(ps.tokens);
    }
    // Every pass but the distortion (which shares nothing) has its own
    // program; the two blur directions differ too.
    EXPECT_EQ(pixelShaders.size(), 9u);
}

}  // namespace
