#include "Ui/Controls/UiCtlFadePanel.h"

#include "Engine/Controls/CtlInstance.h"

namespace {

class UiCtlFadePanel : public CCtlDialog {
public:
    void Init(uintptr_t) {
        FrameSetAlpha(frame, UI_CTL_FADE_PANEL_ALPHA);
        FrameRegisterBroadcast(frame, FRAME_MSG_HOVER_CHANGED);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg != FRAME_MSG_HOVER_CHANGED || !w) return false;
        const auto* hover = reinterpret_cast<const FrameHoverRecord*>(w);
        const bool now = Inside(hover->current), before = Inside(hover->previous);
        // Moves within the panel, or wholly outside it, change nothing; a
        // fade always starts from its end value, not from where the last one got.
        if (now && !before) FrameFade(frame, UI_CTL_FADE_PANEL_ALPHA, 1.0f, UI_CTL_FADE_PANEL_SECONDS, 0);
        else if (before && !now) FrameFade(frame, 1.0f, UI_CTL_FADE_PANEL_ALPHA, UI_CTL_FADE_PANEL_SECONDS, 0);
        return false;
    }

private:
    bool Inside(FrameId f) const { return f && FrameIsValid(f) && FrameIsAncestorOf(frame, f); }
};

}  // namespace

uint32_t UiCtlFadePanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<UiCtlFadePanel>::Proc(rec, wparam, lparam);
}
