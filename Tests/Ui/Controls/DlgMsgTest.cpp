// The message box through a started frame system: the button set of each
// style and the result each button gives, keeping the box open, the check
// box's notifications and state, links of the message, label messages
// reaching the right child through the skin handlers, the layout of the
// children and the preferred size, a message from a text that is long or
// malformed, the caller errors, and the icon image list's lifetime in an
// event context.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Img/ImgFmt.h"
#include "Shell/Evt.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/FreshChild.h"
#include "Ui/Controls/UiCtlInstance.h"

using namespace frtest;

namespace {

struct Told {
    uint32_t  code;
    uintptr_t value;
    bool operator==(const Told&) const = default;
};

// What the skin's button handler saw: label messages by child id.
std::map<uint32_t, std::vector<uintptr_t>>& Labels() {
    static std::map<uint32_t, std::vector<uintptr_t>> l;
    return l;
}
uint32_t SkinButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_BTN_SET_ENCODED) Labels()[FrameGetChildId(rec->frame)].push_back(w);
    return FrameCallNext(rec, w, l);
}
uint32_t SkinTextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
// A message dialog above the box: answers the skin query.
uint32_t SkinnedProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = DlgMsgProc;
        return 0;
    }
    if (rec->msg == DLG_MSG_SKIN) {
        auto* skin = reinterpret_cast<DlgMsgSkin*>(w);
        skin->button = SkinButtonProc;
        skin->text = SkinTextProc;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class DlgMsgTest : public CycleTest {
protected:
    FrameId owner = 0;
    std::vector<Told> told;
    bool destroyOnResult = false;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        Labels().clear();
        owner = Box("owner", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 9 && n->code >= FRAME_NOTIFY_FIRST_USER) {
                told.push_back({n->code, n->wparam});
                if (destroyOnResult) FrameDestroy(n->frame);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
        Labels().clear();
    }
    FrameId Open(uint32_t style, const uint16_t* message = nullptr, FrameSize size = {500, 300}) {
        const FrameId box = DlgMsg(owner, style, 9, message);
        FrameSetRect(box, {100, 100}, size);
        Tick();
        return box;
    }
    static FrameRect Local(FrameId f) {
        FramePoint pos;
        FrameSize  size;
        FrameGetGeometry(f, &pos, &size, nullptr, nullptr);
        return {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    }
    static std::vector<uint32_t> Buttons(FrameId box) {
        std::vector<uint32_t> ids;
        for (uint32_t id : {2u, 4u, 5u, 6u})
            if (FrameGetChild(box, id)) ids.push_back(id);
        return ids;
    }
};

uint32_t ResultOf(uint32_t child) {
    switch (child) {
    case 2: return DLG_MSG_RESULT_BUTTON2;
    case 4: return DLG_MSG_RESULT_BUTTON4;
    case 5: return DLG_MSG_RESULT_BUTTON5;
    default: return DLG_MSG_RESULT_BUTTON6;
    }
}

// Each style: the button children with their creation styles.
struct SetCase {
    uint32_t                                   style;
    std::vector<std::pair<uint32_t, uint32_t>> buttons;  // {child id, style}
};
const SetCase kSets[] = {
    {0x0, {{2, 0x226300}}},
    {0x1000, {{2, 0x226300}}},
    {0x8000, {{5, 0x226300}}},
    {0x4000, {{2, 0x226300}}},                     // 4 needs 6 too
    {0x10000, {{2, 0x226300}}},                    // 6 needs 4 too
    {0x18000, {{5, 0x226300}}},
    {0x9000, {{2, 0x222300}, {5, 0x224300}}},
    {0x19000, {{2, 0x222300}, {5, 0x224300}}},     // the 5 and 2 rule comes first
    {0x14000, {{4, 0x222300}, {6, 0x224300}}},
    {0x1C000, {{4, 0x222300}, {6, 0x224300}}},
    {0x15000, {{2, 0x222300}, {4, 0x220300}, {6, 0x224300}}},
    {0x1D000, {{2, 0x222300}, {5, 0x224300}}},
};

TEST_F(DlgMsgTest, EachButtonSetHasItsButtonsAndEachButtonGivesItsResultAndClosesTheBox) {
    for (const SetCase& c : kSets) {
        for (const auto& [pressed, unused] : c.buttons) {
            SCOPED_TRACE("style " + std::to_string(c.style) + " button " + std::to_string(pressed));
            told.clear();
            const FrameId box = Open(c.style);
            std::vector<uint32_t> want;
            for (const auto& [id, style] : c.buttons) {
                want.push_back(id);
                const FrameId b = FrameGetChild(box, id);
                ASSERT_NE(b, 0u);
                EXPECT_EQ(FrameTestStyle(b, 0x7FF300), style) << "child " << id;
                EXPECT_TRUE(FrameHasHandler(b, CtlBtnProc));
            }
            std::sort(want.begin(), want.end());
            EXPECT_EQ(Buttons(box), want);
            EXPECT_EQ(FrameGetChild(box, DLG_MSG_CHILD_CHECK), 0u);
            EXPECT_EQ(FrameGetChild(box, DLG_MSG_CHILD_ICON), 0u);
            CtlCmd70(FrameGetChild(box, pressed));
            EXPECT_EQ(told, (std::vector<Told>{{ResultOf(pressed), 0}}));
            EXPECT_FALSE(FrameIsValid(box));
            FrameDestroy(box);
        }
    }
}

TEST_F(DlgMsgTest, KeptOpenTheBoxReportsEveryPressAndStays) {
    const FrameId box = Open(0x15000 | DLG_MSG_KEEP_OPEN);
    for (uint32_t id : {2u, 4u, 6u, 2u}) CtlCmd70(FrameGetChild(box, id));
    EXPECT_EQ(told, (std::vector<Told>{{7, 0}, {9, 0}, {11, 0}, {7, 0}}));
    EXPECT_TRUE(FrameIsValid(box));
    // A link of the message also leaves it open.
    FrameNotifyParent(FrameGetChild(box, DLG_MSG_CHILD_TEXT), 7, 1234, 0);
    EXPECT_EQ(told.back(), (Told{DLG_MSG_RESULT_LINK, 1234}));
    EXPECT_TRUE(FrameIsValid(box));
}

TEST_F(DlgMsgTest, AChosenLinkGivesItsValueAndClosesTheBox) {
    const FrameId box = Open(0x8000);
    const FrameId view = FrameGetChild(box, DLG_MSG_CHILD_TEXT);
    ASSERT_TRUE(FrameHasHandler(view, CtlViewProc));
    ASSERT_TRUE(FrameHasHandler(CtlViewGetContent(view), CtlTextMlProc));
    // The markup text reports a link with code 7 and its value; its other
    // codes (decoded, link lists) are no result.
    FrameNotifyParent(CtlViewGetContent(view), 9, 0, 0);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(FrameIsValid(box));
    FrameNotifyParent(CtlViewGetContent(view), 7, 77, 0);
    EXPECT_EQ(told, (std::vector<Told>{{DLG_MSG_RESULT_LINK, 77}}));
    EXPECT_FALSE(FrameIsValid(box));
}

TEST_F(DlgMsgTest, AParentThatDestroysTheBoxOnTheResultIsNotFollowedByASecondDestroy) {
    destroyOnResult = true;
    const FrameId box = Open(0x9000);
    CtlCmd70(FrameGetChild(box, 5));
    EXPECT_EQ(told, (std::vector<Told>{{10, 0}}));
    EXPECT_FALSE(FrameIsValid(box));
    Tick();
    EXPECT_TRUE(FrameIsValid(owner));
}

TEST_F(DlgMsgTest, TheCheckBoxReportsItsStateAndTheBoxStays) {
    const FrameId box = Open(DLG_MSG_CHECKBOX | 0x1000);
    const FrameId check = FrameGetChild(box, DLG_MSG_CHILD_CHECK);
    ASSERT_NE(check, 0u);
    EXPECT_EQ(FrameTestStyle(check, 0x7FF300), 0x8300u);
    EXPECT_EQ(CtlGet71(box), 0u);
    CtlCmd70(check);
    EXPECT_EQ(CtlGet71(box), 1u);
    CtlCmd70(check);
    EXPECT_EQ(CtlGet71(box), 0u);
    EXPECT_EQ(told, (std::vector<Told>{{8, 1}, {8, 0}}));
    EXPECT_TRUE(FrameIsValid(box));
    // Setting the state tells nobody; reading gives it back.
    CtlSet74(box, 1);
    EXPECT_EQ(CtlGet71(box), 1u);
    EXPECT_EQ(told.size(), 2u);
    // Then the button closes the box as usual.
    CtlCmd70(FrameGetChild(box, 2));
    EXPECT_EQ(told.back(), (Told{7, 0}));
    EXPECT_FALSE(FrameIsValid(box));
}

TEST_F(DlgMsgTest, LabelsReachTheirChildrenAndLabelsOfAbsentChildrenDoNothing) {
    const uint16_t text[] = {'L', 0};
    const FrameId box = FrameCreate(owner, 0x14000 | DLG_MSG_CHECKBOX, 9, SkinnedProc, 0, nullptr);
    ASSERT_TRUE(FrameHasHandler(box, DlgMsgProc));
    // The skin's handlers sit on the buttons, the check box and the view.
    for (uint32_t id : {3u, 4u, 6u}) EXPECT_TRUE(FrameHasHandler(FrameGetChild(box, id), SkinButtonProc)) << id;
    EXPECT_TRUE(FrameHasHandler(FrameGetChild(box, DLG_MSG_CHILD_TEXT), SkinTextProc));
    const uintptr_t encoded = reinterpret_cast<uintptr_t>(text);
    for (uint32_t msg = DLG_MSG_SET_BUTTON2; msg <= DLG_MSG_SET_BUTTON6; ++msg)
        if (msg != DLG_MSG_SET_TEXT && msg != DLG_MSG_SET_CHECK) FrameSendMessage(box, msg, encoded, 0);
    // 73 (button 2) and 77 (button 5) have no child in this set.
    EXPECT_EQ(Labels(), (std::map<uint32_t, std::vector<uintptr_t>>{{3, {encoded}}, {4, {encoded}}, {6, {encoded}}}));
}

TEST_F(DlgMsgTest, TheMessageIsTheMarkupTextOfTheViewFromCreationAndFromMessage72) {
    TextStub::Bind();
    const std::u16string first = u"First <b>line</b>", second = u"Second";
    std::vector<uint16_t> a(first.begin(), first.end()), b(second.begin(), second.end());
    a.push_back(0);
    b.push_back(0);
    const FrameId box = Open(0, a.data());
    TextStub::CompleteAll();
    const FrameId text = CtlViewGetContent(FrameGetChild(box, DLG_MSG_CHILD_TEXT));
    Array<char16_t> got(16);
    CtlTextMlGetSource(text, &got);
    EXPECT_EQ(std::u16string(got.data), first);
    CtlSet72(box, reinterpret_cast<uintptr_t>(b.data()));
    TextStub::CompleteAll();
    CtlTextMlGetSource(text, &got);
    EXPECT_EQ(std::u16string(got.data), second);
    // A box made without a message has an empty one.
    const FrameId empty = DlgMsg(owner, 0, 10, nullptr);
    CtlTextMlGetSource(CtlViewGetContent(FrameGetChild(empty, DLG_MSG_CHILD_TEXT)), &got);
    EXPECT_EQ(got.count, 0u);
}

TEST_F(DlgMsgTest, ChildrenAreLaidOutButtonsAlongTheBottomIconAtTheTopLeftCheckBoxAboveTheButtons) {
    const FrameId box = Open(0x15000 | DLG_MSG_CHECKBOX | DLG_MSG_ICON0, nullptr, {600, 300});
    const FrameRect client = FrameGetClientRect(box), outer = FrameGetOuterRect(box);
    (void)outer;
    const float W = client.right - client.left, H = client.top - client.bottom;
    // Right to left: 2, 4, 6, each at least 120 wide, on the bottom edge.
    float right = W, row = 0;
    for (uint32_t id : {2u, 4u, 6u}) {
        const FrameRect b = Local(FrameGetChild(box, id));
        const FrameSize m = FrameMeasure(FrameGetChild(box, id), {0, 0});
        EXPECT_EQ(b.right, right) << id;
        EXPECT_EQ(b.right - b.left, std::max(120.0f, m.width)) << id;
        EXPECT_EQ(b.bottom, 0) << id;
        row = std::max(row, b.top - b.bottom);
        right = b.left;
    }
    const FrameRect icon = Local(FrameGetChild(box, DLG_MSG_CHILD_ICON));
    EXPECT_EQ((std::vector<float>{icon.left, icon.bottom, icon.right, icon.top}),
              (std::vector<float>{0, H - 56, 56, H}));
    const FrameRect check = Local(FrameGetChild(box, DLG_MSG_CHILD_CHECK));
    EXPECT_EQ(check.left, 66);
    EXPECT_EQ(check.bottom, row + 10);
    // The view keeps 10 from the top, 20 from the right, 16 above the check box.
    const FrameRect view = Local(FrameGetChild(box, DLG_MSG_CHILD_TEXT));
    EXPECT_EQ(view.left, 66);
    EXPECT_LE(view.top, H - 10);
    EXPECT_LE(view.right, W - 20);
    EXPECT_GE(view.bottom, check.top + 16);
}

TEST_F(DlgMsgTest, APreferredSizeIsAtLeast330By130AndGrowsWithTheMessage) {
    TextStub::Bind();
    const FrameId shortBox = DlgMsg(owner, 0x8000, 10, nullptr);
    const FrameSize s = FrameMeasure(shortBox, {0, 0});
    const FrameRect in = FrameGetInsets(shortBox);
    EXPECT_EQ(s.width - in.left - in.right, 330);
    EXPECT_EQ(s.height - in.bottom - in.top, 130);
    // A long message wraps in the content width (360, 560 wide, 40 more with
    // an icon) and makes the box taller.
    std::u16string words;
    for (int i = 0; i < 200; ++i) words += u"word ";
    std::vector<uint16_t> e(words.begin(), words.end());
    e.push_back(0);
    std::vector<float> heights;
    for (const auto& [style, width] : std::vector<std::pair<uint32_t, float>>{
             {0x8000, 360}, {0x8000 | DLG_MSG_WIDE, 560}, {0x8000 | DLG_MSG_ICON1, 400}}) {
        SCOPED_TRACE(style);
        const FrameId box = DlgMsg(owner, style, 11, e.data());
        TextStub::CompleteAll();
        const FrameSize m = FrameMeasure(box, {0, 0});
        const FrameRect i = FrameGetInsets(box);
        const FrameSize client{m.width - i.left - i.right, m.height - i.bottom - i.top};
        EXPECT_GT(client.height, 130);
        EXPECT_LE(client.width, width);
        EXPECT_GE(client.width, 330);
        heights.push_back(client.height);
        FrameDestroy(box);
    }
    // Wider lines take fewer of them; the icon's column leaves the text less
    // width than the plain box.
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_LT(heights[1], heights[0]);
    EXPECT_GE(heights[2], heights[0]);
}

TEST_F(DlgMsgTest, AMalformedMessageIsShownAsFarAsItReadsAndALongOneScrollsInsideTheBox) {
    TextStub::Bind();
    const auto encode = [](const std::u16string& t) {
        std::vector<uint16_t> e(t.begin(), t.end());
        e.push_back(0);
        return e;
    };
    std::u16string many;
    for (int i = 0; i < 400; ++i) many += u"text ";
    // Unclosed and unknown tags and stray brackets, then far more text than fits.
    const std::vector<uint16_t> broken = encode(u"<b>bold <i>open <nosuch x=1> <a=> <<< " + many);
    const std::vector<uint16_t> longText = encode(many);
    for (const std::vector<uint16_t>* e : {&broken, &longText}) {
        told.clear();
        const FrameId box = Open(0x9000 | DLG_MSG_CHECKBOX | DLG_MSG_ICON2, e->data(), {420, 260});
        TextStub::CompleteAll();
        for (int i = 0; i < 3; ++i) Tick();
        ASSERT_TRUE(FrameIsValid(box));
        const FrameId view = FrameGetChild(box, DLG_MSG_CHILD_TEXT);
        const FrameRect v = Local(view), check = Local(FrameGetChild(box, DLG_MSG_CHILD_CHECK));
        EXPECT_GE(v.bottom, check.top + 16);
        EXPECT_LE(v.right, 420 - 20);
        EXPECT_GT(v.top - v.bottom, 0);
        if (e == &longText) {
            CtlViewScrollState s{};
            CtlViewGetVScroll(&s, view);
            EXPECT_GT(s.page, 0u);
            EXPECT_GT(s.maximum, s.page);  // the rest scrolls
        }
        CtlCmd70(FrameGetChild(box, 5));
        EXPECT_EQ(told, (std::vector<Told>{{10, 0}}));
    }
}

// The buttons take their widths from the button row only: a message too
// long for one line fills the width the icon column and the right margin
// leave, not that less the buttons' widths, in the laid-out box and in the
// preferred size's measure.
TEST_F(DlgMsgTest, ALongMessageUsesTheBoxsWholeWidthAboveTheButtons) {
    TextStub::Bind();
    std::u16string words;
    for (int i = 0; i < 60; ++i) words += u"word ";
    std::vector<uint16_t> e(words.begin(), words.end());
    e.push_back(0);
    for (const uint32_t style : {0x8000u, 0x9000u | DLG_MSG_ICON1}) {
        SCOPED_TRACE(style);
        const float left = (style & DLG_MSG_ICON1) ? 66 : 0, rightMargin = (style & DLG_MSG_ICON1) ? 20 : 0;
        const FrameId box = Open(style, e.data(), {500, 300});
        TextStub::CompleteAll();
        for (int i = 0; i < 3; ++i) Tick();
        const FrameRect client = FrameGetClientRect(box);
        const float W = client.right - client.left;
        const FrameRect v = Local(FrameGetChild(box, DLG_MSG_CHILD_TEXT));
        EXPECT_EQ(v.left, left);
        // Lines wrap at whole words: at most a word's width is left over.
        EXPECT_LE(v.right, W - rightMargin);
        EXPECT_GT(v.right, W - rightMargin - 40);
        FrameDestroy(box);
        // Measured, the message wraps in the content width less the icon
        // column: the same lines in a narrower box would be as tall.
        const FrameId measured = DlgMsg(owner, style, 13, e.data());
        TextStub::CompleteAll();
        const FrameSize m = FrameMeasure(measured, {0, 0});
        const FrameRect in = FrameGetInsets(measured);
        EXPECT_GT(m.width - in.left - in.right, (style & DLG_MSG_ICON1) ? 400 - 40 : 360 - 40);
        FrameDestroy(measured);
    }
}

TEST_F(DlgMsgTest, CheckBoxQueriesWithoutACheckBoxAndNullPointersAreCallerErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FrameId plain = Open(0x1000);
    uintptr_t out = 0;
    EXPECT_DEATH(FrameSendMessage(plain, DLG_MSG_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&out)), "DLG_MSG_CHECKBOX");
    EXPECT_DEATH(CtlSet74(plain, 1), "DLG_MSG_CHECKBOX");
    const FrameId checked = Open(0x1000 | DLG_MSG_CHECKBOX);
    EXPECT_DEATH(FrameSendMessage(checked, DLG_MSG_GET_CHECK, 0, 0), "lparam != 0");
    EXPECT_DEATH(DlgMsgSetIconImageList(nullptr), "list != nullptr");
}

// ---------------------------------------------------------------- icon image list

struct IconRun {
    std::string fault;
    uint32_t    liveBefore = 0;
};
IconRun g_icon;

void Fail(const std::string& what) {
    if (g_icon.fault.empty()) g_icon.fault = what;
}

// One cell per 512 x 512 sheet: a sheet made tells which cell was asked for.
HFrameImageList ThreeCellList() {
    HFrameImageList l = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 512, 512);
    for (int i = 0; i < 3; ++i) FrameImageListAllocCell(l);
    return l;
}

