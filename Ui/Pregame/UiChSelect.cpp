/*
 * Works on lists whose characters come first, sorted by name, because a saved order string holds
 * one byte per character in that order. UiCharSlotOrderList sorts by name and then either stops,
 * groups by the PvP flag, or turns the string into bytes, places the entries and rearranges them
 * by slot. When the string does not fit, it also packs a corrected one. UiCharSlotOrderAfterDelete
 * builds the string anew from the cards as they stand.
 */
#include "Ui/Pregame/UiChSelect.h"

#include <algorithm>
#include <string>

#include "Ui/Pregame/UiChSummary.h"

int UiCharSlotCompareName(const char16_t* a, const char16_t* b) {
    for (uint32_t i = 0; i < 20; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

std::vector<uint8_t> UiCharSlotOrderBytes(const char16_t* stored) {
    std::vector<uint8_t> bytes;
    if (!stored) return bytes;
    for (const char16_t* p = stored; *p; ++p) {
        // Units 0x0201 and 0x0003 give the bytes 1, 2, 3: a zero high byte ends a string with an
        // odd number of values.
        const uint8_t lo = uint8_t(*p & 0xFF), hi = uint8_t(*p >> 8);
        if (!lo) break;
        bytes.push_back(lo);
        if (!hi) break;
        bytes.push_back(hi);
    }
    return bytes;
}

std::u16string UiCharSlotOrderPack(const UiCharSlot* list, uint32_t characters, std::vector<uint8_t>* packed) {
    std::vector<uint8_t> bytes;
    for (uint32_t k = 0; k < characters; ++k) {
        const int32_t slot = list[k].slotOrder;
        // A slot of -1 (not placed) ends the string as well; slot 254 gives 255, the largest byte.
        if (slot < 0 || slot >= 255) break;
        bytes.push_back(uint8_t(slot + 1));
    }
    const size_t n = bytes.size();
    // Adds two zeros to an even n and three to an odd one, so the length stays even and the last
    // pair is a zero unit: 3 values become 6 bytes.
    bytes.resize(n + ((n & 1) | 2), 0);
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
        if (!unit) break;
        s.push_back(unit);
    }
    if (packed) *packed = std::move(bytes);
    return s;
}

int UiCharSlotOrderApply(UiCharSlot* list, uint32_t length, uint32_t characters, const uint8_t* saved,
                         uint32_t savedLength) {
    std::vector<uint8_t> taken(length, 0);
    for (uint32_t k = 0; k < length; ++k) list[k].slotOrder = -1;
    const uint32_t first = std::min({characters, savedLength, length});
    // A different length means a character without a byte or a byte without a character, so the
    // order is written back even if every byte is good.
    int fits = savedLength == characters;
    for (uint32_t k = 0; k < first; ++k) {
        // Byte 0 would be slot -1: a value of 0 is never a slot.
        const uint32_t b = saved[k];
        if (b >= 1 && b - 1 < length && !taken[b - 1]) {
            list[k].slotOrder = int32_t(b - 1);
            taken[b - 1] = 1;
        } else {
            fits = 0;
        }
    }
    // Placed entries hold distinct slots, so there are as many free slots as entries left and
    // `next` stays inside the list. With length 4, 3 characters and saved bytes 3, 3, 1, entries 0
    // and 2 get slots 2 and 0, the repeated 3 is refused, and entries 1 and 3 then take slots 1
    // and 3.
    uint32_t next = 0;
    for (uint32_t k = 0; k < length; ++k) {
        if (list[k].slotOrder >= 0) continue;
        while (taken[next]) ++next;
        list[k].slotOrder = int32_t(next);
        taken[next] = 1;
    }
    return fits;
}

int UiCharSlotDecodes(const GcCharacterSummary& s, uint32_t* pvp) {
    if (pvp) *pvp = 0;
    if (s.dataSize > sizeof s.data) return 0;
    CUiChSummary d;
    if (!UiChSummaryDecode(&d, s.dataSize, s.data, nullptr)) return 0;
    if (pvp) *pvp = d.pvp ? 1 : 0;
    return 1;
}

void UiCharSlotOrderList(UiCharSlot* list, uint32_t length, uint32_t characters, uint32_t mode, const char16_t* saved,
                         int* save, std::u16string* savedOut) {
    if (save) *save = 0;
    characters = std::min(characters, length);
    auto byName = [](const UiCharSlot& a, const UiCharSlot& b) {
        return UiCharSlotCompareName(a.summary.name, b.summary.name) < 0;
    };
    std::stable_sort(list, list + characters, byName);
    for (uint32_t k = 0; k < length; ++k) list[k].slotOrder = -1;
    if (mode == UI_CHAR_SORT_NAME) return;
    if (mode == UI_CHAR_SORT_PVP) {
        // Group 0: PvP characters, 1: the others, 2: summaries that do not
        // decode and the free slots; name order inside each group.
        std::vector<uint8_t> group(length, 2);
        for (uint32_t k = 0; k < characters; ++k) {
            uint32_t pvp = 0;
            if (UiCharSlotDecodes(list[k].summary, &pvp)) group[k] = pvp ? 0 : 1;
        }
        std::vector<uint32_t> order(length);
        for (uint32_t k = 0; k < length; ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return group[a] < group[b]; });
        std::vector<UiCharSlot> sorted(length);
        for (uint32_t k = 0; k < length; ++k) sorted[k] = list[order[k]];
        std::copy(sorted.begin(), sorted.end(), list);
        return;
    }
    const std::vector<uint8_t> bytes = UiCharSlotOrderBytes(saved);
    const int fits = UiCharSlotOrderApply(list, length, characters, bytes.data(), uint32_t(bytes.size()));
    if (!fits) {
        if (save) *save = 1;
        // Packed before the list is rearranged by slot below, while it is still in the name order
        // the bytes go by.
        if (savedOut) *savedOut = UiCharSlotOrderPack(list, characters);
    }
    std::vector<UiCharSlot> sorted(length);
    // Each slot from 0 to length - 1 was given out exactly once, so this fills every element.
    for (uint32_t k = 0; k < length; ++k) sorted[uint32_t(list[k].slotOrder)] = list[k];
    std::copy(sorted.begin(), sorted.end(), list);
}

std::u16string UiCharSlotOrderAfterDelete(const UiCharSlot* list, uint32_t length, const char16_t* deleted) {
    std::vector<UiCharSlot> kept;
    for (uint32_t p = 0; p < length; ++p) {
        const GcCharacterSummary& c = list[p].summary;
        if (!c.name[0] || UiCharSlotCompareName(c.name, deleted) == 0) continue;
        kept.push_back(list[p]);
        // The card position is taken, not the stored slot, which is -1 after sort modes 1 and 2.
        // With B on card 0, A on 2 and C on 3, deleting A leaves slots 0 and 3: bytes 1 and 4,
        // unit 0x0401.
        kept.back().slotOrder = int32_t(p);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const UiCharSlot& a, const UiCharSlot& b) {
        return UiCharSlotCompareName(a.summary.name, b.summary.name) < 0;
    });
    return UiCharSlotOrderPack(kept.data(), uint32_t(kept.size()));
}
