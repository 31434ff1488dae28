// The map cell iterator lives with the map services, below the map and the
// terrain, so that both can walk their tiled grids with it.
#pragma once
#include "Engine/Services/MapIter.h"
