#pragma once
// Colour adjustment: an affine 3 x 4 colour matrix applied in place to every
// level, in the image's own pixel format.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include <cstdint>

// Rows blue, green, red; each (factor blue, factor green, factor red, offset
// in 8-bit units).
struct ImgColorMatrix {
    float m[3][4];
};

void ImgColorMatrixIdentity(ImgColorMatrix* m);
void ImgColorMatrixConcat(const ImgColorMatrix& next, ImgColorMatrix* m);
void ImgColorMatrixBrightnessContrast(ImgColorMatrix* m, float brightness, float contrast);
void ImgColorMatrixBrightnessContrast3(ImgColorMatrix* m, float blueBrightness, float greenBrightness,
                                       float redBrightness, float contrast);
void ImgColorMatrixScale(ImgColorMatrix* m, float blueScale, float greenScale, float redScale);
void ImgColorMatrixHsv(ImgColorMatrix* m, float hue, float saturation, float value);

void ImgAdjLevels(ImgLevels* levels, ImgFormat format, const ImgSize& imageSize, uint32_t levelCount,
                  const ImgColorMatrix* matrix);
