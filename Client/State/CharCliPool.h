// Morale and the agents' regenerating pools: three values per agent that run
// on between server updates, so that bars can be read at any moment.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Client/State/CharCli.h"

// One regenerating value; times are ms of the agent world's server clock.
struct CharPool {
    float    value = 1.0f;
    float    maximum = 1.0f;
    float    rate = 0;  // per second
    uint32_t time = 0;

    float Get(uint32_t now) const;
    void  Advance(uint32_t now);
    void  Add(uint32_t now, float base, float delta);
    void  SetValue(uint32_t now, float v);
    void  SetFraction(uint32_t now, float f);       // f <= 1
    int   SetRate(uint32_t now, float r);           // 1 when it changed
    int   SetMax(uint32_t now, uint32_t m, int follow);  // m != 0; 1 when it changed
};

struct CharCliPoolRecord {
    CharPool pool1, pool2, pool3;
    uint32_t flags = 0;  // 0x10: frozen at zero
};

struct CharCliMoraleEntry {
    AgentId agent;
    int32_t morale;
};

// Indexed by agent id, grown on demand.
struct CharCliPoolTable {
    std::vector<CharCliPoolRecord> records;
};
struct CharCliMoraleTable {
    std::unordered_map<AgentId, CharCliMoraleEntry> entries;
};

void               CharCliPoolRecordInit(CharCliPoolRecord* record);
CharCliPoolRecord* CharCliPoolFind(AgentId agent);
// Grows the table to cover the agent; null above the agent id bound.
CharCliPoolRecord* CharCliPoolGet(AgentId agent);
void               CharCliPoolSetValueAndRate(CharCliPoolRecord* record, AgentId agent, float a, float b);
// Agent value kinds 32, 41 and 42. Null when done, else why the value was refused.
const char*        CharCliPoolSetMax(CharCliPoolRecord* record, uint32_t kind, uint32_t value);
// Agent pool kinds (16, 55, 33, 34, 43, 44, 52, 62), the value as f32 bits.
const char*        CharCliPoolRecordEvent(CharCliPoolRecord* record, uint32_t kind, uint32_t bits);
// Messages 241 (second = 0) and 242 (second = 1).
void               CharCliPoolRecordSetFlags(AgentId agent, CharCliPoolRecord* record, uint32_t flags, int second);
void               CharCliMoraleSet(AgentId agent, int32_t morale);
int32_t            CharCliMoraleGet(AgentId agent);
// The agent's morale as a percentage, 100 (neutral) while the server sent
// none for it.
int32_t            CharCliGetMorale(AgentId agent);

void CharCliPoolClear();
void CharCliPoolMsgRegister(uint32_t channel);
