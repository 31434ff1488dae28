// Map overlays on the headless device: their shapes, the rebuild marks, the
// refusal of bad parameters from effect data, the set's clock, the texture
// placement and animation, the geometry on the terrain and on a prop's
// plane, and their life past the map's.
#include "Engine/Map/MapOverlay.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Map/PlaceholderPropModel.h"
#include "Engine/Model/PlaceholderModelDecal.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/Path.h"
#include "MapTestUtil.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

const Vec3 kUp{0, 0, -1};
const Vec3 kEye{0, -2000, -1500};
const Vec3 kTarget{0, 0, 0};
const Vec2 kNorth{0, 1};  // (c, s) = (0, 1): unrotated

PathPoint At(float x, float y, uint32_t plane = 0) { return PathPoint{x, y, plane, 0}; }

class MapOverlayTest : public ::testing::Test {
protected:
    MapOverlayTest() {
        GrLightResetAll();
        MsProgress p;
        MsProgressInit(&p, nullptr, 0);
        MapInstall(MapCreate(0, 6144, 6144, &p));
        texture = GrTexCreateSolid(0xFF808080u);
        other = GrTexCreateSolid(0xFF00FF00u);
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.2f, 20000.0f, 4.0f / 3.0f);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, kEye, kTarget, kUp);
        Frame();
    }
    // The camera update: the terrain's window follows the camera.
    void Frame() {
        Vec3 direction{};
        MapUpdate(kEye, kTarget, 0.0f, kUp, &direction);
    }
    ~MapOverlayTest() override {
        MapInstall(nullptr);
        HandleClose(texture);
        HandleClose(other);
        GrTransResetAll();
        GrLightResetAll();
    }
    MapObject* Map() { return MapGetInstalled(); }
    // One scene-pass draw of the overlays: the models it appended.
    uint32_t Draw(float dt = 0.0f) {
        list.count = 0;
        MapOverlaysDraw(Map(), dt, &list);
        return list.count;
    }
    HMapOverlay Disc(float radius, uint32_t flags = 0) { return MapOverlayCreate(radius, 1, &texture, &flags); }

    grtest::TestDevice device;
    HGrTexture texture = nullptr, other = nullptr;
    Array<Handle> list;
};

MapOverlay* O(HMapOverlay h) { return MapOverlayFromHandle(h); }

// The texture coordinates of stage `stage` of the overlay's model at a
// world point: the texture transform takes camera-space positions.
Vec2 TexAt(HMapOverlay h, uint32_t stage, const Vec3& world) {
    const GrModel* m = GrModelFromHandle(O(h)->model);
    const Vec3 camera = GrMatrixTransformPoint(*GrTransGetTop(GR_STACK_VIEW), world);
    const Vec3 t = GrMatrixTransformPoint(m->texTransforms.data[stage], camera);
    return Vec2{t.x, t.y};
}

}  // namespace

