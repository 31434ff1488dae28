// The procedure of the world map screen the game view creates as its child
// 133: the map library, which sits above the game view, binds its screen
// at start-up; until then a placeholder stands.
#pragma once
#include "Engine/Frame/Frame.h"

void      GmViewBindWorldMapProc(FrameProc proc);
FrameProc GmViewWorldMapProc();
