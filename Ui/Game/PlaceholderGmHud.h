// Placeholder of a HUD part that later work builds: the match score-history
// chart the mission status pane shows above its lines, until the score
// windows' issue builds it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// It draws nothing and asks for GM_SCORE_HISTORY_PLACEHOLDER_SIZE (at most
// the room offered).
constexpr FrameSize GM_SCORE_HISTORY_PLACEHOLDER_SIZE = {200, 60};
uint32_t ScoreHistoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
