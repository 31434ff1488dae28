#include "Client/Const/PlaceholderConstItem.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"

namespace {
struct Entry {
    uint32_t item, colourFlag;
};
Entry s_table[5][11][6] = {};

Entry& At(uint32_t campaign, uint32_t profession, uint32_t slot) {
    ASSERT_AT(campaign >= 1 && campaign <= 5 && profession <= 10 && slot <= 5, "ConstItem", __LINE__);
    return s_table[campaign - 1][profession][slot];
}
}  // namespace

uint32_t ConstItemGetStartingItem(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t* colourFlag) {
    const Entry& e = At(campaign, profession, slot);
    if (colourFlag) *colourFlag = e.colourFlag;
    return e.item;
}

void ConstItemPlaceholderSetStartingItem(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t item,
                                         uint32_t colourFlag) {
    At(campaign, profession, slot) = {item, colourFlag};
}

void ConstItemPlaceholderClear() { std::memset(s_table, 0, sizeof(s_table)); }
