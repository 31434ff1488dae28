// Procedural geosets, colour blocks and textures, random vectors.
#include "Engine/Gr/GrProc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/Gr/GrProcRand.h"
#include "Engine/Img/ImgDxt.h"

namespace {

const GrBuildVertex* Vertices(GrGeoset* g) { return reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes); }

Vec3 P(const GrBuildVertex& v) { return {v.x, v.y, v.z}; }

TEST(GrProc, BoxTrianglesTurnCounterClockwiseAboutTheirOutwardNormals) {
    HGrGeoset h = GrBuildBox({-1, -2, -3}, {4, 5, 6});
    GrGeoset* g = GrGeosetFromHandle(h);
    ASSERT_EQ(g->vertexCount, 26u);
    ASSERT_EQ(g->indexCount, 48u);
    const GrBuildVertex* v = Vertices(g);
    for (uint32_t t = 0; t < 48; t += 3) {
        const GrBuildVertex &a = v[g->indices[t]], &b = v[g->indices[t + 1]], &c = v[g->indices[t + 2]];
        const Vec3 n = Vec3Cross(Vec3Sub(P(b), P(a)), Vec3Sub(P(c), P(a)));
        EXPECT_GT(n.x * a.nx + n.y * a.ny + n.z * a.nz, 0.0f) << t / 3;
        // The face's vertices share its normal.
        EXPECT_EQ(a.nx, c.nx);
        EXPECT_EQ(a.nz, b.nz);
    }
    EXPECT_EQ(v[23].u, 1.0f);  // the wrap ends on the -x face
    HandleClose(h);
    HGrGeoset flat = GrBuildBox({1, 1, 1}, {1, 1, 1});  // degenerate, not refused
    EXPECT_EQ(GrGeosetFromHandle(flat)->vertexCount, 26u);
    HandleClose(flat);
}

TEST(GrProc, CylinderRingsCapsAndSeam) {
    HGrGeoset h = GrBuildCylinder({0, 0}, {-1, 3}, 1, 3);
    GrGeoset* g = GrGeosetFromHandle(h);
    ASSERT_EQ(g->vertexCount, 18u);
    ASSERT_EQ(g->indexCount, 36u);
    const GrBuildVertex* v = Vertices(g);
    EXPECT_NEAR(v[1].v, 0.85242f, 1e-5f);
    EXPECT_NEAR(v[6].v, 0.14758f, 1e-5f);
    // The last vertex of each ring repeats the first with u = 1.
    EXPECT_EQ(v[4].x, v[1].x);
    EXPECT_EQ(v[4].y, v[1].y);
    EXPECT_EQ(v[4].u, 1.0f);
    // Caps face +z at z1 and -z at z0; sides face out.
    for (uint32_t t = 0; t < 36; t += 3) {
        const GrBuildVertex &a = v[g->indices[t]], &b = v[g->indices[t + 1]], &c = v[g->indices[t + 2]];
        const Vec3 n = Vec3Cross(Vec3Sub(P(b), P(a)), Vec3Sub(P(c), P(a)));
        const Vec3 mid = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0};
        const float out = a.nz != 0 ? n.z * a.nz : n.x * mid.x + n.y * mid.y;
        EXPECT_GT(out, 0.0f) << t / 3;
    }
    HandleClose(h);
}

TEST(GrProc, QuadCoordinatesByMode) {
    const float r[4] = {0, 0, 2, 3};
    struct Case {
        uint32_t mode;
        float u1, v1;
    };
    for (Case c : {Case{1, 0, 0}, Case{0, -1, 1}}) {
        HGrGeoset h = GrBuildQuad(r, c.mode, 5);
        const GrBuildVertex* v = Vertices(GrGeosetFromHandle(h));
        EXPECT_EQ(v[1].y, 3.0f);
        EXPECT_EQ(v[1].u, c.u1);
        EXPECT_EQ(v[1].v, c.v1);
        EXPECT_EQ(v[2].z, 5.0f);
        HandleClose(h);
    }
}

TEST(GrProc, ColourBlocksByAlpha) {
    ImgFormat f;
    uint8_t b[16];
    EXPECT_EQ(GrBuildColorBlock(0x00123456u, &f, b), 8u);
    EXPECT_EQ(f, IMG_FMT_DXT1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0xFF);
    EXPECT_EQ(GrBuildColorBlock(0x80FF0000u, &f, b), 16u);
    EXPECT_EQ(f, IMG_FMT_DXT5);
    const uint8_t head[8] = {128, 128, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(b, head, 8), 0);
    uint8_t colour[8];
    ImgDxtSolidColorBlock(colour, 0xFF0000, 0);
    EXPECT_EQ(memcmp(b + 8, colour, 8), 0);
    // Opaque colours in four-colour order (first end colour above the
    // second), so no texel decodes to transparent black; black included.
    for (uint32_t c : {0xFF00FF00u, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u}) {
        EXPECT_EQ(GrBuildColorBlock(c, &f, b), 8u);
        uint16_t e0, e1;
        memcpy(&e0, b, 2);
        memcpy(&e1, b + 2, 2);
        EXPECT_GT(e0, e1) << std::hex << c;
    }
    HGrTexture t = GrTexCreateSolid(0x80FF0000u);
    EXPECT_NE(t, nullptr);
    HandleClose(t);
    HGrTextureCube c = GrBuildColorCubeTexture(0xFF00FF00u, 0);
    EXPECT_NE(c, nullptr);
    HandleClose(c);
}

TEST(GrProcRand, RandomVectorsAndTheGenerator) {
    GrRandSeed(1);
    const uint32_t first = GrRand();
    GrRandSeed(1);
    EXPECT_EQ(GrRand(), first);
    for (int i = 0; i < 1000; ++i) EXPECT_LE(GrRand(), GR_RAND_MAX);
    const Vec3 zero = GrRandomVector({0, 0});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    for (int i = 0; i < 200; ++i) {
        const Vec3 d = GrRandomVector({2, 0});
        EXPECT_NEAR(std::sqrt(Vec3LengthSq(d)), 2.0f, 2.0f * 0.004f);
        const Vec3 b = GrRandomVector({0, 3});
        EXPECT_LE(Vec3LengthSq(b), 9.0f);
        const Vec3 j = GrRandomVector({1, 1});
        const float l = std::sqrt(Vec3LengthSq(j));
        EXPECT_GE(l, 0.99f);
        EXPECT_LE(l, 2.01f);
        const Vec3 up = GrRandomVectorAbove({1, 0}, {0, 0, 1});
        EXPECT_GE(up.z, 0.0f);
    }
}

}  // namespace
