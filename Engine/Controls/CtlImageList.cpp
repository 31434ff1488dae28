/*
 * Draws one cell of an image list and reports that cell's size as the size the control wants.
 * CtlImageListProc keeps a CellState in the frame's user data from the create message to the
 * destroy message, and the handlers in between work on it through StateOf. Set owns a duplicated
 * list handle, closed when the list is replaced or the frame destroyed. A new list or cell only
 * invalidates layer 5, so drawing waits for the next paint message. CtlImageListGetImage reads the
 * state back through a message.
 */
#include "Engine/Controls/CtlImageList.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"

namespace {

constexpr uint32_t kLayer = 5;
constexpr uint32_t kLayerMask = 1u << kLayer;

struct CellState {
    FrameId         frame;
    HFrameImageList list;
    uint32_t        cell;
};

CellState* StateOf(const FrameMsgRecord* rec) {
    return rec->frame && rec->userData ? reinterpret_cast<CellState*>(*rec->userData) : nullptr;
}

void Set(CellState* s, const CtlImageListCell& c) {
    ASSERT(c.list != nullptr);
    // The new handle is duplicated before the old one is closed. If the caller passes the same
    // list again, it therefore stays open throughout.
    HFrameImageList old = s->list;
    s->list = HandleDuplicate(c.list);
    s->cell = c.cell;
    if (old) HandleClose(old);
    FrameInvalidateLayers(s->frame, kLayerMask);
}

}  // namespace

uint32_t CtlImageListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    CellState* s = StateOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        s = new CellState{rec->frame, nullptr, CTL_IMAGELIST_NO_CELL};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        // At creation wparam points to a pointer to the first cell; either level may be null,
        // which leaves the control empty.
        const auto* const* first = reinterpret_cast<const CtlImageListCell* const*>(wparam);
        if (first && *first) Set(s, **first);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (s) {
            if (s->list) HandleClose(s->list);
            delete s;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (s && c && s->list && s->cell != CTL_IMAGELIST_NO_CELL && (c->layers & kLayerMask))
            FrameAddImageListCell(rec->frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, s->list,
                                  s->cell, kLayer, nullptr);
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: FrameNotifyParent(rec->frame, 7, wparam, 0); break;
    case FRAME_MSG_HOVER: FrameNotifyParent(rec->frame, 6, wparam, 0); break;
    case FRAME_MSG_DRAG_END: FrameNotifyParent(rec->frame, 8, wparam, 0); break;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        if (s && q) {
            const FrameSize size = s->list ? FrameImageListGetCellSize(s->list) : FrameSize{0, 0};
            q->answer[0] = size.width;
            q->answer[1] = size.height;
        }
        break;
    }
    case CTL_IMAGELIST_MSG_GET:
        ASSERT(s && lparam);
        *reinterpret_cast<CtlImageListCell*>(lparam) = {s->list ? HandleDuplicate(s->list) : nullptr, s->cell};
        break;
    case CTL_IMAGELIST_MSG_GET_CELL:
        ASSERT(s && lparam);
        *reinterpret_cast<uintptr_t*>(lparam) = s->cell;
        break;
    case CTL_IMAGELIST_MSG_SET_CELL:
        ASSERT(s && s->list != nullptr);
        s->cell = uint32_t(wparam);
        FrameInvalidateLayers(rec->frame, kLayerMask);
        break;
    case CTL_IMAGELIST_MSG_SET:
        ASSERT(s && wparam);
        Set(s, *reinterpret_cast<const CtlImageListCell*>(wparam));
        break;
    default: break;
    }
    // A handler of one of the notifications above may have destroyed the frame, so the message
    // goes on only while the frame still exists.
    if (rec->frame && !FrameIsValid(rec->frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

void CtlImageListGetImage(FrameId frame, HFrameImageList* list, uint32_t* cell) {
    CtlImageListCell out{nullptr, CTL_IMAGELIST_NO_CELL};
    FrameSendMessage(frame, CTL_IMAGELIST_MSG_GET, 0, reinterpret_cast<uintptr_t>(&out));
    // The message hands over a duplicate. It goes to the caller if wanted and is closed here
    // otherwise, or it would leak.
    if (list) *list = out.list;
    else if (out.list) HandleClose(out.list);
    if (cell) *cell = out.cell;
}
