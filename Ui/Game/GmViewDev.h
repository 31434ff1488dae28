// The game view's developer keys and commands, bound only while the mission
// client marks the instance as a developer instance (instance flag 8): raw
// keys pressed with modifier flags exactly 6 switch debugging aids, send
// the developer chat commands and cycle the screen-effect presets; the same
// flag enables the examine mode and the skill event log. When the instance
// flags change the view's bindings are rebuilt, so that clearing the flag
// unbinds every developer key. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_VIEW_DEV_MODIFIERS = 6;      // the only modifier flags a developer key takes
constexpr uint32_t GM_VIEW_DEV_BIND_FLAGS = 41;    // the developer keys' binding flags
constexpr uint32_t GM_VIEW_DEV_HOLD_FLAGS = 5;     // key 68 while held, so that its release arrives
constexpr uint32_t GM_VIEW_DEV_CHILD_SOUND = 16;   // the developer sound dialog
constexpr uint32_t GM_VIEW_DEV_CHILD_TEXT = 17;    // the developer text dialog ("DevText")
constexpr uint32_t GM_VIEW_DEV_PREF_CONCISE = 50;  // the concise skill description preference flag

enum : uint32_t {
    GM_VIEW_NOTE_SKILL_CANCELED = 0x10000023u,  // {agent, skill}, through ..._WARMING (0x10000027)
    GM_VIEW_NOTE_SKILL_WARMING = 0x10000027u,
    GM_VIEW_NOTE_TARGET = 0x10000020u,          // the selection changed
    GM_VIEW_NOTE_INSTANCE_FLAGS = 0x10000089u,  // the mission client's instance flags changed
    GM_VIEW_NOTE_EXAMINE_KEY = 0x10000190u,
    GM_VIEW_NOTE_EXAMINE_TOGGLE = 0x10000191u,
};

// 1 when the developer keys consumed the press or release; instance flag 8
// must be set (caller error otherwise).
uint32_t GmViewDevKey(FrameId view, uint32_t code, uint32_t modifiers);
uint32_t GmViewDevKeyUp(FrameId view, uint32_t code, uint32_t modifiers);
// Binds the developer keys of the view (binding flags 41).
void     GmViewDevBindKeys(FrameId view);
// The codes the developer keys bind, and how many.
const uint32_t* GmViewDevKeyCodes(uint32_t* count);
// The view's notifications of this module (instance flags, examine mode,
// the skill events, the selection): true when handled and not to be passed
// on; the selection change is always passed on.
bool     GmViewDevMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
// The notifications the view subscribes to at creation for this module.
void     GmViewDevSubscribe(FrameId view, bool on);
// Applies screen-effect preset 0..8 at an intensity (0 fades the effect out
// over 1 s), when post-processing is initialised.
void     GmViewScreenEffect(uint32_t preset, float intensity);
// The screen-effect preset the developer key 38 applied last (-1 none), and
// back to none with every developer switch off (a new view).
int32_t  GmViewDevPreset();
void     GmViewDevReset();
