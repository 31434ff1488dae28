// The column list's controller: rows, cells, selection and scrolling, and
// the geometry of measuring, placing, hit-testing and drawing the rows.
#include "Engine/Controls/CtlList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"

namespace {

constexpr uint32_t kBarChild = 0;
// Draw rebuilds and hands over cell models only in a pass whose layer mask has this bit, 1 << 6,
// set.
constexpr uint32_t kCellLayer = 6;
constexpr uint32_t kSelectionElement = 1;
// Bits of Cell::state. They are independent: a scrolled cell loses its models but keeps its
// measured size, while Reset clears both bits.
constexpr uint32_t kStateModels = 1, kStateMeasured = 2;
// Units of height by which a sum of rows may exceed the content. The page count uses the tiny one,
// which absorbs float rounding; the drawn count uses the larger. With a content height of 100 and
// rows adding up to 100.2, the last row is drawn but not counted into the page.
constexpr float    kFitSlack = 0.00001f, kVisibleSlack = 0.25f;

// Key codes of message 30.
constexpr uint32_t kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30, kKeyUp = 31;

// Cookies of the texts of every column list.
uint32_t g_cookies = 0;

// One cell of a row. It owns the handles in `models` and closes them itself. The geometry is a
// cache: w and h hold while kStateMeasured is set, x and y date from the last content pass, and
// the models fit only the position in modelX and modelY.
struct Cell {
    float x = 0, y = 0;        // lower left corner inside the list
    float w = 0, h = 0;        // measured width, row height
    float hitH = 0;
    uint32_t state = 0;
    std::vector<HandleRecord*> models;
    float modelX = 0, modelY = 0;  // where the models were built
    uint32_t flags = 0, value = 0, colour = 0, drawFlags = 0, parts = 0;
    uint32_t cookie = 0;
    bool     hasText = false, pending = false;
    std::u16string encoded, decoded;
    std::vector<uint8_t>  data;
    std::vector<uint32_t> icons;

    ~Cell() { DropModels(); }
    // Clears the models bit along with the handles, so the next content pass calls DrawCell again
    // instead of handing over an empty list.
    void DropModels() {
        for (HandleRecord* m : models) HandleClose(m);
        models.clear();
        state &= ~kStateModels;
    }
    // To be called whenever something that affects the size or look of the cell changes. The text,
    // flags and other contents stay; the next RowHeight measures again and the next Draw builds
    // again.
    void Reset() {
        DropModels();
        state = 0;
    }
};
using Row = std::vector<std::unique_ptr<Cell>>;

// The state behind one list frame; CtlListProc finds it through the frame's user data. Place
// settles the content size, the page and the scroll bar, Draw then positions the cells and counts
// the visible rows, and HitTest relies on what Draw left behind. Row indices count the header as
// row 0, whereas `first` counts data rows alone, so the two differ by FirstData(). Changes to rows
// go through the free functions below, which keep selection, hover and scrolling in step.
class CList {
public:
    explicit CList(FrameId f) : frame(f) {}
    virtual ~CList() {
        if (images) HandleClose(images);
    }
    // These two are the points where COwnerList differs. MeasureCell must not rely on c->w or
    // c->h, because RowHeight calls it to find them; DrawCell runs after both are set.
    virtual void DrawCell(uint32_t row, uint32_t column, Cell* c, bool selected);
    virtual FrameSize MeasureCell(uint32_t row, uint32_t column, const Cell* c, FrameSize available);

    FrameId  frame;
    FrameSize placed{0, 0}, content{0, 0};
    HFrameImageList images = nullptr;
    // Data rows that fit when the list is scrolled to its end, at least 1. The header is not
    // counted, unlike in `visible`.
    uint32_t page = 1;
    // Number of data rows scrolled off the start, 0 or more; Clamp keeps it in range. With a
    // header and first = 2, the rows shown are 0, 3, 4 and so on.
    int32_t  first = 0;
    std::vector<Row> rows;
    float    barWidth = 0;
    int32_t  selected = -1;
    CtlListCellRef hover{-1, -1};
    // Rows shown by the last content pass, header included. It is 0 after a scroll until the next
    // pass, and in that time HitTest finds nothing.
    uint32_t visible = 0;
    // Share of the content width given to each column, fixed at creation. Multiplied by
    // content.width it gives the column in units, without the column gap.
    std::vector<float> widths;
    bool     placedOnce = false;
    // The cells the last content pass drew: the only ones that can hold
    // models while their row is not shown. A cell leaves it before it is
    // deleted.
    std::vector<Cell*> drawn;

    // Matches by address. Cells live on the heap behind unique_ptr, so moving or sorting rows
    // keeps the pointers in `drawn` valid; only destroying cells calls for this.
    void Forget(const Row& row) {
        for (const auto& c : row) drawn.erase(std::remove(drawn.begin(), drawn.end(), c.get()), drawn.end());
    }

    uint32_t Style() const { return FrameTestStyle(frame, 0xFFFFFFFFu); }
    bool Header() const { return Style() & CTL_LIST_HEADER; }
    bool BottomUp() const { return Style() & CTL_LIST_BOTTOM_UP; }
    uint32_t Columns() const { return uint32_t(widths.size()); }
    int32_t Count() const { return int32_t(rows.size()); }
    int32_t FirstData() const { return Header() ? 1 : 0; }
    int32_t DataRows() const { return Count() - FirstData(); }
    FrameId Bar() const { return FrameGetChild(frame, kBarChild); }
    // The record starts zeroed and the message fills it in. CtlListProc has no case for this
    // message, so it travels on to the next handler, and whatever nobody sets stays 0.
    CtlListMetrics Metrics() const {
        CtlListMetrics m{};
        FrameSendMessage(frame, CTL_LIST_MSG_METRICS, 0, reinterpret_cast<uintptr_t>(&m));
        return m;
    }
    bool Exists(int32_t r) const { return r >= 0 && r < Count(); }
    // Also answers for -1 and out-of-range rows, so callers need no check of their own. The flag
    // of column 0 decides for the whole row.
    bool Selectable(int32_t r) const {
        if (!Exists(r) || (Header() && r == 0) || (Style() & CTL_LIST_NO_SELECTION)) return false;
        const Row& row = rows[size_t(r)];
        return row.empty() || !(row[0]->flags & CTL_LIST_CELL_UNSELECTABLE);
    }
    void Redraw() { FrameInvalidate(frame); }
    void ResetRow(int32_t r) {
        for (auto& c : rows[size_t(r)]) c->Reset();
    }
    void ResetAll() {
        for (int32_t r = 0; r < Count(); ++r) ResetRow(r);
    }
    void Notify(uint32_t code, uintptr_t value) { FrameNotifyParent(frame, code, value, 0); }
    // Notifications carry points in the parent's coordinates; a frame without a parent keeps its
    // own.
    FramePoint ToParent(FramePoint p) const {
        const FrameId parent = FrameGetParent(frame);
        return parent ? FrameMapPoint(frame, p, parent) : p;
    }

