// Expansion of the stripped Terrain payload (one-byte sub-chunk ids, the
// heights coded, the type lists bit-packed, no intensities) into the bloated
// form the import copies from. The stripped data come from a download: every
// read is checked against the end of the payload, and a header that does not
// fit the map or the terrain's limits is refused.
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnBitStore.h"
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnDataFormat.h"
#include "Engine/Terrain/TrnTexIntensity.h"

#include <cmath>

namespace {

constexpr const char* kSource = "TrnDataBloat";

// The steps share this state and run in table order. The header step sets width, height and
// sunElevation, and later steps rely on them. heightsAt is an offset and not a pointer, so it
// still holds if the output array moves as it grows.
struct BloatContext {
    uint32_t       width, height;
    TrnRect        rect;
    float          sunElevation;
    uint32_t       heightsAt;  // offset of the height data in the output
    const uint8_t* cursor;
    const uint8_t* end;
    Array<uint8_t>* out;
};

// The cursor must never pass the end: the cast would turn a negative distance into a huge one, and
// every length check would pass.
uint64_t Left(const BloatContext* c) { return uint64_t(c->end - c->cursor); }
// Computed in 64 bits. The header step caps the product at 0x1000000, so even four bytes a sample,
// 67108864, fits the 32-bit chunk sizes.
uint64_t Samples(const BloatContext* c) { return uint64_t(c->width) * c->height; }

bool Take(BloatContext* c, uint32_t id) { return MsChunkRead(MAP_STAGE_STRIPPED, &c->cursor, c->end, id, nullptr); }

void Put(Array<uint8_t>* out, const void* data, uint32_t n) {
    if (n) std::memcpy(ArrayAppend(out, n), data, n);
}

// Copied through unchanged, because the import tests the same two values.
bool TrnBloatSignature(BloatContext* c) {
    if (Left(c) < 8) return false;
    uint32_t sig, version;
    std::memcpy(&sig, c->cursor, 4);
    std::memcpy(&version, c->cursor + 4, 4);
    if (sig != kTrnDataSignature || version != kTrnDataVersion) return false;
    Put(c->out, c->cursor, 8);
    c->cursor += 8;
    return true;
}

// Unpacks nine bytes: a 32-bit word, the sun elevation at 4, the shadow colour at 5 and 6, ambient
// at 7, diffuse at 8. In the word, bits 0-5 hold the view distance, 16-23 the height and 24-31 the
// width.
bool TrnBloatHeader(BloatContext* c) {
    if (!Take(c, 0) || Left(c) < kTrnStrippedHeaderSize) return false;
    const uint8_t* p = c->cursor;
    uint32_t word;
    uint16_t shadow;
    std::memcpy(&word, p, 4);
    std::memcpy(&shadow, p + 5, 2);
    c->cursor += kTrnStrippedHeaderSize;
    if (((word >> 6) & 3) + 3 != 5 || ((word >> 8) & 0xFF) != 96) return false;
    // Sides are stored as blocks of 32 less one, so a byte of 3 gives 128. Zero cannot occur, and
    // each side is a multiple of 32, which the import demands.
    const uint32_t h = (((word >> 16) & 0xFF) + 1) * 32, w = ((word >> 24) + 1) * 32;
    if (w > kTrnMaxSide || h > kTrnMaxSide || uint64_t(w) * h > 0x1000000u) {
        LogMsgA(LOG_LEVEL_ERROR, "Terrain: a %u x %u grid is larger than a terrain", w, h);
        return false;
    }
    // The map rectangle comes from the same file: one that does not measure
    // the grid is refused, not trusted.
    if (c->rect.x1 - c->rect.x0 != 96.0f * float(w) || c->rect.y1 - c->rect.y0 != 96.0f * float(h)) {
        LogMsgA(LOG_LEVEL_ERROR, "Terrain: the %u x %u grid does not cover the map rectangle", w, h);
        return false;
    }
    TrnBloatedHeader b;
    b.width = w;
    b.height = h;
    b.viewDistance = float(word & 0x3F) * 3072.0f;
    // One step is about 0.00618 radians: 127 gives about 0.785, and 254 about 1.5708, the top of
    // the range the import accepts.
    b.sunElevation = float(p[4]) * 282.74335f * 0.000021872265f;
    b.shadowColor = shadow;
    // The factor is 2/255, so a byte of 255 gives 2.0.
    b.ambient = float(p[7]) * 0.007843138f;
    b.diffuse = float(p[8]) * 0.007843138f;
    MsChunkWrite(MAP_STAGE_BLOATED, 0, kTrnBloatedHeaderSize, nullptr, c->out);
    Put(c->out, &b, sizeof b);
    c->width = w;
    c->height = h;
    // Kept for the intensity step, which lights the heights with it.
    c->sunElevation = b.sunElevation;
    return true;
}

bool TrnBloatHeights(BloatContext* c) {
    if (!Take(c, 1)) return false;
    // The size is written before decoding, so the decoder has to append exactly four bytes a
    // sample; the intensity step reads back that many.
    MsChunkWrite(MAP_STAGE_BLOATED, 1, uint32_t(4 * Samples(c)), nullptr, c->out);
    c->heightsAt = c->out->count;
    return TrnCodecHeightDecode({c->width, c->height}, &c->cursor, c->end, c->out) == 1;
}

// Copies a sub-chunk whose length follows from the grid. The length is tested before the output
// header is written.
bool Plane(BloatContext* c, uint32_t id, uint64_t bytes) {
    if (!Take(c, id) || Left(c) < bytes) return false;
    MsChunkWrite(MAP_STAGE_BLOATED, id, uint32_t(bytes), nullptr, c->out);
    Put(c->out, c->cursor, uint32_t(bytes));
    c->cursor += bytes;
    return true;
}

bool TrnBloatTypes(BloatContext* c) {
    // The plane copy is given no end pointer, so this test is what keeps it inside the payload.
    if (!Take(c, 2) || Left(c) < Samples(c)) return false;
    MsChunkWrite(MAP_STAGE_BLOATED, 2, uint32_t(Samples(c)), nullptr, c->out);
    return TrnCodecHeightCopyPlane({c->width, c->height}, &c->cursor, c->out) == 1;
}

// The list is packed as an 8-bit count, a 3-bit entry width and then the entries. It goes out as a
// count byte and one byte per entry.
bool BitList(BloatContext* c, uint32_t id) {
    if (!Take(c, id) || Left(c) == 0) return false;
    TrnBitStore r;
    TrnBitStoreInit(&r, c->cursor, c->end);
    // Every sample's type indexes both lists, so an empty list leaves every
    // sample without a type: the import would refuse what was written.
    const uint32_t n = TrnBitStoreRead(&r, 8);
    if (n == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Terrain: an empty type list; every sample's type must name an entry");
        return false;
    }
    const uint32_t w = TrnBitStoreRead(&r, 3);
    // The 11 is the count and width fields, the 7 rounds up to whole bytes: 10 entries of 4 bits
    // need (40 + 11 + 7) / 8 = 7 bytes.
    if (Left(c) < (uint64_t(w) * n + 11 + 7) / 8) return false;
    if (w == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Terrain: a list of %u entries of 0 bits", n);
        return false;
    }
    MsChunkWrite(MAP_STAGE_BLOATED, id, n + 1, nullptr, c->out);
    uint8_t* dst = ArrayAppend(c->out, n + 1);
    dst[0] = uint8_t(n);
    for (uint32_t k = 0; k < n; ++k) dst[1 + k] = uint8_t(TrnBitStoreRead(&r, w));
    // The reader kept its own position; the cursor now skips the bytes it used, and the next id
    // starts on a byte boundary.
    c->cursor += TrnBitStoreBytesUsed(&r);
    return true;
}

bool TrnBloatTypeTextures(BloatContext* c) { return BitList(c, 4); }
bool TrnBloatTypeSurfaces(BloatContext* c) { return BitList(c, 5); }
bool TrnBloatVariants(BloatContext* c) { return Plane(c, 3, Samples(c) / 4); }

// Reads nothing from the payload: the intensities are computed from the heights already written to
// the output, so this must run after the header and heights steps.
bool TrnBloatIntensity(BloatContext* c) {
    std::vector<float> heights(Samples(c));
    // Copied out because the appends below may move the output array, and because the heights need
    // not be aligned for floats there.
    std::memcpy(heights.data(), c->out->data + c->heightsAt, heights.size() * 4);
    MsChunkWrite(MAP_STAGE_BLOATED, 9, uint32_t(Samples(c)), nullptr, c->out);
    const TrnSunDirection sun{std::cos(c->sunElevation), 0, std::sin(c->sunElevation)};
    TrnTexIntensityAll(c->width, c->height, sun, heights.data(), c->out);
    return true;
}

// The list is optional in the stripped form, but the import requires the sub-chunk, so an empty
// table is written when it is absent.
bool TrnBloatShadows(BloatContext* c) {
    TerrainShadowTable table;
    ShadowTableInit(&table, c->width / 32, c->height / 32);
    bool ok = true;
    if (c->cursor < c->end && *c->cursor == 7) {
        // Read through a copy, so the cursor moves only when the whole table was read.
        const uint8_t* at = c->cursor + 1;
        ok = ShadowTableRead(&table, &at, c->end);
        if (ok) c->cursor = at;
        else LogMsgA(LOG_LEVEL_ERROR, "Terrain: the shadow list runs past the payload");
    }
    if (ok) {
        uint32_t sizePos;
        // The size is not known yet; sizePos marks where MsChunkEnd fills it in.
        MsChunkWrite(MAP_STAGE_BLOATED, 7, 0, &sizePos, c->out);
        ShadowTableWrite(&table, c->out);
        MsChunkEnd(MAP_STAGE_BLOATED, sizePos, c->out);
    }
    ShadowTableFree(&table);
    return ok;
}

bool TrnBloatShiny(BloatContext* c) {
    // Id 3 also marks the variants; only the position in the order tells the two apart. When
    // absent, nothing is written, which the import accepts.
    if (!(c->cursor < c->end && *c->cursor == 3)) return true;
    ++c->cursor;
    if (Left(c) < kTrnShinySize) return false;
    MsChunkWrite(MAP_STAGE_BLOATED, 3, kTrnShinySize, nullptr, c->out);
    Put(c->out, c->cursor, kTrnShinySize);
    c->cursor += kTrnShinySize;
    return true;
}

bool TrnBloatEnd(BloatContext* c) {
    if (!Take(c, 255)) return false;
    MsChunkWrite(MAP_STAGE_BLOATED, 255, 0, nullptr, c->out);
    return true;
}

struct Step {
    bool (*run)(BloatContext*);
    float weight;
    const char* name;
};
// The order is that of the sub-chunks in both forms, and changing it breaks the import as well as
// the dependencies between steps.
constexpr Step kSteps[] = {
    {TrnBloatSignature, 0.04f, "signature"}, {TrnBloatHeader, 0.1f, "header"},          {TrnBloatHeights, 0.1f, "heights"},
    {TrnBloatTypes, 0.1f, "types"},          {TrnBloatTypeTextures, 0.1f, "type textures"}, {TrnBloatTypeSurfaces, 0.1f, "type surfaces"},
    {TrnBloatVariants, 0.1f, "variants"},    {TrnBloatIntensity, 0.1f, "intensities"},  {TrnBloatShadows, 0.1f, "shadows"},
    {TrnBloatShiny, 0.04f, "shiny"},         {TrnBloatEnd, 0.04f, "end"}};

}  // namespace

// Output is appended as the steps run and is not rolled back, so after a false result it may hold
// part of a payload.
bool TrnBloat(const TrnRect& mapRect, const void* payload, uint32_t size, MsProgress* progress, Array<uint8_t>* out) {
    ASSERT_AT(payload && size && progress && out, kSource, __LINE__);
    BloatContext c{0, 0, mapRect, 0, 0, static_cast<const uint8_t*>(payload),
                   static_cast<const uint8_t*>(payload) + size, out};
    for (const Step& step : kSteps) {
        ASSERT_AT(step.weight <= 1, kSource, __LINE__);
        MsProgressPush(progress, step.weight);
        if (!step.run(&c)) {
            MsProgressPop(progress);
            LogMsgA(LOG_LEVEL_ERROR, "Terrain: the stripped %s are corrupt", step.name);
            return false;
        }
        MsProgressPop(progress);
    }
    return true;
}
