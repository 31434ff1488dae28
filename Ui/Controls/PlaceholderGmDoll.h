// Placeholder of the game's 3D portrait control until the inventory windows
// build it: a frame procedure that takes the portrait messages and keeps
// the last value of each, so that the frames above it (the appearance
// grids' cells and the match-up display's capes) can be driven and looked
// at. It draws nothing.
#pragma once
#include <cstdint>
#include <cstring>

#include "Engine/Frame/Frame.h"

// Portrait messages.
enum : uint32_t {
    GM_DOLL_MSG_ANIM_START = 70,  // wparam: float seconds (GmDollFloat)
    GM_DOLL_MSG_APPEARANCE = 71,  // wparam: the appearance word
    GM_DOLL_MSG_COLOUR     = 72,  // wparam: const GmDollColourRecord*
    GM_DOLL_MSG_OFFSET     = 73,  // wparam: int32_t vertical offset
    GM_DOLL_MSG_PRESET     = 77,  // wparam: const GmDollPresetRecord*
    GM_DOLL_MSG_ALPHA      = 78,  // wparam: float alpha (GmDollFloat)
    GM_DOLL_MSG_CAPE       = 79,  // wparam: const uint32_t[4] cape words, or null
    GM_DOLL_MSG_COLOUR_INDEX = 80,  // wparam: the team colour index
    GM_DOLL_MSG_CAMERA     = 82,  // wparam: const GmDollCameraRecord*
    GM_DOLL_MSG_SELECTED   = 84,  // wparam: 0 or 1
    GM_DOLL_MSG_FADE       = 85,  // wparam: const GmDollFadeRecord*
};
// Camera presets: whole body, face, head.
enum : uint32_t { GM_DOLL_PRESET_BODY = 3, GM_DOLL_PRESET_FACE = 4, GM_DOLL_PRESET_HEAD = 5 };

struct GmDollPresetRecord {
    uint32_t zero0, zero1, preset;
};
struct GmDollCameraRecord {
    uint32_t preset, flag;
};
struct GmDollColourRecord {
    uint32_t argb, flag;
};
struct GmDollFadeRecord {
    float start, end, seconds;
};

// A float carried in a message word, and back.
inline uintptr_t GmDollFloat(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float GmDollFloatOf(uintptr_t w) {
    const uint32_t u = uint32_t(w);
    float          f;
    std::memcpy(&f, &u, 4);
    return f;
}

// What the placeholder kept of a portrait's messages.
struct GmDollState {
    float    animStart  = 0;
    uint32_t appearance = 0;
    uint32_t appearanceSets = 0;  // how many times 71 came
    int32_t  offset     = 0;
    uint32_t preset     = 0;      // of 77
    float    alpha      = 1;
    uint32_t camera     = 0;      // of 82
    uint32_t selected   = 0;
    GmDollFadeRecord fade{};
    uint32_t colour = 0, colourFlag = 0;  // of 72
    uint32_t cape[4] = {0, 0, 0, 0};      // of 79 (zeros: none)
    uint32_t colourIndex = 0;             // of 80
};

uint32_t GmDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The kept values of a frame that has the procedure (null otherwise).
const GmDollState* PlaceholderGmDollGet(FrameId frame);
