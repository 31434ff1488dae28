// Placeholder of the frame fonts' size tiers, until the fonts are built;
// their own code replaces this file and Engine/Frame/PlaceholderFont.cpp.
// Every tier scales by 1.
#pragma once
#include <cstdint>

float   FrameFontTierScale(int32_t tier);
void    FrameFontSetTier(int32_t tier);
int32_t FrameFontGetTier();
void    FrameFontFlushCache();
