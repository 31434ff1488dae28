// The profession table: primary and secondary profession of every character
// agent the server describes, and the professions it may take as secondary.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/CharCli.h"

constexpr uint32_t CHARCLI_PROFESSION_NONE = 11;

struct CharCliProfessionRecord {
    AgentId  agent;  // key
    uint32_t primary;
    uint32_t secondary;
    uint32_t secondaryBits;
    uint32_t flag;
};

struct CharCliProfessionTable {
    std::vector<CharCliProfessionRecord> records;  // sorted by agent id
};

uint32_t CharCliCharacterGetPrimaryProfession(AgentId agent);
uint32_t CharCliCharacterGetSecondaryProfession(AgentId agent);
uint32_t CharCliCharacterGetProfessionBits(AgentId agent);
uint32_t CharCliCharacterGetProfessionFlag(AgentId agent);
int      CharCliCharacterHasProfession(AgentId agent, uint32_t profession);
void     CharCliProfessionSet(AgentId agent, uint32_t primary, uint32_t secondary, uint32_t flag);
void     OnProfessionSecondaryBits(AgentId agent, uint32_t bits);
void     CharCliProfessionRemove(AgentId agent);
void     CharCliProfessionClear();
// The profession messages the client receives (183, 184), for a peer that
// speaks the server's side.
const MsgRecvEntry* CharCliProfessionMsgRecvTable(uint32_t* count);
void     CharCliProfessionMsgRegister(uint32_t channel);
