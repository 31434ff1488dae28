/*
 * Draws the radar's ground disc and the rose on top. CompassMapUpdate works out which window of
 * map units the disc needs, has missing blocks copied into a picture kept in memory, and turns the
 * disc's texture coordinates rather than the picture. Because the picture wraps both ways, a block
 * keeps its place while the window moves over it, and Rebuild fills just the strips that came into
 * view before it makes a new texture. The AddContent calls store the frame that the updates place
 * models into, so they belong before the first update meant to be seen.
 */
#include "Ui/Game/Compass/CompassMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderConstWorldMap.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Map/Map.h"
#include "Ui/Game/Compass/CompassGr.h"

namespace {
constexpr uint32_t kT = COMPASS_MAP_TEXELS, kBlocksPerRow = kT / 4, kBlockBytes = 8;
constexpr uint32_t kTile = COMPASS_TILE_TEXELS, kTileBlocksPerRow = kTile / 4;
// Window edges snap to this many units. It has to stay a multiple of 4, since FillRegion copies
// whole 4 x 4 blocks.
constexpr int32_t  kAlign = 32;
constexpr uint32_t kCacheEntries = 4;
// A DXT1 block whose two colours are equal and whose indices are all 3:
// fully transparent in the one-bit-alpha mode.
constexpr uint8_t  kTransparentBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Rounds towards minus infinity where plain division rounds towards zero: FloorDiv(-1, 32) is -1,
// not 0. The divisor must be positive.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int32_t AlignDown(int32_t v) { return FloorDiv(v, kAlign) * kAlign; }
// Rounds up by mirroring AlignDown: 33 becomes -33, goes down to -64 and returns as 64.
int32_t AlignUp(int32_t v) { return -AlignDown(-v); }
// The result lies in 0..m-1 for negative input too: Mod(-4, 128) is 124.
uint32_t Mod(int32_t v, uint32_t m) {
    const int32_t r = v % int32_t(m);
    return uint32_t(r < 0 ? r + int32_t(m) : r);
}
bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

const MissionDef* Mission() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
}
// Needs a non-null mission; callers test that first.
const uint32_t* MissionRect(const MissionDef* m) {
    return MsCliGetInstanceType() != 0 ? m->explorableRect : m->outpostRect;
}

struct Picture {
    std::vector<uint8_t> blocks;
    uint32_t             width = 0, height = 0;
    // Coordinates wrap at the picture's size, and a block outside the data comes back as the
    // transparent one, so the result is never null. The max with 1 keeps an empty picture or a 1 x
    // 1 one from dividing by zero or getting a row length of 0.
    const uint8_t* Block(uint32_t x, uint32_t y) const {
        const uint32_t perRow = std::max<uint32_t>(1, width / 4);
        const uint32_t bx = (x % std::max<uint32_t>(1, width)) / 4, by = (y % std::max<uint32_t>(1, height)) / 4;
        const size_t at = (size_t(by) * perRow + bx) * kBlockBytes;
        return at + kBlockBytes <= blocks.size() ? blocks.data() + at : kTransparentBlock;
    }
};

Picture LoadPicture(uint32_t file) {
    Picture p;
    if (!file) return p;
    char16_t name[4];
    FileNameFromId(file, name);
    p.blocks = CompassMapLoadDxt1(name, &p.width, &p.height);
    return p;
}
}  // namespace

struct CompassMap {
    // One cached picture. The coordinates -1, -1 mark an unused entry, and MissionPicture stores
    // its own under -2, -2. The field used holds the rebuild count at loading time; a later hit
    // leaves it alone.
    struct Tile {
        int32_t  x = -1, y = -1;
        Picture  picture;
        uint32_t used = 0;
    };
    std::vector<uint8_t> picture;
    uint32_t             T = kT;
    Tile                 cache[kCacheEntries];
    uint32_t             loadedWidth = kTile, loadedHeight = kTile;
    // Elements 2 and 3 hold the map's width and height in map units, set by the first update.
    uint32_t             mapSize[4] = {0, 0, 0, 0};
    float                extents[4] = {0, 0, 0, 0};
    // The window whose blocks the picture now holds; empty until the first rebuild.
    CompassMapRegion     held{0, 0, 0, 0};
    uint32_t             rebuilds = 0;
    uint32_t             continent = 0;
    Picture              fill;
    bool                 fillTransparent = false;
    bool                 missionPictureTried = false;
    Handle               disc = nullptr, texture = nullptr;
    CompassRect          rect{};
    FrameId              frame = 0;
    bool                 started = false;
    std::vector<CompassMapRegion> fills;
};

