// The page control in a started frame system: the first page and the
// single-tab style, tab clicks and the notifications they send, the tab
// strip shrinking or wrapping, hidden tabs, a page's own notifications
// passed up, the accessors, and the size answer.
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlPage.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// The sizes pages answer by child id, the width every tab answers, and the
// metrics a skin above the control answers (the single-tab flag chooses
// between its two records).
struct World {
    // Keyed by the page's child id, which is the page id itself. A page with no entry falls
    // through to the next handler's size answer.
    std::map<uint32_t, FrameSize> pageSize;
    float tabWidth = 60;
    bool  skinned = false;
    std::vector<uintptr_t> flagsAsked;
};
// The skin and page procedures are plain functions that capture nothing, so the tests set their
// answers through this one shared object. SetUp and TearDown both reset it, which keeps one test's
// sizes out of the next.
World& G() {
    static World w;
    return w;
}
uint32_t PageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        const auto it = G().pageSize.find(FrameGetChildId(rec->frame));
        if (it != G().pageSize.end()) {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            q->answer[0] = it->second.width;
            q->answer[1] = it->second.height;
            return 0;
        }
    }
    return FrameCallNext(rec, w, l);
}
uint32_t TabSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 0;
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        // The next handler answers first so that its height stays in the answer. Only the width is
        // then overwritten, and swapping the two steps would let the handler replace it.
        const uint32_t r = FrameCallNext(rec, w, l);
        reinterpret_cast<const FrameSizeQuery*>(w)->answer[0] = G().tabWidth;
        return r;
    }
    return FrameCallNext(rec, w, l);
}
uint32_t PageSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
uint32_t ControlSkin(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_PAGE_MSG_METRICS && G().skinned) {
        G().flagsAsked.push_back(w);
        // A non-zero w gets the record with no procedures and a row height of 0, so no strip is
        // laid out. A zero w gets both skins, a gap of 1 between tabs and rows 20 high.
        auto* m = reinterpret_cast<CtlPageMetrics*>(l);
        *m = w ? CtlPageMetrics{nullptr, nullptr, 0, 0, 0, 0, 0}
               : CtlPageMetrics{PageSkin, TabSkin, 0, 1, 0, 20, 0};
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// One notification flattened to plain values, so that whole lists can be compared. A chosen-tab
// note leaves pageCode and value at 0, as only a page's own notification fills them.
struct Note {
    uint32_t code;
    int32_t  page;
    uint32_t pageCode;
    uintptr_t value;
    bool operator==(const Note&) const = default;
};
using Notes = std::vector<Note>;
std::ostream& operator<<(std::ostream& o, const Note& n) {
    return o << "{" << n.code << ", " << n.page << ", " << n.pageCode << ", " << n.value << "}";
}

// The control lies at {50, 50}, 200 wide and 300 high.
class CtlPageCtl : public CycleTest {
protected:
    FrameId owner = 0, pages = 0;
    Notes   notes;
    static constexpr float kW = 200, kH = 300;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        G() = World{};
        owner = Box("owner", root, 0, 0, 600, 600);
        // The owner is the control's parent, so the control's notifications arrive here. The
        // lambda reads pages when it is called, so it follows whichever control MakePages created
        // last, and it passes every message on.
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == pages && n->code == CTL_PAGE_NOTIFY_CHOSEN) {
                notes.push_back({n->code, int32_t(n->wparam), 0, 0});
            } else if (n->frame == pages && n->code == CTL_PAGE_NOTIFY_PAGE) {
                // For this code wparam is a pointer to a record rather than a page id. The fields
                // are copied out here, so the note does not depend on how long that record lives.
                const auto* p = reinterpret_cast<const CtlPageNotice*>(n->wparam);
                notes.push_back({n->code, p->pageId, p->code, p->value});
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // The base teardown goes first, so a skin procedure called during it would still see this
        // test's values.
        CycleTest::TearDown();
        G() = World{};
    }
    // Creates the control under a fixed child id of the owner, so a test that needs several
    // destroys the old one before calling this again. The skinned flag is set first, because
    // ControlSkin consults it on each metrics query.
    FrameId MakePages(uint32_t style, bool skinned = true) {
        G().skinned = skinned;
        pages = FrameCreate(owner, style, 3, CtlPageProc, 0, nullptr);
        FrameAddHandler(pages, ControlSkin, 0);
        FrameSetRect(pages, {50, 50}, {kW, kH});
        return pages;
    }
    FrameId Add(int32_t id) { return CtlPageAddPage(pages, 0, 0, id, PageProc, 0); }
    // A tab and its page are both children of the control. The page uses its id directly as child
    // id, while the tab's is derived from it through CtlPageTabChildId.
    FrameId Tab(int32_t id) const { return FrameGetChild(pages, CtlPageTabChildId(id)); }
    FrameId Page(int32_t id) const { return FrameGetChild(pages, uint32_t(id)); }
    // The cast back to a signed value makes the "no page" answer read as -1.
    int32_t Current() const { return int32_t(CtlGet73(pages)); }
    // Local rectangle of a child of the control.
    static FrameRect RectOf(FrameId f) {
        FramePoint p;
        FrameSize  s;
        FrameGetGeometry(f, &p, &s, nullptr, nullptr);
        return {p.x, p.y, p.x + s.width, p.y + s.height};
    }
    // Takes the tab's outer rectangle instead of RectOf, whose coordinates are local to the
    // control and would miss by its {50, 50} offset. The pointer moves and a tick passes before
    // the click, then another tick lets the result settle.
    void ClickTab(int32_t id) {
        const FrameRect r = FrameGetOuterRect(Tab(id));
        const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
        Move(x, y);
        Tick();
        Click(0, x, y);
        Tick();
    }
    bool Checked(int32_t id) const { return CtlGet72(Tab(id)) != 0; }
};

