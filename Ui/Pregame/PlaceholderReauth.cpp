/*
 * Makes the dialog a one-button message box by deriving it at the class query; other messages pass
 * straight on.
 */
#include "Ui/Pregame/PlaceholderReauth.h"

#include "Ui/Controls/DlgMsg.h"

uint32_t UiReauthDlgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        DlgMsgDerive(wparam, DLG_MSG_BUTTON2);  // its result is DLG_MSG_RESULT_BUTTON2, that is UI_REAUTH_RESULT_CANCEL
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}
