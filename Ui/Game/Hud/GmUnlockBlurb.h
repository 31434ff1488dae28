// Unlock blurbs: pop-ups that something was unlocked (a hero, a generic
// unlock with a picture, a map, a skill), queued in the game view's unlock
// area (child 97 "UnlockBlurb", a frame queue of priority 1 made on demand
// that goes with its last item). A blurb shows its title, the thing's name
// and description beside its picture for the description's reading time
// (at least 6 s) plus a second, writes one chat line when it is shown, and
// goes at once on a double click. Requests come from the server through
// the client modules: one of an unknown kind or without its data is
// logged and refused. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_UNLOCK_KIND_HERO = 0, GM_UNLOCK_KIND_GENERIC = 1, GM_UNLOCK_KIND_MAP = 2, GM_UNLOCK_KIND_SKILL = 3,
    GM_UNLOCK_KIND_COUNT = 4,
    GM_UNLOCK_MSG_HERO = 0x100000BBu, GM_UNLOCK_MSG_GENERIC = 0x100000BDu, GM_UNLOCK_MSG_MAP = 0x100000BFu,
    GM_UNLOCK_MSG_SKILL = 0x100000C0u,
    GM_UNLOCK_CHILD_GENERIC_PICTURE = 0, GM_UNLOCK_CHILD_DOLL = 1, GM_UNLOCK_CHILD_SKILL = 2,
    GM_UNLOCK_CHILD_MAP = 3, GM_UNLOCK_CHILD_TITLE = 4, GM_UNLOCK_CHILD_NAME = 5, GM_UNLOCK_CHILD_DESC = 6,
    GM_UNLOCK_CHAT_CHANNEL = 10,
    GM_UNLOCK_NAME_COLOUR = 0xFFFFEAB8u,
};
constexpr float GM_UNLOCK_MIN_SECONDS = 6.0f;

// The data of a generic unlock (0x100000BD).
struct GmUnlockGeneric {
    uintptr_t       word;
    const uint16_t* name;         // encoded
    const uint16_t* description;  // encoded, may be empty
    uintptr_t       pictureFile;
};
// An item's creation value: {kind, the notification's value}.
struct GmUnlockRequest {
    uint32_t    kind;
    const void* data;
};

// {title, chat} text ids of a kind.
void     GmUnlockTexts(uint32_t kind, uint32_t* title, uint32_t* chat);
uint32_t GmUnlockBlurbProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The game view's answer to the four notifications.
void     GmViewAddUnlock(FrameId view, uint32_t msg, uintptr_t value);