// The sizes are cleared first and set only when blocks are returned, so a failure yields an empty
// vector and 0 x 0. Just the first level is kept.
std::vector<uint8_t> CompassMapLoadDxt1(const char16_t* fileName, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    ImgLevels* storage = nullptr;
    uint32_t*  palette = nullptr;
    ImgFormat  format{};
    ImgSize    size{};
    uint32_t   levels = 0;
    if (!GrImageLoadFile(fileName, &storage, &palette, &format, &size, &levels) || !storage) return {};
    std::vector<uint8_t> out;
    // Partial blocks count as whole ones: 512 x 512 texels give 128 * 128 * 8 = 131072 bytes.
    const size_t bytes = size_t((size.width + 3) / 4) * ((size.height + 3) / 4) * kBlockBytes;
    if (format == IMG_FMT_DXT1) {
        out.assign(storage[0], storage[0] + bytes);
    } else {
        LogMsgA(LOG_LEVEL_NOTICE, "Converting world minimap texture to DXT1.\n");
        ImgLevels* converted = GrImageAllocBits(IMG_FMT_DXT1, size, 1, nullptr);
        if (converted) {
            GrImageBlt(converted, nullptr, IMG_FMT_DXT1, storage, palette, format, size, 1, 0);
            out.assign(converted[0], converted[0] + bytes);
            GrImageFreeBits(converted);
        }
    }
    GrImageFreeBits(storage);
    if (!out.empty()) *width = size.width, *height = size.height;
    return out;
}

// Units 128 apart share a block, which is why a window must not be wider or higher than 128. For
// (130, -4) the column is 2 / 4 = 0 and the row 124 / 4 = 31, giving block 31 * 32 + 0 = 992.
uint32_t CompassMapBlockOf(int32_t x, int32_t y) { return (Mod(y, kT) / 4) * kBlocksPerRow + Mod(x, kT) / 4; }

