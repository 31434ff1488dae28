// Shader translation against an interpreter of vertex shader 1.1 written
// here from the token format (test code only): the same token streams run on
// the same inputs on the CPU and through the executor into a float target.
// Also: every program the executor generated passes Khronos's
// glslangValidator, and the driver compiles each without a message.
#include "Tests/Platform/Gfx/GfxGlTestUtil.h"
#include "Tests/Platform/Gfx/GfxVs11.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

using V4 = GfxVs11::V4;
using Vs11 = GfxVs11;

// Token building.
constexpr uint32_t Dst(uint32_t type, uint32_t n, uint32_t mask = 15) {
    // The format splits the register type: its low three bits go to bits 28..30 and its upper two
    // to bits 11..12, and bit 31 marks a parameter token. Dst(8, 0) thus becomes 0x800F0800: type
    // 8 has no low bits, its high part lands at 0x800, and the full write mask gives 0x000F0000.
    return 0x80000000u | (type & 7) << 28 | (type & 0x18) << 8 | mask << 16 | n;
}
constexpr uint32_t Src(uint32_t type, uint32_t n, uint32_t swz = 0xE4, bool neg = false, bool rel = false) {
    // Same split of the type as in Dst, with the swizzle in bits 16..23, the source modifier from
    // bit 24 up (1 is negate) and bit 13 asking for an index through a0.x. The default swizzle
    // 0xE4 reads x, y, z, w in place.
    return 0x80000000u | (type & 7) << 28 | (type & 0x18) << 8 | swz << 16 | (neg ? 1u << 24 : 0) | (rel ? 1u << 13 : 0) | n;
}
// Two bits per component, x lowest: Swz(0, 1, 2, 3) is 0 + 4 + 32 + 192 = 0xE4, and Swz(1, 0, 2,
// 3), which swaps x and y, is 0xE1.
constexpr uint32_t Swz(int x, int y, int z, int w) { return uint32_t(x | y << 2 | z << 4 | w << 6); }
constexpr uint32_t T = 0, I = 1, C = 2, A = 3, RO = 4, AO = 5, TO = 6;

// The opcode goes in as given. Version 1.x instructions carry no length, so a reader must know
// from the opcode how many parameters follow, and a wrong count here would shift everything after
// it.
std::vector<uint32_t> Ins(uint32_t op, std::initializer_list<uint32_t> params) {
    std::vector<uint32_t> v{op};
    v.insert(v.end(), params.begin(), params.end());
    return v;
}

