/*
 * Works out where maps lie on the world map and what may be shown or chosen there. The answers
 * combine the constant mission table with client state: instance type, current continent, visited
 * maps, active quest and chapters. Nothing is cached, so each call reflects the state at that
 * moment. MISSION_MAP_COUNT doubles as the "no map" id, so ids are checked against it before a
 * table lookup.
 */
#include "Ui/Map/GmMapHelpers.h"

#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

namespace {
bool AnySet(const uint32_t r[4]) { return r[0] || r[1] || r[2] || r[3]; }
void Copy(const uint32_t from[4], uint32_t to[4]) {
    for (int i = 0; i < 4; ++i) to[i] = from[i];
}
}  // namespace

void GmMapGetMapRect(uint32_t mapId, uint32_t rect[4]) {
    const uint32_t none[4] = {0, 0, 0, 0};
    if (mapId >= MISSION_MAP_COUNT) return Copy(none, rect);
    const MissionDef* m = ConstMissionGet(mapId);
    const uint32_t*   first = MsCliGetInstanceType() != 0 ? m->explorableRect : m->outpostRect;
    // Whichever rectangle was not preferred becomes the fallback, used when the first is all zero.
    // If both are, the result is zeros too.
    const uint32_t*   second = first == m->explorableRect ? m->outpostRect : m->explorableRect;
    Copy(AnySet(first) ? first : second, rect);
}

// Game y grows upwards and map y downwards, hence e[3] - gy. With extents {0, 0, 9600, 9600} and a
// rectangle at left 100, top 200, the game point (960, 8640) becomes (110, 210).
GmMapPoint GmMapWorldToMapIn(const uint32_t r[4], const float e[4], float gx, float gy) {
    if (!(r[0] < r[2] && r[1] < r[3])) return {float(r[0]), float(r[1])};
    return {(gx - e[0]) / 96 + float(r[0]), (e[3] - gy) / 96 + float(r[1])};
}

GmMapPoint GmMapWorldToMap(const uint32_t r[4], float gx, float gy) {
    float e[4];
    MapGetExtents(e);
    return GmMapWorldToMapIn(r, e, gx, gy);
}

GmMapPoint GmMapGetLocationPos(const uint32_t current[4], uint32_t mapId) {
    // The current rectangle is only tested for being non-empty; its position does not enter the
    // result.
    if (mapId >= MISSION_MAP_COUNT || !(current[0] < current[2] && current[1] < current[3])) return GmMapUnsetPoint();
    const MissionDef* m = ConstMissionGet(mapId);
    if (m->continent != MsCliGetMapContinent()) return GmMapUnsetPoint();
    // A point given in the table wins over the rectangle and is raised by 35 units: {400, 300}
    // gives (400, 265).
    if (m->mapPoint[0] || m->mapPoint[1]) return {float(m->mapPoint[0]), float(m->mapPoint[1]) - 35};
    uint32_t r[4];
    GmMapGetMapRect(mapId, r);
    if (!AnySet(r)) return GmMapUnsetPoint();
    return {float((r[0] + r[2]) >> 1), float((r[1] + r[3]) >> 1)};
}

uint32_t GmMapGetActiveQuestMap() {
    uint32_t quest = 0, point[4] = {0, 0, 0, 0}, map = MISSION_MAP_COUNT;
    if (!CharCliQuestGetActive(&quest, point, &map)) return MISSION_MAP_COUNT;
    return map;
}

