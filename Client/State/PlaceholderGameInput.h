// Placeholders of the party and mission queries that the game view's input
// actions use, until the party client and the chapter data of the mission
// table exist: the own party holds the members a test gives it (none
// otherwise), and no map is a chapter-5 map unless a test says so. UI
// thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Party client: a member entry of a party {index, kind, id}; kind 0 a
// player (id: player number), 1 an agent (id: agent id: henchmen, heroes
// and minions).
enum : uint32_t { PY_CLI_MEMBER_PLAYER = 0, PY_CLI_MEMBER_AGENT = 1 };
struct PyCliMember {
    uint32_t index, kind, id;
};
// The own party's id, 0 when the player has none.
uint32_t PyCliGetMyPartyId();
// 1 and the member of that index (players first, then the agents), else 0.
int      PyCliGetMember(uint32_t party, uint32_t index, PyCliMember* out);
// Players + henchmen + heroes + minions of the party.
uint32_t PyCliGetMemberCount(uint32_t party);
// The index of the member that is the agent (or whose player has it), the
// member count when none.
uint32_t PyCliFindMemberIndex(uint32_t party, uint32_t agent);
// The agent of the member that joined last, 0 when none.
uint32_t PyCliGetNewestMemberAgent();
// Test seams: the own party (0: none) with its members in order, the
// newest member's agent.
void PyCliPlaceholderSetParty(uint32_t party, const std::vector<PyCliMember>& members, uint32_t newestAgent);

// Mission client: whether the current map's record belongs to chapter 5.
int  MsCliIsChapter5Map();
void MsCliPlaceholderSetChapter5Map(int on);

// Everything above back to its start.
void GameInputPlaceholderReset();
