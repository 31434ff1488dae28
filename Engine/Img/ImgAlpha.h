// Constant 4-bit alpha tables used for blending, checked against their
// formulas during static construction (a mismatch is fatal).
#pragma once
#include <cstdint>

// Explicit alpha: entry k = k x 0x11000000 (a 4-bit alpha as the alpha byte
// of an "ARGB 8888" value).
extern const uint32_t ImgAlphaExplicit[16];
// 4-bit weights: row k, entry j is k / 15 of j, rounded so that rows k and
// 15 - k add up to j.
extern const uint32_t ImgAlphaWeight[16][256];

// The start-up check, exposed so that a damaged copy can be shown refused.
void ImgAlphaCheckTables(const uint32_t (*weights)[256], const uint32_t* explicitAlpha);