namespace {
constexpr uint32_t kNone = MISSION_MAP_COUNT;
constexpr uint32_t kFlagHidden = 0x20, kFlagAlwaysKnown = 0x10000, kFlagPartOfParent = 0x8000000;
constexpr uint32_t kFlagNoTrail = 0x40000;
constexpr uint32_t kChapters = 6, kLastRow = 8, kPvpOnlyRow = 3, kFarPort = 857;

// One bit per map id, 32 to a word: map 857 is bit 25 of word 26. A map past the end of the list
// counts as not visited.
bool Visited(uint32_t mapId) {
    const std::vector<uint32_t>& bits = CharCliGetVisitedMapBits();
    const uint32_t               word = mapId >> 5;
    return word < bits.size() && (bits[word] >> (mapId & 31) & 1) != 0;
}

uint32_t EntryPort(uint32_t chapter) { return ConstMissionGetEntryPort(chapter)->mapId; }
}  // namespace

uint32_t GmMapGetLocationFlags(uint32_t mapId) {
    if (mapId >= kNone) return 0;
    const MissionDef* m = ConstMissionGet(mapId);
    uint32_t          id = mapId;
    if (m->flags & kFlagPartOfParent) {
        // The game constants name a parent for every part of a map.
        ASSERT(m->parentMap < kNone);
        id = m->parentMap;
        m = ConstMissionGet(id);
    }
    // The type, flags and visited state are the parent's for a part of a map. The type sets what
    // can be shown at all; being hidden then takes it away. A visited map of type 2 gives the name
    // alone, even without a map point.
    bool travel = true, tag = true, name = true, checkPoint = true;
    switch (m->mapType) {
    case 2: travel = false, tag = false, checkPoint = false; break;
    case 14: travel = false, tag = false, name = false, checkPoint = false; break;
    case 17:
    case 18: travel = false, name = false; break;
    default: break;
    }
    const bool hidden = (m->flags & kFlagHidden) || (!(m->flags & kFlagAlwaysKnown) && !Visited(id)) ||
                        (checkPoint && m->mapPoint[0] == 0 && m->mapPoint[1] == 0);
    uint32_t flags = 0;
    if (travel && !hidden) flags |= GM_MAP_LOCATION_TRAVEL;
    if (tag && !hidden) flags |= GM_MAP_LOCATION_TAG;
    // The active quest's map keeps its name while hidden, unless its type shows no name.
    if (name && (!hidden || id == GmMapGetActiveQuestMap())) flags |= GM_MAP_LOCATION_NAME;
    return flags;
}

uint32_t GmMapFactionTint(uint32_t faction) {
    switch (faction) {
    case 0: return 1;
    case 1: return 2;
    default: return 5;
    }
}

void GmMapGetEntryPorts(uint32_t row, std::vector<uint32_t>* ports) {
    ports->clear();
    if (row > kLastRow) {
        LogMsgA(LOG_LEVEL_ERROR, "World map: continent row %u is past the world table; no entry ports", row);
        return;
    }
    if (MsCliIsObserving()) return;
    const uint32_t first = EntryPort(0);
    if (!CharCliIsPvpCharacter()) {
        // Bit 0 is cleared because the first chapter's port is added separately, after the others.
        const uint32_t chapters = MsCliGetChapterMask() & ~1u;
        for (int n = int(kChapters) - 1; n >= 0; --n) {
            if (!(chapters >> n & 1)) continue;
            const uint32_t port = EntryPort(uint32_t(n));
            if (port != kNone && Visited(port)) ports->push_back(port);
        }
        // Added without a visited test, but only when some other chapter's port was reached.
        if (!ports->empty() && first != kNone) ports->push_back(first);
    } else if (row != kPvpOnlyRow && first != kNone) {
        ports->push_back(first);
    }
    if (!Visited(kFarPort)) return;
    const uint32_t farRow = ConstMissionGet(kFarPort)->continent;
    // The loop must end right after the push, which may move the vector's storage and invalidate
    // its iterators.
    for (uint32_t port : *ports)
        if (port < kNone && ConstMissionGet(port)->continent == farRow) {
            ports->push_back(kFarPort);
            return;
        }
}

bool GmMapShowTrail(uint32_t instanceType, uint32_t mapFlags) {
    return instanceType != 0 && !(mapFlags & kFlagNoTrail);
}
