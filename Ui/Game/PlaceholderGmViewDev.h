// Placeholder of the game view's developer keys until they are built: with
// the mission client's developer instance flag they are offered every press
// and release first, bind nothing and consume nothing. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// 1 when the developer keys consumed the press or release; instance flag 8
// must be set (caller error otherwise).
uint32_t GmViewDevKey(FrameId view, uint32_t code, uint32_t modifiers);
uint32_t GmViewDevKeyUp(FrameId view, uint32_t code, uint32_t modifiers);
// Binds the developer keys of the view (binding flag 41).
void     GmViewDevBindKeys(FrameId view);
// How many presses and releases were offered, for checks.
uint32_t GmViewDevPlaceholderOffered();
void     GmViewDevPlaceholderReset();
