// The pet table: agents that belong to another agent, with a name, a
// behaviour mode and a locked target.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Client/State/CharCli.h"

struct CharCliPetRecord {
    AgentId         pet;  // key
    AgentId         owner;
    const char16_t* name;  // the table's own text
    uint32_t        value1;
    uint32_t        value2;
    uint32_t        mode;
    AgentId         target;
};

struct CharCliPetEntry {
    CharCliPetRecord record;
    std::u16string   name;
};

// Sorted by pet agent id.
struct CharCliPetTable {
    std::vector<CharCliPetEntry> pets;
};

void    PetAdd(AgentId pet, AgentId owner, const std::u16string& name, uint32_t value1, uint32_t value2, uint32_t mode);
void    PetRemove(AgentId pet);
void    PetRename(AgentId pet, const std::u16string& name);
void    CharCliPetSetMode(AgentId agent, uint32_t mode);
void    CharCliPetSetTarget(AgentId agent, AgentId target);
void    CharCliPetRemoveIfPresent(AgentId agent);
AgentId CharCliPetEnum(uint32_t* cursor);
int     CharCliPetFind(AgentId agent, CharCliPetRecord* out);
void    CharCliPetTableClear();
void    CharCliPetMsgRegister(uint32_t channel);
