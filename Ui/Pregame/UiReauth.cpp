// The re-authentication prompt (see UiReauth.h).
#include "Ui/Pregame/UiReauth.h"

#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Pregame/UiError.h"

namespace {

constexpr uint32_t kButtonStyle = 0x324000, kButtonText = 485, kTextStyle = 0x24000, kText = 484;
constexpr uint32_t kPressed = 6;

// Keeps no fields: whether the box is open is read from the frame tree, by looking for child
// UI_REAUTH_CHILD_BOX, and the button's visibility tells the rest.
class UiReauth : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        FrameCreate(frame, kButtonStyle, UI_REAUTH_CHILD_BUTTON, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(kButtonText)), nullptr);
        const FrameId text = FrameCreate(frame, kTextStyle, UI_REAUTH_CHILD_TEXT, CtlTextProc, 0, nullptr);
        CtlTextSetText(text, TextEncodeId(kText));
    }

    // Moves between two states. A press hides the button and opens the box; a dismissed box shows
    // the button again, ready for another try.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        const FrameId button = FrameGetChild(frame, UI_REAUTH_CHILD_BUTTON);
        if (n->childId == UI_REAUTH_CHILD_BUTTON && n->code == kPressed) {
            // One box at a time: a press while it is open changes nothing.
            if (FrameGetChild(frame, UI_REAUTH_CHILD_BOX)) return;
            // The button and the box share this frame as parent, so the box's answer arrives in
            // this same method under its own child id.
            FrameShow(button, false);
            UiErrorCreateReauthBox(frame, UI_REAUTH_CHILD_BOX);
        } else if (n->childId == UI_REAUTH_CHILD_BOX && n->code == UI_ERROR_DISMISSED) {
            FrameShow(button, true);
        }
        // UI_ERROR_YES: the owner reloads its content; the button stays hidden.
    }

    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float width = info->width, height = info->height;
        // Fractions of the client size keep the text centred across: at 400 by 200 it starts at
        // (50, 90) and measures 300 by 100, leaving 50 on either side.
        if (const FrameId text = FrameGetChild(frame, UI_REAUTH_CHILD_TEXT))
            FrameSetRect(text, {0.125f * width, 0.45f * height}, {0.75f * width, 0.5f * height});
        if (const FrameId button = FrameGetChild(frame, UI_REAUTH_CHILD_BUTTON)) {
            // The button keeps its measured size and only its position follows the panel: 100 wide
            // in a panel of 400 by 200, it is put at (150, 50).
            const FrameSize size = FrameMeasure(button, {width, height});
            FrameSetRect(button, {(width - size.width) / 2, 0.25f * height}, size);
        }
    }
};

}  // namespace

uint32_t UiReauthProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<UiReauth>::Proc(rec, wparam, lparam);
}
