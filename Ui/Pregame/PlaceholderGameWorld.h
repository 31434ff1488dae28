// Placeholder of what the Game frame and the character summary use of the
// game constants' mission table, until that table exists: every map 0..876
// has an all-zero record unless a test gives it one. Asking for a map id
// above 876 is a caller error, as in the table it stands for.
#pragma once
#include <cstdint>

struct MissionDef {
    uint32_t region;
    uint32_t flags;    // 0x400: the map never becomes a character's stored location
    uint32_t mapType;  // 2 explorable; 19 a map kind with a fixed district; 21 never a start
    uint32_t nameTextId;
};

enum : uint32_t {
    MISSION_MAP_COUNT = 877,  // map ids 0..876; 877 means none
    MISSION_FLAG_NO_STORED_LOCATION = 0x400,
};

const MissionDef* ConstMissionGet(uint32_t mapId);
void ConstMissionPlaceholderSet(uint32_t mapId, const MissionDef& def);
void ConstMissionPlaceholderReset();