    // ---- geometry
    float RowHeight(int32_t r, const CtlListMetrics& m) {
        // Measures the cells that lack a valid size, then gives the whole row the height of its
        // tallest cell. The result depends on content.width, so whoever changes that width must
        // reset the cells first, as Place does.
        Row& row = rows[size_t(r)];
        float h = 0;
        for (uint32_t k = 0; k < row.size(); ++k) {
            Cell* c = row[k].get();
            if (!(c->state & kStateMeasured)) {
                const FrameSize s = MeasureCell(uint32_t(r), k, c, {widths[k] * content.width, content.height});
                c->w = s.width;
                c->h = s.height;
                c->state |= kStateMeasured;
            }
            h = std::max(h, c->h);
        }
        for (auto& c : row) {
            c->h = h;
            // The hit area of later rows reaches over the gap, so the pointer does not fall
            // between rows. Row 0 gets no such extension.
            c->hitH = r == 0 ? h : h + m.rowGap;
        }
        return h;
    }
    int32_t ShownStart() const { return first + FirstData(); }
    void ComputePage() {
        // Counts from the last row backwards how many data rows fit below the header, since that
        // is the number visible at the scroll end. With a content height of 50, rows of 20 and no
        // gaps, two rows reach 40 and a third would reach 60, so the page is 2.
        const CtlListMetrics m = Metrics();
        float sum = Header() && Count() > 0 ? RowHeight(0, m) : 0;
        uint32_t n = 0;
        for (int32_t r = Count() - 1; r >= FirstData(); --r) {
            sum += RowHeight(r, m) + (r != ShownStart() ? m.rowGap : 0);
            if (sum > content.height + kFitSlack) break;
            ++n;
        }
        // A single row taller than the content still counts as a page, which keeps the last row
        // reachable in Clamp.
        n = std::max(n, 1u);
        // The bar hears of changes only; Create therefore passes the initial page itself.
        if (n != page) {
            page = n;
            if (FrameId bar = Bar()) CtlSet77(bar, page);
        }
    }
    void ComputeVisible(const CtlListMetrics& m) {
        // Walks forward from the first shown row and counts the header too. A gap is added before
        // every row but the first one counted.
        float sum = 0;
        uint32_t n = 0;
        if (Header() && Count() > 0) {
            sum = RowHeight(0, m);
            n = 1;
        }
        for (int32_t r = ShownStart(); r < Count(); ++r) {
            sum += RowHeight(r, m) + (n ? m.rowGap : 0);
            if (sum > content.height + kVisibleSlack) break;
            ++n;
        }
        visible = n;
    }
    void SetBarPosition() {
        FrameId bar = Bar();
        if (!bar) return;
        // A bottom-up list runs against the bar, so the position is mirrored: with 20 rows and a
        // page of 5, first = 0 becomes 15 and first = 15 becomes 0.
        const int64_t p = BottomUp() ? std::max<int64_t>(int64_t(Count()) - page - first, 0) : first;
        CtlSet78(bar, uintptr_t(p));
    }
    void SetBarRange() {
        FrameId bar = Bar();
        if (!bar) return;
        // The range covers the data rows, 0 to 19 for 20 of them, and collapses to 0..0 when there
        // are none.
        CtlScrollRange range{0, uint32_t(std::max(DataRows() - 1, 0))};
        CtlSet79(bar, reinterpret_cast<uintptr_t>(&range));
        // The mirrored position is derived from the row count, so it changes with the range even
        // when `first` does not.
        if (BottomUp()) SetBarPosition();
    }
    void Clamp(int64_t wanted) {
        // The largest start still fills a whole page: 21 rows with a header and a page of 5 give
        // 21 - 5 - 1 = 15, which shows rows 16 to 20. The lower bound comes second, so a list
        // shorter than its page ends at 0. The 64-bit type lets callers pass sums that go beyond
        // either end.
        int64_t f = std::min<int64_t>(wanted, int64_t(Count()) - page - FirstData());
        f = std::max<int64_t>(f, 0);
        if (int32_t(f) == first) return;
        first = int32_t(f);
        // The old count belongs to the old start, and first + visible could pass the last row,
        // which HitTest asserts against.
        visible = 0;
        Redraw();
        SetBarPosition();
    }
    void ScrollIntoView(int32_t r) {
        const int32_t v = int32_t(visible);
        // Without a current count there is nothing to compare with. That is the case before the
        // first content pass and between a scroll and the pass that follows it.
        if (v == 0) return;
        int64_t f = first;
        if (r < first) f = r;
        else if (r >= first + v) f = int64_t(r) + 1 - v;
        Clamp(f);
    }

    // ---- selection
    void SetSelection(int32_t r, bool notify) {
        // A row that cannot be selected clears the selection instead of leaving the old one.
        if (!Selectable(r)) r = -1;
        if (r != selected) {
            // Selected text is drawn through a different message, so the models of both the old
            // and the new row are out of date and must be built again.
            if (Exists(selected)) ResetRow(selected);
            selected = r;
            if (r >= 0) {
                ResetRow(r);
                ScrollIntoView(r);
            }
            Redraw();
        }
        // Sent even when the selection stays the same, so a click on the selected row or a key
        // press at the end of the list still reaches the parent. The handler may destroy the
        // frame; callers that go on afterwards must check FrameIsValid.
        if (notify) Notify(CTL_LIST_SELECTED, uintptr_t(intptr_t(selected)));
    }

