// The developer text-style sheet's picture on a headless device of each back
// end, against the reference Tools/Refs/Ui/Pregame/options-shots paints with numpy: the
// client's dialog chrome (title bar, body of window kind 24, close button
// and title), and inside its insets the scrolling view of the sheet's list,
// each text style's sample line above its description, with the view's
// scroll bar at the right. The chrome and the bar draw the client's skin
// images, one colour each, which the painter writes and the test puts into
// the scene's archive. The descriptions and the title, literal texts, come
// out as themselves, so each description shows its lines.
#include <string>

#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Controls/DlgDevSound.h"

using namespace msgboxshot;

namespace {

constexpr FramePoint kDialogAt{262, 84};
constexpr FrameSize  kDialogSize{500, 600};
constexpr uint32_t   kTextLiteral = 8;  // the text that shows its one literal argument

class DlgDevTextShot : public optshot::OptionsShotTest {
protected:
    DlgDevTextShot()
        : OptionsShotTest("devtextshot", kScreenW, kScreenH,
                          {UI_ART_DLG_TITLE, UI_ART_DLG_BODY_KIND24, UI_ART_DLG_CLOSE, UI_ART_SCROLL_ARROWS_V,
                           UI_ART_SCROLL_TRACK_V, UI_ART_SCROLL_THUMB_V}) {}
    void SetUp() override {
        OptionsShotTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The literal texts come out as the text service gives them.
        auto literal = [&](const std::u16string& text) {
            Rename(TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END), text);
        };
        for (uint32_t i = 0; i < DLG_DEV_TEXT_STYLES; ++i) literal(DlgDevTextDescription(i));
        literal(u"DlgDevText");
    }
};

TEST_P(DlgDevTextShot, CTEST_TheStylesListInsideTheChromeDrawsItsReference) {
    const FrameId dialog = FrameCreate(root, 0, 16, DlgDevTextProc, 0, u"DlgDevText");
    ASSERT_NE(dialog, 0u);
    FrameSetRect(dialog, kDialogAt, kDialogSize);
    const ShotResult start = Shoot("devtext-start");
    EXPECT_EQ(start.wrong, 0u) << start.wrong << " of " << start.compared << " pixels, first " << start.firstWrong;
    EXPECT_GT(start.compared, uint64_t(kScreenW) * kScreenH * 7 / 10);
    EXPECT_GT(start.textInked, 100u) << "the samples, descriptions and title are drawn";
    FrameDestroy(dialog);
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgDevTextShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
