// Placeholder of the window contexts that later windows build and the UI
// creates at start-up for its whole life (game view, help guide,
// tournament, guild and observer windows), and of the game camera's
// settings the start-up applies. Each keeps only what its callers' checks
// need: whether a context exists, how often one was created, the last
// camera values.
#pragma once
#include <cstdint>

void GmContextCreate();   // a second one while the first lives is a caller error
void GmContextDestroy();
bool GmContextExists();
void GmContextReset();      // a new account: the game view forgets the last one's state
uint32_t GmContextResets();
void GmHelpGuideContextCreate();
void AtnContextCreate();
void GuildContextCreate();
void ObContextCreate();
// The creations so far of the help guide, tournament, guild and observer
// contexts, in that order.
struct WindowContextCounts {
    uint32_t helpGuide, tournament, guild, observer;
};
WindowContextCounts WindowContextsCreated();

void  GmCamSetFieldOfView(float fov);
void  GmCamSetRotationSpeed(float speed);
float GmCamGetFieldOfView();
float GmCamGetRotationSpeed();
