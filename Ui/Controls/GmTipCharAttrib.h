// The tooltip of one attribute of a character: its name and description, or
// the lines its style asks for (its rank, the points lowering it gives back,
// the points raising it costs), built again whenever the character's free
// points or that attribute change while it shows. Given to a frame with
// FrameSetTooltip(frame, style, GmTipCharAttribProc, &params, sizeof params).
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Style bits of the tooltip frame; none of them: name and description.
constexpr uint32_t GM_TIP_ATTRIB_RANK = 0x1000;
constexpr uint32_t GM_TIP_ATTRIB_LOWER = 0x2000;
constexpr uint32_t GM_TIP_ATTRIB_RAISE = 0x4000;
constexpr float    GM_TIP_ATTRIB_WIDTH = 400;

// The creation record (mandatory): the character's agent and the attribute
// (0..50).
struct GmTipCharAttribParams {
    uint32_t agent;
    uint32_t attribute;
};

// The character client's broadcasts the tooltip follows: free points
// {agent, points} and one attribute entry {agent, const CharCliAttribEntry*}.
constexpr uint32_t GM_TIP_ATTRIB_NOTE_FREE_POINTS = 0x1000002E;
constexpr uint32_t GM_TIP_ATTRIB_NOTE_ENTRY = 0x10000030;

uint32_t GmTipCharAttribProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The encoded text the tooltip shows for the style bits, the agent and the
// attribute (a scratch text of the text service).
const uint16_t* GmTipCharAttribText(uint32_t style, uint32_t agent, uint32_t attribute);
