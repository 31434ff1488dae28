// The options window on a started frame system: its build line, the pages
// each form has and what the pre-game screens registered for them, the
// first page, page switching and the customisation broadcast, the placement
// restored on creation and saved after a move or resize, and its layout.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Engine/Controls/CtlText.h"
#include "Base/rtl/Path.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/DlgOptions.h"

using namespace skintest;

namespace {

// Drives the real dialog procedure on a test root and reads its state back through messages to the
// page control, frame geometry and stored window records. Make creates the window, Choose plays a
// tab click, and a listener, created before any window, records the customisation broadcasts in
// arrival order. The last page, the page registrations and the Pr records live outside the dialog,
// so SetUp and TearDown reset them between tests. Tests that loop over cases destroy the window
// each round, because Make reuses one child id and one member.
class OptionsShell : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        DlgOptionsSetLastPage(0);
        Customizing().clear();
        listener = FrameCreate(root, 0, 9, Listen, 0, nullptr);
        FrameRegisterBroadcast(listener, DLG_OPTIONS_MSG_CUSTOMIZING);
    }
    void TearDown() override {
        // A test that destroyed its own window leaves the old id in the member, hence the validity
        // check before destroying.
        if (FrameIsValid(dialog)) FrameDestroy(dialog);
        for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) DlgOptionsSetPage(i, nullptr);
        DlgOptionsSetLastPage(0);
        PrResetForTest();
        SkinTest::TearDown();
    }
    // A static, since Listen is a plain callback with no pointer to the fixture. It outlives the
    // test, so SetUp has to clear it.
    static std::vector<uint32_t>& Customizing() {
        static std::vector<uint32_t> seen;
        return seen;
    }
    static uint32_t Listen(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == DLG_OPTIONS_MSG_CUSTOMIZING) Customizing().push_back(uint32_t(w));
        return FrameCallNext(rec, w, l);
    }
    // The player clicking a page's tab.
    void Choose(uint32_t page) {
        // The page control is switched first, then the dialog gets the notice by hand, with the
        // control as sender and 1 as its child id. Together they add one broadcast.
        FrameSendMessage(Pages(), CTL_PAGE_MSG_SET_CURRENT, page, 0);
        FrameNotifyRecord n{Pages(), 1, CTL_PAGE_NOTIFY_CHOSEN, page, 0};
        FrameDispatch(dialog, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    }
    // Relative to the parent, with y upwards: bottom is the position's y and top is y plus the
    // height, so Make's window reads {100, 50, 500, 350}.
    static FrameRect RectOf(FrameId f) {
        FramePoint pos;
        FrameSize  size, parent;
        uint32_t   anchors = 0;
        FrameGetGeometry(f, &pos, &size, &parent, &anchors);
        return {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    }
    FrameId listener = 0;
    // The rectangle is set after creation and so replaces a placement the dialog restored by
    // itself; a test of that restoring has to create the frame directly.
    FrameId Make(uint32_t style) {
        dialog = FrameCreate(root, style, 1, DlgOptionsProc, 0, u"Options");
        FrameSetRect(dialog, {100, 50}, {400, 300});
        return dialog;
    }
    FrameId Pages() const { return FrameGetChild(dialog, 1); }
    // The answer is written through the last argument. It starts at 9, neither 0 nor 1, so an
    // unanswered message can't pass for a result.
    uint32_t TabVisible(uint32_t page) const {
        uintptr_t v = 9;
        FrameSendMessage(Pages(), CTL_PAGE_MSG_TAB_VISIBLE, page, reinterpret_cast<uintptr_t>(&v));
        return uint32_t(v);
    }
    uint32_t Current() const {
        uintptr_t v = 9;
        FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&v));
        return uint32_t(v);
    }
    FrameId Page(uint32_t page) const {
        uintptr_t f = 0;
        FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_PAGE, page, reinterpret_cast<uintptr_t>(&f));
        return FrameId(f);
    }
    FrameId dialog = 0;
};

