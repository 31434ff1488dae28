/*
 * Provides an obstacle grid that stores nothing and never reports a hit.
 */
#include "Engine/Path/PlaceholderPathObstacle.h"

struct PathObstacleGrid {
    uint32_t empty;
};

PathObstacleGrid* PlaceholderObstacleGridCreate() { return new PathObstacleGrid{}; }
void PlaceholderObstacleGridDestroy(PathObstacleGrid* grid) { delete grid; }

// Takes the whole body unread, so one of any length, even empty, succeeds.
bool PathObstacleRead(PathObstacleGrid*, const uint8_t** cursor, const uint8_t* end) {
    *cursor = end;
    return true;
}

bool PathObstacleHitPoint(const PathObstacleGrid*, const float*, float, float) { return false; }