TEST_F(MapOverlayTest, ShapesAreMadeAsAskedAndWidenedWhenTooSmall) {
    maptest::LogLines log;
    const struct {
        const char* what;
        bool round;
        float a, b, c, d;  // radius, or the rectangle
        float radius, sx, sy, x1, y1;
        int logs;
    } cases[] = {
        {"a disc of radius 0.5 has radius 1", true, 0.5f, 0, 0, 0, 1, 0.5f, 0.5f, 1, 1, 0},
        {"a disc of radius 40", true, 40, 0, 0, 0, 40, 0.5f / 40, 0.5f / 40, 40, 40, 0},
        {"a rectangle 0.25 wide is widened to 1", false, 0, 0, 0.25f, 10, std::sqrt(101.0f) / 2, 1, -0.1f, 1, 10, 0},
        {"a rectangle of 30 x 40", false, -10, -20, 20, 20, 25, 1.0f / 30, -1.0f / 40, 20, 20, 0},
        {"an inverted rectangle is logged and widened", false, 5, 5, 0, 6, std::sqrt(2.0f) / 2, 1, -1, 6, 6, 1},
    };
    for (const auto& c : cases) {
        const int before = log.Count("MapOverlay: rectangle");
        HMapOverlay h = c.round ? Disc(c.a) : MapOverlayCreateRect(c.a, c.b, c.c, c.d, 1, &texture, nullptr);
        const MapOverlay* o = O(h);
        EXPECT_EQ((o->flags & MAP_OVERLAY_ROUND) != 0, c.round) << c.what;
        EXPECT_TRUE(o->flags & MAP_OVERLAY_REBUILD) << c.what;
        EXPECT_FLOAT_EQ(o->radius, c.radius) << c.what;
        EXPECT_FLOAT_EQ(o->scale[0], c.sx) << c.what;
        EXPECT_FLOAT_EQ(o->scale[1], c.sy) << c.what;
        EXPECT_FLOAT_EQ(o->rect[2], c.x1) << c.what;
        EXPECT_FLOAT_EQ(o->rect[3], c.y1) << c.what;
        EXPECT_EQ(o->colour, 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(log.Count("MapOverlay: rectangle") - before, c.logs) << c.what;
        HandleClose(h);
    }
}

TEST_F(MapOverlayTest, EachLayerIsAStageOfTheMaterial) {
    Handle textures[2] = {texture, other};
    const uint32_t flags[2] = {MAP_OVERLAY_ADDITIVE | MAP_OVERLAY_STAGE_BIT, 0};
    HMapOverlay h = MapOverlayCreate(30, 2, textures, flags);
    // The same stages through the engine's own material creation.
    const int32_t ops[2] = {15, 7}, sources[2] = {-1, -1}, transforms[2] = {0, 1};
    const uint32_t blend[2] = {0x99A, 0x980};
    HGrMaterial same = GrMaterialCreate(2, textures, ops, blend, sources, transforms, 64, 4);
    EXPECT_EQ(GrMaterialFromHandle(O(h)->material), GrMaterialFromHandle(same)) << "identical materials are shared";
    EXPECT_EQ(GrMaterialFromHandle(O(h)->material)->sortOrder, 4);
    EXPECT_EQ(GrMaterialFromHandle(O(h)->material)->flags, 64u);
    // A new layer texture makes a new material; getting it hands out a reference.
    MapOverlaySetLayerTexture(h, 1, texture);
    Handle t = MapOverlayGetLayerTexture(h, 1);
    EXPECT_EQ(t->object, texture->object);
    HandleClose(t);
    EXPECT_NE(GrMaterialFromHandle(O(h)->material), GrMaterialFromHandle(same));
    EXPECT_DEATH(MapOverlaySetLayerTexture(h, 2, texture), "MapOverlay");
    EXPECT_DEATH(MapOverlayGetLayerTexture(h, 5), "MapOverlay");
    HandleClose(same);
    HandleClose(h);
}

TEST_F(MapOverlayTest, RebuildMarksFollowChangesAlphaAndCameraMoves) {
    HMapOverlay a = Disc(100), b = Disc(60), hidden = Disc(60);
    MapOverlayUpdate(a, At(100, 100), kNorth);
    MapOverlayUpdate(b, At(-300, 200), kNorth);
    MapOverlayUpdate(hidden, At(0, 0), kNorth);
    MapOverlayHide(hidden);
    EXPECT_EQ(Draw(), 2u);
    EXPECT_EQ(O(a)->builds, 1u);
    EXPECT_EQ(O(hidden)->builds, 0u);
    EXPECT_TRUE(O(hidden)->flags & MAP_OVERLAY_REBUILD);

    // The same position and direction: nothing to rebuild.
    MapOverlayUpdate(a, At(100, 100), kNorth);
    EXPECT_FALSE(O(a)->flags & MAP_OVERLAY_REBUILD);
    Draw();
    EXPECT_EQ(O(a)->builds, 1u);
    const struct {
        const char* what;
        PathPoint p;
        Vec2 direction;
    } changes[] = {
        {"moved in x", At(101, 100), kNorth},
        {"turned", At(101, 100), Vec2{1, 0}},
        {"another plane", At(101, 100, 1), Vec2{1, 0}},
    };
    for (const auto& c : changes) {
        MapOverlayUpdate(a, c.p, c.direction);
        EXPECT_TRUE(O(a)->flags & MAP_OVERLAY_REBUILD) << c.what;
        O(a)->flags &= ~MAP_OVERLAY_REBUILD;
    }
    MapOverlayUpdate(a, At(100, 100), kNorth);
    Draw();

    // Alpha 0: skipped at the draw, the mark kept.
    MapOverlaySetRadius(b, 80);
    MapOverlaySetAlpha(b, 0);
    const uint32_t bBuilds = O(b)->builds;
    EXPECT_EQ(Draw(), 1u);
    EXPECT_EQ(O(b)->builds, bBuilds);
    EXPECT_TRUE(O(b)->flags & MAP_OVERLAY_REBUILD);
    MapOverlaySetAlpha(b, 255);
    EXPECT_EQ(Draw(), 2u);
    EXPECT_EQ(O(b)->builds, bBuilds + 1);

    // A camera move rebuilds every visible overlay at the next draw, once.
    const uint32_t aBuilds = O(a)->builds;
    Vec3 direction{};
    MapUpdate({10, -2000, -1500}, kTarget, 0.0f, kUp, &direction);
    Draw();
    Draw();
    EXPECT_EQ(O(a)->builds, aBuilds + 1);
    EXPECT_EQ(O(b)->builds, bBuilds + 2);
    EXPECT_EQ(O(hidden)->builds, 0u);
    MapOverlayShow(hidden);
    EXPECT_EQ(Draw(), 3u);
    for (HMapOverlay h : {a, b, hidden}) HandleClose(h);
    EXPECT_EQ(Map()->overlays->first, nullptr);
}

// Layer parameters come from effect data: a change that breaks the layer
// rules, or names a layer or a parameter that does not exist, is logged and
// refused whole.
TEST_F(MapOverlayTest, LayerParametersBreakingTheRulesAreRefusedWhole) {
    Handle textures[2] = {texture, other};
    const uint32_t alpha2[2] = {MAP_OVERLAY_ALPHA_PULSE, MAP_OVERLAY_ALPHA_PULSE};
    const uint32_t scale2[2] = {MAP_OVERLAY_SCALE_PULSE, MAP_OVERLAY_SPIN};
    const float nan = std::nanf("");
    const struct {
        const char* what;
        const uint32_t* flags;
        MapOverlayParam params[2];
        uint32_t count;
        bool taken;
    } cases[] = {
        {"alpha pulses with different frequencies", alpha2, {{0, 2, 1.0f}, {1, 2, 2.0f}}, 2, false},
        {"alpha pulses with one frequency", alpha2, {{0, 2, 1.0f}, {1, 2, 1.0f}}, 2, true},
        {"alpha pulses with different phases", alpha2, {{1, 1, 0.5f}}, 1, false},
        {"an alpha amplitude of 0", alpha2, {{0, 0, 0.0f}, {1, 0, 0.0f}}, 2, false},
        {"an alpha amplitude of 1", alpha2, {{0, 0, 1.0f}, {1, 0, 1.0f}}, 2, true},
        {"a negative alpha frequency", alpha2, {{0, 2, -1.0f}, {1, 2, -1.0f}}, 2, false},
        {"a scale amplitude above 1", scale2, {{0, 3, 1.5f}}, 1, false},
        {"a scale amplitude of 0.25 with phase 1.5", scale2, {{0, 3, 0.25f}, {0, 4, 1.5f}}, 2, true},
        {"a scale frequency that is not a number", scale2, {{0, 5, nan}}, 1, false},
        {"a spin rate that is not a number", scale2, {{1, 6, nan}}, 1, false},
        {"a spin of pi/4", scale2, {{1, 6, 0.7853982f}}, 1, true},
        {"a layer beyond the count", scale2, {{2, 0, 0.5f}}, 1, false},
        {"parameter number 7", scale2, {{0, 7, 0.5f}}, 1, false},
        {"a good value before a bad one", scale2, {{0, 3, 0.5f}, {0, 3, 0.0f}}, 2, false},
    };
    for (const auto& c : cases) {
        maptest::LogLines log;
        HMapOverlay h = MapOverlayCreate(20, 2, textures, c.flags);
        MapOverlayLayer before[2] = {O(h)->layers[0], O(h)->layers[1]};
        MapOverlaySetLayerParams(h, c.count, c.params);
        EXPECT_EQ(log.Count("MapOverlay: "), c.taken ? 0 : 1) << c.what;
        for (uint32_t i = 0; i < c.count; ++i) {
            const MapOverlayParam& e = c.params[i];
            if (e.layer >= 2 || e.number >= 7) continue;
            const float now = O(h)->layers[e.layer].params[e.number];
            if (c.taken) {
                EXPECT_EQ(now, e.value) << c.what;
            }
        }
        if (!c.taken) {
            EXPECT_EQ(std::memcmp(before, O(h)->layers.data, sizeof before), 0) << c.what;
        }
        HandleClose(h);
    }
}

TEST_F(MapOverlayTest, RadiusRectangleAndTextureScaleRefuseWhatCannotBeDrawn) {
    HMapOverlay h = Disc(50);
    maptest::LogLines log;
    MapOverlaySetTextureScale(h, 2.0f);
    MapOverlaySetTextureScale(h, 0.0f);
    EXPECT_EQ(log.Count("Map: overlay texture scale"), 2);
    EXPECT_EQ(O(h)->repeat, 1.0f);
    MapOverlaySetTextureScale(h, 0.25f);
    EXPECT_EQ(O(h)->repeat, 4.0f);
    MapOverlaySetRadius(h, 0.0f);
    MapOverlaySetRadius(h, std::nanf(""));
    EXPECT_EQ(log.Count("MapOverlay: radius"), 2);
    EXPECT_EQ(O(h)->radius, 50.0f);
    MapOverlaySetRect(h, 10, 0, 5, 20);
    EXPECT_EQ(log.Count("MapOverlay: rectangle"), 1);
    EXPECT_TRUE(O(h)->flags & MAP_OVERLAY_ROUND);
    MapOverlaySetRect(h, -5, -5, 15, 5);
    EXPECT_FALSE(O(h)->flags & MAP_OVERLAY_ROUND);
    EXPECT_FLOAT_EQ(O(h)->radius, std::sqrt(500.0f) / 2);
    MapOverlaySetRadius(h, 12);
    EXPECT_TRUE(O(h)->flags & MAP_OVERLAY_ROUND);
    EXPECT_EQ(O(h)->rect[0], -12.0f);
    EXPECT_EQ(O(h)->scale[1], 0.5f / 12);
    HandleClose(h);
}

TEST_F(MapOverlayTest, TheClockRunsWithTheDrawsAndRestartsWhenTheSetEmpties) {
    HMapOverlay h = Disc(50);
    Draw(1.5f);
    Draw(0.5f);
    EXPECT_DOUBLE_EQ(Map()->overlays->clock, 2.0);
    HandleClose(h);
    Draw(0.25f);
    EXPECT_DOUBLE_EQ(Map()->overlays->clock, 0.0);
    h = Disc(50);
    Draw(0.25f);
    EXPECT_DOUBLE_EQ(Map()->overlays->clock, 0.25);
    HandleClose(h);
}

// The texture's centre sits on the overlay's centre and its edges on the
// overlay's edges, in the rotated frame of the direction: the geometry's
// corner (u, v) of a rectangle lies at (X + s u - c v, Y + c u + s v).
TEST_F(MapOverlayTest, TheTextureCoversTheOverlay) {
    const float r = 200, X = 300, Y = -200;
    const float k = std::sqrt(0.5f);
    const struct {
        const char* what;
        Vec2 direction;
    } cases[] = {{"unrotated", kNorth}, {"a quarter turn", {1, 0}}, {"an eighth turn", {k, k}}, {"turned back", {-k, k}}};
    for (const auto& c : cases) {
        HMapOverlay h = Disc(r);
        MapOverlayUpdate(h, At(X, Y), c.direction);
        ASSERT_EQ(Draw(), 1u) << c.what;
        const float cc = c.direction.x, s = c.direction.y;
        auto world = [&](float u, float v) { return Vec3{X + s * u - cc * v, Y + cc * u + s * v, -40}; };
        const struct {
            float u, v, tu, tv;
        } points[] = {{0, 0, 0.5f, 0.5f}, {r, 0, 1, 0.5f}, {-r, 0, 0, 0.5f}, {0, r, 0.5f, 1}, {r / 2, -r, 0.75f, 0}};
        for (const auto& p : points) {
            const Vec2 t = TexAt(h, 0, world(p.u, p.v));
            EXPECT_NEAR(t.x, p.tu, 1e-3) << c.what << " at (" << p.u << ", " << p.v << ")";
            EXPECT_NEAR(t.y, p.tv, 1e-3) << c.what << " at (" << p.u << ", " << p.v << ")";
        }
        HandleClose(h);
    }
    // An unrotated rectangle off its position: the texture spans it, v
    // running from its far edge (y1) to its near one.
    HMapOverlay h = MapOverlayCreateRect(-50, -100, 150, 100, 1, &texture, nullptr);
    MapOverlayUpdate(h, At(X, Y), kNorth);
    ASSERT_EQ(Draw(), 1u);
    const struct {
        float x, y, tu, tv;
    } corners[] = {{-50, -100, 0, 1}, {150, 100, 1, 0}, {50, 0, 0.5f, 0.5f}};
    for (const auto& p : corners) {
        const Vec2 t = TexAt(h, 0, {X + p.x, Y + p.y, 0});
        EXPECT_NEAR(t.x, p.tu, 1e-3) << p.x << ", " << p.y;
        EXPECT_NEAR(t.y, p.tv, 1e-3) << p.x << ", " << p.y;
    }
    // The texture scale repeats the texture about its centre.
    MapOverlaySetTextureScale(h, 0.5f);
    Draw();
    const Vec2 t = TexAt(h, 0, {X + 150, Y + 100, 0});
    EXPECT_NEAR(t.x, 1.5f, 1e-3);
    EXPECT_NEAR(t.y, -0.5f, 1e-3);
    HandleClose(h);
}

TEST_F(MapOverlayTest, LayersPulseAndSpinWithTheClock) {
    Handle textures[3] = {texture, other, texture};
    const uint32_t flags[3] = {MAP_OVERLAY_ALPHA_PULSE, MAP_OVERLAY_SCALE_PULSE, MAP_OVERLAY_SPIN};
    HMapOverlay h = MapOverlayCreate(100, 3, textures, flags);
    MapOverlayUpdate(h, At(0, 0), kNorth);
    MapOverlaySetAlpha(h, 200);
    const MapOverlayParam params[] = {{1, 3, 0.25f}, {1, 5, 1.0f / 3}, {1, 4, 1.5f}};
    MapOverlaySetLayerParams(h, 3, params);
    const double pi = 3.141592653589793;
    double t = 0;
    for (float dt : {0.0f, 0.5f, 0.25f, 1.0f, 2.0f}) {
        t += dt;
        ASSERT_EQ(Draw(dt), 1u);
        // Alpha: round((1 - (cos(t 0.5 2 pi) + 1) 0.5 0.5) 200).
        const uint32_t alpha = uint32_t(std::lround((1 - (std::cos(t * 0.5 * 2 * pi) + 1) * 0.25) * 200));
        EXPECT_EQ(GrModelFromHandle(O(h)->model)->parts[0]->colour, (alpha << 24) | 0x00FFFFFFu) << t;
        // Scale: the texture is 2 / (2 - (cos((1.5 + t) / 3 2 pi) + 1) 0.25) times denser.
        const double k = 2 / (2 - (std::cos((1.5 + t) / 3 * 2 * pi) + 1) * 0.25);
        const Vec2 edge = TexAt(h, 1, {100, 0, 0});
        EXPECT_NEAR(edge.x, 0.5 + 0.5 * k, 1e-3) << t;
        EXPECT_NEAR(edge.y, 0.5, 1e-3) << t;
        // Spin at pi/4 a second: the direction (cos, sin) of the angle replaces the overlay's.
        const double a = 0.7853982 * t;
        const float c = float(std::cos(a)), s = float(std::sin(a));
        const Vec2 spun = TexAt(h, 2, {s * 100, c * 100, 0});
        EXPECT_NEAR(spun.x, 1.0, 1e-3) << t;
        EXPECT_NEAR(spun.y, 0.5, 1e-3) << t;
    }
    HandleClose(h);
}

TEST_F(MapOverlayTest, OnTheGroundTheGeometryIsCutFromTheTerrainAndLifted) {
    const struct {
        const char* what;
        bool round;
        PathPoint at;
        Vec2 direction;
        bool drawn;
    } cases[] = {
        {"a disc", true, At(100, 200), kNorth, true},
        {"a turned rectangle", false, At(-500, 300), Vec2{0.6f, 0.8f}, true},
        {"a disc off the terrain", true, At(90000, 0), kNorth, false},
    };
    for (const auto& c : cases) {
        HMapOverlay h = c.round ? Disc(150) : MapOverlayCreateRect(-100, -40, 100, 40, 1, &texture, nullptr);
        MapOverlayUpdate(h, c.at, c.direction);
        ASSERT_EQ(Draw(), c.drawn ? 1u : 0u) << c.what;
        if (!c.drawn) {
            EXPECT_EQ(O(h)->model, nullptr) << c.what;
            HandleClose(h);
            continue;
        }
        const GrModel* m = GrModelFromHandle(O(h)->model);
        ASSERT_EQ(m->parts.count, 1u);
        const GrGeoset* g = m->parts[0]->geoset;
        ASSERT_NE(g, nullptr);
        ASSERT_GT(g->vertexCount, 0u) << c.what;
        // Every triangle touches the shape: its vertices lie within a
        // sample cell's diagonal of the shape's circle.
        const auto* v = reinterpret_cast<const Vec3*>(g->vertexData->bytes);
        const float reach = O(h)->radius + 96 * 1.5f;
        for (uint32_t i = 0; i < g->vertexCount; ++i) {
            const float dx = v[i].x - c.at.x, dy = v[i].y - c.at.y;
            ASSERT_LE(dx * dx + dy * dy, reach * reach) << c.what << " vertex " << i;
            ASSERT_FLOAT_EQ(v[i].z, MapGetTerrainAltitude({v[i].x, v[i].y}, 0)) << c.what;
        }
        HandleClose(h);
    }
}

// On a prop's path plane the decal is laid on the part of the prop's model
// that the plane belongs to, at the plane's altitude.
TEST_F(MapOverlayTest, OnAPropPlaneTheDecalLiesOnThePropsPart) {
    const auto bytes = maptest::Fixture("path-portal.map");
    MsProgress p;
    MsProgressInit(&p, nullptr, 0);
    MapObject* map = MapLoadData(0, u"path-portal.map", bytes.data(), uint32_t(bytes.size()), &p);
    ASSERT_TRUE(map);
    MapInstall(map);
    Frame();
    int32_t prop = -1, subMap = -1;
    PathGetProp(map->path, 1, &prop, &subMap);
    ASSERT_EQ(prop, 7);
    const char kBridge[] = "box -100 -50 -20 100 50 0 0xFF808080\n";
    HModel bridge = ModelCreateFromDescription(kBridge, uint32_t(sizeof kBridge - 1));
    ASSERT_TRUE(bridge);

    HMapOverlay h = Disc(40);
    MapOverlayUpdate(h, At(150, 50, 1), kNorth);
    EXPECT_EQ(Draw(), 0u) << "the prop has no model yet";
    PlaceholderPropsSetModel(7, bridge);
    MapOverlayUpdate(h, At(151, 50, 1), kNorth);
    ASSERT_EQ(Draw(), 1u);
    const ModelDecalCall& call = ModelLastDecalCall();
    EXPECT_EQ(call.model, bridge);
    EXPECT_EQ(call.part, uint32_t(subMap) + 1);
    EXPECT_EQ(call.radius, 40.0f);
    EXPECT_EQ(call.point.x, 151.0f);
    EXPECT_EQ(call.point.z, MapGetAltitude(At(151, 50, 1), 40));
    // Back on the ground it is the terrain's again.
    MapOverlayUpdate(h, At(151, 50, 0), kNorth);
    ASSERT_EQ(Draw(), 1u);
    EXPECT_EQ(ModelLastDecalCall().point.x, 151.0f);
    PlaceholderPropsSetModel(7, nullptr);
    EXPECT_EQ(ModelRefCount(bridge), 1u) << "the overlay keeps no reference to the prop's model";
    ModelClose(bridge);
    HandleClose(h);
}

// The map may go before the holders of its overlays: they keep working on
// handles that draw nothing and close as usual.
TEST_F(MapOverlayTest, OverlaysOutliveTheirMap) {
    HMapOverlay h = Disc(80);
    MapOverlayUpdate(h, At(0, 0), kNorth);
    ASSERT_EQ(Draw(), 1u);
    MapInstall(nullptr);
    EXPECT_EQ(O(h)->set, nullptr);
    EXPECT_EQ(O(h)->model, nullptr);
    MapOverlayUpdate(h, At(5, 5), kNorth);
    MapOverlaySetLayerTexture(h, 0, other);
    MapOverlaySetColor(h, 0x80FF0000u);
    HandleClose(h);
    // Made without a map, an overlay belongs to no set.
    h = Disc(10);
    EXPECT_EQ(O(h)->set, nullptr);
    HandleClose(h);
    EXPECT_DEATH(MapOverlayFromHandle(texture), "Handle");
}

// The scene pass draws the overlays into its list and binds them to its
// view; a render from another camera leaves them out.
TEST_F(MapOverlayTest, TheScenePassDrawsTheOverlaysIntoItsList) {
    HMapOverlay h = Disc(120);
    MapOverlayUpdate(h, At(0, 0), kNorth);
    Array<Handle> scene;
    MapDraw(&scene, nullptr, 0.5f, nullptr, nullptr);
    bool found = false;
    for (uint32_t i = 0; i < scene.count; ++i) found |= scene[i] == O(h)->model;
    ASSERT_TRUE(found);
    EXPECT_NE(GrModelFromHandle(O(h)->model)->view, nullptr);
    EXPECT_DOUBLE_EQ(Map()->overlays->clock, 0.5);
    MapRenderView({0, -500, -300}, kTarget, kUp, true);
    EXPECT_DOUBLE_EQ(Map()->overlays->clock, 0.5) << "the render view does not draw the overlays";
    HandleClose(h);
}
