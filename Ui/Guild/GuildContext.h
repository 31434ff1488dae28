// The guild window's module: the state that outlives the window for as long
// as the game UI runs (the page shown last, the collapsed alliance and
// roster categories), and what the UI start-up binds. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Ui/Guild/GuildTransaction.h"

struct GuildWindowState {
    uint32_t lastPage;         // 0..3
    uint32_t collapsedRoles;   // bit n: the alliance category of role n is collapsed
    uint32_t collapsedRanks;   // bit n: the roster category of rank n is collapsed
};

// Made once when the UI context starts (a second one is fatal); the game
// view's context zeroes it on a new account and frees it with itself (both
// do nothing once it is gone). Get is fatal without one.
void              GuildWindowStateCreate();
void              GuildWindowStateReset();
void              GuildWindowStateDestroy();
GuildWindowState* GuildWindowStateGet();
int               GuildWindowStateExists();

// Travel to and from the guild hall, as the guild window's button and the
// alliance page ask for it. The hall is reachable when the map's continent
// is not 1 (while observing a match, the continent of the last map entered
// without observing decides); the player is in the own hall on a map of
// type 4 while the own guild's flag 0x4 is clear. Travelling broadcasts
// 0x10000178 (leave the hall) there, else 0x10000176 with the own hall's
// travel record; the game UI state carries both out.
constexpr uint32_t GUILD_NOTE_TRAVEL_HALL = 0x10000176;
constexpr uint32_t GUILD_NOTE_LEAVE_HALL = 0x10000178;
bool GuildMapAllowsHallTravel();
bool GuildIsInHallMap();
// False (logged) when the own hall's travel record has not arrived.
bool GuildTravelOrLeaveHall();
// Test seam: where the travel broadcasts go (the frame system's broadcast
// unless a test takes them; null restores it).
using GuildBroadcastFn = void (*)(uint32_t msg, const void* data);
void GuildSetBroadcast(GuildBroadcastFn broadcast);
// Broadcasts a travel request (0x10000176 with a hall travel record, or
// 0x10000178) where the seam says.
void GuildBroadcast(uint32_t msg, const void* data);

// The UI start-up's call: the guild window's state.
void GuildContextCreate();
// Binds the guild window to its registry row and what it needs of the layer
// above it at start-up: the standard error box its request results open.
void GuildBindGameWindows(GuildErrorBoxFn errorBox);