    // ---- hit test: the header row, then the rows shown
    CtlListCellRef HitTest(float x, float y) const {
        CtlListCellRef hit{-1, -1};
        // Guards the rule that the rows counted as shown exist. Code that removes rows has to
        // lower `visible` along with them, as RemoveRow does. The logged ids lead from this frame
        // up to the root, for example ",3,7" for child 3 of a frame with id 7.
        if (first + int64_t(visible) > Count()) {
            std::u16string ids;
            for (FrameId f = frame; f; f = FrameGetParent(f)) {
                char16_t part[16];
                StrPrintf(part, 16, u",%d", int32_t(FrameGetChildId(f)));
                ids += part;
            }
            LogMsg(LOG_LEVEL_ERROR, u"Field out of bounds %s", ids.c_str());
            ASSERT(!"Field out of bounds");
        }
        auto test = [&](int32_t r) {
            const Row& row = rows[size_t(r)];
            for (uint32_t k = 0; k < row.size(); ++k) {
                const Cell* c = row[k].get();
                // Tests the full column width, not the measured c->w, so the empty space beside a
                // short text hits as well. Both ranges exclude their upper edge, so a shared edge
                // belongs to one cell; the column gap belongs to none.
                if (x >= c->x && x < c->x + widths[k] * content.width && y >= c->y && y < c->y + c->hitH) {
                    hit = {r, int32_t(k)};
                    return true;
                }
            }
            return false;
        };
        // Counts the rows tried, header included, in the same order in which Draw lists them.
        uint32_t n = 0;
        if (Header() && Count() > 0 && visible > 0) {
            if (test(0)) return hit;
            n = 1;
        }
        for (int32_t r = ShownStart(); r < Count() && n < visible; ++r, ++n)
            if (test(r)) return hit;
        return hit;
    }
    const Cell* CellAt(CtlListCellRef ref) const {
        if (!Exists(ref.row) || ref.column < 0 || size_t(ref.column) >= rows[size_t(ref.row)].size()) return nullptr;
        return rows[size_t(ref.row)][size_t(ref.column)].get();
    }
};

// ---------------------------------------------------------------- cells
void QueueText(CList* l, Cell* c) {
    // Decoding is answered by a message carrying the cookie. A fresh cookie for every request
    // means that a late answer to an older text matches no cell and is ignored by OnDecoded.
    c->cookie = ++g_cookies;
    c->pending = true;
    c->decoded.clear();
    FrameDecodeText(l->frame, reinterpret_cast<const uint16_t*>(c->encoded.c_str()), c->cookie);
}

// Keeps the encoded form beside the decoded one, because a font change queues every text again
// from it. Until the answer arrives the cell counts as pending and is measured and drawn like a
// separator.
void SetText(CList* l, Cell* c, const uint16_t* text) {
    ASSERT(text != nullptr);
    c->encoded.assign(reinterpret_cast<const char16_t*>(text));
    c->hasText = true;
    QueueText(l, c);
}

// Copies the parts a record names into a cell (icons and data only into
// room the cell already has when `grow` is false).
void ApplyParts(CList* l, Cell* c, const CtlListCellRecord& r, bool grow) {
    if (r.parts & CTL_LIST_PART_DATA) {
        ASSERT(r.dataSize == 0 || r.data != nullptr);
        // An update may not exceed the current size, and a shorter one lowers that limit: a cell
        // added with 8 bytes and updated with 4 accepts at most 4 from then on. The icons follow
        // the same rule.
        ASSERT(grow || r.dataSize <= c->data.size());
        const auto* b = static_cast<const uint8_t*>(r.data);
        c->data.assign(b, b + r.dataSize);
    }
    if (r.parts & CTL_LIST_PART_FLAGS) c->flags = r.flags;
    if (r.parts & CTL_LIST_PART_ICONS) {
        ASSERT(r.iconCount == 0 || r.icons != nullptr);
        ASSERT(grow || r.iconCount <= c->icons.size());
        c->icons.assign(r.icons, r.icons + r.iconCount);
    }
    if (r.parts & CTL_LIST_PART_VALUE) c->value = r.value;
    if (r.parts & CTL_LIST_PART_COLOUR) {
        c->colour = r.colour;
        c->drawFlags = r.drawFlags;
    }
    // The parts are replaced, not merged. DrawCell looks at the colour bit here, so after an
    // update without that part the cell is drawn with the standard text messages again, although
    // c->colour keeps its value. The insert bit concerns the placing of a row and is not kept.
    c->parts = r.parts & ~CTL_LIST_PART_INSERT;
    if (r.parts & CTL_LIST_PART_TEXT) SetText(l, c, r.text);
}

// A cell without decoded text takes 3 units of height and no width. For the others, each icon
// takes a square of one font height left of the text: two icons at height 12 leave the text the
// available width less 24, and those 24 are added back to the result. The height is at least one
// font height, so the icons fit.
FrameSize CList::MeasureCell(uint32_t, uint32_t, const Cell* c, FrameSize available) {
    if (!c->hasText || c->pending) return {0, 3};
    const float font = FrameGetFontHeight(frame);
    const float indent = float(c->icons.size()) * font;
    const FrameRect rect{0, 0, std::max(available.width - indent, 0.0f), available.height};
    const uint32_t layout = (c->flags & CTL_LIST_CELL_LAYOUT16) ? 16 : 0;
    const FrameSize s = FrameMeasureText(frame, c->decoded.c_str(), uint32_t(-1), rect, layout, -1, 0, nullptr);
    return {s.width + indent, std::max(s.height, font)};
}

void CList::DrawCell(uint32_t, uint32_t, Cell* c, bool selected) {
    const FrameRect rect{c->x, c->y, c->x + c->w, c->y + c->h};
    // Collects the text models in a local list; their handles pass to the cell at the end, and the
    // cell closes them in DropModels.
    FrameModelList models(8);
    if (c->hasText && !c->pending) {
        const float font = FrameGetFontHeight(frame);
        const float indent = float(c->icons.size()) * font;
        // The right edge is held at or beyond the left one, so icons wider than the cell cannot
        // turn the rectangle inside out.
        const FrameRect textRect{rect.left + indent, rect.bottom, std::max(rect.right, rect.left + indent), rect.top};
        const uint32_t layout = (c->flags & CTL_LIST_CELL_LAYOUT16) ? 16 : 0;
        if (c->parts & CTL_LIST_PART_COLOUR) {
            FrameAddText(frame, c->decoded.c_str(), uint32_t(-1), textRect, layout, -1, c->drawFlags, c->colour,
                         nullptr, &models, kCellLayer);
        } else {
            // Selection wins over the unselectable flag. The text goes out as a message to the
            // list's own frame, so a handler placed before CtlListProc can draw it differently;
            // CtlListProc's own case simply adds the record as it stands.
            const uint32_t msg = selected ? CTL_LIST_MSG_TEXT_SELECTED
                                 : (c->flags & CTL_LIST_CELL_UNSELECTABLE) ? CTL_LIST_MSG_TEXT_UNSELECTABLE
                                                                           : CTL_LIST_MSG_TEXT_NORMAL;
            FrameSendTextDraw(frame, msg, c->decoded.c_str(), uint32_t(-1), textRect, layout, 0, 0, nullptr, &models);
        }
        if (images) {
            float x = rect.left;
            for (uint32_t icon : c->icons) {
                // Icons that would cross the right edge are left out whole, not cut.
                if (x + font > rect.right) break;
                HandleRecord* model = nullptr;
                FrameAddImageListCell(frame, {x, rect.top - font, x + font, rect.top}, images, icon, kCellLayer, &model);
                if (model) c->models.push_back(model);
                x += font;
            }
        }
    } else {
        // A separator row, and a row whose text is still being decoded.
        HGrMaterial material = GrBuildColorMaterial(0xFF000000u, 992, 0);
        HandleRecord* model = nullptr;
        FrameAddImage(frame, {rect.left, rect.bottom + 1, rect.right, rect.bottom + 2}, material, {1, 1}, {0, 0},
                      kCellLayer, &model);
        // The material handle was made for this one call and is closed once the image has been
        // added.
        HandleClose(material);
        if (model) c->models.push_back(model);
    }
    for (uint32_t i = 0; i < models.count; ++i) c->models.push_back(models.data[i]);
    ArrayDestroy(&models);
}

// The variant whose parent measures and draws every cell.
class COwnerList final : public CList {
public:
    using CList::CList;
    void DrawCell(uint32_t row, uint32_t column, Cell* c, bool) override {
        FrameModelList models(8);
        // The rectangle is local to the cell, starting at 0,0, unlike the list coordinates in
        // CList::DrawCell. The record lives on the stack, so it and the model list are valid only
        // during the notification. The parent is not told whether the row is selected.
        CtlListOwnerDraw d{int32_t(row), int32_t(column), {0, 0, c->w, c->h}, &models, c->value};
        Notify(CTL_LIST_DRAW_CELL, reinterpret_cast<uintptr_t>(&d));
        for (uint32_t i = 0; i < models.count; ++i) c->models.push_back(models.data[i]);
        ArrayDestroy(&models);
    }
    FrameSize MeasureCell(uint32_t row, uint32_t column, const Cell*, FrameSize available) override {
        // The size stays 0 by 0 if the parent does not answer.
        FrameSize out{0, 0};
        CtlListOwnerMeasure m{int32_t(row), int32_t(column), available, &out};
        Notify(CTL_LIST_MEASURE_CELL, reinterpret_cast<uintptr_t>(&m));
        return out;
    }
};

// Valid only between FRAME_MSG_CREATE, which stores the pointer, and FRAME_MSG_DESTROY, which
// clears it.
CList* Get(const FrameMsgRecord* rec) {
    ASSERT(rec->userData && *rec->userData);
    return reinterpret_cast<CList*>(*rec->userData);
}

// ---------------------------------------------------------------- rows
void AddRow(CList* l, CtlListCellRecord* records) {
    // `records` must hold one entry per column.
    ASSERT(records != nullptr);
    const int32_t count = l->Count();
    int32_t at = count;
    // Only the first record decides on the position, and only for an existing row; anything else
    // appends. With 5 rows, row 2 inserts before the present row 2, while row 5 or -1 adds at the
    // end.
    if ((records[0].parts & CTL_LIST_PART_INSERT) && records[0].row >= 0 && records[0].row < count)
        at = records[0].row;
    // Nothing may go in front of the header. The header itself passes because it is added while
    // the list is still empty.
    ASSERT(!(l->Header() && count > 0 && at == 0));
    Row row;
    for (uint32_t k = 0; k < l->Columns(); ++k) {
        auto c = std::make_unique<Cell>();
        // The position is written back, so the caller can read from its own records where the row
        // went.
        records[k].row = at;
        records[k].column = k;
        ApplyParts(l, c.get(), records[k], true);
        row.push_back(std::move(c));
    }
    l->rows.insert(l->rows.begin() + at, std::move(row));
    l->hover = {-1, -1};
    // Keeps the selection on the same item after the rows from `at` on moved down by one. A
    // selection of -1 is below any `at` and stays.
    if (l->selected >= at) ++l->selected;
    // The placement counts the page and decides on the scroll bar again.
    FrameInvalidateLayout(l->frame);
    FrameUpdateLayout(l->frame);
    l->Redraw();
    l->SetBarRange();
}

// Removes the row before telling the parent, so the index it receives refers to the state before
// the deletion. The handler may destroy the list; the caller has to check before it touches `l`
// again.
void DeleteRowCells(CList* l, int32_t r) {
    const bool had = !l->rows[size_t(r)].empty();
    l->Forget(l->rows[size_t(r)]);
    l->rows.erase(l->rows.begin() + r);
    if (had) l->Notify(CTL_LIST_ROW_DELETED, uintptr_t(r));
}

// The selection after the selected row n went: the row now at n, else the
// nearest selectable row before it, else after it.
int32_t Successor(const CList* l, int32_t n) {
    // Runs after the row has been erased, so n already names the row that followed it. If the last
    // of five rows went, n = 4 is cut to 3. In an empty list start is -1, neither loop runs and
    // the result is -1.
    int32_t start = std::min(n, l->Count() - 1);
    if (l->Selectable(start)) return start;
    for (int32_t r = start - 1; r >= 0; --r)
        if (l->Selectable(r)) return r;
    for (int32_t r = start + 1; r < l->Count(); ++r)
        if (l->Selectable(r)) return r;
    return -1;
}

// Compares addresses and never looks through `first`, so the pointer may belong to a cell that has
// been deleted in the meantime; the answer is then -1.
int32_t IndexOf(const CList* l, const Cell* first) {
    for (int32_t r = 0; r < l->Count(); ++r)
        if (!l->rows[size_t(r)].empty() && l->rows[size_t(r)][0].get() == first) return r;
    return -1;
}

void RemoveRow(CList* l, int32_t n) {
    // -1 stands for the selected row. Without a selection n remains -1 and the next check ends the
    // call.
    if (n == -1) n = l->selected;
    if (!l->Exists(n)) return;
    ASSERT(!(l->Header() && n == 0));
    // Copied because a handler of the notifications below may destroy the list, after which `l`
    // must not be read.
    const FrameId frame = l->frame;
    l->hover = {-1, -1};
    // Everything is settled before the parent hears of the deletion, and the
    // row that inherits the selection is remembered by identity: a handler
    // that removes or adds rows from inside the notification leaves the
    // selection on the item it belongs to.
    Row gone = std::move(l->rows[size_t(n)]);
    l->Forget(gone);
    l->rows.erase(l->rows.begin() + n);
    // The rows shown are counted again on the next content pass; until then
    // a hit test must not reach past the last row.
    l->visible = uint32_t(std::min<int64_t>(l->visible, std::max<int64_t>(l->Count() - l->first, 0)));
    // Has to be read before the selection is adjusted below.
    const bool wasSelected = n == l->selected;
    const Cell* heir = nullptr;
    if (l->selected > n) {
        --l->selected;
    } else if (wasSelected) {
        l->selected = -1;
        const int32_t s = Successor(l, n);
        if (s >= 0) heir = l->rows[size_t(s)][0].get();
    }
    // With fewer rows the old start may lie beyond the last full page.
    l->Clamp(l->first);
    const bool had = !gone.empty();
    // The cells and their models are released before the parent hears of the deletion.
    gone.clear();
    if (had) l->Notify(CTL_LIST_ROW_DELETED, uintptr_t(n));
    if (!FrameIsValid(frame)) return;
    // A selection the handler made itself is left alone.
    if (wasSelected && l->selected == -1) {
        int32_t s = heir ? IndexOf(l, heir) : -1;
        // The heir was removed by the handler as well, so the search is repeated around the old
        // position. If nothing can be selected, s is -1 and the parent is told exactly that.
        if (s < 0 && heir) s = Successor(l, std::min(n, l->Count() - 1));
        l->SetSelection(s, true);
        if (!FrameIsValid(frame)) return;
    }
    FrameInvalidateLayout(frame);
    FrameUpdateLayout(frame);
    l->Redraw();
    l->SetBarRange();
}

void ClearRows(CList* l) {
    const FrameId frame = l->frame;
    // Selection and hover are dropped before the first notification, so handlers do not meet
    // indices of rows already gone. The parent gets no separate notice of the lost selection.
    l->selected = -1;
    l->hover = {-1, -1};
    // Goes from the end towards the start, so the index in each notification is still the row's
    // original one. The header row, if there is one, stays.
    for (int32_t r = l->Count() - 1; r >= l->FirstData(); --r) {
        if (r >= l->Count()) continue;  // a handler removed more
        DeleteRowCells(l, r);
        if (!FrameIsValid(frame)) return;
    }
    l->visible = 0;
    l->ResetAll();
    FrameInvalidateLayout(frame);
    FrameUpdateLayout(frame);
    l->Redraw();
    l->SetBarRange();
    l->ComputePage();
}

void MoveRow(CList* l, const CtlListMove& m) {
    // `to` is the index the row has afterwards, since the insertion follows the removal. In A B C
    // D E, moving 1 to 3 gives A C D B E.
    ASSERT(l->Exists(m.from) && l->Exists(m.to));
    ASSERT(!(l->Header() && (m.from == 0 || m.to == 0)));
    if (m.from == m.to) return;
    Row row = std::move(l->rows[size_t(m.from)]);
    l->rows.erase(l->rows.begin() + m.from);
    l->rows.insert(l->rows.begin() + m.to, std::move(row));
    int32_t& s = l->selected;
    // The selection follows its item. For the move from 1 to 3 a selection of 1 becomes 3, while 2
    // and 3 become 1 and 2; moving back from 3 to 1 shifts 1 and 2 up by one instead.
    if (s == m.from) s = m.to;
    else if (m.from < m.to && s > m.from && s <= m.to) --s;
    else if (m.to < m.from && s >= m.to && s < m.from) ++s;
    l->hover = {-1, -1};
    l->ResetAll();
    l->Redraw();
}

// A stable sort of the data rows by one column's cells. Rows keep their
// cells, so what each cell measured and built stays valid; the draw moves
// the models of rows whose place changed.
void SortRows(CList* l, const CtlListSort& s) {
    ASSERT(s.after != nullptr);
    // The list keeps no sort order: rows added later go where their record says until the next
    // sort message.
    ASSERT(s.column < l->Columns());
    static const std::u16string kNone;
    // `text` points into the cell or at the shared empty string. The pointers stay good through
    // the sort, because the keys alone are rearranged and the rows move only afterwards.
    struct Key {
        const std::u16string* text;
        uint32_t              value;
        int32_t               row;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(l->DataRows()));
    for (int32_t r = l->FirstData(); r < l->Count(); ++r) {
        const Row& row = l->rows[size_t(r)];
        const Cell* c = s.column < row.size() ? row[s.column].get() : nullptr;
        // A text still being decoded sorts as empty.
        keys.push_back({c && c->hasText && !c->pending ? &c->decoded : &kNone, c ? c->value : 0, r});
    }
    // a before b when b comes after a.
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        // The callback must return 0 for equal items; std::stable_sort needs a strict order, and
        // equal rows then keep their previous sequence.
        return s.after(b.text->c_str(), b.value, a.text->c_str(), a.value) != 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(l->rows.size());
    for (int32_t r = 0; r < l->FirstData(); ++r) sorted.push_back(std::move(l->rows[size_t(r)]));
    int32_t selected = l->selected;
    for (const Key& k : keys) {
        // `sorted` already holds the header and the rows placed so far, so its size is the new
        // index of this row. With no selection, -1 matches no key.
        if (k.row == l->selected) selected = int32_t(sorted.size());
        sorted.push_back(std::move(l->rows[size_t(k.row)]));
    }
    l->rows = std::move(sorted);
    l->selected = selected;
    l->hover = {-1, -1};
    l->Redraw();
}

Cell* CellOf(CList* l, int32_t row, uint32_t column) {
    ASSERT(l->Exists(row));
    ASSERT(column < l->rows[size_t(row)].size());
    return l->rows[size_t(row)][column].get();
}

// Compares only the parts the record names; a record that names none matches any cell. Text is
// compared in decoded form, so a cell still waiting for its text does not match.
bool Matches(const Cell* c, const CtlListCellRecord& r) {
    if (r.parts & CTL_LIST_PART_TEXT) {
        if (!c->hasText || c->pending || !r.text) return false;
        if (c->decoded != reinterpret_cast<const char16_t*>(r.text)) return false;
    }
    if ((r.parts & CTL_LIST_PART_FLAGS) && c->flags != r.flags) return false;
    if (r.parts & CTL_LIST_PART_ICONS) {
        if (c->icons.size() != r.iconCount) return false;
        if (r.iconCount && !std::equal(c->icons.begin(), c->icons.end(), r.icons)) return false;
    }
    if (r.parts & CTL_LIST_PART_DATA) {
        if (c->data.size() != r.dataSize) return false;
        if (r.dataSize && std::memcmp(c->data.data(), r.data, r.dataSize) != 0) return false;
    }
    if ((r.parts & CTL_LIST_PART_VALUE) && c->value != r.value) return false;
    if ((r.parts & CTL_LIST_PART_COLOUR) && (c->colour != r.colour || c->drawFlags != r.drawFlags)) return false;
    return true;
}

void Find(CList* l, CtlListCellRecord* r) {
    // A list with one column ignores the column in the record, here as in GetCell and SetCell.
    const uint32_t column = l->Columns() == 1 ? 0 : r->column;
    ASSERT(column < l->Columns());
    // Remains -1 when no row matches. The search skips the header and stops at the first match.
    r->row = -1;
    for (int32_t k = l->FirstData(); k < l->Count(); ++k)
        if (Matches(l->rows[size_t(k)][column].get(), *r)) {
            r->row = k;
            return;
        }
}

void GetCell(CList* l, CtlListCellRecord* r) {
    // -1 asks for the selected row. If there is none, or the cell does not exist, the record gets
    // row -1 and its other fields stay as they were.
    const int32_t row = r->row == -1 ? l->selected : r->row;
    const uint32_t column = l->Columns() == 1 ? 0 : r->column;
    if (!l->Exists(row) || column >= l->rows[size_t(row)].size()) {
        r->row = -1;
        return;
    }
    const Cell* c = l->rows[size_t(row)][column].get();
    r->row = row;
    if ((r->parts & CTL_LIST_PART_TEXT) && r->text && r->maxChars) {
        auto* out = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(r->text));
        const std::u16string& t = c->pending ? std::u16string() : c->decoded;
        // maxChars includes the terminator: a buffer of 8 receives at most 7 characters and a 0. A
        // longer text is cut, and a pending one yields an empty string.
        const size_t n = std::min<size_t>(t.size(), r->maxChars - 1);
        std::copy(t.begin(), t.begin() + ptrdiff_t(n), out);
        out[n] = 0;
    }
    if (r->parts & CTL_LIST_PART_FLAGS) r->flags = c->flags;
    if (r->parts & CTL_LIST_PART_ICONS) {
        // iconCount is the room in the caller's array on entry and the number copied on return;
        // dataSize works the same way below.
        const uint32_t n = std::min<uint32_t>(r->iconCount, uint32_t(c->icons.size()));
        if (n) {
            ASSERT(r->icons != nullptr);
            std::copy(c->icons.begin(), c->icons.begin() + n, r->icons);
        }
        r->iconCount = n;
    }
    if (r->parts & CTL_LIST_PART_DATA) {
        const uint32_t n = std::min<uint32_t>(r->dataSize, uint32_t(c->data.size()));
        if (n) {
            ASSERT(r->data != nullptr);
            std::memcpy(r->data, c->data.data(), n);
        }
        r->dataSize = n;
    }
    if (r->parts & CTL_LIST_PART_VALUE) r->value = c->value;
    if (r->parts & CTL_LIST_PART_COLOUR) {
        r->colour = c->colour;
        r->drawFlags = c->drawFlags;
    }
}