// Programs in the shape the back ends write: a transform into oPos from
// v0, arithmetic over v1/v2 and the constants, the bone-palette form of
// relative addressing, results in oT0..oT2.
std::vector<std::vector<uint32_t>> Programs() {
    auto cat = [](std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> t{0xFFFE0101};
        // Declarations: v0 position, v1 and v2 texture coordinates.
        t.insert(t.end(), {31, 0x80000000u, Dst(I, 0), 31, 0x80000005u, Dst(I, 1), 31, 0x80010005u, Dst(I, 2)});
        // Parts are joined in the order given, which is the order of execution: a register must be
        // written by an earlier part before a later one reads it.
        for (auto& p : parts) t.insert(t.end(), p.begin(), p.end());
        t.push_back(0x0000FFFF);
        return t;
    };
    // Opcode 20 is m4x4, which names only c0 but reads c0..c3 as the four rows. The tests that
    // check pixel values load the identity there, so oPos equals v0.
    const auto pos = Ins(20, {Dst(RO, 0), Src(I, 0), Src(C, 0)});
    // The first program fills r1 one component at a time (rcp, rsq, dp3, slt) before copying it to
    // oT1, so write masks are checked along with the arithmetic. The second reads c9..c12 relative
    // to a0.x; with a0.x at most 3 the highest register touched is c15.
    return {
        cat({pos, Ins(5, {Dst(T, 0), Src(I, 1), Src(C, 4)}), Ins(2, {Dst(T, 0, 3), Src(T, 0), Src(C, 5, Swz(1, 0, 2, 3), true)}),
             Ins(4, {Dst(TO, 0), Src(T, 0), Src(C, 6), Src(I, 2, Swz(3, 2, 1, 0))}),
             Ins(6, {Dst(T, 1, 1), Src(I, 1, Swz(1, 1, 1, 1))}), Ins(7, {Dst(T, 1, 2), Src(I, 2, Swz(2, 2, 2, 2))}),
             Ins(8, {Dst(T, 1, 4), Src(I, 1), Src(C, 7)}), Ins(12, {Dst(T, 1, 8), Src(I, 1, Swz(0, 0, 0, 0)), Src(I, 2)}),
             Ins(1, {Dst(TO, 1), Src(T, 1)}),
             Ins(10, {Dst(T, 2), Src(I, 1), Src(I, 2)}), Ins(11, {Dst(T, 3), Src(I, 1), Src(C, 7, 0xE4, true)}),
             Ins(13, {Dst(T, 4), Src(T, 2), Src(T, 3, Swz(2, 3, 0, 1))}), Ins(9, {Dst(T, 4, 1), Src(T, 2), Src(C, 6)}),
             Ins(19, {Dst(T, 4, 2), Src(I, 2)}), Ins(1, {Dst(TO, 2), Src(T, 4)})}),
        // Bone palette: a0.x from a scaled input, rows read relative to it.
        cat({pos, Ins(5, {Dst(T, 0, 1), Src(I, 1, Swz(0, 0, 0, 0)), Src(C, 8, Swz(0, 0, 0, 0))}),
             Ins(1, {Dst(A, 0, 1), Src(T, 0, Swz(0, 0, 0, 0))}),
             Ins(21, {Dst(T, 1, 7), Src(I, 2), Src(C, 10, 0xE4, false, true)}), Ins(1, {Dst(T, 1, 8), Src(C, 9, 0xE4, false, true)}),
             Ins(1, {Dst(TO, 0), Src(T, 1)}), Ins(2, {Dst(TO, 1), Src(C, 11, 0xE4, false, true), Src(I, 1)}),
             Ins(4, {Dst(TO, 2), Src(I, 2, Swz(3, 3, 3, 3)), Src(C, 12, 0xE4, false, true), Src(I, 1)})}),
    };
}

// Pixel shader 2.0 passing one texture coordinate set through unclamped.
std::vector<uint32_t> PassThrough(uint32_t set) {
    // In shader model 2.0 the opcode also holds its parameter count in bits 24..27: 0x0200001F is
    // dcl and 0x02000001 is mov, each followed by two tokens. Type 8 is the colour output, so the
    // texture coordinate becomes the pixel.
    return {0xFFFF0200, 0x0200001F, 0x80000000u, Dst(A, set), 0x02000001, Dst(8, 0), Src(A, set), 0x0000FFFF};
}

// Ordinary targets would clip results to 0..1 and round them to 8 bits. This machine adds pixel
// shader 2.0 and a four-float format, usable as target and as texture, so that shader results can
// be read back as they are.
GfxMachine FloatMachine() {
    GfxMachine m = GfxMachineUsual();
    GfxAdapterConfig& a = m.adapters[0];
    a.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    a.renderTargetFormats.push_back(D3DFMT_A32B32G32R32F);
    a.textureFormats.push_back(D3DFMT_A32B32G32R32F);
    return m;
}

class GfxGlShaderTest : public GfxGlTest {
protected:
    // The base set-up runs first and the machine is replaced after it, before a test body creates
    // its device.
    void SetUp() override {
        GfxGlTest::SetUp();
        UseMachine(FloatMachine());
    }
};

