// A dialog built from a form file with real controls working together,
// driven by pointer and key input through a started frame system: the form
// places a grid panel, a scrolling list and a button; the grid's layout
// object places thirty fields in ten rows at three dialog sizes; Tab walks
// the dialog's focus group and wraps; the list of 500 selectable items
// scrolls by its bar, a thumb drag and the wheel, and its selection survives
// a re-sort and removals; the button opens a message box that returns each
// of its results.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/UiCtlInstance.h"

using namespace frtest;

namespace {

constexpr uint32_t kRows = 10, kItems = 500;
constexpr float kMargin = 5, kLabelWidth = 80, kRowGap = 4;
// Child ids: the dialog's panels, the grid's fields, the message box.
enum : uint32_t { kGridId = 1, kListId = 2, kAskId = 3, kBoxId = 50 };
uint32_t LabelId(uint32_t row) { return 10 + row; }
uint32_t ValueId(uint32_t row) { return 30 + row; }
uint32_t FieldId(uint32_t row) { return 50 + row; }

std::u16string RowText(const char16_t* what, uint32_t row) {
    const std::string n = std::to_string(row + 1);
    return what + std::u16string(n.begin(), n.end());
}

// The grid panel: per row a label of exact width on the left, a value
// button on the right and a field button filling what lies between.
class GridPanel : public CCtlDialog {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = CtlDefProc; }
    void OnCreate(Ui::CCtlLayout* l) override {
        l->BeginColumn(3, 0, true)->SetMargins({kMargin, kMargin, kMargin, kMargin});
        for (uint32_t r = 0; r < kRows; ++r) {
            const FrameId label = FrameCreate(frame, 0, LabelId(r), CtlTextProc, 0, nullptr);
            CtlTextSetLiteral(label, RowText(u"Label ", r).c_str());
            const FrameId value = FrameCreate(frame, CTL_STYLE_TAB_STOP, ValueId(r), CtlBtnProc, 0, nullptr);
            CtlBtnSetLiteral(value, RowText(u"V", r).c_str());
            const FrameId field = FrameCreate(frame, CTL_STYLE_TAB_STOP, FieldId(r), CtlBtnProc, 0, nullptr);
            CtlBtnSetLiteral(field, RowText(u"Field ", r).c_str());
            l->BeginRow(3, 0, true);
            l->AddFrame(LabelId(r), 0, 0, true)->SetSize({kLabelWidth, 0}, 2);
            l->AddFrame(ValueId(r), 2, 0, true);
            l->AddFrame(FieldId(r), 3, 0, true);
            l->EndGroup();
            if (r + 1 != kRows) l->AddGap(kRowGap, 0, 0);
        }
        l->EndGroup();
    }
};

struct Heard {
    uint32_t  code;
    uintptr_t value;
    bool operator==(const Heard&) const = default;
};

// What the dialog heard from its message boxes, and what the next one is.
struct DialogState {
    std::vector<Heard> results;
    uint32_t           boxStyle = 0;
    std::vector<uint16_t> boxText;
    FrameId            box = 0;
};
DialogState& D() {
    static DialogState d;
    return d;
}

// The dialog: a focus group whose children are named by the form; its Ask
// button opens a message box, whose results it keeps.
class TestDialog : public CCtlDialog {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = CtlFocusChromeProc; }
    void OnCreate(Ui::CCtlLayout*) override {
        FrameCreate(frame, 0, kGridId, CtlInstance<GridPanel>::Proc, 0, u"Grid");
        const CtlViewContent list{CTL_FRAMELIST_SEL_MOVES, CtlSelFrameListProc, 0};
        FrameCreate(frame, CTL_VIEW_VBAR_RIGHT, kListId, CtlViewProc, reinterpret_cast<uintptr_t>(&list), u"List");
        const FrameId ask = FrameCreate(frame, CTL_STYLE_TAB_STOP, kAskId, CtlBtnProc, 0, u"Ask");
        CtlBtnSetLiteral(ask, u"Ask");
        FrameApplyForm(frame, u"TestDialog");
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg != FRAME_MSG_NOTIFY) return false;
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId == kAskId && n->code == FRAME_NOTIFY_FIRST_USER) {
            D().box = DlgMsg(frame, D().boxStyle, kBoxId, D().boxText.empty() ? nullptr : D().boxText.data());
            const FrameSize s = FrameMeasure(D().box, {0, 0});
            FrameSetRect(D().box, {60, 40}, s);
        } else if (n->childId == kBoxId && n->code >= FRAME_NOTIFY_FIRST_USER) {
            D().results.push_back({n->code, n->wparam});
        }
        return false;
    }
};

