// Image storage blocks: layout, allocation, level-count change and checks.
#include "Engine/Img/ImgMem.h"
#include "Engine/Img/ImgCalc.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

constexpr uint32_t kPaletteBytes = 256 * 4;
constexpr uint32_t kSlotBytes = sizeof(ImgLevels);
constexpr uint32_t kFacePointers = 6 * sizeof(ImgLevels*);
constexpr uint32_t kMaxSlack = 4096;

inline uint32_t Round4(uint32_t v) { return (v + 3) & ~3u; }
// Faces of cube storage start at a multiple of the pointer size, so that
// every face's slot array is aligned (a face's levels end on a multiple of 4).
inline uint32_t FaceStride(uint32_t face) { return (face + kSlotBytes - 1) & ~(kSlotBytes - 1); }

inline uint32_t SlotsFor(uint32_t count) { return count + 5 > 12 ? count + 5 : 12; }

// Levels stored: the full chain, or fewer when asked for fewer.
uint32_t LevelsToStore(const ImgSize& size, uint32_t levels) {
    uint32_t count = ImgCalcLevelCount(size);
    if (levels && levels < count)
        count = levels;
    ASSERT(count);
    return count;
}

// Offsets of the levels (smallest first after the header) and the total.
uint32_t Layout(ImgFormat format, const ImgSize& size, uint32_t count, uint32_t header, uint32_t* offsets) {
    uint32_t off = header;
    for (uint32_t i = count; i-- > 0;) {
        if (offsets)
            offsets[i] = off;
        off += Round4(ImgCalcLevelBytes(format, size, i));
    }
    return off;
}

void PointSlots(ImgLevels* slots, uint32_t slotCount, ImgFormat format, const ImgSize& size, uint32_t count,
                uint32_t header) {
    uint32_t offsets[32];
    ASSERT(count <= 32);
    Layout(format, size, count, header, offsets);
    uint8_t* base = reinterpret_cast<uint8_t*>(slots);
    for (uint32_t i = 0; i < count; ++i)
        slots[i] = base + offsets[i];
    for (uint32_t i = count; i < slotCount; ++i)
        slots[i] = nullptr;
}

bool HasPaletteFlag(ImgFormat format) { return (ImgFmtGetFlags(format) & IMG_FMT_FLAG_PALETTE) != 0; }

// The slot count of a block, found from where its smallest level starts;
// 0 when that pointer lies outside the first `usable` bytes.
uint32_t SlotCountOf(const ImgLevels* slots, uint32_t count, uint32_t paletteBytes, uint32_t usable) {
    const intptr_t off = slots[count - 1] - reinterpret_cast<const uint8_t*>(slots) - intptr_t(paletteBytes);
    if (off < 0 || uint64_t(off) + paletteBytes > usable)
        return 0;
    return uint32_t(off / kSlotBytes);
}

// Slot i of the first `slotCount` points exactly where the layout puts level
// i, and the rest are null.
bool SlotsMatch(const ImgLevels* slots, uint32_t slotCount, ImgFormat format, const ImgSize& size, uint32_t count,
                uint32_t header) {
    uint32_t offsets[32];
    if (count > 32)
        return false;
    Layout(format, size, count, header, offsets);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(slots);
    for (uint32_t i = 0; i < count; ++i)
        if (slots[i] != base + offsets[i])
            return false;
    for (uint32_t i = count; i < slotCount; ++i)
        if (slots[i])
            return false;
    return true;
}

}  // namespace

ImgLevels* ImgMemAlloc(ImgFormat format, const ImgSize& size, uint32_t levels, uint32_t** paletteOut) {
    const uint32_t count = LevelsToStore(size, levels);
    const uint32_t slots = SlotsFor(count);
    const bool palette = paletteOut && HasPaletteFlag(format);
    const uint32_t header = slots * kSlotBytes + (palette ? kPaletteBytes : 0);
    const uint32_t total = Layout(format, size, count, header, nullptr);
    auto* block = static_cast<ImgLevels*>(MemAlloc(total, 0, __FILE__, __LINE__));
    PointSlots(block, slots, format, size, count, header);
    if (paletteOut)
        *paletteOut = palette ? reinterpret_cast<uint32_t*>(block + slots) : nullptr;
    return block;
}

ImgLevels** ImgMemAllocCube(ImgFormat format, const ImgSize& size, uint32_t levels) {
    ASSERT(!HasPaletteFlag(format));
    const uint32_t count = LevelsToStore(size, levels);
    const uint32_t slots = SlotsFor(count);
    const uint32_t header = slots * kSlotBytes;
    const uint32_t face = FaceStride(Layout(format, size, count, header, nullptr));
    auto* block = static_cast<uint8_t*>(MemAlloc(kFacePointers + 6 * face, 0, __FILE__, __LINE__));
    auto** faces = reinterpret_cast<ImgLevels**>(block);
    for (uint32_t i = 0; i < 6; ++i) {
        faces[i] = reinterpret_cast<ImgLevels*>(block + kFacePointers + i * face);
        PointSlots(faces[i], slots, format, size, count, header);
    }
    return faces;
}

