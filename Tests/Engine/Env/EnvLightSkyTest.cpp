// The environment's lights and its sky: light zones, the sun and fill
// directions, the dome and sun geometry, the two-environment blend.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Engine/Env/EnvTestUtil.h"

using namespace envtest;

namespace {

constexpr double kPi = 3.14159265358979;

EnvLightBlock Block(float sunAngle) {
    EnvLightBlock b{};
    b.ambientColour[0] = 10, b.ambientColour[1] = 20, b.ambientColour[2] = 30;
    b.ambientIntensity = 0.5f;
    b.diffuseColour[0] = 255, b.diffuseColour[1] = 128, b.diffuseColour[2] = 0;
    b.diffuseIntensity = 1;
    b.sunAngle = sunAngle;
    return b;
}

class EnvLightTest : public EnvTest {
protected:
    EnvLightTest() { EnvLightInit(&light); }
    ~EnvLightTest() override { EnvLightFree(&light); }
    EnvLight light;
};

// The reversed view v turned about the horizontal axis a across it by 60
// degrees from a towards v x a (that is by -60 degrees about a), in double
// precision with a rotation matrix.
Vec3 ExpectedFill(Vec3 d) {
    const double h = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    const double a[3] = {d.y / h, -d.x / h, 0};
    const double v[3] = {-d.x, -d.y, -d.z};
    const double c = std::cos(-kPi / 3), s = std::sin(-kPi / 3);
    const double K[3][3] = {{0, -a[2], a[1]}, {a[2], 0, -a[0]}, {-a[1], a[0], 0}};
    double r[3];
    for (int i = 0; i < 3; ++i) {
        double kv = 0, kkv = 0;
        for (int j = 0; j < 3; ++j) kv += K[i][j] * v[j];
        for (int j = 0; j < 3; ++j) {
            double kk = 0;
            for (int m = 0; m < 3; ++m) kk += K[i][m] * K[m][j];
            kkv += kk * v[j];
        }
        r[i] = v[i] + s * kv + (1 - c) * kkv;
    }
    return Vec3{float(r[0]), float(r[1]), float(r[2])};
}

}  // namespace

TEST_F(EnvLightTest, CreateMakesTheSunTheZoneCopyAndTheFillLight) {
    EnvLightCreate(&light, kExtents, Block(float(kPi / 2)));
    const Vec3 sun = EnvLightGetDirection(&light);
    EXPECT_NEAR(sun.x, 0, 1e-6f);
    EXPECT_NEAR(sun.z, 1, 1e-6f);  // straight down: positive z is down
    const GrLight* s = GrLightFromHandle(light.sunLight);
    const GrLight* z = GrLightFromHandle(light.zoneLight);
    const GrLight* f = GrLightFromHandle(light.fillLight);
    EXPECT_EQ(s->zone, GrLightZoneGetDefault());
    EXPECT_EQ(z->zone, GrLightZoneFromHandle(light.zoneB));
    EXPECT_EQ(f->zone, GrLightZoneFromHandle(light.zoneA));
    EXPECT_NEAR(f->diffuse[0], 0.35f, 1e-6f);  // white at 0.35 of the sun's intensity
    EXPECT_NEAR(z->diffuse[0], s->diffuse[0], 1e-6f);
    EXPECT_EQ(GrLightZoneFromHandle(light.zoneB)->flags, 1u);
    // The global zone got its partition over the map.
    EXPECT_NE(GrLightZoneGetDefault()->partition, nullptr);
    EXPECT_EQ(GrLightZoneGetDefault()->cellFactor, 32);

    EXPECT_EQ(EnvLightSelectZone(&light, 1), light.zoneA);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(light.zoneA));
    EXPECT_EQ(EnvLightSelectZone(&light, 2), light.zoneB);
    EnvLightSelectZone(&light, 0);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
    EXPECT_DEATH(EnvLightSelectZone(&light, 3), "EnvLight");
}

TEST_F(EnvLightTest, UpdateChangesOnlyWhatDiffers) {
    EnvLightCreate(&light, kExtents, Block(0.5f));
    GrLight* s = GrLightFromHandle(light.sunLight);
    const float diffuse = s->diffuse[0];
    EnvLightBlock next = Block(0.5f);
    next.ambientColour[0] = 255;
    s->diffuse[0] = 123;  // a marker the update leaves alone when the diffuse colour stays
    EnvLightUpdate(&light, Vec3{0, 1, 0}, Block(0.5f), next);
    EXPECT_EQ(s->diffuse[0], 123.0f);
    EXPECT_NEAR(s->ambient[0], 0.5f, 1e-6f);
    EXPECT_NEAR(GrLightFromHandle(light.zoneLight)->ambient[0], 0.5f, 1e-6f);
    next.diffuseIntensity = 0.5f;
    EnvLightUpdate(&light, Vec3{0, 1, 0}, Block(0.5f), next);
    EXPECT_NEAR(s->diffuse[0], diffuse * 0.5f, 1e-6f);
    EXPECT_NEAR(GrLightFromHandle(light.fillLight)->diffuse[0], 0.5f * 0.35f, 1e-6f);
}

