/*
 * Holds the state of two controls, each in a record that creation stores in the frame's user data
 * and destruction frees. Messages set that state; the button's text is read back through message
 * 73, which CtlTextBtnCopyText wraps.
 */
#include "Engine/Controls/PlaceholderCtlImgTextBtn.h"

#include <string>

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"

namespace {
struct ImgData {
    CtlImgShow show{};
};
struct BtnData {
    std::u16string text;
    uint32_t       colour = 0, hover = 0, style = 0;
};
// Parameter of message 73: the caller supplies the buffer and its size in characters, terminator
// included, and the button fills in copied.
struct BtnTextQuery {
    char16_t* buffer;
    uint32_t  size;
    uint32_t  copied;
};
}  // namespace

uint32_t CtlImgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    auto* d = rec->frame ? reinterpret_cast<ImgData*>(*rec->userData) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlDefProc;
        break;
    }
    case FRAME_MSG_CREATE: *rec->userData = reinterpret_cast<uintptr_t>(new ImgData); return 0;
    case FRAME_MSG_DESTROY:
        if (d) {
            if (d->show.material) HandleClose(d->show.material);
            delete d;
            *rec->userData = 0;
        }
        return 0;
    case 72:
        if (d && wparam) {
            if (d->show.material) HandleClose(d->show.material);
            // Overwrites the old handle, which is why that one is closed first; the new one is
            // then duplicated so that the sender keeps its own.
            d->show = *reinterpret_cast<const CtlImgShow*>(wparam);
            if (d->show.material) d->show.material = HandleDuplicate(d->show.material);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t CtlTextBtnProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    auto* d = rec->frame ? reinterpret_cast<BtnData*>(*rec->userData) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlDefProc;
        break;
    }
    case FRAME_MSG_CREATE: *rec->userData = reinterpret_cast<uintptr_t>(new BtnData); return 0;
    case FRAME_MSG_DESTROY:
        delete d;
        *rec->userData = 0;
        return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // The press is reported to the parent and still goes on to the next procedure.
        if (m && m->button == FRAME_BUTTON_LEFT) FrameNotifyParent(rec->frame, 6, 0, 0);
        break;
    }
    case 73: {
        auto* q = reinterpret_cast<BtnTextQuery*>(wparam);
        // A size of 0 must stop here, as size - 1 would wrap around and let the whole text be
        // written.
        if (!d || !q || !q->size) return 0;
        // One place is kept for the terminator: a text of 6 in a buffer of 4 copies 3 characters
        // and ends with a 0.
        const uint32_t n = uint32_t(std::min<size_t>(d->text.size(), q->size - 1));
        d->text.copy(q->buffer, n);
        q->buffer[n] = 0;
        q->copied = n;
        return 0;
    }
    // Both colours come by address, the style by value.
    case 75: if (d && wparam) d->colour = *reinterpret_cast<const uint32_t*>(wparam); return 0;
    case 76: if (d) d->style = uint32_t(wparam); return 0;
    case 77: if (d && wparam) d->hover = *reinterpret_cast<const uint32_t*>(wparam); return 0;
    case 80:
        if (d && wparam) {
            const auto* l = reinterpret_cast<const CtlTextBtnLiteral*>(wparam);
            // Copies count characters, so the literal needs no terminator and may be freed after
            // the message.
            d->text.assign(l->text, l->count);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t CtlTextBtnCopyText(FrameId button, char16_t* buffer, uint32_t size) {
    // Starting copied at 0 makes the result 0 when the button writes nothing, for example for a
    // buffer size of 0.
    BtnTextQuery q{buffer, size, 0};
    FrameSendMessage(button, 73, reinterpret_cast<uintptr_t>(&q), 0);
    return q.copied;
}
