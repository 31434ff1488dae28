// The 3D model view drawn by the whole stack on headless OpenGL through both
// back ends: a box model seen by the view's own camera must cover exactly
// the pixels Tools/Refs/Ui/Pregame/model-view-shots finds with numpy from the look-at and
// the projection (the silhouette within one pixel). Run by the CTest entry
// Controls.ModelViewShot, which names the painter's output folder
// (VY_MODEL_VIEW_SHOTS).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/File.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/Ctl3dModel.h"

using namespace frtest;

namespace {

// Shows one white box in the model view control, captures the frame and compares it pixel by pixel
// with a mask that a script paints from the same size, eye, target and box. The fixture opens the
// device for the back end under test and writes the model into the archive as text; the test then
// loads it by file name, sets light and camera, and runs the script before reading its mask.
constexpr uint32_t kW = 320, kH = 240, kModelFile = 171101, kClear = 0xFF202830u;
constexpr char kModel[] = "box -20 -15 -30 20 15 0 0xFFFFFF\n";
const float kEye[3] = {70, -120, -90}, kTarget[3] = {0, 0, -15};

class Ctl3dModelShot : public pregametest::DialogTest, protected ShotKit,
                       public ::testing::WithParamInterface<int32_t> {
protected:
    Ctl3dModelShot() : DialogTest("modelviewshot") {}
    HandleRecord* OpenDevice() override {
        backend = GetParam();
        return OpenShotDevice(kW, kH);
    }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        // Both skips leave SetUp before the base fixture is set up, so a run without a folder or
        // Python does not fail for want of OpenGL.
        if (!FindReferences("VY_MODEL_VIEW_SHOTS")) GTEST_SKIP() << "VY_MODEL_VIEW_SHOTS names no folder";
#ifndef VY_UI_PYTHON
        GTEST_SKIP() << "no Python to paint the reference";
#endif
        DialogTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
        uint32_t error = 0;
        HFile f = FileOpenStream(archive, kModelFile, 0, FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr) << error;
        FileWrite(f, kModel, uint32_t(std::strlen(kModel)));
        HandleClose(f);
    }
};

TEST_P(Ctl3dModelShot, CTEST_TheBoxSeenByTheViewsCameraCoversItsSilhouette) {
    const FrameId view = FrameCreate(root, 0, 1, Ctl3dModelProc, 0, nullptr);
    FrameSetRect(view, {0, 0}, FrameGetScreenSize());
    ClearAndCaptureEachFrame(Box("capture", root, 0, 0, 1, 1), real.get(), &picture, kClear);
    char16_t name[4];
    FileNameFromId(kModelFile, name);
    FrameSendMessage(view, CTL_3D_MODEL_LOAD, reinterpret_cast<uintptr_t>(name), 0);
    const Ctl3dModelLight light{{255, 255, 255}, 0.6f, {0.3f, 0.5f, 0.8f}, {255, 255, 255}, 0.4f};
    FrameSendMessage(view, CTL_3D_MODEL_SET_LIGHT, reinterpret_cast<uintptr_t>(&light), 0);
    FrameSendMessage(view, CTL_3D_MODEL_SET_EYE, reinterpret_cast<uintptr_t>(kEye), 0);
    FrameSendMessage(view, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(kTarget), 0);
    Tick(100);
    // Only the second tick's capture is kept. If that frame brought none, the size check below
    // fails instead of an older picture being compared.
    picture.clear();
    Tick(100);
    ASSERT_EQ(picture.size(), size_t(kW) * kH * 3);
    ASSERT_GE(Ctl3dModelGetState(view).rendered, 1u);

    // Each back end has its own folder, so one run's mask does not overwrite the other's.
    const std::string dir = refs + "/" + (GetParam() == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
#ifdef VY_UI_PYTHON
    char args[300];
    // The order is folder, picture size, eye, target, then the box's two corners. The corners
    // repeat the numbers in kModel, so a change to the box must be made in both places.
    std::snprintf(args, sizeof args, " %s %u %u %g %g %g %g %g %g -20 -15 -30 20 15 0", dir.c_str(), kW, kH,
                  double(kEye[0]), double(kEye[1]), double(kEye[2]), double(kTarget[0]), double(kTarget[1]),
                  double(kTarget[2]));
    const std::string cmd = std::string(VY_UI_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/model-view-shots" + args;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    unsigned covered = 0;
    EXPECT_EQ(std::fscanf(p, "%u", &covered), 1);
    // Waiting for the script to exit also ensures that its mask is complete before it is read.
    ASSERT_EQ(pclose(p), 0) << cmd;
    EXPECT_GT(covered, 2000u);  // the box fills a good part of the picture
#endif
    const Picture mask = ReadPnm(dir + "/view.pgm");
    ASSERT_EQ(mask.width * mask.height, kW * kH);
    const int clear[3] = {int(kClear >> 16 & 255), int(kClear >> 8 & 255), int(kClear & 255)};
    uint32_t bad = 0;
    for (uint32_t i = 0; i < kW * kH; ++i) {
        // A mask byte of 0 leaves the pixel out of the comparison, 255 demands the box, and other
        // values demand the background.
        if (!mask.bytes[i]) continue;
        bool box = false;
        // One channel more than 8 away from the clear colour is enough to count as box. The clear
        // red is 32, so reds from 24 to 40 still pass as background.
        for (int k = 0; k < 3; ++k) box |= std::abs(int(picture[i * 3 + k]) - clear[k]) > 8;
        // The counter moves only on a mismatch, so the first eight are reported one by one and the
        // rest are still counted for the final check.
        if (box != (mask.bytes[i] == 255) && bad++ < 8)
            ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << (box ? " shows the box" : " misses the box");
    }
    EXPECT_EQ(bad, 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, Ctl3dModelShot, ::testing::Values(DDI_BACKEND_DX8, DDI_BACKEND_DX9));

}  // namespace
