/*
 * Keeps the detail tiles of one world map row in a vector that owns them, while the hash buckets,
 * the pending list and the fading list hold plain pointers to the same tiles. A request finds or
 * creates a tile and opens its file; a tick finishes at most one pending load and advances the
 * fades; collecting hands models to the view, and eviction destroys tiles not requested lately.
 * GmMapTileCacheInit has to run first. The state is common to the whole cache, so one material the
 * device refuses stops further loading.
 */
#include "Ui/Map/GmMapTileCache.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstWorld.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {
// kFade has to match the 0.25 that MapTile::fadeLeft starts with, or a fade would not begin at
// exactly zero alpha.
constexpr float    kFade = 0.25f, kEvictAfter = 10.0f;
// The bucket count must be a power of two, because a bucket is picked with hash & (count - 1).
constexpr uint32_t kFirstBuckets = 8, kBucketFill = 4;

// A result of 0 makes BuildModel switch the cache off until it is initialised again.
uint32_t PrepareOnDefaultDevice(HGrMaterial material) {
    if (GrDeviceGetDefaultId() == 0xFFFFFFFFu) return 0;  // no device: nothing can be drawn
    if (GrDeviceInScene(nullptr)) GrDeviceEndScene(nullptr);
    return GrDevicePrepareMaterial(nullptr, material);
}
void CloseFile(HFile file) { HandleClose(file); }
const GmMapTileIo kDefaultIo = {FileOpen, FileIsAvailable, FileReadAll, FileFreeData, CloseFile,
                                PrepareOnDefaultDevice};

uint32_t KeyHash(uint32_t x, uint32_t y) {
    const uint32_t key[2] = {x, y};
    return HashBytes(key, 8);
}

// A tile that is not in the list is no error, so Destroy can call this without knowing which lists
// hold the tile.
void Remove(std::vector<MapTile*>* list, MapTile* tile) {
    list->erase(std::remove(list->begin(), list->end(), tile), list->end());
}

// Takes the tile out of every list before the owning pointer goes, since a pointer left behind
// would dangle. The tile must be in c->tiles, and the caller's pointer is dead afterwards.
void Destroy(CMapTileCache* c, MapTile* tile) {
    Remove(&c->pending, tile);
    Remove(&c->fading, tile);
    Remove(&c->buckets[tile->hash & c->bucketMask], tile);
    if (tile->file) c->io->close(tile->file);
    if (tile->model) HandleClose(tile->model);
    auto it = std::find_if(c->tiles.begin(), c->tiles.end(), [tile](const auto& p) { return p.get() == tile; });
    c->tiles.erase(it);
}

// The tile's model: its picture through the first stage, the coverage ramp
// through the second at the vertices' second coordinate pair.
void BuildModel(CMapTileCache* c, MapTile* tile, HGrTexture texture) {
    const int32_t    blend[1] = {7};
    const uint32_t   counts[1] = {2};
    const int32_t    args[2] = {9, 514};
    const HGrTexture textures[2] = {texture, c->ramp};
    const int32_t    colour[2] = {0, 0};
    const int32_t    alpha[2] = {16, 13};
    const uint32_t   stageFlags[2] = {384, 384};
    const int32_t    sets[2] = {0, 1};
    const int32_t    transforms[2] = {-1, -1};
    const HGrMaterial material = GrMaterialCreateFromProgramData(1, blend, counts, 2, args, textures, colour, alpha,
                                                                 stageFlags, sets, transforms, 992, 0);
    // The tile then stays without a model, and as Load still reports the end, it is not tried
    // again while it is cached.
    if (!material) return;
    // The device is asked once, with the first material built; later tiles differ only in their
    // picture, so the answer stands for them too.
    if (c->state == GM_MAP_TILE_CACHE_ENABLED) {
        if (!c->io->prepare(material)) {
            LogMsgA(LOG_LEVEL_ERROR, "World map: the device cannot draw the detail tiles of row %u; tiles are off",
                    c->row);
            c->state = GM_MAP_TILE_CACHE_DISABLED;
            HandleClose(material);
            return;
        }
        c->state = GM_MAP_TILE_CACHE_PREPARED;
    }
    // Tile (2, 1) starts at map point (1024, 512) and at mask cell (32, 16).
    const HGrGeoset geoset = GmMapTileBuildGeoset(float(tile->x * GM_MAP_TILE_UNITS),
                                                  float(tile->y * GM_MAP_TILE_UNITS), c->explored,
                                                  tile->x * GM_MAP_TILE_CELLS, tile->y * GM_MAP_TILE_CELLS);
    tile->model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    if (tile->model) {
        GrTransIdentity(GR_STACK_MODEL);
        GrModelSetTransform(tile->model, 0);
    }
}