namespace {
// The tile of the continent, through the four-entry cache; null when it
// has no usable picture.
const Picture* TileAt(CompassMap* m, int32_t tx, int32_t ty) {
    // A tile that failed to load stays cached with an empty picture, so it is neither read nor
    // logged again until its entry is replaced.
    for (CompassMap::Tile& t : m->cache)
        if (t.x == tx && t.y == ty) return t.picture.blocks.empty() ? nullptr : &t.picture;
    // The mission's own picture keeps the first entry.
    const uint32_t first = m->missionPictureTried ? 1 : 0;
    // The entry with the smallest load count is replaced, on equal counts the first. This
    // overwrites a picture in place, so a pointer from an earlier call may not be kept across this
    // one.
    CompassMap::Tile* victim = &m->cache[first];
    for (uint32_t i = first; i < kCacheEntries; ++i)
        if (m->cache[i].used < victim->used) victim = &m->cache[i];
    *victim = CompassMap::Tile{tx, ty, {}, m->rebuilds};
    if (tx < 0 || ty < 0) return nullptr;
    victim->picture = LoadPicture(ConstWorldMapGetTileFile(m->continent, uint32_t(tx), uint32_t(ty)));
    m->loadedWidth = victim->picture.width, m->loadedHeight = victim->picture.height;
    if (victim->picture.blocks.empty()) return nullptr;
    // FillRegion indexes a tile with a fixed row of 128 blocks and no bounds check, so a tile of
    // another size must not get through.
    if (victim->picture.width != kTile || victim->picture.height != kTile) {
        LogMsgA(LOG_LEVEL_ERROR, "Compass: world map tile (%d, %d) of continent %u is %ux%u, not %ux%u; the fill picture is shown",
                tx, ty, m->continent, victim->picture.width, victim->picture.height, kTile, kTile);
        victim->picture = Picture{};
        return nullptr;
    }
    return &victim->picture;
}

// Loads once, whatever the outcome; after that the file argument has no effect. Setting
// missionPictureTried also makes TileAt leave entry 0 alone.
const Picture* MissionPicture(CompassMap* m, uint32_t file) {
    if (!m->missionPictureTried) {
        m->missionPictureTried = true;
        m->cache[0] = CompassMap::Tile{-2, -2, LoadPicture(file), 0xFFFFFFFFu};
    }
    return m->cache[0].picture.blocks.empty() ? nullptr : &m->cache[0].picture;
}

// The picture must already have its full size, which the first CompassMapUpdate gives it.
void PutBlock(CompassMap* m, int32_t x, int32_t y, const uint8_t* block) {
    std::memcpy(m->picture.data() + size_t(CompassMapBlockOf(x, y)) * kBlockBytes, block, kBlockBytes);
}

// Picks a source for each block: the mission's own picture if it names one, else the continent
// tile, else the fill picture. The region's edges must be multiples of 4.
void FillRegion(CompassMap* m, const CompassMapRegion& r) {
    // Empty strips end here, so the list of fills holds only regions that were written.
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
    m->fills.push_back(r);
    const MissionDef* mission = Mission();
    const uint32_t pictureFile = mission ? mission->mapPictureFile : 0;
    const uint32_t* rect = mission ? MissionRect(mission) : nullptr;
    for (int32_t y = r.y0; y < r.y1; y += 4) {
        for (int32_t x = r.x0; x < r.x1; x += 4) {
            const bool inside = x >= 0 && y >= 0 && uint32_t(x) < m->mapSize[2] && uint32_t(y) < m->mapSize[3];
            const uint8_t* block = nullptr;
            if (inside) {
                // When the mission names a picture that cannot be loaded, the fill picture is
                // shown; the continent tiles are not tried.
                if (pictureFile) {
                    if (const Picture* p = MissionPicture(m, pictureFile)) block = p->Block(uint32_t(x), uint32_t(y));
                } else if (rect && rect[0] != rect[2]) {
                    // Moves from map units to continent texels. With rect[0] = 1000 and x = 60, gx
                    // is 1060, which is tile 2, texel 36, block column 9.
                    const int32_t gx = x + int32_t(rect[0]), gy = y + int32_t(rect[1]);
                    const int32_t tx = FloorDiv(gx, kTile), ty = FloorDiv(gy, kTile);
                    if (const Picture* t = TileAt(m, tx, ty))
                        block = t->blocks.data() +
                                size_t((Mod(gy, kTile) / 4) * kTileBlocksPerRow + Mod(gx, kTile) / 4) * kBlockBytes;
                }
            }
            // The fill pattern is anchored to the map's origin, not to the region, so strips
            // filled by different rebuilds join without a shift.
            if (!block) block = m->fill.Block(Mod(x, std::max<uint32_t>(1, m->fill.width)),
                                              Mod(y, std::max<uint32_t>(1, m->fill.height)));
            PutBlock(m, x, y, block);
        }
    }
}

// Keeps the overlap of the old and new windows and fills the rest. Going from {0, 0, 128, 128} to
// {32, 0, 160, 128} leaves one strip, x 128 to 160, which lands in the columns that units 0 to 31
// have just given up.
void Rebuild(CompassMap* m, const CompassMapRegion& need) {
    ++m->rebuilds;
    m->fills.clear();
    const CompassMapRegion& h = m->held;
    const CompassMapRegion o{std::max(h.x0, need.x0), std::max(h.y0, need.y0), std::min(h.x1, need.x1),
                             std::min(h.y1, need.y1)};
    // The first rebuild comes here as well, because the empty held window overlaps nothing.
    if (o.x0 >= o.x1 || o.y0 >= o.y1) {
        FillRegion(m, need);
    } else {
        // The strips above and below take the full width and the side strips just the overlap's
        // rows, so no block is filled twice.
        FillRegion(m, {need.x0, need.y0, need.x1, o.y0});  // above the overlap
        FillRegion(m, {need.x0, o.y1, need.x1, need.y1});  // below
        FillRegion(m, {need.x0, o.y0, o.x0, o.y1});        // left
        FillRegion(m, {o.x1, o.y0, need.x1, o.y1});        // right
    }
    // h refers to this field, so the overlap has to be computed before the assignment.
    m->held = need;
    CompassRelease(&m->texture);
    ImgLevels levels[1] = {m->picture.data()};
    m->texture = GrTextureCreate(levels, IMG_FMT_DXT1, ImgSize{m->T, m->T}, 1, 16);
    // The window already counts as held at this point, so a failed texture is not tried again
    // until the next rebuild.
    if (!m->texture || !m->disc) return;
    const int32_t  op = 0;
    const uint32_t stage = 3584;
    Handle material = GrMaterialCreate(1, &m->texture, &op, &stage, nullptr, nullptr, COMPASS_MATERIAL_FLAGS, 0);
    if (material) {
        GrModelSetMaterialAll(m->disc, material);
        HandleClose(material);
    }
}
}  // namespace

