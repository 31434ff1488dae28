// Generated vertex shaders drawn through the OpenGL execution, against
// colours computed with numpy from the lighting, skinning and haze formulas
// (tools/lightref.py writes data/lightref.txt): one point per case, read
// back through each colour output the shader writes.
#include <fstream>
#include <sstream>

#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"

namespace {

// One reference case: the shader key, the constants by binding id, one vertex and the expected
// colours. Index 0 of has and expect is the diffuse output, index 1 the specular one.
struct RefCase {
    std::string name;
    uint32_t lighting = 0, fvf = 0, bones = 0, bone = 0;
    std::map<uint32_t, std::vector<std::array<float, 4>>> consts;   // id -> rows
    float pos[3] = {}, normal[3] = {};
    bool has[2] = {};
    float expect[2][3] = {};
};

// Each line starts with a keyword. "case" begins a fresh record, the following lines fill it and
// "end" stores it; lines with other keywords are skipped. A file that can't be opened gives an
// empty list, which the count check in the test catches.
std::vector<RefCase> LoadCases() {
    std::ifstream f(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Dx9/data/lightref.txt");
    std::vector<RefCase> out;
    std::string line;
    RefCase c;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string what;
        s >> what;
        if (what == "case") {
            // Clearing the record keeps constants and expected outputs of the previous case from
            // leaking into this one.
            c = RefCase{};
            s >> c.name;
        } else if (what == "key") {
            // The two key words are hexadecimal and the bone numbers decimal. std::hex stays in
            // force on the stream, so std::dec has to switch it back.
            s >> std::hex >> c.lighting >> c.fvf >> std::dec >> c.bones >> c.bone;
        } else if (what == "const") {
            uint32_t id, row;
            std::array<float, 4> v{};
            s >> id >> row >> v[0] >> v[1] >> v[2] >> v[3];
            auto& rows = c.consts[id];
            // Rows may arrive in any order: if row 2 comes first, three rows are made and the two
            // before it hold zeros until their lines are read.
            if (rows.size() <= row) rows.resize(row + 1);
            rows[row] = v;
        } else if (what == "vertex") {
            s >> c.pos[0] >> c.pos[1] >> c.pos[2] >> c.normal[0] >> c.normal[1] >> c.normal[2];
        } else if (what == "expect") {
            uint32_t i;
            s >> i;
            c.has[i] = true;
            s >> c.expect[i][0] >> c.expect[i][1] >> c.expect[i][2];
        } else if (what == "end") {
            out.push_back(c);
        }
    }
    return out;
}

// Shared by both declarations below, so the offsets must stay at 0, 12 and 16, with a stride of 28
// bytes.
struct Vertex {
    float pos[3];
    uint32_t index;   // blend index in the low byte (read as .z)
    float normal[3];
};

}  // namespace

