// Building the path maps of one map expansion: the walls, seeds and portal
// descriptions of each plane go in, the plane's ten path sub-chunks come out.
// Planes are built in ascending order with one portal registry shared by all
// of them, so that a plane can match its portals with the runs of the planes
// built before it.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct MsProgress;

// A wall or portal edge of a plane. The upper endpoint is the one with the
// larger y, or the larger x when the y values are equal; (dx, dy) is
// lower - upper. The portal number counts from the plane's first portal
// description; -1 marks a wall.
struct PathBuildSegment {
    double   ux, uy;
    double   lx, ly;
    double   dx, dy;
    uint16_t plane;
    int16_t  portal;
};
static_assert(sizeof(PathBuildSegment) == 56);

// A portal description of a plane. Side bit 1 and 2 name the sides that lead
// on (bit 4, set by the builder, closes a portal). The two floats stay 0.
struct PathBuildPortal {
    uint16_t plane;
    uint16_t target;
    uint16_t id;
    uint8_t  sides;
    float    f0, f1;
};

struct PathSeedRecord {
    double   x, y;
    uint16_t plane;
};

struct PathPortalRegistry;
PathPortalRegistry* PathPortalRegistryCreate();
void PathPortalRegistryDestroy(PathPortalRegistry* registry);

// Builds plane `plane` from its segments, portal descriptions and seeds and
// appends its ten sub-chunks to `out` in the header form of `stage`. False,
// logged, when the input is unusable (non-finite or out-of-range
// coordinates, misordered or zero-length segments, a segment of another
// plane, a portal number without a description) or when the build fails
// (an unclosed region, a two-sided portal to another plane, an inconsistent
// decomposition); `out` may then hold a partial plane.
bool PathBuildPlane(uint32_t stage, uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments,
                    uint32_t portalCount, const PathBuildPortal* portals, uint32_t seedCount,
                    const PathSeedRecord* seeds, MsProgress* progress, PathPortalRegistry* registry,
                    Array<uint8_t>* out);
