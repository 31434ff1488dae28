// Placeholder for the per-frame and switch calls the map object makes into
// the layers that later work builds (see PlaceholderLayers.cpp). Each call
// does the least its caller needs (the empty layers draw nothing, see no
// water and hold no light) and is recorded by name while a test asks, so the
// order of the layers in a frame can be checked. Each layer's own module
// replaces its part of this file.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct MapObject;

// The environment's light block (20 bytes) and the main light direction.
struct MapEnvLight {
    uint8_t ambient[4];
    uint8_t diffuse[4];
    uint8_t shadow[4];
    float   intensity;
    float   shadowIntensity;
};
static_assert(sizeof(MapEnvLight) == 20);


// Sound layer, environment, water, shore.
void  SoundLayerUpdate(MapObject* map, const Vec3& listener);
void  SoundLayerSetChannels(MapObject* map, bool exclusive, bool blended);
void  EnvUpdate(MapObject* map, float dt, const Vec3& target, const Vec3& direction);
float EnvGetWaterLevel(MapObject* map);
float WaterGetHeight(MapObject* map);
void  EnvGetLight(MapObject* map, MapEnvLight* light, Vec3* direction);
float EnvGetFogDistance(MapObject* map);
uint32_t EnvGetFogColor(MapObject* map);
float EnvGetWindSway(MapObject* map);
bool  EnvWantsReflection(MapObject* map, uint32_t* reflectFlags);
void  EnvDraw(MapObject* map, uint32_t pass, Array<Handle>* list);
void  EnvSelectLightZone(MapObject* map, uint32_t zone);
void  EnvSetFogScale(MapObject* map, float scale);
void  ShoreUpdate(MapObject* map, const Vec3& eye, float dt, float waterHeight);
void  ShoreSetLight(MapObject* map, const MapEnvLight& light, const Vec3& direction);
void  ShoreAppendModels(MapObject* map, Array<Handle>* list);
void  WaterAppendModel(MapObject* map, Array<Handle>* list);
void  WaterRenderReflection(MapObject* map, Array<Handle>* list);

// Terrain.
void TrnTexSetLightConstants(MapObject* map, const MapEnvLight& light, const Vec3& direction);

// Props, zones, occluders, overlays, path.
void PropsUpdate(MapObject* map, const Vec3& eye, const Vec3& target, float fogDistance);
void PropsDraw(MapObject* map, uint32_t pass, float dt, uint32_t frame, Array<Handle>* list, Array<Handle>* second);
void PropsSetOcclusionFade(bool on);
void PropsSetViewFactor(float factor);
void PropsSetDebugView(MapObject* map, uint32_t view);
void ZonesUpdate(MapObject* map, const Vec3& eye, const Vec3& target);
void ZonesDraw(MapObject* map, uint32_t pass, float dt, float windSway, uint32_t frame, Array<Handle>* list);
void ZonesSetOcclusionFade(bool on);
void ZonesSetQuality(uint32_t quality);
void OccludersGather(MapObject* map, const Vec3& eye, Array<Vec3>* points);
void GrTransSetOccluders(uint32_t count, const Vec3* points);
void OverlaysSetCameraMoved(MapObject* map);
void OverlaysDraw(MapObject* map, float dt);
void PathToggleTexture(MapObject* map);

// Recording, for tests: bounded, off until started.
void PlaceholderLayersRecordStart();
void PlaceholderLayersRecordStop();
const std::vector<const char*>& PlaceholderLayersCalls();
// The water surface altitude and water kind the placeholder answers for
// every map (0 and 0 until a test sets them).
void  PlaceholderLayersSetWater(float height, uint32_t kind);
// The ground's surface code at a path point (0 everywhere until a test sets one).
struct PathPoint;
uint32_t MapGetSurfaceType(const PathPoint& point);
void     PlaceholderLayersSetSurface(uint32_t code);

// Facade forwards to later layers.
void     EnvGetDefaultLight(MapObject* map, MapEnvLight* light);
uint32_t EnvGetWaterKind(MapObject* map);
void     EnvFade(MapObject* map, uint32_t set, float seconds);
void     EnvBeginFireworks(MapObject* map, uint32_t kind);
void     EnvEndFireworks(MapObject* map);