class TestDialogTest : public CycleTest {
protected:
    FrameId dialog = 0, grid = 0, view = 0, list = 0, ask = 0;
    float itemHeight = 0;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        D() = DialogState{};
        TextStub::Bind();
        // A private copy: reading opens lock the file, and test processes
        // run side by side.
        const TestScratch scratch("test-dialog");
        const std::string path =
            TestScratchCopy(scratch, VY_SOURCE_DIR "/Tests/Ui/Controls/test-dialog.ini", "test-dialog.ini");
        ASSERT_TRUE(FrameLoadForms(std::u16string(path.begin(), path.end()).c_str()));
        dialog = FrameCreate(root, 0, 7, CtlInstance<TestDialog>::Proc, 0, nullptr);
        FrameSetRect(dialog, {100, 100}, {600, 400});
        grid = FrameGetChild(dialog, kGridId);
        view = FrameGetChild(dialog, kListId);
        ask = FrameGetChild(dialog, kAskId);
        list = CtlViewGetContent(view);
        ASSERT_TRUE(grid && view && ask && list);
        Tick();
    }
    void TearDown() override {
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFormsReset();
        FrameFontsReset();
        D() = DialogState{};
    }

    static FrameRect Local(FrameId f) {
        FramePoint pos;
        FrameSize  size;
        FrameGetGeometry(f, &pos, &size, nullptr, nullptr);
        return {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    }
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    }
    static void ClickAt(FramePoint p) {
        Move(p.x, p.y);
        Click(0, p.x, p.y);
        Tick();
    }
    static void PressKey(uint32_t code, uint32_t mods = 0) {
        KeyDown(code, mods);
        KeyUp(code, mods);
    }
    static void Settle() {
        for (int i = 0; i < 24; ++i) Tick(16);
    }

    // 500 items "Slot 1" to "Slot 500", added in a scrambled order and then
    // sorted by the natural comparison.
    void FillList() {
        for (uint32_t k = 0; k < kItems; ++k) {
            const uint32_t n = (k * 263) % kItems + 1;  // 263 is prime to 500: every number once
            const FrameId item = CtlFrameListAddItem(list, 0, n, CtlTextSelectableProc, 0);
            ASSERT_NE(item, 0u);
            CtlSet79(item, reinterpret_cast<uintptr_t>(RowText(u"Slot ", n - 1).c_str()));
        }
        CtlFrameListSetSortProc(list, CtlTextSelectableSortProc);
        CtlCmd80(list);
        Tick();
        Tick();
        const FrameRect first = Local(CtlFrameListGetItem(list, 1));
        itemHeight = first.top - first.bottom;
        ASSERT_GT(itemHeight, 0);
        CtlViewSetLineStep(view, uint32_t(itemHeight));
    }
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> out;
        uint32_t id = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, nullptr, &id);
        while (id && out.size() <= kItems) {
            out.push_back(id);
            uint32_t next = 0;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, nullptr, &next);
            id = next;
        }
        return out;
    }
    CtlViewScrollState V() const {
        CtlViewScrollState s{};
        CtlViewGetVScroll(&s, view);
        return s;
    }
    FrameId VBar() const { return FrameGetChild(view, CTL_VIEW_CHILD_VBAR); }
    // The item under a point of the screen, by the items' rectangles.
    uint32_t ItemAt(FramePoint p) const {
        for (uint32_t id : Order()) {
            const FrameRect r = FrameGetOuterRect(CtlFrameListGetItem(list, id));
            if (p.x >= r.left && p.x < r.right && p.y >= r.bottom && p.y < r.top) return id;
        }
        return 0;
    }
    uint32_t Selected() const {
        uint32_t id = 0;
        return CtlFrameListGetSelection(list, &id) ? id : 0;
    }
    // A point a little below the top of the view's client area, left of the bar.
    FramePoint NearTop() const {
        const FrameRect v = FrameGetOuterRect(view);
        return {v.left + 20, v.top - itemHeight / 2};
    }
};

