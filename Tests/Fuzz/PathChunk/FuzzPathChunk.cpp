// Fuzz target of the expanded Path chunk's import. A chunk that imports is
// then searched: points located, a route found and walks made between
// points taken from its first plane's trapezoids, so that whatever
// geometry and links a chunk carries, the search stays bounded and inside
// its tables. Nothing may fail an assertion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Path/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length > (1u << 22)) return 0;
    // An exact-size heap copy, so that a read past the end is seen.
    std::vector<uint8_t> bytes(input, input + length);
    const uint32_t guid[4] = {};
    PathWorld* world = PathWorldImport(guid, uint32_t(length), length ? bytes.data() : nullptr, nullptr);
    if (!world) return 0;
    const float rect[4] = {-4096, -4096, 4096, 4096};
    PathWorldSetExtents(world, rect);
    std::vector<PathPoint> points;
    for (uint32_t plane = 0; plane < world->set->maps.size() && plane < 4; ++plane) {
        const PathMap& m = world->set->maps[plane];
        for (uint32_t i = 0; i < m.trapezoidCount && i < 4; ++i) {
            const PathTrapezoid& t = m.trapezoids[i];
            points.push_back(PathPoint{(t.topLeftX + t.bottomRightX) / 2, (t.topY + t.bottomY) / 2, plane, 0});
        }
    }
    points.push_back(PathPoint{0, 0, 0, 0});
    PathPoint out[20];
    uint32_t count = 0;
    for (size_t i = 0; i < points.size() && i < 6; ++i) {
        PathPoint located;
        PathLocatePoint(world, points[i], &located);
        PathIsPointClear(world, rect, points[i]);
        const PathPoint& goal = points[(i + 1) % points.size()];
        PathFindRoute(world, points[i], goal, 5000, 20, &count, out);
        const float dir[2] = {0.6f, 0.8f};
        PathWalkDirection(world, points[i], dir, 3000, false, 20, &count, out);
        PathWalkDirection(world, points[i], dir, 3000, true, 20, &count, out);
    }
    PathWorldDestroy(world);
    return 0;
}