// Adds no behaviour: its address is what FrameHasHandler looks for, to prove that a page came from
// the registration.
uint32_t RegisteredPage(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

TEST_F(OptionsShell, EachFormHasItsPagesWithTheRegisteredContentScrollingTheFirstThree) {
    struct Case {
        const char*           name;
        uint32_t              style;
        uint32_t              pages;
    } cases[] = {
        {"in-game", 0, 5},
        {"pre-game", DLG_OPTIONS_PRE_GAME, 3},
    };
    for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) DlgOptionsSetPage(i, RegisteredPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style);
        ASSERT_NE(0u, FrameGetChild(dialog, 0));  // the build label
        // Text 1346 with the build number and the short name, in that order.
        std::u16string want;
        for (const TextWord* w = TextEncodeIdArgs(DLG_OPTIONS_TEXT_BUILD, TEXT_PARAM_NUM1, 36859u, TEXT_PARAM_STR1,
                                                  u"Vy", TEXT_PARAM_END);
             *w; ++w)
            want.push_back(char16_t(*w));
        TextStub::CompleteAll();
        Array<char16_t> label(16);
        CtlTextGetSource(FrameGetChild(dialog, 0), &label);
        EXPECT_EQ(want, label.count ? std::u16string(label.data) : std::u16string());
        ASSERT_NE(0u, Pages());
        for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) {
            EXPECT_EQ(i < c.pages, Page(i) != 0) << i;
            if (i < c.pages) {
                EXPECT_EQ(1u, TabVisible(i)) << i;
            }
        }
        // The key bindings and customisation pages are the registered
        // procedures themselves.
        for (uint32_t i = 3; i < c.pages; ++i) EXPECT_TRUE(FrameHasHandler(Page(i), RegisteredPage)) << i;
        // The scrolling pages hold their content as the one item of a list.
        for (uint32_t i = 0; i < 3; ++i) {
            // The page is a view, the view's content is a frame list, and the list's item is the
            // frame that runs the registered procedure.
            const FrameId list = CtlViewGetContent(Page(i));
            ASSERT_NE(0u, list) << i;
            FrameId item = 0, next = 0;
            uint32_t id = 0, nextId = 0;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
            ASSERT_NE(0u, item) << i;
            EXPECT_TRUE(FrameHasHandler(item, RegisteredPage)) << i;
            // Asks for the item after the first by the first one's id; next starts at 0 and has to
            // stay 0.
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &next, &nextId);
            EXPECT_EQ(0u, next) << i;
        }
        FrameDestroy(dialog);
    }
}

// Without a procedure the scrolling pages still get their list, but no item in it, and page 3
// still exists as a frame without children.
TEST_F(OptionsShell, PagesNobodyRegisteredStayEmpty) {
    Make(0);
    for (uint32_t i = 0; i < 3; ++i) {
        FrameId item = 0;
        uint32_t id = 0;
        CtlFrameListEnumItem(CtlViewGetContent(Page(i)), CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        EXPECT_EQ(0u, item) << i;
    }
    EXPECT_NE(0u, Page(3));
    EXPECT_EQ(0u, FrameEnumChild(Page(3), 0, 0));
}

// The customising style outranks the memory: it opens page 4 although page 1 is remembered. A
// remembered page the form lacks gives page 0, as with 3 in the pre-game form, whose last page is
// 2. The broadcast carries 1 when page 4 opens first and 0 otherwise.
TEST_F(OptionsShell, TheFirstPageIsTheCustomisationOneOrTheRememberedOne) {
    struct Case {
        const char* name;
        uint32_t    style, remembered, first, customizing;
    } cases[] = {
        {"customising", DLG_OPTIONS_CUSTOMIZE, 1, 4, 1},
        {"the page shown last", 0, 2, 2, 0},
        {"the customisation page shown last", 0, 4, 4, 1},
        {"a remembered page the pre-game form lacks", DLG_OPTIONS_PRE_GAME, 3, 0, 0},
        {"pre-game, its page 1", DLG_OPTIONS_PRE_GAME, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgOptionsSetLastPage(c.remembered);
        Customizing().clear();
        Make(c.style);
        EXPECT_EQ(c.first, Current());
        // Opening remembers nothing.
        EXPECT_EQ(c.remembered, DlgOptionsLastPage());
        // The braces make a vector of one element, so {0} still demands one broadcast carrying 0;
        // an opening that sends none fails.
        EXPECT_EQ(std::vector<uint32_t>{c.customizing}, Customizing());
        FrameDestroy(dialog);
    }
}

TEST_F(OptionsShell, SwitchingPagesTellsTheOverlaysAndIsRemembered) {
    DlgOptionsSetLastPage(1);
    Make(DLG_OPTIONS_CUSTOMIZE);
    EXPECT_EQ(4u, Current());
    EXPECT_EQ(std::vector<uint32_t>{1}, Customizing());
    Choose(0);
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), Customizing());
    EXPECT_EQ(0u, DlgOptionsLastPage());
    Choose(4);
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 1}), Customizing());
    EXPECT_EQ(4u, DlgOptionsLastPage());
    // Other notifications change nothing.
    FrameNotifyRecord other{FrameGetChild(dialog, 0), 0, CTL_PAGE_NOTIFY_CHOSEN, 2, 0};
    FrameDispatch(dialog, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&other), 0);
    // The notice before had the chosen code but came from the build label; this one comes from the
    // page control with another code. Acting on either would add a fourth broadcast or move the
    // remembered page off 4.
    FrameNotifyRecord page{Pages(), 1, CTL_PAGE_NOTIFY_PAGE, 0, 0};
    FrameDispatch(dialog, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&page), 0);
    EXPECT_EQ(3u, Customizing().size());
    EXPECT_EQ(4u, DlgOptionsLastPage());
}

