// The hero commander registry: which of the seven hero commander windows
// (window kinds 0..6, "AgentCommander0" to "AgentCommander6") belongs to
// each of the player's heroes, and the hero's position among the player's
// heroes in the party, so that a hero keeps its window and the window's
// stored placement while it stays in the party. The records live in the
// game UI context, sorted by hero id; a freed slot goes to the next hero
// that needs one, lowest first. The party notifications of the game view
// drive it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/GmContext.h"

using GmHeroCommander = GmContextHeroCommander;

constexpr uint32_t GM_HERO_COMMANDER_SLOTS = GM_CONTEXT_HEROES;  // slots 0..6
// Broadcast with a hero's agent when its position among the player's
// heroes changed, so that its window retitles itself.
constexpr uint32_t GM_HERO_COMMANDER_NOTE_RENUMBERED = 0x10000183u;
// Broadcast with a hero id when a sync finds its window stored as open: the
// game view opens the window of its slot.
constexpr uint32_t GM_HERO_COMMANDER_NOTE_OPEN = 0x10000197u;

// The position of a hero among the own player's heroes in the own party's
// hero list (0 = first), -1 when it is not there.
int32_t GmHeroIndexOf(uint32_t heroId);
// A hero joined the player's party: its record, found or made (lowest free
// slot), with its position. A hero the party's list does not name as the
// player's, or one that finds no free slot, gets no record: it is logged
// and null returned, since the party comes from the server.
const GmHeroCommander* GmHeroCommanderAdd(uint32_t heroId);
// The record of a hero, made with position -1 and the lowest free slot when
// absent; null (and a log line) when all seven slots are taken.
GmHeroCommander* GmHeroCommanderGetOrAdd(uint32_t heroId);
// A hero left: its slot is freed and its record removed; each hero behind
// it moves up one place and its agent is broadcast (renumbered). Nothing
// for a hero without record.
void GmHeroCommanderRemove(uint32_t heroId);
// Brings the records in line with the party's hero list: heroes gone lose
// theirs, the others keep their slots and get their positions, new ones
// take free slots; each hero whose window's stored placement says open is
// broadcast (open). Heroes beyond the seventh get no record (logged).
void GmHeroCommanderSync();
// The record of a hero, null for none.
const GmHeroCommander* GmHeroCommanderFind(uint32_t heroId);
// The record of the hero in a slot 0..6, null for a free slot or slot 7
// and above.
const GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot);
// The record of the next occupied slot from *iterator (0 to start), the
// iterator moved past it; null after slot 6.
const GmHeroCommander* GmHeroCommanderNext(uint32_t* iterator);
// The preference index of a slot's window placement.
uint32_t GmHeroCommanderWindowPref(uint32_t slot);

// The game view's share of the party notifications for the heroes'
// commanders: the own party changed (sync), one of the player's heroes
// joined (add) or left (its window closes, then its record goes), and the
// requests to close, open or toggle a hero's commander window (window kind
// = its slot; opened windows get frame message 70 with the hero's agent).
// True when the message was one of them.
bool GmHeroCommanderViewMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
void GmHeroCommanderSubscribe(FrameId view, bool on);

enum : uint32_t {
    GM_HERO_COMMANDER_NOTE_PARTY = 0x10000111u,   // the own party changed
    GM_HERO_COMMANDER_NOTE_JOINED = 0x1000011Bu,  // {party, const PyCliHeroEntry*}
    GM_HERO_COMMANDER_NOTE_LEFT = 0x1000011Cu,    // {party, hero agent, owner player}
    GM_HERO_COMMANDER_NOTE_CLOSE = 0x10000196u,   // hero id
    GM_HERO_COMMANDER_NOTE_TOGGLE = 0x10000198u,  // hero id
    GM_HERO_COMMANDER_MSG_AGENT = 70,             // to a commander window: the hero's agent
};