void SetCell(CList* l, const CtlListCellRecord& r) {
    // Unlike GetCell, this requires the cell to exist: -1 without a selection fails the assertion
    // in CellOf.
    const int32_t row = r.row == -1 ? l->selected : r.row;
    Cell* c = CellOf(l, row, l->Columns() == 1 ? 0 : r.column);
    ApplyParts(l, c, r, false);
    if (r.parts & CTL_LIST_PART_TEXT) FrameUpdateLayout(l->frame);
    c->Reset();
    l->Redraw();
}

// -1 in either field stands for all rows or all columns. The layout is only marked here, not
// updated at once.
void Remeasure(CList* l, CtlListCellRef ref) {
    if (l->Columns() == 1 && ref.column != -1) ref.column = 0;
    for (int32_t r = 0; r < l->Count(); ++r) {
        if (ref.row != -1 && r != ref.row) continue;
        Row& row = l->rows[size_t(r)];
        for (uint32_t k = 0; k < row.size(); ++k)
            if (ref.column == -1 || int32_t(k) == ref.column) row[k]->Reset();
    }
    FrameInvalidateLayout(l->frame);
    l->Redraw();
}

// ---------------------------------------------------------------- input
void Step(CList* l, bool forward) {
    // Moves to the next selectable row in the given direction, passing over the header and
    // separators that are flagged unselectable. Without a selection, forward begins at row 0 and
    // backward at the last row.
    int32_t r = l->selected;
    if (forward) {
        for (int32_t k = r + 1; k < l->Count(); ++k)
            if (l->Selectable(k)) return l->SetSelection(k, true);
        // There is no wrap-around; at the end the present selection is announced once more.
        if (r >= 0) l->SetSelection(r, true);
        return;
    }
    const int32_t from = r < 0 ? l->Count() : r;
    for (int32_t k = from - 1; k >= 0; --k)
        if (l->Selectable(k)) return l->SetSelection(k, true);
    if (r >= 0) l->SetSelection(r, true);
}

