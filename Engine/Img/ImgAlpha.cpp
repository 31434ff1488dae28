// The 4-bit alpha tables and their start-up check.
#include "Engine/Img/ImgAlpha.h"
#include "Base/rtl/Assert.h"

#include "Engine/Img/ImgAlphaTables.inc"

void ImgAlphaCheckTables(const uint32_t (*weights)[256], const uint32_t* explicitAlpha) {
    for (uint32_t k = 0; k < 16; ++k) {
        for (uint32_t j = 0; j < 256; ++j) {
            // The upper eight rows are defined as the remainder of their partner row, since
            // rounding both separately could miss j. For j = 100, row 3 is 308 / 15 = 20 and row
            // 12 is 100 - 20 = 80.
            uint32_t want = k < 8 ? (k * j + 8) / 15 : j - ((15 - k) * j + 8) / 15;
            if (weights[k][j] != want)
                FATAL("ImgAlpha weight %u of %u is %u", k, j, weights[k][j]);
        }
    }
    for (uint32_t k = 0; k < 16; ++k) {
        // Entry 15 is therefore 0xFF000000.
        if (explicitAlpha[k] != k * 0x11000000u)
            FATAL("ImgAlpha explicit alpha %u is %#x", k, explicitAlpha[k]);
    }
}

namespace {
struct ImgAlphaStartupCheck {
    ImgAlphaStartupCheck() { ImgAlphaCheckTables(ImgAlphaWeight, ImgAlphaExplicit); }
} s_check;
}  // namespace