void IconInit(const EvtDispatchInfo*, const void*) {
    g_icon.liveBefore = HandleLiveCount();
    // A first list, replaced: the box keeps only the second.
    HFrameImageList first = ThreeCellList();
    DlgMsgSetIconImageList(first);
    HandleClose(first);
    const uint32_t withFirst = HandleLiveCount();
    HFrameImageList list = ThreeCellList();
    DlgMsgSetIconImageList(list);
    // The new list and the box's duplicate of it; the first list's
    // duplicate was closed.
    if (HandleLiveCount() != withFirst + 1) Fail("the first list was kept");
    if (DlgMsgGetIconImageList() == nullptr) Fail("no list kept");
    // Each icon style shows its cell: 0x20000 cell 2 before the others,
    // 0x80000 cell 0 before 0x40000's cell 1.
    const struct {
        uint32_t style, cell;
    } cases[] = {{DLG_MSG_ICON1, 1}, {DLG_MSG_ICON0 | DLG_MSG_ICON1, 0}, {DLG_MSG_ICON2 | DLG_MSG_ICON0, 2}};
    for (const auto& c : cases) {
        HFrameImageList probe = ThreeCellList();
        DlgMsgSetIconImageList(probe);
        const FrameId box = DlgMsg(FrameGetRoot(), c.style | 0x1000, 1, nullptr);
        if (!FrameGetChild(box, DLG_MSG_CHILD_ICON)) Fail("no icon child");
        for (uint32_t cell = 0; cell < 3; ++cell) {
            const bool made = FrameImageListSheet(probe, 0, cell) != nullptr;
            if (made != (cell == c.cell))
                Fail("style " + std::to_string(c.style) + " made sheet " + std::to_string(cell) + " " +
                     std::to_string(made));
        }
        FrameDestroy(box);
        HandleClose(probe);
    }
    DlgMsgSetIconImageList(list);
    HandleClose(list);
    EvtQuitContext();
}

