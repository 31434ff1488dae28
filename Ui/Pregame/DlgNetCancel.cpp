/*
 * Builds two dialogs on the DlgMsg box: a network wait that a timer enables and focuses after a
 * delay, and a countdown that tells its parent when it expires. The wait also comes in a form
 * without its button. The countdown keeps no counter: the id of each timer is the number of
 * seconds left, and each tick sets the next timer. Messages and notifications can end in the
 * dialog's destruction, so the code checks the frame again before using it further.
 */
#include "Ui/Pregame/DlgNetCancel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Shell/Options.h"
#include "Ui/Controls/DlgMsg.h"

namespace {

constexpr uint32_t kTextCancel = 24, kTextWaiting = 342, kTextCountdown = 1416;

// The countdown dialog's own copy of its message.
struct Countdown {
    TextWord* message;
};

// Returns a new zero-terminated copy that the caller frees with delete[]; null gives an empty
// text.
TextWord* Clone(const TextWord* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    auto* copy = new TextWord[n + 1];
    if (n) std::memcpy(copy, text, n * sizeof(TextWord));
    copy[n] = 0;
    return copy;
}

// The timer id is the seconds left when it was set, and t.seconds is the time passed since.
// Clamping that to 0..n keeps the unsigned subtraction from wrapping: id 10 after 2.6 s leaves 7,
// after 15 s leaves 0.
void Tick(FrameId frame, Countdown* c, const FrameTimerInfo& t) {
    const uint32_t n = t.timerId;
    const uint32_t a = std::min<uint32_t>(uint32_t(std::max(0.0f, std::round(t.seconds))), n);
    const uint32_t left = n - a;
    FrameSendMessage(frame, DLG_MSG_SET_TEXT,
                     reinterpret_cast<uintptr_t>(TextEncodeIdArgs(kTextCountdown, TEXT_PARAM_SEG1, c->message,
                                                                  TEXT_PARAM_NUM1, left, TEXT_PARAM_END)),
                     0);
    if (!FrameIsValid(frame)) return;
    if (left == 0) {
        FrameNotifyParent(frame, DLG_TIMEOUT_RESULT_EXPIRED, 0, 0);
        // The parent may already have destroyed the dialog while handling the notification.
        if (FrameIsValid(frame)) FrameDestroy(frame);
        return;
    }
    FrameSetTimer(frame, left, 1.0f);
}

}  // namespace

uint32_t DlgNetCancelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        // The box gets no message of the creation: its text is set below.
        *DlgMsgDerive(wparam, DLG_NET_CANCEL_STYLE)->baseParam = 0;
        return 0;
    case FRAME_MSG_CREATE:
        DlgMsgSetTextId(frame, DLG_MSG_SET_BUTTON2, kTextCancel);
        DlgMsgSetTextId(frame, DLG_MSG_SET_TEXT, kTextWaiting);
        // With the flag set the delay is zero, so the dialog is enabled at the first timer
        // message.
        FrameSetTimer(frame, 0, ParamGetFlag(PARAM_NET_CANCEL) ? 0.0f : DLG_NET_CANCEL_DELAY);
        break;
    case FRAME_MSG_TIMER:
        ASSERT(reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == 0);
        FrameEnable(frame, true);
        FrameSetFocus(frame);
        break;
    default: break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

FrameId DlgNetCancel(FrameId parent, uint32_t style, uint32_t childId) {
    return FrameCreate(parent, style, childId, DlgNetCancelProc, 0, nullptr);
}

FrameId DlgNetWait(FrameId parent, uint32_t style, uint32_t childId) {
    const FrameId wait = DlgNetCancel(parent, style, childId);
    if (const FrameId button = FrameGetChild(wait, DLG_MSG_CHILD_BUTTON2)) {
        FrameShow(button, false);
        FrameEnable(button, false);
    }
    return wait;
}

uint32_t DlgTimeoutProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        DlgMsgDerive(wparam, DLG_TIMEOUT_STYLE);
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    auto* c = reinterpret_cast<Countdown*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(c == nullptr);
        // Copied because later ticks need the text after the creation call has returned.
        c = new Countdown{Clone(reinterpret_cast<const TextWord*>(wparam))};
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        break;
    case FRAME_MSG_DESTROY: {
        // The copy is freed only after the other handlers have finished with the destruction.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (c) {
            delete[] c->message;
            delete c;
            *rec->userData = 0;
        }
        return result;
    }
    case FRAME_MSG_TIMER:
        if (c) Tick(frame, c, *reinterpret_cast<const FrameTimerInfo*>(wparam));
        // Not passed on, since Tick may have destroyed the frame.
        return 0;
    default: break;
    }
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

FrameId DlgTimeout(FrameId parent, uint32_t style, uint32_t childId, const TextWord* message, uint32_t seconds) {
    const FrameId frame =
        FrameCreate(parent, style, childId, DlgTimeoutProc, reinterpret_cast<uintptr_t>(message), nullptr);
    // The zero delay shows the full count right away; with 0 seconds the first tick already
    // expires the dialog.
    FrameSetTimer(frame, seconds, 0.0f);
    return frame;
}
