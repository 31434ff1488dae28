// Palette lookup: a table that maps every "RGB 565" colour code straight to
// the index of the nearest opaque colour of a 256-entry palette, plus the
// index used for transparent pixels.
#pragma once
#include "Engine/Img/ImgSpan.h"

#include <cstdint>

// Builds the lookup table of a palette of 256 "ARGB 8888" colours.
ImgPaletteIndex* ImgPalBuildLookup(const uint32_t* palette);
// Frees a table of ImgPalBuildLookup (null is a caller error).
void ImgPalFreeLookup(ImgPaletteIndex* table);
// 1 when any of the 256 alpha bytes differs from 255.
uint32_t ImgPaletteHasAlpha(const uint32_t* palette);
