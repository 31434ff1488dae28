// Fuzz target of the distributed Path chunk's expansion over a small level
// terrain with one collision link and one zone obstacle: whatever the
// payload holds (seed counts, coordinates, sub-chunk ids, a cut anywhere),
// the expansion either fails or writes a chunk the import reads. Nothing
// may fail an assertion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Path/Path.h"
#include "Engine/Path/PathData.h"
#include "Engine/Path/ZnCollectRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length > (1u << 16)) return 0;
    // An exact-size heap copy, so that a read past the end is seen.
    std::vector<uint8_t> bytes(input, input + length);
    const float rect[4] = {-3072, -3072, 6144, 3072};
    std::vector<float> heights(97 * 65, -100.0f);
    for (uint32_t i = 40; i < 45; ++i) heights[30 * 97 + i] = 4000.0f;
    const Vec2 links[2] = {{-1000, 0}, {2000, 100}};
    ZnCollectRecord obstacle{u"tree", {500, 500, 0}, {1, 0, 0}, {0, 0, 1}, 30, 1};
    PathBloatSources sources;
    sources.heights = heights.data(), sources.across = 97, sources.down = 65;
    sources.links = links, sources.linkCount = 2;
    sources.obstacles = &obstacle, sources.obstacleCount = 1;
    Array<uint8_t> out(4096);
    if (!PathWorldBloat(0, rect, uint32_t(length), length ? bytes.data() : nullptr, sources, nullptr, &out)) return 0;
    const uint32_t guid[4] = {};
    PathWorld* world = PathWorldImport(guid, out.count, out.data, nullptr);
    if (!world) __builtin_trap();  // an expansion must import
    PathWorldDestroy(world);
    return 0;
}
