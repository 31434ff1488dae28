/*
 * Reads the mission chunk of a map into its mission data and answers queries about the installed
 * map. The chunk holds a signature, a version byte, the loading camera, two lists of markers and
 * one list of plain points, read strictly in that order. All three lists use the same entry type,
 * so callers pick one by number. A map made without a chunk gets empty lists and a default camera.
 */
#include "Engine/Map/MapMission.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"

namespace {

const char kSource[] = "MapMission";

struct Reader {
    const uint8_t* p;
    uint32_t left;
    // Either all n bytes are taken or nothing moves, so p and left stay in step after a refusal.
    bool Take(void* dst, uint32_t n) {
        if (left < n) return false;
        std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
};

constexpr uint32_t kMarkerRecord = 13;
constexpr uint32_t kPointRecord = 8;

// A count and its records, appended to the list: the records' bytes are
// checked to lie in the payload before any is read.
bool ReadMarkers(Reader* r, Array<MapMissionEntry>* list) {
    uint16_t count;
    if (!r->Take(&count, 2) || r->left / kMarkerRecord < count) return false;
    MapMissionEntry* out = ArrayAppend(list, count);
    for (uint32_t i = 0; i < count; ++i, r->p += kMarkerRecord) {
        int32_t x, y;
        uint32_t word;
        std::memcpy(&x, r->p, 4);
        std::memcpy(&y, r->p + 4, 4);
        std::memcpy(&word, r->p + 9, 4);
        // The heading byte becomes radians: 127 gives about pi and -127 about minus pi.
        out[i] = MapMissionEntry{float(x), float(y), float(int8_t(r->p[8])) * kMapMissionHeadingScale, word};
    }
    r->left -= count * kMarkerRecord;
    return true;
}

bool ReadPoints(Reader* r, Array<MapMissionEntry>* list) {
    uint16_t count;
    if (!r->Take(&count, 2) || r->left / kPointRecord < count) return false;
    MapMissionEntry* out = ArrayAppend(list, count);
    for (uint32_t i = 0; i < count; ++i, r->p += kPointRecord) {
        float xy[2];
        std::memcpy(xy, r->p, 8);
        // Points carry floats and no heading or word, so both are zero.
        out[i] = MapMissionEntry{xy[0], xy[1], 0, 0};
    }
    r->left -= count * kPointRecord;
    return true;
}

const MapMission& Installed() {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map, kSource, __LINE__);
    return map->mission;
}

}  // namespace

void MapMissionClear(MapMission* mission) {
    for (auto& list : mission->lists) ArrayTruncate(&list, 0);
}

void MapMissionSetDefault(MapMission* mission) {
    MapMissionClear(mission);
    // Negative z is up, so the camera hangs 7000 units above the origin and looks almost straight
    // down.
    const float eye[3] = {0, 0, -7000}, target[3] = {0, 1, 0};
    std::memcpy(mission->eye, eye, sizeof eye);
    std::memcpy(mission->target, target, sizeof target);
}

// A null payload is read as zero bytes and fails at the signature. The camera is overwritten
// before the lists are checked.
bool MapMissionLoad(MapMission* mission, uint32_t size, const void* payload) {
    Reader r{static_cast<const uint8_t*>(payload), payload ? size : 0};
    uint32_t signature;
    uint8_t version;
    if (!r.Take(&signature, 4) || !r.Take(&version, 1)) return false;
    if (signature != kMapMissionSignature || version != kMapMissionVersion) return false;
    if (!r.Take(mission->eye, 12) || !r.Take(mission->target, 12)) return false;
    return ReadMarkers(&r, &mission->lists[0]) && ReadMarkers(&r, &mission->lists[1]) &&
           ReadPoints(&r, &mission->lists[2]);
}

// Asserts without an installed map, unlike the two entry queries below.
void MapGetLoadingCamera(float eye[3], float target[3]) {
    const MapMission& m = Installed();
    std::memcpy(eye, m.eye, sizeof m.eye);
    std::memcpy(target, m.target, sizeof m.target);
}

// The pointer leads into the map's own list and must not be kept beyond the map. An index past the
// end gives null, but a list number above 2 asserts.
const MapMissionEntry* MapGetMissionEntry(uint32_t list, uint32_t index) {
    ASSERT_AT(list <= 2, kSource, __LINE__);
    MapObject* map = MapGetInstalled();
    if (!map || index >= map->mission.lists[list].count) return nullptr;
    return &map->mission.lists[list][index];
}

uint32_t MapGetMissionEntryCount(uint32_t list) {
    ASSERT_AT(list <= 2, kSource, __LINE__);
    MapObject* map = MapGetInstalled();
    return map ? map->mission.lists[list].count : 0;
}

MAP_LAYER_DEFAULT(MapMissionDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    MapMissionSetDefault(&map->mission);
}

MAP_LAYER_IMPORT(MapMissionImport) {
    (void)name, (void)kind, (void)deps, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    // A failed load leaves partly filled lists; the container frees the map.
    return MapMissionLoad(&map->mission, size, payload);
}
