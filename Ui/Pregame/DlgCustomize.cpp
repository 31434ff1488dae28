// The interface customisation page (see DlgCustomize.h).
#include "Ui/Pregame/DlgCustomize.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlPlace.h"

namespace {

constexpr uint32_t kTextReset = 41930, kTextUndo = 41982, kTextMove = 758, kTextShow = 760, kTextHeader = 38704;
constexpr uint32_t kButtonStyle = 0x20100, kTextStyle = 0x100, kViewStyle = 0x20000, kCheckStyle = 0x8300;
constexpr uint32_t kOverlayStyle = FRAME_STYLE_DISABLED;
constexpr uint32_t kHeaderTextStyle = 8;
constexpr uint32_t kChecked = 7, kCleared = 8, kPressed = 6;
// Placement flags of the page layout.
constexpr uint32_t kPlaceHeader = 304, kPlaceText = 276, kPlaceButton = 274, kPlaceList = 96;
constexpr uint32_t kTrimLeft = 0x4, kTrimRight = 0x8, kTrimTop = 0x10;
constexpr float kColumnWidth = 210, kButtonWidth = 140;

// One window the page can move. The saved record is what Undo writes back and what AllSaved
// compares with.
struct Record {
    uint32_t       childId, windowIndex;
    PrWindowRecord saved;
};

// Lives on the heap from the page's create message to its destroy message. The list procedure is
// lent a pointer to it while it is being created and does not keep it.
struct Page {
    FrameId             frame = 0;
    int64_t             firstOverlayId = -1;
    std::vector<Record> records;
    // The description the check list is built from, copied.
    FrameId               container = 0;
    // Parallel arrays: entry i of each describes the same window. They must be filled before the
    // list is created, because BuildList reads them at that moment.
    std::vector<uint32_t> childIds, flags, indices;
};

Page* Get(FrameMsgRecord* rec) { return reinterpret_cast<Page*>(*rec->userData); }

bool AllDefault(const Page& p) {
    // True for an empty set, so a page without windows hides the reset button.
    return std::all_of(p.records.begin(), p.records.end(),
                       [](const Record& r) { return PrIsWindowDefault(r.windowIndex) != 0; });
}

bool AllSaved(const Page& p) {
    return std::all_of(p.records.begin(), p.records.end(), [](const Record& r) {
        PrWindowRecord now;
        // Compares the live placement, not a flag, so moving a window back to exactly where it was
        // counts as saved again.
        PrGetWindow(r.windowIndex, &now);
        return PrWindowRecordEqual(&now, &r.saved) != 0;
    });
}

void ShowChild(FrameId page, uint32_t id, bool show) {
    if (const FrameId f = FrameGetChild(page, id)) FrameShow(f, show);
}

FrameId Text(FrameId page, uint32_t id, uint32_t text) {
    const FrameId f = FrameCreate(page, kTextStyle, id, CtlTextProc, 0, nullptr);
    CtlTextSetText(f, TextEncodeId(text));
    return f;
}

// The order matters: ask for the windows, copy the answer, create the children, fill the records
// and only then place the overlays.
void Open(Page& p) {
    const FrameId page = p.frame;
    // Zeroed first, so if nobody answers the broadcast the count is 0 and the page opens with an
    // empty list.
    DlgCustomizeWindows d{};
    FrameBroadcast(DLG_CUSTOMIZE_MSG_DESCRIBE, reinterpret_cast<uintptr_t>(&d), 0);
    // A receiver of the broadcast may have closed the page, and p would have been deleted with it.
    if (!FrameIsValid(page)) return;
    p.firstOverlayId = d.count ? int64_t(d.firstOverlayId) : -1;
    p.container = d.container;
    for (uint32_t i = 0; i < d.count; ++i) {
        p.childIds.push_back(d.childIds[i]);
        // The flags array is optional; without it every window gets 0.
        p.flags.push_back(d.flags ? d.flags[i] : 0);
        p.indices.push_back(d.windowIndices[i]);
    }
    FrameCreate(page, kButtonStyle, DLG_CUSTOMIZE_RESET, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kTextReset)), nullptr);
    const FrameId undo = FrameCreate(page, kButtonStyle, DLG_CUSTOMIZE_UNDO, UiCtlBtnProc,
                                     reinterpret_cast<uintptr_t>(TextEncodeId(kTextUndo)), nullptr);
    // Hidden at first, because nothing has been changed yet.
    FrameShow(undo, false);
    Text(page, DLG_CUSTOMIZE_TEXT_MOVE, kTextMove);
    Text(page, DLG_CUSTOMIZE_TEXT_SHOW, kTextShow);
    const FrameId header = Text(page, DLG_CUSTOMIZE_HEADER, kTextHeader);
    CtlSet75(header, kHeaderTextStyle);
    const CtlViewContent list{0, DlgCustomizeListProc, reinterpret_cast<uintptr_t>(&p)};
    const FrameId view = FrameCreate(page, kViewStyle, DLG_CUSTOMIZE_LIST, UiCtlViewSkinProc,
                                     reinterpret_cast<uintptr_t>(&list), nullptr);
    FrameAddHandler(view, UiCtlBoxProc, 0);
    FrameRegisterBroadcast(page, PR_MSG_WINDOW);
    // All records are in place before the first overlay is made, so a placement message sent while
    // the overlays appear finds its window here.
    for (uint32_t i = 0; i < d.count; ++i) {
        Record r{d.childIds[i], d.windowIndices[i], {}};
        PrGetWindow(r.windowIndex, &r.saved);
        p.records.push_back(r);
    }
    // Overlay ids are consecutive: with a first id of 100, three windows get 100, 101 and 102.
    // Without a container no overlay is made.
    for (uint32_t i = 0; i < p.records.size() && p.container; ++i)
        UiCtlPlace(p.container, kOverlayStyle, d.firstOverlayId + i, p.records[i].childId, p.records[i].windowIndex);
    // An overlay whose window lay off the screen has brought it back and
    // stored the new place: that, not the old record, is what undo restores.
    for (Record& r : p.records) PrGetWindow(r.windowIndex, &r.saved);
    if (AllDefault(p)) ShowChild(page, DLG_CUSTOMIZE_RESET, false);
}

