/*
 * Runs the redirect popup, whose text and button state follow whether the local player leads the
 * party. Creation builds the button and the text, then Refresh sets both, and each leadership
 * broadcast runs Refresh again until destruction unregisters it. A press of the button goes to
 * PyCliRedirect.
 */
#include "Ui/Party/PtRedirect.h"

#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"

namespace {
void Refresh(FrameId frame) {
    const bool leader = PyCliIsLeader() != 0;
    // Both children are looked up by id at each call, so creation has to make them before its own
    // Refresh; a child that is not found is skipped.
    if (const FrameId text = FrameGetChild(frame, PT_REDIRECT_CHILD_TEXT))
        CtlTextSetText(text, TextEncodeId(leader ? PT_REDIRECT_TEXT_LEADER : PT_REDIRECT_TEXT_MEMBER));
    if (const FrameId button = FrameGetChild(frame, PT_REDIRECT_CHILD_BUTTON)) FrameEnable(button, leader);
    FrameEnable(frame, true);
}
}  // namespace

uint32_t PtRedirectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        FrameCreate(frame, 0x220000, PT_REDIRECT_CHILD_BUTTON, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(PT_REDIRECT_TEXT_BUTTON)), u"BtnRedirect");
        const FrameId text = FrameCreate(frame, 0x24000, PT_REDIRECT_CHILD_TEXT, CtlTextProc, 0, u"TxtRedirect");
        if (text) CtlTextSetText(text, TextEncodeId(PT_REDIRECT_TEXT_LEADER));
        Refresh(frame);
        FrameRegisterBroadcast(frame, PT_NOTE_LEADERSHIP);
        FrameApplyForm(frame, u"PtRedirect");
        break;
    }
    case FRAME_MSG_DESTROY: FrameUnregisterBroadcast(frame, PT_NOTE_LEADERSHIP); break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Other codes and children are swallowed here too, since the case returns 0 without
        // calling the next procedure.
        if (n && n->childId == PT_REDIRECT_CHILD_BUTTON && n->code == FRAME_NOTIFY_FIRST_USER) PyCliRedirect();
        return 0;
    }
    case PT_NOTE_LEADERSHIP: Refresh(frame); return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
