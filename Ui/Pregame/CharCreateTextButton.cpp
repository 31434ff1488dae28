/*
 * One shared helper answers the style query here, so procedures with style bits of their own can
 * reuse the answer.
 */
#include "Ui/Pregame/CharCreateTextButton.h"

#include "Base/rtl/Assert.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"

// Bits are added to the style, never replaced, so those a calling procedure set beforehand
// survive.
void UiTextButtonAnswerQuery(FrameClassInfo* info, uint32_t label) {
    ASSERT(info && info->style && info->baseProc && info->baseParam);
    *info->style |= UI_TEXT_BUTTON_STYLE;
    *info->baseProc = UiCtlBtnProc;
    // No label leaves the button without text rather than with text 0.
    *info->baseParam = label ? reinterpret_cast<uintptr_t>(TextEncodeId(label)) : 0;
}

uint32_t UiTextButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        UiTextButtonAnswerQuery(info, uint32_t(info->createParam));
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}
