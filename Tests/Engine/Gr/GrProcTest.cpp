// Procedural geosets, colour blocks and textures, random vectors.
#include "Engine/Gr/GrProc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProcRand.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgDxt.h"
#include "GrSceneTestUtil.h"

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

// ------------------------------------------------------- model builders
//
// The expected vertices are worked out by hand from the shapes (a disc and a
// cylinder of four segments have their ring points on the axes), the bounds
// from the points: a box's centre and the largest distance from it.

struct Expect {
    float x, y, z, nx, ny, nz, u, v;
};

void ExpectVertices(const GrGeoset* g, const std::vector<Expect>& want) {
    ASSERT_EQ(g->vertexCount, want.size());
    const GrBuildVertex* v = reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        const Expect& e = want[i];
        EXPECT_NEAR(v[i].x, e.x, 1e-5f);
        EXPECT_NEAR(v[i].y, e.y, 1e-5f);
        EXPECT_NEAR(v[i].z, e.z, 1e-5f);
        EXPECT_NEAR(v[i].nx, e.nx, 1e-5f);
        EXPECT_NEAR(v[i].ny, e.ny, 1e-5f);
        EXPECT_NEAR(v[i].nz, e.nz, 1e-5f);
        EXPECT_NEAR(v[i].u, e.u, 1e-5f);
        EXPECT_NEAR(v[i].v, e.v, 1e-5f);
    }
}

std::vector<uint16_t> Indices(const GrGeoset* g) { return std::vector<uint16_t>(g->indices, g->indices + g->indexCount); }

class GrProcModel : public ::testing::Test {
protected:
    grtest::TestDevice device;
    Handle texture = grtest::NewTexture();
    HGrMaterial material = grtest::OneStage(texture, 0, 0);
    ~GrProcModel() override {
        if (material) HandleClose(material);
        HandleClose(texture);
    }
    // The model's one part: its geoset, and its material is ours.
    const GrGeoset* PartOf(HGrModel h) {
        GrModel* m = GrModelFromHandle(h);
        EXPECT_EQ(m->parts.count, 1u);
        EXPECT_EQ(m->parts[0]->material, GrMaterialFromHandle(material));
        return m->parts[0]->geoset;
    }
};

