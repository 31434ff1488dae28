// Placeholder of the window contexts that later windows build and the UI
// creates at start-up for its whole life (help guide, tournament and
// observer windows; the guild window's is Ui/Guild's GuildContextCreate), of the person list and the skill list model that the
// game UI context resets. Each keeps only what its callers' checks need:
// how often a context was created, reset or destroyed.
#pragma once
#include <cstdint>

struct GmContextNeighbours;

void GmHelpGuideContextCreate();
void AtnContextCreate();
void ObContextCreate();
// The creations so far of the help guide, tournament and observer
// contexts, in that order.
struct WindowContextCounts {
    uint32_t helpGuide, tournament, observer;
};
WindowContextCounts WindowContextsCreated();
// The resets and teardowns of the tournament, guild, help guide and
// observer contexts, the person list and the skill list model, for the
// game UI context to make in its order.
const GmContextNeighbours* WindowContextsForGame();
// The calls so far, one letter each in call order (T G H O P S for the
// resets, t g h o p for the teardowns); emptied by the call.
const char* WindowContextsTakeCalls();
