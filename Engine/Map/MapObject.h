// The map object: the map rectangle and parameters and one object per layer
// of the current world. MapLoadData and MapCreate build it, MapDestroy
// releases it with every layer; other modules reach it only through the map
// facade and never keep a layer.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

// The map parameters, 36 bytes in the map object and in the bloat context.
struct MapParams {
    float    x0, y0, x1, y1;  // map rectangle in world units
    uint32_t format;          // bits 24-31 format level; bit 5 set for level 3 or more
    uint32_t guid[4];
};
static_assert(sizeof(MapParams) == 36);

constexpr uint32_t kMapFormatLevelShift = 24;
constexpr uint32_t kMapFormatHighLevel = 0x20;

struct MapMissionEntry {
    float    x, y, heading;
    uint32_t word;
};
static_assert(sizeof(MapMissionEntry) == 16);

struct MapMission {
    Array<MapMissionEntry> lists[3];
    float eye[3];
    float target[3];
};

// Layers whose modules own their layout.
struct LocLayer;
struct CollLayer;
struct CubeMapLayer;
struct MapLightLayer;
struct PathWorld;
struct PathEngineLayer;
struct Props;
struct Sight;
struct Terrain;
struct Environment;
struct MapOverlaySet;
struct Occluders;
struct MapShore;
struct SoundLayer;
struct VisData;
struct MapWater;
struct ZnZones;

struct MapObject {
    uint32_t          kind;
    MapParams         params;
    LocLayer*         locations;
    MapMission        mission;
    PathWorld*        path;
    PathEngineLayer*  pathEngine;
    Props*            props;
    Sight*            sight;
    Terrain*          terrain;
    CollLayer*        collision;
    uint32_t          mapId;
    uint32_t          frame;
    float             lastEye[3];
    float             lastTarget[3];
    float             lastUp[3];
    uint32_t          cinematic;
    uint32_t          updateFlags;   // bit 0 updated since load or render view; bit 1 presented once
    CubeMapLayer*     cubeMaps;
    uint32_t          pathTexture;
    Environment*      environment;
    MapLightLayer*    light;
    MapOverlaySet*    overlays;
    uint32_t          drawFlags;     // bit 0 draw overlays; bit 1 water visible this frame
    Array<Handle>     reflection{64};
    Occluders*        occluders;
    MapShore*         shore;
    SoundLayer*       sound;
    VisData*          visData;
    MapWater*         water;
    ZnZones*          zones;
};
