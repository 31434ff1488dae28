// Placeholder of what the input actions use of a HUD part that later work
// builds: the hero commander registry (no hero has a commander record until
// that registry exists). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// A hero commander record: the hero and its commander slot 0..6.
struct GmHeroCommander {
    uint32_t heroId;
    uint32_t slot;
};
// The record of the hero in a commander slot, null for none.
const GmHeroCommander* GmHeroCommanderBySlot(uint32_t slot);
// The record of a hero, null for none.
const GmHeroCommander* GmHeroCommanderFind(uint32_t heroId);
// Test seams: the hero of a commander slot 0..6 (38: none), all none again.
void GmHeroCommanderPlaceholderSet(uint32_t slot, uint32_t heroId);
void GmHeroCommanderPlaceholderReset();

// Placeholder of the match score-history chart the mission status pane
// shows above its lines, until the score windows' issue builds it: it draws
// nothing and asks for GM_SCORE_HISTORY_PLACEHOLDER_SIZE (at most the room
// offered).
constexpr FrameSize GM_SCORE_HISTORY_PLACEHOLDER_SIZE = {200, 60};
uint32_t ScoreHistoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
