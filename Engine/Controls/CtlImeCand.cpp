// The candidate window of a composition: one page of candidates in a row
// with page buttons and a page counter, or in a list with a scroll bar.
#include <algorithm>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProc.h"

namespace {

// State kept between updates and owned through the frame's user data. Update writes it; Place,
// Size and Notify only read it.
struct Cand {
    FrameId  frame = 0;
    // Absolute index of the candidate in row 0, from the last accepted update. Notify adds a row
    // number to it to name a candidate.
    uint32_t first = 0;
    int32_t  highlighted = -1;  // row index 0..9
    uint32_t vertical = 0;
};

Cand* Data(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<Cand*>(*rec->userData) : nullptr; }

// Starts from the default procs and the gaps of the struct, then lets the frame's handlers
// overwrite entries in place. The send has to finish before p is read.
CtlImeCandProcs Procs(FrameId frame) {
    CtlImeCandProcs p{CtlBtnProc, CtlBtnProc, CtlImeCandRowProc, CtlScrollProc, CtlTextProc};
    FrameSendMessage(frame, CTL_IME_CAND_PROCS, reinterpret_cast<uintptr_t>(&p), 0);
    return p;
}

FrameId Row(FrameId frame, uint32_t i) { return FrameGetChild(frame, CTL_IME_CAND_ROW0 + i); }

void Create(FrameId frame) {
    const CtlImeCandProcs p = Procs(frame);
    const FrameId next = FrameCreate(frame, 0x20000, CTL_IME_CAND_NEXT, p.next, 0, nullptr);
    FrameSendMessage(next, CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(u">"), 0);
    const FrameId prev = FrameCreate(frame, 0x20000, CTL_IME_CAND_PREV, p.prev, 0, nullptr);
    FrameSendMessage(prev, CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(u"<"), 0);
    for (uint32_t i = 0; i < CTL_IME_CAND_ROWS; ++i) FrameCreate(frame, 0x4300, CTL_IME_CAND_ROW0 + i, p.row, 0, nullptr);
    FrameCreate(frame, 0, CTL_IME_CAND_SCROLL, p.scroll, 0, nullptr);
    FrameCreate(frame, 0x90000, CTL_IME_CAND_COUNTER, p.counter, 0, nullptr);
}

// Spreads one page over the existing children. Children are enabled, shown or filled, not created
// or destroyed, so the row ids stay valid for Notify.
void Update(FrameId frame, Cand* d, const CtlImeCandUpdate* u) {
    ASSERT(u != nullptr);
    // The record comes from the input method: a page the ten rows cannot
    // hold is refused.
    if (u->pageSize > CTL_IME_CAND_ROWS || u->onPage > CTL_IME_CAND_ROWS) {
        LogMsg(LOG_LEVEL_ERROR, u"Controls: candidate page of %u (%u shown) over %u rows refused", u->pageSize,
               u->onPage, CTL_IME_CAND_ROWS);
        // Leaving before any child or d is touched keeps the previous page on show.
        return;
    }
    const CtlImeCandProcs p = Procs(frame);
    const bool selected = u->selected >= 0;
    const char16_t* s = u->strings;
    for (uint32_t i = 0; i < CTL_IME_CAND_ROWS; ++i) {
        const FrameId row = Row(frame, i);
        // Enabled means the row belongs to the page layout, shown means it has a candidate. With
        // pageSize 9 and onPage 4, rows 4 to 8 are hidden but still enabled, so Place and Size go
        // on counting them.
        FrameEnable(row, i < u->pageSize);
        if (i >= u->pageSize) continue;
        const bool shown = i < u->onPage;
        FrameShow(row, shown);
        FrameSendMessage(row, CTL_TEXTSEL_SET_ENABLED, selected ? 1 : 0, 0);
        // Labels are single digits up to the tenth row: with firstLabel 1, rows 0 to 8 get 1 to 9
        // and row 9 gets 0 instead of 10.
        uint32_t number = u->firstLabel + i;
        if (number == 10) number = 0;
        CtlTextSelectableSetLabel(row, int32_t(number), u->vertical ? p.labelWidthList : p.labelWidthRow);
        const char16_t* text = nullptr;
        // The strings lie end to end, so s is moved past each terminator to reach the next row's
        // text. A row without a candidate gets a null text and does not advance s.
        if (shown && s) {
            text = s;
            while (*s) ++s;
            ++s;
        }
        FrameSendMessage(row, CTL_TEXTSEL_SET_LITERAL, reinterpret_cast<uintptr_t>(text), 0);
    }
    const bool paging = !u->vertical && selected;
    const FrameId next = FrameGetChild(frame, CTL_IME_CAND_NEXT), prev = FrameGetChild(frame, CTL_IME_CAND_PREV);
    FrameEnable(next, paging);
    FrameEnable(prev, paging);
    // A button with no page to go to is hidden but stays enabled, so its place in the row is kept.
    // With first 20, onPage 5 and total 25 there is no next page, as 25 < 25 fails.
    if (paging) {
        FrameShow(next, u->first + u->onPage < u->total);
        FrameShow(prev, u->first != 0);
    }
    const FrameId bar = FrameGetChild(frame, CTL_IME_CAND_SCROLL);
    FrameEnable(bar, u->vertical && selected);
    if (u->vertical && selected) {
        // The range ends at the last index. The test for zero keeps an empty list from wrapping to
        // a huge upper bound.
        const CtlScrollRange range{0, u->total > 0 ? u->total - 1 : 0};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_PAGE, u->pageSize, 0);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, u->first, 0);
    }
    const FrameId counter = FrameGetChild(frame, CTL_IME_CAND_COUNTER);
    FrameEnable(counter, !u->vertical);
    if (!u->vertical) {
        char16_t text[32];
        // With a selection the counter gives the candidate's position, without one the page.
        // Selected 13 of 25 reads 14/25; no selection with first 10 and pageSize 10 reads 2/3, the
        // page total being rounded up.
        if (selected) {
            StrPrintf(text, 32, u"%u/%u", uint32_t(u->selected) + 1, u->total);
        } else {
            // A page size of zero is replaced by one because it is the divisor below.
            const uint32_t page = u->pageSize ? u->pageSize : 1;
            StrPrintf(text, 32, u"%u/%u", u->first / page + 1, (u->total + page - 1) / page);
        }
        CtlTextSetLiteral(counter, text);
    }
    int32_t highlight = -1;
    // The selection is absolute and the highlight is a row: selected 13 with first 10 gives row 3.
    // A selection outside the shown page leaves no row highlighted.
    if (selected && uint32_t(u->selected) >= u->first && uint32_t(u->selected) - u->first < u->onPage)
        highlight = int32_t(uint32_t(u->selected) - u->first);
    if (highlight != d->highlighted) {
        // The old row is asked first, as it may have lost its highlight by other means since the
        // last update.
        if (d->highlighted >= 0 && CtlTextSelectableIsHighlighted(Row(frame, uint32_t(d->highlighted))))
            FrameSendMessage(Row(frame, uint32_t(d->highlighted)), CTL_TEXTSEL_UNHIGHLIGHT, 0, 0);
        if (highlight >= 0) FrameSendMessage(Row(frame, uint32_t(highlight)), CTL_TEXTSEL_HIGHLIGHT, 0, 0);
        d->highlighted = highlight;
    }
    d->first = u->first;
    // Switching modes turns the row of candidates into a column or back, so the children must be
    // placed again.
    if (d->vertical != u->vertical) {
        d->vertical = u->vertical;
        FrameInvalidateLayout(frame);
    }
}

