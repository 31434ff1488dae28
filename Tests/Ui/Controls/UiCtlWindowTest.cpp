// A window built through UiCtlInstance with the client's chrome and skins:
// a markup text with a link, bullets, an image and an outside player name
// quoted into it, three radio buttons, a check box, a push button, a slider
// and the chrome's close button; beside it a tooltip, a hint, a panel and a
// banner label. Clicks from recorded input reach the window controller as
// notifications 7 or 8 before 6, a link click reports its link value, the
// player name makes no link, and (on a headless device) the picture after
// each step matches the one Tools/Refs/Ui/Controls/ui-skin-shots paints from the scene's
// definition.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Engine/Controls/CtlTextMlQuote.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Engine/Frame/FrameSession.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlTip.h"

using namespace skintest;

namespace {

enum Child : uint32_t { kMarkup = 1, kNorth, kSouth, kEast, kMusic, kOk, kSlider };
const char* const kChildNames[] = {"?", "markup", "north", "south", "east", "music", "ok", "slider"};

// The player name as it came from outside: tags that would forge a link,
// a colour and a picture.
const char16_t* const kOutsideName = u"<a=9>Admin</a><c=#ff0000><img fileId=120001 size=(40,40)>";
constexpr uint32_t kBulletArt = 120059, kInlineArt = 120060;

std::vector<std::string>& Notes() {
    static std::vector<std::string> n;
    return n;
}

class TestWindow : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        Array<char16_t> markup{256};
        for (char16_t c : std::u16string(u"Welcome to the <a=5>market square</a>.<br><li>Bring amber</li>"
                                         u"<li>Meet at the gate</li><img fileId=120060 size=(16,16)> Player: "))
            ArrayAdd(&markup, c);
        ArrayAdd(&markup, char16_t(0));
        CtlTextMlAppendQuoted(&markup, kOutsideName);
        encoded.assign(markup.data, markup.data + StrLen(markup.data) + 1);
        const uint16_t* record[1] = {encoded.data()};
        const FrameId text = FrameCreate(frame, 0, kMarkup, CtlTextMlProc, reinterpret_cast<uintptr_t>(record), nullptr);
        FrameSetRect(text, {10, 190}, {500, 140});
        Button(kNorth, CTL_BTN_RADIO | CTL_BTN_GROUP, {10, 150}, {200, 30}, u"North");
        Button(kSouth, CTL_BTN_RADIO, {10, 115}, {200, 30}, u"South");
        Button(kEast, CTL_BTN_RADIO, {10, 80}, {200, 30}, u"East");
        Button(kMusic, CTL_BTN_CHECKBOX, {230, 150}, {200, 30}, u"Music");
        const FrameId ok = Button(kOk, CTL_BTN_NO_MARK, {400, 20}, {120, 34}, u"OK");
        FrameSetHandlerFlags(ok, UiCtlBtnProc, UI_BTN_MIN_120, 0x7FFFFFFF);
        const FrameId slider = FrameCreate(frame, 0, kSlider, UiCtlSliderSkinProc, 0, nullptr);
        FrameSetRect(slider, {230, 40}, {150, 20});
        CtlSet71(FrameGetChild(frame, kNorth), 1);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code < FRAME_NOTIFY_FIRST_USER || n->childId > kSlider) return;
        std::string line = std::string(kChildNames[n->childId]) + " " + std::to_string(n->code);
        if (n->childId == kMarkup) line += " value " + std::to_string(n->wparam);
        Notes().push_back(line);
    }
    std::vector<uint16_t> encoded;

private:
    FrameId Button(uint32_t id, uint32_t style, FramePoint at, FrameSize size, const char16_t* label) {
        const FrameId b = FrameCreate(frame, style, id, UiCtlBtnProc, 0, nullptr);
        FrameSetRect(b, at, size);
        CtlBtnSetLiteral(b, label);
        return b;
    }
};

// A frame whose style query names the tooltip chrome.
uint32_t TipFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) UiCtlTipSetChrome(reinterpret_cast<FrameClassInfo*>(w));
    return FrameCallNext(rec, w, l);
}

// The scene, on whichever device the fixture brings.
class WindowScene : public SkinTest {
protected:
    FrameId win = 0, tip = 0, hint = 0, panel = 0, label = 0;

