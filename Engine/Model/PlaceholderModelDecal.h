// Placeholder for the models subsystem's decal builder until that subsystem
// exists: the geometry a map overlay lays on a part of a prop's model. The
// placeholder's model parts have flat tops, so the decal is a flat disc at
// the point's altitude. It is replaced, with its callers unchanged, by the
// models subsystem.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;
using HModel = HModelRec*;

// The geometry (a geoset of positions) of a disc of `radius` about the point
// (x, y, altitude) on part `part` (1-based; 0 is a caller error) of the
// model. `geometry` and `key` are replaced only when the geometry changes;
// *result is 1 when there is geometry, 0 otherwise (a radius that is not
// positive gives none).
void ModelBuildPartDecal(HModel model, const Vec3& point, uint32_t part, float radius, Handle* geometry,
                         uint32_t* key, uint32_t* result);

// The last call's model and part, for checks.
struct ModelDecalCall {
    HModel   model;
    uint32_t part;
    Vec3     point;
    float    radius;
};
const ModelDecalCall& ModelLastDecalCall();
