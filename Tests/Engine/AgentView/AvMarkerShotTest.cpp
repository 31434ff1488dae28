// The selection and target markers on headless OpenGL: the three kinds of
// ground ring, cut from the test map's terrain, at two moments of the
// map's overlay clock (the spinning ring turned, the pulsing layers
// rescaled), and the markers the selection gives the target and the hovered
// view, match the pictures Tools/Refs/Engine/AgentView/av-marker-shots paints with numpy (the
// test runs the painter into the folder VY_AV_MARKER_SHOTS names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Map/MapVis.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvShotKit.h"

namespace {

constexpr uint32_t kW = 160, kH = 120;
constexpr uint32_t kClear = 0xFF505050;
// The middle of the test map's one block of terrain, where the scene stands.
constexpr float kCx = 1536, kCy = 1536;

// The ring pictures the painter assumes: white where the distance from the
// middle lies in [0.30, 0.45] of the side, black elsewhere; the half ring
// keeps the texels right of the middle.
HGrTexture RingTexture(bool half) {
    constexpr uint32_t n = 64;
    std::vector<uint32_t> px(n * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const float u = (float(x) + 0.5f) / n, v = (float(y) + 0.5f) / n;
            const float d = std::hypot(u - 0.5f, v - 0.5f);
            const bool  on = d >= 0.30f && d <= 0.45f && (!half || u >= 0.5f);
            px[y * n + x] = on ? 0xFFFFFFFFu : 0x00000000u;
        }
    ImgLevels levels[1] = {reinterpret_cast<uint8_t*>(px.data())};
    return GrTextureCreate(levels, IMG_FMT_ARGB8888, ImgSize{n, n}, 1, 0);
}

class AvMarkerShot : public agtest::AgWorldFixture {
protected:
    AvMarkerShot() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        device = avshot::OpenDevice(kW, kH);
        ASSERT_NE(device, nullptr);
        AvInit();
        eye = {kCx, kCy, -600};
        centre = {kCx, kCy, 0};
        AvSetCamera(eye, centre);
        View();
        bool rebuilt = false, water = false;
        MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
        // The terrain's window follows the camera: the overlays are cut from it.
        Vec3 direction{};
        MapUpdate(eye, centre, 0.0f, Vec3{0, 1, 0}, &direction);
        ring = RingTexture(false);
        halfRing = RingTexture(true);
    }
    void TearDown() override {
        for (HMapOverlay o : markers) HandleClose(o);
        if (ring) HandleClose(ring);
        if (halfRing) HandleClose(halfRing);
        ArrayDestroy(&scene);
        AvShutdown();
        avshot::CloseDevice(device);
        AgWorldFixture::TearDown();
    }
    void View() {
        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
        GrTransLookAt(GR_STACK_VIEW, eye, centre, {0, 1, 0});
    }
    struct Marker {
        uint32_t kind;
        float    x, y, size;
        uint32_t colour;
        float    dx, dy;
    };
    // A marker of the kind as the selection makes it, placed and coloured
    // as a view's marker is, wearing the test's ring pictures.
    void Add(const Marker& m) {
        HMapOverlay o = AvSelectCreateMarker(m.kind, m.size);
        ASSERT_NE(o, nullptr);
        Wear(o, m.kind);
        MapOverlayUpdate(o, PathPoint{kCx + m.x, kCy + m.y, 0, 0}, Vec2{m.dx, m.dy});
        MapOverlaySetColor(o, m.colour);
        markers.push_back(o);
        placed.push_back(m);
    }
    void Wear(HMapOverlay o, uint32_t kind) {
        const uint32_t layers = MapOverlayFromHandle(o)->layers.count;
        for (uint32_t i = 0; i < layers; ++i) MapOverlaySetLayerTexture(o, i, kind == 0 ? halfRing : ring);
    }
    // Advances the overlay clock by `dt`, paints the step and compares.
    void Shot(const char* dir, const char* step, float dt, double clock) {
        const float ground = MapGetAltitude(PathPoint{kCx, kCy, 0, 0}, 0);
        char        one[200];
        std::snprintf(one, sizeof one, " %s %s %.6f %.6f", dir, step, double(ground), clock);
        std::string args = one;
        for (const Marker& m : placed) {
            std::snprintf(one, sizeof one, " %u %g %g %g 0x%08X %g %g", m.kind, double(m.x), double(m.y),
                          double(m.size), m.colour, double(m.dx), double(m.dy));
            args += one;
        }
        const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-marker-shots") + args;
        ASSERT_EQ(std::system(paint.c_str()), 0) << paint;
        ArrayTruncate(&scene, 0);
        View();
        MapOverlaysDraw(MapGetInstalled(), dt, reinterpret_cast<Array<Handle>*>(&scene));
        ASSERT_EQ(scene.count, placed.size());
        // A picture that differs is kept beside the painter's (STEP.got.ppm).
        View();
        avshot::CompareScene(device, scene, kClear, kW, kH, dir, step);
    }
    HGrDevice                device = nullptr;
    HGrTexture               ring = nullptr, halfRing = nullptr;
    std::vector<HMapOverlay> markers;
    std::vector<Marker>      placed;
    Array<HandleRecord*>     scene;
    Vec3                     eye{}, centre{};
};

