// Small functions every party pane and the party search window share:
// member counts, tests of the current map, the party selection pair, the
// row label style and the set of eight party-membership notifications.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// The eight notifications about a party's members; the first payload word
// is always the party id, 0 for the own party.
enum : uint32_t {
    PT_NOTE_HENCHMAN_ADDED = 0x10000118,  // {party, henchman entry}
    PT_NOTE_HENCHMAN_REMOVED = 0x10000119,  // {party, agent}
    PT_NOTE_HENCHMEN_CLEARED = 0x1000011A,  // {party}
    PT_NOTE_HERO_ADDED = 0x1000011B,        // {party, hero entry}
    PT_NOTE_HERO_REMOVED = 0x1000011C,      // {party, hero agent, owner, ...}
    PT_NOTE_PLAYER_ADDED = 0x10000120,      // {party, player entry}
    PT_NOTE_PLAYER_REMOVED = 0x10000125,    // {party, player}
    PT_NOTE_EXTRA_COUNT = 0x1000012F,       // {party, count}
};
constexpr uint32_t PT_MEMBERSHIP_NOTES[8] = {
    PT_NOTE_HENCHMAN_ADDED, PT_NOTE_HENCHMAN_REMOVED, PT_NOTE_HENCHMEN_CLEARED, PT_NOTE_HERO_ADDED,
    PT_NOTE_HERO_REMOVED,   PT_NOTE_PLAYER_ADDED,     PT_NOTE_PLAYER_REMOVED,   PT_NOTE_EXTRA_COUNT,
};

enum : uint32_t {
    PT_MAP_FLAG_NO_PARTY = 0x80000,
    PT_MAP_FLAG_NO_START = 0x1000000,
    PT_START_MAP_TYPES = 0x9BF3,  // map types 0, 1, 4, 5, 6, 7, 8, 9, 11, 12, 15
    PT_TEXT_TEAM_RATED = 2655,    // {rating, team name}
    PT_TEXT_NONE = 100298,
    PT_AGENT_FLAG_HENCHMAN = 0x10,
};

// A party selection id made of two numbers (a hero: its owner's player
// number and its agent). Both halves are whole 32-bit words, so every
// player number and agent id the clients accept packs and unpacks exactly.
using PtPair = uint64_t;
constexpr PtPair PtPackPair(uint32_t a, uint32_t b) { return PtPair(a) << 32 | b; }
// Null out pointers are skipped.
void PtUnpackPair(PtPair v, uint32_t* a, uint32_t* b);

// Base style of a row's name label from the row frame's style bits 0x1000,
// 0x2000 and 0x4000 (rows add 0x300).
uint32_t PtRowLabelStyle(FrameId row);

bool PtMapAllowsParty();    // the current map's flags lack 0x80000
bool PtIsRegionTwo();       // the district's region is 2
bool PtMapHasStartButton(); // map type in 0x9BF3 and no flag 0x1000000
bool PtMapIsQueueMap();     // map type 4 or 15 in an outpost
uint32_t PtMapMaxPartySize();

// True when the agent may be invited: a player (its number written to
// `outPlayer` when not null) neither in the own party nor in a party the
// own party invited; else a henchman not in the own party.
bool PtAgentIsInvitable(uint32_t agent, uint32_t* outPlayer);

// The match team's name, wrapped with its rating in text 2655 when it has
// one; null for a team the match does not know.
const TextWord* PtTeamTitleText(uint32_t teamParty);
// The name of the own party's player of that index; null (with a log line)
// past the end, as the party can shrink between a count and a read.
const TextWord* PtOwnPlayerNameText(uint32_t index);

// Extra members + players + heroes + henchmen of a party (0 the own party),
// and the same without the henchmen.
uint32_t PtPartyMemberCount(uint32_t party);
uint32_t PtPartyMemberCountNoHenchmen(uint32_t party);

uint32_t PtSearchSortIndex(uint32_t i);
uint32_t PtSearchCategoryText(uint32_t kind);

bool PtIsPartyMembershipMsg(uint32_t msg);
void PtRegisterPartyMembershipMsgs(FrameId frame);
void PtUnregisterPartyMembershipMsgs(FrameId frame);

// Sends the message to every item of the frame list that is child 0 of
// `owner`, first to last.
void PtSendToListItems(FrameId owner, uint32_t msg, uintptr_t value, uintptr_t pointer);

// The party selection record rows report to their roster (code 7) and the
// roster sends back (message 70): kinds 2 henchman (agent), 3 hero
// (PtPackPair(owner, agent)), 4 and 5 a party of the inviting and invited
// lists, 9 player (player number).
enum PtSelectionKind : uint32_t {
    PT_SEL_HENCHMAN = 2, PT_SEL_HERO = 3, PT_SEL_INVITING = 4, PT_SEL_INVITED = 5, PT_SEL_PLAYER = 9,
};
struct PtSelection {
    uint32_t kind;
    uint32_t valid;
    PtPair   id;
};
enum : uint32_t { PT_ROW_NOTIFY_SELECT = 7, PT_ROW_MSG_SELECTION = 70 };

// A row's creation parameter: the party (0 the own party) and its entry,
// whose first word is the row's agent.
struct PtRowParam {
    uint32_t        party;
    const uint32_t* entry;
};

// Frame procedure of every row's name label: the agent status label (the
// agent its creation parameter points at, with name and status) whose answered
// height grows by 4 where a screen pixel is larger than a UI unit and is
// snapped to the pixel grid.
uint32_t PtRowLabelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
