// The skills window (window kind 10 "DeckBuilder"): where the player
// chooses the eight skills of a bar, the secondary profession and the
// attributes of the controlled character or of one of the activated
// heroes, whose build the posse roster at its top chooses. Built in code:
// the attribute panel, the profession drop list, the roster, the skill
// panel (the skill list the window fills, the bar the skills are dropped
// on, or the bar's eight descriptions) and the template menu. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The window's children.
enum : uint32_t {
    GM_DECK_CHILD_ATTRIB = 0,
    GM_DECK_CHILD_PROFESSION = 1,
    GM_DECK_CHILD_NOTE = 2,
    GM_DECK_CHILD_LABEL = 3,
    GM_DECK_CHILD_SELECTOR = 4,
    GM_DECK_CHILD_SKILLS = 5,
    GM_DECK_CHILD_TEMPLATES = 6,
};
// The skill panel's children.
enum : uint32_t {
    GM_DECK_PANEL_CHILD_TOGGLE = 0,
    GM_DECK_PANEL_CHILD_TEXTS = 1,  // a scrolling view holding the description list
    GM_DECK_PANEL_CHILD_BAR = 2,
    GM_DECK_PANEL_CHILD_LIST = 3,
    GM_DECK_PANEL_CHILD_EMPTY = 4,
    GM_DECK_PANEL_CHILD_EXPLORABLE = 5,
};
// The attribute panel's children.
enum : uint32_t { GM_DECK_ATTRIB_CHILD_LIST = 0, GM_DECK_ATTRIB_CHILD_HEADER = 1 };

enum : uint32_t {
    // Message of the panels and the description list: show this agent.
    GM_DECK_MSG_SET_AGENT = 70,
    // Broadcast {agent, by value} whenever the window shows another agent,
    // {0} when it goes; the query (wparam uint32_t*) answers the shown agent.
    GM_DECK_NOTE_AGENT = 0x1000018Au,
    GM_DECK_QUERY_AGENT = 0x1000018Bu,
    // The sealed-deck parameters of the skill panel's list: {seed, count,
    // five chapter flags, show-all flag}.
    GM_DECK_NOTE_SEALED = 0x1000018Eu,
};

// Preferences the window reads and writes.
enum : uint32_t {
    GM_DECK_PREF_ATTRIB_OPEN = 11,
    GM_DECK_PREF_SHOW_LIST = 12,
    GM_DECK_PREF_ATTRIB_SEEN = 49,
    GM_DECK_PREF_CONCISE = 50,
    GM_DECK_PREF_SEALED_SEED = 34,
    GM_DECK_PREF_SEALED_COUNT = 35,
    GM_DECK_PREF_SEALED_C0 = 73,  // to 77
};

// The size the window asks for when it first opens.
constexpr float GM_DECK_WINDOW_WIDTH = 480, GM_DECK_WINDOW_HEIGHT = 600;

// Archive file of the view toggle's 64 x 64 sheet of four 64 x 16 cells.
constexpr uint32_t GM_DECK_TOGGLE_ART = 301097;

uint32_t GmDeckBuilderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDeckSkillPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDeckAttribPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDeckBarTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDeckViewToggleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The agent the window shows (0 none or another frame).
uint32_t GmDeckSelectedAgent(FrameId window);
// Shows an agent (nothing when it is the one shown).
void     GmDeckSelectAgent(FrameId window, uint32_t agent);
