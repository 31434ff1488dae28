#include "Ui/Pregame/PlaceholderWindows.h"

#include "Base/rtl/Assert.h"

namespace {
bool                s_gameView = false;
uint32_t            s_resets = 0;
WindowContextCounts s_counts{};
float               s_fov = 0, s_rotation = 0;
}  // namespace

void GmContextCreate() {
    ASSERT(!s_gameView);
    s_gameView = true;
}
void GmContextDestroy() { s_gameView = false; }
bool GmContextExists() { return s_gameView; }
void GmContextReset() { ++s_resets; }
uint32_t GmContextResets() { return s_resets; }
void GmHelpGuideContextCreate() { ++s_counts.helpGuide; }
void AtnContextCreate() { ++s_counts.tournament; }
void GuildContextCreate() { ++s_counts.guild; }
void ObContextCreate() { ++s_counts.observer; }
WindowContextCounts WindowContextsCreated() { return s_counts; }

void  GmCamSetFieldOfView(float fov) { s_fov = fov; }
void  GmCamSetRotationSpeed(float speed) { s_rotation = speed; }
float GmCamGetFieldOfView() { return s_fov; }
float GmCamGetRotationSpeed() { return s_rotation; }
