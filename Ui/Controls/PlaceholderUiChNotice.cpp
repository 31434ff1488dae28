// The notice panel's pre-game side, placeholder (see PlaceholderUiChNotice.h).
#include "Ui/Controls/PlaceholderUiChNotice.h"

#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"

uint32_t UiChNoticeCode() { return 100; }

// The order fixes the child ids: 0 the button, 1 the title, 2 the second text. The notice panel
// finds them again by these ids, and both texts start out empty.
void UiChNoticePanelInit(FrameId panel, uint32_t* code) {
    *code = UiChNoticeCode();
    FrameCreate(panel, 0, 0, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(UI_CH_NOTICE_TEXT_BUTTON)),
                nullptr);
    FrameCreate(panel, 0x4300, 1, CtlTextProc, 0, nullptr);
    FrameCreate(panel, 0x4300, 2, CtlTextProc, 0, nullptr);
}

void UiChNoticePanelPaint(FrameId, uintptr_t) {}
