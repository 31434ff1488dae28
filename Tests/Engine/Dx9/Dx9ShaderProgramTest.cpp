// Texture-stage programs and precompiled "DX9S" programs: compiled words,
// budgets, fog colours across a device reset, chunk checks (fixtures from
// an independent writer, tools/mkdx9s.py) and technique choice.
#include <fstream>
#include <functional>
#include <iterator>

#include "Engine/Dx9/Dx9ShaderBinary.h"
#include "Engine/Dx9/Dx9ShaderStage.h"
#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

// Runs the shader side over a headless device and checks three things: the words it compiles, the
// states and shaders the device ends up with, and the log. In the fixture tests Make comes first,
// then the fake engine gets its stage records or chunk bytes, and only then is a program asked
// for, because the shader side pulls its data through callbacks. Programs are reached by number,
// and a pass is applied through Dx9ShaderApplyProgramPass, which fills a Dx9PassOutputs. The DX9S
// tests parse fixture files directly first, then run the same bytes through whole programs. An
// unreadable fixture file comes back as an empty vector.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Dx9/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// State values travel as 32-bit words, so a float state is compared by its bit pattern: F(0.5f) is
// 0x3F000000 and F(-0.5f) is 0xBF000000.
uint32_t F(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

constexpr uint32_t kTexDiffuse = 0x1 | 0x2 | 0x400 | 0x800;   // texture, other argument diffuse

}  // namespace

// Pins the exact word layout of a compiled pass, then asks for the same records as program 4 to
// see the layout come through the callbacks.
TEST_F(Dx9ShaderTest, TwoRecordPassCompilesToItsBlocks) {
    Make();
    const GrStageRecord rec[] = {Stage(kTexDiffuse, 13, 13, 0x60), Blend(7)};
    std::vector<uint32_t> w;
    ASSERT_TRUE(Dx9ShaderStageCompile(state, rec, 2, 0, true, &w));
    // A state block is a mask followed by one value for each set bit, in ascending state number.
    // The stage mask has bits 3, 4 and 6, so three values follow: 0, 4, 0. Render states need two
    // mask words, the second starting at state 32: STENCILPASS is state 55, hence bit 23 there,
    // and its value 3 comes after the seven values of the first word.
    const std::vector<uint32_t> want = {
        7, 0, 1,                      // blend mode, pass flags, lighting bits
        0, 0xFFFFFFFF,                // texture-coordinate words
        0, 0xFFFFFFFF,                // texture indices
        0xFFFFFFFF, 0xFFFFFFFF,       // transform references
        // stage 0: COLORARG2 = DIFFUSE, ALPHAOP = MODULATE, ALPHAARG2 = DIFFUSE
        (1u << 3) | (1u << 4) | (1u << 6), 0, 4, 0,
        // sampler 0: MAGFILTER, MINFILTER, MIPFILTER = LINEAR
        (1u << 5) | (1u << 6) | (1u << 7), 2, 2, 2,
        0, 0,                         // the closing record's empty blocks
        // ALPHATEST, SRCBLEND, DESTBLEND, CULLMODE, ALPHAREF, ALPHAFUNC,
        // ALPHABLEND; STENCILPASS
        (1u << 15) | (1u << 19) | (1u << 20) | (1u << 22) | (1u << 24) | (1u << 25) | (1u << 27), 1u << 23,
        1, 5, 6, 1, 1, 7, 1, 3,
    };
    EXPECT_EQ(w, want);

    engine.stagePasses[4] = {FakeEngine::Pass{{rec[0], rec[1]}, nullptr, true}};
    Dx9ProgramObject* p = Dx9ShaderGetProgram(state, 4);
    Dx9VertexShaderQuery q;
    p->VertexShaderQuery(0, &q);
    // -1 means the program has no precompiled vertex shader. The single word counted below is the
    // texture-coordinate word of the one stage; the closing record adds none.
    EXPECT_EQ(q.binary, -1);
    EXPECT_EQ(q.lightingBits, 1u);
    EXPECT_EQ(q.wordCount, 1u);
    // The fake packs a load report as kind << 16 | id, so this is one report of kind 8 for program
    // 4.
    EXPECT_EQ(engine.loaded, std::vector<uint32_t>{8u << 16 | 4});
    EXPECT_EQ(Dx9ShaderPrepareProgram(state, 4), 0u);
}