TEST_F(GfxGlShaderTest, TranslatedVertexShadersMatchTheInterpreter) {
    // One vertex per pixel of a row 32 pixels wide; pixel i holds the result for vertex i.
    constexpr uint32_t N = 32;
    GfxDevice* d = GlDevice9(N, 1, D3DFMT_UNKNOWN);
    ASSERT_NE(d, nullptr);
    GfxSurface* target = nullptr;
    GfxSurface* copy = nullptr;
    ASSERT_TRUE(FloatRowTarget(d, N, &target, &copy));
    // Offsets 0, 16 and 32 follow Vtx below, and usage with usage index must match the dcl tokens
    // in Programs(): position for v0, texture coordinate 0 for v1 and 1 for v2.
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                      {0, 32, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                      D3DDECL_END};
    GfxVertexDeclaration* vd = nullptr;
    ASSERT_EQ(d->CreateVertexDeclaration(decl, &vd), D3D_OK);
    ASSERT_EQ(d->SetVertexDeclaration(vd), D3D_OK);
    // The fixed seed repeats the same inputs on each run, so a failure can be reproduced. Adding
    // or reordering draws from rng changes every value after that point.
    std::mt19937 rng(20);
    // idx stays below 4, so the palette index taken from it is 0, 1, 2 or 3.
    std::uniform_real_distribution<float> any(-2.f, 2.f), idx(0.f, 3.99f);
    // Constants: c0-c3 identity (positions are given in clip space), the rest random.
    float c[96][4];
    for (auto& row : c)
        for (float& f : row) f = any(rng);
    // Overwrites the first four random rows; this must follow the fill above.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) c[i][j] = i == j ? 1.f : 0.f;
    // The second program multiplies v1.x by c8.x before loading a0. A random factor could be
    // negative and index below the palette; with 1 an input of 2.7 selects offset 2.
    c[8][0] = 1.f;   // a0.x = floor(v1.x)
    ASSERT_EQ(d->SetVertexShaderConstantF(0, &c[0][0], 96), D3D_OK);
    struct Vtx {
        float pos[4], t0[4], t1[4];
    };
    std::vector<Vtx> verts(N);
    // x = 2i/N - 1 maps back to screen position i, the centre of pixel i under Direct3D 9's rule:
    // vertex 8 of 32 gets x = -0.5 and lands on pixel 8. The z of t1 is kept at 0.25 or more
    // because the first program takes its reciprocal square root.
    for (uint32_t i = 0; i < N; ++i) {
        verts[i] = {{2.f * float(i) / N - 1.f, 0.f, 0.5f, 1.f}, {idx(rng), any(rng), 0.5f + idx(rng), any(rng)},
                    {any(rng), any(rng), 0.25f + idx(rng), any(rng)}};
    }
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    int program = 0;
    for (const std::vector<uint32_t>& tokens : Programs()) {
        GfxShader* vs = nullptr;
        ASSERT_EQ(d->CreateVertexShader(tokens.data(), &vs), D3D_OK) << "program " << program;
        ASSERT_EQ(d->SetVertexShader(vs), D3D_OK);
        // A pixel shader shows one texture coordinate set, so each program is drawn three times
        // and a different output is compared each time.
        for (uint32_t out = 0; out < 3; ++out) {
            GfxShader* ps = nullptr;
            const std::vector<uint32_t> pt = PassThrough(out);
            ASSERT_EQ(d->CreatePixelShader(pt.data(), &ps), D3D_OK);
            ASSERT_EQ(d->SetPixelShader(ps), D3D_OK);
            // Points are not interpolated between vertices, so a pixel receives exactly what the
            // shader wrote for its vertex.
            ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, N, verts.data(), sizeof(Vtx)), D3D_OK);
            ASSERT_EQ(d->GetRenderTargetData(target, copy), D3D_OK);
            const float* got = reinterpret_cast<const float*>(copy->Bits());
            for (uint32_t i = 0; i < N; ++i) {
                // A fresh interpreter for each vertex keeps registers of the previous one from
                // leaking in. It gets the same constants and the same 16-byte inputs as the
                // device.
                Vs11 cpu;
                memcpy(cpu.c, c, sizeof c);
                memcpy(cpu.v[0].data(), verts[i].pos, 16);
                memcpy(cpu.v[1].data(), verts[i].t0, 16);
                memcpy(cpu.v[2].data(), verts[i].t1, 16);
                // Start value for components a program leaves unwritten. Both programs write all
                // four, so it must be set before Run, not after.
                cpu.oT[out] = {0, 0, 0, 1};
                cpu.Run(tokens);
                for (int k = 0; k < 4; ++k) {
                    const float want = cpu.oT[out][size_t(k)];
                    // The tolerance has an absolute and a relative part, since the reciprocal can
                    // grow large: for an expected 100 it is 0.0101, for values near zero 0.0001.
                    EXPECT_NEAR(got[i * 4 + k], want, 1e-4f + 1e-4f * std::fabs(want))
                        << "program " << program << " oT" << out << " vertex " << i << " component " << k;
                }
            }
            // The shader is unbound before its release, so the device no longer has it set when
            // the test gives up its reference.
            ASSERT_EQ(d->SetPixelShader(nullptr), D3D_OK);
            ps->Release();
        }
        ASSERT_EQ(d->SetVertexShader(nullptr), D3D_OK);
        vs->Release();
        ++program;
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    ASSERT_EQ(d->SetVertexDeclaration(nullptr), D3D_OK);
    vd->Release();
    target->Release();
    copy->Release();
}

