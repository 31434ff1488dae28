// The column list in a started frame system: rows with decoded texts,
// selection by keys and presses (unselectable rows skipped), scrolling by
// whole rows with the page size its height allows, the header row, the
// bottom-up mirror of the scroll bar, the scroll bar shown only when
// needed, the size query, finding and reading cells, and the selection
// staying on its item when rows are removed or moved, also from inside the
// list's own notifications.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

constexpr FramePoint kAt{100, 100};

// Metrics a handler above the list answers.
CtlListMetrics g_metrics{};
uint32_t MetricsProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_LIST_MSG_METRICS) {
        *reinterpret_cast<CtlListMetrics*>(l) = g_metrics;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

struct Told {
    uint32_t code;
    intptr_t value;  // the row for 7 and 17, else the record's row
    bool operator==(const Told&) const = default;
};

class CtlListControl : public CycleTest {
protected:
    FrameId owner = 0, list = 0;
    float   kRow = 0;
    std::vector<Told> told;  // every notification but hovering
    std::function<void(const FrameNotifyRecord&)> onNotify;
    std::vector<std::vector<uint16_t>> texts;  // encoded texts stay alive

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        g_metrics = {};
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        owner = Box("owner", root, 0, 0, 600, 600);
        // A text row is as high as a line of the font.
        kRow = std::max(FrameGetFontHeight(owner),
                        FrameMeasureText(owner, u"A", uint32_t(-1), {0, 0, 1000, 1000}, 0, -1, 0, nullptr).height);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == list && n->code >= 6) {
                intptr_t v = intptr_t(n->wparam);
                if (n->code == CTL_LIST_PRESS) v = reinterpret_cast<const CtlListPress*>(n->wparam)->row;
                if (n->code == CTL_LIST_DOUBLE_CLICK) v = reinterpret_cast<const CtlListClick*>(n->wparam)->row;
                if (n->code == CTL_LIST_ACTIVATED) v = reinterpret_cast<const CtlListActivation*>(n->wparam)->row;
                if (n->code != CTL_LIST_CELL_ENTERED && n->code != CTL_LIST_CELL_LEFT) told.push_back({n->code, v});
                if (onNotify) onNotify(*n);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        onNotify = nullptr;
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFontsReset();
        g_metrics = {};
    }
    FrameId MakeList(uint32_t style, float height, const CtlListCreate* creation = nullptr, bool metrics = false) {
        list = FrameCreate(owner, style, 5, CtlListProc, reinterpret_cast<uintptr_t>(creation), nullptr);
        if (metrics) FrameAddHandler(list, MetricsProc, 0);
        FrameSetRect(list, kAt, {200, height});
        Tick();
        return list;
    }
    const uint16_t* Encoded(const std::u16string& t) {
        texts.emplace_back(t.begin(), t.end());
        texts.back().push_back(0);
        return texts.back().data();
    }
    CtlListCellRecord TextCell(const std::u16string& t, uint32_t flags = 0) {
        CtlListCellRecord r{};
        r.parts = CTL_LIST_PART_TEXT | CTL_LIST_PART_FLAGS;
        r.text = Encoded(t);
        r.flags = flags;
        return r;
    }
    // One-column rows; an empty text makes an unselectable separator row.
    void Add(const std::vector<std::u16string>& rows) {
        for (const std::u16string& t : rows) {
            CtlListCellRecord r{CTL_LIST_PART_FLAGS, 0, nullptr, CTL_LIST_CELL_UNSELECTABLE, 0, nullptr, 0, 0, 0, 0,
                                nullptr, 0, 0};
            if (!t.empty()) r = TextCell(t);
            FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        }
        TextStub::CompleteAll();
        Tick();
    }
    intptr_t Get(uint32_t msg) const {
        uintptr_t v = 0;
        FrameSendMessage(list, msg, 0, reinterpret_cast<uintptr_t>(&v));
        return intptr_t(v);
    }
    intptr_t Selected() const { return Get(CTL_LIST_MSG_GET_SELECTION); }
    intptr_t First() const { return Get(CTL_LIST_MSG_GET_FIRST); }
    std::u16string Text(int32_t row, uint32_t column = 0) const {
        char16_t buf[64] = {};
        CtlListCellRecord r{};
        r.parts = CTL_LIST_PART_TEXT;
        r.row = row;
        r.column = column;
        r.maxChars = 64;
        r.text = reinterpret_cast<const uint16_t*>(buf);
        FrameSendMessage(list, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&r), 0);
        return r.row < 0 ? u"(none)" : std::u16string(buf);
    }
    std::u16string SelectedText() const { return Selected() < 0 ? u"(none)" : Text(-1); }
    // The screen point of the middle of shown row i (the header counted),
    // rows stacked from the top, `gap` apart.
    FramePoint RowPoint(uint32_t i, float gap = 0) const {
        const FrameRect r = FrameGetClientRect(list);
        return {r.left + 20, r.top - float(i) * (kRow + gap) - kRow / 2};
    }
    void ClickRow(uint32_t i) {
        const FramePoint p = RowPoint(i);
        Move(p.x, p.y);
        Click(0, p.x, p.y);
        Tick();
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const Told& t : told) c.push_back(t.code);
        return c;
    }
};

