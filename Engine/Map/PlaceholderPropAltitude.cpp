/*
 * Answers every query with false and a zeroed result altitude.
 */
#include "Engine/Map/PlaceholderPropAltitude.h"

bool PropsQueryAltitude(MapObject*, int32_t, int32_t, const Vec3&, float, float* result) {
    *result = 0.0f;
    return false;
}
