// Blending of "ARGB 8888" colours by 4-bit alpha weights, and the blending
// span routines of the uncompressed formats.
//
// A source pixel of alpha A is weighted by its alpha level f = (A x 15 + 128)
// / 255: each colour channel becomes W[f][source] + W[15 - f][target] with
// the weight table of ImgAlpha (the two weights always add up to the value,
// so the sum never exceeds 255), and alpha the larger of the two alphas.
#pragma once
#include "Engine/Img/ImgAlpha.h"
#include "Engine/Img/ImgSpan.h"

#include <cstdint>

uint32_t ImgBlendLevel(uint32_t alpha);
// Red, green and blue of the blend (alpha byte 0).
uint32_t ImgBlendColor(uint32_t source, uint32_t target);
// The blend with alpha max(source A, target A).
uint32_t ImgBlendPixel(uint32_t source, uint32_t target);

// Same format onto same format (ImgSpanArgb8888Blend also serves "XRGB 8888").
void ImgSpanArgb8888Blend(IMG_SPAN_ARGS);
void ImgSpanArgb4444Blend(IMG_SPAN_ARGS);
void ImgSpanArgb1555Blend(IMG_SPAN_ARGS);
void ImgSpanAl88Blend(IMG_SPAN_ARGS);
void ImgSpanAl44Blend(IMG_SPAN_ARGS);
void ImgSpanAl8Blend(IMG_SPAN_ARGS);
void ImgSpanA8Blend(IMG_SPAN_ARGS);
void ImgSpanP8Blend(IMG_SPAN_ARGS);
// "ARGB 8888" onto another format.
void ImgSpanArgb8888ToXrgb8888Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToArgb4444Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToArgb1555Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToRgb888Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToRgb565Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToRgb555Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToAl88Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToAl44Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToAl8Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToL8Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToA8Blend(IMG_SPAN_ARGS);
void ImgSpanArgb8888ToP8Blend(IMG_SPAN_ARGS);