// The stored numbers are left, top, right and bottom, measured down from the screen's top, while
// frames measure y upwards. So {40, 30, 540, 430} is 500 by 400 with its top at height - 30. When
// the stored size is not used, Make's 400 by 300 hangs from the same top left corner: right 440,
// bottom height - 330.
TEST_F(OptionsShell, TheStoredPlacementIsUsedOnlyWhenItPlacesTheWindow) {
    const FrameSize screen = FrameGetScreenSize();
    ASSERT_GT(screen.width, 700.0f);
    struct Case {
        const char*    name;
        uint32_t       flags;
        float          number[4];
        uint32_t       useStoredSize;
        FrameRect      want;  // y upwards; {0,0,0,0}: the default place
    } cases[] = {
        {"placed, with its size", 12, {40, 30, 540, 430}, 1, {40, screen.height - 430, 540, screen.height - 30}},
        {"placed and open", 13, {40, 30, 540, 430}, 1, {40, screen.height - 430, 540, screen.height - 30}},
        {"placed, keeping the size", 12, {40, 30, 540, 430}, 0, {40, screen.height - 330, 440, screen.height - 30}},
        {"a default record", 2, {40, 30, 540, 430}, 1, {100, 50, 500, 350}},
        {"a negative size", 12, {540, 30, 40, 430}, 1, {100, 50, 500, 350}},
        {"wider than the screen", 12, {-300, 10, screen.width + 300, 210}, 1,
         {0, screen.height - 210, screen.width, screen.height - 10}},
    };
    // In the last two rows, 540 to 40 would be a width of -500, so Make's rectangle stays, and
    // -300 to width + 300 is cut to 0 to width while the height of 200 is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0);
        Tick();
        PrWindowRecord r{c.flags, {c.number[0], c.number[1], c.number[2], c.number[3]}};
        // Stored after Make because creation reads the record too; this way the explicit call
        // below applies it, with the size argument under test.
        PrSetWindow(DLG_OPTIONS_WINDOW_IN_GAME, &r);
        DlgOptionsRestorePlacement(dialog, c.useStoredSize, DLG_OPTIONS_WINDOW_IN_GAME);
        Tick();
        const FrameRect got = RectOf(dialog);
        EXPECT_FLOAT_EQ(c.want.left, got.left);
        EXPECT_FLOAT_EQ(c.want.bottom, got.bottom);
        EXPECT_FLOAT_EQ(c.want.right, got.right);
        EXPECT_FLOAT_EQ(c.want.top, got.top);
        FrameDestroy(dialog);
        PrResetWindow(DLG_OPTIONS_WINDOW_IN_GAME);
    }
}