TEST_F(CtlPageCtl, TheFirstPageIsCurrentAtOnceAndASecondBringsTheTabsOfTheSingleTabStyle) {
    MakePages(CTL_PAGE_SINGLE_TAB);
    EXPECT_EQ(Current(), -1);
    Add(4);
    Tick();
    EXPECT_EQ(Current(), 4);
    EXPECT_TRUE(notes.empty()) << "the first page is not chosen by the player";
    EXPECT_TRUE(FrameIsEnabled(Page(4)));
    EXPECT_FALSE(FrameIsEnabled(Tab(4))) << "one page: its tab is not drawn";
    EXPECT_TRUE(Checked(4));
    const FrameRect alone = RectOf(Page(4));
    EXPECT_EQ(alone.top - alone.bottom, kH) << "the page fills the control";
    EXPECT_FALSE(FrameHasHandler(Page(4), PageSkin)) << "the single-tab record has no procedures";

    Add(9);
    Tick();
    EXPECT_EQ(Current(), 4);
    for (const int32_t id : {4, 9}) {
        EXPECT_TRUE(FrameIsEnabled(Tab(id))) << id;
        EXPECT_TRUE(FrameHasHandler(Tab(id), TabSkin)) << id << ": several tabs, several-tab procedures";
        // Page 4 was created while the record without procedures applied, so this also proves that
        // existing pages gain the skin when the second page arrives.
        EXPECT_TRUE(FrameHasHandler(Page(id), PageSkin)) << id;
    }
    EXPECT_FALSE(FrameIsEnabled(Page(9)));
    EXPECT_FALSE(Checked(9));
    const FrameRect shared = RectOf(Page(4));
    EXPECT_EQ(shared.top - shared.bottom, kH - 20) << "the strip takes a row";
    EXPECT_EQ(RectOf(Tab(4)).bottom, kH - 20);
    EXPECT_TRUE(notes.empty());
}

TEST_F(CtlPageCtl, ClickingATabMakesItsPageCurrentAndTellsTheParentOnce) {
    MakePages(0);
    for (const int32_t id : {0, 1, 2}) Add(id);
    Tick();
    ClickTab(2);
    // Comparing the whole list checks the count too: one click gives exactly one note, with code 6
    // and page 2.
    EXPECT_EQ(notes, (Notes{{6, 2, 0, 0}}));
    EXPECT_EQ(Current(), 2);
    for (const int32_t id : {0, 1, 2}) {
        EXPECT_EQ(FrameIsEnabled(Page(id)), id == 2) << id;
        EXPECT_EQ(Checked(id), id == 2) << id;
    }
    notes.clear();
    ClickTab(2);
    EXPECT_TRUE(notes.empty()) << "the current page's tab sends nothing";
    // Message 77 changes the page without a notification.
    CtlSet77(pages, 0);
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(FrameIsEnabled(Page(0)));
    EXPECT_FALSE(FrameIsEnabled(Page(2)));
    EXPECT_TRUE(notes.empty());
}

