// The skill bar: a container of eight slot frames showing the skill bar of
// one character (the controlled player, a hero, or the character whose
// build the skills window edits), used by clicks and rearranged by drags.
// Each slot holds a skill icon of the controls and turns the character
// client's skill-bar notifications into messages to it. Beside the bar the
// game view keeps the warm-up display of long activations.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    // Container styles (0x1000, 0x2000 and 0x4000 are copied to the slots).
    GM_SK_BAR_STYLE_TIPS_ALWAYS = 0x1000,  // tooltips even under preference flag 52
    GM_SK_BAR_STYLE_OUTPOST = 0x2000,      // a click opens the skills window
    GM_SK_BAR_STYLE_USABLE = 0x4000,       // clicks use skills; hotkey labels
    GM_SK_BAR_STYLE_BORDER = 0x8000,
    GM_SK_BAR_STYLE_ONE_ROW = 0x10000,
    // Container messages: the size of one slot (answer: two words); set the
    // agent (wparam: agent id).
    GM_SK_BAR_MSG_SLOT_SIZE = 70,
    GM_SK_BAR_MSG_SET_AGENT = 71,
    // Slot messages: set the agent; set {variant, locked state}.
    GM_SK_SLOT_MSG_SET_AGENT = 70,
    GM_SK_SLOT_MSG_SET_LOOK = 71,
    // The answers to a skill's drag (GM_SK_DRAG_TYPE with a GmSkDragBlock,
    // Ui/Controls/GmCtlSkList.h): accepted into a slot, taken off the bar.
    GM_SK_DROP_ACCEPT = 3,
    GM_SK_DROP_REMOVE = 5,
    // Archive file ids of the border art (64 x 64, drawn in thirds) and of
    // the pointer images of a slot's drag.
    GM_SK_BAR_ART_LOCKED_HORZ = 301090,
    GM_SK_BAR_ART_UNLOCKED_HORZ = 301091,
    GM_SK_BAR_ART_LOCKED_VERT = 301092,
    GM_SK_BAR_ART_UNLOCKED_VERT = 301093,
    GM_SK_BAR_CURSOR_ACCEPT = 301094,
    GM_SK_BAR_CURSOR_REFUSE = 301095,
    GM_SK_BAR_CURSOR_REFUSE_OVERLAY = 301096,
    // The game view's children.
    GM_SK_BAR_CHILD_ID = 101,
    GM_SK_WARMUP_CHILD_ID = 104,
};

uint32_t GmSkBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Puts a skill into a slot from outside the bar (a skill list's drag).
struct GmSkSlot;
void     GmSkBarPlaceSkill(GmSkSlot* slot, uint32_t skill);
// The warm-up display (mouse-transparent).
uint32_t GmSkWarmupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The game view's skill bar ("SkillBar", child 101: usable in an explorable
// instance, the outpost bar in an outpost) of the controlled character and
// its warm-up display ("SkillWarmup", child 104, layer 1).
void GmViewCreateSkillBar(FrameId view);
