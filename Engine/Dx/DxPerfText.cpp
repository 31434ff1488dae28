// The performance display's text pixels (see the header).
#include "Engine/Dx/DxPerfText.h"

#include <vector>

#include "Platform/Window/PlatWindow.h"

namespace {

// Joins surrogate pairs: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Looking at
// t[1] stays within the string, as it is at worst the terminator. A lone surrogate passes through
// as it is, and null gives an empty result.
std::vector<uint32_t> Utf32(const char16_t* t) {
    std::vector<uint32_t> out;
    for (; t && *t; ++t) {
        uint32_t c = *t;
        if (c >= 0xD800 && c < 0xDC00 && t[1] >= 0xDC00 && t[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(t[1]) - 0xDC00);
            ++t;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

// Doubles from 1, so no lines give a height of 1.
uint32_t DxPerfTextHeight(uint32_t lineCount) {
    uint32_t height = 1;
    while (height < DX_PERF_TEXT_LINE * lineCount) height <<= 1;
    return height;
}

void DxPerfTextFill(void* texels, size_t pitch, uint32_t height, uint32_t lineCount, const char16_t* const* lines) {
    // White text on black in a picture of its own, then its red byte as the
    // alpha of white texels.
    const int w = int(DX_PERF_TEXT_WIDTH);
    // Starts black, so if the font can't be opened the texels come out white with alpha 0, which
    // blends to nothing.
    std::vector<uint8_t> bgr(size_t(w) * height * 3, 0);
    if (PlatFont* font = PlatFontOpen(PLAT_FACE_DEFAULT, int(DX_PERF_TEXT_LINE), false, false)) {
        const uint8_t white[3] = {255, 255, 255};
        const int clip[4] = {0, 0, w, int(height)};
        for (uint32_t i = 0; i < lineCount && i * DX_PERF_TEXT_LINE < height; ++i) {
            const std::vector<uint32_t> text = Utf32(lines ? lines[i] : nullptr);
            PlatFontDraw(font, bgr.data(), w, int(height), w * 3, 0, int(i * DX_PERF_TEXT_LINE), text.data(),
                         text.size(), white, clip);
        }
        PlatFontClose(font);
    }
    // Rows are stepped in bytes because the pitch may exceed 128 * 4. A red byte of 0x80 gives the
    // texel 0x80FFFFFF.
    for (uint32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + y * pitch);
        for (int x = 0; x < w; ++x) row[x] = uint32_t(bgr[(size_t(y) * w + x) * 3 + 2]) << 24 | 0x00FFFFFF;
    }
}