FramePoint InCell(const Cell* c, float x, float y) { return {x - c->x, y - c->y}; }

void OnPress(CList* l, const FrameMouseRecord& m) {
    const CtlListCellRef hit = l->HitTest(m.x, m.y);
    const Cell* c = l->CellAt(hit);
    // A press on the header, on an unselectable row or beside the cells changes nothing and sends
    // nothing.
    if (!c || !l->Selectable(hit.row)) return;
    const FrameId frame = l->frame;
    l->SetSelection(hit.row, true);
    if (!FrameIsValid(frame)) return;
    if (m.button == FRAME_BUTTON_LEFT && m.doubleClick) {
        CtlListClick n{hit.row, hit.column, l->ToParent({m.x, m.y})};
        l->Notify(CTL_LIST_DOUBLE_CLICK, reinterpret_cast<uintptr_t>(&n));
    } else if (m.held == FRAME_MOUSE_LEFT) {
        const float w = l->widths[size_t(hit.column)] * l->content.width;
        CtlListPress n{hit.row, hit.column, c->value, l->ToParent({m.x, m.y}), InCell(c, m.x, m.y),
                       w, c->h, m.held, m.modifiers};
        l->Notify(CTL_LIST_PRESS, reinterpret_cast<uintptr_t>(&n));
    }
}