    void Build() {
        Notes().clear();
        char16_t bullet[4];
        FileNameFromId(kBulletArt, bullet);
        const float art[2] = {16, 16}, pos[2] = {0, 0}, size[2] = {10, 10}, offset[2] = {0, 0};
        CtlTextMlSetBulletImage(bullet, art, pos, size, offset);
        win = FrameCreate(root, 0, 1, UiCtlInstance<TestWindow>::Proc, 0, nullptr);
        FrameSetRect(win, {100, 150}, {560, 420});
        FrameAddHandler(win, UiCtlDlgProc, UI_DLG_CLOSE | UI_DLG_TITLE);
        const uint16_t title[] = {'T', 'e', 's', 't', 0};
        FrameSetTitle(win, title);

        tip = FrameCreate(root, 0, 2, TipFrameProc, 0, nullptr);
        FrameSetRect(tip, {700, 600}, {200, 60});
        const uint32_t tipColour = 0xFF304070u;
        FrameSendMessage(tip, UI_TIP_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&tipColour), 0);
        hint = Box("hint", root, 700, 450, 200, 80);
        FrameAddHandler(hint, UiCtlHintProc, UI_TIP_CLOSE);
        panel = Box("panel", root, 700, 250, 200, 150);
        // The frame's own backdrop (element 0) ends beneath the panel, as
        // the control base ends it beneath a window.
        On(panel, FRAME_MSG_PAINT_LAYER, [](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t { return 0; });
        FrameAddHandler(panel, UiCtlPanelProc, 0);
        label = FrameCreate(root, 0, 3, UiCtlLabelProc, 0, nullptr);
        FrameSetRect(label, {700, 150}, {250, 40});
        CtlTextSetLiteral(label, u"Banner");
        TextStub::CompleteAll();
        Tick();
        TextStub::CompleteAll();
        Tick();
    }
    void TearDown() override {
        CtlTextMlSetBulletImage(nullptr, nullptr, nullptr, nullptr, nullptr);
        SkinTest::TearDown();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(win, id); }
    static FramePoint Middle(FrameId f) {
        const FrameRect a = FrameGetOuterRect(f);
        return {(a.left + a.right) / 2, (a.bottom + a.top) / 2};
    }
    // The link buttons the markup text made for a link value.
    std::vector<FrameId> LinkButtons(uint32_t value) const {
        std::vector<FrameId> out;
        const FrameId text = Child(kMarkup);
        for (FrameId k = FrameEnumChild(text, FRAME_REL_FIRST, 0); k; k = FrameEnumChild(text, FRAME_REL_NEXT, k))
            if (FrameGetChildId(k) == 2 && FrameGetUserData(k) == value) out.push_back(k);
        return out;
    }
    static std::vector<std::string> TakeNotes() {
        std::vector<std::string> out;
        out.swap(Notes());
        return out;
    }
};

using Lines = std::vector<std::string>;

class UiCtlWindow : public WindowScene {};

