#pragma once
// Resampling of "ARGB 8888" images with a cubic filter of chosen sharpness;
// the image tiles (samples past an edge wrap to the opposite edge).
#include "Engine/Img/ImgFmt.h"
#include <cstdint>

void ImgScaleImage(uint32_t* destination, const ImgSize& destinationSize, const uint32_t* source,
                   const ImgSize& sourceSize, float sharpness);
void ImgScaleHalve(uint32_t* destination, const uint32_t* source, const ImgSize& sourceSize, float sharpness);
void ImgScaleCubic(uint32_t* destination, const ImgSize& destinationSize, const uint32_t* source,
                   const ImgSize& sourceSize, float sharpness);
