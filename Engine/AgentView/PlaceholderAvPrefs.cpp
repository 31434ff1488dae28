#include "Engine/AgentView/PlaceholderAvPrefs.h"

#include "Base/rtl/Log.h"

namespace {
uint32_t s_shadowQuality = 0;
}

void AvPrefsSetShadowQuality(uint32_t, uint32_t quality) {
    // A stored preference out of range is outside input: the highest
    // quality stands for it.
    if (quality > 4) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: shadow quality %u is out of range; 4 is used", quality);
        quality = 4;
    }
    s_shadowQuality = quality;
}

uint32_t AvPrefsGetShadowQuality(uint32_t) { return s_shadowQuality; }
