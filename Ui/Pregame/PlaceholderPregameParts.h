// Placeholder of what the pre-game frame uses of Parts built elsewhere: the
// model wind and clock. Character select is its own (UiCharSelect.h), the
// load screen Ui/Loading's, the download status widget and the background
// download flag Ui/Game/Hud/DnStat's.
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

// The map-music key of a map (the music module's).
void SndSetMapMusicKey(uint32_t mapId);
