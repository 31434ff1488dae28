/*
 * Builds two content tables and a feature list on first use and hands out pointers into them that
 * stay valid until the program exits. The accessors share one static object, whose constructor
 * numbers the rows as it fills them; the text ids follow from those numbers, so inserting a row
 * shifts the ids after it.
 */
#include "Ui/Pregame/PlaceholderActContent.h"

#include <array>
#include <initializer_list>
#include <iterator>

#include "Base/rtl/Assert.h"
#include "Ui/Pregame/ActEdit.h"

namespace {

constexpr uint64_t kHigh2 = uint64_t(0x2) << 32;

ActContentRow Row0(uint32_t n, uint32_t territories, uint64_t feature) {
    return {territories, 0, 0, feature, 0, 0, 901000 + n, 0};
}

struct Tables {
    ActContentRow                      table0[25];
    ActContentRow                      table3[10];
    std::array<ActFeature, ACT_FEATURE_LAST> features;
    Tables() {
        uint32_t n = 0;
        for (uint32_t bit = 0; bit < 14; ++bit, ++n) table0[n] = Row0(n, 0, uint64_t(1) << bit);
        for (uint64_t f : std::initializer_list<uint64_t>{0x4000, 0x10000, 0x200000, 0x1000000, 0x2000000, 0x4000000, kHigh2})
            table0[n] = Row0(n, 0, f), ++n;
        // Rows 21 to 24 repeat feature bits that already have a row with territory mask 0: 0x10000
        // is row 15 with mask 0 and row 21 with mask 0x2.
        table0[n] = Row0(n, 0x2, 0x10000), ++n;
        table0[n] = Row0(n, 0x10, 0x200000), ++n;
        table0[n] = Row0(n, 0x68, 0x1000000), ++n;
        table0[n] = Row0(n, 0x5, 0x4), ++n;
        ASSERT(n == 25);
        for (uint32_t k = 0; k < 10; ++k) {
            const uint64_t feature = uint64_t(1) << (27 + (k % 5));
            // The feature runs through bits 27 to 31 twice, while the alternative takes bits 1 to
            // 5 and then 33 to 37. Row 7 pairs bit 29 with bit 35.
            const uint64_t alternative = k < 5 ? uint64_t(1) << (k + 1) : kHigh2 << (k - 5);
            table3[k] = {k == 9 ? 0x1u : 0u, k == 8 ? (1u << 10 | 1u << 12) : 0u, 0, feature, alternative, 0,
                         901100 + k, 901200 + k};
        }
        for (uint32_t id = 1; id <= ACT_FEATURE_LAST; ++id) features[id - 1] = {id, 901300 + id, (id % 4) == 1};
    }
};

const Tables& T() {
    static const Tables t;
    return t;
}

}  // namespace

const ActContentRow* PlaceholderActContentTable(uint32_t table, uint32_t* count) {
    if (table == 0) {
        *count = uint32_t(std::size(T().table0));
        return T().table0;
    }
    ASSERT(table == 3);
    *count = uint32_t(std::size(T().table3));
    return T().table3;
}

const ActFeature* PlaceholderActFeature(uint32_t id) {
    ASSERT(id >= 1 && id <= ACT_FEATURE_LAST);
    return &T().features[id - 1];
}
