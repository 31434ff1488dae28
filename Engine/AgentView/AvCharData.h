// Character data records: one per agent id, kept whether or not the agent
// has a view (the pending data) and outliving the views. Each carries the
// two meters (energy and health) with their regeneration rates.
#pragma once
#include <cstdint>

namespace IAgentView {

struct CMeter {
    float    rateA = 0, rateB = 0;
    float    valueA = 1.0f, valueB = 1.0f;  // fractions of the maximum
    uint32_t maximum = 0;
};

struct CCharData {
    uint16_t guildIndex = 0;
    uint8_t  primaryProfession = 0;
    uint8_t  secondaryProfession = 0;
    uint8_t  level = 255;
    uint8_t  teamIndex = 0;
    uint8_t  poseIndex = 0;
    CMeter   meters[2];  // 0 energy, 1 health
    uint32_t stateFlags = 0;
};

}  // namespace IAgentView

enum : uint32_t {
    AV_MSG_CHAR_STATE = 0x10000009,
    AV_MSG_CHAR_LEVEL = 0x10000014,
    AV_MSG_CHAR_PROFESSIONS = 0x1000001D,
    AV_CHAR_STATE_DEAD = 0x10,
    AV_CHAR_STATE_SHOWN_MASK = 0x80008892,
};

struct CharDataMeterInfo {
    float    fraction;
    uint32_t maximum;
    float    rate;
    float    valueA;
    uint32_t stateFlags;
};

// The record of an agent, created when missing; null (and logged) for an id
// outside the agent world's id space.
IAgentView::CCharData* CharDataGet(uint32_t agent);
void     CharDataReset(uint32_t agent);
uint32_t CharDataGetLevel(uint32_t agent);
uint32_t CharDataGetProfession(uint32_t agent, uint32_t which);
int      CharDataExists(uint32_t agent);
uint32_t CharDataGetStateFlags(uint32_t agent);
void     CharDataGetMeter(uint32_t agent, uint32_t meter, CharDataMeterInfo* out);
uint32_t CharDataTableCount();

void  CharDataSetGuild(uint32_t agent, uint32_t guild);
void  CharDataSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary);
void  CharDataSetLevel(uint32_t agent, uint32_t level);
void  CharDataSetTeam(uint32_t agent, uint32_t team);
void  CharDataSetPose(uint32_t agent, uint32_t pose);
void  CharDataSetStateFlags(uint32_t agent, uint32_t flags);
void  CharDataUpdateStateFlags(uint32_t agent, uint32_t flags);
void  CharDataSetMeterA(uint32_t agent, uint32_t meter, float value, float rate);
void  CharDataSetMeterB(uint32_t agent, uint32_t meter, float value);
void  CharDataSetMeterRate(uint32_t agent, uint32_t meter, float rate);
void  CharDataSetMeterMax(uint32_t agent, uint32_t meter, uint32_t maximum);
// The meter changes return the change actually applied.
float CharDataChangeHealth(uint32_t agent, float delta, uint32_t changeFlags);
float CharDataChangeMeter(uint32_t agent, uint32_t meter, float delta, uint32_t changeFlags);
float CharDataChangeEnergy(uint32_t agent, float delta);

void CharDataAdvanceAll(float elapsed);
void CharDataDestroyAll();

// Meter arithmetic shared with the character views.
float CharDataClampedSum(float value, float delta, float* applied);
void  CharDataMeterAdvance(IAgentView::CMeter* m, float elapsed);
void  CharDataMeterChangeMax(IAgentView::CMeter* m, uint32_t newMax, uint32_t stateFlags);
