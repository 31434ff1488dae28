/*
 * Derives a text control and forwards its messages, except for the creation parameter.
 */
#include "Ui/Pregame/PlaceholderUiCtlUrl.h"

#include "Engine/Controls/CtlText.h"

uint32_t UiCtlUrlProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = CtlTextProc;
        *info->baseParam = 0;
    }
    // The link id is replaced by 0, so the text control never receives it.
    if (rec->msg == FRAME_MSG_CREATE) return FrameCallNext(rec, 0, lparam);
    return FrameCallNext(rec, wparam, lparam);
}
