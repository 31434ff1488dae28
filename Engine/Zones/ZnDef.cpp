// Zone definitions: what grows in the zones that use them. Shared by many
// zones, counted by reference, owned by id by the layer's table. A definition
// and everything it points to live in one allocation.
#include <cstring>
#include <unordered_set>
#include <string>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Zones/ZnInternal.h"

namespace {
// Keeps zone definitions in a slot table indexed by id. ZnDefAdd checks the input, settles the id,
// lays the definition out in one block and derives each entry's level and fade distance from its
// radius, its band and the table's quality. The reference count only marks use: ZnDefRelease
// deletes nothing, and ZnDefPurge removes definitions whose count is 0 and recycles their ids.
// ZnDefTableInit must run before the first add, because it puts the empty slot 0 in place.
const char kSource[] = "ZnDef";

constexpr uint32_t kBandWidth[3] = {500, 1000, 2000};
constexpr uint32_t kMult[kZnLevels] = {1920, 4416, 7296, 12288, 15360};

// One free is enough: the ZoneDef sits at the start of the block that also holds its entries,
// arrays and text.
void DeleteDef(ZoneDef* def) { MemFree(def); }

// Aligns n up to a multiple of 8, for the sub-blocks of one allocation.
constexpr uint32_t Align8(uint32_t n) { return (n + 7u) & ~7u; }
}  // namespace

uint32_t ZnLevelMult(uint32_t quality, uint32_t level) {
    if (level == 0 && quality > 1) return 3840;
    // level is used as an index unchecked, so it must be below kZnLevels.
    return kMult[level];
}

uint32_t ZnDefLevel(float radiusSelf) {
    // The limits double from 9.6: 9.6, 19.2, 38.4, 76.8, 153.6. A radius of 20 gives level 2, and
    // one of exactly 9.6 gives level 1, as the comparison is strict. Anything from 153.6 up falls
    // through to level 4.
    for (uint32_t i = 0; i < kZnLevels; ++i)
        if (9.6f * float(1u << i) > radiusSelf) return i;
    return 4;
}

float ZnDefFadeDistance(uint32_t quality, uint32_t level, uint32_t fadeBand) {
    // Signed arithmetic matters, as the band can exceed the range. At quality 1, level 0, band 2
    // gives 1920 - 2000 = -80, so half the range, 960, is used; level 1 with band 0 gives 4416 -
    // 500 = 3916. A band past the table counts as band 1.
    const int64_t a = int64_t(quality) * ZnLevelMult(quality, level);
    const int64_t w = kBandWidth[fadeBand < 3 ? fadeBand : 1];
    const int64_t half = a / 2;
    return float(a - w > half ? a - w : half);
}

void ZnDefTableInit(ZnDefTable* table, uint32_t quality) {
    // Truncating empties the lists without deleting definitions, so the table must not own any
    // when this is called.
    ArrayTruncate(&table->slots, 0);
    ArrayTruncate(&table->freeIds, 0);
    ArrayTruncate(&table->named, 0);
    ArrayAdd(&table->slots, static_cast<ZoneDef*>(nullptr));  // slot 0 is reserved
    // Quality 0 would make the fade distances come out as 0, so it is raised to 1.
    table->quality = quality ? quality : 1;
}

ZoneDef* ZnDefLookup(const ZnDefTable* table, uint32_t id) {
    // Null thus covers id 0, an id never added and one already purged.
    if (id >= table->slots.count) return nullptr;
    return table->slots.data[id];
}

