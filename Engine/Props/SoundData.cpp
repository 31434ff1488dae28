// The sound layer's data: the process-wide name table and the "Sound"
// chunk's reader.
#include <cstddef>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Props/SoundLayer.h"
#include "Engine/Services/MsChunk.h"

namespace {

// Turns a sound chunk into a layer of emitters and shares the name strings those emitters point
// to. SoundImport checks the payload step by step, resolves name indexes against the list that
// comes with it, and interns the names it keeps. The name table hands out one pointer per distinct
// name and counts its users, so each intern needs a matching release before SoundNamePoolShutdown
// will free the table.
struct NameEntry {
    const char16_t* key;  // the copy that follows the entry
    HashLink        link;
    uint32_t        refs;
};

Hash& Names() {
    static Hash pool;
    // Set up on first use, so callers need no init call.
    if (!pool.buckets.count) HashInit(&pool, offsetof(NameEntry, link), 64);
    return pool;
}

NameEntry* Find(const char16_t* name) { return static_cast<NameEntry*>(HashFindString(&Names(), name)); }

// Built byte by byte, low byte first, so p needs no alignment: bytes 34 12 give 0x1234.
uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

// A name index of the dependency list: null for 0xFFFF; false when the
// index lies beyond the list.
bool Resolve(uint32_t index, const Array<const char16_t*>& list, const char16_t** out) {
    if (index == 0xFFFF) {
        *out = nullptr;
        return true;
    }
    if (index >= list.count) return false;
    *out = list[index];
    return true;
}

}  // namespace

const char16_t* SoundNameIntern(const char16_t* name) {
    if (!name) return nullptr;
    if (NameEntry* e = Find(name)) {
        ++e->refs;
        return e->key;
    }
    size_t chars = 0;
    while (name[chars]) ++chars;
    // Counts the terminator too: "ab" takes 3 characters, 6 bytes, behind the entry in the same
    // allocation.
    ++chars;
    auto* e = static_cast<NameEntry*>(
        MemAlloc(uint32_t(sizeof(NameEntry) + chars * sizeof(char16_t)), 0, "SoundApi", __LINE__));
    new (e) NameEntry{};
    auto* copy = reinterpret_cast<char16_t*>(e + 1);
    std::memcpy(copy, name, chars * sizeof(char16_t));
    e->key = copy;
    e->refs = 1;
    HashAdd(&Names(), e, StrHashI(copy));
    return copy;
}

// Looks the entry up by text, not by address. When the last reference goes, the pointer from
// SoundNameIntern dies with its entry.
void SoundNameRelease(const char16_t* name) {
    if (!name) return;
    NameEntry* e = Find(name);
    if (!e || !e->refs) EdFatal("SoundApi", __LINE__, "Sound name is not interned");
    if (--e->refs) return;
    HashRemove(&Names(), e);
    MemFree(e);
}

uint32_t SoundNamePoolCount() { return HashCount(&Names()); }

void SoundNamePoolShutdown() {
    Hash& pool = Names();
    // Names still held point into the entries, so the table is then left whole.
    if (HashCount(&pool)) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound names still in use at shutdown: %u", HashCount(&pool));
        return;
    }
    HashDestroy(&pool);
}

SoundLayer* SoundImport(uint32_t size, const void* payload, const char16_t* names) {
    Array<const char16_t*> list(16);
    // Names lie end to end and an empty one ends the list: a, b, empty gives indexes 0 and 1. The
    // list points into names and copies no text.
    for (const char16_t* n = names; n && *n;) {
        ArrayAdd(&list, n);
        while (*n) ++n;
        ++n;
    }
    SoundLayer* layer = SoundCreateEmpty();
    const auto* p = static_cast<const uint8_t*>(payload);
    const uint8_t* end = p ? p + size : nullptr;
    bool ok = p && size >= 8 && Read32(p) == kSoundSignature && Read32(p + 4) == kSoundVersion;
    const uint8_t* cursor = ok ? p + 8 : nullptr;
    if (ok) {
        ok = MsChunkRead(MAP_STAGE_STRIPPED, &cursor, end, 0, nullptr) && end - cursor >= 4;
        const char16_t *blended = nullptr, *exclusive = nullptr;
        // Both indexes resolve before either name is interned, so a bad one leaves no reference
        // behind.
        ok = ok && Resolve(Read16(cursor), list, &blended) && Resolve(Read16(cursor + 2), list, &exclusive);
        if (ok) {
            layer->defaults.blendedName = SoundNameIntern(blended);
            layer->defaults.exclusiveName = SoundNameIntern(exclusive);
            cursor += 4;
        }
    }
    if (ok) {
        ok = MsChunkRead(MAP_STAGE_STRIPPED, &cursor, end, 1, nullptr) && end - cursor >= 2;
        const uint32_t n = ok ? Read16(cursor) : 0;
        if (ok) cursor += 2;
        for (uint32_t i = 0; ok && i < n; ++i) {
            if (end - cursor < 24) {
                ok = false;
                break;
            }
            const uint8_t* r = cursor;
            cursor += 24;
            // The record stores outer before middle.
            const uint32_t inner = Read32(r + 12), outer = Read32(r + 16), middle = Read32(r + 20);
            // Radii out of order drop this record alone; the cursor is already past it. Inner 10,
            // middle 20, outer 30 stays and is stored as 100, 400, 900.
            if (inner == 0 || inner > middle || middle > outer) continue;
            const char16_t *blended = nullptr, *exclusive = nullptr;
            if (!Resolve(Read16(r), list, &blended) || !Resolve(Read16(r + 2), list, &exclusive)) {
                ok = false;
                break;
            }
            SoundEmitter e{};
            e.blendedName = SoundNameIntern(blended);
            e.exclusiveName = SoundNameIntern(exclusive);
            e.x = float(int32_t(Read32(r + 4)));
            e.y = float(int32_t(Read32(r + 8)));
            // Squared as floats, since 70000 squared would overflow 32 bits.
            e.innerSq = float(inner) * float(inner);
            e.middleSq = float(middle) * float(middle);
            e.outerSq = float(outer) * float(outer);
            ArrayAdd(&layer->emitters, e);
        }
    }
    ok = ok && MsChunkRead(MAP_STAGE_STRIPPED, &cursor, end, 255, nullptr);
    ArrayDestroy(&list);
    if (!ok) {
        SoundDestroy(layer);
        return nullptr;
    }
    return layer;
}
