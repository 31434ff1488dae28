/*
 * Answers the map queries from their arguments alone, keeping no state: point lists go to the
 * caller's array, at most n entries, with the number written to count.
 */
#include "Engine/Agent/PlaceholderMap.h"

#include <cmath>

int MapLocatePathPoint(PathPoint* point) {
    point->trapezoid = 0;
    return std::isfinite(point->x) && std::isfinite(point->y);
}

float MapGetPathDistance(const PathPoint& a, const PathPoint& b, float limit, uint32_t) {
    // Planes are not connected: for a limit of 100 this returns 201, which MapFindPathPoints takes
    // as no path.
    if (a.plane != b.plane) return limit * 2 + 1;
    return std::hypot(b.x - a.x, b.y - a.y);
}

void MapTraceSegment(const PathPoint& start, float dx, float dy, uint32_t, uint32_t n, uint32_t* count,
                     PathPoint* points) {
    *count = 0;
    if (n == 0) return;
    points[(*count)++] = PathPoint{start.x, start.y, start.plane, 0};
    if ((dx != 0 || dy != 0) && n > 1) points[(*count)++] = PathPoint{start.x + dx, start.y + dy, start.plane, 0};
}

void MapFindPathPoints(const PathPoint& from, const PathPoint& to, float limit, uint32_t n, uint32_t* count,
                       PathPoint* points) {
    *count = 0;
    if (n == 0 || MapGetPathDistance(from, to, limit, 0) > limit) return;
    points[(*count)++] = to;
}

float MapSweepCircle(const PathPoint&, float, float, float, const float*, PathPoint* contact, float* contactDistance) {
    *contact = PathPoint{__builtin_inff(), __builtin_inff(), 0, 0};
    *contactDistance = 0;
    // Far above the cap in AgObstacleCheck, which therefore plans no further check.
    return 1e30f;
}
