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

// The UI start-up's call: the guild window's state.
void GuildContextCreate();
// Binds what the guild window needs of the layer above it at start-up: the
// standard error box its request results open.
void GuildBindGameWindows(GuildErrorBoxFn errorBox);