void HoverTo(CList* l, CtlListCellRef next, float x, float y) {
    const CtlListCellRef old = l->hover;
    if (old.row == next.row && old.column == next.column) return;
    // Stored before either notification, so a mouse message arriving from inside a handler
    // compares with the new cell and does not repeat the pair.
    l->hover = next;
    const FrameId frame = l->frame;
    // The parent hears of the cell left before the one entered. After rows were added, removed or
    // sorted, hover has been set to -1, so no leave is sent and the next mouse move enters afresh.
    if (const Cell* c = l->CellAt(old)) {
        CtlListHover n{old.row, old.column, c->value, l->ToParent({x, y}), InCell(c, x, y)};
        l->Notify(CTL_LIST_CELL_LEFT, reinterpret_cast<uintptr_t>(&n));
        if (!FrameIsValid(frame)) return;
    }
    if (const Cell* c = l->CellAt(next)) {
        CtlListHover n{next.row, next.column, c->value, l->ToParent({x, y}), InCell(c, x, y)};
        l->Notify(CTL_LIST_CELL_ENTERED, reinterpret_cast<uintptr_t>(&n));
    }
}

void OnDrag(CList* l, uint32_t code, const FrameDragRecord& d) {
    const CtlListCellRef hit = l->HitTest(d.x, d.y);
    // The parent is notified even when the pointer is over no cell; the row is then -1 and value
    // and inCell are 0.
    CtlListDrag n{hit.row, 0, l->ToParent({d.x, d.y}), {0, 0}, &d};
    if (const Cell* c = l->CellAt(hit)) {
        n.value = c->value;
        n.inCell = InCell(c, d.x, d.y);
    }
    l->Notify(code, reinterpret_cast<uintptr_t>(&n));
}

void Activate(CList* l, uint32_t code, const CtlListActivation& a) {
    // -1 means the selected row; a row that does not exist ends the call without a notification.
    const int32_t row = a.row == -1 ? l->selected : a.row;
    if (!l->Exists(row)) return;
    const FramePoint p = l->ToParent({a.x, a.y});
    CtlListActivation n{row, a.word, p.x, p.y};
    l->Notify(code, reinterpret_cast<uintptr_t>(&n));
}

void OnBar(CList* l, uint32_t code, uintptr_t value) {
    // In a bottom-up list the bar's forward direction lowers `first`, hence the sign. The values
    // are 64-bit and may run past either end, since Clamp limits the result.
    const int64_t s = l->BottomUp() ? -1 : 1, f = l->first, v = l->visible;
    int64_t wanted = f;
    switch (code) {
    case CTL_SCROLL_STEP_FORWARD: wanted = f + s; break;
    case CTL_SCROLL_STEP_BACK: wanted = f - s; break;
    case CTL_SCROLL_PAGE_FORWARD: wanted = f + s * (v - 1); break;
    case CTL_SCROLL_PAGE_BACK: wanted = f - s * (v + 1); break;
    case CTL_SCROLL_SET_POSITION:
        // Undoes the mirroring of SetBarPosition: 20 rows, 5 of them visible and a bar value of 15
        // give a start of 0.
        wanted = l->BottomUp() ? int64_t(l->Count()) - v - int64_t(value) : int64_t(value);
        break;
    default: return;
    }
    l->Clamp(wanted);
}

// ---------------------------------------------------------------- layout and drawing
void Place(CList* l, const FrameClientInfo& info) {
    bool reset = false;
    // Cells are measured against the list's size, so a change makes every cached size stale.
    if (info.width != l->placed.width || info.height != l->placed.height) {
        l->ResetAll();
        reset = true;
    }
    l->placed = {info.width, info.height};
    const CtlListMetrics m = l->Metrics();
    const FrameSize before = l->content;
    l->content = {info.width - (m.left + m.right + float(l->Columns()) * m.columnGap),
                  info.height - (m.top + m.bottom)};
    // The page is first counted as if there were no bar, because the bar's answer on whether it is
    // needed follows from the page and range it was given.
    l->ComputePage();
    if (FrameId bar = l->Bar()) {
        const bool show = (l->Style() & CTL_LIST_ALWAYS_BAR) || CtlScrollIsNeeded(bar);
        FrameEnable(bar, show);
        if (show) {
            // Reserves a quarter of the font height as space beside the bar: a bar 10 wide at font
            // height 12 takes 13.
            l->barWidth = FrameMeasure(bar, {info.width, info.height}).width + 0.25f * FrameGetFontHeight(l->frame);
            l->content.width -= l->barWidth;
        } else {
            l->barWidth = 0;
        }
        // Compares with the content size of the previous placement. If it differs, text may wrap
        // at another width, so all cells are measured again and the page is recounted for the
        // space that is left.
        if (l->content.width != before.width || l->content.height != before.height) {
            l->ResetAll();
            reset = true;
        }
        l->ComputePage();
    }
    l->placedOnce = true;
    // A larger page can leave the start too far down.
    l->Clamp(l->first);
    // Sent even if Clamp changed nothing, because the mirrored position also depends on the page.
    l->SetBarPosition();
    if (reset) l->Redraw();
}

void Measure(CList* l, const FrameSizeQuery& q) {
    const CtlListMetrics m = l->Metrics();
    const float columns = float(l->Columns());
    // Measures against the space on offer, not the placed content, and calls MeasureCell directly
    // so that the sizes cached in the cells stay as they are.
    const float wBudget = q.availWidth - (m.left + m.right) - (columns - 1) * m.columnGap;
    const float hBudget = q.availHeight - (m.top + m.bottom);
    float widest = 0, height = 0;
    for (int32_t r = 0; r < l->Count(); ++r) {
        Row& row = l->rows[size_t(r)];
        float w = 0, h = 0;
        for (uint32_t k = 0; k < row.size(); ++k) {
            const FrameSize s = l->MeasureCell(uint32_t(r), k, row[k].get(), {l->widths[k] * wBudget, hBudget});
            w += s.width;
            h = std::max(h, s.height);
        }
        if (r != l->ShownStart()) h += m.rowGap;
        // Stops at the first row that does not fit. With a budget of 50, rows of 20 and a gap of
        // 2, no header and first = 0, the sums are 20, 42 and 64, so 42 is the height used.
        if (height + h > hBudget + kFitSlack) break;
        height += h;
        widest = std::max(widest, w);
    }
    q.answer[0] = widest + m.left + m.right + (columns - 1) * m.columnGap;
    q.answer[1] = height + m.top + m.bottom;
}

