/*
 * Keeps one shared factor, clamped when set: 1.5 reads back as 1.
 */
#include "Engine/Sound/PlaceholderSndHeadroom.h"

#include <algorithm>

namespace {
float g_headroom = 1.0f;
}

float SndGetVoiceHeadroom() { return g_headroom; }
void  PlaceholderSndSetVoiceHeadroom(float headroom) { g_headroom = std::clamp(headroom, 0.0f, 1.0f); }
