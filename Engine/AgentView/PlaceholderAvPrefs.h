// Placeholder of the agent views' shadow preference: no shadow renderer
// exists yet, so the quality is only kept (0..4).
#pragma once
#include <cstdint>

void     AvPrefsSetShadowQuality(uint32_t view, uint32_t quality);
uint32_t AvPrefsGetShadowQuality(uint32_t view);
