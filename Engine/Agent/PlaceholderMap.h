// Placeholder of the map world's path-map queries until the map world
// exists: the whole world is one open plane without walls. Straight-line
// distances stand in for path distances, a path is the direct segment, and
// no sweep ever meets an obstacle.
#pragma once
#include <cstdint>

#include "Engine/Agent/Agent.h"

int   MapLocatePathPoint(PathPoint* point);
float MapGetPathDistance(const PathPoint& a, const PathPoint& b, float limit, uint32_t flag);
void  MapTraceSegment(const PathPoint& start, float dx, float dy, uint32_t flags, uint32_t n, uint32_t* count,
                      PathPoint* points);
void  MapFindPathPoints(const PathPoint& from, const PathPoint& to, float limit, uint32_t n, uint32_t* count,
                        PathPoint* points);
// Seconds until the moving circle touches an obstacle; very large when none.
float MapSweepCircle(const PathPoint& start, float vx, float vy, float radius, const float rect[4],
                     PathPoint* contact, float* contactDistance);
