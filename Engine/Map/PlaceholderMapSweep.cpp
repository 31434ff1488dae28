/*
 * Reports no contact: infinite point, zero distance and 1e30 seconds for every sweep.
 */
#include "Engine/Map/PlaceholderMapSweep.h"

float MapSweepCircle(const PathPoint&, float, float, float, const float*, PathPoint* contact, float* contactDistance) {
    *contact = PathPoint{__builtin_inff(), __builtin_inff(), 0, 0};
    *contactDistance = 0;
    return 1e30f;
}
