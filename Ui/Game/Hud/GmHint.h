// Hints: a tip text with an optional picture or skill card, queued in the
// game view's hint area (child 95 "Hint", a frame queue of priority 2) on
// notification 0x100000DE and withdrawn by its id on 0x100000DF. A hint
// shows for its given duration (or 1 + 0.075 x its text's length) plus a
// second after its fade-in starts, then fades out. Kinds 6..13 show the
// skill in skill-bar slot kind - 6 of the controlled character. Showing one
// broadcasts 0x10000199 with its kind. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The request of 0x100000DE, pointer-sized words.
struct GmHintRequest {
    uintptr_t       hintId;       // the item's child id
    const uint16_t* text;         // encoded, may be null
    uintptr_t       pictureFile;  // archive file id, 0 none
    uintptr_t       durationMs;   // 0: from the text
    uintptr_t       kind;
};
static_assert(sizeof(GmHintRequest) == 5 * sizeof(uintptr_t), "the hint request");

enum : uint32_t {
    GM_HINT_MSG_ADD    = 0x100000DEu,  // {GmHintRequest}
    GM_HINT_MSG_REMOVE = 0x100000DFu,  // {uint32_t hint id}
    GM_HINT_MSG_SHOWN  = 0x10000199u,  // the hint kind
    GM_HINT_CHILD_TEXT = 0, GM_HINT_CHILD_PICTURE = 1, GM_HINT_CHILD_SKILL = 2,
    GM_HINT_KIND_SKILL_FIRST = 6, GM_HINT_KIND_SKILL_LAST = 13,
    GM_HINT_TEXT_STYLE = 7,
};
constexpr float GM_HINT_PICTURE_SIZE = 96.0f;
constexpr float GM_HINT_SKILL_SIZE = 64.0f;
constexpr float GM_HINT_GAP = 4.0f;

uint32_t GmHintProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's hint area and its two notifications.
void GmViewCreateHintArea(FrameId view);
void GmViewAddHint(FrameId view, uintptr_t value);
void GmViewRemoveHint(FrameId view, uintptr_t value);