void Reset(Page& p) {
    // Walks from the last record to the first. The test comes before the decrement, so three
    // records visit 2, 1, 0 and an empty set visits none, although size_t cannot go below zero.
    for (size_t i = p.records.size(); i-- > 0;) PrResetWindow(p.records[i].windowIndex);
    ShowChild(p.frame, DLG_CUSTOMIZE_RESET, false);
}

void Undo(Page& p) {
    // Writes back the records taken at the end of Open, so any number of moves and resets since
    // then is undone at once.
    for (const Record& r : p.records) PrSetWindow(r.windowIndex, &r.saved);
    ShowChild(p.frame, DLG_CUSTOMIZE_UNDO, false);
}

// Ignores windows that are not on this page and otherwise judges both buttons from all records.
// After one of two windows has moved off its default and saved place, both buttons show; moving it
// back to its saved place hides undo again.
void PlacementChanged(Page& p, const PrWindowMessage& m) {
    const bool ours = std::any_of(p.records.begin(), p.records.end(),
                                  [&](const Record& r) { return r.windowIndex == m.index; });
    if (!ours) return;
    ShowChild(p.frame, DLG_CUSTOMIZE_RESET, !AllDefault(p));
    ShowChild(p.frame, DLG_CUSTOMIZE_UNDO, !AllSaved(p));
}

void Layout(FrameId page, float width, float height) {
    const float f = FrameGetFontHeight(page);
    FrameRect r{0, 0, width, height};
    if (const FrameId h = FrameGetChild(page, DLG_CUSTOMIZE_HEADER)) FramePlace(h, kPlaceHeader, &r, nullptr);
    FrameRectTrim(kTrimTop, &r, f / 2);
    // The lower bound keeps the column inside a narrow page: at a width of 150 it takes everything
    // and the list gets no width.
    FrameRect column{std::max(r.left, r.right - kColumnWidth), r.bottom, r.right, r.top};
    // Taken from the column's edge before that is trimmed. For a width of 600 and a font height of
    // 16 the split is at 390; the two trims of 8 then end the list at 382 and start the column at
    // 398.
    FrameRect left{r.left, r.bottom, column.left, r.top};
    FrameRectTrim(kTrimLeft, &column, f / 2);
    if (const FrameId t = FrameGetChild(page, DLG_CUSTOMIZE_TEXT_MOVE)) FramePlace(t, kPlaceText, &column, nullptr);
    FrameRectTrim(kTrimTop, &column, f);
    if (const FrameId t = FrameGetChild(page, DLG_CUSTOMIZE_TEXT_SHOW)) FramePlace(t, kPlaceText, &column, nullptr);
    FrameRectTrim(kTrimTop, &column, f);
    for (uint32_t id : {uint32_t(DLG_CUSTOMIZE_RESET), uint32_t(DLG_CUSTOMIZE_UNDO)}) {
        if (const FrameId b = FrameGetChild(page, id)) {
            FramePlaceRequest wide{0x1, kButtonWidth, 0, 0, 0, 0, 0};
            FramePlace(b, kPlaceButton, &column, &wide);
        }
    }
    FrameRectTrim(kTrimRight, &left, f / 2);
    if (const FrameId v = FrameGetChild(page, DLG_CUSTOMIZE_LIST)) FramePlace(v, kPlaceList, &left, nullptr);
}

