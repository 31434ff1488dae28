// The mission data: the loading screen's camera and three lists of marker
// points.
#pragma once
#include <cstdint>

#include "Engine/Map/MapObject.h"

constexpr uint32_t kMapMissionSignature = 0x40010020;
constexpr uint32_t kMapMissionVersion = 10;
constexpr float    kMapMissionHeadingScale = 0.02473695f;  // pi / 127

void MapMissionSetDefault(MapMission* mission);
bool MapMissionLoad(MapMission* mission, uint32_t size, const void* payload);
void MapMissionClear(MapMission* mission);

// The installed map's mission data.
void MapGetLoadingCamera(float eye[3], float target[3]);
const MapMissionEntry* MapGetMissionEntry(uint32_t list, uint32_t index);
uint32_t MapGetMissionEntryCount(uint32_t list);