// The colour outputs oD0 / oD1 of a vertex shader reach the pixel stage
// saturated to 0..1 (as on the hardware the back ends were written for: a
// light sum above 1 must not brighten the texture it modulates); texture
// coordinate outputs are passed on as they are.
TEST_F(GfxGlShaderTest, ColourOutputsAreSaturatedTextureCoordinatesAreNot) {
    constexpr uint32_t N = 4;
    GfxDevice* d = GlDevice9(N, 1, D3DFMT_UNKNOWN);
    ASSERT_NE(d, nullptr);
    GfxSurface* target = nullptr;
    GfxSurface* copy = nullptr;
    ASSERT_TRUE(FloatRowTarget(d, N, &target, &copy));
    ASSERT_EQ(d->SetFVF(D3DFVF_XYZW), D3D_OK);
    // c0-c3 identity; c20 and c21 the values written, out of 0..1 in both directions.
    float c[22][4] = {};
    for (int i = 0; i < 4; ++i) c[i][i] = 1.f;
    // Between them the two vectors cover values below 0, above 1 and inside the range. Clamped, a
    // becomes (1, 0, 0.5, 1) and b becomes (0, 1, 0.25, 0.75).
    const float a[4] = {1.5f, -0.25f, 0.5f, 2.f}, b[4] = {-1.f, 3.f, 0.25f, 0.75f};
    memcpy(c[20], a, 16);
    memcpy(c[21], b, 16);
    ASSERT_EQ(d->SetVertexShaderConstantF(0, &c[0][0], 22), D3D_OK);
    // oD0 and oT0 are both written from c20, so a difference between them at the pixel stage comes
    // from the kind of output alone.
    const std::vector<uint32_t> vsTokens = {0xFFFE0101, 31, 0x80000000u, Dst(I, 0), 20, Dst(RO, 0), Src(I, 0), Src(C, 0),
                                            1, Dst(AO, 0), Src(C, 20), 1, Dst(AO, 1), Src(C, 21),
                                            1, Dst(TO, 0), Src(C, 20), 0x0000FFFF};
    GfxShader* vs = nullptr;
    ASSERT_EQ(d->CreateVertexShader(vsTokens.data(), &vs), D3D_OK);
    ASSERT_EQ(d->SetVertexShader(vs), D3D_OK);
    float verts[N][4];
    for (uint32_t i = 0; i < N; ++i) {
        const float v[4] = {2.f * float(i) / N - 1.f, 0.f, 0.5f, 1.f};
        memcpy(verts[i], v, 16);
    }
    auto clamp01 = [](float f) { return std::min(1.f, std::max(0.f, f)); };
    // The type and register go into both the dcl and the mov of the pixel shader built for the
    // case; written points at the vector the vertex shader put into that output.
    struct Case {
        uint32_t    type, reg;  // the pixel shader's input: v0 / v1 colours, t0 coordinates
        const float* written;
        bool        saturated;
    } cases[] = {{I, 0, a, true}, {I, 1, b, true}, {A, 0, a, false}};
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (const Case& k : cases) {
        const std::vector<uint32_t> psTokens = {0xFFFF0200, 0x0200001F, 0x80000000u, Dst(k.type, k.reg), 0x02000001,
                                                Dst(8, 0), Src(k.type, k.reg), 0x0000FFFF};
        GfxShader* ps = nullptr;
        ASSERT_EQ(d->CreatePixelShader(psTokens.data(), &ps), D3D_OK);
        ASSERT_EQ(d->SetPixelShader(ps), D3D_OK);
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, N, verts, 16), D3D_OK);
        ASSERT_EQ(d->GetRenderTargetData(target, copy), D3D_OK);
        const float* got = reinterpret_cast<const float*>(copy->Bits());
        for (uint32_t i = 0; i < N; ++i)
            for (int j = 0; j < 4; ++j) {
                // The constants are the same for all vertices, so each of the four pixels must
                // show the same colour.
                const float want = k.saturated ? clamp01(k.written[j]) : k.written[j];
                EXPECT_NEAR(got[i * 4 + j], want, 1e-5f) << "input type " << k.type << " register " << k.reg
                                                          << " pixel " << i << " component " << j;
            }
        ASSERT_EQ(d->SetPixelShader(nullptr), D3D_OK);
        ps->Release();
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    ASSERT_EQ(d->SetVertexShader(nullptr), D3D_OK);
    vs->Release();
    target->Release();
    copy->Release();
}

