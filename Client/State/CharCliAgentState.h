// The character agents' client records: what the agent world tells them, and
// the controlled character's walking, turning and facing.
#pragma once
#include "Client/State/CharCli.h"

// The listener handed to the agent world with every record.
void CharCliAgentStateNotify(const AgEvent& event);
void CharCliAgentStop(CharCliAgentState* record);
// Movement input of the controlled character: forward and side are -1, 0
// or +1; the message to the server goes out when `send` is set.
void CharCliMoveInDirection(float dirX, float dirY, int32_t forward, float distance, int32_t side, int send);
void CharCliWalkToPoint(const PathPoint& point);
void CharCliTurn(float rate);
void CharCliSetFacingDirection(float x, float y);
void CharCliGetControlledWantedFacing(float* x, float* y);
void CharCliSetFacingEnabled(int enabled);
void CharCliAgentSetEquippedItem(CharCliAgentState* record, uint32_t position, uint32_t item);
void CharCliAgentSetStateFlags(CharCliAgentState* record, uint32_t flags);
void CharCliAgentValueEvent(CharCliAgentState* record, uint32_t kind, AgentId other, uint32_t value);
void CharCliAgentValueEvent2(CharCliAgentState* record, uint32_t kind, uint32_t value);
// The movement type of the input table and its speed factor.
uint32_t CharCliMoveType(int32_t forward, int32_t side);
float    CharCliMoveTypeSpeed(uint32_t type);
// The record of a character agent; null when the agent is none.
CharCliAgentState* CharCliAgentStateFind(AgentId agent);
// Stops the controlled character where it stands and tells the server
// (message 68 with its position); nothing without a controlled, living
// character whose input is not suspended, nor when it has not moved by 1
// unit since the last stop.
void CharCliStopMoving();
