/*
 * Looks tile files up by continent, x and y; a key never set reads as 0, just like one set to 0,
 * and a lookup adds no entry.
 */
#include "Client/State/PlaceholderConstWorldMap.h"

#include <map>
#include <tuple>

namespace {
std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> g_tiles;
}  // namespace

uint32_t ConstWorldMapGetTileFile(uint32_t continent, uint32_t tileX, uint32_t tileY) {
    const auto it = g_tiles.find({continent, tileX, tileY});
    return it == g_tiles.end() ? 0 : it->second;
}

void ConstWorldMapPlaceholderSetTile(uint32_t continent, uint32_t tileX, uint32_t tileY, uint32_t file) {
    g_tiles[{continent, tileX, tileY}] = file;
}

void ConstWorldMapPlaceholderReset() { g_tiles.clear(); }
