// Fuzz target of the saved slot order (the account's SlotOrder string, kept
// by the server and in a local file). The input: byte 0 the character count,
// byte 1 the number of free slots, byte 2 the sort mode, the rest the stored
// string's units (low byte first). Every entry must end at exactly one
// position inside the list, and a string written back must place the same
// list exactly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Ui/Pregame/UiChSelect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    const uint32_t characters = data[0], length = characters + (data[1] & 7u), mode = data[2];
    if (!length) return 0;
    std::u16string stored;
    for (size_t i = 3; i + 1 < size; i += 2) stored.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    std::vector<UiCharSlot> list(length);
    for (uint32_t k = 0; k < length; ++k) {
        list[k] = UiCharSlot{-1, {}};
        if (k < characters) {
            list[k].summary.name[0] = char16_t(u'A' + (k % 26));
            list[k].summary.name[1] = char16_t(u'a' + k / 26);
        }
        list[k].summary.value = k;
    }
    int            save = 0;
    std::u16string written;
    UiCharSlotOrderList(list.data(), length, characters, mode, stored.c_str(), &save, &written);
    std::vector<uint8_t> seen(length, 0);
    for (uint32_t p = 0; p < length; ++p) {
        const uint32_t v = list[p].summary.value;
        if (v >= length || seen[v]) std::abort();
        seen[v] = 1;
        if (mode != 1 && mode != 2 && list[p].slotOrder != int32_t(p)) std::abort();
    }
    if (save) {
        std::vector<UiCharSlot> again(length);
        for (uint32_t k = 0; k < length; ++k) {
            again[k] = UiCharSlot{-1, {}};
            if (k < characters) {
                again[k].summary.name[0] = char16_t(u'A' + (k % 26));
                again[k].summary.name[1] = char16_t(u'a' + k / 26);
            }
            again[k].summary.value = k;
        }
        int save2 = 1;
        UiCharSlotOrderList(again.data(), length, characters, 0, written.c_str(), &save2, nullptr);
        // Up to 254 characters the written order is complete and is kept.
        if (characters < 255 && save2) std::abort();
        for (uint32_t p = 0; characters < 255 && p < length; ++p)
            if (again[p].summary.value != list[p].summary.value) std::abort();
    }
    return 0;
}