// The ps 1.1 reflection through a 3 x 3 frame: two texm3x3pad rows and a
// texm3x3vspec row transform the normal map's texel (biased and doubled) and
// sample the cube map in the eye vector (the rows' fourth components)
// reflected about it. With the identity frame and the normal (0, 0, 1), the
// eye vector e reflects to (-ex, -ey, ez): the face of that direction's
// largest component shows. A plain ps 1.1 `tex` samples a stage's cube map
// in three dimensions.
TEST_F(GfxGlShaderTest, ReflectionThroughATextureFrameSamplesTheCubeFace) {
    GfxDevice* d = GlDevice9(1, 1, D3DFMT_UNKNOWN);
    ASSERT_NE(d, nullptr);
    GfxSurface* target = nullptr;
    GfxSurface* copy = nullptr;
    ASSERT_TRUE(FloatRowTarget(d, 1, &target, &copy));
    // The texel's bytes 128, 128, 255 become about (0.004, 0.004, 1) after 2 * (v - 0.5). That is
    // not exactly (0, 0, 1), but close enough not to change the face chosen in the cases below.
    GfxTexture* normal = Texture(d, 1, 1, {0xFF8080FF});
    GfxCubeTexture* cube = nullptr;
    // Each face is a single texel of its own colour, so the colour read back names the face,
    // wherever on it the sample falls.
    ASSERT_EQ(d->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // +x red, -x green, +y blue, -y yellow, +z cyan, -z magenta
    const uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    // D3DCUBEMAP_FACES counts from 0 in the order +x, -x, +y, -y, +z, -z, which is the order of
    // faces[].
    for (uint32_t f = 0; f < 6; ++f) {
        D3DLOCKED_RECT r{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &r, nullptr, 0), D3D_OK);
        memcpy(r.pBits, &faces[f], 4);
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(f), 0), D3D_OK);
    }
    ASSERT_EQ(d->SetTexture(0, normal), D3D_OK);
    // Stage 3, because the texm3x3vspec row writes t3 and samples the stage of its own number.
    ASSERT_EQ(d->SetTexture(3, cube), D3D_OK);
    ASSERT_EQ(d->SetFVF(D3DFVF_XYZW), D3D_OK);
    // vs 1.1: oPos = v0; oT0 the normal map's texel; oT1..oT3 the frame rows
    // (c21..c23) with the eye vector in their w
    const std::vector<uint32_t> vsTokens = {0xFFFE0101, 31, 0x80000000u, Dst(I, 0), 1, Dst(RO, 0), Src(I, 0),
                                            1, Dst(TO, 0), Src(C, 20), 1, Dst(TO, 1), Src(C, 21),
                                            1, Dst(TO, 2), Src(C, 22), 1, Dst(TO, 3), Src(C, 23), 0x0000FFFF};
    // ps 1.1: tex t0; texm3x3pad t1, t0_bx2; texm3x3pad t2, t0_bx2;
    // texm3x3vspec t3, t0_bx2; mov r0, t3
    const uint32_t bx2 = 4u << 24;
    // The modifier value sits in the bits that Src uses for negation, hence the plain OR. The two
    // pads must come directly before the final row, on consecutive registers, as each supplies one
    // component of the transformed normal.
    const std::vector<uint32_t> psTokens = {0xFFFF0101, 66, Dst(A, 0), 73, Dst(A, 1), Src(A, 0) | bx2,
                                            73, Dst(A, 2), Src(A, 0) | bx2, 77, Dst(A, 3), Src(A, 0) | bx2,
                                            1, Dst(T, 0), Src(A, 3), 0x0000FFFF};
    GfxShader* vs = nullptr;
    GfxShader* ps = nullptr;
    ASSERT_EQ(d->CreateVertexShader(vsTokens.data(), &vs), D3D_OK);
    ASSERT_EQ(d->CreatePixelShader(psTokens.data(), &ps), D3D_OK);
    ASSERT_EQ(d->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(d->SetPixelShader(ps), D3D_OK);
    // The reflection is 2(N.E)N - E for a unit normal. For the eye (0.8, 0, 0.6) that is (0, 0,
    // 1.2) - (0.8, 0, 0.6) = (-0.8, 0, 0.6); x is largest in size and negative, so face 1, green,
    // is expected.
    struct Case {
        float       eye[3];
        uint32_t    face;
        const char* why;
    } cases[] = {
        {{0, 0, 1}, 4, "straight back: +z"},
        {{1, 0, 0}, 1, "along the surface: -x"},
        {{0.8f, 0, 0.6f}, 1, "steep: -x"},
        {{0, 0.6f, 0.8f}, 4, "flat: +z"},
        {{0, -0.8f, 0.6f}, 2, "steep the other way: +y"},
    };
    const float vertex[4] = {0, 0, 0.5f, 1};
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (const Case& c : cases) {
        // Row by row these are c20..c23: the centre of the normal map for oT0, then the identity
        // frame for oT1..oT3 with one eye component in each w.
        float k[4][4] = {{0.5f, 0.5f, 0, 1}, {1, 0, 0, c.eye[0]}, {0, 1, 0, c.eye[1]}, {0, 0, 1, c.eye[2]}};
        ASSERT_EQ(d->SetVertexShaderConstantF(20, &k[0][0], 4), D3D_OK);
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, vertex, 16), D3D_OK);
        ASSERT_EQ(d->GetRenderTargetData(target, copy), D3D_OK);
        const float* got = reinterpret_cast<const float*>(copy->Bits());
        const uint32_t want = faces[c.face];
        // The float target stores red first, while the expected colour is packed with red in bits
        // 16..23, so each channel is shifted out and scaled to 0..1.
        EXPECT_NEAR(got[0], float(want >> 16 & 255) / 255.f, 1e-3f) << c.why;
        EXPECT_NEAR(got[1], float(want >> 8 & 255) / 255.f, 1e-3f) << c.why;
        EXPECT_NEAR(got[2], float(want & 255) / 255.f, 1e-3f) << c.why;
    }
    // A plain ps 1.1 `tex` of a stage holding a cube map samples it in the
    // coordinate's direction; the same program over a 2-D texture samples
    // that texture.
    const std::vector<uint32_t> plainTokens = {0xFFFF0101, 66, Dst(A, 0), 1, Dst(T, 0), Src(A, 0), 0x0000FFFF};
    GfxShader* plain = nullptr;
    ASSERT_EQ(d->CreatePixelShader(plainTokens.data(), &plain), D3D_OK);
    ASSERT_EQ(d->SetPixelShader(plain), D3D_OK);
    // One shader object serves all these cases while stage 0 changes between a cube and a 2-D
    // texture. The token stream does not say which kind it samples, so the choice has to follow
    // the texture bound at the draw, in both directions of the change.
    struct Plain {
        bool        cube;
        float       coord[3];
        uint32_t    want;
        const char* why;
    } plains[] = {
        {true, {0, 0, 1}, faces[4], "cube, +z"},
        {true, {-1, 0.2f, 0.1f}, faces[1], "cube, -x"},
        {false, {0.5f, 0.5f, 0}, 0xFF8080FF, "the 2-D texture"},
        {true, {0, -1, 0}, faces[3], "cube again, -y"},
    };
    for (const Plain& c : plains) {
        // The cast gives both branches of the conditional a common base type; the two texture
        // pointers have none otherwise.
        ASSERT_EQ(d->SetTexture(0, c.cube ? static_cast<GfxBaseTexture*>(cube) : normal), D3D_OK);
        const float k[4] = {c.coord[0], c.coord[1], c.coord[2], 1};
        ASSERT_EQ(d->SetVertexShaderConstantF(20, k, 1), D3D_OK);
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, vertex, 16), D3D_OK);
        ASSERT_EQ(d->GetRenderTargetData(target, copy), D3D_OK);
        const float* got = reinterpret_cast<const float*>(copy->Bits());
        EXPECT_NEAR(got[0], float(c.want >> 16 & 255) / 255.f, 2e-3f) << c.why;
        EXPECT_NEAR(got[1], float(c.want >> 8 & 255) / 255.f, 2e-3f) << c.why;
        EXPECT_NEAR(got[2], float(c.want & 255) / 255.f, 2e-3f) << c.why;
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    ASSERT_EQ(d->SetPixelShader(nullptr), D3D_OK);
    ASSERT_EQ(d->SetVertexShader(nullptr), D3D_OK);
    ps->Release();
    vs->Release();
    cube->Release();
    normal->Release();
    plain->Release();
    target->Release();
    copy->Release();
}

