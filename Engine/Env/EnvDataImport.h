// The map's Environment chunk: its reader, and the load that binds the
// result to the map. Names are 16-bit indexes into the chunk's dependency
// list (wide strings, the list ended by an empty one); 0xFFFF is none.
#pragma once
#include <cstdint>

#include "Engine/Env/EnvApi.h"

// A new unbound environment, or none (logged) when the payload is refused.
Environment* EnvDataRead(uint32_t size, const void* payload, const char16_t* deps);
// EnvDataRead, then EnvBind with the map extents, the terrain and the water.
Environment* EnvLoad(const float extents[4], uint32_t size, const void* payload, const char16_t* deps,
                     Terrain* terrain, MapWater* water);