void ImgMemFree(void* block) {
    MemFree(block);
}

ImgLevels* ImgMemSetLevelCount(ImgLevels* levels, ImgFormat format, const ImgSize& size, uint32_t count) {
    ASSERT(!HasPaletteFlag(format));
    ASSERT(levels && levels[0]);
    count = LevelsToStore(size, count);
    uint32_t current = 0;
    while (levels[current])
        ++current;
    if (current == count)
        return levels;

    const uint32_t usable = MemSize(levels);
    const uint32_t slots = SlotCountOf(levels, current, 0, usable);
    ASSERT(slots > current);

    // The levels lie smallest first, so with the same slot array they keep
    // their offsets when levels are added or removed at the large end. An
    // in-place resize may leave a shrunk block at its old size (the heap
    // keeps the tail); the dropped levels would then stay allocated and the
    // block would fail ImgMemIsValid, so beyond the allowed slack the kept
    // levels are copied into a block of the right size instead.
    if (slots >= count + 1) {
        const uint32_t header = slots * kSlotBytes;
        const uint32_t total = Layout(format, size, count, header, nullptr);
        if (MemRealloc(levels, total, MEM_FLAG_INPLACE, __FILE__, __LINE__) == levels &&
            usable - total <= kMaxSlack) {
            PointSlots(levels, slots, format, size, count, header);
            return levels;
        }
    }

    // Old level j ends where level j - 1 begins (level 0 at the block's end);
    // a copy never reads past the old level, whatever size the caller gives.
    auto oldBytes = [&](uint32_t j) -> uint32_t {
        const uint8_t* end = j ? levels[j - 1] : reinterpret_cast<const uint8_t*>(levels) + usable;
        return uint32_t(end - levels[j]);
    };
    ImgLevels* fresh = ImgMemAlloc(format, size, count, nullptr);
    if (count > current) {
        const uint32_t n = count - current;
        for (uint32_t i = n; i < count; ++i) {
            uint32_t bytes = ImgCalcLevelBytes(format, size, i);
            uint32_t have = oldBytes(i - n);
            std::memcpy(fresh[i], levels[i - n], bytes < have ? bytes : have);
        }
    } else {
        const uint32_t n = current - count;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t bytes = ImgCalcLevelBytes(format, size, i);
            uint32_t have = oldBytes(i + n);
            std::memcpy(fresh[i], levels[i + n], bytes < have ? bytes : have);
        }
    }
    MemFree(levels);
    return fresh;
}

uint32_t ImgMemIsValid(const ImgLevels* levels, ImgFormat format, const ImgSize& size, uint32_t count,
                       uint32_t paletteFlag) {
    if (!levels)
        return 0;
    count = LevelsToStore(size, count);
    const uint32_t usable = MemSize(levels);
    if (usable <= count * kSlotBytes + kSlotBytes)
        return 0;
    const uint32_t palette = paletteFlag && HasPaletteFlag(format) ? kPaletteBytes : 0;
    const uint32_t slots = SlotCountOf(levels, count, palette, usable);
    if (!slots)
        return 0;
    ASSERT(slots > count);
    const uint32_t header = slots * kSlotBytes + palette;
    const uint32_t total = Layout(format, size, count, header, nullptr);
    if (usable < total || usable > total + kMaxSlack)
        return 0;
    return SlotsMatch(levels, slots, format, size, count, header) ? 1 : 0;
}

uint32_t ImgMemIsValidCube(const ImgLevels* const* block, ImgFormat format, const ImgSize& size, uint32_t count) {
    ASSERT(!HasPaletteFlag(format));
    if (!block)
        return 0;
    count = LevelsToStore(size, count);
    const uint32_t usable = MemSize(block);
    if (usable <= count * kSlotBytes + kSlotBytes + kFacePointers)
        return 0;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(block);
    if (reinterpret_cast<const uint8_t*>(block[0]) != base + kFacePointers)
        return 0;
    const uint32_t slots = SlotCountOf(block[0], count, 0, usable - kFacePointers);
    if (!slots)
        return 0;
    ASSERT(slots > count);
    const uint32_t header = slots * kSlotBytes;
    const uint32_t face = FaceStride(Layout(format, size, count, header, nullptr));
    if (usable < 6 * face + kFacePointers || usable > 6 * face + kFacePointers + kMaxSlack)
        return 0;
    for (uint32_t i = 0; i < 6; ++i) {
        if (reinterpret_cast<const uint8_t*>(block[i]) != base + kFacePointers + i * face)
            return 0;
        if (!SlotsMatch(block[i], slots, format, size, count, header))
            return 0;
    }
    return 1;
}
