// The draw batch helpers: regrouping by vertex format, the oblique near
// plane (also for mirrored views) and the shadowed constant uploads.
#include "Engine/Dx9/Dx9Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

// Each key is a vertex format followed by a group, and the result lists item indices in drawing
// order. With formats 1, 2, 1, 3, 2 in one group, format 1 collects items 0 and 2, format 2 items
// 1 and 4, and format 3 item 3, giving 0, 2, 1, 4, 3.
TEST(Dx9DrawRegroup, ItemsOfAGroupFollowEachOtherByFormatInFirstSeenOrder) {
    struct Case {
        const char* what;
        std::vector<Dx9DrawItemKey> items;
        std::vector<uint32_t> order;
    };
    // Three formats get a chain of their own. Formats 4 and 5 then share the overflow chain, which
    // keeps arrival order (3, 4, 6), so the two formats are not separated there. Groups are never
    // merged or reordered: only neighbouring items of one group may change places.
    const Case cases[] = {
        {"empty", {}, {}},
        {"three formats, one group", {{1, 0}, {2, 0}, {1, 0}, {3, 0}, {2, 0}}, {0, 2, 1, 4, 3}},
        {"a fourth and fifth format share the overflow chain",
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {1, 0}, {4, 0}},
         {0, 5, 1, 2, 3, 4, 6}},
        {"a new group closes the chains",
         {{1, 0}, {2, 0}, {1, 0}, {2, 1}, {1, 1}, {2, 1}},
         {0, 2, 1, 3, 5, 4}},
        {"a group met again later is a new group", {{1, 0}, {2, 1}, {1, 0}}, {0, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(Dx9DrawRegroup(c.items), c.order) << c.what;
}

// Row-vector transforms, row-major as the device takes them.
void Mul(const float a[16], const float b[16], float o[16]) {
    // The output must be a different array from both inputs, because it is written while they are
    // still being read. Each element is zeroed first, since callers pass uninitialised arrays.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            o[i * 4 + j] = 0;
            for (int k = 0; k < 4; ++k) o[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
        }
}
// The vector is a row on the left, so the translation sits in elements 12 to 14. The output must
// not be the input vector, whose four parts are needed for every column.
void Transform(const float v[4], const float m[16], float o[4]) {
    for (int j = 0; j < 4; ++j) o[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

TEST(Dx9DrawInvert, InverseTimesMatrixIsTheIdentityAndOnlyNearSingularIsRefused) {
    const float mirror[16] = {-2, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 3, 0, 1, 2, 3, 1};   // det -6
    const float plain[16] = {2, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 3, 0, 1, 2, 3, 1};     // det 6
    // A mirrored matrix has a negative determinant, so the singularity test must go by its size
    // and not its sign: -6 and 6 both have to pass.
    for (const float* m : {mirror, plain}) {
        float inv[16], id[16];
        ASSERT_TRUE(Dx9DrawInvert(m, inv));
        Mul(m, inv, id);
        // In a 4 x 4 array the diagonal elements are 0, 5, 10 and 15, the indices divisible by 5.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(id[i], (i % 5 == 0) ? 1.f : 0.f, 1e-5) << i;
    }
    const float tiny[16] = {1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1};   // det 1e-9
    float inv[16];
    // A refusal fills the output with zeros. The array is uninitialised before the call, so the
    // zeros checked next come from the function.
    EXPECT_FALSE(Dx9DrawInvert(tiny, inv));
    for (float v : inv) EXPECT_EQ(v, 0.f);
}

TEST(Dx9DrawOblique, ClipZIsTheSignedDistanceToThePlaneAlsoInMirroredViews) {
    // A perspective projection (near 1, far 100) and two views: a plain
    // translation and its mirror in x, as a reflection pass draws.
    const float zf = 100, zn = 1, q = zf / (zf - zn);
    // With q = 100 / 99 the plain depth is (z - 1) * q before the division by w: 0 at the near
    // plane, and 100 at z = 100, where w is 100 too, giving 1.
    const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 5, 1};
    const float mirrored[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 5, 1};
    // The plane is given in world space, in front of both views. Its distance is y - 0.5, so the
    // four points below lie at 1.5, 0, -1.5 and -0.25: above, on and below it.
    const float plane[4] = {0, 1, 0, -0.5f};   // y = 0.5, the water surface
    const float points[][4] = {{0, 2, 3, 1}, {1, 0.5f, 2, 1}, {-2, -1, 4, 1}, {3, 0.25f, 1, 1}};
    for (const float* v : {view, mirrored}) {
        float oblique[16], vp[16];
        // The function returns a projection only, so the view has to be multiplied in again before
        // world points can be transformed.
        Dx9DrawObliqueProjection(v, proj, plane, oblique);
        Mul(v, oblique, vp);
        for (const auto& p : points) {
            float clip[4], plain[4], plainVp[16];
            Transform(p, vp, clip);
            // The distance is expected in clip z before the division by w. Its sign decides which
            // side is clipped, so a sign flipped by the mirrored view would keep the wrong half.
            EXPECT_NEAR(clip[2], p[1] - 0.5f, 1e-4) << (v == view ? "plain" : "mirrored");
            // x, y and w are those of the plain projection.
            Mul(v, proj, plainVp);
            Transform(p, plainVp, plain);
            EXPECT_NEAR(clip[0], plain[0], 1e-4);
            EXPECT_NEAR(clip[1], plain[1], 1e-4);
            EXPECT_NEAR(clip[3], plain[3], 1e-4);
        }
    }
}

// An upload is described by one word: the first register in the low 16 bits and the number of rows
// in the high 16, so 10 | 2 << 16 means registers 10 and 11. The call is left out when the rows
// equal the shadow of what was sent before.
TEST_F(Dx9ShaderTest, ConstantsAreWrittenOnlyWhenARowDiffersAndAbove52Always) {
    Dx9ShaderState* s = Make();
    GfxLog().Clear();
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, two);
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, two);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 1u);
    // One differing row is enough to cause a new upload of the request.
    float changed[8] = {1, 2, 3, 4, 5, 6, 7, 9};   // the second row differs
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, changed);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 2u);
    // The first row alone is unchanged against the shadow.
    Dx9DrawUploadVertexConstants(s, 10 | 1u << 16, changed);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 2u);
    // Bone registers bypass the shadow.
    Dx9DrawUploadVertexConstants(s, 53 | 2u << 16, two);
    Dx9DrawUploadVertexConstants(s, 53 | 2u << 16, two);
    // The two calls on register 53 add to the earlier two even though their data is identical.
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 4u);
    // A state reset reloads the shadows: what was sent stays known.
    Dx9ShaderResetStates(s);
    GfxLog().Clear();
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, changed);
    // If the reset dropped the shadow without restoring the device's constants, a later comparison
    // could be wrong in either direction; here the row last sent is still recognised.
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 0u);

    // Pixel constants are compared register by register: the repeat on register 2 is dropped,
    // while the same values for register 3 must still be sent.
    const float px[4] = {0.5f, 0, 0, 1};
    Dx9DrawUploadPixelConstant(s, 2, px);
    Dx9DrawUploadPixelConstant(s, 2, px);
    Dx9DrawUploadPixelConstant(s, 3, px);
    EXPECT_EQ(Calls(GfxMethod::SetPixelShaderConstantF), 2u);
}