// ---------------------------------------------------------------- the check list

void BuildList(FrameId list, const Page& p) {
    if (!p.container) return;
    for (size_t i = 0; i < p.childIds.size(); ++i) {
        // Such a window gets no check box, though it still has a record and an overlay.
        if (p.flags[i] & DLG_CUSTOMIZE_LEAVE_OUT) continue;
        const FrameId window = FrameGetChild(p.container, p.childIds[i]);
        if (!window) continue;
        // The box takes the window's index as its child id. That is how a click finds its window
        // and a window message finds its box with no lookup table: box 12 stands for window 12.
        const FrameId box = FrameCreate(list, kCheckStyle, p.indices[i], UiCtlBtnProc, 0, nullptr);
        const char16_t* title = FrameGetTitle(window);
        FrameSendMessage(box, CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(title ? title : u""), 0);
        FrameSendMessage(box, CTL_BTN_SET_CHECKED, PrGetWindowVisible(p.indices[i]) ? 1 : 0, 0);
    }
}

void StackList(FrameId list, float width) {
    float top = 0;
    FramePoint pos;
    FrameSize  size, parent;
    uint32_t   anchors = 0;
    FrameGetGeometry(list, &pos, &size, &parent, &anchors);
    // Boxes are stacked downwards from the list's full height, as y grows upwards: in a list 100
    // high, boxes of 20 and 25 land at 80 and 55.
    top = size.height;
    for (FrameId c = FrameEnumChild(list, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(list, FRAME_REL_NEXT, c)) {
        const FrameSize m = FrameMeasure(c, {width, 0});
        top -= m.height;
        FrameSetRect(c, {0, top}, m);
    }
}

// The widest box gives the width and the sum of heights the height, so 80x20 and 120x25 answer
// 120x45.
void MeasureList(FrameId list, FrameSizeQuery* q) {
    float w = 0, h = 0;
    for (FrameId c = FrameEnumChild(list, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(list, FRAME_REL_NEXT, c)) {
        const FrameSize m = FrameMeasure(c, {q->availWidth, 0});
        w = std::max(w, m.width);
        h += m.height;
    }
    q->answer[0] = w;
    q->answer[1] = h;
}

}  // namespace

uint32_t DlgCustomizeListProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId list = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* p = reinterpret_cast<const Page*>(w);
        if (p) BuildList(list, *p);
        FrameRegisterBroadcast(list, PR_MSG_WINDOW);
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The child id is the window index here; notices with other codes are only passed on.
        if (n->code == kChecked || n->code == kCleared) PrSetWindowVisible(n->childId, n->code == kChecked ? 1 : 0);
        break;
    }
    case PR_MSG_WINDOW: {
        const auto* m = reinterpret_cast<const PrWindowMessage*>(w);
        // A message about a window without a box finds no child and is dropped.
        if (const FrameId box = m ? FrameGetChild(list, m->index) : 0)
            FrameSendMessage(box, CTL_BTN_SET_CHECKED, m->record->flags & PR_WINDOW_OPEN ? 1 : 0, 0);
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (info) StackList(list, info->width);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        // The chained handlers run first, so the list's own measurement overwrites whatever they
        // answered.
        const uint32_t r = FrameCallNext(rec, w, l);
        MeasureList(list, reinterpret_cast<FrameSizeQuery*>(w));
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t DlgCustomizeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        auto* p = new Page;
        p->frame = frame;
        *rec->userData = reinterpret_cast<uintptr_t>(p);
        // The page is already in the user data, so messages that arrive while Open is working can
        // find it.
        Open(*p);
        break;
    }
    case FRAME_MSG_DESTROY: {
        // Sent while the page and its records still exist; the page is deleted only after the
        // chained handlers have finished.
        FrameBroadcast(UI_PLACE_MSG_END, 0, 0);
        const uint32_t r = FrameCallNext(rec, w, l);
        delete Get(rec);
        *rec->userData = 0;
        return r;
    }
    case FRAME_MSG_NOTIFY:
        if (Page* p = Get(rec)) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code == kPressed && n->childId == DLG_CUSTOMIZE_RESET) Reset(*p);
            else if (n->code == kPressed && n->childId == DLG_CUSTOMIZE_UNDO) Undo(*p);
        }
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (info) Layout(frame, info->width, info->height);
        break;
    }
    case PR_MSG_WINDOW:
        if (Page* p = Get(rec); p && w) PlacementChanged(*p, *reinterpret_cast<const PrWindowMessage*>(w));
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
