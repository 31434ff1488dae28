#include "Ui/Map/GmMapHelpers.h"

#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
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
    const uint32_t*   second = first == m->explorableRect ? m->outpostRect : m->explorableRect;
    Copy(AnySet(first) ? first : second, rect);
}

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
    if (mapId >= MISSION_MAP_COUNT || !(current[0] < current[2] && current[1] < current[3])) return GmMapUnsetPoint();
    const MissionDef* m = ConstMissionGet(mapId);
    if (m->continent != MsCliGetMapContinent()) return GmMapUnsetPoint();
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
