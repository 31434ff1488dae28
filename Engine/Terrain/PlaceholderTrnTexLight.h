// Placeholder for the terrain's light maps until the terrain texturing
// builds them: no chunk has a light map yet.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

struct Terrain;
struct TrnSample;

// The light-map texture of the chunk holding sample (i, j) as a new handle,
// and its texture level; none and level 0 here.
Handle TrnTexLightGetMap(const Terrain* terrain, const TrnSample& sample, int32_t* level);
