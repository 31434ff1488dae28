/*
 * Keeps one text child showing the time of day, drawn from a timer that is set again on each tick.
 * The create message allocates the Clock, makes the text child and starts the timer; each tick
 * picks the time source by the preference and hands the text on only when it differs from the last
 * one. A change of the preference draws nothing itself but restarts the timer with no delay, so
 * all drawing goes through the timer message. The Clock hangs on the frame's user data until the
 * destroy message frees it.
 */
#include "Ui/Game/Hud/StClock.h"

#include <string>

#include "Base/Os/OsTime.h"
#include "Base/rtl/Time.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"

namespace {

constexpr uint32_t kTextStyle = 0xA4000, kFontStyle = 11, kLayoutFlags = 24, kPlaceFlags = 98;
constexpr uint32_t kTimer = 0, kTextLiteral = 8;
constexpr float    kSeconds = 1;

// The text last given to child 0: the clock shows hours and minutes, so
// most seconds leave it as it is and no text is decoded again.
struct Clock {
    std::u16string shown;
};

void Show(FrameId frame, Clock* c) {
    const FrameId text = FrameGetChild(frame, ST_CLOCK_CHILD_TEXT);
    if (!text) return;
    uint32_t flags = OsGetTimeFormatFlags();
    uint64_t when = 0;
    const uint32_t mode = PrGetValue(ST_CLOCK_PR_MODE);
    if (mode == ST_CLOCK_MODE_LOCAL) {
        when = TimeGetFileTime();
    } else if (mode == ST_CLOCK_MODE_SERVER) {
        when = MsCliGetServerTime();
        flags |= CONST_TIME_UTC;
    }
    const bool shown = mode == ST_CLOCK_MODE_LOCAL || mode == ST_CLOCK_MODE_SERVER;
    // Any other mode, 0 included, disables the child but leaves its text and c->shown alone, so a
    // return to the same time needs only the enabling.
    FrameEnable(text, shown);
    if (!shown) return;
    char16_t clock[32];
    ConstTimeFormatClock(flags, when, clock, 32);
    // Without a Clock there is nothing to compare with, and the text is set on each call.
    if (c && c->shown == clock) return;
    if (c) c->shown = clock;
    CtlTextSetText(text, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, clock, TEXT_PARAM_END));
}

Clock* Of(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<Clock*>(*rec->userData) : nullptr; }

}  // namespace

uint32_t StClockProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        *rec->userData = reinterpret_cast<uintptr_t>(new Clock);
        const FrameId text = FrameCreate(rec->frame, kTextStyle, ST_CLOCK_CHILD_TEXT, CtlTextProc, 0, nullptr);
        FrameSetTextStyle(text, kFontStyle);
        FrameSendMessage(text, CTL_TEXT_SET_STYLE, kLayoutFlags, 0);
        FrameRegisterBroadcast(rec->frame, PR_MSG_VALUE);
        FrameSetTimer(rec->frame, kTimer, kSeconds);
        break;
    }
    case FRAME_MSG_DESTROY:
        FrameUnregisterBroadcast(rec->frame, PR_MSG_VALUE);
        delete Of(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const FrameId text = FrameGetChild(rec->frame, ST_CLOCK_CHILD_TEXT); text && wparam) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
            FrameRect r{0, 0, info->width, info->height};
            FramePlace(text, kPlaceFlags, &r, nullptr);
        }
        break;
    case FRAME_MSG_SIZE_QUERY: {
        // The offered size, unchanged.
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        q->answer[0] = q->availWidth, q->answer[1] = q->availHeight;
        return 0;
    }
    case FRAME_MSG_TIMER:
        if (wparam && reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == kTimer) {
            FrameSetTimer(rec->frame, kTimer, kSeconds);
            Show(rec->frame, Of(rec));
        }
        break;
    case PR_MSG_VALUE:
        if (wparam && *reinterpret_cast<const uint32_t*>(wparam) == ST_CLOCK_PR_MODE) {
            // The pending tick is dropped and one with no delay takes its place; that tick then
            // restores the one-second pace.
            FrameKillTimer(rec->frame, kTimer);
            FrameSetTimer(rec->frame, kTimer, 0);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