struct Side {
    uint32_t id;
    float    gap;
};
// Lists the side parts from the right edge inwards, each with the gap left on its inner side.
// Place and Size both use this list, so the width asked for and the width used agree.
void Sides(const CtlImeCandProcs& p, Side out[4]) {
    out[0] = {CTL_IME_CAND_COUNTER, p.gapCounter};
    out[1] = {CTL_IME_CAND_NEXT, 0.0f};
    out[2] = {CTL_IME_CAND_PREV, p.gapPrev};
    out[3] = {CTL_IME_CAND_SCROLL, p.gapScroll};
}

// The children fill the client rectangle (0, 0 to the client size), inside
// whatever border a skin's insets keep for the window's background.
void Place(FrameId frame, const Cand* d, const FrameClientInfo* info) {
    Side sides[4];
    Sides(Procs(frame), sides);
    const float height = info->height;
    float right = info->width;
    // right is the edge still free. In a width of 200, a counter 30 wide sits at 170 and leaves
    // 164 after its gap of 6; a next button 16 wide then starts at 148.
    for (const Side& s : sides) {
        const FrameId child = FrameGetChild(frame, s.id);
        if (!child || !FrameIsEnabled(child)) continue;
        const FrameSize m = FrameMeasure(child, {right, height});
        FrameSetRect(child, {right - m.width, 0}, {m.width, height});
        right -= m.width + s.gap;
    }
    // The vertical axis grows upwards, so the list starts at the full height and works down, while
    // the horizontal mode moves x to the right.
    float x = 0, top = height;
    for (uint32_t i = 0; i < CTL_IME_CAND_ROWS; ++i) {
        const FrameId row = Row(frame, i);
        if (!FrameIsEnabled(row)) continue;
        const FrameSize m = FrameMeasure(row, {std::max(right - x, 0.0f), height});
        if (d->vertical) {
            FrameSetRect(row, {0, top - m.height}, {std::max(right, 0.0f), m.height});
            top -= m.height;
        } else {
            FrameSetRect(row, {x, 0}, {m.width, height});
            x += m.width;
        }
    }
}

