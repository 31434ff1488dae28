// The map object's life in the current event context (slot 5 of the context
// slot table): loading from the archive with one re-bloat and a default map
// as the last resort, installation and unloading, and the downloader's entry
// that expands a downloaded client map. Everything runs on the thread of the
// context that owns the slot, without locks.
#pragma once
#include <cstdint>

#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"

constexpr uint32_t kMapContextSlot = 5;
constexpr float    kMapDefaultSize = 6144.0f;

MapObject* MapGetInstalled();
// Destroys the installed map, if any, and installs `map` (or none).
void MapInstall(MapObject* map);
bool MapIsLoaded();
uint32_t MapGetMapId();
void MapSetMapId(uint32_t id);
void MapGetExtents(float rect[4]);

// Loads the named map for kind 0 and installs it; never fails.
bool MapLoad(const char16_t* name, MsProgressFunc report, uintptr_t user);
// Expands a downloaded stripped client map and writes the result to the
// archive entry's second stream.
bool MapBloatFile(uint32_t fileId, const void* image, uint32_t size, Array<uint8_t>* out, MsProgressFunc report,
                  uintptr_t user);
// Stops the sounds (500 ms fade) and installs none.
void MapUnload();

// Whether the context replays a recorded event file. The shell, which owns
// the event records, sets the hook at start-up.
using MapIsPlaybackFn = bool (*)();
void MapSetPlaybackHook(MapIsPlaybackFn hook);
