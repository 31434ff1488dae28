// Placeholder of the frame fonts' size tiers (see the header).
#include "Engine/Frame/PlaceholderFont.h"

namespace {
int32_t g_tier;
}

float   FrameFontTierScale(int32_t) { return 1.0f; }
void    FrameFontSetTier(int32_t tier) { g_tier = tier; }
int32_t FrameFontGetTier() { return g_tier; }
void    FrameFontFlushCache() {}
