/*
 * Creates a button and puts a handler above it that stores a value in its own userData slot and
 * answers queries for it. Message 70 stops at that handler, so the button never sees it as a
 * press.
 */
#include "Ui/Pregame/PlaceholderUiPurchasePanel.h"

#include "Ui/Controls/UiCtlBtn.h"

namespace {

constexpr uint32_t kMsgValue = 70, kMsgGetValue = 0xE170;

// Above the button: 70 keeps the value in the handler's slot.
uint32_t PanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == kMsgValue) {
        if (rec->userData) *rec->userData = wparam;
        return 0;
    }
    // The slot is pointer-sized, but the answer carries only its low 32 bits.
    if (rec->msg == kMsgGetValue) return rec->userData ? uint32_t(*rec->userData) : 0;
    if (rec->msg == FRAME_MSG_DESTROY && rec->userData) *rec->userData = 0;
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

FrameId UiPurchasePanelCreate(FrameId parent, uint32_t childId, const char16_t* name) {
    const FrameId panel = FrameCreate(parent, 0, childId, UiCtlBtnProc, 0, name);
    FrameAddHandler(panel, PanelProc, 0);
    return panel;
}

uint32_t UiPurchasePanelValue(FrameId panel) { return FrameSendMessage(panel, kMsgGetValue, 0, 0); }