// Each case is one stage plus a closing record, so the offsets into the compiled words are the
// same for all of them.
TEST_F(Dx9ShaderTest, RecordsGiveTheirTextureCoordinateWordsAndFilters) {
    Make();
    struct Case {
        const char* what;
        GrStageRecord stage;
        uint32_t word;
        uint32_t minFilter, mipFilter, lodBias;
    };
    const Case cases[] = {
        {"reflection", Stage(kTexDiffuse, 13, 13, 0, 0, -3), 0x2228, 2, 2, 0},
        {"view normal", Stage(kTexDiffuse, 13, 13, 0, 0, -2), 0x22B, 2, 2, 0},
        {"projected position with a 3x transform", Stage(kTexDiffuse, 13, 13, 0x1001000, 0, -1, 2), 0x1012C, 2, 2, 0},
        {"set 1 with a transform", Stage(kTexDiffuse, 13, 13, 0x8000, 0, 1, 0), 0x8001, 2, 2, F(-0.5f)},
        {"point mip, bias up", Stage(kTexDiffuse, 13, 13, 0x14000, 0, 0), 0, 2, 1, F(0.5f)},
        {"anisotropic asked", Stage(kTexDiffuse, 13, 13, 0x2000, 0, 0), 0, 3, 2, 0},
        {"no texture", Stage(0x4 | 0x8, 0, 0, 0, -1, 0), 0xFFFFFFFF, 2, 2, 0},
    };
    // Only the case that expects minimum filter 3 should turn this limit into a MAXANISOTROPY
    // entry; the others must leave the state out, which the last check of the loop reads as 1.
    state->env.anisotropy = 8;
    for (const Case& c : cases) {
        const GrStageRecord rec[] = {c.stage, Blend(0)};
        std::vector<uint32_t> w;
        ASSERT_TRUE(Dx9ShaderStageCompile(state, rec, 2, 0, true, &w)) << c.what;
        EXPECT_EQ(w[3], c.word) << c.what;
        // The sampler block follows the stage block.
        const uint32_t* stage = &w[9];
        // Skips the stage mask and its values. With the mask of the previous test, 0x58, three
        // bits are set and the sampler block starts four words further on.
        const uint32_t* sampler = stage + 1 + __builtin_popcount(stage[0]);
        std::map<uint32_t, uint32_t> s;
        // st walks the mask bits while i moves only on a set bit, so a mask of 0xE0 files the
        // three following words under states 5, 6 and 7.
        for (uint32_t st = 0, i = 1; st < 32; ++st)
            if ((sampler[0] >> st) & 1) s[st] = sampler[i++];
        // Indexing a map creates a zero entry for an absent state, so a filter that was not
        // compiled fails here, as no case expects 0.
        EXPECT_EQ(s[D3DSAMP_MINFILTER], c.minFilter) << c.what;
        EXPECT_EQ(s[D3DSAMP_MIPFILTER], c.mipFilter) << c.what;
        // Bias and anisotropy may rightly be absent, so presence is tested before reading and an
        // absent state counts as its Direct3D default, 0 or 1.
        EXPECT_EQ(s.count(D3DSAMP_MIPMAPLODBIAS) ? s[D3DSAMP_MIPMAPLODBIAS] : 0u, c.lodBias) << c.what;
        EXPECT_EQ(s.count(D3DSAMP_MAXANISOTROPY) ? s[D3DSAMP_MAXANISOTROPY] : 1u, c.minFilter == 3 ? 8u : 1u);
    }
    // A bump stage is refused where the driver is known to break it.
    state->env.compatFlags = 0x400;
    const GrStageRecord bump[] = {Stage(kTexDiffuse, 23, 13), Blend(0)};
    std::vector<uint32_t> w;
    EXPECT_FALSE(Dx9ShaderStageCompile(state, bump, 2, 0, true, &w));
    // An operation without a stage form is refused.
    const GrStageRecord none[] = {Stage(kTexDiffuse, 1, 13), Blend(0)};
    EXPECT_FALSE(Dx9ShaderStageCompile(state, none, 2, 0, true, &w));
}