// Streams the translator does not handle are refused with the reason.
TEST(GfxGlTranslate, RefusesWhatItCannotTranslate) {
    // why is a piece of the expected message. For instance the third stream stops after the
    // destination of a mov, so its source would lie past the end, and the last one has a third pad
    // where the closing row should be.
    struct Case {
        std::vector<uint32_t> tokens;
        const char* why;
    } cases[] = {
        {{0xFFFE0300, 0x0000FFFF}, "version"},
        {{0xFFFF0104, 0x0000FFFD, 0x0000FFFF}, "1.4"},
        {{0xFFFE0101, 0x00000001, Dst(T, 0)}, "ends inside"},
        {{0xFFFE0101, 0x00000077, 0x0000FFFF}, "instruction"},
        {{0xFFFF0101, 0x00000040, Dst(T, 0), 0x0000FFFF}, "texture register"},
        {{0xFFFF0101, 0x00000042}, "ends inside"},
        {{0xFFFF0101, 77, Dst(A, 3), Src(A, 0), 0x0000FFFF}, "without its two pads"},
        {{0xFFFF0101, 73, Dst(A, 1), Src(A, 0), 73, Dst(A, 2), Src(A, 0), 73, Dst(A, 3), Src(A, 0), 0x0000FFFF},
         "without its texm3x3vspec"},
    };
    for (const Case& c : cases) {
        std::string glsl, why;
        // The token count is passed along because some of these streams have no end token to stop
        // at.
        EXPECT_FALSE(GfxGlTranslateShader(c.tokens.data(), c.tokens.size(), &glsl, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// Many state combinations, then every generated program through
// glslangValidator; the driver's compile log stays empty for each.
TEST_F(GfxGlTest, GeneratedProgramsPassTheReferenceCompiler) {
    GfxDevice* d = GlDevice9(8, 8);
    ASSERT_NE(d, nullptr);
    GfxTexture* t = Texture(d, 1, 1, {0xFF808080});
    GfxCubeTexture* cube = nullptr;
    ASSERT_EQ(d->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // One description is reused for the three light types; the cone fields Theta and Phi matter
    // only to the spot light.
    D3DLIGHT9 l{};
    l.Diffuse = {1, 1, 1, 1};
    l.Range = 10;
    l.Attenuation0 = 1;
    l.Direction = {0, 0, 1};
    l.Theta = 0.5f;
    l.Phi = 1.f;
    l.Falloff = 1;
    for (uint32_t i = 0; i < 3; ++i) {
        // i + 1 runs through point (1), spot (2) and directional (3), so all three kinds are
        // enabled together.
        l.Type = D3DLIGHTTYPE(i + 1);
        ASSERT_EQ(d->SetLight(i, &l), D3D_OK);
        ASSERT_EQ(d->LightEnable(i, 1), D3D_OK);
    }
    // The member order is the one the vertex format below implies: position, normal, diffuse
    // colour, then texture coordinates.
    struct V {
        float x, y, z, nx, ny, nz;
        D3DCOLOR c;
        float u, v;
    } tri[3] = {{0, 0, 1, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {1, 0, 1, 0, 0, -1, 0xFFFFFFFF, 1, 0}, {0, 1, 1, 0, 0, -1, 0xFFFFFFFF, 0, 1}};
    const uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    ASSERT_EQ(d->SetFVF(fvf), D3D_OK);
    // A failed ASSERT in here leaves only the lambda; the test records the failure and carries on
    // with the next state.
    auto draw = [&] { ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK); };
    draw();
    for (uint32_t op = 2; op <= 26; ++op) {
        // 22 and 23 are the bump-map operations, which act on the coordinates of the following
        // stage; 22 is drawn after this loop with further stages set up.
        if (op == 22 || op == 23) continue;
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, op), D3D_OK);
        // 24 is the dot product, a colour operation, so alpha gets modulate (4) instead.
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_ALPHAOP, op == 24 ? 4 : op), D3D_OK);
        // Odd operations sample the cube map and even ones the 2-D texture, so both sampler kinds
        // occur in the generated programs.
        ASSERT_EQ(d->SetTexture(0, op % 2 ? static_cast<GfxBaseTexture*>(cube) : t), D3D_OK);
        draw();
    }
    ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    // The bump stage shifts the coordinates of the stage after it, so stage 2 needs an operation
    // and a texture as well.
    ASSERT_EQ(d->SetTextureStageState(1, D3DTSS_COLOROP, 22), D3D_OK);
    ASSERT_EQ(d->SetTexture(1, t), D3D_OK);
    ASSERT_EQ(d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(d->SetTexture(2, t), D3D_OK);
    draw();
    for (uint32_t gen : {D3DTSS_TCI_CAMERASPACENORMAL, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR,
                         D3DTSS_TCI_SPHEREMAP}) {
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, gen), D3D_OK);
        // Three coordinates with projection: the first two are divided by the third.
        ASSERT_EQ(d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 3 | D3DTTFF_PROJECTED), D3D_OK);
        draw();
    }
    // States are not reset between draws, so each change adds to those before it.
    for (uint32_t fog : {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2}) {
        ASSERT_EQ(d->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_FOGVERTEXMODE, fog), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_RANGEFOGENABLE, fog == D3DFOG_EXP), D3D_OK);
        draw();
        ASSERT_EQ(d->SetRenderState(D3DRS_FOGTABLEMODE, fog), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_ALPHATESTENABLE, 1), D3D_OK);
        // The fog modes are 1, 2 and 3, so the alpha test runs through functions 4, 5 and 6:
        // less-equal, greater and not-equal.
        ASSERT_EQ(d->SetRenderState(D3DRS_ALPHAFUNC, fog + 3), D3D_OK);
        // 5 is binary 101: planes 0 and 2 without plane 1, so the enabled planes are not
        // consecutive.
        ASSERT_EQ(d->SetRenderState(D3DRS_CLIPPLANEENABLE, 5), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_SHADEMODE, 1), D3D_OK);
        draw();
    }
    ASSERT_EQ(d->SetRenderState(D3DRS_SPECULARENABLE, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_LOCALVIEWER, 0), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_NORMALIZENORMALS, 1), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRS_POINTSCALEENABLE, 1), D3D_OK);
    draw();
    // Translated shaders with both stages.
    for (const std::vector<uint32_t>& tokens : Programs()) {
        GfxShader* vs = nullptr;
        ASSERT_EQ(d->CreateVertexShader(tokens.data(), &vs), D3D_OK);
        ASSERT_EQ(d->SetVertexShader(vs), D3D_OK);
        // No pixels are checked here; the draw is what brings the translated program into use.
        draw();
        ASSERT_EQ(d->SetVertexShader(nullptr), D3D_OK);
        vs->Release();
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    GfxGlStats st{};
    ASSERT_TRUE(GfxGlGetStats(d, &st));
    EXPECT_EQ(st.compileMessages, 0u);
    // A skipped draw might leave its program ungenerated and so unchecked, hence the demand for
    // zero.
    EXPECT_EQ(st.skippedDraws, 0u);
    const std::vector<GfxGlSource>& sources = GfxGlGeneratedSources();
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_GE(sources.size(), 20u);
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six
    // X characters.
    char dir[] = "/tmp/gfxglslXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    int n = 0;
    for (const GfxGlSource& s : sources) {
        // glslangValidator takes the shader stage from the file extension.
        const std::string path = std::string(dir) + "/p" + std::to_string(n++) + (s.vertex ? ".vert" : ".frag");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the command reads it.
        std::ofstream(path) << s.text;
        const std::string cmd = "glslangValidator " + path + " > " + path + ".log 2>&1";
        // Zero means the shell ran the tool and the tool accepted the program; a tool that is not
        // installed also gives a nonzero result and fails the test.
        const int rc = system(cmd.c_str());
        std::ifstream log(path + ".log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // EXPECT and not ASSERT, so that the remaining programs are checked and the files below
        // are removed after a failure too.
        EXPECT_EQ(rc, 0) << path << "\n" << text << "\n" << s.text;
        unlink((path + ".log").c_str());
        unlink(path.c_str());
    }
    // rmdir removes only an empty directory, which is why the source and log are deleted in each
    // round.
    rmdir(dir);
    t->Release();
    cube->Release();
}

}  // namespace
