// Placeholder for the path map builder (the trapezoid decomposition of one
// plane's walls, its pruning, portals and writing), which later work builds.
// It declares the builder's inputs as the bloat hands them over, and
// PathBuildPlane writes the smallest plane the Path chunk import accepts: no
// seeds, one flat trapezoid that covers nothing, one leaf naming it.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct MsProgress;

// One wall (or portal) of a plane: the upper endpoint (larger y, or larger x
// on equal y), the lower one and their difference (lower - upper).
struct PathBuildSegment {
    double   ux, uy, lx, ly, dx, dy;
    uint16_t plane;
    int16_t  portal;  // -1 = wall, else the index among the plane's portals
};

// A portal description: owner plane, the plane it leads to, its id, the
// side bits (1 and 2) and two values the builder fills.
struct PathBuildPortal {
    uint16_t plane, target, id;
    uint8_t  sides;
    float    f0, f1;
};

// A seed point of a plane.
struct PathSeedRecord {
    double   x, y;
    uint16_t plane;
};

// The cross-plane portal registry shared by all planes of one bloat.
struct PathPortalRegistry;
PathPortalRegistry* PathPortalRegistryCreate();
void PathPortalRegistryDestroy(PathPortalRegistry* registry);

// Builds plane `plane` from its walls, portals and seeds and appends its
// sub-chunks (header form of `stage`) to `out`. False when the plane cannot
// be built.
bool PathBuildPlane(uint32_t stage, uint32_t plane, uint32_t segmentCount, const PathBuildSegment* segments,
                    uint32_t portalCount, const PathBuildPortal* portals, uint32_t seedCount,
                    const PathSeedRecord* seeds, PathPortalRegistry* registry, MsProgress* progress,
                    Array<uint8_t>* out);
