// The attribute store: per agent, the attribute ranks the server reports,
// free and total points and the listed attributes. The player's raise and
// lower requests apply at once as numbered pending changes that stay on top
// of what the server reports until it acknowledges them.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/CharCli.h"

constexpr uint32_t CHARCLI_ATTRIB_COUNT = 51;

struct CharCliAttribEntry {
    uint32_t attribute;
    int32_t  rank;
    int32_t  effectiveRank;
    int32_t  refund;
    int32_t  raiseCost;  // -1: cannot be raised
};

struct CharCliAttribChange {
    uint32_t id;
    uint32_t attribute;
    int32_t  rankDelta;
    int32_t  pointsDelta;
};

struct CharCliAttribSet {
    AgentId                          agent;
    CharCliAttribEntry               entries[CHARCLI_ATTRIB_COUNT];
    std::vector<CharCliAttribChange> pending;  // oldest first
    std::vector<uint32_t>            freeIds;
    uint32_t                         nextId;
    std::vector<uint32_t>            listed;  // ascending
    int32_t                          freePoints;
    int32_t                          totalPoints;
};

struct CharCliAttribStore {
    std::vector<CharCliAttribSet> sets;  // sorted by agent id

    CharCliAttribEntry* GetEntry(AgentId agent, uint32_t attribute);
    int32_t             GetFreePoints(AgentId agent);
    int32_t             GetTotalPoints(AgentId agent);
    CharCliAttribEntry* NextListed(AgentId agent, uint32_t* cursor);
    void                RequestIncrease(AgentId agent, uint32_t attribute);
    void                RequestDecrease(AgentId agent, uint32_t attribute);
    void                RequestSetAll(AgentId agent, uint32_t count, const uint32_t* ids, const uint32_t* ranks);
    // Server updates; each returns null when done, else why it was refused.
    const char*         AckChange(AgentId agent, uint32_t changeId);
    const char*         AddSet(AgentId agent, int32_t freePoints, int32_t totalPoints);
    const char*         SetFreePoints(AgentId agent, int32_t value);
    const char*         SetTotalPoints(AgentId agent, int32_t value);
    const char*         SetAll(AgentId agent, uint32_t count, const uint32_t* ids, const uint32_t* ranks,
                               const uint32_t* effective);
    const char*         SetOne(AgentId agent, uint32_t attribute, int32_t rank, int32_t effective);
    const char*         Refresh(AgentId agent);
    void                RemoveSet(AgentId agent);
    CharCliAttribSet*   Find(AgentId agent);
};

// Points to raise from a rank (-1 at 12), and points refunded lowering from it.
int32_t CharDataAttribRaiseCost(uint32_t rank);
int32_t CharDataAttribRefund(uint32_t rank);

CharCliAttribEntry* CharCliAttribGet(AgentId agent, uint32_t attribute);
int32_t             CharCliAttribGetFreePoints(AgentId agent);
int32_t             CharCliAttribGetTotalPoints(AgentId agent);
CharCliAttribEntry* CharCliAttribNextListed(AgentId agent, uint32_t* cursor);
void                CharCliAttribRequestIncrease(AgentId agent, uint32_t attribute);
void                CharCliAttribRequestDecrease(AgentId agent, uint32_t attribute);
void                CharCliAttribRequestSetAll(AgentId agent, uint32_t count, const uint32_t* ids, const uint32_t* ranks);
// After a profession change of the agent (message 184); quiet without a set.
void                CharCliAttribRefresh(AgentId agent);
void                CharCliAttribStoreClear();
void                CharCliAttribMsgRegister(uint32_t channel);
