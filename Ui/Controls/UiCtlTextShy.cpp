// The shy text (see UiCtlTextShy.h).
#include "Ui/Controls/UiCtlTextShy.h"

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlText.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

class CUiCtlTextShy : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = CtlTextProc; }

    void OnCreate(uintptr_t) override { FrameRegisterBroadcast(frame, FRAME_MSG_HOVER_CHANGED); }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg == FRAME_MSG_HOVER_CHANGED && w) {
            const auto* h = reinterpret_cast<const FrameHoverRecord*>(w);
            const bool now = Over(h->current, target_), before = Over(h->previous, target_);
            if (now != before) Fade(now);
        } else if (rec->msg == UI_TEXT_SHY_SET_TARGET && uint32_t(w) != target_) {
            const FrameId under = FrameGetMouseFrame();
            const bool before = Over(under, target_), now = Over(under, uint32_t(w));
            if (now != before) Fade(now);
            target_ = uint32_t(w);
        }
        return false;
    }

private:
    // Whether `f` is the target sibling or lies below it.
    bool Over(FrameId f, uint32_t target) const {
        if (!f || target == UI_TEXT_SHY_NO_TARGET) return false;
        const FrameId parent = FrameGetParent(frame);
        ASSERT(parent != 0);
        const FrameId t = FrameGetChild(parent, target);
        return t && (t == f || FrameIsAncestorOf(t, f));
    }
    void Fade(bool out) {
        if (out) FrameFade(frame, 1.0f, UI_TEXT_SHY_FAINT, UI_TEXT_SHY_FADE_OUT_SECONDS, 0);
        else FrameFade(frame, UI_TEXT_SHY_FAINT, 1.0f, UI_TEXT_SHY_FADE_IN_SECONDS, 0);
    }

    uint32_t target_ = UI_TEXT_SHY_NO_TARGET;
};

}  // namespace

uint32_t UiCtlTextShyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlTextShy>::Proc(rec, wparam, lparam);
}