CompassMap* CompassMapCreate(const CompassRect& rect) {
    auto* m = new CompassMap;
    m->continent = MsCliGetMapContinent();
    m->fill = LoadPicture(COMPASS_FILL_PICTURE);
    // The fallback is a 1 x 1 picture of one transparent block, so there is always a fill block to
    // copy.
    if (m->fill.blocks.empty() || !PowerOfTwo(m->fill.width) || !PowerOfTwo(m->fill.height)) {
        m->fill.blocks.assign(kTransparentBlock, kTransparentBlock + kBlockBytes);
        m->fill.width = m->fill.height = 1;
        m->fillTransparent = true;
    }
    // The disc is black until the first rebuild gives it the map's material.
    if (Handle black = GrBuildColorMaterial(0xFF000000u, COMPASS_MATERIAL_FLAGS, 0)) {
        m->disc = GrBuildDiscModel(Vec3{0, 0, 0}, 16, COMPASS_DISC_RADIUS, 0, black);
        HandleClose(black);
        if (m->disc) {
            GrModelSetTag(m->disc, FRAME_MODEL_TAG);
            GrModelSetLayer(m->disc, FRAME_MODEL_LAYER);
        }
    }
    CompassMapSetRect(m, rect);
    return m;
}

void CompassMapDestroy(CompassMap* m) {
    if (!m) return;
    CompassRelease(&m->disc);
    CompassRelease(&m->texture);
    delete m;
}

void CompassMapSetRect(CompassMap* m, const CompassRect& r) {
    if (!m) return;
    m->rect = r;
}

void CompassMapAddContent(CompassMap* m, FrameId frame) {
    if (!m || !m->disc) return;
    m->frame = frame;
    FrameAddModels(frame, 1, &m->disc, 4);
}

void CompassMapUpdate(CompassMap* m, CompassVec c, CompassVec d) {
    if (!m) return;
    if (!m->started) {
        m->started = true;
        m->picture.assign(size_t(kBlocksPerRow) * kBlocksPerRow * kBlockBytes, 0);
        MapGetExtents(m->extents);
        // Clamped at 0 before the cast, as converting a negative float to unsigned is undefined.
        m->mapSize[2] = uint32_t(std::max(0.0f, std::nearbyint((m->extents[2] - m->extents[0]) / COMPASS_MAP_UNIT)));
        m->mapSize[3] = uint32_t(std::max(0.0f, std::nearbyint((m->extents[3] - m->extents[1]) / COMPASS_MAP_UNIT)));
        m->held = {0, 0, 0, 0};
    }
    const float x0 = m->extents[0], y1 = m->extents[3];
    // Both edges snap outwards: 45.3 units become 32 for the low edge and 64 for the high one.
    const auto lo = [](float v) { return AlignDown(int32_t(std::floor(v / COMPASS_MAP_UNIT))); };
    const auto hi = [](float v) { return AlignUp(int32_t(std::ceil(v / COMPASS_MAP_UNIT))); };
    // Rows count downwards from the map's upper edge, so y is subtracted from y1.
    const CompassMapRegion need{lo(c.x - x0 - COMPASS_RANGE), lo(y1 - c.y - COMPASS_RANGE), hi(c.x - x0 + COMPASS_RANGE),
                                hi(y1 - c.y + COMPASS_RANGE)};
    const CompassMapRegion& h = m->held;
    // Snapping outwards leaves slack, so small moves stay inside the held window and cost no
    // rebuild.
    if (!(h.x0 <= need.x0 && h.y0 <= need.y0 && h.x1 >= need.x1 && h.y1 >= need.y1)) Rebuild(m, need);
    // World length of one picture width. A centre 160 units in gets 160 / 128 = 1.25, which wraps
    // to 0.25, or column 32, the column where CompassMapBlockOf put unit 160.
    const float scale = COMPASS_MAP_UNIT * float(m->T);
    // With the orientation {0, 1} the rows turn nothing and just flip y, since picture rows run
    // down.
    const float r0[4] = {d.y, d.x, 0, (c.x - x0) / scale}, r1[4] = {d.x, -d.y, 0, (y1 - c.y) / scale},
                r2[4] = {0, 0, 1, 0};
    CompassTexRows(m->disc, 0, r0, r1, r2, COMPASS_RANGE / scale);
    const CompassRect& r = m->rect;
    CompassPlace(m->frame, m->disc, r.left + r.Width() / 2, r.y0 + r.Height() / 2, std::min(r.Width(), r.Height()));
}