void Draw(CList* l, const FrameContentRecord& c) {
    const CtlListMetrics m = l->Metrics();
    // The pass must match the last placement, since the row positions below are derived from
    // content.height.
    ASSERT(std::fabs(c.height - (l->content.height + m.top + m.bottom)) <= 0.001f);
    // Has to come before the list of shown rows, which is cut at this count.
    l->ComputeVisible(m);
    // Rows shown: the header, then `visible` rows from the start.
    std::vector<int32_t> shown;
    if (l->Header() && l->Count() > 0 && l->visible > 0) shown.push_back(0);
    // With a header, first = 2 and visible = 4, the list becomes 0, 3, 4, 5.
    for (int32_t r = l->ShownStart(); r < l->Count() && shown.size() < l->visible; ++r) shown.push_back(r);
    // Cells drawn last time whose rows are not shown now give up their
    // models; no other cell holds any, so the rows that are not shown are
    // not visited.
    std::vector<Cell*> now;
    for (int32_t r : shown)
        for (auto& cell : l->rows[size_t(r)]) now.push_back(cell.get());
    for (Cell* cell : l->drawn)
        if (std::find(now.begin(), now.end(), cell) == now.end()) cell->DropModels();
    l->drawn = now;
    // Without the cell layer the loop still updates x, y and the row heights, which HitTest and
    // the selection rectangle need.
    const bool cells = c.layers & (1u << kCellLayer);
    const float left = ((l->Style() & CTL_LIST_BAR_LEFT) ? l->barWidth : 0) + m.left;
    float offset = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int32_t r = shown[i];
        const float h = l->RowHeight(r, m);
        if (i) offset += m.rowGap;
        // y grows upwards, so a top-down list subtracts from the content height. At a content
        // height of 100, bottom margin 4, rows of 20 and a gap of 2, the first row lies at 84 and
        // the second at 62. A bottom-up list stacks from the bottom margin instead.
        const float y = FrameSnapToPixel(l->BottomUp() ? offset + m.bottom : l->content.height - offset - h + m.bottom);
        float x = left;
        Row& row = l->rows[size_t(r)];
        for (uint32_t k = 0; k < row.size(); ++k) {
            Cell* cell = row[k].get();
            cell->x = FrameSnapToPixel(x);
            cell->y = y;
            x += l->widths[k] * l->content.width + m.columnGap;
            if (!cells) continue;
            // Models are built for a fixed position; a cell that scrolled or changed place needs
            // new ones.
            if ((cell->state & kStateModels) && (cell->modelX != cell->x || cell->modelY != cell->y)) cell->DropModels();
            if (cell->state & kStateModels) {
                if (!cell->models.empty())
                    FrameAddModels(l->frame, uint32_t(cell->models.size()), cell->models.data(), kCellLayer);
            } else {
                // DrawCell appends to the cell's models, so it must start from an empty list.
                cell->DropModels();
                l->DrawCell(uint32_t(r), k, cell, r == l->selected);
                if (!FrameIsValid(l->frame)) return;
                cell->modelX = cell->x;
                cell->modelY = cell->y;
                cell->state |= kStateModels;
            }
        }
        offset += h;
    }
    // The selection is painted only when its row is on show. It runs from the first column across
    // the whole content width, whatever the widths of the cells.
    if (l->selected >= 0 && std::find(shown.begin(), shown.end(), l->selected) != shown.end() &&
        !l->rows[size_t(l->selected)].empty()) {
        const Cell* s = l->rows[size_t(l->selected)][0].get();
        FramePaint(l->frame, {s->x, s->y, s->x + l->content.width, s->y + s->h}, kSelectionElement, nullptr);
    }
}

void Create(CList* l, uintptr_t creation) {
    FrameSetMouseMask(l->frame, 0x24, 0);
    FrameRegisterBroadcast(l->frame, FRAME_MSG_FONT_SET);
    // The bar must exist before the header is added, because AddRow updates the layout and sets
    // the bar's range.
    const FrameId bar = FrameCreate(l->frame, 0, kBarChild, CtlScrollProc, 0, nullptr);
    CtlSet77(bar, l->page);
    FrameAddLayoutNode(l->frame, kBarChild, (l->Style() & CTL_LIST_BAR_LEFT) ? 0x900 : 0xA00, uint32_t(-1));
    ASSERT(l->widths.empty());
    const auto* p = reinterpret_cast<const CtlListCreate*>(creation);
    if (!p) {
        // Without creation data the list has one column over the full width.
        l->widths.push_back(1.0f);
    } else {
        ASSERT(p->columns >= 1);
        // The caller gives one width fewer than there are columns, and the last column takes what
        // is left: 0.3 and 0.5 for three columns leave 0.2.
        float left = 1.0f;
        for (uint32_t k = 0; k + 1 < p->columns; ++k) {
            const float w = p->widths[k];
            // Admits a zero that rounding pushed slightly below 0, but no width beyond the
            // remaining share.
            ASSERT(w > -1.1920929e-7f && w <= left);
            l->widths.push_back(w);
            left -= w;
        }
        l->widths.push_back(left);
    }
    if (l->Header()) {
        ASSERT(!l->BottomUp());
        ASSERT(p && p->headers);
        for (uint32_t k = 0; k < l->Columns(); ++k) {
            // The caller's own records are altered: position, flags and parts are overwritten so
            // that the header lands in row 0 and can never be selected.
            CtlListCellRecord& h = p->headers[k];
            h.parts |= CTL_LIST_PART_INSERT;
            h.row = 0;
            if (h.parts & CTL_LIST_PART_FLAGS) h.flags |= CTL_LIST_CELL_UNSELECTABLE;
            else h.flags = CTL_LIST_CELL_UNSELECTABLE, h.parts |= CTL_LIST_PART_FLAGS;
        }
        AddRow(l, p->headers);
    }
    l->ComputePage();
}

void OnDecoded(CList* l, const FrameDecodedTextRecord& d) {
    // Only cells already in the list are searched. A cookie belongs to a single cell, so the
    // search ends with the first match; an answer for a removed cell or a replaced text finds
    // none.
    for (auto& row : l->rows)
        for (auto& c : row)
            if (c->hasText && c->cookie == d.cookie) {
                ASSERT(c->pending);
                c->pending = false;
                c->decoded = d.text ? d.text : u"";
                // The placeholder size must go before the layout is updated, otherwise Place would
                // count the page with the old height of 3.
                c->Reset();
                FrameInvalidateLayout(l->frame);
                FrameUpdateLayout(l->frame);
                l->Redraw();
                return;
            }
}

}  // namespace

