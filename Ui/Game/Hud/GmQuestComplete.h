// The completion overlay: the game view's child 8, made on the first of the
// character client's five completion requests (0x1000014F..0x10000153,
// CharCliCompletion). It plays a short model animation once, shows the
// title and the rewards for 7 seconds each (fading in and out), posts them
// to the chat, and destroys itself within a second once nothing is left to
// show. A new request replaces whatever is still shown. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_COMPLETION_CHILD_ID = 8,
    GM_COMPLETION_STYLE = 0x80,
    GM_COMPLETION_CHILD_TITLE = 0,
    GM_COMPLETION_CHILD_REWARDS = 1,
    GM_COMPLETION_CHAT_CHANNEL = 10,
};
constexpr int32_t GM_COMPLETION_LAYER = 6;
constexpr float   GM_COMPLETION_TEXT_SECONDS = 7.0f, GM_COMPLETION_FADE_SECONDS = 1.0f;

uint32_t GmCompletionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The model file and animation sequence a request plays: by notification,
// rank and flags words, the current map's kind and the party's alternative
// mode.
struct GmCompletionAnimation {
    uint32_t modelFile, sequence;
};
GmCompletionAnimation GmCompletionPick(uint32_t msg, uint32_t rank, uint32_t flags, uint32_t mapKind, bool altMode);
// The encoded reward text of `count` records (null for none).
const uint16_t* GmCompletionRewardText(uint32_t count, const uint32_t* rewards);

// The game view's side: its subscription to the five requests, and the
// overlay made (as child 8) on the first and handed that request.
void GmViewCompletionSubscribe(FrameId view, bool on);
bool GmViewCompletionMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

// What the overlay holds, for checks: whether it has a model, its file and
// the sequence asked of it.
struct GmCompletionState {
    bool     model;
    uint32_t modelFile, sequence;
};
GmCompletionState GmCompletionGetState(FrameId overlay);
