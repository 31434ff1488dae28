// A position on a path map's plane (0 is the ground, higher planes are
// walkable surfaces of props). `trapezoid` is a handle into the current path
// world's trapezoid table (the trapezoid's id + 1; 0 = none, filled by
// locating), so the record keeps its 16 bytes wherever it is stored.
#pragma once
#include <cstdint>

struct PathPoint {
    float    x;
    float    y;
    uint32_t plane;
    uint32_t trapezoid;
};
static_assert(sizeof(PathPoint) == 16);
