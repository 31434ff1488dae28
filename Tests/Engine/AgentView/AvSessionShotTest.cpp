// The session of 500 characters once more, drawn on headless OpenGL: the
// scene list the views hand over is rendered and read back, and the picture
// must show a body where each character in sight stands and nothing where
// none stands. The places are worked out here from the agents' positions and
// extents through the camera's matrices; the picture is kept as
// av-session.ppm in the folder VY_AV_SHOTS names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Services/MsProgress.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/AgentView/AvShotKit.h"

namespace {

constexpr uint32_t kW = 320, kH = 240;
constexpr uint32_t kClear = 0xFF102030;
constexpr AgentId kFirst = 100;
constexpr uint32_t kCount = 500;

struct ScreenBox {
    float x0, y0, x1, y1;
};

// The screen position of a world point through the view and projection
// stacks; false behind the camera.
bool Project(Vec3 p, float* sx, float* sy) {
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &p);
    Vec4 c{p.x, p.y, p.z, 1};
    GrTransTransformVec4s(1, &c);
    if (c.w <= 0) return false;
    *sx = (c.x / c.w + 1) * 0.5f * kW;
    *sy = (1 - c.y / c.w) * 0.5f * kH;
    return true;
}

// The screen box of the upright cylinder a view's agent fills (z grows
// downward: the top is at position.z - height).
bool BoxOf(const AgentView* v, ScreenBox* out) {
    const float r = std::max(v->Radius(), 1.0f), h = std::max(v->Height(), 1.0f);
    out->x0 = out->y0 = 1e9f;
    out->x1 = out->y1 = -1e9f;
    for (float dx : {-r, r})
        for (float dy : {-r, r})
            for (float dz : {0.0f, -h}) {
                float sx, sy;
                if (!Project({v->position.x + dx, v->position.y + dy, v->position.z + dz}, &sx, &sy)) return false;
                out->x0 = std::min(out->x0, sx), out->x1 = std::max(out->x1, sx);
                out->y0 = std::min(out->y0, sy), out->y1 = std::max(out->y1, sy);
            }
    return true;
}

void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%u %u\n255\n", kW, kH);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

class AvSessionShot : public CharCliStores {
protected:
    void SetUp() override {
        CharCliStores::SetUp();
        device = avshot::OpenDevice(kW, kH);
        ASSERT_NE(device, nullptr);
        // A map as wide as the grid of characters (12288 units a side, four
        // blocks), so that the views' partition and the ground visibility
        // cover every one of them.
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapObject* map = MapCreate(0, 12288, 12288, &progress);
        ASSERT_NE(map, nullptr);
        MapInstall(map);
        AvInit();
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        AvShutdown();
        if (light) HandleClose(light);
        GrLightResetAll();
        avshot::CloseDevice(device);
        CharCliStores::TearDown();
    }
    void Frame(float seconds) {
        AvUpdate(seconds);
        AgDeliverEvents();
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, seconds, &count);
    }
    HGrDevice device = nullptr;
    Handle light = nullptr;
    Array<HandleRecord*> scene;
    uint32_t first = 0, count = 0;
};

TEST_F(AvSessionShot, TheCharactersInSightStandWhereTheirAgentsAre) {
    // The grid of the session, 400 units apart, seen from behind its west
    // edge, above the ground, looking east.
    for (uint32_t i = 0; i < kCount; ++i)
        AddAgent(kFirst + i, CHARCLI_NPC_ID_BASE + 1, -5000.0f + float(i % 25) * 400.0f,
                 -4000.0f + float(i / 25) * 400.0f);
    AgDeliverEvents();
    const Vec3 eye{-3000, -200, -700}, target{1000, -200, 0};
    AvSetCamera(eye, target);
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.5f, 8000.0f, float(kW) / float(kH));
    GrTransLookAt(GR_STACK_VIEW, eye, target, {0, 0, -1});
    // The map's ground visibility from this camera, as the game view's map
    // update makes it before the views draw.
    bool rebuilt = false, water = false;
    MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
    const uint8_t white[3] = {255, 255, 255};
    light = GrLightCreate(0, white, 1.0f);
    GrLightSetDirection(light, {0.3f, 0.2f, 0.93f}, 0);

    for (uint32_t i = 0; i < kCount; ++i) {
        const PathPoint p = AgGetAgentPosition(kFirst + i);
        AgMoveAgent(kFirst + i, PathPoint{p.x, p.y + 300.0f, 0, 0}, 1.0f, 0, 0);
    }
    for (int f = 0; f < 40; ++f) Frame(0.05f);
    ASSERT_GT(count, 0u);

    std::vector<uint32_t> pixels;
    ASSERT_EQ(grtest::RenderThreeFrames(device, count, reinterpret_cast<Handle*>(scene.data + first), kClear, kW, kH,
                                        pixels),
              1u);
    if (const char* dir = std::getenv("VY_AV_SHOTS")) WritePpm(std::string(dir) + "/av-session.ppm", pixels);

    // Every character drawn shows at its place; ink lies only on some
    // character's place.
    std::vector<ScreenBox> boxes;
    uint32_t onScreen = 0, shown = 0;
    for (uint32_t i = 0; i < kCount; ++i) {
        const AgentView* v = AvViewGet(kFirst + i);
        ScreenBox b;
        if (!v->drawCount || !BoxOf(v, &b)) continue;
        boxes.push_back(b);
        const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        if (cx < 2 || cy < 2 || cx >= kW - 2 || cy >= kH - 2) continue;
        ++onScreen;
        bool ink = false;
        for (int dy = -1; dy <= 1 && !ink; ++dy)
            for (int dx = -1; dx <= 1 && !ink; ++dx)
                ink = pixels[uint32_t(cy + dy) * kW + uint32_t(cx + dx)] != kClear;
        shown += ink;
    }
    ASSERT_GT(onScreen, 20u) << "the camera sees too few of the characters for the check to mean anything";
    // A body can stand behind a nearer one; nearly all must show.
    EXPECT_GE(shown * 100, onScreen * 95) << shown << " of " << onScreen;
    uint32_t stray = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            if (pixels[y * kW + x] == kClear) continue;
            const bool placed = std::any_of(boxes.begin(), boxes.end(), [&](const ScreenBox& b) {
                return x + 2 >= b.x0 && x <= b.x1 + 2 && y + 2 >= b.y0 && y <= b.y1 + 2;
            });
            stray += !placed;
        }
    EXPECT_EQ(stray, 0u) << "ink where no character stands";
}

}  // namespace
