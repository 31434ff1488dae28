// The buff store and its server messages.
#include "Client/State/CharCliBuff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/State/ChCliMsg.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

CharCliKeyed<CharCliBuffAgent>& Agents() { return CharCliGet()->buffs->agents; }

CharCliBuffAgent* FindAgent(AgentId agent) { return Agents().Find(agent); }

// Returns the agent's record and creates an empty one on first use, at the position Lower gives,
// so the keys stay sorted. Paths that only remove or extend call FindAgent instead and so create
// nothing.
CharCliBuffAgent* GetAgent(AgentId agent) {
    auto& a = Agents();
    size_t i = a.Lower(agent);
    if (i < a.size() && a.keys[i] == agent) return &a.items[i];
    return a.InsertAt(i, agent, CharCliBuffAgent{agent, {}, {}});
}

// Serves both the source and the target list, since both entry types have a buffId. The lists must
// be sorted by it.
template <class E>
typename std::vector<E>::iterator LowerBuff(std::vector<E>& list, uint32_t buffId) {
    return std::lower_bound(list.begin(), list.end(), buffId, [](const E& e, uint32_t id) { return e.buffId < id; });
}

template <class E>
E* FindBuff(std::vector<E>& list, uint32_t buffId) {
    auto it = LowerBuff(list, buffId);
    return it != list.end() && it->buffId == buffId ? &*it : nullptr;
}

// Inserts at the sorted position; null when the buff id is present.
template <class E>
E* InsertBuff(std::vector<E>& list, const E& e) {
    auto it = LowerBuff(list, e.buffId);
    if (it != list.end() && it->buffId == e.buffId) return nullptr;
    return &*list.insert(it, e);
}

template <class E>
bool RemoveBuff(std::vector<E>& list, uint32_t buffId) {
    auto it = LowerBuff(list, buffId);
    if (it == list.end() || it->buffId != buffId) return false;
    list.erase(it);
    return true;
}

// The payload points at the entry inside its list, so the pointer holds only until that list or
// the agent's record changes.
template <class E>
void BroadcastAdded(uint32_t n, AgentId agent, const E* entry) {
    struct { AgentId agent; const E* entry; } payload{agent, entry};
    Broadcast(n, payload);
}

}  // namespace

// The first id is the agent the buff lies on, the second the one that maintains it and whose
// record is changed. A buff id already in the list keeps its old entry and nothing is broadcast.
void BuffSourceAdd(AgentId target, AgentId agent, uint32_t skill, uint32_t value, uint32_t buffId) {
    CharCliBuffAgent* a = GetAgent(agent);
    const CharCliBuffSource* e = InsertBuff(a->sources, CharCliBuffSource{skill, value, buffId, target});
    if (!e) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffSourceAdd (agent %d, skill %d): BuffId exists on agent already", (int)agent,
                (int)skill);
        return;
    }
    BroadcastAdded(0x62, agent, e);
}

// Only the buff is removed; the agent's record remains even when its last source goes. Either
// failed lookup is logged and ends the call before the broadcast.
void BuffSourceRemove(AgentId agent, uint32_t buffId) {
    CharCliBuffAgent* a = FindAgent(agent);
    if (!a) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffSourceRemove (agent %d, buffId %d): No BuffState exists for agent", (int)agent,
                (int)buffId);
        return;
    }
    if (!RemoveBuff(a->sources, buffId)) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffSourceRemove (agent %d, buffId %d): BuffId is not on agent", (int)agent,
                (int)buffId);
        return;
    }
    struct { AgentId agent; uint32_t buffId; } payload{agent, buffId};
    Broadcast(0x63, payload);
}

namespace {
// Shared by timed and untimed buffs, so the duplicate check and notification 0x55 are the same for
// both.
void TargetInsert(AgentId agent, const CharCliBuffTarget& t) {
    CharCliBuffAgent* a = GetAgent(agent);
    const CharCliBuffTarget* e = InsertBuff(a->targets, t);
    if (!e) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffTargetAdd (agent %d, skill %d, buffId %d): BuffId exists on agent already",
                (int)agent, (int)t.skill, (int)t.buffId);
        return;
    }
    BroadcastAdded(0x55, agent, e);
}
}  // namespace

void BuffTargetAdd(AgentId agent, AgentId source, uint32_t skill, uint32_t value, uint32_t buffId) {
    TargetInsert(agent, CharCliBuffTarget{skill, value, buffId, source, 0, 0});
}

// The source of 0 is what later lets BuffTargetExtendTimed accept the buff. The start is taken
// from the local clock on arrival.
void BuffTargetAddTimed(AgentId agent, uint32_t skill, uint32_t value, uint32_t buffId, uint32_t duration) {
    TargetInsert(agent, CharCliBuffTarget{skill, value, buffId, 0, duration, TimeGetMs()});
}

void BuffTargetExtendTimed(AgentId agent, uint32_t value, uint32_t buffId, uint32_t duration) {
    CharCliBuffAgent* a = FindAgent(agent);
    if (!a) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): No BuffState exists for agent",
                (int)agent, (int)buffId);
        return;
    }
    CharCliBuffTarget* e = FindBuff(a->targets, buffId);
    if (!e) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): BuffId not found for agent", (int)agent,
                (int)buffId);
        return;
    }
    if (e->source != 0) {
        // Only timed buffs can be extended; the server names an untimed one.
        LogMsgA(LOG_LEVEL_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): buff is not timed, refused", (int)agent,
                (int)buffId);
        return;
    }
    // The new duration replaces the old one and counts from now. A buff of 10 seconds started at
    // 1000 ms and extended at 6000 ms with 8 seconds runs to 14000 ms; the time left over is not
    // added.
    e->duration = duration;
    e->start = TimeGetMs();
    struct { uint32_t buffId, value, duration; } payload{buffId, value, duration};
    Broadcast(0x56, payload);
}

