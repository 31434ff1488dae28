// The key bindings page's picture on a headless device of each back end,
// against the reference Tools/Refs/Ui/Pregame/options-shots paints with numpy from the
// page's layout rule and the controls' measured sizes. The player clicks the
// skills action (bound to K), binds J and F9 to it, clicks K's row and
// removes it: the list of the action's keys shows the two rows left, the
// defaults and undo buttons stand at the foot of the right column and the
// assign and remove buttons are hidden, keeping their room. The action list,
// its names given in the order of the actions' ids, shows the chosen
// action's row highlighted; its scroll bar, the boxes, the capture field and
// the buttons draw the client's skin images, one colour each, which the
// painter writes and the test puts into the scene's archive. A handler above
// the page paints its backdrop.
#include <string>

#include "Client/Const/Const.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Pregame/DlgOptShotScene.h"
#include "Ui/Pregame/DlgKey.h"

using namespace msgboxshot;

namespace {

constexpr FramePoint kPageAt{162, 34};
constexpr FrameSize  kPageSize{700, 700};
constexpr float      kFont = 12;
constexpr uint32_t   kKeyJ = 'J', kKeyK = 'K', kKeyF9 = 40, kActSkills = 143;

// The page of the scene: the key bindings page with a backdrop.
uint32_t ShotKeyPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgKeyProc; return 0;
    case FRAME_MSG_PAINT: MsgBoxBackdrop(rec, w); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

class DlgKeyShot : public optshot::OptionsShotTest {
protected:
    DlgKeyShot()
        : OptionsShotTest("optkeyshot", kScreenW, kScreenH,
                          {UI_ART_PANEL_1 + 1, UI_ART_BTN_NORMAL, UI_ART_BTN_DEFAULT_NORMAL, UI_ART_EDIT,
                           UI_ART_EDIT_FOCUSED, UI_ART_SCROLL_ARROWS_V, UI_ART_SCROLL_TRACK_V,
                           UI_ART_SCROLL_THUMB_V}) {}
    void SetUp() override {
        InTestEnsureInit();
        OptionsShotTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FrameSetKeyTable(DLG_KEY_SLOTS, PrGetKeyBindings());
        // Action a is named "Q<a - first>": the list sorts them by id.
        for (uint32_t a = DLG_KEY_ACTION_FIRST; a <= DLG_KEY_ACTION_LAST; ++a) {
            const uint32_t n = a - DLG_KEY_ACTION_FIRST;
            const std::u16string name{u'Q', char16_t(u'0' + n / 100), char16_t(u'0' + n / 10 % 10),
                                      char16_t(u'0' + n % 10)};
            Rename(ConstKeyGetName(a), name);
        }
    }
    void TearDown() override {
        if (page && FrameIsValid(page)) FrameDestroy(page);
        OptionsShotTest::TearDown();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(page, id); }
    void    Settle() {
        for (int i = 0; i < 3; ++i) {
            CompleteTexts();
            Tick();
        }
    }
    void Type(uint32_t code) {
        FrameSetFocus(Child(DLG_KEY_CAPTURE));
        KeyDown(code);
        KeyUp(code);
        Settle();
    }
    void Press(uint32_t id) {
        FrameSendMessage(Child(id), CTL_BTN_ACTIVATE, 0, 0);
        Settle();
    }
    // A left click `in` units from the left of `r`, half way up.
    void ClickAt(const FrameRect& r, float in) {
        const float x = r.left + in, y = (r.bottom + r.top) / 2;
        Move(x, y);
        Down(0, x, y, 1);
        Up(0, x, y, 0);
        Settle();
    }
    uint32_t Rows() const {
        uintptr_t rows = 0;
        FrameSendMessage(Child(DLG_KEY_BOUND), CTL_LIST_MSG_GET_ROWS, 0, reinterpret_cast<uintptr_t>(&rows));
        return uint32_t(rows);
    }
    FrameId page = 0;
};

TEST_P(DlgKeyShot, CTEST_TheBoundKeysOfTheChosenActionDrawTheirReference) {
    page = FrameCreate(root, 0, 3, ShotKeyPageProc, 0, u"Keys");
    ASSERT_NE(page, 0u);
    FrameSetRect(page, kPageAt, kPageSize);
    Settle();
    // The player clicks the skills action in the list.
    const FrameId skills = CtlFrameListGetItem(CtlViewGetContent(Child(DLG_KEY_ACTIONS)), kActSkills);
    ASSERT_NE(skills, 0u);
    ClickAt(FrameGetClientRect(skills), 8);
    ASSERT_EQ(DlgKeyChosenAction(), kActSkills);
    ASSERT_EQ(Rows(), 1u) << "K is bound to the skills action";
    for (uint32_t key : {kKeyJ, kKeyF9}) {
        Type(key);
        ASSERT_TRUE(FrameIsShown(Child(DLG_KEY_ASSIGN))) << key;
        Press(DLG_KEY_ASSIGN);
    }
    ASSERT_EQ(Rows(), 3u);
    // K's row is the first: the player clicks it and removes it.
    const FrameRect list = FrameGetClientRect(Child(DLG_KEY_BOUND));
    ClickAt({list.left, list.top - 2 - kFont, list.right, list.top - 2}, 8);
    ASSERT_TRUE(FrameIsShown(Child(DLG_KEY_REMOVE)));
    Press(DLG_KEY_REMOVE);
    ASSERT_EQ(Rows(), 2u);
    EXPECT_EQ(PrGetKeyBindings()[kKeyK], kKeyK);
    EXPECT_EQ(PrGetKeyBindings()[kKeyJ], kActSkills);
    EXPECT_EQ(PrGetKeyBindings()[kKeyF9], kActSkills);
    // The caret blinks: the picture is taken with the focus elsewhere, and
    // the pointer off the page.
    FrameSetFocus(0);
    Move(4, 4);
    const ShotResult bound = Shoot("keys-bound");
    EXPECT_EQ(bound.wrong, 0u) << bound.wrong << " of " << bound.compared << " pixels, first " << bound.firstWrong;
    EXPECT_GT(bound.compared, uint64_t(kScreenW) * kScreenH * 7 / 10);
    EXPECT_GT(bound.textInked, 100u) << "the labels, names and keys are drawn";
    FrameDestroy(page);
    page = 0;
    Tick();
}

INSTANTIATE_TEST_SUITE_P(Backends, DlgKeyShot, ::testing::ValuesIn(kBackends), BackendName);

}  // namespace