TEST_F(EnvLightTest, TheFillLightTurnsSixtyDegreesFromTheReversedView) {
    const Vec3 views[] = {{0, 1, 0}, {0.6f, 0, 0.8f}, {-0.48f, 0.64f, -0.6f}, {0.1f, -0.1f, 0.98994949f}};
    for (const Vec3& d : views) {
        const Vec3 f = EnvLightFillDirection(d);
        const Vec3 e = ExpectedFill(d);
        // The axis is normalised with the fast inverse square root.
        EXPECT_NEAR(f.x, e.x, 5e-3f);
        EXPECT_NEAR(f.y, e.y, 5e-3f);
        EXPECT_NEAR(f.z, e.z, 5e-3f);
    }
    // Straight down there is no horizontal axis: the fill shines up against the view.
    const Vec3 f = EnvLightFillDirection(Vec3{0, 0, 1});
    EXPECT_EQ(f.z, -1.0f);
    EXPECT_FALSE(std::isnan(f.x));
}

// ------------------------------------------------------------ sky

namespace {

class EnvSkyTest : public EnvTest {
protected:
    ~EnvSkyTest() override {
        if (env) EnvDestroy(env);
    }
    void Make(uint32_t areas) {
        env = EnvAllocate();
        EnvSetBuiltInDefault(&env->defaultArea.set);
        for (uint32_t i = 0; i < areas; ++i) {
            auto* a = new (MemAlloc(sizeof(EnvArea), 0, "EnvSkyTest", __LINE__)) EnvArea{};
            a->set = env->defaultArea.set;
            a->set.present = ENV_GROUP_SKY;
            a->set.outerRadiusSq = 1;
            ArrayAdd(&env->areas, a);
        }
        EnvBind(env, kExtents, nullptr, nullptr);
    }
    void Blend(std::initializer_list<EnvBlendEntry> entries) {
        ArrayTruncate(&env->sky.blend, 0);
        for (const EnvBlendEntry& e : entries) ArrayAdd(&env->sky.blend, e);
        EnvSkyUpdate(&env->sky, 0.5f, env, env->currentSet);
    }
    uint32_t DomeColour() { return GrModelFromHandle(env->sky.dome)->parts[0]->colour; }
    Environment* env = nullptr;
};

}  // namespace

TEST_F(EnvSkyTest, TheTwoStrongestEnvironmentsBlendByWeight) {
    Make(3);
    Blend({{-1, 1}});
    ASSERT_TRUE(env->sky.built);
    ASSERT_NE(env->sky.dome, nullptr);
    EXPECT_EQ(env->sky.comboKey, EnvSkyComboKey(1, env->sky.blend.data));
    const uint32_t single = DomeColour();
    Blend({{0, 0.2f}, {1, 0.5f}, {2, 0.3f}});
    ASSERT_EQ(env->sky.blend.count, 2u);
    EXPECT_EQ(env->sky.blend[0].area, 1);
    EXPECT_FLOAT_EQ(env->sky.blend[0].weight, 0.625f);
    EXPECT_FLOAT_EQ(env->sky.blend[1].weight, 0.375f);
    const EnvBlendEntry pair[2] = {{1, 0}, {2, 0}};
    EXPECT_EQ(env->sky.comboKey, EnvSkyComboKey(2, pair));
    // 255 - floor(0.625 x 255) in all four bytes.
    EXPECT_EQ(DomeColour(), 0x60606060u);
    // One environment sends no blend weight.
    GrModelSetColor(env->sky.dome, &single);
    Blend({{2, 1}});
    EXPECT_EQ(DomeColour(), single);
}

TEST_F(EnvSkyTest, EveryCombinationOfEnvironmentsHasItsOwnKey) {
    // Combinations that end in the default set, or share a low byte, must
    // not look alike: the materials follow the key.
    const EnvBlendEntry combos[][2] = {{{-1, 1}, {0, 0}}, {{0, 1}, {0, 0}}, {{0, 1}, {-1, 0}}, {{1, 1}, {-1, 0}},
                                       {{-1, 1}, {1, 0}}, {{256, 1}, {-1, 0}}, {{0, 1}, {255, 0}}, {{1, 1}, {0, 0}},
                                       {{65534, 1}, {65533, 0}}};
    const uint32_t counts[] = {1, 1, 2, 2, 2, 2, 2, 2, 2};
    std::vector<int64_t> keys;
    for (size_t i = 0; i < std::size(counts); ++i) {
        const int64_t k = EnvSkyComboKey(counts[i], combos[i]);
        EXPECT_NE(k, -2);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), k), 0) << "combination " << i;
        keys.push_back(k);
    }
    // Walking from one area into another, each with the default set's fill,
    // rebuilds the materials.
    Make(2);
    Blend({{0, 0.7f}, {-1, 0.3f}});
    const int64_t first = env->sky.comboKey;
    Blend({{1, 0.7f}, {-1, 0.3f}});
    EXPECT_NE(env->sky.comboKey, first);
}

