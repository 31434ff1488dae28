// Pictures of progress bars and image controls on a headless device of
// either back end: bars at several values (one vertical, one without a
// maximum) and pictures contained or stretched in their frames, then the
// same scene after the values change. Each step's picture is compared with
// the reference painted by Tools/Refs/Engine/Controls/ctl-bar-shots from the scene's definition
// (the same reference for both back ends).
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"

using namespace frtest;

namespace {

// The scene, as Tools/Refs/Engine/Controls/ctl-bar-shots defines it (UI units, y up, inside the
// panel).
constexpr FrameRect kPanel{80, 80, 680, 380};
constexpr uint32_t kPanelColour = 0x405070;
struct BarAt {
    FramePoint at;
    FrameSize  size;
};
constexpr BarAt kBars[4] = {{{20, 20}, {200, 20}}, {{20, 60}, {200, 20}}, {{260, 20}, {20, 120}}, {{20, 100}, {200, 20}}};
struct ImageAt {
    FramePoint at;
    FrameSize  size, natural;
    uint32_t   style, colour;
};
constexpr ImageAt kImages[3] = {{{320, 20}, {100, 100}, {200, 100}, CTL_IMG_CONTAIN, 0xD09030},
                                {{440, 20}, {100, 100}, {100, 200}, CTL_IMG_CONTAIN, 0x30B060},
                                {{320, 160}, {60, 40}, {10, 10}, 0, 0xB03090}};

class CtlBarShot : public CycleTest, protected ShotKit {
protected:
    enum class Fault { None, HalfFilled } fault = Fault::None;
    FrameId panel = 0;
    FrameId bars[4] = {};
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences("VY_CTL_BAR_SHOTS")) GTEST_SKIP() << "VY_CTL_BAR_SHOTS names no reference directory";
        CycleTest::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
    }
    void SetBar(uint32_t k, uint32_t value, uint32_t maximum) {
        FrameSendMessage(bars[k], CTL_PROGRESS_MSG_SET_MAXIMUM, maximum, 0);
        FrameSendMessage(bars[k], CTL_PROGRESS_MSG_SET_VALUE, value, 0);
    }
    void Shot(const std::string& step) {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, "bars-" + step, 1024, 768, picture);
        results.push_back(r);
        if (fault != Fault::None) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
    }
    void Scenario() {
        panel = Box("panel", 0, kPanel.left, kPanel.bottom, kPanel.right - kPanel.left, kPanel.top - kPanel.bottom);
        PaintSolid(panel, kPanelColour);
        ClearAndCaptureEachFrame(panel, real.get(), &picture);
        for (uint32_t k = 0; k < 4; ++k) {
            bars[k] = FrameCreate(panel, 0, 10 + k, CtlProgressProc, 0, nullptr);
            FrameSetRect(bars[k], kBars[k].at, kBars[k].size);
        }
        for (uint32_t k = 0; k < 3; ++k) {
            const ImageAt& i = kImages[k];
            const FrameId img = FrameCreate(panel, i.style, 20 + k, CtlImgProc, 0, nullptr);
            CtlImgSetImage(img, Fill(i.colour), i.natural, {1, 1}, {0, 0});
            FrameSetRect(img, i.at, i.size);
        }
        SetBar(0, fault == Fault::HalfFilled ? 50 : 30, 100);
        SetBar(1, 100, 100);
        SetBar(2, 25, 100);
        SetBar(3, 5, 0);
        Tick();
        Shot("start");
        SetBar(0, 80, 100);
        SetBar(2, 100, 100);
        SetBar(3, 5, 10);
        Shot("changed");
    }
};

class CtlBarShotDx9 : public CtlBarShot {
protected:
    CtlBarShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Controls.BarShot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(CtlBarShot, CTEST_BarsAndImagesDrawEachStepsReference) { Scenario(); }
TEST_F(CtlBarShotDx9, CTEST_BarsAndImagesDrawEachStepsReference) { Scenario(); }

// The comparison catches a bar filled to the wrong value.
TEST_F(CtlBarShot, CTEST_ABarAtTheWrongValueDiffers) {
    fault = Fault::HalfFilled;
    Scenario();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].wrong, 40u * 20);  // a fifth more of a 200 x 20 bar
    EXPECT_EQ(results[1].wrong, 0u);
}

}  // namespace
