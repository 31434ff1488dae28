/*
 * Expands the compact location records into full entries during the bloat, and loads those entries
 * into two lists at import. Both passes check the same eight-byte head, then walk chunks whose id,
 * 0 or 1, selects the list, until the end chunk. The bloat writes entries exactly as they lie in
 * memory, so the loader can copy them in bulk; a change to LocEntry therefore changes the bloated
 * format too.
 */
#include "Engine/Map/LocApi.h"

#include <cstring>
#include <new>

#include "Base/rtl/AssertAt.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Services/MsChunk.h"

namespace {

const char kSource[] = "LocApi";
constexpr uint32_t kHead = 8;
constexpr uint32_t kEndId = 255;
// Two 4-byte coordinates, one byte of angle and a 16-bit value.
constexpr uint32_t kStrippedRecord = 11;

bool HeadIsValid(const uint8_t* p, uint32_t size) {
    if (!p || size < kHead) return false;
    uint32_t words[2];
    std::memcpy(words, p, 8);
    return words[0] == kLocSignature && words[1] == kLocVersion;
}

}  // namespace

LocLayer* LocCreate() { return new (MemAlloc(sizeof(LocLayer), 0, kSource, __LINE__)) LocLayer; }

void LocDestroy(LocLayer* layer) {
    if (!layer) return;
    layer->~LocLayer();
    MemFree(layer);
}

LocLayer* LocLoad(uint32_t size, const void* payload) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (!HeadIsValid(p, size)) return nullptr;
    LocLayer* layer = LocCreate();
    const uint8_t* cur = p + kHead;
    const uint8_t* end = p + size;
    for (;;) {
        uint32_t id = 0, length = 0;
        if (!MsChunkReadNext(MAP_STAGE_BLOATED, &cur, end, &id, &length)) break;
        // Reaching the end chunk is the one way to succeed. Data that runs out before it is
        // malformed.
        if (id == kEndId) return layer;
        // The id indexes a two-element array below, so larger ones must stop here.
        if (id > 1) break;
        uint16_t count;
        if (length < 2 || uint32_t(end - cur) < 2) break;
        std::memcpy(&count, cur, 2);
        const uint8_t* data = cur + 2;
        // The chunk must hold the count and all its entries: a length of 50 leaves 48 bytes, room
        // for 3 entries of 16.
        if ((length - 2) / sizeof(LocEntry) < count) break;
        // The bloated entries are the in-memory layout: one copy.
        if (count) std::memcpy(ArrayAppend(&layer->lists[id], count), data, count * sizeof(LocEntry));
        // The cursor still stands at the chunk's start, since `data` was a separate pointer. Bytes
        // after the last entry are skipped.
        cur += length;
    }
    LocDestroy(layer);
    return nullptr;
}

bool LocBloat(uint32_t size, const void* payload, Array<uint8_t>* out) {
    ASSERT_AT(out, kSource, __LINE__);
    const auto* p = static_cast<const uint8_t*>(payload);
    if (!HeadIsValid(p, size)) return false;
    // The head is copied unchanged, so the output passes the same check in LocLoad.
    std::memcpy(ArrayAppend(out, kHead), p, kHead);
    const uint8_t* cur = p + kHead;
    const uint8_t* end = p + size;
    for (;;) {
        uint32_t id = 0;
        if (!MsChunkReadNext(MAP_STAGE_STRIPPED, &cur, end, &id, nullptr)) return false;
        if (id > 1 && id != kEndId) return false;
        // The size is not known yet, so 0 is written and the position is kept for MsChunkEnd after
        // the entries.
        uint32_t sizePos = 0;
        MsChunkWrite(MAP_STAGE_BLOATED, id, 0, &sizePos, out);
        if (id == kEndId) return true;
        uint16_t count;
        if (uint32_t(end - cur) < 2) return false;
        std::memcpy(&count, cur, 2);
        cur += 2;
        std::memcpy(ArrayAppend(out, 2), &count, 2);
        for (uint32_t i = 0; i < count; ++i) {
            // A failure here leaves the head and earlier entries in `out`, so the caller must
            // discard it when the result is false.
            if (uint32_t(end - cur) < kStrippedRecord) return false;
            LocEntry e;
            uint16_t value;
            std::memcpy(&e.x, cur, 4);
            std::memcpy(&e.y, cur + 4, 4);
            // One byte covers a full turn: 64 becomes about 1.5708, a quarter turn.
            e.angle = float(cur[8]) * kLocAngleScale;
            std::memcpy(&value, cur + 9, 2);
            // The code is scaled by slightly less than one: 100 becomes about 99.9985.
            e.value = float(value) * kLocValueScale;
            // The stored record has the angle before the value, the struct the reverse, so the
            // fields are set one by one and then copied whole.
            std::memcpy(ArrayAppend(out, sizeof e), &e, sizeof e);
            cur += kStrippedRecord;
        }
        MsChunkEnd(MAP_STAGE_BLOATED, sizePos, out);
    }
}

MAP_LAYER_DEFAULT(LocDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    map->locations = LocCreate();
}

MAP_LAYER_DESTROY(LocDestroyLayer) {
    (void)stage;
    LocDestroy(map->locations);
    map->locations = nullptr;
}

MAP_LAYER_IMPORT(LocImport) {
    (void)name, (void)kind, (void)deps, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    map->locations = LocLoad(size, payload);
    return map->locations != nullptr;
}

MAP_LAYER_BLOAT(LocBloatStep) {
    (void)deps, (void)context, (void)progress;
    // Any other target succeeds without writing to `out`.
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal(kSource, __LINE__, "Only servers can bloat server maps");
    return LocBloat(size, payload, out);
}