std::string IconListLivesUntilTheContextQuits() {
    if (!EvtCreateMainContext(IconInit, 0, nullptr, nullptr)) return "no main context";
    ExeWaitForExit();
    if (!g_icon.fault.empty()) return g_icon.fault;
    if (DlgMsgGetIconImageList() != nullptr) return "the list was kept after the quit";
    if (HandleLiveCount() != g_icon.liveBefore)
        return "handles left: " + std::to_string(HandleLiveCount()) + " of " + std::to_string(g_icon.liveBefore);
    return "";
}

TEST_F(DlgMsgTest, TheIconListShowsTheStylesCellAndIsReleasedWhenTheContextQuits) {
    // The event system runs once per process: in a fresh one.
    EXPECT_CLEAN_IN_FRESH_CHILD(IconListLivesUntilTheContextQuits());
}

TEST_F(DlgMsgTest, WithoutAnIconListTheIconIsEmpty) {
    ASSERT_EQ(DlgMsgGetIconImageList(), nullptr);
    const FrameId box = Open(DLG_MSG_ICON2 | 0x8000);
    EXPECT_NE(FrameGetChild(box, DLG_MSG_CHILD_ICON), 0u);
    CtlCmd70(FrameGetChild(box, 5));
    EXPECT_EQ(told, (std::vector<Told>{{10, 0}}));
}

}  // namespace
