// Placeholder for the map's visibility gather over a partition until the
// map's visibility tables exist. The tables hold the cells in the camera's
// view; here that is every cell within the partition's view radius of the
// point that reaches into the 90-degree wedge around the horizontal view
// direction: seen for the scene (mark 0x1), none for the reflection (mark
// 0x2). The gathered cells (those holding an object) go to the partition's
// result list, row by row. The map's gather replaces it, its tables taking
// the place of the direction.
#pragma once
#include "Base/rtl/RtlMath.h"

struct Partition;

void PartitionMarkVisible(Partition* p, const Vec3& point, const Vec2& direction);
