// Records the sound calls the map makes while it lives, in place of the
// sound system.
#pragma once
#include <vector>

#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapSound.h"

struct MapSoundCall {
    char     what;    // 'A' stop all, 'L' listener, 'U' sound frame
    uint32_t fadeMs;  // stop all
    Vec3     position, forward;  // listener
};

class MapSoundRecorder {
public:
    MapSoundRecorder() {
        Calls().clear();
        MapSound().stopAll = [](uint32_t fadeMs) { Calls().push_back({'A', fadeMs, {}, {}}); };
        MapSound().setListener = [](const Vec3& p, const Vec3& f) { Calls().push_back({'L', 0, p, f}); };
        MapSound().update = [] { Calls().push_back({'U', 0, {}, {}}); };
    }
    ~MapSoundRecorder() { MapSoundRestoreDefaults(); }
    MapSoundRecorder(const MapSoundRecorder&) = delete;
    MapSoundRecorder& operator=(const MapSoundRecorder&) = delete;

    static std::vector<MapSoundCall>& Calls() {
        static std::vector<MapSoundCall> calls;
        return calls;
    }
};