TEST_F(Dx9ShaderTest, APassTheDeviceCannotTakeIsAskedAgainWithASmallerBudget) {
    // These go into env before Make, which hands env to Dx9ShaderCreate. Two texture stages and
    // the closing record give the first budget of three.
    env.textureStages = 2;
    env.compatFlags = 0x400;
    Make();
    // With room for three records the engine hands a bump stage, which this
    // driver refuses; with two it hands a plain one.
    engine.stagePasses[6] = {FakeEngine::Pass{{}, [](uint32_t budget) {
                                                  // forBudget is a plain function pointer, so this
                                                  // lambda must not capture anything; kTexDiffuse is
                                                  // usable because it is a constant expression.
                                                  if (budget >= 3)
                                                      return std::vector<GrStageRecord>{
                                                          Stage(kTexDiffuse, 23, 13), Stage(0x1 | 0x2, 13, 13),
                                                          Blend(3)};
                                                  return std::vector<GrStageRecord>{Stage(kTexDiffuse, 13, 13),
                                                                                    Blend(3)};
                                              },
                                              true}};
    Dx9ProgramObject* p = Dx9ShaderGetProgram(state, 6);
    // The fake notes each budget before it answers. Three yields the refused bump stage, two
    // yields a plain stage that compiles, and the refused attempt must not remain as an extra
    // pass.
    EXPECT_EQ(engine.budgetsAsked, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(p->PassCount(), 1u);
    // A program the engine has no pass for is not usable.
    EXPECT_EQ(Dx9ShaderPrepareProgram(state, 40), 7u);
}

// Programs 2 and 3 differ only in blend mode, so the fog colour on the device shows which of the
// two was applied last.
TEST_F(Dx9ShaderTest, FogColourOfABlendModeIsSentAgainAfterADeviceReset) {
    Make();
    state->env.fogOn = true;
    state->env.fogColor = 0xFF102030;
    engine.stagePasses[2] = {FakeEngine::Pass{{Stage(kTexDiffuse, 13, 13), Blend(13)}, nullptr, true}};
    engine.stagePasses[3] = {FakeEngine::Pass{{Stage(kTexDiffuse, 13, 13), Blend(7)}, nullptr, true}};
    GfxDevice* d = state->env.d3d;
    Dx9PassOutputs out;
    // Asks the device rather than the state manager, so a value that was remembered but not sent
    // cannot pass.
    auto fog = [&] {
        uint32_t v = 0;
        d->GetRenderState(D3DRS_FOGCOLOR, &v);
        return v;
    };
    ASSERT_NE(Dx9ShaderApplyProgramPass(state, 2, 0, &out), nullptr);
    EXPECT_TRUE(out.last);
    EXPECT_EQ(fog(), 0xFFFFFFFFu);   // mode 13: white
    // Applying the same pass twice must send no render state the second time; Find gives -1 when
    // the log holds no such call.
    GfxLog().Clear();
    Dx9ShaderApplyProgramPass(state, 2, 0, &out);
    EXPECT_EQ(GfxLog().Find(GfxMethod::SetRenderState), -1);
    Dx9ShaderApplyProgramPass(state, 3, 0, &out);
    EXPECT_EQ(fog(), 0xFF102030u);   // mode 7: the device's
    // Leaves white as the last colour sent. After the reset, a manager that still remembered white
    // would skip sending it, and the check after the next application would read 0.
    Dx9ShaderApplyProgramPass(state, 2, 0, &out);

    // The device is lost and reset: its states are back at their defaults.
    d->Lose();
    // Direct3D 9 refuses Reset while resources of the default pool are alive, so the objects go
    // first. The manager's states are reset only once the device is back.
    Dx9ShaderReleaseObjects(state);
    D3DPRESENT_PARAMETERS p = Windowed(64, 64);
    // Reset is not possible while the device still reports itself lost, so this polls until the
    // answer changes.
    while (d->TestCooperativeLevel() == D3DERR_DEVICELOST) {
    }
    ASSERT_EQ(d->Reset(&p), D3D_OK);
    Dx9ShaderResetStates(state);
    EXPECT_EQ(fog(), 0u);
    ASSERT_NE(Dx9ShaderApplyProgramPass(state, 2, 0, &out), nullptr);
    EXPECT_EQ(fog(), 0xFFFFFFFFu);
    // Fog off: nothing is sent.
    state->env.fogOn = false;
    // With fog on, program 3 would put 0xFF102030 on the device. The colour staying white shows
    // that nothing was sent.
    Dx9ShaderApplyProgramPass(state, 3, 0, &out);
    EXPECT_EQ(fog(), 0xFFFFFFFFu);
}

// ------------------------------------------------------------------ DX9S

TEST(Dx9ShaderBinary, ChunksFromTheIndependentWriterAreReadOrRefused) {
    struct Case {
        const char* file;
        bool sound;
    };
    // One sound chunk and eight damaged ones. Adding a case means adding its file to the data
    // folder.
    const Case cases[] = {
        {"dx9s-valid.bin", true},          {"dx9s-truncated.bin", false},  {"dx9s-negative-rel.bin", false},
        {"dx9s-overlong-name.bin", false}, {"dx9s-name-outside.bin", false}, {"dx9s-bad-pixel.bin", false},
        {"dx9s-bad-sampler.bin", false},   {"dx9s-stage-count.bin", false}, {"dx9s-small-constant.bin", false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Fixture(c.file);
        // An absent file reads as empty and would be refused like a damaged one, so the size check
        // keeps a lost fixture from passing as a refusal.
        ASSERT_GE(bytes.size(), 32u) << c.file;
        Dx9ShaderChunk chunk;
        EXPECT_EQ(Dx9ShaderBinaryParse(bytes.data(), bytes.size(), &chunk), c.sound) << c.file;
        // Every shorter read of a sound chunk is refused.
        if (c.sound) {
            // Tries lengths 0, 7, 14 and so on. As 7 is odd, the cuts fall at every offset within
            // a four-byte word.
            for (size_t n = 0; n < bytes.size(); n += 7)
                EXPECT_FALSE(Dx9ShaderBinaryParse(bytes.data(), n, &chunk)) << n;
        }
    }
    const std::vector<uint8_t> bytes = Fixture("dx9s-valid.bin");
    Dx9ShaderChunk c;
    // Beyond being accepted, the sound chunk must yield known contents. The at() calls throw on an
    // index out of range, which fails the test instead of reading past the end.
    ASSERT_TRUE(Dx9ShaderBinaryParse(bytes.data(), bytes.size(), &c));
    ASSERT_EQ(c.techniques.size(), 2u);
    EXPECT_EQ(c.techniques[0].first, 'm');
    EXPECT_EQ(c.techniques[1].minPixel, 0x104);
    const Dx9ChunkPass& p = c.techniques[0].passes.at(0);
    EXPECT_EQ(p.samplers, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(p.words, (std::vector<uint32_t>{0, 0x2B}));
    EXPECT_EQ(p.refs, (std::vector<int32_t>{0x100, 5}));
    EXPECT_EQ(c.shaders.at(1).names, std::vector<std::string>{"grWorldViewProj"});
    EXPECT_EQ(c.samplers.at(1).texture, 1);
}

TEST(Dx9ShaderBinary, TechniqueFollowsQualityAndDeviceVersions) {
    // Builds a chunk from name letters and pixel shader versions only; the version in the third
    // field is 0x101 throughout, so it does not influence the choice.
    auto chunk = [](std::initializer_list<std::pair<char, uint16_t>> t) {
        Dx9ShaderChunk c;
        for (auto [name, ps] : t) c.techniques.push_back({uint8_t(name), ps, 0x101, {}});
        return c;
    };
    LogCapture log;
    struct Case {
        Dx9ShaderChunk c;
        uint32_t quality;
        int32_t want;
        bool warned;
    };
    // want is an index into the technique list, or -1 for none. Quality 1 takes 'l' at index 1
    // over 'h', yet accepts a lone 'h'; quality 0 takes nothing. The letter 'x' causes a warning,
    // and index 0 is still returned.
    const Case cases[] = {
        {chunk({{'m', 0x101}, {'h', 0x101}}), 3, 0, false},
        {chunk({{'h', 0x101}, {'l', 0x101}}), 1, 1, false},
        {chunk({{'h', 0x101}}), 1, 0, false},
        {chunk({{'x', 0x101}, {'h', 0x101}}), 3, 0, true},
        {chunk({{'h', 0x101}}), 0, -1, false},
        {chunk({{'h', 0x200}, {'m', 0x104}}), 3, 1, false},   // 2.0 is beyond the device
        {chunk({{'h', 0x200}}), 3, -1, false},
    };
    for (const Case& c : cases) {
        // The captured lines are shared by all cases, so they are emptied each time to count the
        // warnings of one case alone.
        LogCapture::Lines().clear();
        // The device versions are full Direct3D tokens for pixel shader 1.4 and vertex shader 1.1,
        // while techniques carry just the low half: 0x104 fits this device, 0x200 does not.
        EXPECT_EQ(Dx9ShaderBinaryChooseTechnique(c.c, c.quality, 0xFFFF0104, 0xFFFE0101, 12), c.want);
        EXPECT_EQ(log.Count("Invalid shader technique name for 12."), c.warned ? 1u : 0u);
    }
}

// Three programs share the same stage pass as fallback: 10 has a sound chunk, 11 an unsound one,
// and 12 the bytes of 10 again, to meet a device that refuses shaders.
TEST_F(Dx9ShaderTest, PrecompiledProgramsDrawOrFallBackToTheirStageProgram) {
    Make();
    LogCapture log;
    engine.ids = {40, 41, 42, 43, 44, 45};
    engine.chunks[10] = Fixture("dx9s-valid.bin");
    engine.chunks[11] = Fixture("dx9s-bad-pixel.bin");
    engine.chunks[12] = Fixture("dx9s-valid.bin");
    for (uint32_t id : {10u, 11u, 12u})
        engine.stagePasses[id] = {FakeEngine::Pass{{Stage(kTexDiffuse, 13, 13), Blend(0)}, nullptr, true}};
    state->env.fogOn = true;
    state->env.shaderQuality = 3;
    // Pixel shaders 1.1 on this device: the "high" technique needs 1.4, so
    // "medium" is the one, with its binary vertex shader.
    Dx9ProgramObject* p = Dx9ShaderGetProgram(state, 10);
    Dx9VertexShaderQuery q;
    p->VertexShaderQuery(0, &q);
    EXPECT_GE(q.binary, 0);
    EXPECT_EQ(q.lightingBits, 1u);
    Dx9PassOutputs out;
    ASSERT_NE(Dx9ShaderApplyProgramPass(state, 10, 0, &out), nullptr);
    EXPECT_EQ(out.samplerCount, 2u);
    EXPECT_EQ(out.samplerTextures[1], 1);
    // References of the pass index the engine's id list and keep their 0x100 flag: 0x100 takes
    // ids[0] and gives 40 | 0x100, while 5 takes ids[5] and gives 45.
    EXPECT_EQ(out.stageIds[0], 40 | 0x100);
    EXPECT_EQ(out.stageIds[1], 45);
    ASSERT_NE(out.pixelBindings, nullptr);
    // Material constants are numbered after the built-in ones. The fake hands out indices in the
    // order names are first registered, so "tint" is 0 and its id is Dx9ConstantCount itself.
    EXPECT_EQ(out.pixelBindings->at(0).id, Dx9ConstantCount + 0);   // "tint"
    uint32_t v = 0;
    state->env.d3d->GetRenderState(D3DRS_FOGCOLOR, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_NE(state->env.d3d->State().pixelShader, nullptr);
    // Indexed by constant number, so the array needs room for all Dx9ConstantCount entries.
    uint32_t regs[Dx9ConstantCount];
    EXPECT_TRUE(Dx9ShaderBindVertexShader(state, 10, 0, 0, 0x2, 0, 0, nullptr, 0, regs));
    EXPECT_EQ(regs[grWorldViewProj], 0x40000u);

    // An unsound chunk is logged and the program draws with its stages.
    Dx9ProgramObject* bad = Dx9ShaderGetProgram(state, 11);
    // The chunk is refused while the program is being made, and the -1 below shows that the
    // program exists with its stage form.
    EXPECT_EQ(log.Count("Invalid shader data for 11."), 1u);
    bad->VertexShaderQuery(0, &q);
    EXPECT_EQ(q.binary, -1);
    // Shaders the device refuses leave the program to its stages too.
    GfxFaultFail(GfxMethod::CreatePixelShader, D3DERR_INVALIDCALL, 1, 100);
    state->env.shaderQuality = 0;
    Dx9ShaderGetProgram(state, 12)->VertexShaderQuery(0, &q);
    EXPECT_EQ(q.binary, -1);   // quality 0: no technique
    // Program 12 was made at quality 0. Deleting it makes the next request build it again at
    // quality 3 instead of finding the finished object.
    Dx9ShaderDeleteProgram(state, 12);
    state->env.shaderQuality = 3;
    // The pixel shader is shared with program 10 and already made; a fresh
    // cache must make it again and is refused.
    Dx9ShaderReleaseObjects(state);
    Dx9ShaderResetStates(state);
    Dx9ShaderGetProgram(state, 12)->VertexShaderQuery(0, &q);
    EXPECT_EQ(q.binary, -1);
    // Exactly one message: the quality 0 attempt chose no technique and so did not reach shader
    // creation.
    EXPECT_EQ(log.Count("Shaders of 12 refused by the device"), 1u);
}

// A precompiled program going away takes its shaders with it, and the device
// unbinds them: the manager names no shader the device does not hold, and
// the same program made again binds its new shaders.
TEST_F(Dx9ShaderTest, ADeletedPrecompiledProgramLeavesNoShaderNamedThatTheDeviceDropped) {
    Make();
    engine.ids = {40, 41, 42, 43, 44, 45};
    engine.chunks[10] = Fixture("dx9s-valid.bin");
    engine.stagePasses[10] = {FakeEngine::Pass{{Stage(kTexDiffuse, 13, 13), Blend(0)}, nullptr, true}};
    state->env.shaderQuality = 3;
    // A reference to the device's state, not a copy, so the checks below see each later change.
    const GfxState& device = state->env.d3d->State();
    // The second round makes the program again after its deletion, which is where a leftover
    // shader pointer would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Dx9PassOutputs out;
        ASSERT_NE(Dx9ShaderApplyProgramPass(state, 10, 0, &out), nullptr);
        uint32_t regs[Dx9ConstantCount];
        ASSERT_TRUE(Dx9ShaderBindVertexShader(state, 10, 0, 0, 0x2, 0, 0, nullptr, 0, regs));
        EXPECT_NE(device.pixelShader, nullptr);
        EXPECT_NE(device.vertexShader, nullptr);
        EXPECT_EQ(state->currentPs, device.pixelShader);
        EXPECT_EQ(state->currentVs, device.vertexShader);
        Dx9ShaderDeleteProgram(state, 10);
        // Manager and device must agree after deletion as well. A new shader can be allocated at
        // the address of a released one, and a stale pointer could then make a needed bind look
        // redundant.
        EXPECT_EQ(state->currentPs, device.pixelShader);
        EXPECT_EQ(state->currentVs, device.vertexShader);
    }
}

TEST_F(Dx9ShaderTest, APassAppliedAgainIsCheapOnlyWhileNothingChangedItsStates) {
    Make();
    engine.stagePasses[5] = {FakeEngine::Pass{{Stage(kTexDiffuse, 13, 13), Blend(7)}, nullptr, true}};
    GfxDevice* d = state->env.d3d;
    auto cull = [&] {
        uint32_t v = 0;
        d->GetRenderState(D3DRS_CULLMODE, &v);
        return v;
    };
    Dx9PassOutputs out;
    ASSERT_NE(Dx9ShaderApplyProgramPass(state, 5, 0, &out), nullptr);
    EXPECT_EQ(cull(), uint32_t(D3DCULL_NONE));
    // With the log emptied, a total of 0 means the repeated application made no device call at
    // all.
    GfxLog().Clear();
    ASSERT_NE(Dx9ShaderApplyProgramPass(state, 5, 0, &out), nullptr);
    EXPECT_EQ(GfxLog().Total(), 0u);
    // The outputs must be filled in even when no state had to be sent, since the caller reads them
    // either way.
    EXPECT_EQ(out.stageCount, 1u);
    EXPECT_EQ(out.samplerTextures[0], 0);
    // Changes made between two applications are undone by the second.
    const std::vector<std::function<void()>> changes = {
        [&] { Dx9ShaderSetRenderState(state, D3DRS_CULLMODE, D3DCULL_CW); },
        [&] { Dx9ShaderResetToPlain(state); },
        [&] {
            // Two mask words and one value, which is the length of 3 passed below.
            const uint32_t b[] = {1u << D3DRS_CULLMODE, 0, D3DCULL_CW};
            Dx9ShaderApplyRenderBlock(state, 3, b);
        },
    };
    for (const auto& change : changes) {
        change();
        ASSERT_NE(Dx9ShaderApplyProgramPass(state, 5, 0, &out), nullptr);
        EXPECT_EQ(cull(), uint32_t(D3DCULL_NONE));
        // Starts at 0 so that a failed read cannot pass; 5 is the SRCBLEND value of blend mode 7.
        uint32_t blend = 0;
        d->GetRenderState(D3DRS_SRCBLEND, &blend);
        EXPECT_EQ(blend, 5u);
    }
}

TEST_F(Dx9ShaderTest, TextTextureHoldsOneWhiteLineEverySixteenRows) {
    Make();
    struct Case {
        std::vector<const char16_t*> lines;
        uint32_t height;
    };
    // Height is 16 rows a line, rounded up to a power of two: 2 lines give 32, while 5 lines need
    // 80 and give 128. The last case begins with a character that takes two UTF-16 units.
    const Case cases[] = {{{u"Frame 16 ms", u"Hud"}, 32}, {{u"a", u"b", u"c", u"d", u"e"}, 128}, {{u"\U0001F600x"}, 16}};
    for (const Case& c : cases) {
        GfxTexture* t = Dx9ShaderMakeTextTexture(state, uint32_t(c.lines.size()), c.lines.data());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width(), 128u);
        EXPECT_EQ(t->Height(), c.height);
        EXPECT_EQ(t->Pool(), D3DPOOL_MANAGED);
        D3DLOCKED_RECT r{};
        ASSERT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Counts the inked texels of each 16-row band.
        std::vector<uint32_t> inked(c.height / 16 + 1, 0);
        bool white = true;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < 128; ++x) {
                // Pitch is in bytes and may exceed the width, so it is divided by 4 to step
                // through 32-bit texels.
                const uint32_t px = static_cast<const uint32_t*>(r.pBits)[y * uint32_t(r.Pitch) / 4 + x];
                // Colour must be white even where nothing is drawn; the glyph shapes live in alpha
                // alone, which the next line counts.
                white = white && (px & 0xFFFFFF) == 0xFFFFFF;
                if (px >> 24) ++inked[y / 16];
            }
        t->UnlockRect(0);
        EXPECT_TRUE(white);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_GT(inked[i], 10u) << "line " << i;
        // Bands added by the rounding must stay empty: with 5 lines in 128 rows these are bands 5
        // to 7.
        for (size_t i = c.lines.size(); i < c.height / 16; ++i) EXPECT_EQ(inked[i], 0u) << "row band " << i;
        t->Release();
    }
}
