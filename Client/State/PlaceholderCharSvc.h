// Placeholders of what the character client uses of the mission, party and
// friends clients and of the agent views, until those exist. Each does the
// least the character client can rely on; the agent-view operations and the
// ignore list keep what they were given so that the callers can be checked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Mission client: instance type 0 (outpost), no teams.
uint32_t MsCliGetInstanceType();
void*    MsCliFindTeam(uint32_t teamKey, uint32_t index);
// Party client.
void     PyCliAddTeamAgent(void* team, uint32_t agent);
void     PyCliRemoveTeamAgent(void* team, uint32_t agent);
// Friends client: 1 when the name is on the ignore list.
int      FriendIsIgnored(const char16_t* name);
void     FriendPlaceholderSetIgnored(const std::vector<std::u16string>& names);

// Agent views.
void AvCharDropPending(uint32_t agent);
void AvCharSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary);
void AvCharSetAction3(uint32_t agent, uint32_t value);
void AvCharSetNpcOverride(uint32_t agent, uint32_t characterId);
void AvCharClearNpcOverride(uint32_t agent);
void AvCharRefreshLook(uint32_t agent);
// The calls made so far, one line each ("DropPending 5"), for checks.
std::vector<std::string>& AvPlaceholderCalls();
