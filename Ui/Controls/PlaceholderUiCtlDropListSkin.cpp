// The drop-list skin placeholder (see PlaceholderUiCtlDropListSkin.h).
#include "Ui/Controls/PlaceholderUiCtlDropListSkin.h"

#include "Engine/Controls/CtlDropList.h"

uint32_t UiCtlDropListSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The class query is where the base procedure is named; the query itself still goes on to the
    // next handler.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = CtlDropListProc;
    return FrameCallNext(rec, wparam, lparam);
}
