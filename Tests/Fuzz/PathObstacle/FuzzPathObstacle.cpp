// Fuzz target of the obstacle grid's reader (the Path chunk's sub-chunk 13,
// read from map files). The body lies in an exact-size heap buffer so that
// the sanitizer sees any read past its end. A body the reader takes must
// write back to the same bytes; point tests and sweeps over what was read
// must stay inside the grid.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Path/PathObstacle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length > (1u << 24)) return 0;
    std::vector<uint8_t> bytes(input, input + length);
    const uint8_t* begin = bytes.data();
    const uint8_t* cursor = begin;
    PathObstacleGrid grid;
    if (!PathObstacleRead(&grid, &cursor, begin + bytes.size())) {
        if (cursor != begin) std::abort();
        return 0;
    }
    if (cursor < begin || cursor > begin + bytes.size()) std::abort();
    Array<uint8_t> out;
    PathObstacleWrite(&grid, &out);
    if (out.count != uint32_t(cursor - begin) || (out.count && std::memcmp(out.data, begin, out.count) != 0))
        std::abort();

    const float rect[4] = {0, 0, 1024.0f * float(grid.columns), 1024.0f * float(grid.rows)};
    if (grid.columns == 0 || grid.rows == 0) return 0;
    // Queries at every entry's centre and edge, and sweeps through them.
    const uint32_t n = grid.entries.count < 64 ? grid.entries.count : 64;
    for (uint32_t i = 0; i < n; ++i) {
        const PathObstacleEntry& e = grid.entries[i];
        (void)PathObstacleHitPoint(&grid, rect, e.x, e.y);
        (void)PathObstacleHitPoint(&grid, rect, e.x + e.radius, e.y);
        Vec2 centre;
        float radius;
        const Vec2 start = {rect[0] + 1, rect[3] - 1};
        const Vec2 motion = {e.x - start.x, e.y - start.y};
        const float t = PathSweepCircle(&grid, rect, start, motion, 10, rect, &centre, &radius);
        if (!(t >= 0)) std::abort();
        (void)PathSweepCircle(&grid, rect, {e.x, e.y}, {-motion.y, motion.x}, e.radius, rect, &centre, &radius);
    }
    return 0;
}
