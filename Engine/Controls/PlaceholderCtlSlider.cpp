// Placeholder of the slider.
#include "Engine/Controls/PlaceholderCtlSlider.h"

#include "Engine/Controls/CtlDef.h"

// Fills in CtlDefProc as base on the class query, which still travels on afterwards.
uint32_t CtlSliderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc;
    return FrameCallNext(rec, w, l);
}
