// The procedure body shared by every CtlInstance dialog class, and the
// placement and size answers of CCtlDialog.
#include "Engine/Controls/CtlInstance.h"

// Binds one CCtlDialog to a frame through the frame's user-data slot and drives it from the
// frame's messages. Creation fills the slot and destruction empties it; in between, the rectangle,
// the size query and the class's own messages go to the object found there. Except for a message
// the class's handler answers, each one is also passed to the older handlers with FrameCallNext.
void CCtlDialog::OnRect(const FrameClientInfo* info) {
    FrameRect r{info->left, info->bottom, info->right, info->top};
    layout.Apply(&r);
}

void CCtlDialog::OnQuerySize(const FrameSizeQuery* q) {
    const FrameSize s = layout.Measure({q->availWidth, q->availHeight});
    if (s.width != 0 || s.height != 0) {
        q->answer[0] = s.width;
        q->answer[1] = s.height;
    }
}

void CtlInstanceDelete(FrameMsgRecord* rec, void (*destroy)(CCtlDialog*)) {
    ASSERT(rec->userData != nullptr);
    auto* object = reinterpret_cast<CCtlDialog*>(*rec->userData);
    *rec->userData = 0;
    // The slot is already zero here, so a message arriving while the object is being destroyed
    // cannot find it.
    if (!object) return;
    if (destroy) destroy(object);
    else delete object;
}

uint32_t CtlInstanceProc(const CtlDialogClass& cls, FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        if (cls.styleQuery) cls.styleQuery(reinterpret_cast<FrameClassInfo*>(w));
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_PROC_FIRST_USE:
    case FRAME_MSG_LAST_FRAME_GONE:
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CREATE: {
        CtlBindCheckEmpty(rec);
        CCtlDialog* object = cls.create();
        *rec->userData = reinterpret_cast<uintptr_t>(object);
        CtlBindCheckStored(rec, object);
        // The object is in the slot before init and OnCreate run, so messages caused by building
        // the children already reach it.
        object->frame = rec->frame;
        CtlLayoutSetFrame(&object->layout, rec->frame);
        if (cls.init) cls.init(object, w);
        object->OnCreate(&object->layout);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY: {
        CCtlDialog* object = CtlBindGet(rec);
        // The class's tear-down still sees a bound slot, which is emptied only between that and
        // freeing.
        if (cls.tearDown) cls.tearDown(object);
        *rec->userData = 0;
        cls.destroy(object);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_CLIENT_RECT:
        CtlBindGet(rec)->OnRect(reinterpret_cast<const FrameClientInfo*>(w));
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_SIZE_QUERY: {
        CCtlDialog* object = CtlBindGet(rec);
        // The older handlers answer first, because OnQuerySize overwrites their reply when the
        // layout measures non-zero.
        const uint32_t result = FrameCallNext(rec, w, l);
        // The older handlers may have destroyed the frame meanwhile.
        if (FrameIsValid(rec->frame) && *rec->userData == reinterpret_cast<uintptr_t>(object))
            object->OnQuerySize(reinterpret_cast<const FrameSizeQuery*>(w));
        return result;
    }
    default: break;
    }
    CtlBindCheckBound(rec);
    if (cls.handle && rec->userData && *rec->userData) {
        uint32_t result = 0;
        if (cls.handle(reinterpret_cast<CCtlDialog*>(*rec->userData), rec, w, l, &result)) return result;
    }
    return FrameCallNext(rec, w, l);
}
