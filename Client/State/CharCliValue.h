// Agent value events (an agent, a kind and a value) and the equipment
// slots of character agents: the part the queries need is recorded in the
// context, the visual part goes to the agent views. Also the messages whose
// only effect is a call into the agent views or the sound system.
#pragma once
#include <cstdint>

#include "Client/State/CharCli.h"

// Messages 160 (second 0) and 161; null when done, else why it was dropped.
const char* CharCliAgentValue(uint32_t kind, AgentId agent, uint32_t second, uint32_t value);
// Messages 163 (second 0) and 164.
const char* CharCliAgentPoolValue(uint32_t kind, AgentId agent, uint32_t second, uint32_t value);
// Message 111 (109 and 110 apply several slots in turn).
const char* CharCliAgentEquipSlot(AgentId agent, uint32_t slot, uint32_t item);

// Stops every sound message 169 started (500 ms fade) and forgets them.
void CharCliStopPositionalSounds();

void CharCliValueMsgRegister(uint32_t channel);
