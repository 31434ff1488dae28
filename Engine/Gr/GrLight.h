// Lights and light zones. A light is directional or a point light with a
// diffuse and an ambient colour; every light belongs to a zone, and models
// bound to a zone are lit by the zone's lights (and the default zone's,
// unless the zone is isolated) that reach them. Lights reach the back end
// through 32 device light slots, uploaded (command 29) only when a slot no
// longer holds the light. Interactive thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/GrBounds.h"
#include "Engine/Gr/grint.h"
#include "Engine/Services/Partition.h"

using HGrLight = Handle;
using HGrLightZone = Handle;

class GrLightZone;

class GrLight : public HandleObject {
public:
    ~GrLight() override;
    GrLightZone* zone = nullptr;
    int32_t  kind = 0;  // 0 directional, 1 point
    float    diffuse[3] = {};
    float    ambient[3] = {};
    Vec3     position{};
    float    falloffStart;
    float    range;
    uint32_t enabled = 1;
    uint32_t slot = 0;
    bool     listed = false;
    bool     cloned = false;  // a zone clone's copy: owned by that zone, holds no zone reference
    PartitionEntry partitionEntry;  // point lights of a bounded zone: in its partition
};

class GrLightZone : public HandleObject {
public:
    ~GrLightZone() override;
    std::vector<GrLight*> lights;  // directional lights first, point lights after
    uint32_t  flags = 0;           // bit 0: isolated
    Partition* partition = nullptr;
    float     rect[4] = {};
    int32_t   cellFactor = 0;
    std::vector<GrLight*> copies;  // lights made by GrLightZoneClone, owned here
};

HGrLight     GrLightCreate(int32_t kind, const uint8_t color[3], float intensity);
HGrLight     GrLightCreateInZone(HGrLightZone zone, int32_t kind, const uint8_t color[3], float intensity);
void         GrLightDisable(HGrLight light);
void         GrLightEnable(HGrLight light);
void         GrLightSetDiffuse(HGrLight light, const uint8_t color[3], float intensity);
void         GrLightSetAmbient(HGrLight light, const uint8_t color[3], float intensity);
void         GrLightSetRange(HGrLight light, float falloffStart, float range);
void         GrLightSetPosition(HGrLight light, const Vec3& position, uint32_t transform);
void         GrLightSetDirection(HGrLight light, const Vec3& direction, uint32_t transform);
HGrLightZone GrLightZoneCreate(uint32_t flags);
void         GrLightZoneSelect(HGrLightZone zone);
HGrLightZone GrLightZoneSelectDefault();
void         GrLightZoneSetBounds(HGrLightZone zone, const float rect[4], int32_t cellFactor);
HGrLightZone GrLightZoneClone(HGrLightZone zone);
GrLightZone* GrLightZoneGetCurrent();
GrLightZone* GrLightZoneGetDefault();
GrLight*     GrLightFromHandle(HGrLight light);
GrLightZone* GrLightZoneFromHandle(HGrLightZone zone);

// Lights of the zone (or the current zone) that reach the bounds, given
// slots; 1, or 0 when a light found no free slot.
uint32_t GrLightSelectForModel(uint32_t device, GrLightZone* zone, const GrBounds& bounds, uint32_t pointLights,
                               uint32_t* outMask, uint32_t* usedMask);
void     GrLightResetSlots(uint32_t device);
// The largest number of lights one model got this frame, then 0 again.
uint32_t GrLightTakeFrameMax();
// The light a slot holds (null for none), for inspection.
const GrLight* GrLightSlotHolder(uint32_t slot);
// Back to the start-up state: no default zone, every slot free in index order (tests).
void     GrLightResetAll();
