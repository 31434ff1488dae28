// A rectangle of four integers, x1 and y1 exclusive.
#pragma once
#include <cstdint>

struct IntRect {
    uint32_t x0, y0, x1, y1;
};

inline void Int4Init(IntRect* r, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) { *r = {x0, y0, x1, y1}; }
// x0 <= x1 and y0 <= y1, compared unsigned.
inline bool IntRectIsValid(const IntRect& r) { return r.x0 <= r.x1 && r.y0 <= r.y1; }
