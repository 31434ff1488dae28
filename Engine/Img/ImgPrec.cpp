// The channel tables and their start-up check.
#include "Engine/Img/ImgPrec.h"
#include "Base/rtl/Assert.h"

#include "Engine/Img/ImgPrecTables.inc"

namespace {

// A static object recomputes every entry of the channel tables at start-up and raises FATAL on an
// entry that differs. The table id is the index into kRules, so the rows must keep the order of
// the ids.
struct TableRule {
    const uint32_t* table;
    uint32_t entries;
    bool widen;
    uint32_t from, to;
};

// In the order of the checks: the widening tables first.
const TableRule kRules[IMG_PREC_TABLE_COUNT] = {
    {ImgPrec4To5, 16, true, 4, 5},    {ImgPrec4To6, 16, true, 4, 6},   {ImgPrec4To8, 16, true, 4, 8},
    {ImgPrec5To6, 32, true, 5, 6},    {ImgPrec5To8, 32, true, 5, 8},   {ImgPrec6To8, 64, true, 6, 8},
    {ImgPrec5To4, 32, false, 5, 4},   {ImgPrec6To4, 64, false, 6, 4},  {ImgPrec6To5, 64, false, 6, 5},
    {ImgPrec8To4, 256, false, 8, 4},  {ImgPrec8To5, 256, false, 8, 5}, {ImgPrec8To6, 256, false, 8, 6},
};

// Widening repeats the value's high bits below it; narrowing rounds.
uint32_t Expected(const TableRule& r, uint32_t v) {
    if (r.widen) {
        uint32_t up = r.to - r.from;
        return (v << up) | (v >> (r.from - up));
    }
    uint32_t down = r.from - r.to;
    // Subtracting v >> to keeps the rounding in range. From 8 to 5 bits, 255 gives (255 - 7 + 4)
    // >> 3 = 31; without the subtraction it would give 32, which needs a sixth bit.
    return (v - (v >> r.to) + (1u << (down - 1))) >> down;
}

struct ImgPrecStartupCheck {
    ImgPrecStartupCheck() {
        for (uint32_t id = 0; id < IMG_PREC_TABLE_COUNT; ++id)
            ImgPrecCheckTable(ImgPrecTableId(id), kRules[id].table, kRules[id].entries);
    }
} s_check;

}  // namespace

void ImgPrecCheckTable(ImgPrecTableId id, const uint32_t* table, uint32_t entries) {
    ASSERT(id < IMG_PREC_TABLE_COUNT);
    const TableRule& r = kRules[id];
    ASSERT(entries == r.entries);
    for (uint32_t v = 0; v < entries; ++v) {
        if (table[v] != Expected(r, v))
            FATAL("ImgPrec table %u -> %u bits: entry %u is %u", r.from, r.to, v, table[v]);
    }
}
