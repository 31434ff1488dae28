// The developer sound dialog's picture on a headless device of each back
// end, against the reference Tools/Refs/Ui/Pregame/options-shots paints with numpy from the
// dialog's rows: 24-unit rows of label, client slider and value text inside
// its tooltip chrome, the sliders drawing the client's skin images (one
// colour each) that the painter writes and the test puts into the scene's
// archive. Every slider stands at the tuning's starting value, so each
// thumb has a place of its own along its track.
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Controls/DlgDevSound.h"

using namespace msgboxshot;

namespace {

constexpr FramePoint kDialogAt{300, 30};

class DlgDevSoundShot : public optshot::OptionsShotTest {
protected:
    DlgDevSoundShot()
        : OptionsShotTest("devsoundshot", kScreenW, kScreenH,
                          {UI_ART_SLIDER_TRACK, UI_ART_SLIDER_THUMB, UI_ART_TIP_BORDER}) {}
    void SetUp() override {
        DlgDevSoundResetTuning();
        OptionsShotTest::SetUp();
    }
    void TearDown() override {
        OptionsShotTest::TearDown();
        DlgDevSoundResetTuning();
    }
};

TEST_P(DlgDevSoundShot, CTEST_TheRowsOfSlidersInsideTheChromeDrawTheirReference) {
    const FrameId dialog = FrameCreate(root, 0, 16, DlgDevSoundProc, 0, u"DlgDevSound");
    ASSERT_NE(dialog, 0u);
    const FrameRect outer = FrameGetOuterRect(dialog);
    FrameSetRect(dialog, kDialogAt, {outer.right - outer.left, outer.top - outer.bottom});
    const ShotResult start = Shoot("devsound-start");
    EXPECT_EQ(start.wrong, 0u) << start.wrong << " of " << start.compared << " pixels, first " << start.firstWrong;
    EXPECT_GT(start.compared, uint64_t(kScreenW) * kScreenH * 7 / 10);
    EXPECT_GT(start.textInked, 100u) << "the labels and values are drawn";
    FrameDestroy(dialog);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgDevSoundShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
