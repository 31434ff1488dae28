/*
 * Shows notices as queued text items: GmViewAddNotice hands a text to the notice area's queue, and
 * GmNotifyTextProc runs the item made from it. An item starts once two things have happened, in
 * either order: its text has been decoded, which sets the duration, and the queue has made it
 * current. Whichever comes second calls GmQueuedItemShow, which fades the item in and starts timer
 * 0. When that timer fires, GmQueuedItemClose fades the item out and tells the queue.
 */
#include "Ui/Game/Hud/GmNotifyText.h"

#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr uint32_t kTextStyleBits = 0x24300;
constexpr uint32_t kTextStyle = 8;
constexpr uint32_t kFont = 8;
constexpr uint32_t kFadeDestroy = 1;
constexpr float    kTallest = 10000.0f;  // a wrapped notice may grow far upward

struct Notice {
    FrameId frame = 0;
    float   duration = 0;  // 0 until the text is decoded
};

Notice* Of(FrameMsgRecord* rec) { return rec->frame && rec->userData ? reinterpret_cast<Notice*>(*rec->userData) : nullptr; }

bool Present(const uint16_t* text) { return text && text[0]; }
}  // namespace

// The result is at least 1 second, so a Notice can keep 0 for "not decoded yet". 20 characters
// give 2.5, and a notice's timer is then max(3.5, 4) = 4 seconds; 40 characters give 4 and a timer
// of 5.
float GmQueuedTextSeconds(uint32_t characters) { return 1.0f + 0.075f * float(characters); }

// The parent answers through the pointer; if it writes nothing, the item counts as not current.
bool GmQueuedItemIsCurrent(FrameId item) {
    uint32_t current = 0;
    FrameNotifyParent(item, UI_QUEUE_IS_CURRENT, reinterpret_cast<uintptr_t>(&current), 0);
    return current != 0;
}

// The added second matches the fade-in time, so the text stands at full strength for the whole
// duration.
void GmQueuedItemShow(FrameId item, float duration, float floorSeconds) {
    FrameKillTimer(item, 0);
    FrameFade(item, 0.0f, 1.0f, GM_NOTIFY_FADE_SECONDS, 0);
    FrameSetTimer(item, 0, std::max(duration + 1.0f, floorSeconds));
}

void GmQueuedItemClose(FrameId item, bool tellQueue) {
    FrameKillTimer(item, 0);
    FrameFade(item, 1.0f, 0.0f, GM_NOTIFY_FADE_SECONDS, kFadeDestroy);
    if (tellQueue) FrameNotifyParent(item, UI_QUEUE_DONE_KEEP, 0, 0);
}

uint32_t GmNotifyTextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    Notice* n = Of(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            n = new Notice;
            n->frame = rec->frame;
            *rec->userData = reinterpret_cast<uintptr_t>(n);
            const FrameId text = FrameCreate(rec->frame, kTextStyleBits, 0, CtlTextProc, 0, nullptr);
            FrameSetTextStyle(text, kTextStyle);
            FrameSendMessage(text, CTL_TEXT_SET_STYLE, kFont, 0);
            FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&GM_NOTIFY_TEXT_COLOUR), 0);
            const auto* value = reinterpret_cast<const uint16_t* const*>(w);
            if (value && Present(*value)) CtlTextSetText(text, *value);
            else LogMsgA(LOG_LEVEL_ERROR, "Notice: created without a text; it shows nothing");
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            // Invisible until GmQueuedItemShow fades it in, as the item may have to wait its turn.
            FrameSetAlpha(rec->frame, 0.0f);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete n;
            *rec->userData = 0;
            break;
        case FRAME_MSG_NOTIFY: {
            const auto* note = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Only the first decode of child 0 counts; a later one finds the duration set and
            // cannot restart the timer.
            if (!n || !note || note->childId != 0 || note->code != CTL_TEXT_NOTIFY_DECODED || n->duration != 0) break;
            Array<char16_t> shown;
            CtlTextGetText(note->frame, &shown);
            uint32_t length = 0;
            while (length < shown.count && shown.data[length]) ++length;
            n->duration = GmQueuedTextSeconds(length);
            // If the queue showed the item before its text was decoded, UI_QUEUE_CHILD_SHOWN found
            // no duration and did nothing, so the start happens here.
            if (GmQueuedItemIsCurrent(rec->frame)) GmQueuedItemShow(rec->frame, n->duration, GM_NOTIFY_MIN_SECONDS);
            return 0;
        }
        case UI_QUEUE_CHILD_SHOWN:
            if (n && n->duration != 0) GmQueuedItemShow(rec->frame, n->duration, GM_NOTIFY_MIN_SECONDS);
            return 0;
        case UI_QUEUE_CHILD_CLOSING:
            // The request comes from the queue itself, so it is not told that the item is done.
            GmQueuedItemClose(rec->frame, false);
            if (w) *reinterpret_cast<uint32_t*>(w) = 0;
            return 0;
        case FRAME_MSG_TIMER:
            if (w && reinterpret_cast<const FrameTimerInfo*>(w)->timerId == 0) GmQueuedItemClose(rec->frame, true);
            return 0;
        case FRAME_MSG_CLIENT_RECT:
            if (const FrameId text = FrameGetChild(rec->frame, 0)) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                FrameSetRect(text, FramePoint{0, 0}, FrameSize{info->width, info->height});
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (const FrameId text = FrameGetChild(rec->frame, 0)) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                // The width is bounded and the height practically open, so the answer has room for
                // all wrapped lines.
                const FrameSize s = FrameMeasure(text, FrameSize{q->availWidth, kTallest});
                q->answer[0] = s.width;
                q->answer[1] = s.height;
            }
            return 0;
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

void GmViewCreateNoticeArea(FrameId view) {
    // Static because its address is the creation value, which then stays valid after this function
    // returns.
    static const uint32_t priority = GM_NOTIFY_QUEUE_PRIORITY;
    if (const FrameId area = GmViewCreateChild(view, 0, GM_VIEW_CHILD_NOTICE_QUEUE, 0, UiFrameQueueProc,
                                               reinterpret_cast<uintptr_t>(&priority), u"NotifyText"))
        FrameSetTitle(area, TextEncodeId(GM_NOTIFY_QUEUE_TITLE));
}

void GmViewAddNotice(FrameId view, uintptr_t value) {
    const auto* text = reinterpret_cast<const uint16_t* const*>(value);
    if (!text || !Present(*text)) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a notice without a text; nothing is shown");
        return;
    }
    const FrameId area = FrameGetChild(view, GM_VIEW_CHILD_NOTICE_QUEUE);
    if (!area) return;
    // This record is on the stack, so its address is good only during the send.
    const UiPlacementChild item{0, 0, GmNotifyTextProc, value};
    FrameSendMessage(area, UI_QUEUE_ADD_CHILD, reinterpret_cast<uintptr_t>(&item), 0);
}
