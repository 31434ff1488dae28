/*
 * Drives a check button that hides the interface when input stops. Checking it registers one
 * handler for mouse moves, mouse buttons and keys and sets a wait timer; that timer starts a
 * countdown fed by the time broadcast, and the countdown's end turns frame input and the cursor
 * off. An event caught by the handler shows the interface and begins the wait again. The handler
 * receives no object, so it finds the button through the single global instance, which Init sets
 * and TearDown clears.
 */
#include "Ui/Controls/UiCtlHideUi.h"

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrCursor.h"
#include "Shell/Evt.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiTimer.h"

namespace {

constexpr uint32_t kTextLiteral = 8;
constexpr uint32_t kInputKinds[3] = {EVT_MOUSE_MOVE, EVT_MOUSE_DOWN, EVT_KEY_DOWN};

class UiCtlHideUi;
UiCtlHideUi* g_instance = nullptr;

void OnInput(const EvtDispatchInfo* info, const void* payload);

class UiCtlHideUi : public CCtlDialog {
public:
    static void StyleQuery(FrameClassInfo* info) {
        *info->baseProc = UiCtlBtnProc;
        *info->style |= CTL_BTN_CHECKBOX;
        *info->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(UI_CTL_HIDE_UI_TEXT));
    }
    void Init(uintptr_t) {
        // TearDown expects to find its own object in g_instance, so the old button has to go
        // before the pointer changes hands.
        if (g_instance && g_instance->frame != frame && FrameIsValid(g_instance->frame) &&
            !FrameIsDestroying(g_instance->frame))
            FrameDestroy(g_instance->frame);
        g_instance = this;
    }
    void TearDown() {
        // The handlers go first: an event that reaches one from now on finds
        // no instance and does nothing.
        if (armed) {
            for (uint32_t kind : kInputKinds) EvtRemoveHandler(kind, OnInput);
            armed = false;
        }
        // EndCountdown is not used here because it would also rewrite the label of a frame that is
        // going away.
        if (counting) FrameUnregisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
        counting = false;
        // A button destroyed while the interface is hidden would otherwise leave input and cursor
        // off with nothing left to restore them.
        Show(true);
        ASSERT(g_instance == this);
        g_instance = nullptr;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case FRAME_MSG_NOTIFY_LEAVING: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n && n->frame == frame) {
                if (n->code == 7) Arm();
                else if (n->code == 8) Disarm();
            }
            break;
        }
        case FRAME_MSG_TIMER: {
            const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
            ASSERT(t && t->timerId == UI_CTL_HIDE_UI_TIMER);
            // The state is asked for again, so a timer message that arrives after unchecking
            // starts nothing.
            if (Checked()) StartCountdown();
            break;
        }
        case FRAME_MSG_TIME_ADVANCED:
            if (counting && w) Advance(reinterpret_cast<const FrameTimeRecord*>(w)->smoothedSeconds);
            break;
        // Setting the state by message brings no notification, so arming happens here; the message
        // still goes on to the button itself.
        case CTL_BTN_SET_CHECKED:
            if (w) Arm();
            else Disarm();
            break;
        default: break;
        }
        return false;
    }

    // Any key or mouse event while armed.
    void Input() {
        EndCountdown();
        Show(true);
        // Restarting the timer makes the wait run from this event: input at 0.0 s and 0.6 s starts
        // the countdown at 1.6 s, not 1.0 s.
        FrameKillTimer(frame, UI_CTL_HIDE_UI_TIMER);
        FrameSetTimer(frame, UI_CTL_HIDE_UI_TIMER, UI_CTL_HIDE_UI_WAIT);
    }

    bool    armed = false, counting = false, shown = true;
    UiTimer countdown;

private:
    bool Checked() const {
        uintptr_t checked = 0;
        FrameSendMessage(frame, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked != 0;
    }
    void Arm() {
        // Arming twice must not add the handlers twice; the wait starts over either way.
        if (!armed) {
            for (uint32_t kind : kInputKinds) EvtAddHandler(kind, OnInput, 0);
            armed = true;
        }
        FrameSetTimer(frame, UI_CTL_HIDE_UI_TIMER, UI_CTL_HIDE_UI_WAIT);
    }
    void Disarm() {
        EndCountdown();
        if (armed) {
            for (uint32_t kind : kInputKinds) EvtRemoveHandler(kind, OnInput);
            armed = false;
        }
        FrameKillTimer(frame, UI_CTL_HIDE_UI_TIMER);
        Show(true);
    }
    void StartCountdown() {
        // Counts up from -10; Advance takes 0 as the end.
        UiTimerSetSeconds(&countdown, -UI_CTL_HIDE_UI_COUNTDOWN);
        counting = true;
        Label();
        FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
    }
    void EndCountdown() {
        if (!counting) return;
        // Cleared before Label runs, so that the label loses its number.
        counting = false;
        FrameUnregisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
        Label();
    }
    void Advance(float seconds) {
        bool changed = false;
        const int32_t whole = UiTimerAdvance(&countdown, seconds, &changed);
        if (whole >= 0) {
            EndCountdown();
            Show(false);
        } else if (changed) {
            Label();
        }
    }
    void Label() {
        const TextWord* text = TextEncodeId(UI_CTL_HIDE_UI_TEXT);
        if (counting)
            text = TextConcat(TextConcat(text, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, u" ", TEXT_PARAM_END)),
                              UiTimerFormat(&countdown));
        CtlBtnSetText(frame, text);
    }
    void Show(bool show) {
        // Input calls this for every event, so only real changes reach the engine. The event
        // handlers stay registered while frame input is off, which is how the next event can undo
        // the hiding.
        if (shown == show) return;
        shown = show;
        FrameEnableInput(show);
        FrameShowCursor(show);
    }
};

void OnInput(const EvtDispatchInfo*, const void*) {
    // An event already on its way when the button went finds nothing to do.
    if (g_instance) g_instance->Input();
}

}  // namespace

uint32_t UiCtlHideUiProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<UiCtlHideUi>::Proc(rec, wparam, lparam);
}

UiCtlHideUiState UiCtlHideUiGetState() {
    if (!g_instance) return {0, false, false, true, 0};
    return {g_instance->frame, g_instance->armed, g_instance->counting, g_instance->shown,
            UiTimerGetSeconds(&g_instance->countdown)};
}
