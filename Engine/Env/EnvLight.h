// The environment's lights: the sun in the global light zone, a copy of the
// sun in a zone of its own (zone B) and a soft white fill light that turns
// with the camera (zone A). The map selects one of the three zones before it
// draws a group of models.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

using HGrLight = Handle;
using HGrLightZone = Handle;

// The light group of a parameter set with its sun angle (20 bytes).
struct EnvLightBlock {
    uint8_t ambientColour[3];
    float   ambientIntensity;
    uint8_t diffuseColour[3];
    float   diffuseIntensity;
    float   sunAngle;  // radians
};
static_assert(sizeof(EnvLightBlock) == 20);

struct EnvLight {
    HGrLight     fillLight = 0;
    HGrLightZone zoneA = 0;
    HGrLight     sunLight = 0;
    Vec3         sunDirection{0, 0, 0};
    HGrLight     zoneLight = 0;
    HGrLightZone zoneB = 0;
};

void         EnvLightInit(EnvLight* light);
void         EnvLightCreate(EnvLight* light, const float extents[4], const EnvLightBlock& block);
void         EnvLightUpdate(EnvLight* light, const Vec3& viewDirection, const EnvLightBlock& previous,
                            const EnvLightBlock& next);
Vec3         EnvLightGetDirection(const EnvLight* light);
// 0 the global zone, 1 zone A, 2 zone B; another index is a caller error.
HGrLightZone EnvLightSelectZone(EnvLight* light, uint32_t zone);
void         EnvLightFree(EnvLight* light);
// The fill light's direction for a view direction: the reversed view turned
// by 60 degrees about the horizontal axis across it.
Vec3         EnvLightFillDirection(const Vec3& viewDirection);
