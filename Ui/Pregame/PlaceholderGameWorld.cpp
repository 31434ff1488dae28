#include "Ui/Pregame/PlaceholderGameWorld.h"

#include "Base/rtl/Assert.h"

namespace {
MissionDef s_missions[MISSION_MAP_COUNT];
}

const MissionDef* ConstMissionGet(uint32_t mapId) {
    ASSERT(mapId < MISSION_MAP_COUNT);
    return &s_missions[mapId];
}

void ConstMissionPlaceholderSet(uint32_t mapId, const MissionDef& def) {
    ASSERT(mapId < MISSION_MAP_COUNT);
    s_missions[mapId] = def;
}

void ConstMissionPlaceholderReset() {
    for (MissionDef& m : s_missions) m = MissionDef{};
}
