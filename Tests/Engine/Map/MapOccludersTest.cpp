// The map's occluders in its scene pass: the quads near the stored eye are
// handed to the view the pass binds its models to, and what lies behind
// them is culled. A dump of boxes with the view's verdicts feeds an
// independent numpy check (Tools/Data/MkMapFixtures/occluder_cull_check.py).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Engine/Gr/GrBounds.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Props/Occluders.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

const Vec3 kUp{0, 0, -1};
const Vec3 kEye{0, 0, -150};
const Vec3 kTarget{0, 1000, -150};

// Upright quads facing the camera (x0..x1 at depth y, z from z0 up to z1).
struct Wall {
    float x0, x1, y, z0, z1;
};
const Wall kWalls[] = {
    {-500, 500, 1000, 0, -600},     // straight ahead
    {700, 1300, 2500, 0, -400},     // to the right, farther
    {-3000, -1800, 4000, 0, -900},  // to the left, at an angle below
    {20000, 21000, 26000, 0, -2000},  // beyond the gather distance: never used
};

class MapOccluders : public ::testing::Test {
protected:
    MapOccluders() {
        GrLightResetAll();
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        MapInstall(MapCreate(0, 6144, 6144, &p));
        MapObject* map = MapGetInstalled();
        OccludersDestroy(map->occluders);
        map->occluders = OccludersCreateEmpty();
        for (const Wall& w : kWalls) {
            const Vec3 q[4] = {{w.x0, w.y, w.z0}, {w.x1, w.y, w.z0}, {w.x1, w.y, w.z1}, {w.x0, w.y, w.z1}};
            OccludersAdd(map->occluders, 4, q, 0);
        }
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.6f, 40000.0f, 4.0f / 3.0f);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, kEye, kTarget, kUp);
    }
    ~MapOccluders() override {
        MapInstall(nullptr);
        GrTransResetAll();
        GrLightResetAll();
    }
    // Runs one frame and returns the view the scene pass bound its models
    // to (one reference, released by the caller).
    GrView* Frame() {
        GrView* view = GrTransGetView();
        GrViewAddRef(view);
        Vec3 direction{};
        MapUpdate(kEye, kTarget, 0.0f, kUp, &direction);
        Array<Handle> list;
        MapDraw(&list, nullptr, 0.0f, nullptr, nullptr);
        return view;
    }
    grtest::TestDevice device;
};

int Visible(const GrViewCullInfo& c, const Vec3& centre, float half, bool clips = true) {
    GrBounds b;
    GrBoundFromBox(&b, {centre.x - half, centre.y - half, centre.z - half}, {centre.x + half, centre.y + half, centre.z + half});
    float depth;
    return GrBoundIsVisible(b, c.planes, c.depthLength, clips ? c.clipCount : 0, c.clipPlanes, &depth);
}

}  // namespace

TEST_F(MapOccluders, TheScenePassCullsWhatLiesBehindTheNearQuads) {
    GrView* view = Frame();
    GrViewCullInfo cull;
    GrViewGetCullInfo(view, &cull);
    EXPECT_EQ(cull.clipCount, 3u * 5u) << "the three quads within 20000 of the eye, five planes each";
    const struct {
        const char* what;
        Vec3 centre;
        float half;
        int visible;
    } cases[] = {
        {"behind the first wall", {0, 1500, -200}, 50, 0},
        {"far behind the first wall", {0, 9000, -300}, 100, 0},
        {"in front of the first wall", {0, 600, -200}, 50, 1},
        {"astride the first wall's shadow edge", {750, 1500, -200}, 60, 1},
        {"above the first wall", {0, 1500, -900}, 50, 1},
        {"behind the right wall", {1400, 3500, -150}, 40, 0},
        {"behind the wall beyond 20000", {23650, 30000, -300}, 60, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Visible(cull, c.centre, c.half, false), 1) << c.what << ": inside the frustum";
        EXPECT_EQ(Visible(cull, c.centre, c.half), c.visible) << c.what;
    }
    GrViewRelease(view);

    // A map without occluders culls nothing behind them.
    MapObject* map = MapGetInstalled();
    OccludersDestroy(map->occluders);
    map->occluders = OccludersCreateEmpty();
    GrTransIdentity(GR_STACK_VIEW);  // a fresh view
    GrTransLookAt(GR_STACK_VIEW, kEye, kTarget, kUp);
    view = Frame();
    GrViewGetCullInfo(view, &cull);
    EXPECT_EQ(cull.clipCount, 0u);
    EXPECT_EQ(Visible(cull, {0, 1500, -200}, 50), 1);
    GrViewRelease(view);
}

