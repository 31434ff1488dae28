// Text for the performance display of both Direct3D back ends: lines of
// UTF-16 text drawn with the window layer's FreeType fonts (DejaVu Sans
// stands where the system names "Verdana" 16) into A8R8G8B8 texels 128 wide,
// one line every 16 rows from the top, white with the glyph brightness as
// alpha. The back ends make the texture; this fills its pixels.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t DX_PERF_TEXT_WIDTH = 128;
constexpr uint32_t DX_PERF_TEXT_LINE = 16;

// 16 x lineCount rounded up to a power of two (48 becomes 64, 160 256).
uint32_t DxPerfTextHeight(uint32_t lineCount);
// Fills `height` rows of 128 texels, `pitch` bytes apart. A null line is
// empty; lines below the last row are cut.
void DxPerfTextFill(void* texels, size_t pitch, uint32_t height, uint32_t lineCount, const char16_t* const* lines);
