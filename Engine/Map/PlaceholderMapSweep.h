// Placeholder for the facade's circle sweep until the path obstacles exist:
// no sweep ever meets an obstacle.
#pragma once
#include "Engine/Path/PathPoint.h"

// Seconds until the moving circle touches an obstacle; very large when none.
float MapSweepCircle(const PathPoint& start, float vx, float vy, float radius, const float rect[4],
                     PathPoint* contact, float* contactDistance);