void BuffTargetRemove(AgentId agent, uint32_t buffId) {
    CharCliBuffAgent* a = FindAgent(agent);
    if (!a) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffTargetRemove (agent %d, buffId %d): No BuffState exists for agent", (int)agent,
                (int)buffId);
        return;
    }
    if (!RemoveBuff(a->targets, buffId)) {
        LogMsgA(LOG_LEVEL_ERROR, "BuffTargetRemove (agent %d, buffId %d): BuffId is not on agent", (int)agent,
                (int)buffId);
        return;
    }
    // The bare buff id is the payload here, widened to pointer size, whereas the source removal
    // sends a struct with the agent.
    Broadcast(0x57, (uintptr_t)buffId);
}

// Drops the agent's own record with both lists. Entries in other agents' records that name this
// agent are not touched here.
void CharCliBuffRemoveAgent(AgentId agent) { Agents().Remove(agent); }

// The cursor is an index that starts at 0 and moves on with each entry returned. Removing an entry
// already passed shifts the rest down, so the next call would skip one.
const CharCliBuffSource* CharCliBuffSourceEnum(AgentId agent, uint32_t* cursor) {
    CharCliBuffAgent* a = FindAgent(agent);
    if (!a || *cursor >= a->sources.size()) return nullptr;
    return &a->sources[(*cursor)++];
}

// Works on the target list under the same cursor rules; an agent without a record ends the walk at
// once.
const CharCliBuffTarget* CharCliBuffTargetEnum(AgentId agent, uint32_t* cursor) {
    CharCliBuffAgent* a = FindAgent(agent);
    if (!a || *cursor >= a->targets.size()) return nullptr;
    return &a->targets[(*cursor)++];
}

void CharCliBuffStoreClear() { Agents().Clear(); }

const CharCliBuffTarget* CharCliEnumAgentEffects(AgentId agent, uint32_t* iterator) {
    return CharCliBuffTargetEnum(agent, iterator);
}
const CharCliBuffSource* CharCliEnumAgentMaintained(AgentId agent, uint32_t* iterator) {
    return CharCliBuffSourceEnum(agent, iterator);
}

// The bits are copied, not converted: 0x41200000 gives 10.0 seconds, while a cast would turn the
// integer into a huge number. memcpy also avoids reading an integer through a float pointer, which
// the language does not allow.
float CharCliBuffDurationSeconds(uint32_t durationWord) {
    float seconds;
    std::memcpy(&seconds, &durationWord, sizeof seconds);
    // A word that is no finite non-negative time is no duration.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
}

namespace {

Why Msg63(Rd& r) {
    AgentId target = r.U(), agent = r.U();
    // Declarators are evaluated from left to right, so the fields are read in message order. As
    // arguments of one call, their order would be unspecified.
    uint32_t skill = r.U16(), value = r.U(), buffId = r.U();
    // The bound is checked before the add, because adding can create a record for the agent. The
    // remove and extend messages only look records up and need no such check.
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    BuffSourceAdd(target, agent, skill, value, buffId);
    return nullptr;
}
Why Msg64(Rd& r) {
    AgentId agent = r.U();
    // Returns null even when the removal fails, since BuffSourceRemove logs the reason itself.
    BuffSourceRemove(agent, r.U());
    return nullptr;
}
Why Msg65(Rd& r) {
    AgentId agent = r.U(), source = r.U();
    uint32_t skill = r.U16(), value = r.U(), buffId = r.U();
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    BuffTargetAdd(agent, source, skill, value, buffId);
    return nullptr;
}
Why Msg66(Rd& r) {
    // There is no source field in this message, unlike the untimed one; the duration is passed on
    // as a raw word.
    AgentId agent = r.U();
    uint32_t skill = r.U16(), value = r.U(), buffId = r.U(), duration = r.U();
    if (agent > CHARCLI_MAX_AGENT) return "agent id above the table bound";
    BuffTargetAddTimed(agent, skill, value, buffId, duration);
    return nullptr;
}
Why Msg67(Rd& r) {
    AgentId agent = r.U();
    uint32_t value = r.U(), buffId = r.U(), duration = r.U();
    BuffTargetExtendTimed(agent, value, buffId, duration);
    return nullptr;
}
Why Msg68(Rd& r) {
    AgentId agent = r.U();
    BuffTargetRemove(agent, r.U());
    return nullptr;
}

// The field lists follow the order of the reads in the handlers, with the skill as the one 16-bit
// field.
const uint32_t k63[] = {63, I32, I32, I16, I32, I32};
const uint32_t k64[] = {64, I32, I32};
const uint32_t k65[] = {65, I32, I32, I16, I32, I32};
const uint32_t k66[] = {66, I32, I16, I32, I32, I32};
const uint32_t k67[] = {67, I32, I32, I32, I32};
const uint32_t k68[] = {68, I32, I32};
const MsgRecvEntry kRecv[] = {CHCLI_ENTRY(63, Msg63), CHCLI_ENTRY(64, Msg64), CHCLI_ENTRY(65, Msg65),
                              CHCLI_ENTRY(66, Msg66), CHCLI_ENTRY(67, Msg67), CHCLI_ENTRY(68, Msg68)};

}  // namespace

// The entry count follows from the array, so a new message needs only its field table, its handler
// and a line in kRecv.
void CharCliBuffMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
