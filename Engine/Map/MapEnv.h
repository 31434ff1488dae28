// The map object's side of its environment: the layer's operations in the
// chunk table (MapLayers.h) and the calls the frame, the draw and the
// facade make into it (MapEnv.cpp).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Env/EnvLight.h"

struct MapObject;

// The environment's light block as the map hands it out (20 bytes).
struct MapEnvLight : EnvLightBlock {};
static_assert(sizeof(MapEnvLight) == 20);

void     EnvUpdate(MapObject* map, float dt, const Vec3& target, const Vec3& direction);
float    EnvGetWaterLevel(MapObject* map);
void     EnvGetLight(MapObject* map, MapEnvLight* light, Vec3* direction);
float    EnvGetFogDistance(MapObject* map);
uint32_t EnvGetFogColor(MapObject* map);
float    EnvGetWindSway(MapObject* map);
bool     EnvWantsReflection(MapObject* map, uint32_t* reflectFlags);
void     EnvDraw(MapObject* map, uint32_t pass, Array<Handle>* list);
void     EnvSelectLightZone(MapObject* map, uint32_t zone);
void     EnvSetFogScale(MapObject* map, float scale);
void     EnvGetDefaultLight(MapObject* map, MapEnvLight* light);
uint32_t EnvGetWaterKind(MapObject* map);
void     EnvFade(MapObject* map, uint32_t fromTag, uint32_t toTag, float seconds);
void     EnvBeginFireworks(MapObject* map, const char16_t* const particles[4], const char16_t* skyTexture,
                           const char16_t* sound, uint32_t scheme);
void     EnvEndFireworks(MapObject* map);
