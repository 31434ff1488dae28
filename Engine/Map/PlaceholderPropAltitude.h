// Placeholder for the props layer's altitude query until the props layer is
// built: no prop has a model yet, so no prop surface answers.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"

struct MapObject;

// The altitude of part `part` of prop `prop` at the point (x, y, with the
// terrain's altitude as z) over a disc of `radius`; false when the prop has
// no model.
bool PropsQueryAltitude(MapObject* map, int32_t prop, int32_t part, const Vec3& point, float radius, float* result);