// Entry point of the control. The list's own messages are answered here and return 0; most frame
// messages are handled and then passed on to the next handler. Each case but the class query,
// creation and destruction expects the CList to exist, which Get asserts.
uint32_t CtlListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDefProc;
        break;
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        // The owner-drawn variant is chosen once, from the style at creation.
        CList* l = (rec->style & CTL_LIST_OWNER_DRAWN) ? new COwnerList(frame) : new CList(frame);
        *rec->userData = reinterpret_cast<uintptr_t>(l);
        // Runs after the pointer is stored, since adding the header updates the layout, and
        // messages that reach this frame meanwhile need Get to work.
        Create(l, wparam);
        break;
    }
    case FRAME_MSG_CREATED: {
        CList* l = Get(rec);
        const CtlListMetrics m = l->Metrics();
        if (m.barProc) FrameAddHandler(l->Bar(), m.barProc, 0);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (rec->userData && *rec->userData) {
            // The pointer is cleared before the parent is notified, while the object lives on
            // until the loop ends. Each row that has cells is reported, last first and the header
            // included.
            CList* l = reinterpret_cast<CList*>(*rec->userData);
            *rec->userData = 0;
            for (int32_t r = l->Count() - 1; r >= 0; --r)
                if (!l->rows[size_t(r)].empty()) FrameNotifyParent(frame, CTL_LIST_ROW_DELETED, uintptr_t(r), 0);
            delete l;
        }
        break;
    case FRAME_MSG_PAINT: Draw(Get(rec), *reinterpret_cast<const FrameContentRecord*>(wparam)); break;
    case FRAME_MSG_KEY_DOWN: {
        const uint32_t code = reinterpret_cast<const FrameKeyRecord*>(wparam)->code;
        if (code == kKeyDown || code == kKeyRight) Step(Get(rec), true);
        else if (code == kKeyLeft || code == kKeyUp) Step(Get(rec), false);
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: OnPress(Get(rec), *reinterpret_cast<const FrameMouseRecord*>(wparam)); break;
    case FRAME_MSG_HOVER:
        if (wparam == 0) HoverTo(Get(rec), {-1, -1}, 0, 0);
        break;
    case FRAME_MSG_DRAG_END:
    case FRAME_MSG_DRAG_MOVE:
    case FRAME_MSG_DROPPED:
    case FRAME_MSG_DROP_QUERY: {
        const uint32_t code = rec->msg == FRAME_MSG_DRAG_END    ? CTL_LIST_DRAG_END
                              : rec->msg == FRAME_MSG_DRAG_MOVE ? CTL_LIST_DRAG_MOVE
                              : rec->msg == FRAME_MSG_DROPPED   ? CTL_LIST_DROPPED
                                                                : CTL_LIST_DROP_QUERY;
        OnDrag(Get(rec), code, *reinterpret_cast<const FrameDragRecord*>(wparam));
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        CList* l = Get(rec);
        // Hovering is suspended while a button is held.
        if (m->held == 0) HoverTo(l, l->HitTest(m->x, m->y), m->x, m->y);
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        CList* l = Get(rec);
        // A release activates the selected row, which the preceding press has normally set, not
        // the row under the pointer. It goes out as a message, the same way another sender would
        // ask for it.
        if (l->selected < 0) break;
        CtlListActivation a{l->selected, 0, m->x, m->y};
        if (m->button == FRAME_BUTTON_LEFT)
            FrameSendMessage(frame, CTL_LIST_MSG_ACTIVATE, reinterpret_cast<uintptr_t>(&a), 0);
        else if (m->button == FRAME_BUTTON_RIGHT)
            FrameSendMessage(frame, CTL_LIST_MSG_ACTIVATE2, reinterpret_cast<uintptr_t>(&a), 0);
        break;
    }
    case FRAME_MSG_MOUSE_WHEEL: {
        CList* l = Get(rec);
        // The button field carries the signed wheel movement here. Turning up lowers `first` in a
        // top-down list and raises it in a bottom-up one, by one row per message.
        const bool up = int32_t(reinterpret_cast<const FrameMouseRecord*>(wparam)->button) > 0;
        l->Clamp(int64_t(l->first) + ((up != l->BottomUp()) ? -1 : 1));
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        CList* l = Get(rec);
        if (n->frame == l->Bar() && n->childId == kBarChild) OnBar(l, n->code, n->wparam);
        break;
    }
    case FRAME_MSG_CLIENT_RECT: Place(Get(rec), *reinterpret_cast<const FrameClientInfo*>(wparam)); break;
    case FRAME_MSG_SIZE_QUERY: Measure(Get(rec), *reinterpret_cast<const FrameSizeQuery*>(wparam)); return 0;
    case FRAME_MSG_TEXT_STYLE: {
        // Text sizes depend on the style, so every cell is measured again before the layout is
        // updated.
        CList* l = Get(rec);
        l->ResetAll();
        FrameInvalidateLayout(frame);
        FrameUpdateLayout(frame);
        break;
    }
    case FRAME_MSG_TEXT_DECODED: OnDecoded(Get(rec), *reinterpret_cast<const FrameDecodedTextRecord*>(wparam)); break;
    case FRAME_MSG_FONT_SET: {
        CList* l = Get(rec);
        for (auto& row : l->rows)
            for (auto& c : row)
                if (c->hasText) {
                    // Each text is decoded again under a new cookie; until the answer arrives the
                    // cell is pending and shows its placeholder.
                    c->Reset();
                    QueueText(l, c.get());
                }
        break;
    }
    case CTL_LIST_MSG_ADD: AddRow(Get(rec), reinterpret_cast<CtlListCellRecord*>(wparam)); return 0;
    case CTL_LIST_MSG_CLEAR: ClearRows(Get(rec)); return 0;
    case CTL_LIST_MSG_REMOVE: RemoveRow(Get(rec), int32_t(intptr_t(wparam))); return 0;
    case CTL_LIST_MSG_REMEASURE: Remeasure(Get(rec), *reinterpret_cast<const CtlListCellRef*>(wparam)); return 0;
    case CTL_LIST_MSG_FIND: Find(Get(rec), reinterpret_cast<CtlListCellRecord*>(wparam)); return 0;
    case CTL_LIST_MSG_HIT: {
        auto* h = reinterpret_cast<CtlListHit*>(wparam);
        const CtlListCellRef hit = Get(rec)->HitTest(h->x, h->y);
        h->row = hit.row;
        h->column = hit.column;
        return 0;
    }
    case CTL_LIST_MSG_GET_CELL: GetCell(Get(rec), reinterpret_cast<CtlListCellRecord*>(wparam)); return 0;
    case CTL_LIST_MSG_GET_ROWS:
    case CTL_LIST_MSG_GET_FIRST:
    case CTL_LIST_MSG_GET_SELECTION: {
        CList* l = Get(rec);
        ASSERT(lparam != 0);
        // Returned through lparam and sign-extended, so a missing selection arrives as -1 when
        // read back as a signed value.
        const int32_t v = rec->msg == CTL_LIST_MSG_GET_ROWS ? l->Count()
                          : rec->msg == CTL_LIST_MSG_GET_FIRST ? l->first
                                                               : l->selected;
        *reinterpret_cast<uintptr_t*>(lparam) = uintptr_t(intptr_t(v));
        return 0;
    }
    case CTL_LIST_MSG_ACTIVATE:
    case CTL_LIST_MSG_ACTIVATE2:
        Activate(Get(rec), rec->msg == CTL_LIST_MSG_ACTIVATE ? CTL_LIST_ACTIVATED : CTL_LIST_ACTIVATED2,
                 *reinterpret_cast<const CtlListActivation*>(wparam));
        return 0;
    case CTL_LIST_MSG_MOVE: MoveRow(Get(rec), *reinterpret_cast<const CtlListMove*>(wparam)); return 0;
    case CTL_LIST_MSG_SORT:
        ASSERT(wparam != 0);
        SortRows(Get(rec), *reinterpret_cast<const CtlListSort*>(wparam));
        return 0;
    case CTL_LIST_MSG_SET_IMAGES: {
        CList* l = Get(rec);
        HFrameImageList old = l->images;
        // The list keeps its own duplicate, and the old handle is closed only afterwards, so
        // setting the same image list again does not release it in between. Cells are reset
        // because their icon models come from the old list.
        l->images = wparam ? HandleDuplicate(reinterpret_cast<HandleRecord*>(wparam)) : nullptr;
        if (old) HandleClose(old);
        l->ResetAll();
        l->Redraw();
        return 0;
    }
    case CTL_LIST_MSG_SET_CELL: SetCell(Get(rec), *reinterpret_cast<const CtlListCellRecord*>(wparam)); return 0;
    case CTL_LIST_MSG_SCROLL_TO: {
        CList* l = Get(rec);
        ASSERT(l->Exists(int32_t(intptr_t(wparam))));
        l->Clamp(int64_t(intptr_t(wparam)));
        return 0;
    }
    case CTL_LIST_MSG_PUSH_BAR_PROC: {
        const FrameId bar = Get(rec)->Bar();
        ASSERT(bar != 0 && wparam != 0);
        FrameAddHandler(bar, reinterpret_cast<FrameProc>(wparam), 0);
        return 0;
    }
    case CTL_LIST_MSG_SELECT: {
        CList* l = Get(rec);
        const int32_t r = int32_t(intptr_t(wparam));
        ASSERT(r == -1 || l->Exists(r));
        // A selection made by message is not reported back to the parent, and selecting the
        // current row does nothing.
        if (r != l->selected) l->SetSelection(r, false);
        return 0;
    }
    case CTL_LIST_MSG_TEXT_NORMAL:
    case CTL_LIST_MSG_TEXT_UNSELECTABLE:
    case CTL_LIST_MSG_TEXT_SELECTED:
        FrameAddTextRecord(frame, *reinterpret_cast<const FrameTextDrawRecord*>(wparam));
        return 0;
    default: break;
    }
    // A handler run by one of the cases above may have destroyed the frame; the message then ends
    // here.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
