// Placeholders of the two parts of the attributes window that the skills
// window embeds, until the attributes window is built (it replaces this
// file): the attribute list of a character and the template storage menu.
// Each is an empty frame of a fixed preferred size that keeps the agent it
// was last given (message 70) and, for the menu, the mode word of message
// 71. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_DECK_PART_MSG_SET_AGENT = 70,  // wparam: agent id
    GM_DECK_PART_MSG_SET_MODE = 71,   // wparam: the menu's mode word
};
constexpr float GM_DECK_ATTRIB_LIST_HEIGHT = 120;
constexpr float GM_DECK_TEMPLATES_SIZE = 24;

uint32_t PlaceholderAttribListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t PlaceholderTemplatesMenuProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The agent a part was last given, 0 for none or another frame.
uint32_t PlaceholderGmDeckPartAgent(FrameId part);