TEST_F(OptionsShell, OpeningRestoresTheFormsOwnPlacement) {
    const FrameSize screen = FrameGetScreenSize();
    PrWindowRecord pre{12, {10, 20, 410, 320}}, in{12, {200, 100, 600, 400}};
    PrSetWindow(DLG_OPTIONS_WINDOW_PRE_GAME, &pre);
    PrSetWindow(DLG_OPTIONS_WINDOW_IN_GAME, &in);
    dialog = FrameCreate(root, DLG_OPTIONS_PRE_GAME, 1, DlgOptionsProc, 0, u"Options");
    Tick();
    EXPECT_FLOAT_EQ(10, RectOf(dialog).left);
    EXPECT_FLOAT_EQ(screen.height - 20, RectOf(dialog).top);
    FrameDestroy(dialog);
    dialog = FrameCreate(root, 0, 1, DlgOptionsProc, 0, u"Options");
    Tick();
    EXPECT_FLOAT_EQ(200, RectOf(dialog).left);
    EXPECT_FLOAT_EQ(screen.height - 100, RectOf(dialog).top);
}

TEST_F(OptionsShell, TheVersionLineLiesAlongTheBottomAndThePagesFillTheRest) {
    Make(0);
    TextStub::CompleteAll();
    Tick();
    Tick();
    const FrameRect version = RectOf(FrameGetChild(dialog, 0)), pages = RectOf(Pages());
    const FrameRect client = RectOf(dialog);
    EXPECT_FLOAT_EQ(0, version.left);
    EXPECT_FLOAT_EQ(0, version.bottom);
    EXPECT_GT(version.top, 0.0f);
    EXPECT_FLOAT_EQ(version.top, pages.bottom);
    EXPECT_FLOAT_EQ(0, pages.left);
    const FrameRect in = Insets(dialog);
    // The children's coordinates start inside the insets, so the pages end at the window's height,
    // 300 from Make, less the top and bottom insets.
    EXPECT_NEAR(client.top - client.bottom - in.bottom - in.top, pages.top, 0.01f);
}

// Nothing is dragged: the end message alone causes the save, so the stored numbers are Make's
// rectangle turned to y downwards. In a parent 768 high, bottom 50 and height 300 would give a
// stored top of 418 and bottom of 718.
TEST_F(OptionsShell, AMoveOrResizeSavesThePlacementUnderTheVariantsWindow) {
    struct Case {
        const char* name;
        uint32_t    style, index, open, message;
    } cases[] = {
        {"pre-game after a move", DLG_OPTIONS_PRE_GAME, DLG_OPTIONS_WINDOW_PRE_GAME, 1, FRAME_MSG_MOVE_END},
        {"in-game after a resize, closed", 0, DLG_OPTIONS_WINDOW_IN_GAME, 0, FRAME_MSG_RESIZE_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style);
        Tick();  // laid out
        // Visibility is stored first to show that the save keeps it: 12 | 1 gives 13 for the open
        // window, 12 | 0 stays 12 for the closed one.
        PrSetWindowVisible(c.index, c.open);
        FramePoint pos;
        FrameSize  size, parent;
        uint32_t   anchors = 0;
        FrameGetGeometry(dialog, &pos, &size, &parent, &anchors);
        ASSERT_GT(parent.height, 350.0f);
        FrameDispatch(dialog, c.message, 0, 0);
        PrWindowRecord r;
        PrGetWindow(c.index, &r);
        EXPECT_EQ(12u | c.open, r.flags);
        EXPECT_FLOAT_EQ(100.0f, r.number[0]);
        EXPECT_FLOAT_EQ(parent.height - (50.0f + 300.0f), r.number[1]);
        EXPECT_FLOAT_EQ(500.0f, r.number[2]);
        EXPECT_FLOAT_EQ(parent.height - 50.0f, r.number[3]);
        FrameDestroy(dialog);
    }
}

}  // namespace