TEST_F(CtlPageCtl, TabsShrinkToFitOrWrapIntoRows) {
    const struct {
        const char* what;
        uint32_t    style;
        float       tabWidth;
        // Expected rectangles by tab id, local to the control with y up, so the first row lies at
        // 280 to 300.
        std::vector<FrameRect> tabs;
        float       pageHeight;
    } cases[] = {
        {"five of 60 in 200 shrink to 40", 0, 60,
         {{0, 280, 40, 300}, {41, 280, 81, 300}, {82, 280, 122, 300}, {123, 280, 163, 300}, {164, 280, 204, 300}},
         280},
        {"five of 30 fit", 0, 30,
         {{0, 280, 30, 300}, {31, 280, 61, 300}, {62, 280, 92, 300}, {93, 280, 123, 300}, {124, 280, 154, 300}},
         280},
        {"five of 60 wrap into two rows", CTL_PAGE_WRAP, 60,
         {{0, 280, 60, 300}, {61, 280, 121, 300}, {122, 280, 182, 300}, {0, 260, 60, 280}, {61, 260, 121, 280}},
         260},
        {"one wider than the control stays on the first row", CTL_PAGE_WRAP, 250,
         {{0, 280, 250, 300}, {0, 260, 250, 280}, {0, 240, 250, 260}, {0, 220, 250, 240}, {0, 200, 250, 220}},
         200},
    };
    for (const auto& c : cases) {
        // Shrinking divides the width without the gaps: 200 / 5 = 40, so the last tab ends at 5 *
        // 40 + 4 = 204, past the edge. Wrapping keeps the width: three tabs of 60 end at 182, a
        // fourth would end at 243 and starts a second row, leaving pages 300 - 40 = 260. At 250
        // each tab takes its own row, leaving 200.
        G().tabWidth = c.tabWidth;
        MakePages(c.style);
        for (int32_t id = 0; id < 5; ++id) Add(id);
        Tick();
        for (int32_t id = 0; id < 5; ++id) {
            const FrameRect r = RectOf(Tab(id)), w = c.tabs[size_t(id)];
            EXPECT_NEAR(r.left, w.left, 1e-3) << c.what << " tab " << id;
            EXPECT_NEAR(r.right, w.right, 1e-3) << c.what << " tab " << id;
            EXPECT_NEAR(r.bottom, w.bottom, 1e-3) << c.what << " tab " << id;
            EXPECT_NEAR(r.top, w.top, 1e-3) << c.what << " tab " << id;
        }
        for (int32_t id = 0; id < 5; ++id) {
            // The pages that are not current are checked as well, as they are laid out to the same
            // size as the current one.
            const FrameRect p = RectOf(Page(id));
            EXPECT_EQ(p.top - p.bottom, c.pageHeight) << c.what << " page " << id;
            EXPECT_EQ(p.right - p.left, kW) << c.what << " page " << id;
        }
        FrameDestroy(pages);
        Tick();
    }
}

