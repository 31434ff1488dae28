// The title strip of a pane.
#include "Ui/Controls/UiCtlPaneTitle.h"

#include "Base/rtl/Str.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Ui/Controls/UiCtlChrome.h"

using namespace uichrome;

namespace {

constexpr uint32_t kTitleColour = 0xFFDCDCDCu;
constexpr uint32_t kHotkeyColour = 0xFFA0A0A0u;
constexpr float kMargin = 4;

void AddLine(FrameId frame, const char16_t* text, const FrameRect& strip, uint32_t align, uint32_t colour) {
    // A null text counts as length 0, so a missing title or hotkey is treated like an empty one
    // and adds nothing.
    const uint32_t n = text ? uint32_t(StrLen(text)) : 0;
    if (!n) return;
    FrameAddText(frame, text, n, strip, FRAME_TEXT_VCENTRE | FRAME_TEXT_SINGLE | align, -1, 0, colour, nullptr,
                 nullptr, UI_PANE_TITLE_LAYER);
}

void Paint(FrameId frame, const FrameContentRecord* c) {
    if (!(c->layers & Bit(UI_PANE_TITLE_LAYER))) return;
    const FrameRect f = Outer(c);
    // y grows upward, so the strip hangs down from the outer top edge. For an outer rectangle from
    // 0,0 to 200,100 it spans x 4 to 196 and y 80 to 100.
    const FrameRect strip{f.left + kMargin, f.top - UI_PANE_TITLE_HEIGHT, f.right - kMargin, f.top};
    AddLine(frame, FrameGetTitle(frame), strip, 0, kTitleColour);
    AddLine(frame, FrameGetTitleHotkey(frame), strip, FRAME_TEXT_RIGHT, kHotkeyColour);
}

}  // namespace

uint32_t UiCtlPaneTitleHandler(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT: Paint(rec->frame, reinterpret_cast<const FrameContentRecord*>(w)); break;
    case FRAME_MSG_INSETS_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        // Index 3 is the top inset. The strip is added after the chain has answered, so an older 4
        // becomes 24; added before, it would be lost to a handler that sets its insets outright,
        // as the panel's does.
        reinterpret_cast<float*>(w)[3] += UI_PANE_TITLE_HEIGHT;
        return r;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
