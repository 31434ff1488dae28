/*
 * Derives a check box from the client button and remembers the current one in s_current, so that
 * creating another destroys it first. Creation and destruction are still passed on to the button.
 */
#include "Ui/Pregame/PlaceholderUiCtlHideUi.h"

#include "Engine/Controls/CtlBtn.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"

namespace {
FrameId s_current = 0;
}

uint32_t UiCtlHideUiProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = UiCtlBtnProc;
        *info->style |= CTL_BTN_CHECKBOX;
        *info->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(UI_CTL_HIDE_UI_TEXT));
        break;
    }
    case FRAME_MSG_CREATE:
        if (s_current && s_current != rec->frame && FrameIsValid(s_current) && !FrameIsDestroying(s_current))
            FrameDestroy(s_current);
        // Set only after the old toggle is destroyed, whose destroy message may clear s_current.
        s_current = rec->frame;
        break;
    case FRAME_MSG_DESTROY:
        // The comparison keeps an older toggle's destroy from clearing a newer one.
        if (s_current == rec->frame) s_current = 0;
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
