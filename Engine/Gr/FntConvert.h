// Colour tables and effect converters of glyph text: a table maps 8-bit
// coverage (and, in layers 1-16, coverage over a shadow) to coloured pixels
// of a target format; the converters turn a coverage rectangle into target
// pixels with an effect (heavier text, inverse, glow, shadows).
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Img/ImgFmt.h"

struct FntColorKey {
    uint32_t format;
    uint32_t color;  // bytes blue, green, red, alpha (0xAARRGGBB)
    uint8_t alphaStart, alphaFull, colorFull, colorBright;
};

struct FntColor {
    FntColorKey key;
    uint32_t age;
    uint32_t layers[17][256];
};

// The cached table for the key, built on first use; its age is reset.
const FntColor* FntColorGet(const FntColorKey& key);
// With freeAll every cached table is freed; otherwise every table ages by one
// and a table older than 6000 sweeps is freed.
// The device sweeps once per frame and frees all when its last device ends.
void     FntColorTableSweep(uint32_t freeAll);
uint32_t FntColorCachedCount();

// Effect bits that select a converter (0x2 never does).
constexpr uint32_t FNT_EFFECT_MASK = 0x7D;

// Converts coverage levels into target levels. target[i] is level i of the
// target (width targetWidth >> i), point is the coverage's place in level 0.
void FontConvert(uint8_t* const* target, uint32_t pointX, uint32_t pointY, uint32_t targetWidth,
                 const uint8_t* const* coverage, uint32_t coverageWidth, uint32_t coverageHeight,
                 uint32_t levelCount, uint32_t effects, const FntColor* table, uint32_t pixelSize);

// The plain converter writing 2-byte pixels into storage that is not read
// back soon (a sheet cell). Each of `rows` rows of dst (dstPitch bytes
// apart) gets, in one pass, w pixels coloured from the coverage of src
// (srcPitch bytes apart; null: coverage 0 throughout) and then `fill - w`
// zero pixels. Where a row is 16-byte aligned the stores stream past the
// cache, so cold lines are not read in only to be overwritten; call
// FntStoreFence before the pixels are handed on.
void FntConvertPlainRows(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, uint32_t w,
                         uint32_t rows, uint32_t fill, const FntColor* table);
void FntStoreFence();

// For tests: whether a converter is registered for (pixel size, effects).
bool FntConverterExists(uint32_t pixelSize, uint32_t effects);
