// The agent views as the character and item clients reach them: the views
// sit above the clients in the library graph, so they install this table
// when they start (and clear it when they stop). While a member is null
// the client's call does nothing beyond what a test records.
#pragma once
#include <cstdint>

struct CharCliViewHooks {
    // A character agent of the agent world gets its view (player or NPC).
    void (*addPlayer)(uint32_t agent, uint32_t characterId, uint32_t playerNumber);
    void (*addNpc)(uint32_t agent, uint32_t characterId);
    // The character's relation class to the player changed (1..6).
    void (*setRelation)(uint32_t agent, uint32_t relation);
    // The agent is leaving the agent world: its view goes.
    void (*destroy)(uint32_t agent);
};

// Null clears the table.
void CharCliSetViewHooks(const CharCliViewHooks* hooks);
// The bound hooks (every member null while unbound).
const CharCliViewHooks& CharCliViewHooksGet();
