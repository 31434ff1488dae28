// Placeholder of what the pre-game frame uses of Parts built elsewhere: the
// model wind and clock, and the child that a later Part builds: the
// download status display, a frame with nothing on it. Character select
// is its own (UiCharSelect.h); the load screen is Ui/Loading's.
#pragma once
#include <cstdint>
#include <string>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Pregame/UiCard.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiChModel.h"

// Scene models by file are the models placeholder's (ModelCreate); the
// model wind and clock are kept here.
void   ModelSetWind(const Vec3& wind);
Vec3   ModelGetWind();
void   ModelAdvanceClock(float seconds);
// The seconds the model clock was advanced by since the process started.
float  ModelGetClock();

uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The store's active flag (the store window is the store core's).
void StoreSetActive(bool active);
bool StoreIsActive();

// The map-music key of a map (the music module's).
void SndSetMapMusicKey(uint32_t mapId);
