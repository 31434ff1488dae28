// Dye colours: mixing like paint, and RGB <-> hue, saturation, lightness.
#pragma once
#include <cstdint>

// Each result channel is 255 minus the rounded-down average of (255 - channel).
void  ColorMixDyes(uint32_t count, const uint8_t (*colours)[3], uint8_t out[3]);
void  ColorHslToRgb(float* red, float* green, float hue, float saturation, float lightness, float* blue);
float ColorHueToChannel(float p, float q, float t);
void  ColorRgbToHsl(float* hue, float* saturation, float red, float green, float blue, float* lightness);
