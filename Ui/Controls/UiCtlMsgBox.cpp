/*
 * Builds a two-button confirmation box from the message box control and the dialog chrome: the box
 * procedure derives from the control and labels the buttons, and the create function pushes the
 * chrome handler once the frame exists.
 */
#include "Ui/Controls/UiCtlMsgBox.h"

#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"

uint32_t UiCtlMsgBox(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            DlgMsgDerive(w, 0);
            return 0;
        case FRAME_MSG_CREATE:
            DlgMsgSetTextId(frame, DLG_MSG_SET_BUTTON6, UI_MSG_BOX_TEXT_FIRST);
            DlgMsgSetTextId(frame, DLG_MSG_SET_BUTTON4, UI_MSG_BOX_TEXT_SECOND);
            break;
        default:
            break;
    }
    // A frame that is no longer valid after the label calls must not travel further down the
    // chain. Frame 0 skips the check and is passed on.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, w, l);
}

FrameId UiCtlMsgBoxCreate(FrameId parent, uint32_t style, uint32_t childId, const uint16_t* prompt) {
    const FrameId box = FrameCreate(parent, style, childId, UiCtlMsgBox, reinterpret_cast<uintptr_t>(prompt), nullptr);
    if (box) FrameAddHandler(box, UiCtlDlgProc, 0);
    return box;
}
