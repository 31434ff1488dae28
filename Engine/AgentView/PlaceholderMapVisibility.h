// Placeholder for the map's visibility gather over a partition until the
// map's visibility tables exist: every cell within the partition's view
// radius of the point counts as seen for the scene (mark 0x1), none for the
// reflection (mark 0x2). The gathered cells (those holding an object) go to
// the partition's result list, row by row. The map's gather replaces it
// with its callers unchanged.
#pragma once
#include "Base/rtl/RtlMath.h"

struct Partition;

void PartitionMarkVisible(Partition* p, const Vec3& point);
