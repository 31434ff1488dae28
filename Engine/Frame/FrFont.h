// Frame fonts and text styles. A font style index resolves to a glyph font
// of the graphics engine through two global choices: the font set (by
// language or script) and the size tier (how large the UI text is). Text
// styles name a font style index, extra font flags and a colour; every frame
// carries a text style index. Main event context thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

using HGrFont = Handle;

// One defined font style of a (set, tier).
struct FrameFontStyle {
    uint32_t styleWord;    // ORed into the font flags of every text drawn with it
    uint32_t fontWord;     // given to the graphics engine with the height
    uint32_t height;       // glyph height in pixels; 0 = not defined
    uint32_t faceCount;    // 0 = the engine's built-in font
    uint32_t firstName;    // first face name in the name pool
    uint32_t firstRange;   // first character range in the range list
};
static_assert(sizeof(FrameFontStyle) == 24, "font style record");

struct FrameFontDesc {
    uint32_t fontWord, height;
};
// Characters first to last (both included) of one face.
struct FrameFontRange {
    uint32_t first, last;
};

struct FrameTextStyle {
    uint32_t        fontStyle;
    uint32_t        fontFlags;
    uint32_t        colour;   // ARGB
    const char16_t* name;     // owned copy, or null
};

void    FrameDefineFont(uint32_t fontSet, int32_t tier, uint32_t fontStyle, uint32_t styleWord, FrameFontDesc desc,
                        uint32_t faceCount, const char16_t* const* faceNames, const FrameFontRange* ranges);
void    FrameDefineTextStyle(uint32_t index, uint32_t fontStyle, uint32_t fontFlags, uint32_t colour,
                             const char16_t* name);
int32_t FrameFindTextStyle(const char16_t* name);
// The text style of an index: the last defined one past the end, the
// default {0, 0, 0xFFFFFFFF} while none is defined.
FrameTextStyle FrameGetTextStyle(uint32_t index);
void     FrameSetTextStyle(FrameId frame, uint32_t index);
uint32_t FrameGetTextStyleIndex(FrameId frame);

// The font of a font style index: a new reference in *font when font is
// given (the caller closes it), the height in UI units, the style word.
void  FrameGetFont(uint32_t fontStyle, HGrFont* font, float* height, uint32_t* styleWord);
float FrameGetFontHeight(FrameId frame);
float FrameGetStyleFontHeight(uint32_t textStyle);

// Bit 0 clear: select the set, empty the font cache, recompute the UI scale
// and lay the root out again. Always: decode the nonclient titles again and
// broadcast 64 {font set, bit 1 of the flags}.
void     FrameSetFontSet(uint32_t fontSet, uint32_t flags);
uint32_t FrameGetFontSet();

// Used by the frame system's cycle: the UI scale of a tier, the current
// tier, and emptying the cache (tier changes, shutdown).
float   FrameFontTierScale(int32_t tier);
void    FrameFontSetTier(int32_t tier);
int32_t FrameFontGetTier();
void    FrameFontFlushCache();

// Tests: forget every definition, text style and cached font.
void FrameFontsReset();