TEST(Dx9DrawLights, ListsHoldEightOfAKindHighestSlotFirstAndAllSlotsLightTheAmbient) {
    Dx9LightSlot slots[32] = {};
    // Each slot adds 1, 0 and 0.5 to the ambient sum, so the expected red value is simply the
    // number of slots that took part, and blue is half of it.
    for (uint32_t i = 0; i < 32; ++i) {
        slots[i].kind = i < 16 ? 0 : 1;   // 0-15 directional, 16-31 point
        slots[i].b[0] = 1;
        slots[i].b[2] = 0.5f;
    }
    // A shift of a 32-bit value by 32 is undefined, so the full mask is a case of its own.
    // Otherwise bits(16, 9) is 0x1FF << 16, which selects slots 16 to 24.
    auto bits = [](uint32_t lo, uint32_t n) { return n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1) << lo; };
    struct Case {
        const char* what;
        uint32_t mask;
        bool lit, noDirectional;
        uint32_t fvf;
        uint32_t dirs, pts, firstDir, firstPt;
        float ambient;
    };
    // With 9 point lights in slots 16 to 24 the list runs from 24 down to 17; slot 16 does not fit
    // but still counts in the ambient 9. A material without directional lights likewise keeps
    // their ambient share, 4 + 2 = 6. Unlit programs, per-vertex colour and an empty mask give no
    // lists and no ambient.
    const Case cases[] = {
        {"7 directional", bits(0, 7), true, false, 0x12, 7, 0, 6, 0, 7},
        {"8 directional", bits(0, 8), true, false, 0x12, 8, 0, 7, 0, 8},
        {"9 directional: the lowest slot is left out but lights the ambient", bits(0, 9), true, false, 0x12, 8, 0, 8, 0,
         9},
        {"9 point", bits(16, 9), true, false, 0x12, 0, 8, 0, 24, 9},
        {"both kinds, every slot", bits(0, 32), true, false, 0x12, 8, 8, 15, 31, 32},
        {"material without directional lights", bits(0, 4) | bits(16, 2), true, true, 0x12, 0, 2, 0, 17, 6},
        {"unlit program", bits(0, 4), false, false, 0x12, 0, 0, 0, 0, 0},
        {"per-vertex colour", bits(0, 4), true, false, 0x12 | D3DFVF_DIFFUSE, 0, 0, 0, 0, 0},
        {"mask 0 on a lit program", 0, true, false, 0x12, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Dx9DrawLights l;
        Dx9DrawCollectLights(slots, c.mask, c.lit, c.fvf, c.noDirectional, &l);
        EXPECT_EQ(l.dirCount, c.dirs) << c.what;
        EXPECT_EQ(l.ptCount, c.pts) << c.what;
        // The first entry is compared only when the list has one; the 0 in the table is a filler
        // for empty lists, not an expected slot.
        if (c.dirs) {
            EXPECT_EQ(l.dir[0], c.firstDir) << c.what;
        }
        if (c.pts) {
            EXPECT_EQ(l.pt[0], c.firstPt) << c.what;
        }
        EXPECT_FLOAT_EQ(l.ambient[0], c.ambient) << c.what;
        EXPECT_FLOAT_EQ(l.ambient[1], 0) << c.what;
        EXPECT_FLOAT_EQ(l.ambient[2], c.ambient / 2) << c.what;
    }
}