TEST_F(CtlListControl, AnEmptyListHasNoSelectionAndKeysSelectNothing) {
    MakeList(0, 100);
    EXPECT_EQ(Get(CTL_LIST_MSG_GET_ROWS), 0);
    EXPECT_EQ(Selected(), -1);
    FrameSetFocus(list);
    KeyDown(28);
    KeyUp(28);
    Tick();
    EXPECT_EQ(Selected(), -1);
    EXPECT_TRUE(told.empty());
}

TEST_F(CtlListControl, KeysAndPressesSkipRowsThatCannotBeSelected) {
    MakeList(0, 200);
    Add({u"A", u"", u"B"});
    CtlListCellRecord locked = TextCell(u"C", CTL_LIST_CELL_UNSELECTABLE);
    FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(&locked), 0);
    Add({u"D"});
    FrameSetFocus(list);
    const struct {
        uint32_t key;
        intptr_t selected;
    } keys[] = {{28, 0}, {28, 2}, {30, 4}, {28, 4}, {31, 2}, {29, 0}, {29, 0}};
    for (const auto& k : keys) {
        told.clear();
        KeyDown(k.key);
        KeyUp(k.key);
        Tick();
        EXPECT_EQ(Selected(), k.selected) << "key " << k.key;
        EXPECT_EQ(told, (std::vector<Told>{{CTL_LIST_SELECTED, k.selected}}));  // sent even when unchanged
    }
    // A separator row is 3 units high: the rows below it sit higher.
    // Pressing the separator or the locked row neither selects nor tells.
    const FrameRect r = FrameGetClientRect(list);
    for (float y : {r.top - kRow - 1.5f, r.top - 2 * kRow - 3 - kRow / 2}) {
        told.clear();
        Move(r.left + 20, y);
        Click(0, r.left + 20, y);
        Tick();
        EXPECT_EQ(Selected(), 0);
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{CTL_LIST_ACTIVATED})) << y;  // the release activates the selection
    }
    // Pressing the selected row again still tells 17, then 8 and the release's 10.
    told.clear();
    Move(r.left + 20, r.top - kRow / 2);
    Click(0, r.left + 20, r.top - kRow / 2);
    EXPECT_EQ(told, (std::vector<Told>{{CTL_LIST_SELECTED, 0}, {CTL_LIST_PRESS, 0}, {CTL_LIST_ACTIVATED, 0}}));
}

TEST_F(CtlListControl, ScrollsByWholeRowsWithinThePageItsHeightAllows) {
    MakeList(0, 2 * kRow);
    Add({u"A", u"B", u"C"});
    EXPECT_EQ(First(), 0);
    const FramePoint p = RowPoint(0);
    Move(p.x, p.y);
    for (int i = 0; i < 3; ++i) Mouse(FRAME_EVT_MOUSE_WHEEL, uint32_t(-1), p.x, p.y, 0);
    Tick();
    EXPECT_EQ(First(), 1);
    FrameSendMessage(list, CTL_LIST_MSG_SCROLL_TO, 0, 0);
    EXPECT_EQ(First(), 0);
    Tick();  // the rows shown are counted on the next content pass
    // Selecting the last row scrolls it into view.
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, 2, 0);
    Tick();
    EXPECT_EQ(First(), 1);
    EXPECT_TRUE(told.empty());  // message 88 tells nothing
    // The shown rows are hit: the top one is now B.
    ClickRow(0);
    EXPECT_EQ(SelectedText(), u"B");
}

