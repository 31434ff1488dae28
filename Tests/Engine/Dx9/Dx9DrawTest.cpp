// The draw batch helpers: regrouping by vertex format, the oblique near
// plane (also for mirrored views) and the shadowed constant uploads.
#include "Engine/Dx9/Dx9Draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Engine/Dx9/Dx9ShaderTestUtil.h"

namespace {

TEST(Dx9DrawRegroup, ItemsOfAGroupFollowEachOtherByFormatInFirstSeenOrder) {
    struct Case {
        const char* what;
        std::vector<Dx9DrawItemKey> items;
        std::vector<uint32_t> order;
    };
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
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            o[i * 4 + j] = 0;
            for (int k = 0; k < 4; ++k) o[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
        }
}
void Transform(const float v[4], const float m[16], float o[4]) {
    for (int j = 0; j < 4; ++j) o[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

TEST(Dx9DrawInvert, InverseTimesMatrixIsTheIdentityAndOnlyNearSingularIsRefused) {
    const float mirror[16] = {-2, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 3, 0, 1, 2, 3, 1};   // det -6
    const float plain[16] = {2, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 3, 0, 1, 2, 3, 1};     // det 6
    for (const float* m : {mirror, plain}) {
        float inv[16], id[16];
        ASSERT_TRUE(Dx9DrawInvert(m, inv));
        Mul(m, inv, id);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(id[i], (i % 5 == 0) ? 1.f : 0.f, 1e-5) << i;
    }
    const float tiny[16] = {1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1};   // det 1e-9
    float inv[16];
    EXPECT_FALSE(Dx9DrawInvert(tiny, inv));
    for (float v : inv) EXPECT_EQ(v, 0.f);
}

TEST(Dx9DrawOblique, ClipZIsTheSignedDistanceToThePlaneAlsoInMirroredViews) {
    // A perspective projection (near 1, far 100) and two views: a plain
    // translation and its mirror in x, as a reflection pass draws.
    const float zf = 100, zn = 1, q = zf / (zf - zn);
    const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 5, 1};
    const float mirrored[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 5, 1};
    const float plane[4] = {0, 1, 0, -0.5f};   // y = 0.5, the water surface
    const float points[][4] = {{0, 2, 3, 1}, {1, 0.5f, 2, 1}, {-2, -1, 4, 1}, {3, 0.25f, 1, 1}};
    for (const float* v : {view, mirrored}) {
        float oblique[16], vp[16];
        Dx9DrawObliqueProjection(v, proj, plane, oblique);
        Mul(v, oblique, vp);
        for (const auto& p : points) {
            float clip[4], plain[4], plainVp[16];
            Transform(p, vp, clip);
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

TEST_F(Dx9ShaderTest, ConstantsAreWrittenOnlyWhenARowDiffersAndAbove52Always) {
    Dx9ShaderState* s = Make();
    GfxLog().Clear();
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, two);
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, two);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 1u);
    float changed[8] = {1, 2, 3, 4, 5, 6, 7, 9};   // the second row differs
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, changed);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 2u);
    // The first row alone is unchanged against the shadow.
    Dx9DrawUploadVertexConstants(s, 10 | 1u << 16, changed);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 2u);
    // Bone registers bypass the shadow.
    Dx9DrawUploadVertexConstants(s, 53 | 2u << 16, two);
    Dx9DrawUploadVertexConstants(s, 53 | 2u << 16, two);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 4u);
    // A state reset reloads the shadows: what was sent stays known.
    Dx9ShaderResetStates(s);
    GfxLog().Clear();
    Dx9DrawUploadVertexConstants(s, 10 | 2u << 16, changed);
    EXPECT_EQ(Calls(GfxMethod::SetVertexShaderConstantF), 0u);

    const float px[4] = {0.5f, 0, 0, 1};
    Dx9DrawUploadPixelConstant(s, 2, px);
    Dx9DrawUploadPixelConstant(s, 2, px);
    Dx9DrawUploadPixelConstant(s, 3, px);
    EXPECT_EQ(Calls(GfxMethod::SetPixelShaderConstantF), 2u);
}

}  // namespace