TEST(Dx9DrawPassStates, DepthColourFogAndBiasFollowPassProgramAndDrawFlags) {
    struct Case {
        const char* what;
        // The values are, in order, the pass number, pass flags, program flags, draw flags,
        // texture factor, whether fog is on, whether the target is a texture without depth, and a
        // switch used only after the loop.
        Dx9DrawPassInput in;
        uint32_t colorWrite, zFunc, zWrite, zEnable, fog;
        float bias;
    };
    // Later passes test for equal depth, so they touch only pixels whose stored depth matches
    // theirs, and only they receive the bias of a biased program. Less-or-equal returns through
    // pass flag 0x10 or draw flag 0x40. Depth test and depth write are separate: switching off the
    // test leaves zWrite at 1. Without a depth surface the function becomes "always", unless draw
    // flag 0x4 asks for equal.
    const Case cases[] = {
        {"first pass", {0, 0, 0, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1, 1, 0},
        {"second pass: equal, no bias", {1, 0, 0, 0, 0, true, false, false}, 15, D3DCMP_EQUAL, 1, 1, 1, 0},
        {"second pass with depth bias", {1, 0, 0x40000000, 0, 0, true, false, false}, 15, D3DCMP_EQUAL, 1, 1, 1,
         -1.f / 65535},
        {"first pass of a biased program", {0, 0, 0x40000000, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1,
         1, 0},
        {"pass flag 0x10 keeps less-or-equal", {2, 0x10, 0, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1, 1,
         0},
        {"draw flag 0x40 keeps less-or-equal", {2, 0, 0, 0x40, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1, 1,
         0},
        {"draw flag 0x4: equal", {0, 0, 0, 0x4, 0, true, false, false}, 15, D3DCMP_EQUAL, 1, 1, 1, 0},
        {"into a texture without depth", {0, 0, 0, 0, 0, true, true, false}, 15, D3DCMP_ALWAYS, 0, 1, 1, 0},
        {"equal wins without depth too", {0, 0, 0, 0x4, 0, true, true, false}, 15, D3DCMP_EQUAL, 0, 1, 1, 0},
        {"draw flag 0x100: no fog", {0, 0, 0, 0x100, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1, 0, 0},
        {"fog off on the device", {0, 0, 0, 0, 0, false, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1, 0, 0},
        {"no colour", {0, 4, 0, 0, 0, true, false, false}, 0, D3DCMP_LESSEQUAL, 1, 1, 1, 0},
        {"alpha only", {0, 8, 0, 0, 0, true, false, false}, 8, D3DCMP_LESSEQUAL, 1, 1, 1, 0},
        {"no z test", {0, 0, 0x80, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 0, 1, 0},
        {"pass without z", {0, 0x20, 0, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 0, 1, 0},
        {"no z write", {0, 0, 0x100, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 0, 1, 1, 0},
        {"pass without z write", {0, 0x40, 0, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 0, 1, 1, 0},
        {"stencil program", {0, 0, 0x1000000, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 0, 1, 1, 0},
        {"0x4000000 alone", {0, 0, 0x4000000, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 0, 1, 1, 0},
        {"0x4000000 with 0x400000", {0, 0, 0x4400000, 0, 0, true, false, false}, 15, D3DCMP_LESSEQUAL, 1, 1, 1, 0},
        {"0x4000000 with 0x400000, sorted", {0, 0, 0x4400000, 0x20000, 0, true, false, false}, 15, D3DCMP_LESSEQUAL,
         0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const Dx9DrawStates s = Dx9DrawPassStates(c.in);
        EXPECT_EQ(s.colorWrite, c.colorWrite) << c.what;
        EXPECT_EQ(s.zFunc, c.zFunc) << c.what;
        EXPECT_EQ(s.zWrite, c.zWrite) << c.what;
        EXPECT_EQ(s.zEnable, c.zEnable) << c.what;
        EXPECT_EQ(s.fogEnable, c.fog) << c.what;
        EXPECT_FLOAT_EQ(s.depthBias, c.bias) << c.what;
        // No row of the table asks for a texture factor or a multisample state, so both must be
        // reported as left alone; the inputs after the loop ask for them.
        EXPECT_FALSE(s.setTextureFactor) << c.what;
        EXPECT_FALSE(s.setMultisample) << c.what;
    }
    Dx9DrawPassInput in{0, 0, 0x20000, 0x200, 0x80402010, true, false, true};
    Dx9DrawStates s = Dx9DrawPassStates(in);
    EXPECT_TRUE(s.setTextureFactor);
    EXPECT_EQ(s.textureFactor, 0x80402010u);
    EXPECT_TRUE(s.setMultisample);
    EXPECT_EQ(s.multisample, 0u);
    // With this program flag the factor is still set but forced to 0, although the input still
    // carries 0x80402010.
    in.programFlags = 0x40000;
    s = Dx9DrawPassStates(in);
    EXPECT_TRUE(s.setTextureFactor);
    EXPECT_EQ(s.textureFactor, 0u);
}

TEST_F(Dx9ShaderTest, DrawStatesAreSentOnlyWhenTheyChange) {
    Dx9ShaderState* s = Make();
    Dx9DrawStateCache cache;
    Dx9DrawStateCacheReset(&cache);
    GfxLog().Clear();
    // Fog is off here because the cache starts from the device's defaults; any state that differed
    // from them would be sent and spoil the count of zero.
    Dx9DrawPassInput in{0, 0, 0, 0, 0, false, false, false};
    Dx9DrawApplyStates(s->env.d3d, &cache, Dx9DrawPassStates(in));
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 0u);   // the defaults after a reset
    // Pass 1 of a biased program changes exactly two states against the cache: less-or-equal
    // becomes equal, and the bias goes from 0 to -1 / 65535.
    in.pass = 1;
    in.programFlags = 0x40000000;
    Dx9DrawApplyStates(s->env.d3d, &cache, Dx9DrawPassStates(in));
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 2u);   // z function and depth bias
    Dx9DrawApplyStates(s->env.d3d, &cache, Dx9DrawPassStates(in));
    EXPECT_EQ(Calls(GfxMethod::SetRenderState), 2u);
    uint32_t v = 0;
    // Reading the state back from the device shows that the value arrived there and not just in
    // the cache.
    ASSERT_FALSE(GfxFailed(s->env.d3d->GetRenderState(D3DRS_ZFUNC, &v)));
    EXPECT_EQ(v, uint32_t(D3DCMP_EQUAL));
}

// Time comes in units of 100 ns, so 15000000 is 1.5 s, and 288000000000 units are 28800 s, or
// eight hours. 20000000 units past that point read as 2 s again.
TEST(Dx9DrawTime, SecondsWrapEveryEightHours) {
    EXPECT_FLOAT_EQ(Dx9DrawTimeSeconds(0), 0);
    EXPECT_FLOAT_EQ(Dx9DrawTimeSeconds(15000000), 1.5f);
    EXPECT_FLOAT_EQ(Dx9DrawTimeSeconds(288000000000ull + 20000000), 2);
    // Just below the wrap: 28799.9999999 s, which a float holds as 28800.
    EXPECT_LE(Dx9DrawTimeSeconds(288000000000ull - 1), 28800.f);
    EXPECT_GT(Dx9DrawTimeSeconds(288000000000ull - 1), 28799.99f);
    // The remainder has to be taken on the integer before the conversion. This time is over 13
    // billion seconds, where neighbouring floats lie 1024 s apart; reduced first, it leaves
    // 192000000000 units, or 19200 s.
    EXPECT_FLOAT_EQ(Dx9DrawTimeSeconds(133500000000000000ull), float(double(133500000000000000ull % 288000000000ull) * 1e-7));
}

TEST_F(Dx9ShaderTest, ItemConstantsCarryLightsColourAndHazeIntoTheBoundRegisters) {
    Dx9ShaderState* st = Make();
    // The rows checked below count on the fields not set here being zero, such as the third
    // ambient channel.
    auto dev = std::make_unique<Dx9Device>();
    // The slot keeps these values as raw 32-bit words, so the floats go in by bit pattern; an
    // ordinary conversion would store 1 instead of 0x3F800000.
    auto bitsOf = [](float f) {
        uint32_t w;
        memcpy(&w, &f, 4);
        return w;
    };
    Dx9LightSlot& dir = dev->lights[3];
    dir.kind = 0;
    dir.words[0] = bitsOf(0), dir.words[1] = bitsOf(-1), dir.words[2] = bitsOf(0);
    dir.a[0] = 0.5f, dir.a[1] = 0.25f, dir.a[2] = 0.125f, dir.a[3] = 1;
    dir.b[0] = 0.1f;
    Dx9LightSlot& pt = dev->lights[9];
    pt.kind = 1;
    pt.words[0] = bitsOf(1), pt.words[1] = bitsOf(2), pt.words[2] = bitsOf(3);
    pt.a[0] = 1, pt.a[1] = 0.5f, pt.a[2] = 0;
    pt.range = 64;
    pt.b[1] = 0.2f;
    dev->fog.colorF[0] = 0.75f, dev->fog.colorF[3] = 1;
    dev->fog.start = 10, dev->fog.end = 110, dev->fog.invRange = 0.01f, dev->fog.endOverRange = 1.1f;
    dev->haze.start = 2, dev->haze.invDoubleRange = 0.25f, dev->haze.invRange = 0.5f, dev->haze.endOverRange = 2;

    uint32_t regs[Dx9ConstantCount];
    // Only the nine constants named below receive a register; the others keep this all-ones
    // filler.
    for (uint32_t& r : regs) r = 0xFFFFFFFFu;
    uint32_t next = 0;
    // The nine constants get registers 0 to 8 with one row each: the first entry is 0x10000, the
    // second 0x10001. All lie below the registers that bypass the shadow, which is why row() can
    // read the results from there.
    for (uint32_t id : {uint32_t(grLightAmbient), uint32_t(grLightDirDir0), uint32_t(grLightDirDiffuse0),
                        uint32_t(grLightPtPos0), uint32_t(grLightPtDiffuse0), uint32_t(grModelColor),
                        uint32_t(grHazeColor), uint32_t(grHazeHeight), uint32_t(grHazeParams)})
        regs[id] = next++ | 1u << 16;
    auto row = [&](uint32_t id) { return std::vector<float>(st->vsShadow[regs[id] & 0xFFFF], st->vsShadow[regs[id] & 0xFFFF] + 4); };

    Dx9DrawLights lights;
    Dx9DrawCollectLights(dev->lights, 1u << 3 | 1u << 9, true, 0x12, false, &lights);
    Dx9DrawUploadItemConstants(st, regs, dev.get(), lights, true, 0x80FF4000);
    // The two lights contribute to different channels, so 0.1 and 0.2 show that the directional
    // and the point light both entered the sum.
    EXPECT_EQ(row(grLightAmbient), (std::vector<float>{0.1f, 0.2f, 0, 0}));
    EXPECT_EQ(row(grLightDirDir0), (std::vector<float>{0, -1, 0, 0}));
    EXPECT_EQ(row(grLightDirDiffuse0), (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
    EXPECT_EQ(row(grLightPtPos0), (std::vector<float>{1, 2, 3, 2}));
    EXPECT_EQ(row(grLightPtDiffuse0), (std::vector<float>{1, 0.5f, 0, 64}));
    // The colour word is read as alpha, red, green, blue: 0x80FF4000 gives red 255 / 255, green 64
    // / 255, blue 0 and alpha 128 / 255, stored with alpha last.
    EXPECT_EQ(row(grModelColor), (std::vector<float>{1, 64.f / 255, 0, 128.f / 255}));
    // Despite their names, the haze colour and the haze parameters are filled from dev->fog; only
    // the height row between them comes from dev->haze.
    EXPECT_EQ(row(grHazeColor), (std::vector<float>{0.75f, 0, 0, 1}));
    EXPECT_EQ(row(grHazeHeight), (std::vector<float>{2, 0.25f, 0.5f, 2}));
    EXPECT_EQ(row(grHazeParams), (std::vector<float>{10, 110, 0.01f, 1.1f}));

    // The same item again sends nothing; light mask 0 zeroes the first
    // directional light.
    GfxLog().Clear();
    Dx9DrawUploadItemConstants(st, regs, dev.get(), lights, true, 0x80FF4000);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 0u);
    // With no lights selected, zeros must be sent. Skipping the upload would leave the previous
    // item's light in the registers, and this item would be lit by it.
    Dx9DrawCollectLights(dev->lights, 0, true, 0x12, false, &lights);
    Dx9DrawUploadItemConstants(st, regs, dev.get(), lights, true, 0x80FF4000);
    EXPECT_EQ(row(grLightDirDir0), (std::vector<float>(4, 0.f)));
    EXPECT_EQ(row(grLightDirDiffuse0), (std::vector<float>(4, 0.f)));
    EXPECT_EQ(row(grLightAmbient), (std::vector<float>(4, 0.f)));
}

}  // namespace
