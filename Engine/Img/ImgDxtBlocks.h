// Whole-block tests and translations shared by the converters that work
// block by block (internal to the image library), and the block-to-block
// span routines.
#pragma once
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgSpan.h"

#include <cstdint>

// What the alpha of a block says about all 16 of its pixels.
enum ImgDxtCover : uint32_t {
    IMG_DXT_MIXED = 0,
    IMG_DXT_OPAQUE = 1,       // every pixel has alpha 255
    IMG_DXT_TRANSPARENT = 2,  // every pixel has alpha 0
};
// Tested on the alpha of a "DXT1" block (its colour half), on the explicit
// alpha half of "DXT2"/"DXT3" and on the interpolated one of the others.
ImgDxtCover ImgDxtGetCover(ImgFormat format, const uint8_t* block);
// True when a colour half decodes the same in "DXT1" as in a block with an
// alpha half: four-colour mode, or no pixel with index 3.
bool ImgDxtColorHalfFitsDxt1(const uint8_t* colourHalf);
// Writes the explicit alpha half of the alphas an interpolated half decodes
// to, each a becoming (a x 15 + 128) / 255.
void ImgDxtInterpToExplicit(uint8_t* explicitHalf, const uint8_t* interpHalf);

// Block-to-block converters.
void ImgSpanDxt1ToDxt3(IMG_SPAN_ARGS);
void ImgSpanDxt1ToDxt5(IMG_SPAN_ARGS);
void ImgSpanDxt3ToDxt1(IMG_SPAN_ARGS);
void ImgSpanDxt5ToDxt3(IMG_SPAN_ARGS);
void ImgSpanDxtlToDxt1(IMG_SPAN_ARGS);
void ImgSpanDxtAlphaHalfCopy(IMG_SPAN_ARGS);
void ImgSpanDxt1ToDxt1KeepColor(IMG_SPAN_ARGS);
