// Placeholder of the game constants' world map tile table the radar cuts
// its ground from, until the world map window's issue brings the table:
// no continent has tile pictures unless a test gives a tile one. UI thread
// only.
#pragma once
#include <cstdint>

// The archive file of a tile picture of a continent's world map (tile x, y
// in 512-map-unit steps), 0 when the table has none.
uint32_t ConstWorldMapGetTileFile(uint32_t continent, uint32_t tileX, uint32_t tileY);
// Test seams.
void     ConstWorldMapPlaceholderSetTile(uint32_t continent, uint32_t tileX, uint32_t tileY, uint32_t file);
void     ConstWorldMapPlaceholderReset();