uint32_t CompassMapRebuilds(const CompassMap* m) { return m->rebuilds; }
CompassMapRegion CompassMapWindow(const CompassMap* m) { return m->held; }
const std::vector<CompassMapRegion>& CompassMapLastFills(const CompassMap* m) { return m->fills; }
const std::vector<uint8_t>& CompassMapPicture(const CompassMap* m) { return m->picture; }
bool CompassMapFillIsTransparent(const CompassMap* m) { return m->fillTransparent; }

// ---------------------------------------------------------------- rose
struct CompassModel {
    Handle      rose = nullptr;
    CompassRect rect{};
    FrameId     frame = 0;
};

CompassModel* CompassModelCreate(const CompassRect& rect) {
    auto* m = new CompassModel;
    Handle textures[3] = {};
    bool   all = true;
    for (uint32_t i = 0; i < 3; ++i) {
        char16_t name[4];
        FileNameFromId(COMPASS_ROSE_TEXTURES[i], name);
        textures[i] = GrTextureCreateFromFile(name, 16);
        all = all && textures[i];
    }
    // The rose needs its three textures together; if one is missing it stays null and
    // CompassModelAddContent does nothing.
    if (all) {
        const int32_t  ops[3] = {7, 7, 14};
        const uint32_t stages[3] = {2432, 2432, 1051008};
        const int32_t  slots[3] = {1, 0, 1};
        Handle material = GrMaterialCreate(3, textures, ops, stages, nullptr, slots, COMPASS_MATERIAL_FLAGS, 15);
        if (material) {
            m->rose = CompassQuad(0, 0, 1, 1, material, 0);
            HandleClose(material);
        }
    }
    for (Handle t : textures)
        if (t) HandleClose(t);
    // These rows, set under index 1, stay fixed. The ones under index 0 are rewritten by each
    // CompassModelUpdate and equal these at orientation {0, 1}.
    const float f0[4] = {1, 0, 0, 0.5f}, f1[4] = {0, -1, 0, 0.5f}, f2[4] = {0, 0, 1, 0};
    CompassTexRows(m->rose, 1, f0, f1, f2, 0.5f);
    CompassModelSetRect(m, rect);
    CompassModelUpdate(m, {0, 1});
    return m;
}

void CompassModelDestroy(CompassModel* m) {
    if (!m) return;
    CompassRelease(&m->rose);
    delete m;
}

void CompassModelSetRect(CompassModel* m, const CompassRect& r) {
    if (!m) return;
    m->rect = r;
}

void CompassModelAddContent(CompassModel* m, FrameId frame) {
    if (!m || !m->rose) return;
    m->frame = frame;
    FrameAddModels(frame, 1, &m->rose, 5);
}

void CompassModelUpdate(CompassModel* m, CompassVec d) {
    if (!m) return;
    const float r0[4] = {d.y, d.x, 0, 0.5f}, r1[4] = {d.x, -d.y, 0, 0.5f}, r2[4] = {0, 0, 1, 0};
    CompassTexRows(m->rose, 0, r0, r1, r2, 0.5f);
    // The quad runs from 0 to 1 rather than around its middle, so it is placed by the rect's
    // corner.
    CompassPlace(m->frame, m->rose, m->rect.left, m->rect.y0, m->rect.Width());
}