TEST_F(GfxGlTest, GeneratedShadersLightSkinAndHazeAsTheFormulasSay) {
    const std::vector<RefCase> cases = LoadCases();
    // Guards against a missing or shortened data file, with which the loop would pass without
    // testing anything.
    ASSERT_EQ(cases.size(), 13u);
    GfxDevice* d = GlDevice9(8, 8);
    ASSERT_NE(d, nullptr);
    // The normal is at offset 16, not 12: this declaration steps over the index word so that
    // unskinned cases can use the same vertex struct.
    const D3DVERTEXELEMENT9 plain[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                       {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    // D3DCOLOR expands in the order red, green, blue, alpha, and blue is the low byte, so the bone
    // number reaches the shader in z, divided by 255.
    const D3DVERTEXELEMENT9 skinned[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                         {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                         {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    GfxVertexDeclaration *declPlain = nullptr, *declSkinned = nullptr;
    ASSERT_EQ(d->CreateVertexDeclaration(plain, &declPlain), D3D_OK);
    ASSERT_EQ(d->CreateVertexDeclaration(skinned, &declSkinned), D3D_OK);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Haze blends towards white, so the expected colours of hazed cases have to be computed with
    // that fog colour.
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Render states take a DWORD, so the size is passed as the bit pattern of the float.
    d->SetRenderState(D3DRS_POINTSIZE, 0x41000000);   // 8.0: the point covers the target

    for (const RefCase& c : cases) {
        std::vector<uint32_t> tokens;
        std::vector<Dx9ConstantBinding> bindings;
        Dx9ShaderGenerate(&tokens, &bindings, c.lighting, c.fvf, 0, nullptr, c.bones);
        GfxShader* vs = nullptr;
        ASSERT_EQ(d->CreateVertexShader(tokens.data(), &vs), D3D_OK) << c.name;
        for (const Dx9ConstantBinding& b : bindings) {
            // Each constant the shader binds must have a value in the data; otherwise it would
            // draw with whatever an earlier case left in those registers.
            auto it = c.consts.find(b.id);
            ASSERT_NE(it, c.consts.end()) << c.name << ": constant " << Dx9ConstantName(b.id) << " has no value";
            const uint32_t first = b.word & 0xFFFF, count = b.word >> 16;
            // Fewer rows than the binding reserves are accepted, but more would spill into the
            // registers of the next constant.
            ASSERT_LE(it->second.size(), count) << c.name;
            for (size_t r = 0; r < it->second.size(); ++r)
                d->SetVertexShaderConstantF(first + uint32_t(r), it->second[r].data(), 1);
        }
        // Bits 6-7 of the lighting word hold the haze mode, and mode 2 writes no fog: 0x80 gives
        // 2, 0x00 gives 0. Fog is set for every case because the state outlives the draw.
        const bool haze = ((c.lighting >> 6) & 3) != 2;
        d->SetRenderState(D3DRS_FOGENABLE, haze);
        d->SetVertexShader(vs);
        d->SetVertexDeclaration(c.bones ? declSkinned : declPlain);
        const Vertex v{{c.pos[0], c.pos[1], c.pos[2]}, c.bone, {c.normal[0], c.normal[1], c.normal[2]}};
        // One pixel shows one colour, so a shader with both outputs is drawn twice, with the
        // texture stage passing first the diffuse and then the specular colour.
        for (uint32_t out = 0; out < 2; ++out) {
            if (!c.has[out]) continue;
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, out ? D3DTA_SPECULAR : D3DTA_DIFFUSE);
            // The clear colour is a purple, so a point that failed to draw reads as about 0.5, 0,
            // 0.5.
            ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF800080, 1, 0), D3D_OK);
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
            ASSERT_EQ(d->EndScene(), D3D_OK);
            // Column 4 of row 4 in the 8 by 8 target, which the point covers.
            const uint32_t px = Pixels(d)[4 * 8 + 4];
            const float got[3] = {float((px >> 16) & 0xFF) / 255.0f, float((px >> 8) & 0xFF) / 255.0f,
                                  float(px & 0xFF) / 255.0f};
            // The tolerance is two and a half steps of an 8-bit channel, which leaves room for
            // rounding in the shader and the target.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], c.expect[out][k], 2.5 / 255) << c.name << " output " << out << " channel " << k;
        }
        // Unbinds the shader before the test gives up its reference.
        d->SetVertexShader(nullptr);
        vs->Release();
    }
    declPlain->Release();
    declSkinned->Release();
}

// The shader's point light (intensity range / 32 in the position's w) and
// the fixed-function light with Attenuation1 = 32 / range, as the
// Direct3D 8 back end sets it, both give range / (32 * distance).
TEST_F(GfxGlTest, ShaderPointLightsMatchTheFixedFunctionAttenuation) {
    GfxDevice* d = GlDevice9(8, 8);
    ASSERT_NE(d, nullptr);
    struct Case {
        float light[3], range, colour[3];
    };
    // For the first light the distance is 2.5, so the factor is 12 / (32 * 2.5) = 0.15 and red
    // comes to 0.135. The last light is 5.5 away with a range of 4, and the fixed-function light
    // gives nothing beyond its range. The formula alone would give 0.023 there, about 6 steps of
    // 255, so the shader must cut off as well to stay within the tolerance of 3.
    const Case cases[] = {
        {{0.0f, 0.0f, -2.0f}, 12.0f, {0.9f, 0.6f, 0.3f}}, {{1.5f, 0.5f, -1.0f}, 6.0f, {0.5f, 0.8f, 0.7f}},
        {{0.2f, -0.3f, -0.6f}, 3.0f, {0.4f, 0.4f, 0.9f}}, {{0.0f, 0.0f, -5.0f}, 4.0f, {1.0f, 1.0f, 1.0f}},
    };
    const float pos[3] = {0.0f, 0.0f, 0.5f}, normal[3] = {0.0f, 0.0f, -1.0f};
    // Position and normal without an index word, matching the vertex format given to SetFVF.
    struct V {
        float p[3], n[3];
    } v{{pos[0], pos[1], pos[2]}, {normal[0], normal[1], normal[2]}};
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_POINTSIZE, 0x41000000);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Both methods draw the same vertex and read the same pixel through this lambda, so any
    // difference comes from the state set before the call.
    auto draw = [&] {
        EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF800080, 1, 0), D3D_OK);
        d->BeginScene();
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
        d->EndScene();
        return Pixels(d)[4 * 8 + 4];
    };
    std::vector<uint32_t> tokens;
    std::vector<Dx9ConstantBinding> bindings;
    // Haze mode 2 keeps fog out of the comparison, and the 1 at bit 3 asks for one point light.
    Dx9ShaderGenerate(&tokens, &bindings, 0x180 | 1 << 3, D3DFVF_XYZ | D3DFVF_NORMAL, 0, nullptr, 0);
    GfxShader* vs = nullptr;
    ASSERT_EQ(d->CreateVertexShader(tokens.data(), &vs), D3D_OK);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        // The generated shader.
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetVertexShader(vs);
        d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        for (const Dx9ConstantBinding& b : bindings) {
            const uint32_t first = b.word & 0xFFFF;
            // Constants not filled in below, such as an ambient colour, are uploaded as zeros, so
            // only the point light adds to the result.
            float rows[4][4] = {};
            if (b.id == grWorldViewProj || b.id == grWorld) memcpy(rows, identity, sizeof rows);
            // With range 12 the w is 0.375; divided by the distance of 2.5 it gives the same 0.15
            // as the fixed-function attenuation.
            const float ptPos[4] = {c.light[0], c.light[1], c.light[2], c.range / 32};
            const float ptDiffuse[4] = {c.colour[0], c.colour[1], c.colour[2], c.range};
            if (b.id == grLightPtPos0) memcpy(rows[0], ptPos, 16);
            if (b.id == grLightPtDiffuse0) memcpy(rows[0], ptDiffuse, 16);
            d->SetVertexShaderConstantF(first, &rows[0][0], b.word >> 16);
        }
        const uint32_t shaded = draw();
        // The fixed-function light.
        d->SetVertexShader(nullptr);
        D3DMATRIX m;
        memcpy(&m, identity, sizeof m);
        // Identity transforms keep the light and the point in the same coordinates the shader was
        // given.
        d->SetTransform(D3DTS_WORLD, &m);
        d->SetTransform(D3DTS_VIEW, &m);
        d->SetTransform(D3DTS_PROJECTION, &m);
        // Zeroing leaves Attenuation0 and Attenuation2 at 0, so the factor is 1 / (Attenuation1 *
        // distance): for range 12, 1 / (2.667 * 2.5) = 0.15.
        D3DLIGHT9 l{};
        l.Type = D3DLIGHT_POINT;
        l.Diffuse = {c.colour[0], c.colour[1], c.colour[2], 1};
        l.Position = {c.light[0], c.light[1], c.light[2]};
        l.Range = c.range;
        l.Attenuation1 = 32 / c.range;
        ASSERT_EQ(d->SetLight(0, &l), D3D_OK);
        d->LightEnable(0, 1);
        // White diffuse with the other material colours at zero makes the result the light's own
        // colour times angle and attenuation.
        D3DMATERIAL9 mat{};
        mat.Diffuse = {1, 1, 1, 1};
        d->SetMaterial(&mat);
        d->SetRenderState(D3DRS_AMBIENT, 0);
        // On for this draw only; the next round turns lighting off again before using the shader.
        d->SetRenderState(D3DRS_LIGHTING, 1);
        const uint32_t fixed = draw();
        for (int k = 0; k < 3; ++k) {
            const int a = int((shaded >> (8 * k)) & 0xFF), b = int((fixed >> (8 * k)) & 0xFF);
            EXPECT_NEAR(a, b, 3) << "light at " << c.light[0] << "," << c.light[1] << "," << c.light[2] << " channel "
                                 << k;
        }
        // If neither draw reached the target, both pixels would hold the clear colour and the
        // comparison above would pass.
        EXPECT_NE(shaded & 0xFFFFFF, 0x800080u);   // the point was drawn
    }
    vs->Release();
}
