// Placeholder of the page control.
#include "Engine/Controls/PlaceholderCtlPage.h"

#include "Engine/Controls/CtlDef.h"

// Answers the class query with CtlDefProc as base, then forwards that message like any other.
uint32_t CtlPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
    return FrameCallNext(rec, w, l);
}
