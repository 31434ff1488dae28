// The sound system's calls the map makes (stop everything at unload, the
// listener and the sound frame at each update), through one table: the
// sound system by default, a recorder in the map's tests.
#pragma once
#include <cstdint>

struct Vec3;

struct MapSoundCalls {
    void (*stopAll)(uint32_t fadeMs);
    void (*setListener)(const Vec3& position, const Vec3& forward);
    void (*update)();
};

// The table in use; a test may replace its entries and must restore them
// with MapSoundRestoreDefaults.
MapSoundCalls& MapSound();
void MapSoundRestoreDefaults();