TEST_F(TestDialogTest, TheLayoutObjectPlacesThirtyFieldsInRowsAndColumnsAtThreeSizes) {
    for (const FrameSize size : {FrameSize{600, 400}, FrameSize{820, 560}, FrameSize{640, 700}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        FrameSetSize(dialog, size);
        Tick();
        Tick();
        // The form keeps the grid 10 from the left, top and 210 from the
        // right, 60 from the bottom; the list 190 wide at the right.
        const FrameRect g = Local(grid), l = Local(view), a = Local(ask);
        EXPECT_EQ((std::vector<float>{g.left, g.bottom, g.right, g.top}),
                  (std::vector<float>{10, 60, size.width - 210, size.height - 10}));
        EXPECT_EQ((std::vector<float>{l.left, l.bottom, l.right, l.top}),
                  (std::vector<float>{size.width - 200, 60, size.width - 10, size.height - 10}));
        EXPECT_EQ((std::vector<float>{a.left, a.bottom, a.right, a.top}),
                  (std::vector<float>{size.width - 110, 15, size.width - 10, 45}));
        const float W = g.right - g.left, H = g.top - g.bottom;
        float top = H - kMargin;
        for (uint32_t r = 0; r < kRows; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            const FrameId lf = FrameGetChild(grid, LabelId(r)), vf = FrameGetChild(grid, ValueId(r)),
                          ff = FrameGetChild(grid, FieldId(r));
            const FrameRect lr = Local(lf), vr = Local(vf), fr = Local(ff);
            float rowHeight = 0;
            for (FrameId f : {lf, vf, ff}) rowHeight = std::max(rowHeight, FrameMeasure(f, {0, 0}).height);
            EXPECT_EQ(lr.left, kMargin);
            EXPECT_EQ(lr.right, kMargin + kLabelWidth);
            EXPECT_EQ(vr.right, W - kMargin);
            EXPECT_NEAR(vr.right - vr.left, FrameMeasure(vf, {0, 0}).width, 1e-3);
            EXPECT_EQ(fr.left, lr.right);
            EXPECT_EQ(fr.right, vr.left);
            for (const FrameRect& c : {lr, vr, fr}) EXPECT_EQ(c.top, top);
            top -= rowHeight + kRowGap;
        }
        EXPECT_GT(top, 0);  // ten rows fit at each size
    }
}

TEST_F(TestDialogTest, TabWalksTheDialogsFocusGroupInChildOrderAndWraps) {
    // The tab stops in child order: each row's value then field, then Ask.
    std::vector<FrameId> stops;
    for (uint32_t r = 0; r < kRows; ++r) {
        stops.push_back(FrameGetChild(grid, ValueId(r)));
        stops.push_back(FrameGetChild(grid, FieldId(r)));
    }
    stops.push_back(ask);
    // A click on the dialog's empty area gives the focus to its first stop.
    ClickAt({100 + 300, 100 + 50});
    ASSERT_EQ(FrameGetFocus(), stops[0]);
    for (size_t i = 1; i <= stops.size(); ++i) {
        PressKey(CTL_KEY_TAB);
        EXPECT_EQ(FrameGetFocus(), stops[i % stops.size()]) << "after " << i << " tabs";
    }
    // Shift+Tab walks back across the wrap.
    PressKey(CTL_KEY_TAB, CTL_MOD_SHIFT);
    EXPECT_EQ(FrameGetFocus(), stops.back());
    PressKey(CTL_KEY_TAB, CTL_MOD_SHIFT);
    EXPECT_EQ(FrameGetFocus(), stops[stops.size() - 2]);
}

TEST_F(TestDialogTest, TheListScrollsByBarDragAndWheelAndItsSelectionSurvivesAResortAndRemovals) {
    FillList();
    std::vector<uint32_t> sorted(kItems);
    for (uint32_t i = 0; i < kItems; ++i) sorted[i] = i + 1;
    ASSERT_EQ(Order(), sorted);
    ASSERT_NE(VBar(), 0u);
    const CtlViewScrollState start = V();
    EXPECT_EQ(start.position, 0u);
    EXPECT_EQ(float(start.maximum), std::ceil(itemHeight * kItems));
    const FrameRect bar = FrameGetOuterRect(VBar());
    const float barX = (bar.left + bar.right) / 2;

    // Whatever is scrolled, the item drawn at the view's top is the one the
    // position names, and a click there selects it.
    const auto topItemIs = [&](uint32_t position) {
        const uint32_t want = position / uint32_t(itemHeight) + 1;
        EXPECT_EQ(ItemAt(NearTop()), want) << "position " << position;
        ClickAt(NearTop());
        EXPECT_EQ(Selected(), want);
        EXPECT_TRUE(CtlTextSelectableIsHighlighted(CtlFrameListGetItem(list, want)));
    };
    topItemIs(0);

    // The thumb dragged down from just below the decrement arrow.
    Down(0, barX, bar.top - 12 - 8, 1);
    for (int i = 1; i <= 5; ++i) {
        Move(barX, bar.top - 20 - 20.0f * float(i), 1);
        Tick();
    }
    Up(0, barX, bar.top - 120, 0);
    Tick();
    const uint32_t dragged = V().position;
    EXPECT_GT(dragged, 1000u);
    topItemIs(dragged);

    // The increment arrow: one line step, one item.
    Click(0, barX, bar.bottom + 5);
    Settle();
    EXPECT_EQ(V().position, dragged + uint32_t(itemHeight));
    topItemIs(V().position);

    // Two wheel notches towards the user: two more.
    const uint32_t before = V().position;
    const FramePoint inside = NearTop();
    Mouse(FRAME_EVT_MOUSE_WHEEL, uint32_t(-1), inside.x, inside.y - 40, 0);
    Settle();
    Mouse(FRAME_EVT_MOUSE_WHEEL, uint32_t(-1), inside.x, inside.y - 40, 0);
    Settle();
    EXPECT_EQ(V().position, before + 2 * uint32_t(itemHeight));
    topItemIs(V().position);
    const uint32_t chosen = Selected();
    ASSERT_NE(chosen, 0u);

    // A re-sort into the opposite order keeps the selected item.
    for (uint32_t id = 1; id <= kItems; ++id)
        CtlSet79(CtlFrameListGetItem(list, id), reinterpret_cast<uintptr_t>(RowText(u"Slot ", kItems - id).c_str()));
    CtlCmd80(list);
    Tick();
    std::vector<uint32_t> reversed(sorted.rbegin(), sorted.rend());
    EXPECT_EQ(Order(), reversed);
    EXPECT_EQ(Selected(), chosen);
    EXPECT_TRUE(CtlTextSelectableIsHighlighted(CtlFrameListGetItem(list, chosen)));

    // Removing other items keeps it; removing it moves the selection to a
    // neighbour, which is highlighted.
    CtlFrameListRemoveItem(list, kItems);
    CtlFrameListRemoveItem(list, chosen == 1 ? 2 : 1);
    Tick();
    EXPECT_EQ(Selected(), chosen);
    EXPECT_EQ(Order().size(), kItems - 2);
    CtlFrameListRemoveItem(list, chosen);
    Tick();
    const uint32_t moved = Selected();
    EXPECT_NE(moved, 0u);
    EXPECT_NE(moved, chosen);
    EXPECT_TRUE(moved == chosen - 1 || moved == chosen + 1) << moved;
    EXPECT_TRUE(CtlTextSelectableIsHighlighted(CtlFrameListGetItem(list, moved)));
    // The content shrank by three items; the range follows.
    Tick();
    EXPECT_EQ(float(V().maximum), std::ceil(itemHeight * (kItems - 3)));
}

TEST_F(TestDialogTest, TheAskButtonOpensAMessageBoxThatReturnsEachOfItsResults) {
    struct Case {
        uint32_t style;
        uint32_t press;  // child id of the box to click
        Heard    result;
    };
    const Case cases[] = {
        {0x1000, 2, {7, 0}},    {0x8000, 5, {10, 0}},  {0x9000, 2, {7, 0}},   {0x9000, 5, {10, 0}},
        {0x14000, 4, {9, 0}},   {0x14000, 6, {11, 0}}, {0x15000, 2, {7, 0}},  {0x15000, 4, {9, 0}},
        {0x15000, 6, {11, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + " button " + std::to_string(c.press));
        D().results.clear();
        D().boxStyle = c.style;
        ClickAt(Centre(ask));
        ASSERT_TRUE(FrameIsValid(D().box));
        Tick();
        ClickAt(Centre(FrameGetChild(D().box, c.press)));
        EXPECT_EQ(D().results, (std::vector<Heard>{c.result}));
        EXPECT_FALSE(FrameIsValid(D().box));
    }
    // The check box reports each change and stays; its state comes back.
    D().results.clear();
    D().boxStyle = 0x1000 | DLG_MSG_CHECKBOX;
    ClickAt(Centre(ask));
    Tick();
    const FrameId box = D().box;
    ClickAt(Centre(FrameGetChild(box, DLG_MSG_CHILD_CHECK)));
    EXPECT_EQ(CtlGet71(box), 1u);
    ClickAt(Centre(FrameGetChild(box, DLG_MSG_CHILD_CHECK)));
    EXPECT_EQ(CtlGet71(box), 0u);
    EXPECT_EQ(D().results, (std::vector<Heard>{{8, 1}, {8, 0}}));
    ASSERT_TRUE(FrameIsValid(box));
    ClickAt(Centre(FrameGetChild(box, 2)));
    EXPECT_FALSE(FrameIsValid(box));
    // A link of the message gives its value.
    D().results.clear();
    D().boxStyle = 0x8000;
    const std::u16string message = u"Read <a=42>the rules</a> first.";
    D().boxText.assign(message.begin(), message.end());
    D().boxText.push_back(0);
    ClickAt(Centre(ask));
    TextStub::CompleteAll();
    Tick();
    Tick();
    const FrameId text = CtlViewGetContent(FrameGetChild(D().box, DLG_MSG_CHILD_TEXT));
    FrameId link = 0;
    for (FrameId k = FrameEnumChild(text, FRAME_REL_FIRST, 0); k; k = FrameEnumChild(text, FRAME_REL_NEXT, k))
        if (FrameGetChildId(k) == 2) link = k;
    ASSERT_NE(link, 0u);
    ClickAt(Centre(link));
    EXPECT_EQ(D().results, (std::vector<Heard>{{DLG_MSG_RESULT_LINK, 42}}));
    EXPECT_FALSE(FrameIsValid(D().box));
}

}  // namespace