// Random boxes inside the frustum with the scene view's verdict, for the
// numpy check: eye, the gathered quads, then per box centre, half extents
// and the verdict.
TEST_F(MapOccluders, CTEST_CullDump) {
    const char* path = std::getenv("VY_OCCLUDER_CULL");
    ASSERT_NE(path, nullptr);
    GrView* view = Frame();
    GrViewCullInfo cull;
    GrViewGetCullInfo(view, &cull);
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "eye %.9g %.9g %.9g\n", double(kEye.x), double(kEye.y), double(kEye.z));
    for (const Wall& w : kWalls)
        std::fprintf(f, "quad %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", double(w.x0), double(w.y),
                     double(w.z0), double(w.x1), double(w.y), double(w.z0), double(w.x1), double(w.y), double(w.z1),
                     double(w.x0), double(w.y), double(w.z1));
    uint32_t s = 12345, culled = 0, n = 0;
    auto next = [&s](float lo, float hi) {
        s = s * 1103515245u + 12345u;
        return lo + (hi - lo) * float((s >> 8) & 0xFFFF) / 65535.0f;
    };
    while (n < 20000) {
        const Vec3 c{next(-6000, 26000), next(300, 32000), next(-1500, 300)};
        const Vec3 h{next(2, 200), next(2, 200), next(2, 200)};
        GrBounds b;
        GrBoundFromBox(&b, {c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y + h.y, c.z + h.z});
        float depth;
        if (!GrBoundIsVisible(b, cull.planes, cull.depthLength, 0, nullptr, &depth)) continue;
        const int v = GrBoundIsVisible(b, cull.planes, cull.depthLength, cull.clipCount, cull.clipPlanes, &depth);
        culled += v == 0;
        std::fprintf(f, "box %.9g %.9g %.9g %.9g %.9g %.9g %d\n", double(c.x), double(c.y), double(c.z), double(h.x),
                     double(h.y), double(h.z), v);
        ++n;
    }
    std::fclose(f);
    EXPECT_GT(culled, 200u);
    GrViewRelease(view);
}

TEST(MapOccludersLoad, TheMapsChunkIsReadAndADamagedOneIsLeftOut) {
    MsProgress p;
    MsProgressInit(&p, nullptr, 0);
    const auto good = maptest::Fixture("bloated.map");
    MapObject* map = MapLoadData(0, u"bloated.map", good.data(), uint32_t(good.size()), &p);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->occluders);
    ASSERT_EQ(map->occluders->occluders.count, 2u);
    EXPECT_EQ(map->occluders->occluders[0]->reserved, 7u);
    EXPECT_EQ(map->occluders->occluders[1]->reserved, 8u);
    MapDestroy(map);

    // A damaged chunk drops the layer alone: the map loads with an empty one,
    // and the log says the chunk was left out, not that the map was refused.
    maptest::LogLines log;
    const auto bad = maptest::Fixture("occluders-corrupt.map");
    map = MapLoadData(0, u"occluders-corrupt.map", bad.data(), uint32_t(bad.size()), &p);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->occluders);
    EXPECT_EQ(map->occluders->occluders.count, 0u);
    EXPECT_TRUE(map->terrain);
    EXPECT_EQ(log.Count("chunk 'Occluders Bloated Data' is damaged and was left out; the map loads without it"), 1);
    EXPECT_EQ(log.Count("corrupt chunk"), 0);
    MapDestroy(map);

    // A map made without a file has an empty layer.
    map = MapCreate(0, 3072, 3072, &p);
    ASSERT_TRUE(map->occluders);
    EXPECT_EQ(map->occluders->occluders.count, 0u);
    MapDestroy(map);
}
