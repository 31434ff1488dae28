// The direction walk over the path maps: from a start point along a unit
// direction for a distance, straight on through trapezoids and portals,
// sliding along walls around corners (or stopping at the first wall), with
// the points at which the motion changes written to the caller's buffer.
#pragma once
#include <cstdint>

#include "Engine/Path/Path.h"

struct PathDirSide {
    float x, y;    // start
    float dx, dy;  // direction
};

struct PathDirWall {
    uint32_t       slideFlag;  // 1: moving towards the wall's start point
    float          startX, startY;
    float          endX, endY;
    float          vecX, vecY;
    uint32_t       side;  // 0 top, 1 right, 2 bottom, 3 left
    uint32_t       plane;
    PathTrapezoid* trapezoid;
};

struct PathDirWalker {
    PathDirWall    slide;
    float          remaining;
    float          dirX, dirY;
    PathDirSide    sides[4];
    uint32_t       entrySide;  // the side the walk left the previous trapezoid by; 4 = none
    uint32_t       plane;
    PathWorld*     world;
    PathPoint      start;
    float          x, y;
    PathTrapezoid* trapezoid;
    PathPoint*     first;
    uint32_t       count;
    uint32_t       limit;
    bool           failed;
};

void PathDirInit(PathDirWalker* w, PathWorld* world, const PathPoint& start, const float direction[2],
                 float distance);
bool PathDirWalk(PathDirWalker* w, uint32_t n, uint32_t* count, PathPoint* out);
bool PathDirWalkStraight(PathDirWalker* w, uint32_t n, uint32_t* count, PathPoint* out);
