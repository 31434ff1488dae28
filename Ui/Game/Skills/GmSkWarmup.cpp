// The warm-up display: a skill progress bar while the controlled character
// activates a skill of 1.5 s or more, faded in as it starts and out as it
// completes or stops. Each activation gets a child of its own from a
// cycling range of ids, so that a bar fading out never stands in for the
// next one.
#include <algorithm>
#include <cstring>

#include "Client/State/CharCliQuery.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/GmCtlSkProgress.h"
#include "Ui/Game/Skills/GmSkBar.h"

namespace {

constexpr uint32_t kFirstId = 0x1000000, kLastId = 0x1FFFFFE;
constexpr float    kLongActivation = 1.5f;
enum : uint32_t { kNoteCompleted = 0x10000024, kNoteStopped = 0x10000026, kNoteStarted = 0x10000027 };

// One per frame, owned through the frame's user data from create to destroy. childId names the
// current bar while one is running; after an end it already names an id with no bar.
struct Warmup {
    FrameId  frame;
    uint32_t childId = kFirstId;
    int32_t  layer = 0;
    float    seconds = 0;
};
Warmup* Of(const FrameMsgRecord* rec) { return reinterpret_cast<Warmup*>(*rec->userData); }

// Wraps after the last id: 0x1FFFFFE is followed by 0x1000000.
void Advance(Warmup* w) { w->childId = w->childId >= kLastId ? kFirstId : w->childId + 1; }

void Started(Warmup* w, const uint32_t* words) {
    // The note's words are the agent, a value handed to the bar and the activation time as float
    // bits. Notes about other agents are dropped, and so is agent 0, which would otherwise match
    // when no character is controlled.
    if (!words || words[0] != CharCliGetControlledAgent() || !words[0]) return;
    float seconds = 0;
    std::memcpy(&seconds, &words[2], sizeof seconds);
    // Written as a negated comparison so that a NaN is rejected along with the short times.
    if (!(seconds >= kLongActivation)) return;
    Advance(w);
    const FrameId bar = FrameCreate(w->frame, 0x1080, w->childId, GmCtlSkProgressProc, 0, nullptr);
    if (!bar) return;
    // The bar is given an address, so the time is kept in the window's state and not in a local
    // that ends with this call.
    w->seconds = seconds;
    FrameSendMessage(bar, GM_SK_PROGRESS_MSG_SET, words[1], 0);
    FrameSendMessage(bar, GM_SK_PROGRESS_MSG_DURATION, reinterpret_cast<uintptr_t>(&w->seconds), 0);
    // The counter grows with each bar, so a new bar gets a higher layer number than those still
    // fading out.
    FrameSetLayer(bar, w->layer++);
    FrameFade(bar, 0, 1, 1, 0);
}

// Completion and stopping share this path and differ in the message and the fade argument. Without
// a current bar, as after a short activation, nothing happens.
void Ended(Warmup* w, uintptr_t agent, uint32_t msg, float fade) {
    if (!agent || agent != CharCliGetControlledAgent()) return;
    const FrameId bar = FrameGetChild(w->frame, w->childId);
    if (!bar) return;
    FrameSendMessage(bar, msg, 0, 0);
    FrameFade(bar, 1, 0, fade, 5);
    // Moving on at once detaches the fading bar: a second end note finds no child under the new id
    // and cannot restart the fade.
    Advance(w);
}

}  // namespace

uint32_t GmSkWarmupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    Warmup* w = frame ? Of(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        w = new Warmup{frame};
        *rec->userData = reinterpret_cast<uintptr_t>(w);
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        for (uint32_t code : {kNoteCompleted, kNoteStopped, kNoteStarted}) FrameRegisterBroadcast(frame, code);
        break;
    case FRAME_MSG_DESTROY:
        delete w;
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam); info && w) {
            // The current bar and the ones still fading out.
            FrameId bars[16];
            // The result is clamped to the array size before it is used as the loop bound.
            const uint32_t n = std::min<uint32_t>(FrameGetChildren(frame, bars, 16), 16);
            for (uint32_t i = 0; i < n; ++i) FrameSetRect(bars[i], {0, 0}, {info->width, info->height});
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (auto* q = reinterpret_cast<FrameSizeQuery*>(wparam)) {
            q->answer[0] = q->availWidth;
            // The height is 8% of the width, capped by the available height, but 20 at least: a
            // width of 500 gives 40, a width of 200 gives 16 and so 20. The minimum wins even over
            // a smaller available height.
            q->answer[1] = std::max(std::min(0.08f * q->availWidth, q->availHeight), 20.0f);
            return 0;
        }
        break;
    case FRAME_MSG_NOTIFY:
        if (const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
            n && n->code == 6 && n->childId >= kFirstId && n->childId <= kLastId)
            FrameFade(n->frame, 1, 0, 1, 5);
        break;
    case kNoteStarted:
        if (w) Started(w, reinterpret_cast<const uint32_t*>(wparam));
        break;
    case kNoteCompleted:
        if (w) Ended(w, wparam, GM_SK_PROGRESS_MSG_DONE, 1);
        break;
    case kNoteStopped:
        if (w) Ended(w, wparam, GM_SK_PROGRESS_MSG_STOPPED, 2);
        break;
    default: break;
    }
    // Handling the message may have ended the frame, in which case it must not be passed on.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