ZoneDef* ZnDefAdd(ZnDefTable* table, uint32_t id, const char16_t* name, const ZnDefInput& in) {
    // The data limits come first, so a refused definition leaves the table
    // as it was.
    uint32_t models = 0;
    for (uint32_t i = 0; i < in.entryCount; ++i) {
        // Written as a negated range test so that a NaN scale is refused too.
        if (!(in.scale[i] >= 0.0f && in.scale[i] <= 0.5f)) {
            LogMsgA(LOG_LEVEL_ERROR, "Zones: Zone id #%u has a scale outside 0 to 0.5", id);
            return nullptr;
        }
        if (in.noise[i] > 4 || in.modelCount[i] > kZnMaxModelsPerEntry) {
            LogMsgA(LOG_LEVEL_ERROR, "Zones: Zone id #%u has a bad entry", id);
            return nullptr;
        }
        models += in.modelCount[i];
    }
    if (id == 0) {
        // A purged id is reused before the table grows. Ids that a larger explicit id jumped over
        // are not on the free list, so they are taken only when asked for by number.
        id = table->freeIds.count ? ArrayPopBack(&table->freeIds) : table->slots.count;
    } else {
        // Free ids are handed out again only for id 0; an explicit id that
        // sits on the free list is taken off it.
        for (uint32_t i = 0; i < table->freeIds.count; ++i)
            if (table->freeIds.data[i] == id) {
                ArrayRemoveAt(&table->freeIds, i);
                break;
            }
    }
    if (id > kZnDefMaxId) {
        LogMsgA(LOG_LEVEL_ERROR, "Zones: Zone id #%u is out of range", id);
        return nullptr;
    }
    if (id < table->slots.count && table->slots.data[id]) {
        LogMsgA(LOG_LEVEL_ERROR, "Zones: Zone id #%u occurs twice", id);
        return nullptr;
    }
    // A definition without models is logged but still added, so zones that name its id can be
    // created.
    if (models == 0) {
        if (name) {
            std::string narrow;
            for (const char16_t* p = name; *p; ++p) narrow.push_back(*p < 128 ? char(*p) : '?');
            LogMsgA(LOG_LEVEL_NOTICE, "Zones: Zone definition %s has zero models", narrow.c_str());
        } else {
            LogMsgA(LOG_LEVEL_NOTICE, "Zones: Zone id #%d has zero models", int(id));
        }
    }

    uint32_t nameLen = name ? StrLen(name) + 1 : 0;
    uint32_t textLen = 0;
    for (uint32_t m = 0; m < models; ++m) textLen += StrLen(in.names[m]) + 1;
    // Sub-blocks start at multiples of 8 so that the pointer arrays are aligned; 3 weights take 12
    // bytes and are padded to 16. The text comes last because it needs only 2-byte alignment.
    const uint32_t offEntries = Align8(sizeof(ZoneDef));
    const uint32_t offWeights = offEntries + Align8(in.entryCount * sizeof(ZoneDefEntry));
    const uint32_t offFlags = offWeights + Align8(models * 4);
    const uint32_t offNames = offFlags + Align8(models * 4);
    const uint32_t offModels = offNames + Align8(models * sizeof(char16_t*));
    const uint32_t offImpostor = offModels + Align8(models * sizeof(void*));
    const uint32_t offText = offImpostor + Align8(models * 4);
    const uint32_t total = offText + (nameLen + textLen) * 2;
    // Zeroed memory leaves the model records null, meaning not looked up yet, and def->name null
    // for a nameless definition.
    auto* block = static_cast<uint8_t*>(MemAlloc(total, MEM_FLAG_ZERO, kSource, __LINE__));
    auto* def = reinterpret_cast<ZoneDef*>(block);
    auto* entries = reinterpret_cast<ZoneDefEntry*>(block + offEntries);
    auto* weights = reinterpret_cast<float*>(block + offWeights);
    auto* flags = reinterpret_cast<uint32_t*>(block + offFlags);
    auto* names = reinterpret_cast<const char16_t**>(block + offNames);
    auto* records = reinterpret_cast<void**>(block + offModels);
    auto* impostor = reinterpret_cast<float*>(block + offImpostor);
    auto* text = reinterpret_cast<char16_t*>(block + offText);
    if (models) {
        memcpy(weights, in.weights, models * 4);
        memcpy(flags, in.flags, models * 4);
    }
    for (uint32_t m = 0; m < models; ++m) {
        const uint32_t len = StrLen(in.names[m]) + 1;
        // The strings are copied, so the caller's names need not outlive the call. text ends up
        // just past the last model name, where the definition's own name goes below.
        memcpy(text, in.names[m], len * 2);
        names[m] = text;
        text += len;
    }

    while (id >= table->slots.count) ArrayAdd(&table->slots, static_cast<ZoneDef*>(nullptr));
    def->id = id;
    // The new definition starts unreferenced, so a purge before a zone takes a reference would
    // delete it.
    def->refs = 0;
    def->entryCount = in.entryCount;
    def->entries = entries;
    uint32_t first = 0;
    for (uint32_t i = 0; i < in.entryCount; ++i) {
        ZoneDefEntry& e = entries[i];
        e.fadeBand = in.fadeBand[i];
        e.radiusSelf = in.radiusSelf[i];
        e.radiusLower = in.radiusLower[i];
        e.density = in.density[i];
        e.scale = in.scale[i];
        e.noise = in.noise[i];
        e.modelCount = in.modelCount[i];
        e.level = ZnDefLevel(e.radiusSelf);
        // Needs the level set just above. The result is fixed here, with the quality the table has
        // now.
        e.fadeDistance = ZnDefFadeDistance(table->quality, e.level, e.fadeBand);
        // first sums the model counts so far: with counts 2 and 3, entry 0 starts at 0 and entry 1
        // at 2, in all five arrays.
        e.weights = weights + first;
        e.flags = flags + first;
        e.names = names + first;
        e.models = records + first;
        e.impostor = impostor + first;
        first += e.modelCount;
    }
    if (name) {
        memcpy(text, name, nameLen * 2);
        def->name = text;
        ArrayAdd(&table->named, def);
    }
    table->slots.data[id] = def;
    return def;
}