TEST_F(CtlPageCtl, AHiddenTabLeavesItsPageReachableAndPagesNotifyThroughTheControl) {
    MakePages(0);
    Add(0);
    Add(1);
    Tick();
    FrameSendMessage(pages, CTL_PAGE_MSG_HIDE_TAB, 1, 0);
    EXPECT_EQ(CtlGet76At(pages, 1), 0u);
    EXPECT_EQ(CtlGet76At(pages, 0), 1u);
    FrameSendMessage(pages, CTL_PAGE_MSG_HIDE_TAB, 7, 0);  // no such tab: nothing
    // Hiding a tab affects only the strip: its page can still be made current by message 77.
    CtlSet77(pages, 1);
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(FrameIsEnabled(Page(1)));
    FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_TAB, 1, 0);
    EXPECT_EQ(CtlGet76At(pages, 1), 1u);

    FrameNotifyParent(Page(1), 8, 42, 0);
    // The page's code 8 and value 42 arrive wrapped in the control's own code 7 with the page id.
    // As the list holds nothing else, hiding, showing and setting the page sent no notes.
    EXPECT_EQ(notes, (Notes{{7, 1, 8, 42}}));

    EXPECT_EQ(FrameId(CtlGet74At(pages, 1)), Page(1));
    // An unknown page id gives 0 here, whereas asking for the shown state of an unknown tab, as
    // with 3 below, ends the process.
    EXPECT_EQ(CtlGet74At(pages, 5), 0u);
    EXPECT_EQ(int32_t(CtlGet75At(pages, CtlPageTabChildId(1))), 1);
    // -1 is what the control reports when it has no page, but it is not accepted as a page to set.
    EXPECT_DEATH(CtlSet77(pages, uintptr_t(intptr_t(-1))), "");
    // 1 is the child id of a page, not of a tab, so it cannot be turned back into a page id.
    EXPECT_DEATH(CtlGet75At(pages, 1), "");
    EXPECT_DEATH(CtlGet76At(pages, 3), "");
    EXPECT_DEATH(FrameSendMessage(pages, CTL_PAGE_MSG_GET_CURRENT, 0, 0), "");
}

TEST_F(CtlPageCtl, TheSizeAnswerIsTheLargestOrTheCurrentPagePlusTheTabRows) {
    const struct {
        const char* what;
        uint32_t    style;
        FrameSize   want;
    } cases[] = {
        {"widest and tallest", 0, {150, 120}},
        {"current page's height", CTL_PAGE_CURRENT_HEIGHT, {150, 60}},
        {"current page's width", CTL_PAGE_CURRENT_WIDTH, {80, 120}},
        {"wrapped into two rows", CTL_PAGE_WRAP, {150, 140}},
    };
    for (const auto& c : cases) {
        // The largest width and height both come from page 1, while page 0 is current as the first
        // added. With one row of 20 the height is 100 + 20 = 120, or 40 + 20 = 60 when the current
        // page decides.
        G().pageSize = {{0, {80, 40}}, {1, {150, 100}}, {2, {60, 30}}};
        G().tabWidth = 90;  // two to a row when wrapping in 200
        MakePages(c.style);
        for (int32_t id = 0; id < 3; ++id) Add(id);
        Tick();
        // Rows are counted from the control's present width of 200, not the 500 offered. Two tabs
        // end at 181 and a third would end at 272, so wrapping gives two rows and 100 + 40 = 140.
        const FrameSize s = FrameMeasure(pages, {500, 500});
        EXPECT_EQ(s.width, c.want.width) << c.what;
        EXPECT_EQ(s.height, c.want.height) << c.what;
        FrameDestroy(pages);
        Tick();
    }
    // A single page of the single-tab style takes no strip.
    G().pageSize = {{0, {80, 40}}};
    MakePages(CTL_PAGE_SINGLE_TAB);
    Add(0);
    Tick();
    const FrameSize one = FrameMeasure(pages, {500, 500});
    // The height is the page's own 40, since the single-tab record has a row height of 0.
    EXPECT_EQ(one.height, 40);
}

TEST_F(CtlPageCtl, WithoutASkinTheControlAnswersItsOwnMetrics) {
    // ControlSkin is still attached, but with the flag off it passes the query on, so the control
    // itself answers.
    MakePages(0, false);
    CtlPageMetrics m{};
    FrameSendMessage(pages, CTL_PAGE_MSG_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
    EXPECT_EQ(m.pageProc, nullptr);
    EXPECT_EQ(m.tabProc, nullptr);
    // The control's own numbers equal those of the skin's several-tab record, so the two differ
    // only in the procedures.
    EXPECT_EQ((std::vector<float>{m.stripLeft, m.tabGap, m.pageGap, m.rowHeight, m.minTabWidth}),
              (std::vector<float>{0, 1, 0, 20, 0}));
}

}  // namespace
