/*
 * Keeps one data record per agent, holding level, professions, state flags and two meters, in a
 * table of pointers indexed by agent id. Setters go through a lookup that creates the record on
 * first use, while queries use one that doesn't and answer a default instead. Professions, level
 * and state flags are stored first and then broadcast, so a listener reading the record back finds
 * the new value. A meter has two fractions of its maximum, A and B, and the lower is the one
 * shown. Time advances the meters here just for agents without a view.
 */
#include "Engine/AgentView/AvCharData.h"

#include <algorithm>
#include <new>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/Frame.h"

using IAgentView::CCharData;
using IAgentView::CMeter;

namespace {

Array<CCharData*> g_table{64};
Pool              g_pool;
constexpr uint32_t kRecordSize = (sizeof(CCharData) + 7) & ~7u;  // pool records keep pointer alignment

CCharData* Find(uint32_t agent) { return agent < g_table.count ? g_table.data[agent] : nullptr; }

// The message carries a pointer to this local array, so the words last no longer than this call.
// At most four fit; unused ones are sent as 0.
void Broadcast(uint32_t msg, std::initializer_list<uint32_t> words) {
    uint32_t record[4] = {};
    std::copy(words.begin(), words.end(), record);
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(record), 0);
}

// Clears just the B side. That is enough to show an empty meter, since the lower of A and B is
// shown, and A keeps its value and rate.
void KillMeters(CCharData* d) {
    for (CMeter& m : d->meters) m.valueB = 0, m.rateB = 0;
}

float Shown(const CMeter& m) { return std::min(m.valueA, m.valueB); }

}  // namespace

// Null comes back just for an id out of range, so callers must test the result. Growing the table
// moves pointers, not records.
CCharData* CharDataGet(uint32_t agent) {
    // Agent ids come from the server: the table never grows past the agent
    // world's id space.
    if (agent > AG_MAX_AGENT_ID) {
        LogMsgA(LOG_LEVEL_ERROR, "Character data: agent id %u is beyond the agent id space; refused", agent);
        return nullptr;
    }
    if (g_table.count <= agent) {
        uint32_t old = g_table.count;
        ArrayAppend(&g_table, agent + 1 - old);
        // Null marks a slot without a record, both here and in Find. With 10 slots and agent 12,
        // slots 10 to 12 are added and cleared.
        for (uint32_t i = old; i < g_table.count; ++i) g_table.data[i] = nullptr;
    }
    if (!g_table.data[agent])
        g_table.data[agent] = new (PoolAlloc(&g_pool, kRecordSize, "IAgentView::CCharData")) CCharData();
    return g_table.data[agent];
}

void CharDataReset(uint32_t agent) {
    CCharData* d = CharDataGet(agent);
    if (!d) return;
    // The pose outlives the reset; everything else returns to its default.
    uint8_t pose = d->poseIndex;
    *d = CCharData();
    d->poseIndex = pose;
}

uint32_t CharDataGetLevel(uint32_t agent) {
    CCharData* d = Find(agent);
    return d ? d->level : 255;
}

uint32_t CharDataGetProfession(uint32_t agent, uint32_t which) {
    CCharData* d = Find(agent);
    if (!d) return 0;
    return which == 0 ? d->primaryProfession : d->secondaryProfession;
}

int CharDataExists(uint32_t agent) {
    CCharData* d = Find(agent);
    // A record alone doesn't count: level 255 means no level is known yet.
    return d && d->level != 255;
}

uint32_t CharDataGetStateFlags(uint32_t agent) {
    CCharData* d = Find(agent);
    return d ? d->stateFlags : 0;
}

void CharDataGetMeter(uint32_t agent, uint32_t meter, CharDataMeterInfo* out) {
    ASSERT(meter < 2);
    CCharData* d = Find(agent);
    // Without a record the meter reads as full, with maximum, rate and flags 0.
    if (!d) {
        *out = {1.0f, 0, 0, 0, 0};
        return;
    }
    const CMeter& m = d->meters[meter];
    bool dead = d->stateFlags & AV_CHAR_STATE_DEAD;
    *out = {dead ? 0.0f : std::clamp(Shown(m), 0.0f, 1.0f), m.maximum, dead ? 0.0f : m.rateB,
            std::max(m.valueA, 0.0f), d->stateFlags};
}