TEST_F(GrProcModel, QuadDiscAndCylinderModelsHoldTheirShapesAndOurMaterial) {
    const float rect[4] = {0, 0, 2, 3};
    HGrModel quad = GrBuildQuadModel(rect, 1, 5, material);
    ExpectVertices(PartOf(quad), {{0, 0, 5, 0, 0, -1, 0, 1},
                                  {0, 3, 5, 0, 0, -1, 0, 0},
                                  {2, 0, 5, 0, 0, -1, 1, 1},
                                  {2, 3, 5, 0, 0, -1, 1, 0}});
    EXPECT_EQ(Indices(PartOf(quad)), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    struct DiscCase {
        uint32_t mode;
        std::vector<Expect> want;
    };
    const DiscCase discs[] = {
        {1, {{1, 2, 3, 0, 0, -1, 0.5f, 0.5f}, {3, 2, 3, 0, 0, -1, 1, 0.5f}, {1, 4, 3, 0, 0, -1, 0.5f, 0},
             {-1, 2, 3, 0, 0, -1, 0, 0.5f}, {1, 0, 3, 0, 0, -1, 0.5f, 1}}},
        {0, {{1, 2, 3, 0, 0, -1, 0, 0}, {3, 2, 3, 0, 0, -1, 1, 0}, {1, 4, 3, 0, 0, -1, 0, 1},
             {-1, 2, 3, 0, 0, -1, -1, 0}, {1, 0, 3, 0, 0, -1, 0, -1}}},
    };
    for (const DiscCase& c : discs) {
        SCOPED_TRACE(testing::Message() << "disc, mode " << c.mode);
        HGrModel disc = GrBuildDiscModel({1, 2, 3}, 4, 2, c.mode, material);
        ExpectVertices(PartOf(disc), c.want);
        EXPECT_EQ(Indices(PartOf(disc)), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4}));
        HandleClose(disc);
    }

    // Four segments about (2, 0) from z 0 to 4, radius 1: a = atan2(2, 1) / pi.
    const float a = float(std::atan2(2.0, 1.0) / 3.14159265358979);
    const float hi = 0.5f + a, lo = 0.5f - a;
    const float ring[5][2] = {{3, 0}, {2, 1}, {1, 0}, {2, -1}, {3, 0}};
    const float radial[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    std::vector<Expect> want = {{2, 0, 4, 0, 0, 1, 0.5f, 1}};
    for (int i = 0; i < 5; ++i) want.push_back({ring[i][0], ring[i][1], 4, 0, 0, 1, i / 4.0f, hi});
    want.push_back({2, 0, 0, 0, 0, -1, 0.5f, 0});
    for (int i = 0; i < 5; ++i) want.push_back({ring[i][0], ring[i][1], 0, 0, 0, -1, i / 4.0f, lo});
    for (int i = 0; i < 5; ++i) {
        want.push_back({ring[i][0], ring[i][1], 4, radial[i][0], radial[i][1], 0, i / 4.0f, hi});
        want.push_back({ring[i][0], ring[i][1], 0, radial[i][0], radial[i][1], 0, i / 4.0f, lo});
    }
    HGrModel cylinder = GrBuildCylinderModel({2, 0}, {0, 4}, 1, 4, material);
    ExpectVertices(PartOf(cylinder), want);
    // Per segment: top fan, bottom fan (reversed), the side pair from vertex 12.
    EXPECT_EQ(Indices(PartOf(cylinder)),
              (std::vector<uint16_t>{0, 1, 2,    6, 8, 7,     12, 13, 14, 14, 13, 15, 0, 2, 3,    6, 9, 8,
                                     14, 15, 16, 16, 15, 17, 0, 3, 4,    6, 10, 9,  16, 17, 18, 18, 17, 19,
                                     0, 4, 5,    6, 11, 10, 18, 19, 20, 20, 19, 21}));

    // Bounds about (0, 0): quad sphere (1, 1.5, 5) r sqrt(3.25); disc (1, 2, 3)
    // r 2; cylinder (2, 0, 2) r sqrt(5).
    struct BoundCase {
        std::vector<HGrModel> models;
        float radius, z0, z1;
    };
    const float q = std::sqrt(3.25f), c5 = std::sqrt(5.0f);
    HGrModel disc = GrBuildDiscModel({1, 2, 3}, 4, 2, 1, material);
    const BoundCase bounds[] = {
        {{quad}, 2 * q, 5 - q, 5 + q},
        {{disc}, c5 + 2, 1, 5},
        {{cylinder}, 2 + c5, 2 - c5, 2 + c5},
        {{quad, disc, cylinder}, c5 + 2, 2 - c5, 5 + q},
    };
    for (const BoundCase& b : bounds) {
        SCOPED_TRACE(testing::Message() << b.models.size() << " models, radius " << b.radius);
        float radius = -1, z[2];
        GrBoundModelsCylinder(uint32_t(b.models.size()), b.models.data(), {0, 0}, &radius, z);
        // The fast square root is good to 2^-8 of its value (here twice: the
        // sphere's radius and the distance to the centre).
        const float tol = b.radius / 128.0f;
        EXPECT_NEAR(radius, b.radius, tol);
        EXPECT_NEAR(z[0], b.z0, tol);
        EXPECT_NEAR(z[1], b.z1, tol);
    }
    // The models keep the material the builders handed them.
    GrMaterial* mat = GrMaterialFromHandle(material);
    HandleClose(material);
    material = nullptr;
    EXPECT_EQ(GrModelFromHandle(quad)->parts[0]->material, mat);
    for (HGrModel m : {quad, disc, cylinder}) HandleClose(m);
}