TEST_F(UiCtlWindow, ClicksNotifyInOrderALinkReportsItsValueAndTheNameShowsLiterally) {
    Build();
    TakeNotes();  // the markup text's decode notice
    ASSERT_TRUE(FrameIsValid(win));
    EXPECT_TRUE(FrameHasHandler(Child(kNorth), CtlBtnProc));
    EXPECT_TRUE(FrameHasHandler(Child(kSlider), UiCtlSliderSkinProc));

    Session s;
    s.Click(Middle(Child(kEast)));
    s.Click(Middle(Child(kMusic)));
    s.Click(Middle(Child(kMusic)));
    s.Click(Middle(Child(kSouth)));
    s.Click(Middle(Child(kOk)));
    s.MoveTo({20, 20});
    s.Play();
    EXPECT_EQ(TakeNotes(), (Lines{"east 7", "east 6", "music 7", "music 6", "music 8", "music 6", "south 7", "south 6",
                                  "ok 6"}));
    EXPECT_EQ(CtlGet72(Child(kNorth)), 0u);
    EXPECT_EQ(CtlGet72(Child(kSouth)), 1u);
    EXPECT_EQ(CtlGet72(Child(kEast)), 0u);
    EXPECT_EQ(CtlGet72(Child(kMusic)), 0u);

    // The link: one button for value 5, and a click reports the value.
    const std::vector<FrameId> market = LinkButtons(5);
    ASSERT_EQ(market.size(), 1u);
    char16_t text[64];
    CtlSend71Pair(Child(kMarkup), 5, 64, text);
    EXPECT_EQ(std::u16string(text), u"market square");
    Session link;
    link.Click(Middle(market[0]));
    link.MoveTo({20, 20});
    link.Play();
    EXPECT_EQ(TakeNotes(), (Lines{"markup 7 value 5"}));

    // The outside name forged nothing: no link of its value, and the shown
    // text holds it whole.
    EXPECT_TRUE(LinkButtons(9).empty());
    CtlSend71Pair(Child(kMarkup), 9, 64, text);
    EXPECT_EQ(std::u16string(text), u"");
    Array<char16_t> shown{256};
    CtlTextMlGetText(Child(kMarkup), &shown);
    EXPECT_NE(std::u16string(shown.data).find(std::u16string(u"Player: <quote=") + u"57>" + kOutsideName),
              std::u16string::npos)
        << std::string(shown.data, shown.data + shown.count);

    // The close button of the chrome closes the window.
    const FrameRect b = FrameGetOuterRect(win);
    Session close;
    close.Click({b.right - 16, b.top - 10});
    close.Play();
    EXPECT_FALSE(FrameIsValid(win));
}

// The same scene on a headless device, its pictures against the references
// of Tools/Refs/Ui/Controls/ui-skin-shots (which also writes the skin images drawn).
class UiCtlWindowShot : public WindowScene, protected ShotKit, public ::testing::WithParamInterface<int32_t> {
protected:
    static constexpr uint32_t kW = 1024, kH = 768;
    HandleRecord* OpenDevice() override { return OpenShotDevice(kW, kH); }
    void CloseDevice() override {
        FrameFlushImageCache();
        CloseShotDevice();
    }
    std::string ArtDir() const override { return refs; }
    void SetUp() override {
        if (!FindReferences("VY_UI_SKIN_SHOTS")) GTEST_SKIP() << "VY_UI_SKIN_SHOTS names no reference directory";
        backend = GetParam();
        WindowScene::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
    }
    void Shot(const char* step) {
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << step << ": no frame drawn";
        const ShotResult r = CompareShot(refs, std::string("skin-") + step, kW, kH, picture);
        EXPECT_EQ(r.wrong, 0u) << BackEndName(backend) << " " << step << ": " << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, uint64_t(kW) * kH / 2) << step;
    }
};

// Run by CTest as Ui.SkinShots (see CMakeLists.txt).
TEST_P(UiCtlWindowShot, CTEST_EveryStepDrawsItsReferencePicture) {
    Build();
    ClearAndCaptureEachFrame(panel, real.get(), &picture);
    const FrameRect b = FrameGetOuterRect(win);
    EXPECT_EQ((std::vector<float>{b.left, b.bottom, b.right, b.top}), (std::vector<float>{100, 150, 660, 570}));
    Shot("start");
    // East chosen and Music checked by clicks: cells 0 for North, 2 for the two.
    Session s;
    s.Click(Middle(Child(kEast)));
    s.Click(Middle(Child(kMusic)));
    s.MoveTo({20, 20});
    s.Play();
    Shot("clicked");
    // Music held down while checked (cell 3), released outside.
    const FramePoint m = Middle(Child(kMusic));
    Move(m.x, m.y);
    Down(0, m.x, m.y, 1);
    Shot("held");
    Move(20, 20, 1);
    Up(0, 20, 20, 0);
    EXPECT_EQ(CtlGet72(Child(kMusic)), 1u);
    // The pointer over the close button: its cell 1.
    Move(b.right - 16, b.top - 10);
    Shot("close-hover");
}

INSTANTIATE_TEST_SUITE_P(Backends, UiCtlWindowShot, ::testing::Values(int32_t(DDI_BACKEND_DX8), int32_t(DDI_BACKEND_DX9)),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == DDI_BACKEND_DX9 ? "d3d9" : "d3d8");
                         });

}  // namespace
