// The overhead health bar on headless OpenGL: a bar over a point, facing a
// camera level with it, at no, half and full health, and the wide bar of a
// hovered character on its second colour row, match the pictures
// Tools/Refs/Engine/AgentView/av-bar-shots paints with numpy from the test's atlas (the test runs
// the painter into the folder VY_AV_BAR_SHOTS names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharBar.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/AgentView/AvShotKit.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr uint32_t kW = 256, kH = 64;
constexpr uint32_t kClear = 0xFF505050;
constexpr uint32_t kColour = 0xFFE0A040;
// The bar stands 16 units over the anchor; the camera looks at it level,
// horizontally along kLook, from where its 27 units span 252 of the 256
// pixels (2.25 times farther for the wide bar), a texel to a pixel.
constexpr Vec3 kAnchor{300, -200, -80};
constexpr Vec2 kLook{0.6f, -0.8f};

// The atlas the painter assumes: four bands of 32 rows, each of one colour
// (colour rows 0 and 1, the filled and the empty frame rows 2 and 3).
std::string Atlas(uint32_t w, uint32_t h, const std::vector<uint32_t>& bands) {
    std::string tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(w), char(w >> 8), char(h), char(h >> 8), 32, 0x28};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = bands[y * bands.size() / h];
            tga += {char(p), char(p >> 8), char(p >> 16), char(p >> 24)};
        }
    return tga;
}

class AvBarShot : public testing::Test {
protected:
    void SetUp() override {
        archive = FileOpenArchive(scratch.WPath("data.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        PutArchiveFile(CHAR_BAR_ATLAS_FILE, Atlas(256, 128, {0x802040E0, 0xC0E04020, 0xFFFFFFFF, 0x80404040}));
        PutArchiveFile(CHAR_BAR_MARKER_FILE, Atlas(16, 16, {0xFFFFFFFF}));
        device = avshot::OpenDevice(kW, kH);
        ASSERT_NE(device, nullptr);
        CharBarResourcesCreate();
        CharBarCreate(&bar);
        ASSERT_NE(bar.model, nullptr);
        CharBarSetColour(&bar, kColour);
    }
    void TearDown() override {
        CharBarDestroy(&bar);
        CharBarResourcesFree();
        ArrayDestroy(&scene);
        avshot::CloseDevice(device);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    void View() {
        GrTransResetAll();
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
        GrTransLookAt(GR_STACK_VIEW, eye, centre, {0, 0, -1});
    }
    // Shows the fraction, draws the bar with the view flags, paints the
    // step and compares.
    void Shot(const char* dir, const char* step, float fraction, uint32_t flags) {
        const bool  wide = flags != 0;
        const float distance = 13.5f * 256.0f / 252.0f / std::tan(0.5f) * (wide ? 2.25f : 1.0f);
        centre = {kAnchor.x, kAnchor.y, kAnchor.z - 16};
        eye = {centre.x - distance * kLook.x, centre.y - distance * kLook.y, centre.z};
        AvSetCamera(eye, centre);
        char args[300];
        std::snprintf(args, sizeof args, " %s %s %.6f %.6f %.6f %.6f %.6f %.6f %g %g %g %g %d 0x%08X", dir, step,
                      double(eye.x), double(eye.y), double(eye.z), double(centre.x), double(centre.y),
                      double(centre.z), double(kAnchor.x), double(kAnchor.y), double(kAnchor.z), double(fraction),
                      wide ? 1 : 0, kColour);
        const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-bar-shots") + args;
        ASSERT_EQ(std::system(paint.c_str()), 0) << paint;
        CharBarSetFraction(&bar, fraction);
        ArrayTruncate(&scene, 0);
        View();
        CharBarDraw(&bar, kAnchor, flags, &scene);
        ASSERT_EQ(scene.count, 1u);
        // A picture that differs is kept beside the painter's (STEP.got.ppm).
        avshot::CompareScene(device, scene, kClear, kW, kH, dir, step);
    }
    TestScratch          scratch{"avbarshot"};
    HArchive             archive = nullptr;
    HGrDevice            device = nullptr;
    CharBar              bar;
    Array<HandleRecord*> scene;
    Vec3                 eye{}, centre{};
};

TEST_F(AvBarShot, CTEST_TheFillCoversItsShareOfTheBarFromTheLeft) {
    const char* shots = std::getenv("VY_AV_BAR_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_BAR_SHOTS names the painter's folder";
    Shot(shots, "full", 1.0f, 0);
    Shot(shots, "half", 0.5f, 0);
    Shot(shots, "empty", 0.0f, 0);
}

TEST_F(AvBarShot, CTEST_TheHoveredBarIsWiderOnItsSecondColourRow) {
    const char* shots = std::getenv("VY_AV_BAR_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_BAR_SHOTS names the painter's folder";
    Shot(shots, "hovered-half", 0.5f, AVF_HOVERED);
    // Back to the narrow bar on the first row.
    Shot(shots, "after-hover", 0.5f, 0);
}

}  // namespace