TEST_F(EnvSkyTest, TheSunStandsOppositeTheMainLight) {
    Make(0);
    env->defaultArea.set.sunTexture = EnvNameIntern(u"sun.dds");
    env->defaultArea.set.sunSize = 0.5f;
    env->currentSet = env->defaultArea.set;
    Blend({{-1, 1}});
    ASSERT_NE(env->sky.sun, nullptr);
    EnvSkyVertex v[4];
    const Vec3 light = EnvGetLightDirection(env);
    EnvSkyBuildSun(light, 33941, 0.5f, v);
    const float cx = (v[0].x + v[3].x) / 2, cy = (v[0].y + v[3].y) / 2, cz = (v[0].z + v[3].z) / 2;
    // Directions are normalised with the fast inverse square root: within 0.5%.
    EXPECT_NEAR(cx, -light.x * 33941, 170);
    EXPECT_NEAR(cz, -light.z * 33941, 170);
    EXPECT_NEAR(cy, 0, 1);
    // Half-axes of 0.5 x 25000, perpendicular to the centre direction.
    const float ux = (v[1].x - v[0].x) / 2, uy = (v[1].y - v[0].y) / 2, uz = (v[1].z - v[0].z) / 2;
    const float wx = (v[2].x - v[0].x) / 2, wy = (v[2].y - v[0].y) / 2, wz = (v[2].z - v[0].z) / 2;
    EXPECT_NEAR(std::sqrt(ux * ux + uy * uy + uz * uz), 12500, 65);
    EXPECT_NEAR(std::sqrt(wx * wx + wy * wy + wz * wz), 12500, 65);
    EXPECT_NEAR(uz, 0, 1e-3f);  // the first axis is horizontal
    EXPECT_NEAR(ux * light.x + uy * light.y + uz * light.z, 0, 65);
    EXPECT_NEAR(wx * light.x + wy * light.y + wz * light.z, 0, 65);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 1.0f);
    // Without a size there is no sun.
    EnvSet s = env->currentSet;
    s.sunSize = 0;
    EnvSkyUpdate(&env->sky, 0, env, s);
    EXPECT_EQ(env->sky.sun, nullptr);
}

TEST_F(EnvSkyTest, DrawAppendsTheDomeAndScrollsItsClouds) {
    Make(0);
    env->currentSet.cloudScroll1 = 2;
    Blend({{-1, 1}});
    Blend({{-1, 1}});
    // Two half-second steps at scroll 2: 2 x 0.03125 x 0.5 each.
    EXPECT_FLOAT_EQ(env->sky.phase1, 0.0625f);
    EXPECT_FLOAT_EQ(env->sky.phase2, float(kPi / 2));
    Array<Handle> list;
    EnvSkyDraw(&env->sky, env->currentSet, &list);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list[0], env->sky.dome);
}

// The dome's vertices and indices for the numpy check of their formulas.
TEST_F(EnvSkyTest, CTEST_DomeDump) {
    const char* path = std::getenv("VY_ENV_DOME");
    ASSERT_NE(path, nullptr);
    Make(0);
    Blend({{-1, 1}});
    GrGeoset* g = static_cast<GrGeoset*>(GrModelGetPartGeometry(GrModelFromHandle(env->sky.dome), 0));
    ASSERT_NE(g, nullptr);
    uint32_t vertexCount = 0, indexCount = 0, used = 0;
    const uint8_t* vertices = nullptr;
    const uint16_t* indices = nullptr;
    Fvf fvf = 0;
    DdiGeosetGetVertices(GrGeosetGetVertexDataId(g), &vertexCount, &vertices, &fvf);
    uint32_t geosetId = 0, dataId = 0;
    GrGeosetGetIds(g, &geosetId, &dataId);
    DdiGeosetGetIndices(geosetId, &indexCount, &indices, &used);
    ASSERT_EQ(fvf, 0x109u);
    FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "radius 33941\nvertices %u\n", vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const auto* v = reinterpret_cast<const EnvSkyVertex*>(vertices + 24 * i);
        std::fprintf(out, "%.9g %.9g %.9g %u %.9g %.9g\n", v->x, v->y, v->z, v->colour, v->u, v->v);
    }
    std::fprintf(out, "indices %u\n", indexCount);
    for (uint32_t i = 0; i < indexCount; ++i) std::fprintf(out, "%u\n", indices[i]);
    std::fclose(out);
}
