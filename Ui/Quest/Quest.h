// The quest log window (the game view's "Quest" window): the quests of the
// character's log grouped by region with one selection across the groups,
// the selected quest's details (objective lines, location, description) or
// the current mission's live objective lines, and abandoning a quest after
// a confirmation. The log lives in the character client; the window mirrors
// it. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Frame/Frame.h"

// An entry of the log: {0, quest id} a quest, {1, -1} the mission entry,
// {2, -1} nothing.
enum : uint32_t { QUEST_KEY_QUEST = 0, QUEST_KEY_MISSION = 1, QUEST_KEY_NONE = 2 };
struct QuestKey {
    uint32_t kind;
    uint32_t id;
    bool operator==(const QuestKey&) const = default;
};
constexpr QuestKey QUEST_KEY_EMPTY{QUEST_KEY_NONE, 0xFFFFFFFFu};
// The highest quest id the log files (its child id in a group flips the top bit).
constexpr uint32_t QUEST_MAX_ID = 0x7FFFFFFE;

// The window's children.
enum : uint32_t {
    QUEST_LOG_CHILD_ABANDON = 0, QUEST_LOG_CHILD_CONFIRM = 1, QUEST_LOG_CHILD_LIST = 3,
    QUEST_LOG_CHILD_LIST_LABEL = 4, QUEST_LOG_CHILD_DETAILS_LABEL = 5, QUEST_LOG_CHILD_DETAILS = 6,
};
// Messages of the list pane (the window's child 3 passes them on to it).
enum : uint32_t {
    QUEST_LIST_MSG_ADD = 70, QUEST_LIST_MSG_GET_SELECTED = 71, QUEST_LIST_MSG_REMOVE = 72, QUEST_LIST_MSG_SELECT = 73,
};
// Notifications of the list pane to the window.
enum : uint32_t { QUEST_LIST_NOTIFY_UNSELECTED = 6, QUEST_LIST_NOTIFY_SELECTED = 7 };
// The details contents and the mission view answer this with their key.
constexpr uint32_t QUEST_VIEW_MSG_GET_KEY = 70;
// Objective line messages.
enum : uint32_t { QUEST_TASK_MSG_SET_COMPLETED = 70, QUEST_TASK_MSG_SET_TEXT = 71 };
constexpr uint32_t QUEST_TASK_STYLE_NO_BULLET = 0x1000;

// Texts.
enum : uint32_t {
    QUEST_TEXT_TITLE = 1116, QUEST_TEXT_ABANDON = 1117, QUEST_TEXT_ABANDON_CONFIRM = 1118,
    QUEST_TEXT_ABANDON_INSTANCE = 1119, QUEST_TEXT_LIST_LABEL = 1120, QUEST_TEXT_NAME_MARKED = 1121,
    QUEST_TEXT_MISSION_ENTRY = 1122, QUEST_TEXT_GROUP_MAP = 1123, QUEST_TEXT_GROUP_PRIMARY = 1124,
    QUEST_TEXT_GROUP_REGION = 1125, QUEST_TEXT_LOCATION = 1126, QUEST_TEXT_LOCATION_ON_MAP = 1127,
    QUEST_TEXT_DETAILS_LABEL = 1128, QUEST_TEXT_GROUP_REGION_OTHER = 71288, QUEST_TEXT_CANNOT_ABANDON = 73947,
    QUEST_TEXT_ACCEPT = 23, QUEST_TEXT_CANCEL = 24, QUEST_TEXT_LITERAL = 8, QUEST_TEXT_EMPTY = 1,
};
// Colours.
constexpr uint32_t QUEST_COLOUR_LABEL = 0xFFFFEAB8u, QUEST_COLOUR_NAME = 0xFFF0F0F0u,
                   QUEST_COLOUR_OPEN = 0xFFF0F0F0u, QUEST_COLOUR_DONE = 0xFFA0A0A0u;

// The character client's notifications the log follows.
enum : uint32_t {
    QUEST_NOTE_ADDED = 0x10000148, QUEST_NOTE_DETAILS = 0x10000149, QUEST_NOTE_REMOVED = 0x1000014C,
    QUEST_NOTE_SELECT = 0x1000014D, QUEST_NOTE_RENAMED = 0x1000014E, QUEST_NOTE_LINE_ADDED = 0x10000154,
    QUEST_NOTE_LINE_DONE = 0x10000155, QUEST_NOTE_LINE_TEXT = 0x10000156,
};

// The group an entry is filed in: its child id in the list, its kind (the
// first order key) and its encoded title. False, with a log line, for a key
// the log cannot file (an unknown kind, a quest id above QUEST_MAX_ID or
// one the log does not hold).
struct QuestGroupOf {
    uint32_t        key;
    uint32_t        kind;
    const uint16_t* title;
};
bool QuestGroupFor(const QuestKey& key, QuestGroupOf* out);
// An entry's child id inside its group.
uint32_t QuestEntryChildId(const QuestKey& key);

// The pieces of a decoded objectives text: each piece's text and whether a
// "{sc}" (completed) or "{s}" (open) keyword opened it, matched without
// regard to case.
struct QuestObjective {
    std::u16string text;
    bool           completed;
};
std::vector<QuestObjective> QuestParseObjectives(const char16_t* text);
// The keyword table is built at start-up and released at exit.
void QuestKeywordsInit();
void QuestKeywordsRelease();
// The expanded states of the groups, by title, kept for the program's life.
void QuestGroupStatesClear();

// Procedures.
uint32_t QuestLogProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t QuestListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t QuestEntryGroupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t QuestChallengeEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t QuestMissionEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t QuestChallengeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t QuestMissionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// An objective line's parameter: the encoded text and whether it is done.
struct QuestTaskParam {
    const uint16_t* text;
    uint32_t        completed;
};
uint32_t QuestTaskProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Binds the log to the game view's window table and builds the keyword
// table; the UI start-up calls it once.
void QuestBindGameWindows();
