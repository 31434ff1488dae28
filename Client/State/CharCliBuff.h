// The buff store: the lasting skill effects each agent maintains on others
// (source buffs) and those lying on it (target buffs), by server buff id.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/ChCliKeyed.h"
#include "Client/State/CharCli.h"

struct CharCliBuffSource {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;  // key
    uint32_t target;
};
static_assert(sizeof(CharCliBuffSource) == 16);

struct CharCliBuffTarget {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;  // key
    uint32_t source;    // 0 for timed buffs
    uint32_t duration;  // 0 for untimed buffs
    uint32_t start;     // local clock ms; 0 for untimed buffs
};
static_assert(sizeof(CharCliBuffTarget) == 24);

struct CharCliBuffAgent {
    AgentId                        agent;
    std::vector<CharCliBuffSource> sources;  // sorted by buff id
    std::vector<CharCliBuffTarget> targets;  // sorted by buff id
};

// Sorted by agent id; an agent's record stays when its lists empty.
struct CharCliBuffStore {
    CharCliKeyed<CharCliBuffAgent> agents;
};

void BuffSourceAdd(AgentId target, AgentId agent, uint32_t skill, uint32_t value, uint32_t buffId);
void BuffSourceRemove(AgentId agent, uint32_t buffId);
void BuffTargetAdd(AgentId agent, AgentId source, uint32_t skill, uint32_t value, uint32_t buffId);
void BuffTargetAddTimed(AgentId agent, uint32_t skill, uint32_t value, uint32_t buffId, uint32_t duration);
void BuffTargetExtendTimed(AgentId agent, uint32_t value, uint32_t buffId, uint32_t duration);
void BuffTargetRemove(AgentId agent, uint32_t buffId);
void CharCliBuffRemoveAgent(AgentId agent);
const CharCliBuffSource* CharCliBuffSourceEnum(AgentId agent, uint32_t* cursor);
const CharCliBuffTarget* CharCliBuffTargetEnum(AgentId agent, uint32_t* cursor);
void CharCliBuffStoreClear();

// The screen's names of the two lists: the next buff on an agent (the
// effect monitor's records) and the next buff it maintains on others, by
// an iterator from 0; null at the end.
const CharCliBuffTarget* CharCliEnumAgentEffects(AgentId agent, uint32_t* iterator);
const CharCliBuffSource* CharCliEnumAgentMaintained(AgentId agent, uint32_t* iterator);
// A timed buff's duration word carries its seconds as a float; 0 for an
// untimed buff.
float CharCliBuffDurationSeconds(uint32_t durationWord);
void CharCliBuffMsgRegister(uint32_t channel);