TEST_F(CtlListControl, TheScrollBarAppearsOnlyWhenRowsDoNotFitAndNarrowsTheCells) {
    MakeList(0, 3 * kRow);
    Add({u"A", u"B", u"C"});
    const FrameId bar = FrameGetChild(list, 0);
    ASSERT_NE(bar, 0u);
    EXPECT_FALSE(FrameIsEnabled(bar));
    Add({u"D"});
    Tick();
    EXPECT_TRUE(FrameIsEnabled(bar));
    // The bar at the right edge: a press at the list's right end is no cell.
    CtlListHit hit{195, 3 * kRow - 1, 0, 0};
    FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
    EXPECT_EQ(hit.row, -1);
    hit = {10, 3 * kRow - 1, 0, 0};
    FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
    EXPECT_EQ(hit.row, 0);
}

TEST_F(CtlListControl, ARowGapAboveARowBelongsToItsHitArea) {
    g_metrics = {nullptr, 0, 0, 0, 0, 2, 0};
    MakeList(0, 100, nullptr, true);
    Add({u"A", u"B", u"C"});
    const FrameRect r = FrameGetClientRect(list);
    const struct {
        float below;  // units below the list's top
        int32_t row;
    } cases[] = {{1, 0}, {kRow + 1, 1}, {kRow + 2.5f, 1}, {2 * kRow + 2 + 1, 2}, {3 * kRow + 4 + 1, -1}};
    for (const auto& c : cases) {
        CtlListHit hit{10, r.top - r.bottom - c.below, 0, 0};
        FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
        EXPECT_EQ(hit.row, c.row) << c.below;
    }
}

TEST_F(CtlListControl, TheHeaderRowStaysOnTopAndIsNeverSelected) {
    CtlListCellRecord headers[2] = {TextCell(u"Name"), TextCell(u"Level")};
    const float widths[1] = {0.5f};
    const CtlListCreate creation{2, widths, headers};
    MakeList(CTL_LIST_HEADER, 3 * kRow, &creation);
    EXPECT_EQ(Get(CTL_LIST_MSG_GET_ROWS), 1);
    for (const char16_t* name : {u"Ash", u"Birch", u"Cedar", u"Dogwood"}) {
        CtlListCellRecord row[2] = {TextCell(name), TextCell(u"1")};
        FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(row), 0);
    }
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(Text(0), u"Name");
    EXPECT_EQ(Text(0, 1), u"Level");
    ClickRow(0);
    EXPECT_EQ(Selected(), -1);
    FrameSetFocus(list);
    KeyDown(31);  // up from no selection: the last row
    KeyUp(31);
    Tick();
    EXPECT_EQ(SelectedText(), u"Dogwood");
    EXPECT_EQ(First(), 2);  // the header and two data rows fit
    ClickRow(1);            // under the header: the first row shown
    EXPECT_EQ(SelectedText(), u"Cedar");
    EXPECT_DEATH(FrameSendMessage(list, CTL_LIST_MSG_REMOVE, 0, 0), "");
}

TEST_F(CtlListControl, BottomUpListsKeepTheScrollBarMirrored) {
    MakeList(CTL_LIST_BOTTOM_UP, 2 * kRow);
    const FrameId bar = FrameGetChild(list, 0);
    for (int n = 1; n <= 5; ++n) {
        Add({u"R" + std::u16string(1, char16_t('0' + n))});
        Tick();
        const int64_t rows = Get(CTL_LIST_MSG_GET_ROWS), page = int64_t(CtlGet72(bar));
        EXPECT_EQ(int64_t(CtlGet73(bar)), std::max<int64_t>(rows - page - First(), 0)) << n << " rows";
    }
}

