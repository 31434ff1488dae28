// Placeholder of the nonclient move, resize and close handling, until it is
// built; its own code replaces this file and
// Engine/Frame/PlaceholderNonclient.cpp. The mouse router hands it the raw
// pointer traffic of the pointer frame; nothing happens with it yet.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

void FrameNonclientPress(FrameId frame, const void* event, uint32_t hitCode);
void FrameNonclientMove(FrameId frame, const void* event, uint32_t hitCode);
void FrameNonclientRelease(FrameId frame, const void* event, uint32_t hitCode);
