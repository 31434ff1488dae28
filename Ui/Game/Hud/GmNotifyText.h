// Notices: short texts of the mission client shown one at a time in the game
// view's notice area (child 96 "NotifyText", a frame queue of priority 0):
// each fades in over a second, stays for 1 + 0.075 x its length seconds plus
// one (at least 4 s in all) and fades out. The queued-item timing here
// (asked whether current, fade in, timer, fade out, queue told) is shared by
// the hints and unlock blurbs. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_VIEW_CHILD_HINT_QUEUE   = 95,
    GM_VIEW_CHILD_NOTICE_QUEUE = 96,
    GM_VIEW_CHILD_UNLOCK_QUEUE = 97,
    GM_NOTIFY_QUEUE_TITLE      = 51771,
    GM_HINT_QUEUE_TITLE        = 741,
    GM_NOTIFY_MSG_NOTICE       = 0x1000009Fu,  // value: const uint16_t* const* (the text, freed after the broadcast)
};
constexpr uint32_t GM_NOTIFY_QUEUE_PRIORITY = 0;
constexpr uint32_t GM_HINT_QUEUE_PRIORITY = 2;
constexpr uint32_t GM_UNLOCK_QUEUE_PRIORITY = 1;
constexpr float    GM_NOTIFY_FADE_SECONDS = 1.0f;
constexpr float    GM_NOTIFY_MIN_SECONDS = 4.0f;  // a notice's shortest timer
constexpr uint32_t GM_NOTIFY_TEXT_COLOUR = 0xFFF0F0F0u;

// The notice item's procedure; its creation value points to a pointer to
// the text (a 16-bit string, copied while the notice is created).
uint32_t GmNotifyTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's notice area (child 96) and the notice notification:
// the area is made with the view; a notice whose text is absent or empty is
// logged and dropped.
void GmViewCreateNoticeArea(FrameId view);
void GmViewAddNotice(FrameId view, uintptr_t value);

// ---------------------------------------------------------------- queued items
// Seconds a queued item's text keeps it: 1 + 0.075 x the characters.
float GmQueuedTextSeconds(uint32_t characters);
// Whether the item is its queue's current one.
bool  GmQueuedItemIsCurrent(FrameId item);
// Fade in over a second and (re)start timer 0 with max(duration + 1, floor).
void  GmQueuedItemShow(FrameId item, float duration, float floorSeconds);
// Timer 0 stopped, fade out over a second, destroyed at its end; the queue
// told the item is done when asked (not for a dismissal).
void  GmQueuedItemClose(FrameId item, bool tellQueue);