uint32_t CharDataTableCount() { return g_table.count; }

void CharDataSetGuild(uint32_t agent, uint32_t guild) {
    if (CCharData* d = CharDataGet(agent)) d->guildIndex = uint16_t(guild);
}

void CharDataSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary) {
    CCharData* d = CharDataGet(agent);
    if (!d) return;
    d->primaryProfession = uint8_t(primary);
    d->secondaryProfession = uint8_t(secondary);
    Broadcast(AV_MSG_CHAR_PROFESSIONS, {agent, primary, secondary});
}

void CharDataSetLevel(uint32_t agent, uint32_t level) {
    CCharData* d = CharDataGet(agent);
    if (!d) return;
    d->level = uint8_t(level);
    Broadcast(AV_MSG_CHAR_LEVEL, {agent, level});
}

void CharDataSetTeam(uint32_t agent, uint32_t team) {
    if (CCharData* d = CharDataGet(agent)) d->teamIndex = uint8_t(team);
}

void CharDataSetPose(uint32_t agent, uint32_t pose) {
    if (CCharData* d = CharDataGet(agent)) d->poseIndex = uint8_t(pose);
}

void CharDataSetStateFlags(uint32_t agent, uint32_t flags) {
    CCharData* d = CharDataGet(agent);
    if (!d) return;
    d->stateFlags = flags;
    if (flags & AV_CHAR_STATE_DEAD) KillMeters(d);
    // The third word says which bits to look at: here all shown bits, changed or not, unlike
    // CharDataUpdateStateFlags.
    Broadcast(AV_MSG_CHAR_STATE, {agent, flags & AV_CHAR_STATE_SHOWN_MASK, AV_CHAR_STATE_SHOWN_MASK});
}

void CharDataUpdateStateFlags(uint32_t agent, uint32_t flags) {
    CCharData* d = CharDataGet(agent);
    if (!d) return;
    uint32_t changed = d->stateFlags ^ flags;
    d->stateFlags = flags;
    // Only a newly set dead bit empties the meters. Old flags 0110 and new 0011 give changed 0101,
    // of which 0001 is newly set.
    if ((changed & flags) & AV_CHAR_STATE_DEAD) KillMeters(d);
    if (changed & AV_CHAR_STATE_SHOWN_MASK)
        Broadcast(AV_MSG_CHAR_STATE, {agent, flags & AV_CHAR_STATE_SHOWN_MASK, changed & AV_CHAR_STATE_SHOWN_MASK});
}

void CharDataSetMeterA(uint32_t agent, uint32_t meter, float value, float rate) {
    ASSERT(meter < 2);
    if (CCharData* d = CharDataGet(agent)) d->meters[meter].valueA = value, d->meters[meter].rateA = rate;
}

void CharDataSetMeterB(uint32_t agent, uint32_t meter, float value) {
    ASSERT(meter < 2);
    if (CCharData* d = CharDataGet(agent)) d->meters[meter].valueB = value;
}

void CharDataSetMeterRate(uint32_t agent, uint32_t meter, float rate) {
    ASSERT(meter < 2);
    if (CCharData* d = CharDataGet(agent)) d->meters[meter].rateB = rate;
}

void CharDataSetMeterMax(uint32_t agent, uint32_t meter, uint32_t maximum) {
    ASSERT(meter < 2);
    if (CCharData* d = CharDataGet(agent)) d->meters[meter].maximum = maximum;
}

