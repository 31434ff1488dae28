// The controller dispatch and the procedure body shared by every
// UiCtlInstance class.
#include "Ui/Controls/UiCtlInstance.h"

int CUiFrame::SlotOf(uint32_t msg) {
    // Message id to slot, for the ids 0 to 67; -1 where no slot exists.
    static constexpr int8_t kSlot[68] = {
        //  0   1   2   3   4   5   6   7   8   9
           -1,  2, -1,  3, -1, -1, -1,  4,  5,  6,   // 0
           -1,  8,  9, -1, -1, -1, -1, -1, -1, 10,   // 10
           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,   // 20
           13, -1, -1, -1, 16, 17, -1, -1, -1, -1,   // 30
           -1, -1, 18, -1, 19, -1, 21, 22, 23, 25,   // 40
           26, 27, 28, -1, 29, 30, -1, -1, -1, -1,   // 50
            0,  1, -1, 14, 15, -1, 20, 24,           // 60
    };
    return msg < 68 ? kSlot[msg] : -1;
}

uint32_t CUiFrame::Dispatch(CUiFrame* c, const FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg >= 1 && rec->msg <= 67) {
        switch (SlotOf(rec->msg)) {
        case 0: c->OnTick(w); break;
        case 1: c->OnUpdate(w); break;
        case 2: c->OnPaint(w); break;
        case 3: c->OnKey(w); break;
        case 4: c->OnQueryDestroy(l); break;
        case 5: c->OnContent(w); break;
        case 6: c->OnCreate(w); break;
        case 8: c->OnDestroy(); break;
        case 9: c->OnShow(w); break;
        case 10: c->OnQueryInsets(l); break;
        case 13: c->OnAction(w); break;
        case 14: c->OnMessage63(); break;
        case 15: c->OnFontChanged(w); break;
        case 16: c->OnMouseDown(w); break;
        case 17: c->OnMouseOver(w); break;
        case 18: c->OnMouseMove(w); break;
        case 19: c->OnMouseUp(w); break;
        case 20: c->OnAppMessage(w); break;
        case 21: c->OnChildNotify(w); break;
        case 22: c->OnNotifyQuery(w, l); break;
        case 23: c->OnMessage48(w); break;
        case 24: c->OnMessage67(w); break;
        case 25: c->OnCache(w); break;
        case 26: c->OnEnable(w); break;
        case 27: c->OnRect(w); break;
        case 28: c->OnQuerySize(w); break;
        case 29: c->OnText(w); break;
        case 30: c->OnTimer(w); break;
        default: break;
        }
    }
    return FrameCallNext(rec, w, l);
}

uint32_t UiCtlInstanceProc(const UiCtlClass& cls, FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        // Sent with no frame before the handler stack exists.
        if (cls.styleQuery) cls.styleQuery(reinterpret_cast<FrameClassInfo*>(w));
        return FrameCallNext(rec, w, l);
    }
    if (rec->msg == FRAME_MSG_CREATE) {
        UiCtlBindCheckEmpty(rec);
        CUiFrame* object = cls.create();
        *rec->userData = reinterpret_cast<uintptr_t>(object);
        object->frame = rec->frame;
        UiCtlBindCheckStored(rec, object);
    }
    // Messages outside any frame (procedure start and end) and messages of a
    // frame whose slot is empty reach no object.
    if (!rec->userData || *rec->userData == 0) return FrameCallNext(rec, w, l);
    CUiFrame* object = reinterpret_cast<CUiFrame*>(*rec->userData);
    uint32_t result = 0;
    const bool answered = cls.handle && cls.handle(object, rec, w, l, &result);
    if (!answered) result = CUiFrame::Dispatch(object, rec, w, l);
    // The object goes after its OnDestroy has run and the message was passed
    // on, even when the class answered message 11 itself.
    if (rec->msg == FRAME_MSG_DESTROY) {
        CUiFrame* bound = UiCtlBindGet(rec);
        *rec->userData = 0;
        cls.destroy(bound);
    }
    return result;
}
