// The installed terrain's height samples read one by one, for callers that
// sweep shapes against the ground triangles (the game camera). Sample
// (i, j) lies at (x0 + 96 i, y1 - 96 j) of the map rectangle.
#pragma once
#include <cstdint>

struct MapTerrainGrid {
    uint32_t across, down;  // sample counts: W + 1 and H + 1
};

// False without an installed map with a terrain.
bool  MapGetTerrainGrid(MapTerrainGrid* out);
// The height (z) of a sample inside the grid; a sample outside is a caller
// error.
float MapGetTerrainSample(uint32_t i, uint32_t j);