float CharDataChangeMeter(uint32_t agent, uint32_t meter, float delta, uint32_t changeFlags) {
    ASSERT(meter < 2);
    CCharData* d = CharDataGet(agent);
    if (!d || (changeFlags & 0x1)) return 0.0f;
    float applied;
    CMeter& m = d->meters[meter];
    // The change starts from the shown value, not from B: with A 0.6, B 0.9 and delta -0.2, B
    // becomes 0.4. The caller gets the part that survived clamping.
    m.valueB = CharDataClampedSum(Shown(m), delta, &applied);
    return applied;
}

float CharDataChangeHealth(uint32_t agent, float delta, uint32_t changeFlags) {
    CCharData* d = CharDataGet(agent);
    // The bit that suppresses the change is 0x2 here, but 0x1 in CharDataChangeMeter.
    if (!d || (changeFlags & 0x2)) return 0.0f;
    float applied;
    CMeter& m = d->meters[1];
    m.valueB = CharDataClampedSum(Shown(m), delta, &applied);
    return applied;
}

float CharDataChangeEnergy(uint32_t agent, float delta) {
    CCharData* d = CharDataGet(agent);
    if (!d) return 0.0f;
    float applied;
    CMeter& m = d->meters[0];
    m.valueB = CharDataClampedSum(Shown(m), delta, &applied);
    return applied;
}

void CharDataAdvanceAll(float elapsed) {
    // A character view keeps its own copy of the meters and advances it.
    for (uint32_t i = 1; i < g_table.count; ++i)
        if (CCharData* d = g_table.data[i]; d && !AvViewGet(i))
            for (CMeter& m : d->meters) CharDataMeterAdvance(&m, elapsed);
}

void CharDataDestroyAll() {
    // Records are built in pool memory with placement new, so their destructors must be run by
    // hand before the table and pool go.
    for (uint32_t i = 0; i < g_table.count; ++i)
        if (CCharData* d = g_table.data[i]) d->~CCharData();
    ArrayDestroy(&g_table);
    PoolDestroy(&g_pool);
    g_pool = Pool{};
}

float CharDataClampedSum(float v, float d, float* applied) {
    float s = v + d;
    // The floor is 0, or v itself when v is already negative: such a value can rise but not sink
    // further. 0.3 - 0.5 gives 0 with -0.3 applied; -0.2 - 0.1 stays -0.2 with 0 applied.
    float r = s > 1.0f ? 1.0f : std::max(s, std::min(v, 0.0f));
    if (applied) *applied = r - v;
    return r;
}

void CharDataMeterAdvance(CMeter* m, float t) {
    // A value whose rate is 0 is left exactly as stored, not even clamped.
    if (m->rateB != 0) m->valueB = CharDataClampedSum(m->valueB, m->rateB * t, nullptr);
    if (m->rateA != 0) m->valueA = CharDataClampedSum(m->valueA, m->rateA * t, nullptr);
}

void CharDataMeterChangeMax(CMeter* m, uint32_t newMax, uint32_t stateFlags) {
    uint32_t oldMax = m->maximum;
    if (newMax == 0) {
        *m = CMeter();
    } else if (oldMax == 0 || (stateFlags & AV_CHAR_STATE_DEAD)) {
        m->maximum = newMax;
    } else {
        float m0 = float(oldMax), m1 = float(newMax);
        auto rescale = [&](float* value, float* rate) {
            // Works in points: a change of maximum adds or removes the same number of points,
            // capped at the new maximum when growing. From 100 to 150, 0.5 becomes 100/150; from
            // 100 to 80 it becomes 30/80. Shrinking can go below 0: 0.1 becomes -10/80. The rate
            // is scaled to keep the same points per unit of time.
            float e = m0 * *value;
            *value = m1 > m0 ? (e + std::min(m1 - m0, m1 - e)) / m1 : (e + m1 - m0) / m1;
            *rate *= m0 / m1;
        };
        rescale(&m->valueB, &m->rateB);
        rescale(&m->valueA, &m->rateA);
        m->maximum = newMax;
    }
    // Comes last so that it overrides every branch above, including the reset and the dead case.
    if (MsCliGetInstanceType() == 0) m->valueB = 1.0f;
}