void ZnDefAddRef(ZoneDef* def) { ++def->refs; }

void ZnDefRelease(ZoneDef* def) {
    ASSERT_AT(def->refs > 0, kSource, __LINE__);
    --def->refs;
}

void ZnDefPurge(ZnDefTable* table) {
    for (uint32_t id = 1; id < table->slots.count; ++id) {
        ZoneDef* def = table->slots.data[id];
        if (!def || def->refs) continue;
        // The name index holds plain pointers, so the definition must leave it before its block is
        // freed.
        if (def->name)
            for (uint32_t i = 0; i < table->named.count; ++i)
                if (table->named.data[i] == def) {
                    ArrayRemoveAt(&table->named, i);
                    break;
                }
        DeleteDef(def);
        table->slots.data[id] = nullptr;
        ArrayAdd(&table->freeIds, id);
    }
}

void ZnDefTableDestroy(ZnDefTable* table) {
    // The purge spares definitions still in use and the assertion then trips on them, so zones
    // must release theirs first.
    ZnDefPurge(table);
    for (uint32_t id = 0; id < table->slots.count; ++id) ASSERT_AT(!table->slots.data[id], kSource, __LINE__);
    ArrayDestroy(&table->slots);
    ArrayDestroy(&table->freeIds);
    ArrayDestroy(&table->named);
}

void ZnDefClusterModelNames(const ZnDefTable* table, bool referencedOnly, Array<const char16_t*>* out) {
    // Duplicates are found by text, not by pointer, as each definition has its own copy of a name.
    // out is appended to and receives pointers into the definitions' blocks, valid until those are
    // purged.
    std::unordered_set<std::u16string> seen;
    for (uint32_t id = 1; id < table->slots.count; ++id) {
        const ZoneDef* def = table->slots.data[id];
        if (!def || (referencedOnly && !def->refs)) continue;
        for (uint32_t i = 0; i < def->entryCount; ++i) {
            const ZoneDefEntry& e = def->entries[i];
            if (e.level != 0) continue;
            for (uint32_t m = 0; m < e.modelCount; ++m)
                if (seen.insert(std::u16string(e.names[m])).second) ArrayAdd(out, e.names[m]);
        }
    }
}
