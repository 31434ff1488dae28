// Glyph fonts: strings of UTF-16 code units measured and built into text
// models. A font's glyphs are coverage records grouped in character ranges
// that load lazily from files (or come as data, the built-in font) and unload
// after five minutes without use. A text model is one textured quad per band
// of at most 256 columns; its pages are cells of shared 256 x 256 "ARGB 4444"
// texture sheets. Each cell is owned by the model through its material's
// texture set: closing the model gives the cells back to their sheets.
// Interactive thread only.
#pragma once
#include <cstdint>

#include "Engine/Gr/FntBand.h"
#include "Engine/Gr/GrModel.h"

using HGrFont = Handle;

struct GrFontSize {
    uint32_t width, height;
};

enum : uint32_t {
    GR_TEXT_HEAVY = 0x1,
    GR_TEXT_MNEMONIC = 0x2,      // "_" marks the next character to underline
    GR_TEXT_STRIKE = 0x80,
    GR_TEXT_UNDERLINE = 0x100,
};

HGrFont    GrFontCreate(uint32_t autoLevels, const GrFontSize& size);
HGrFont    GrFontCreateDefault();
// Adds a range of codes [first, end) whose glyph records load from path on
// first use.
void       GrFontAddRange(HGrFont font, uint16_t first, uint32_t end, const char16_t* path);
GrFontSize GrFontGetSize(HGrFont font);
// Measures the prefix of the text that fits the width limit (caller units
// at line height `size`); false for invalid arguments.
bool       GrFontMeasure(HGrFont font, const char16_t* text, uint32_t length, float limit, float size, uint32_t flags,
                         uint32_t* count, float* width);
// colour: bytes blue, green, red, alpha. Null for invalid arguments.
HGrModel   GrFontBuildModel(HGrFont font, const char16_t* text, uint32_t length, float size, const FntPoint3& pos,
                            const FntClip& clip, const uint8_t colour[4], uint32_t flags);
void       GrFontFrameUpdate();
// The upkeep with the clock reading given (GrFontFrameUpdate reads TimeGetMs).
void       GrFontFrameUpdateAt(uint32_t now);
void       GrFontUnloadIdle();

// Inspection: the page cache's sheets and their free area (texels), and a
// range's state (0 loaded, 1 failed, 2 named, 3 from data, 4 unloaded;
// 0xFFFFFFFF for no such range).
uint32_t GrFontSheetCount();
uint64_t GrFontSheetFreeArea(uint32_t sheet);
uint32_t GrFontRangeState(HGrFont font, uint32_t range);
