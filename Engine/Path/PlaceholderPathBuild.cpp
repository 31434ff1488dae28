// Placeholder for the path map builder (see PlaceholderPathBuild.h).
#include "Engine/Path/PlaceholderPathBuild.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Services/MsChunk.h"

// Carries one tally from plane to plane: PathBuildPlane raises it once per call, so the same
// registry must outlive all the planes built with it.
struct PathPortalRegistry {
    uint32_t planes = 0;
};

PathPortalRegistry* PathPortalRegistryCreate() { return new PathPortalRegistry; }
void PathPortalRegistryDestroy(PathPortalRegistry* registry) { delete registry; }

namespace {

template <class T>
void Put(Array<uint8_t>* out, T v) {
    // Copies the raw bytes of v, so the argument's type sets the field's width; the callers' casts
    // to uint8_t, uint16_t and uint32_t are therefore part of the format.
    std::memcpy(ArrayAppend(out, sizeof v), &v, sizeof v);
}

// One sub-chunk of the plane: header and body.
template <class F>
void Sub(uint32_t stage, uint8_t id, Array<uint8_t>* out, F body) {
    // MsChunkWrite sets this and MsChunkEnd takes it back, so the body may only append to out
    // between the two calls.
    uint32_t at = 0;
    MsChunkWrite(stage, id, 0, &at, out);
    body();
    MsChunkEnd(stage, at, out);
}

}  // namespace

bool PathBuildPlane(uint32_t stage, uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments,
                    uint32_t portalCount, const PathBuildPortal* portals, uint32_t seedCount,
                    const PathSeedRecord* seeds, PathPortalRegistry* registry, MsProgress* progress,
                    Array<uint8_t>* out) {
    (void)plane, (void)segments, (void)portals, (void)seeds, (void)progress;
    ASSERT_AT(registry && out, "PathBuild", __LINE__);
    ASSERT_AT(segmentCount == 0 || segments, "PathBuild", __LINE__);
    ASSERT_AT(portalCount == 0 || portals, "PathBuild", __LINE__);
    ASSERT_AT(seedCount == 0 || seeds, "PathBuild", __LINE__);
    ++registry->planes;
    // Counts: seeds, vertices, trapezoids, lines, points, leaves, portals, list.
    const uint32_t counts[8] = {0, 0, 1, 0, 0, 1, 0, 0};
    // Eight 32-bit counts, 32 bytes; the 1s must agree with the single trapezoid in sub-chunk 2
    // and the single leaf in sub-chunk 6.
    Sub(stage, 0, out, [&] {
        for (uint32_t c : counts) Put(out, c);
    });
    Sub(stage, 11, out, [] {});
    Sub(stage, 1, out, [] {});
    // The one trapezoid takes 44 bytes: 4 x 4, then 2 x 2, then 6 x 4 for the zero floats.
    Sub(stage, 2, out, [&] {
        for (int i = 0; i < 4; ++i) Put(out, uint32_t(0xFFFFFFFF));
        Put(out, uint16_t(0xFFFF));
        Put(out, uint16_t(0xFFFF));
        for (int i = 0; i < 6; ++i) Put(out, 0.0f);
    });
    Sub(stage, 3, out, [&] { Put(out, uint8_t(2)); });
    Sub(stage, 4, out, [] {});
    Sub(stage, 5, out, [] {});
    // The leaf holds index 0, the only trapezoid there is.
    Sub(stage, 6, out, [&] { Put(out, uint32_t(0)); });
    Sub(stage, 10, out, [] {});
    Sub(stage, 9, out, [] {});
    return true;
}