TEST_F(AvMarkerShot, CTEST_TheThreeMarkerKindsSpinPulseAndStandStillOnTheGround) {
    const char* shots = std::getenv("VY_AV_MARKER_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_MARKER_SHOTS names the painter's folder";
    Add({0, -190, 40, 70, 0xFF203050, 1, 0});
    Add({1, 0, -30, 80, 0xFF402010, 0.6f, 0.8f});
    Add({2, 190, 40, 60, 0xFF104020, 0, 1});
    // The clock starts with the first overlay: at 0 the spin has not turned
    // the half ring and the first pulsing layer is at its smallest.
    Shot(shots, "markers-0", 0.0f, 0.0);
    // A second later: the half ring has turned an eighth of a circle and
    // both layers of the pulsing marker have changed size.
    Shot(shots, "markers-1", 1.0f, 1.0);
}

// A view that asks for the marker of a given colour and kind.
class MarkerView : public AgentView {
public:
    MarkerView(uint32_t id, AvMarkerInfo look) : AgentView(id, AV_TYPE_GADGET), look_(look) {}
    void GetMarker(uint32_t, AvMarkerInfo* out) override { *out = look_; }
    void Update(float) override {}
    int  Animate(int, float, void*) override { return 0; }

private:
    AvMarkerInfo look_;
};

TEST_F(AvMarkerShot, CTEST_TheTargetAndTheHoveredViewWearTheirMarkersWhereTheyStand) {
    const char* shots = std::getenv("VY_AV_MARKER_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_MARKER_SHOTS names the painter's folder";
    struct Placed {
        uint32_t     id;
        float        x, y, radius;
        AvMarkerInfo look;
    } views[] = {
        {1, -170, -60, 50, {0xFF503020, 0}},
        {2, 20, 50, 70, {0xFF205030, 1}},
        {3, 180, -40, 40, {0xFF302050, 2}},
    };
    for (const Placed& p : views) {
        agtest::AddCharacterAgent(p.id, kCx + p.x, kCy + p.y);
        auto* v = new MarkerView(p.id, p.look);
        v->position = {kCx + p.x, kCy + p.y, MapGetAltitude(PathPoint{kCx + p.x, kCy + p.y, 0, 0}, 0)};
        v->extents[1][0] = p.radius;
        v->extents[1][1] = 80;
        AvViewRegister(v);
    }
    auto wear = [&](uint32_t id) {
        AgentView* v = AvViewGet(id);
        ASSERT_NE(v->marker, nullptr) << id;
        AvMarkerInfo look{};
        v->GetMarker(1, &look);
        Wear(static_cast<HMapOverlay>(v->marker), look.kind);
    };
    auto expect = [&](uint32_t id) {
        const Placed& p = views[id - 1];
        placed.push_back({p.look.kind, p.x, p.y, p.radius, p.look.colour, 1, 0});
    };
    // The target and the view under the pointer.
    AvSelectSet(1, 0);
    AvSelectSetHover(2);
    wear(1);
    wear(2);
    EXPECT_EQ(AvViewGet(3)->marker, nullptr);
    expect(1);
    expect(2);
    Shot(shots, "selected-0", 0.0f, 0.0);
    // The target moves to the third: the first's marker goes.
    AvSelectSet(3, 0);
    EXPECT_EQ(AvViewGet(1)->marker, nullptr);
    wear(3);
    placed.erase(placed.begin());
    expect(3);
    Shot(shots, "selected-1", 0.5f, 0.5);
}

}  // namespace