TEST_F(GrProcModel, ZeroRadiusAndTheFewestSegments) {
    // A disc of radius 0 puts every ring point on the centre; its bounding
    // sphere has radius 0 and the bounding cylinder skips it.
    HGrModel disc = GrBuildDiscModel({1, 2, 3}, 3, 0, 1, material);
    const GrGeoset* g = PartOf(disc);
    ASSERT_EQ(g->vertexCount, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        const GrBuildVertex& v = reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes)[i];
        EXPECT_EQ(v.x, 1.0f);
        EXPECT_EQ(v.y, 2.0f);
    }
    EXPECT_EQ(Indices(g), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 1, 3}));
    float radius = -1, z[2];
    GrBoundModelsCylinder(1, &disc, {0, 0}, &radius, z);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(z[0], INFINITY);
    EXPECT_EQ(z[1], -INFINITY);
    GrBoundModelsCylinder(0, nullptr, {0, 0}, &radius, z);
    EXPECT_EQ(radius, 0.0f);

    // A cylinder of radius 0 is its axis: a = 1/2, rings at v 1 and 0, and the
    // bounding sphere (centre 0, radius 1) still covers the height.
    HGrModel axis = GrBuildCylinderModel({0, 0}, {-1, 1}, 0, 3, material);
    const GrBuildVertex* v = reinterpret_cast<const GrBuildVertex*>(PartOf(axis)->vertexData->bytes);
    ASSERT_EQ(PartOf(axis)->vertexCount, 18u);
    EXPECT_NEAR(v[1].v, 1.0f, 1e-6f);
    EXPECT_NEAR(v[6].v, 0.0f, 1e-6f);
    EXPECT_EQ(v[1].x, 0.0f);
    GrBoundModelsCylinder(1, &axis, {0, 0}, &radius, z);
    EXPECT_NEAR(radius, 1.0f, 1.0f / 128);
    EXPECT_NEAR(z[0], -1.0f, 1.0f / 128);
    EXPECT_NEAR(z[1], 1.0f, 1.0f / 128);
    HandleClose(disc);
    HandleClose(axis);

    // Fewer than three segments, or a handle that is no material, are caller
    // faults.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint32_t n : {0u, 1u, 2u}) {
        EXPECT_DEATH(GrBuildDiscModel({0, 0, 0}, n, 1, 1, material), "") << n;
        EXPECT_DEATH(GrBuildCylinderModel({0, 0}, {0, 1}, 1, n, material), "") << n;
    }
    const GrBuildVertex three[3] = {};
    const uint16_t idx[3] = {0, 1, 2};
    EXPECT_DEATH(GrBuildModelFromVertices(3, three, 3, idx, texture), "");
}

TEST_F(GrProcModel, ColourMaterialsByAlpha) {
    struct Case {
        uint32_t colour;
        ImgFormat format;
        bool replace;
    };
    const Case cases[] = {
        {0xFF336699u, IMG_FMT_DXT1, true},
        {0xFE336699u, IMG_FMT_DXT5, false},
        {0x80FF0000u, IMG_FMT_DXT5, false},
        {0x00336699u, IMG_FMT_DXT1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        HGrMaterial h = GrBuildColorMaterial(c.colour, 0x1, 0);
        GrMaterial* m = GrMaterialFromHandle(h);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->set->textures.count, 1u);
        const auto* t = static_cast<const CIGrTexture2dData*>(m->set->textures.data[0]->texture);
        EXPECT_EQ(t->format, c.format);
        EXPECT_EQ(t->width, 4u);
        EXPECT_EQ(t->height, 4u);
        EXPECT_EQ(t->levelCount, 3u);
        EXPECT_EQ((m->program->flags & GR_PROGRAM_NO_REPLACE) == 0, c.replace) << "op 0 replaces, op 7 blends";
        EXPECT_EQ(m->flags & 0x1, 0x1u);
        // The default form passes no flags; the colour texture's handle was
        // closed, so the material alone keeps it.
        HGrMaterial plain = GrBuildColorMaterialDefault(c.colour);
        GrMaterial* pm = GrMaterialFromHandle(plain);
        EXPECT_EQ(pm->flags & 0x1, 0u);
        EXPECT_EQ((pm->program->flags & GR_PROGRAM_NO_REPLACE) == 0, c.replace);
        EXPECT_EQ(pm->set->textures.data[0]->refcount, 1u);
        HandleClose(plain);
        HandleClose(h);
    }
}

}  // namespace
