// The path point the outside library binding hands back: a position on a
// plane and the trapezoid handle of the path maps (0 = none).
#pragma once
#include <cstdint>

struct PathPoint {
    float    x;
    float    y;
    uint32_t plane;
    uint32_t trapezoid;
};
static_assert(sizeof(PathPoint) == 16);