// Adds up the enabled rows along the direction of the mode and takes the largest across it, then
// adds the side parts to the width only.
void Size(FrameId frame, const Cand* d, FrameSizeQuery* q) {
    const CtlImeCandProcs p = Procs(frame);
    float w = 0, h = 0;
    for (uint32_t i = 0; i < CTL_IME_CAND_ROWS; ++i) {
        const FrameId row = Row(frame, i);
        if (!FrameIsEnabled(row)) continue;
        const FrameSize m = FrameMeasure(row, {q->availWidth, q->availHeight});
        if (d->vertical) {
            w = std::max(w, m.width);
            h += m.height;
        } else {
            w += m.width;
            h = std::max(h, m.height);
        }
    }
    // The minimum applies to the rows alone; the scroll bar's width comes on top of it.
    if (d->vertical) w = std::max(w, p.minWidthList);
    Side sides[4];
    Sides(p, sides);
    for (const Side& s : sides) {
        const FrameId child = FrameGetChild(frame, s.id);
        if (!child || !FrameIsEnabled(child)) continue;
        w += s.gap;
        w += FrameMeasure(child, {std::max(q->availWidth - w, 0.0f), q->availHeight}).width;
    }
    q->answer[0] = w;
    q->answer[1] = h;
}

// Turns child notifications into page keys or input-method requests. Nothing in d changes here;
// the window shows a new page once an update arrives.
void Notify(FrameId frame, const Cand* d, const FrameNotifyRecord* n) {
    if (n->childId == CTL_IME_CAND_NEXT && n->code == 6) {
        OsSendPageDown();
    } else if (n->childId == CTL_IME_CAND_PREV && n->code == 6) {
        OsSendPageUp();
    } else if (n->childId >= CTL_IME_CAND_ROW0 && n->childId < CTL_IME_CAND_ROW0 + CTL_IME_CAND_ROWS &&
               n->code == CTL_TEXTSEL_ACTIVATE) {
        // The request takes an absolute index: with first 10, child id 5 is row 3 and chooses
        // candidate 13.
        GrDeviceImeControl(nullptr, CTL_IME_CHOOSE, d->first + (n->childId - CTL_IME_CAND_ROW0), 0);
        GrDeviceImeControl(nullptr, CTL_IME_CLOSE_CANDIDATES, 0, 0);
    } else if (n->childId == CTL_IME_CAND_SCROLL && n->code >= CTL_SCROLL_STEP_FORWARD &&
               n->code <= CTL_SCROLL_SET_POSITION) {
        const FrameId bar = n->frame;
        uintptr_t page = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_PAGE, 0, reinterpret_cast<uintptr_t>(&page));
        // Signed 64-bit arithmetic lets a step back from 0 become -1, which is then cut to 0
        // instead of wrapping.
        const int64_t first = d->first;
        int64_t want = first;
        switch (n->code) {
        case CTL_SCROLL_STEP_FORWARD: want = first + 1; break;
        case CTL_SCROLL_STEP_BACK: want = first - 1; break;
        // A page step keeps one candidate in common with the old page: from 20 with a page of 10,
        // forward goes to 29 and back to 11.
        case CTL_SCROLL_PAGE_FORWARD: want = first + int64_t(page) - 1; break;
        case CTL_SCROLL_PAGE_BACK: want = first - int64_t(page) + 1; break;
        default: want = int64_t(n->wparam); break;
        }
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, uintptr_t(std::max<int64_t>(want, 0)), 0);
        // The position is read back from the bar, so the request carries what the bar accepted
        // rather than what was computed.
        uintptr_t pos = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, 0, reinterpret_cast<uintptr_t>(&pos));
        GrDeviceImeControl(nullptr, CTL_IME_PAGE_START, uint32_t(pos), 0);
    }
    (void)frame;
}

