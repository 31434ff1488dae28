// The selection and target markers on headless OpenGL: the three kinds of
// ground ring, cut from the test map's terrain, at two moments of the
// map's overlay clock (the spinning ring turned, the pulsing layers
// rescaled), match the pictures Tools/av-marker-shots paints with numpy (the
// test runs the painter into the folder VY_AV_MARKER_SHOTS names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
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
        const uint32_t layers = MapOverlayFromHandle(o)->layers.count;
        for (uint32_t i = 0; i < layers; ++i) MapOverlaySetLayerTexture(o, i, m.kind == 0 ? halfRing : ring);
        MapOverlayUpdate(o, PathPoint{kCx + m.x, kCy + m.y, 0, 0}, Vec2{m.dx, m.dy});
        MapOverlaySetColor(o, m.colour);
        markers.push_back(o);
        placed.push_back(m);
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
        const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/av-marker-shots") + args;
        ASSERT_EQ(std::system(paint.c_str()), 0) << paint;
        ArrayTruncate(&scene, 0);
        View();
        MapOverlaysDraw(MapGetInstalled(), dt, reinterpret_cast<Array<Handle>*>(&scene));
        ASSERT_EQ(scene.count, placed.size());
        View();
        SCOPED_TRACE(step);
        GrModelSetViewMulti(scene.count, reinterpret_cast<const HGrModel*>(scene.data));
        std::vector<uint32_t> pixels;
        ASSERT_EQ(grtest::RenderThreeFrames(device, scene.count, reinterpret_cast<Handle*>(scene.data), kClear, kW,
                                            kH, pixels),
                  1u);
        std::vector<uint8_t> rgb;
        for (uint32_t p : pixels) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        // The picture drawn, beside the painter's, for a look when they differ.
        if (FILE* f = std::fopen((std::string(dir) + "/" + step + "-drawn.ppm").c_str(), "wb")) {
            std::fprintf(f, "P6\n%u %u\n255\n", kW, kH);
            std::fwrite(rgb.data(), 1, rgb.size(), f);
            std::fclose(f);
        }
        const frtest::ShotResult r = frtest::CompareShot(dir, step, kW, kH, rgb, nullptr, 3);
        EXPECT_GT(r.compared, kW * kH / 2);
        EXPECT_EQ(r.wrong, 0u) << r.firstWrong;
    }
    HGrDevice                device = nullptr;
    HGrTexture               ring = nullptr, halfRing = nullptr;
    std::vector<HMapOverlay> markers;
    std::vector<Marker>      placed;
    Array<HandleRecord*>     scene;
    Vec3                     eye{}, centre{};
};

TEST_F(AvMarkerShot, DISABLED_TheThreeMarkerKindsSpinPulseAndStandStillOnTheGround) {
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

}  // namespace
