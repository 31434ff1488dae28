// The options dialog's shell on a started frame system: its build label,
// the five pages and the tabs each variant shows, the first page, the
// placement restored on creation and saved after a move or resize.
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
#include "Ui/Controls/PlaceholderDlgOptions.h"

using namespace skintest;

namespace {

class OptionsShell : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
    }
    void TearDown() override {
        if (FrameIsValid(dialog)) FrameDestroy(dialog);
        PrResetForTest();
        SkinTest::TearDown();
    }
    FrameId Make(uint32_t style) {
        dialog = FrameCreate(root, style, 1, DlgOptionsProc, 0, u"Options");
        FrameSetRect(dialog, {100, 50}, {400, 300});
        return dialog;
    }
    FrameId Pages() const { return FrameGetChild(dialog, 1); }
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

TEST_F(OptionsShell, EachVariantShowsItsPagesAndScrollsTheFirstThree) {
    struct Case {
        const char*           name;
        uint32_t              style;
        std::vector<uint32_t> tabs;
    } cases[] = {
        {"pre-game", 0, {1, 1, 1, 1, 1}},
        {"in-game", DLG_OPTIONS_IN_GAME, {1, 1, 1, 0, 0}},
    };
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
        std::vector<uint32_t> tabs;
        for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) {
            tabs.push_back(TabVisible(i));
            ASSERT_NE(0u, Page(i)) << i;
        }
        EXPECT_EQ(c.tabs, tabs);
        // The scrolling pages hold their content as the one item of a list.
        for (uint32_t i = 0; i < 3; ++i) {
            const FrameId list = CtlViewGetContent(Page(i));
            ASSERT_NE(0u, list) << i;
            FrameId item = 0, next = 0;
            uint32_t id = 0, nextId = 0;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
            EXPECT_NE(0u, item) << i;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &next, &nextId);
            EXPECT_EQ(0u, next) << i;
        }
        EXPECT_EQ(c.style ? DLG_OPTIONS_WINDOW_IN_GAME : DLG_OPTIONS_WINDOW_PRE_GAME, DlgOptionsLastRestored());
        FrameDestroy(dialog);
    }
}

TEST_F(OptionsShell, TheFirstPageIsTheCustomisationOneOrTheRememberedOne) {
    struct Case {
        const char* name;
        uint32_t    style, remembered, first;
    } cases[] = {
        {"customising", DLG_OPTIONS_CUSTOMISE, 1, 4},
        {"the page shown last", 0, 2, 2},
        {"a remembered page the variant hides", DLG_OPTIONS_IN_GAME, 3, 0},
        {"in-game, its page 1", DLG_OPTIONS_IN_GAME, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgOptionsSelectPage(0, c.remembered);
        Make(c.style);
        EXPECT_EQ(c.first, Current());
        EXPECT_EQ(c.first, DlgOptionsRememberedPage());
        FrameDestroy(dialog);
    }
}

TEST_F(OptionsShell, AMoveOrResizeSavesThePlacementUnderTheVariantsWindow) {
    struct Case {
        const char* name;
        uint32_t    style, index, open, message;
    } cases[] = {
        {"pre-game after a move", 0, DLG_OPTIONS_WINDOW_PRE_GAME, 1, FRAME_MSG_MOVE_END},
        {"in-game after a resize, closed", DLG_OPTIONS_IN_GAME, DLG_OPTIONS_WINDOW_IN_GAME, 0, FRAME_MSG_RESIZE_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style);
        Tick();  // laid out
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
