// Glyph records of the built-in font: codes 33 to 126 of an 18 x 21 font,
// generated at build time from a DejaVu face (Tools/Data/MkGlyphs).
#pragma once
#include <cstddef>
#include <cstdint>

extern const uint8_t kFntBuiltinData[];
extern const size_t kFntBuiltinDataSize;

constexpr uint32_t FNT_BUILTIN_FIRST = 33;
constexpr uint32_t FNT_BUILTIN_COUNT = 94;
constexpr uint32_t FNT_BUILTIN_WIDTH = 18;
constexpr uint32_t FNT_BUILTIN_HEIGHT = 21;
