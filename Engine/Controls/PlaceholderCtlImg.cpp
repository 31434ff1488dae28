/*
 * Keeps one CtlImgShow for each image frame in the frame's user data: creation allocates it,
 * message 72 replaces it, and destruction closes its material and frees it. Those messages end
 * here; the rest go to the next procedure.
 */
#include "Engine/Controls/PlaceholderCtlImg.h"

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"

namespace {
struct ImgData {
    CtlImgShow show{};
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
            // The copied record still holds the sender's handle; duplicating it gives this frame a
            // handle of its own to close.
            d->show = *reinterpret_cast<const CtlImgShow*>(wparam);
            if (d->show.material) d->show.material = HandleDuplicate(d->show.material);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