// True when the load is over (a model or not); false while the data waits.
bool Load(CMapTileCache* c, MapTile* tile, bool force) {
    ASSERT(tile->file && !tile->model);
    // force skips the question whether the data has arrived. In a disabled cache pending tiles
    // just wait here until they are evicted or released.
    if (c->state == GM_MAP_TILE_CACHE_DISABLED || (!force && !c->io->available(tile->file))) return false;
    uint32_t   size = 0;
    void*      data = c->io->readAll(tile->file, &size);
    ImgLevels* levels = nullptr;
    uint32_t*  palette = nullptr;
    ImgFormat  format{};
    ImgSize    imageSize{};
    uint32_t   levelCount = 0;
    const bool decoded = data && GrImageDecode(size, data, &levels, &palette, &format, &imageSize, &levelCount);
    if (data) c->io->freeData(tile->file, data);
    // A picture the device cannot take as it is (palette, no levels, a size
    // it refuses) is refused like an undecodable one.
    const bool usable = decoded && format < IMG_FMT_COUNT && format != IMG_FMT_P8 && levelCount &&
                        !GrTextureCheckSize(imageSize, false);
    if (!usable) {
        if (decoded) ImgMemFree(levels);
        LogMsgA(LOG_LEVEL_ERROR, "World map: detail tile (%u, %u) of row %u is no readable picture", tile->x,
                tile->y, c->row);
        // Clearing the handle keeps Destroy from closing the file twice; returning true takes the
        // tile off the pending list, so Load never meets it again without a file.
        c->io->close(tile->file);
        tile->file = nullptr;
        return true;
    }
    // The texture takes the decoded pixels over.
    const HGrTexture texture = GrTextureCreate(levels, format, imageSize, levelCount, 33);
    if (texture) {
        BuildModel(c, tile, texture);
        HandleClose(texture);
    }
    return true;
}

void Open(CMapTileCache* c, MapTile* tile) {
    char16_t name[4];
    // A tile without a file stays cached as an empty entry, so repeated requests neither look it
    // up nor open it again until it has been evicted.
    if (!ConstWorldMapGetTileFile(c->row, tile->x, tile->y, name)) return;
    uint32_t error = 0;
    tile->file = c->io->open(name, 1, &error);
    if (tile->file) c->pending.push_back(tile);
}

// Doubling adds one bit to the mask: going from 8 to 16 buckets, hash 13 moves from bucket 5 to
// bucket 13. The buckets are refilled from c->tiles, using the stored hashes.
void Grow(CMapTileCache* c) {
    const uint32_t count = uint32_t(c->buckets.size()) * 2;
    c->buckets.assign(count, {});
    c->bucketMask = count - 1;
    for (const auto& t : c->tiles) c->buckets[t->hash & c->bucketMask].push_back(t.get());
}
}  // namespace

const GmMapTileIo& GmMapTileIoDefault() { return kDefaultIo; }

// Overwrites the cache without closing its handles, so one in use must be released first. A table
// passed as io is kept by pointer and must outlive the cache.
void GmMapTileCacheInit(CMapTileCache* c, uint32_t row, const GmMapTileIo* io) {
    *c = CMapTileCache{};
    c->buckets.assign(kFirstBuckets, {});
    c->bucketMask = kFirstBuckets - 1;
    c->state = GM_MAP_TILE_CACHE_ENABLED;
    c->row = row;
    c->io = io ? io : &kDefaultIo;
    char16_t name[4];
    FileNameFromId(CONST_WORLD_FILE_SHADE_RAMP, name);
    c->ramp = GrTextureCreateFromFile(name, 16);
}

// Leaves the cache disabled and without buckets, so a later find returns null, a request does
// nothing and a second release is harmless.
void GmMapTileCacheRelease(CMapTileCache* c) {
    while (!c->tiles.empty()) Destroy(c, c->tiles.back().get());
    if (c->ramp) HandleClose(c->ramp);
    *c = CMapTileCache{};
}

// Copies the view, not the words, which must stay valid while tiles are loaded or re-shaded.
// Loaded tiles keep their old shading until GmMapTileCacheReshade.
void GmMapTileCacheSetMask(CMapTileCache* c, const GmMapMask& mask) { c->explored = mask; }

MapTile* GmMapTileFind(const CMapTileCache* c, uint32_t x, uint32_t y) {
    if (c->buckets.empty()) return nullptr;
    for (MapTile* t : c->buckets[KeyHash(x, y) & c->bucketMask])
        if (t->x == x && t->y == y) return t;
    return nullptr;
}