// Fills a rectangle with one colour. The material is made for this call alone, so its handle is
// closed here once the image has been added.
void Solid(FrameId frame, const FrameRect& r, uint32_t argb, uint32_t layer) {
    HGrMaterial material = GrBuildColorMaterial(argb, 0x3E0, 0);
    FrameAddImage(frame, r, material, {1, 1}, {0, 0}, layer, nullptr);
    HandleClose(material);
}

}  // namespace

// Each message is passed on after its case, including the request for procs, which has no case
// here and so keeps the defaults unless another handler changes them.
uint32_t CtlImeCandProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    Cand* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c->layers & 1u) Solid(frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, 0x80000000u, 0);
        break;
    }
    case FRAME_MSG_CREATED:
        ASSERT(rec->userData && *rec->userData == 0);
        // The state is stored before the children are created, so that messages they cause on this
        // frame already find it.
        d = new Cand;
        d->frame = frame;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        Create(frame);
        break;
    case FRAME_MSG_DESTROY:
        delete d;
        if (rec->userData) *rec->userData = 0;
        break;
    case FRAME_MSG_NOTIFY:
        if (d) Notify(frame, d, reinterpret_cast<const FrameNotifyRecord*>(w));
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (d) Place(frame, d, reinterpret_cast<const FrameClientInfo*>(w));
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (d) Size(frame, d, reinterpret_cast<FrameSizeQuery*>(w));
        break;
    case CTL_IME_UPDATE:
        if (d) Update(frame, d, reinterpret_cast<const CtlImeCandUpdate*>(w));
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t CtlImeCandRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlTextSelectableProc;
        break;
    case CTL_TEXTSEL_DRAW_LABEL: {
        // The record arrives as const, so the flag is set on a copy. The copy lives on this stack
        // frame, which outlasts the call that passes it on.
        FrameTextDrawRecord centred = *reinterpret_cast<const FrameTextDrawRecord*>(w);
        centred.layoutFlags |= FRAME_TEXT_CENTRE;
        return FrameCallNext(rec, reinterpret_cast<uintptr_t>(&centred), l);
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
