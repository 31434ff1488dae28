// Heroes: the hero pool (one record per hero the account has, with its
// level and look) and the activated heroes (one per hero present in the
// instance as an agent, with its behaviour, commanded point and target).
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/CharCli.h"

// An activated hero; the notifications carry this record.
struct CharCliHeroRecord {
    uint32_t hero;
    AgentId  agent;  // key
    uint32_t inventory;
    uint32_t behaviour;
    float    x, y;   // +infinity when no point is commanded
    uint32_t plane, zero;
    AgentId  target;
};
static_assert(sizeof(CharCliHeroRecord) == 36, "nine words");

enum : uint32_t { CHARCLI_HERO_DISABLED = 1, CHARCLI_HERO_AVAILABLE = 2 };

// A hero of the pool; the notifications carry this record.
struct CharCliHeroPoolRecord {
    uint32_t hero;  // key
    AgentId  agent;  // while activated, else 0
    uint32_t level;
    uint32_t words[5];  // words 3 to 7 of message 115
    uint32_t flags;
    uint32_t look;  // non-zero: the hero shows a look of its own
    uint32_t composites[5];
    uint32_t dyes[5];
    char16_t name[20];
};
static_assert(sizeof(CharCliHeroPoolRecord) == 120, "twenty words and a name of 20 characters");

struct CharCliHeroStore {
    std::vector<CharCliHeroRecord>     active;  // sorted by agent
    std::vector<CharCliHeroPoolRecord> pool;    // sorted by hero
};

CharCliHeroPoolRecord* CharCliHeroFindInPool(uint32_t hero);
CharCliHeroRecord*     CharCliHeroFindByAgent(AgentId agent);
// Next record in key order, null at the end; the cursor starts at 0.
const CharCliHeroRecord*     CharCliHeroEnumActive(uint32_t* cursor);
const CharCliHeroPoolRecord* CharCliHeroEnumPool(uint32_t* cursor);
uint32_t CharCliHeroGetActiveCount();
uint32_t CharCliHeroGetPoolCount();
int      CharCliHeroIsDisabled(uint32_t hero);

// The store's operations (message handlers call them in message order).
// Each returns null when done, else why nothing changed.
const char* HeroActivate(uint32_t hero, AgentId agent, uint32_t inventory, uint32_t behaviour);
const char* HeroDataAdd(const CharCliHeroPoolRecord& record);
const char* HeroDeactivate(AgentId agent);
const char* HeroDisable(uint32_t hero);
const char* HeroEnable(uint32_t hero);
// Messages 98 and 99 for an activated hero (nothing for another agent).
void CharCliHeroSetBehaviour(AgentId agent, uint32_t behaviour);
void CharCliHeroSetTarget(AgentId agent, AgentId target);
// The level of an activated hero (agent value kind 37); a hero missing
// from the pool is logged at level 2 and the level dropped.
void CharCliHeroSetLevel(AgentId agent, uint32_t level);
// The agent is gone (message 249).
void CharCliHeroForgetAgent(AgentId agent);
// Gives the hero the player's own look (look non-zero) or clears it.
void CharCliHeroLookFromPlayer(uint32_t hero, uint32_t look);

void CharCliHeroStoreClear();

// Whether the character may switch its party between the normal and the
// alternate mode (the party window's mode selector); each change is
// announced with 0x10000035. Off until the character's features say so.
enum : uint32_t { CHARCLI_NOTE_MODE_SELECTOR = 0x10000035 };
int  CharCliHasModeSelector();
void CharCliSetModeSelector(int on);
void CharCliHeroMsgRegister(uint32_t channel);
