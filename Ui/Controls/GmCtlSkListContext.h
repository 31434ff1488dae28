// The skill lists' memory of open groups: for the controlled character and
// for each of the player's heroes, which groups of which kind of list and
// grouping the player opened or closed, so that a list rebuilt later shows
// the same groups open. Attribute groups open by themselves when an
// attribute is raised and close when it falls back to nothing. Every change
// is broadcast as GM_SKLIST_NOTIFY_EXPANSION. UI thread only.
#pragma once
#include <cstdint>

#include "Client/State/CharCli.h"

enum : uint32_t {
    GM_SKLIST_NOTIFY_EXPANSION = 0x100001B2u,
    GM_SKLIST_LIST_KINDS = 5,        // list kinds 0..4 keep a memory
    GM_SKLIST_LIST_KIND_NONE = 5,    // a list that remembers nothing
    GM_SKLIST_GROUPINGS = 8,
    GM_SKLIST_CONTEXTS = 39,         // the controlled character and 38 heroes
    GM_SKLIST_NO_CONTEXT = 39,
    GM_SKLIST_ATTRIBUTES = 51,       // attributes 0..50
};

// The broadcast record of an expansion change.
struct GmSkListExpansionNotice {
    uint32_t owner, listKind, grouping, key, expanded;
};
static_assert(sizeof(GmSkListExpansionNotice) == 20, "five words");

// 0 for the controlled character, 1 + the hero's index for one of the
// player's activated heroes, GM_SKLIST_NO_CONTEXT for anything else.
uint32_t SkListMemOwnerIndex(AgentId agent);

uint32_t SkListMemIsExpanded(AgentId owner, uint32_t listKind, uint32_t grouping, uint32_t key);
void     SkListMemToggle(AgentId owner, uint32_t listKind, uint32_t grouping, uint32_t key);
void     SkListMemAttributeChanged(AgentId agent, uint32_t attribute);
void     SkListMemRefreshAgent(AgentId agent);
void     SkListMemRefreshAll();
// A hero notification {.., record {agent, player number, ..}}: the hero of
// the own player has its attribute groups brought up to date.
struct SkListMemHeroRecord {
    AgentId  agent;
    uint32_t player;
};
struct SkListMemHeroNotice {
    uint32_t                   word0;
    const SkListMemHeroRecord* record;
};
void     SkListMemOnHeroNotice(const SkListMemHeroNotice& notice);
void     SkListMemReset();
// The number of records a context holds (for checks).
uint32_t SkListMemRecordCount(uint32_t ownerIndex);
