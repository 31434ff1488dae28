// Skill bars (eight slots per agent with adrenaline, recharge, disabled and
// active state, and the uses requested but not yet finished) and the
// unlocked skills of the current character.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/ChCliKeyed.h"
#include "Client/State/CharCli.h"

struct CharCliSkillSlot {
    uint32_t adrenaline;
    uint32_t shownAdrenaline;
    uint32_t rechargeEnd;  // TimeGetMs tick; 0 ready, 0xFFFFFFFF without end
    uint32_t skill;
    uint32_t copy;
};

struct CharCliSkillPending {
    uint32_t key;  // (skill << 16) + copy
    uint32_t count;
};

// Pending-use keys hold the skill and the copy in 16 bits each.
constexpr uint32_t CHARCLI_SKILL_KEY_MAX = 0xFFFF;

struct CharCliSkillbar {
    AgentId                          agent;
    CharCliSkillSlot                 slots[8];
    uint32_t                         disabled;
    std::vector<CharCliSkillPending> pending;  // sorted by key
    uint32_t                         active;   // 8 = none
};

struct CharCliSkillBarStore {
    CharCliKeyed<CharCliSkillbar> bars;  // by agent id

    CharCliSkillbar*  Find(AgentId agent);
    void              GetSlotSkill(AgentId agent, uint32_t slot, uint32_t* skill, uint32_t* copy);
    uint32_t          GetShownAdrenaline(AgentId agent, uint32_t slot);
    uint32_t          GetRechargeRemaining(AgentId agent, uint32_t slot);
    int               IsSlotDisabled(AgentId agent, uint32_t slot);
    int               IsSlotPending(AgentId agent, uint32_t slot);
    int               IsActiveSlot(AgentId agent, uint32_t slot);
    CharCliSkillSlot* FindSlot(AgentId agent, uint32_t skill, uint32_t copy, uint32_t* index = nullptr);

    void UseSkillAt(AgentId agent, uint32_t slot, AgentId target);
    void UseSkill(AgentId agent, uint32_t slot);
    void RequestSetSlot(AgentId agent, uint32_t slot, uint32_t skill, uint32_t copy);
    void RequestLoadBar(AgentId agent, uint32_t count, const uint32_t* skills);
    void RequestSwapSlots(AgentId agent, uint32_t a, uint32_t b);

    void SetSlotDisabled(AgentId agent, uint32_t slot, uint32_t value);
    void SetDisabledMask(AgentId agent, uint32_t mask);
    void SetActiveSlot(AgentId agent, uint32_t skill, uint32_t copy);
    void ClearActiveSlot(AgentId agent);
    void AddAdrenaline(AgentId agent, uint32_t amount);
    void ClearAdrenaline(AgentId agent);
    void SetAdrenaline(AgentId agent, uint32_t skill, uint32_t copy, uint32_t value);
    void SpendAdrenaline(AgentId agent, uint32_t skill, uint32_t copy);
    void ShowAdrenaline(AgentId agent);
    void SetSlot(AgentId agent, uint32_t slot, uint32_t skill, uint32_t copy);
    void SetBar(AgentId agent, uint32_t count, const uint32_t* skills, const uint32_t* copies, uint32_t reset);
    void ReplaceSkill(AgentId agent, uint32_t newSkill, uint32_t oldSkill, uint32_t copy);
    // Pending uses; a skill or copy above 0xFFFF is refused with a log line.
    void AddPending(AgentId agent, uint32_t skill, uint32_t copy);
    void RemovePending(AgentId agent, uint32_t skill, uint32_t copy);
    void StartRecharge(AgentId agent, uint32_t skill, uint32_t copy, uint32_t seconds);
    void EndRecharge(AgentId agent, uint32_t skill, uint32_t copy);
    void RechargeIndefinitely(AgentId agent, uint32_t skill, uint32_t copy);
    void StartRechargeSeconds(AgentId agent, uint32_t skill, uint32_t copy, uint32_t total, float seconds);
    void RemoveBar(AgentId agent);
};

struct CharCliSkillCount {
    uint32_t skill;
    uint32_t count;
};

struct CharCliSkillUnlocks {
    std::vector<uint8_t>           block;
    std::vector<uint32_t>          bits;    // no trailing zero word
    std::vector<CharCliSkillCount> counts;  // sorted by skill; counts of 2 or more

    void     SetBlock(uint32_t size, const uint8_t* bytes);
    void     SetBits(uint32_t count, const uint32_t* words);
    void     AddSkill(uint32_t skill, uint32_t count);
    void     SetCount(uint32_t skill, uint32_t count);
    void     RemoveSkill(uint32_t skill);
    void     ReplaceSkill(uint32_t newSkill, uint32_t oldSkill, uint32_t copy);
    uint32_t GetState(uint32_t skill) const;
    int      Next(uint32_t* cursor, uint32_t* skill, uint32_t* count) const;
    void     Clear();
};

// The deferred step that lets the shown adrenaline catch up.
void CharCliShowAdrenalineCallback();
void CharCliSkillBarStoreClear();
void CharCliSkillMsgRegister(uint32_t channel);
// The skill bar messages the client receives (for a server's side of the link).
const MsgRecvEntry* CharCliSkillMsgRecvTable(uint32_t* count);