void GmMapTileRequest(CMapTileCache* c, uint32_t x, uint32_t y, float time, bool synchronous) {
    MapTile* tile = GmMapTileFind(c, x, y);
    if (!tile) {
        if (c->state == GM_MAP_TILE_CACHE_DISABLED) return;
        auto owned = std::make_unique<MapTile>();
        tile = owned.get();
        tile->x = x;
        tile->y = y;
        tile->hash = KeyHash(x, y);
        // Growing comes before the tile is filed, so its bucket is picked with the final mask. At
        // 1024 buckets growth stops and the buckets simply get longer.
        if (GM_MAP_TILE_CACHE_MAX_BUCKETS >= 2 * c->buckets.size() &&
            c->buckets[tile->hash & c->bucketMask].size() >= kBucketFill)
            Grow(c);
        c->tiles.push_back(std::move(owned));
        c->buckets[tile->hash & c->bucketMask].push_back(tile);
        Open(c, tile);
        // Loads at once and shows the tile without a fade. Open has queued it, so it must leave
        // the pending list, or the next tick would load it a second time and hit Load's assertion.
        if (synchronous && tile->file) {
            Load(c, tile, true);
            Remove(&c->pending, tile);
            tile->fadeLeft = 0;
        }
    }
    // Runs for found tiles too and is what holds off eviction; time must come from the clock given
    // to GmMapTileCacheEvict.
    tile->lastUsed = time;
}

void GmMapTileCacheTick(CMapTileCache* c, float elapsed) {
    // Tiles whose data is still on its way are passed over, so a late file does not hold up the
    // ones behind it. The first load to end, even a failed one, uses up the tick.
    for (size_t i = 0; i < c->pending.size(); ++i) {
        MapTile* tile = c->pending[i];
        if (!Load(c, tile, false)) continue;
        c->pending.erase(c->pending.begin() + ptrdiff_t(i));
        if (tile->model) c->fading.push_back(tile);
        break;
    }
    for (size_t i = 0; i < c->fading.size();) {
        MapTile* tile = c->fading[i];
        tile->fadeLeft -= elapsed;
        if (tile->fadeLeft > 0)
            ++i;
        else
            c->fading.erase(c->fading.begin() + ptrdiff_t(i));
    }
}

void GmMapTileCacheEvict(CMapTileCache* c, float clock) {
    for (size_t i = 0; i < c->tiles.size();) {
        MapTile* tile = c->tiles[i].get();
        // Destroy moves the following tile into slot i, so i advances only when the tile is kept.
        if (clock - tile->lastUsed >= kEvictAfter)
            Destroy(c, tile);
        else
            ++i;
    }
}

uint32_t GmMapTileAlpha(const MapTile& tile, float alpha) {
    // With fadeLeft at 0.125 and alpha 1 the factor is 0.5, and 127.5 is floored to 127.
    const float a = tile.fadeLeft > 0 ? alpha * (1 - tile.fadeLeft / kFade) : alpha;
    return uint32_t(std::floor(std::clamp(a, 0.0f, 1.0f) * 255));
}

void GmMapTileCollect(const CMapTileCache* c, uint32_t x, uint32_t y, std::vector<HGrModel>* models, float alpha) {
    const MapTile* tile = GmMapTileFind(c, x, y);
    if (!tile || !tile->model) return;
    const uint32_t colour = 0x00FFFFFFu | (GmMapTileAlpha(*tile, alpha) << 24);
    GrModelSetColor(tile->model, &colour);
    models->push_back(tile->model);
}

void GmMapTileCacheReshade(CMapTileCache* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Tile coordinates are unsigned, so the comparison is done in 64 bits; a negative x1 or y1
    // then matches no tile.
    const int64_t left = std::max(x0, 0), top = std::max(y0, 0);
    for (const auto& t : c->tiles) {
        if (!t->model || int64_t(t->x) < left || int64_t(t->x) >= x1 || int64_t(t->y) < top || int64_t(t->y) >= y1)
            continue;
        // Only the geometry is replaced; picture and fade carry on. Tiles still loading need
        // nothing here, as BuildModel reads the current mask.
        const HGrGeoset geoset = GmMapTileBuildGeoset(float(t->x * GM_MAP_TILE_UNITS), float(t->y * GM_MAP_TILE_UNITS),
                                                      c->explored, t->x * GM_MAP_TILE_CELLS,
                                                      t->y * GM_MAP_TILE_CELLS);
        GrModelSetGeoset(t->model, 0, geoset);
        HandleClose(geoset);
    }
}
