// The bloated Terrain payload: a signature, then sub-chunks {u8 id, u32 size}
// in a fixed order, every grid one block copy per chunk. Every read is
// checked against the end of its sub-chunk and of the payload; a payload
// that does not fit is refused, never trusted.
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnDataFormat.h"

namespace {

constexpr const char* kSource = "TrnDataImport";

// terrain is null until the header step creates it; each later step that fills the grids
// dereferences it without a test.
struct ImportContext {
    TrnRect        rect;
    uint32_t       flags;
    Terrain*       terrain;
    const uint8_t* cursor;
    const uint8_t* end;
};

// The next sub-chunk must be `id` with at least `need` bytes of data; the
// data end goes to `dataEnd`.
bool Record(ImportContext* c, uint32_t id, uint64_t need, const uint8_t** dataEnd) {
    uint32_t size = 0;
    if (!MsChunkRead(MAP_STAGE_BLOATED, &c->cursor, c->end, id, &size)) return false;
    // A sub-chunk may be longer than needed. Callers continue from dataEnd and not from the last
    // byte they used, so extra bytes are skipped.
    if (size < need) return false;
    *dataEnd = c->cursor + size;
    return true;
}

// The payload holds whole blocks of 32 x 32 samples, block row by block row, not rows of the full
// map. The caller must have checked that all of them are present.
template <class T>
void CopyBlocks(Terrain* t, SampleBlockGrid<T>* grid, const uint8_t* src) {
    for (uint32_t r = 0; r < t->rows; ++r)
        for (uint32_t col = 0; col < t->columns; ++col, src += 1024 * sizeof(T))
            std::memcpy(SampleBlockGridBlock(grid, col, r), src, 1024 * sizeof(T));
    // Must follow the block copies. The type check also reads samples at i = width and j = height,
    // beyond the last block.
    SampleBlockGridFillEdges(grid);
}

bool TrnImportSignature(ImportContext* c) {
    if (c->end - c->cursor < 8) return false;
    uint32_t sig, version;
    std::memcpy(&sig, c->cursor, 4);
    std::memcpy(&version, c->cursor + 4, 4);
    c->cursor += 8;
    return sig == kTrnDataSignature && version == kTrnDataVersion;
}

// Everything is validated before the terrain is created, so a refused header leaves nothing to
// destroy.
bool TrnImportHeader(ImportContext* c) {
    const uint8_t* dataEnd;
    if (!Record(c, 0, kTrnBloatedHeaderSize, &dataEnd)) return false;
    TrnBloatedHeader h;
    std::memcpy(&h, c->cursor, sizeof h);
    c->cursor = dataEnd;
    // The terrain's grid limits hold for data from a file too.
    if (!h.width || !h.height || h.width % 32 || h.height % 32 || h.width > kTrnMaxSide || h.height > kTrnMaxSide ||
        uint64_t(h.width) * h.height > 0x1000000u)
        return false;
    // Written as negated comparisons so that a NaN, which fails every comparison, is refused too.
    if (!(h.viewDistance >= 0) || !(h.sunElevation >= 0 && h.sunElevation <= 1.5707964f)) return false;
    // The grids are not allocated for a payload too short to fill them.
    if (uint64_t(c->end - c->cursor) < 6ull * h.width * h.height) return false;
    Terrain* t = TrnCreateEmpty(c->rect, c->flags, h.width, h.height);
    // Stored at once, so that TrnImport can destroy the terrain if a later step fails.
    c->terrain = t;
    TrnUpdateSetViewDistance(t, h.viewDistance);
    // Values below 0.01 are raised to it. NaN needs its own test, since the comparison alone would
    // let it through.
    t->tex.ambient = h.ambient < 0.01f || std::isnan(h.ambient) ? 0.01f : h.ambient;
    TrnUpdateRefreshRect(t, t->update.window, 2);
    t->tex.sunElevation = h.sunElevation;
    t->tex.sunCos = std::cos(h.sunElevation);
    t->tex.sunSin = std::sin(h.sunElevation);
    TrnUpdateRefreshRect(t, t->update.window, 2);
    // The 16-bit colour fills both halves of the word: 0x1234 becomes 0x12341234.
    t->tex.shadowColor = uint32_t(h.shadowColor) | uint32_t(h.shadowColor) << 16;
    TrnUpdateRefreshRect(t, t->update.window, 2);
    t->tex.diffuse = h.diffuse < 0.01f || std::isnan(h.diffuse) ? 0.01f : h.diffuse;
    TrnUpdateRefreshRect(t, t->update.window, 2);
    return true;
}

// Valid only after the header step, as it reads the size from the terrain.
uint64_t Samples(const ImportContext* c) { return uint64_t(c->terrain->width) * c->terrain->height; }

bool TrnImportHeights(ImportContext* c) {
    const uint8_t* dataEnd;
    if (!Record(c, 1, 4 * Samples(c), &dataEnd)) return false;
    CopyBlocks(c->terrain, &c->terrain->map.heights, c->cursor);
    c->cursor = dataEnd;
    // The bounds depend on the heights, so they are updated once the whole grid is in place.
    TrnUpdateAllBounds(c->terrain);
    return true;
}

// The values are not checked here, because the lists they index come later; the type surfaces step
// does it.
bool TrnImportTypes(ImportContext* c) {
    const uint8_t* dataEnd;
    if (!Record(c, 2, Samples(c), &dataEnd)) return false;
    CopyBlocks(c->terrain, &c->terrain->map.types, c->cursor);
    c->cursor = dataEnd;
    return true;
}

// Reads a count byte and then that many entries. Asking Record for one byte makes the count itself
// readable.
bool List(ImportContext* c, uint32_t id, Array<uint8_t>* bytes) {
    const uint8_t* dataEnd;
    if (!Record(c, id, 1, &dataEnd)) return false;
    const uint32_t n = c->cursor[0];
    // A count of 5 needs 6 bytes, the count included.
    if (uint64_t(dataEnd - c->cursor) < 1u + n) return false;
    ArrayAdjustSize(bytes, n, n);
    if (n) std::memcpy(bytes->data, c->cursor + 1, n);
    c->cursor = dataEnd;
    return true;
}

bool TrnImportTypeTextures(ImportContext* c) { return List(c, 4, &c->terrain->map.typeTextures); }

bool TrnImportTypeSurfaces(ImportContext* c) {
    // Read into a temporary array, since the entries are masked on their way into the map.
    Array<uint8_t> bytes;
    if (!List(c, 5, &bytes)) return false;
    TerrainMap* m = &c->terrain->map;
    ArrayAdjustSize(&m->typeSurfaces, bytes.count, bytes.count);
    // The top bit is dropped: 0x85 is stored as 0x05.
    for (uint32_t k = 0; k < bytes.count; ++k) m->typeSurfaces[k] = bytes[k] & 0x7F;
    // Every sample's type must name an entry of both lists: the surface and
    // texture reads index them by it.
    const uint32_t types = m->typeSurfaces.count < m->typeTextures.count ? m->typeSurfaces.count : m->typeTextures.count;
    // The bounds are inclusive to cover the filled edge samples as well. If either list is empty,
    // types is 0 and the first sample is refused.
    for (uint32_t j = 0; j <= m->height; ++j)
        for (uint32_t i = 0; i <= m->width; ++i)
            if (SampleBlockGridGet(&m->types, i, j) >= types) {
                LogMsgA(LOG_LEVEL_ERROR, "Terrain: sample (%u, %u) has type %u of %u", i, j,
                        SampleBlockGridGet(&m->types, i, j), types);
                return false;
            }
    return true;
}

bool TrnImportVariants(ImportContext* c) {
    const uint8_t* dataEnd;
    if (!Record(c, 3, Samples(c) / 4, &dataEnd)) return false;
    Terrain* t = c->terrain;
    const uint8_t* src = c->cursor;
    // Unlike the sample grids, the variants are kept as plain rows over the whole map, so each
    // block is spread out 8 bytes a row. With width 64 a row has 16 bytes, and row 2 of the second
    // block goes to 2 * 16 + 8 = 40.
    const uint32_t rowBytes = t->width / 4;
    for (uint32_t r = 0; r < t->rows; ++r)
        for (uint32_t col = 0; col < t->columns; ++col)
            for (uint32_t y = 0; y < 32; ++y, src += 8)
                std::memcpy(&t->map.variants[(r * 32 + y) * rowBytes + col * 8], src, 8);
    c->cursor = dataEnd;
    return true;
}

bool TrnImportIntensity(ImportContext* c) {
    const uint8_t* dataEnd;
    if (!Record(c, 9, Samples(c), &dataEnd)) return false;
    CopyBlocks(c->terrain, &c->terrain->map.intensities, c->cursor);
    c->cursor = dataEnd;
    return true;
}

bool TrnImportShadows(ImportContext* c) {
    const uint8_t* dataEnd;
    // No minimum is asked for, because the table reader checks its own lengths against dataEnd.
    if (!Record(c, 7, 0, &dataEnd)) return false;
    // Each length, its bytes and the cell mask are read inside the
    // sub-chunk: a list that runs past it is refused.
    if (!ShadowTableRead(&c->terrain->map.shadows, &c->cursor, dataEnd)) {
        LogMsgA(LOG_LEVEL_ERROR, "Terrain: the shadow list runs past its sub-chunk");
        return false;
    }
    c->cursor = dataEnd;
    return true;
}

// The sub-chunk is optional. Any other id puts the cursor back, so that the end step can read the
// same header again.
bool TrnImportShiny(ImportContext* c) {
    const uint8_t* saved = c->cursor;
    uint32_t id = 0, size = 0;
    if (!MsChunkReadNext(MAP_STAGE_BLOATED, &c->cursor, c->end, &id, &size) || id != 3) {
        c->cursor = saved;
        return true;
    }
    if (size < kTrnShinySize || uint64_t(c->end - c->cursor) < size) return false;
    float v[4];
    // The first of the 17 bytes is skipped; the four floats follow it unaligned, hence the copy.
    std::memcpy(v, c->cursor + 1, 16);  // normal scale, height, scale, strength
    // No name is set here. TrnImport adds it from the name list and passes these four values
    // again.
    TrnTexSetShiny(&c->terrain->tex, nullptr, v[3], v[2], v[0], v[1]);
    c->cursor += size;
    return true;
}

bool TrnImportEnd(ImportContext* c) {
    const uint8_t* dataEnd;
    if (!Record(c, 255, 0, &dataEnd)) return false;
    c->cursor = dataEnd;
    return true;
}

struct Step {
    bool (*run)(ImportContext*);
    float weight;
};
// The header must precede every step that uses the terrain, and types and type textures must
// precede type surfaces, which checks one against the other.
constexpr Step kSteps[] = {{TrnImportSignature, 0.04f}, {TrnImportHeader, 0.1f},       {TrnImportHeights, 0.1f},      {TrnImportTypes, 0.1f},
                           {TrnImportTypeTextures, 0.1f}, {TrnImportTypeSurfaces, 0.1f}, {TrnImportVariants, 0.1f},    {TrnImportIntensity, 0.12f},
                           {TrnImportShadows, 0.12f},   {TrnImportShiny, 0.04f},       {TrnImportEnd, 0.12f}};

uint32_t NameLength(const char16_t* s) {
    uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

// names is a run of zero-terminated strings closed by an empty one. On failure the result is null
// and any terrain already created has been destroyed.
Terrain* TrnImport(const TrnRect& mapRect, uint32_t flags, const void* payload, uint32_t size, const char16_t* names,
                   MsProgress* progress) {
    ASSERT_AT(payload && size && names && progress, kSource, __LINE__);
    ImportContext c{mapRect, flags, nullptr, static_cast<const uint8_t*>(payload),
                    static_cast<const uint8_t*>(payload) + size};
    for (const Step& step : kSteps) {
        ASSERT_AT(step.weight <= 1, kSource, __LINE__);
        MsProgressPush(progress, step.weight);
        if (!step.run(&c)) {
            MsProgressPop(progress);
            if (c.terrain) TrnDestroy(c.terrain);
            LogMsgA(LOG_LEVEL_ERROR, "Terrain: Failed to import data.");
            return nullptr;
        }
        MsProgressPop(progress);
    }
    Terrain* t = c.terrain;
    const char16_t* name = names;
    // With the flag set, the first name is the shiny texture and is kept out of the file list
    // below.
    if ((flags & kTrnFlagShinyName) && *name) {
        TrnTexSetShiny(&t->tex, name, t->tex.shinyStrength, t->tex.shinyScale, t->tex.normalScale, t->tex.shinyHeight);
        name += NameLength(name) + 1;
    }
    const char16_t* files = name;
    uint32_t count = 0;
    // For "ab", "c" and the closing empty name, count is 2 and the length passed on is 3 + 2 = 5
    // units, terminators included but not the closing one.
    while (*name) {
        name += NameLength(name) + 1;
        ++count;
    }
    TrnTexSetTextureFiles(&t->tex, files, uint32_t(name - files), count);
    return t;
}