TEST_F(CtlListControl, TheSizeQueryCountsOnlyTheRowsThatFit) {
    MakeList(0, 100);
    Add({u"AAAA", u"B", u"CC"});
    const struct {
        float availHeight, height;
    } cases[] = {{100, 3 * kRow}, {2.5f * kRow, 2 * kRow}, {kRow, kRow}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(FrameMeasure(list, {300, c.availHeight}).height, c.height);
}

TEST_F(CtlListControl, CellsAreFoundReadAndReplacedByTheirParts) {
    MakeList(0, 100);
    uint32_t icons[2] = {4, 7};
    uint8_t data[3] = {1, 2, 3};
    Add({u"A"});
    CtlListCellRecord r = TextCell(u"B");
    r.parts |= CTL_LIST_PART_VALUE | CTL_LIST_PART_ICONS | CTL_LIST_PART_DATA;
    r.value = 42;
    r.iconCount = 2;
    r.icons = icons;
    r.dataSize = 3;
    r.data = data;
    FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
    TextStub::CompleteAll();
    CtlListCellRecord find{};
    find.parts = CTL_LIST_PART_TEXT;
    find.text = Encoded(u"B");
    FrameSendMessage(list, CTL_LIST_MSG_FIND, reinterpret_cast<uintptr_t>(&find), 0);
    EXPECT_EQ(find.row, 1);
    find.parts = CTL_LIST_PART_VALUE | CTL_LIST_PART_DATA;
    find.value = 42;
    find.dataSize = 3;
    find.data = data;
    FrameSendMessage(list, CTL_LIST_MSG_FIND, reinterpret_cast<uintptr_t>(&find), 0);
    EXPECT_EQ(find.row, 1);
    find.value = 41;
    FrameSendMessage(list, CTL_LIST_MSG_FIND, reinterpret_cast<uintptr_t>(&find), 0);
    EXPECT_EQ(find.row, -1);
    // Read back, then replace the value and one icon in place.
    uint32_t gotIcons[4] = {};
    CtlListCellRecord get{};
    get.parts = CTL_LIST_PART_VALUE | CTL_LIST_PART_ICONS;
    get.row = 1;
    get.iconCount = 4;
    get.icons = gotIcons;
    FrameSendMessage(list, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&get), 0);
    EXPECT_EQ(get.value, 42u);
    EXPECT_EQ(get.iconCount, 2u);
    EXPECT_EQ(gotIcons[1], 7u);
    uint32_t one[1] = {9};
    CtlListCellRecord set{};
    set.parts = CTL_LIST_PART_VALUE | CTL_LIST_PART_ICONS;
    set.row = 1;
    set.value = 5;
    set.iconCount = 1;
    set.icons = one;
    FrameSendMessage(list, CTL_LIST_MSG_SET_CELL, reinterpret_cast<uintptr_t>(&set), 0);
    get.iconCount = 4;
    FrameSendMessage(list, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&get), 0);
    EXPECT_EQ(get.value, 5u);
    EXPECT_EQ(get.iconCount, 1u);
    EXPECT_EQ(gotIcons[0], 9u);
    // More icons than the cell has room for is a caller error.
    set.iconCount = 2;
    set.icons = icons;
    set.parts = CTL_LIST_PART_ICONS;
    EXPECT_DEATH(FrameSendMessage(list, CTL_LIST_MSG_SET_CELL, reinterpret_cast<uintptr_t>(&set), 0), "");
}

