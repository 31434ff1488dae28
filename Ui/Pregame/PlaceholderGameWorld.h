// Placeholder of what the Game frame uses of the game camera until it
// exists: placing the camera at a map load, and the one frame drawn off
// screen after a map load to warm the caches.
#pragma once
#include <cstdint>

void GmCamPlace(const float position[2], float third);
void GameWorldWarmCaches();
