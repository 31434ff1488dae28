// The world map's detail tile cache: tiles of 512 x 512 map units of one
// continent, created when the tiled view first asks for them, their files
// opened and loaded one per tick without waiting for the archive, turned into
// models shaded with the explored coverage, faded in over 0.25 s and
// destroyed once the view has not asked for them for 10 s of its clock.
// UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Base/rtl/File.h"
#include "Engine/Gr/grint.h"
#include "Ui/Map/GmMapShade.h"

using HGrModel = Handle;
using HGrTexture = Handle;
using HGrMaterial = Handle;

// What the cache asks of the archive and the device; tests put in their
// own (files whose data arrives late, a device that refuses the material).
struct GmMapTileIo {
    HFile (*open)(const char16_t* name, uint32_t flags, uint32_t* error);
    int (*available)(HFile file);
    void* (*readAll)(HFile file, uint32_t* size);
    void (*freeData)(HFile file, void* data);
    void (*close)(HFile file);
    uint32_t (*prepare)(HGrMaterial material);
};
const GmMapTileIo& GmMapTileIoDefault();

struct MapTile {
    uint32_t x = 0, y = 0;
    float    fadeLeft = 0.25f;
    HFile    file = nullptr;
    uint32_t hash = 0;
    float    lastUsed = 0;
    HGrModel model = nullptr;
};

enum : uint32_t {
    GM_MAP_TILE_CACHE_DISABLED = 0,
    GM_MAP_TILE_CACHE_ENABLED = 1,   // tile material not yet prepared on the device
    GM_MAP_TILE_CACHE_PREPARED = 2,
    GM_MAP_TILE_CACHE_MAX_BUCKETS = 1024,
};

struct CMapTileCache {
    HGrTexture                            ramp = nullptr;
    std::vector<std::unique_ptr<MapTile>> tiles;  // every tile, in request order
    std::vector<std::vector<MapTile*>>    buckets;
    uint32_t                              bucketMask = 0;
    std::vector<MapTile*>                 fading;   // in request order
    std::vector<MapTile*>                 pending;  // file open, not loaded; in request order
    uint32_t                              state = GM_MAP_TILE_CACHE_DISABLED;
    uint32_t                              row = 0;
    const GmMapTileIo*                    io = nullptr;
    // The explored mask the tiles are shaded with (GmMapCurrentMask).
    GmMapMask                             explored = {};
};

void     GmMapTileCacheInit(CMapTileCache* cache, uint32_t row, const GmMapTileIo* io = nullptr);
void     GmMapTileCacheRelease(CMapTileCache* cache);
// The mask later loads and re-shades use.
void     GmMapTileCacheSetMask(CMapTileCache* cache, const GmMapMask& mask);
MapTile* GmMapTileFind(const CMapTileCache* cache, uint32_t x, uint32_t y);
void     GmMapTileRequest(CMapTileCache* cache, uint32_t x, uint32_t y, float time, bool synchronous);
void     GmMapTileCacheTick(CMapTileCache* cache, float elapsed);
void     GmMapTileCacheEvict(CMapTileCache* cache, float clock);
// Colours the tile's model white at alpha x its fade and appends it.
void     GmMapTileCollect(const CMapTileCache* cache, uint32_t x, uint32_t y, std::vector<HGrModel>* models,
                          float alpha);
// Rebuilds the shading of loaded tiles with max(x0, 0) <= x < x1 and
// max(y0, 0) <= y < y1.
void     GmMapTileCacheReshade(CMapTileCache* cache, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The alpha a collected tile is drawn at, 0..255.
uint32_t GmMapTileAlpha(const MapTile& tile, float alpha);