TEST_F(CtlListControl, AnOwnerDrawnListAsksItsParentToMeasureAndDrawOnlyTheRowsShown) {
    std::vector<std::pair<int32_t, int32_t>> drawn;
    onNotify = [&](const FrameNotifyRecord& n) {
        if (n.code == CTL_LIST_MEASURE_CELL) {
            const auto* m = reinterpret_cast<const CtlListOwnerMeasure*>(n.wparam);
            *m->out = {m->available.width, m->row == 1 ? 20.0f : 10.0f};
        } else if (n.code == CTL_LIST_DRAW_CELL) {
            const auto* d = reinterpret_cast<const CtlListOwnerDraw*>(n.wparam);
            drawn.push_back({d->row, d->column});
            EXPECT_FLOAT_EQ(d->rect.top - d->rect.bottom, d->row == 1 ? 20.0f : 10.0f);
        }
    };
    const float widths[1] = {0.25f};
    const CtlListCreate creation{2, widths, nullptr};
    MakeList(CTL_LIST_OWNER_DRAWN, 40, &creation);
    for (int k = 0; k < 6; ++k) {
        CtlListCellRecord row[2] = {};
        FrameSendMessage(list, CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(row), 0);
    }
    Tick();
    // Rows of 10, 20 and 10 fill the 40 units: three rows, two cells each.
    EXPECT_EQ(drawn, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // An unchanged list draws nothing again; a scrolled one draws the row
    // that came into view.
    drawn.clear();
    Tick();
    EXPECT_TRUE(drawn.empty());
    // Four rows fit from the last (10 + 10 + 10 + 10): the first row stops at 2.
    FrameSendMessage(list, CTL_LIST_MSG_SCROLL_TO, 3, 0);
    EXPECT_EQ(First(), 2);
    Tick();
    EXPECT_FALSE(drawn.empty());
    for (const auto& d : drawn) EXPECT_GE(d.first, 2);
    onNotify = nullptr;
}

TEST_F(CtlListControl, RemovingTheSelectedRowPassesTheSelectionOn) {
    const struct {
        const char*                 what;
        std::vector<std::u16string> rows;
        int32_t                     select, remove;
        std::u16string              after;
    } cases[] = {
        {"the next row", {u"A", u"B", u"C"}, 1, 1, u"C"},
        {"the last row: the new last", {u"A", u"B", u"C"}, 2, 2, u"B"},
        {"over a separator: the one before", {u"A", u"B", u""}, 1, 1, u"A"},
        {"the only row: none", {u"A"}, 0, 0, u"(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeList(0, 100);
        Add(c.rows);
        FrameSendMessage(list, CTL_LIST_MSG_SELECT, uintptr_t(c.select), 0);
        told.clear();
        FrameSendMessage(list, CTL_LIST_MSG_REMOVE, uintptr_t(c.remove), 0);
        EXPECT_EQ(SelectedText(), c.after);
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0], (Told{CTL_LIST_ROW_DELETED, c.remove}));
        EXPECT_EQ(told[1], (Told{CTL_LIST_SELECTED, Selected()}));
        // A hit test before the next frame finds no row past the last one.
        CtlListHit hit{10, 1, 0, 0};
        FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&hit), 0);
        EXPECT_LT(hit.row, int32_t(c.rows.size()) - 1);
        FrameDestroy(list);
        told.clear();
    }
}

TEST_F(CtlListControl, TheSelectionStaysOnItsItemWhenRowsGoOrMoveInsideNotifications) {
    // Removing a row makes the parent remove the first row as well (as an
    // owner that keeps a list in step with another would).
    const struct {
        const char*    what;
        int32_t        select, remove;
        std::u16string after;
    } cases[] = {
        {"a row above the selection", 4, 2, u"E"},
        {"the selected row: its successor", 2, 2, u"D"},
        {"a row below the selection", 1, 3, u"B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeList(0, 100);
        Add({u"A", u"B", u"C", u"D", u"E", u"F"});
        FrameSendMessage(list, CTL_LIST_MSG_SELECT, uintptr_t(c.select), 0);
        bool once = true;
        onNotify = [&](const FrameNotifyRecord& n) {
            if (n.code != CTL_LIST_ROW_DELETED || !once) return;
            once = false;
            FrameSendMessage(list, CTL_LIST_MSG_REMOVE, 0, 0);
        };
        FrameSendMessage(list, CTL_LIST_MSG_REMOVE, uintptr_t(c.remove), 0);
        onNotify = nullptr;
        EXPECT_EQ(Get(CTL_LIST_MSG_GET_ROWS), 4);
        EXPECT_EQ(SelectedText(), c.after);
        FrameDestroy(list);
    }
    // Moving rows: the selection follows its item.
    MakeList(0, 100);
    Add({u"A", u"B", u"C", u"D", u"E"});
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, 2, 0);
    const CtlListMove moves[] = {{0, 4}, {4, 0}, {1, 3}, {3, 1}, {2, 2}};
    for (const CtlListMove& m : moves) {
        FrameSendMessage(list, CTL_LIST_MSG_MOVE, reinterpret_cast<uintptr_t>(&m), 0);
        EXPECT_EQ(SelectedText(), u"C") << m.from << " to " << m.to;
    }
    EXPECT_EQ(Text(0) + Text(1) + Text(2) + Text(3) + Text(4), u"ABCDE");
}

}  // namespace
