// Placeholder for the obstacle grid of the path maps until its module
// exists: the grid holds no circles. Reading steps over the stored grid,
// so that a whole Path chunk still imports; no point is inside an obstacle.
#pragma once
#include <cstdint>

struct PathObstacleGrid;

PathObstacleGrid* PlaceholderObstacleGridCreate();
void PlaceholderObstacleGridDestroy(PathObstacleGrid* grid);
// Reads the body of the obstacle sub-chunk; false when it runs past the end.
bool PathObstacleRead(PathObstacleGrid* grid, const uint8_t** cursor, const uint8_t* end);
bool PathObstacleHitPoint(const PathObstacleGrid* grid, const float rect[4], float x, float y);
