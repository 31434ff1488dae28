// The character client's queries: thin readers of the context, and the few
// that decide something (relations, skill-target classes, the experience
// curve, mission progress).
#include "Client/State/CharCliQuery.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliMap.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/Const/ConstSkill.h"

namespace {

// Answers questions about the character client's state, mostly by reading the shared context and
// the stores hanging from it. Two lookup styles run through it: Find-based readers return a
// default for absent data, while the Must helpers and asserted lookups treat absence as a caller's
// error. Character ids carry their kind in the top four bits, and the relation and skill-target
// decisions build on that id and the definition flags behind it. Enumerators keep no state of
// their own: the caller owns the cursor and passes it back. Returned text, record and vector
// references point into client storage, not copies.
constexpr uint32_t kMaxPlayer = 0x0FFFFFFF;
constexpr uint32_t kTagAnim = 'a' << 24 | 'n' << 16 | 'i' << 8 | 'm';
const CharCliText16 kEmpty[1] = {0};

// A nonzero npcOverride wins over the agent's own character id, so an agent shown as an NPC is
// judged by that NPC's flags, even where it is a player underneath.
uint32_t IdOf(const CharCliAgentState* s) { return s->npcOverride ? s->npcOverride : s->characterId; }
// The top hexadecimal digit gives the kind: 0x30000005 is a player id, 0x20000005 an NPC
// definition id.
bool     IsPlayerId(uint32_t id) { return id >> 28 == 3; }

// Looking up a player this way can enlarge the table, so it never reports an unknown number as
// missing; an entry that was not filled in is returned as it stands. Use players.Find where
// absence matters.
CharCliPlayerRecord* GrowPlayer(uint32_t player) {
    ASSERT(player <= kMaxPlayer);
    CharCliPlayerRecord* p = CharCliGet()->players.Grow(player);
    ASSERT(p != nullptr);  // the table's bound is the number space the server uses
    return p;
}

// Returns a borrowed pointer, valid only while the string is neither changed nor destroyed. Empty
// strings share one static terminator, so callers never get null from here.
const CharCliText16* Text(const std::u16string& s) {
    return s.empty() ? kEmpty : reinterpret_cast<const CharCliText16*>(s.c_str());
}

// The info words of a character id's NPC definition or player record; null
// for an id of neither kind, or one whose record the server has not sent.
const uint32_t* FindIdInfo(uint32_t id) {
    CharCliContext* c = CharCliGet();
    if (id >> 28 == 2)
        if (CharCliNpcDef* d = c->npcs.Find(id - CHARCLI_NPC_ID_BASE)) return d->info;
    if (IsPlayerId(id))
        if (CharCliPlayerRecord* p = c->players.Find(id - CHARCLI_PLAYER_ID_BASE)) return p->info;
    return nullptr;
}

// The definition flags (word 4) of a character id; 0 while the server has
// not sent the definition (a relation is asked for on server events).
uint32_t DefinitionFlags(uint32_t id) {
    // Uses the silent lookup, not CharCliGetCharacterIdInfo, so a definition that has not arrived
    // yet leaves no log line.
    const uint32_t* info = FindIdInfo(id);
    return info ? info[4] : 0;
}

CharCliQuestRecord& MustQuest(uint32_t quest) {
    CharCliQuestRecord* q = CharCliQuestFind(quest);
    ASSERT(q != nullptr);
    return *q;
}

void Marker(const CharCliMarkerRecord& m, CharCliMarkerInfo* out) {
    *out = CharCliMarkerInfo{m.id, m.x, m.y, m.plane, m.zero, m.a, m.b, m.c, Text(m.text)};
}

uint32_t Progress(const CharCliBits& a, const CharCliBits& b, uint32_t map) {
    // The first set weighs 2 and the second 1, so the result runs from 0 to 3: a map present only
    // in the first set gives 2, in both 3.
    return (CharCliBitGet(a, map) ? 2u : 0u) + (CharCliBitGet(b, map) ? 1u : 0u);
}

uint32_t LevelStart(uint32_t level) {
    // Total experience at which a level begins. The curve is quadratic up to level 21 and then
    // rises by 15000 a level: level 20 starts at (6000 + 1700) * 20 = 154000, level 22 at 330000 -
    // 147400 = 182600. The linear branch would wrap below zero for small levels, so the split
    // matters.
    return level <= 21 ? (300 * level + 1700) * level : 15000 * level - 147400;
}

}  // namespace

// ------------------------------------------------------------ players

AgentId CharCliGetControlledAgent() {
    uint32_t player = MsCliGetPlayerNumber();
    // Player number 0 means there is no controlled player, and is answered here before the growing
    // lookup is reached.
    return player ? CharCliPlayerGetAgent(player) : 0;
}
int  CharCliIsOwnTagHidden() { return CharCliGet()->ownTagHidden != 0; }
void CharCliSetOwnTagHidden(int hidden) { CharCliGet()->ownTagHidden = hidden ? 1 : 0; }
bool CharCliIsPartyFollower(AgentId agent) {
    const AgentId self = CharCliGetControlledAgent();
    CharCliPetRecord pet;
    // The zero tests come first so that a missing controlled agent cannot match a pet record whose
    // owner is 0.
    return agent != 0 && self != 0 && agent != self && CharCliPetFind(agent, &pet) && pet.owner == self;
}
const CharCliCurrentCharacter* CharCliGetCurrentCharacter() { return CharCliGet()->current; }
int CharCliIsPvpCharacter() {
    CharCliContext* c = CharCliGet();
    if (!c->playerNumber) return 0;
    CharCliPlayerRecord* p = c->players.Find(c->playerNumber);
    // Bit 11 of info word 4 marks the character. A record that is absent reads as not set.
    return p && (p->info[4] >> 11 & 1) ? 1 : 0;
}
AgentId CharCliPlayerGetAgent(uint32_t player) { return GrowPlayer(player)->agent; }
const uint32_t* CharCliPlayerGetInfo(uint32_t player) { return GrowPlayer(player)->info; }
const char16_t* CharCliPlayerGetName(uint32_t player) {
    ASSERT(player <= kMaxPlayer);
    // Unlike the agent and info readers above, this does not grow the table: an unknown player, or
    // one whose name was not set, gives null.
    CharCliPlayerRecord* p = CharCliGet()->players.Find(player);
    return p && p->plainName.set ? p->plainName.text.c_str() : nullptr;
}
const char16_t* CharCliPlayerGetPlainName(uint32_t player) { return CharCliPlayerGetName(player); }
uint32_t CharCliPlayerFindByName(const char16_t* name) {
    CharCliContext* c = CharCliGet();
    if (!name || c->players.items.count <= 1) return 0;
    // Scans from 1 because 0 is the answer for "not found". The comparison is exact, including
    // case, and the lowest matching number wins.
    for (uint32_t i = 1; i < c->players.items.count; ++i)
        if (c->players.items[i].plainName.set && c->players.items[i].plainName.text == name) return i;
    return 0;
}
uint32_t CharCliPlayerGetTitle(uint32_t player) {
    CharCliPlayerRecord* p = CharCliGet()->players.Find(player);
    return p ? p->titleRank : 0;
}
const uint32_t* CharCliGetCharacterIdInfo(uint32_t id) {
    // Character ids come from the game server: one of no kind, or whose
    // record has not come, is "not found" for the caller to handle.
    const uint32_t* info = FindIdInfo(id);
    if (!info) LOG_REPORTA(LOG_LEVEL_ERROR, "Character id 0x%08X: no NPC definition or player record", id);
    return info;
}

// Follows one link only: the group is read from the linked player's record, not from the record of
// the player asked about.
const CharCliPlayerGroup* CharCliPlayerGetLinkedData(uint32_t player) {
    CharCliContext* c = CharCliGet();
    CharCliPlayerRecord* p = c->players.Find(player);
    ASSERT(p != nullptr);
    // Relinking refuses a number past the table, and the table only grows.
    CharCliPlayerRecord* linked = c->players.Find(p->linkedPlayer);
    ASSERT(linked != nullptr);
    return &linked->group;
}

// ------------------------------------------------------------ agents

uint32_t CharCliCharacterGetEquipment(AgentId agent, uint32_t slot) {
    ASSERT(slot <= 4);
    CharCliAgentRecord* a = CharCliGet()->agents.Find(agent);
    ASSERT(a != nullptr);
    return a->equipment[slot];
}
const uint32_t* CharCliCharacterGetEquipmentDye(AgentId agent, uint32_t slot) {
    ASSERT(slot <= 4);
    CharCliAgentRecord* a = CharCliGet()->agents.Find(agent);
    ASSERT(a != nullptr);
    // A zero dye word is reported as null, so callers test the pointer rather than the value. A
    // non-null result points into the agent's record.
    return a->dye[slot] ? &a->dye[slot] : nullptr;
}
uint32_t CharCliCharacterGetEquippedItem(AgentId agent, uint32_t slot) {
    // Maps the caller's slot order to positions in the equipment array. Slots 0 to 2, 7 and 8 map
    // to themselves; slot 3 reads position 4, slot 4 position 6, slot 5 position 3 and slot 6
    // position 5.
    static const uint8_t kPosition[9] = {0, 1, 2, 4, 6, 3, 5, 7, 8};
    ASSERT(slot <= 8);
    return CharCliCharacterRecordOf(agent)->equipment[kPosition[slot]];
}
uint32_t CharCliGetHeldItem(AgentId agent, uint32_t hand) {
    const CharCliAgentState* s = CharCliAgentStateFind(agent);
    // Takes a raw equipment position, without the slot mapping used by
    // CharCliCharacterGetEquippedItem.
    return s && hand < 2 ? s->equipment[hand] : 0;
}
uint32_t CharCliCharacterGetLevel(AgentId agent) {
    CharCliAgentRecord* a = CharCliGet()->agents.Find(agent);
    // Level 0 in the agent's record counts as unknown; the level then comes from word 7 of the
    // character's info.
    if (a && a->level) return a->level;
    return CharCliCharacterGetInfo(agent)[7];
}

// Classifies in two stages. An allegiance tag other than the player's settles the result at once
// as 2, 3 or 6; only agents sharing the tag are then sorted by id kind and definition flags. The
// first matching test wins, so the order of the tests is part of the result.
uint32_t CharCliAgentGetRelation(AgentId agent) {
    CharCliContext* c = CharCliGet();
    c->agents.Grow(agent);
    const uint32_t tag = AgGetAgentAllegiance(agent);
    CharCliAgentState* s = CharCliCharacterRecordOf(agent);
    const uint32_t id = IdOf(s);
    if (tag != c->allegiance) {
        if (tag == kTagAnim) return 2;
        return ConstCharIsNoncombatKind(tag) ? 6 : 3;
    }
    if (IsPlayerId(id)) return 1;
    // The id is the server's: one that names no NPC reads as an NPC
    // without flags (the definition lookup logs it once per agent).
    const uint32_t flags = CharCliCharacterGetInfo(agent)[4];
    // Either of the two bits in 0x30 is enough to give 1, the same class as a player. With both
    // 0x200 and 0x100 set the result is 6, because 0x200 is tested first.
    if (flags & 0x30) return 1;
    if (flags & 0x200) return 6;
    if (flags & 0x100) return 5;
    return 4;
}
// Only class 3 is unfriendly, so agents with the 'anim' tag (class 2) and noncombat kinds (class
// 6) count as friendly.
int CharCliRelationIsFriendly(uint32_t relation) { return relation != 3 ? 1 : 0; }
int CharCliTeamHasAgent(AgentId agent) { return CharCliGet()->teams.Find(agent) ? 1 : 0; }
const CharCliNpcDef* CharCliTeamGetNpcDef(AgentId agent) {
    CharCliContext* c = CharCliGet();
    const CharCliTeamAgent* t = c->teams.Find(agent);
    ASSERT(t != nullptr);
    // The word comes from the server: a bad one is its fault, not the caller's.
    if (t->value >> 28 != 2) {
        LogMsgA(LOG_LEVEL_ERROR, "Team agent %u names no NPC definition (0x%08x)", agent, t->value);
        return nullptr;
    }
    CharCliNpcDef* d = c->npcs.Find(t->value - CHARCLI_NPC_ID_BASE);
    if (!d)
        LogMsgA(LOG_LEVEL_ERROR, "Team agent %u names NPC definition %u, which is not known", agent,
                t->value - CHARCLI_NPC_ID_BASE);
    return d;
}
uint32_t CharCliAgentTagGet(AgentId agent) {
    CharCliContext* c = CharCliGet();
    // The tag list is searched from the front, so the first entry for an agent counts. A result of
    // 0 means either no entry or an entry holding 0.
    for (uint32_t i = 0; i < c->agentTags.count; ++i)
        if (c->agentTags[i].agent == agent) return c->agentTags[i].value;
    return 0;
}
uint32_t CharCliGetAgentIndex() { return CharCliGet()->agentIndex; }

int CharCliSkillTargetMatches(uint32_t targetClass, AgentId agent) {
    ASSERT(agent != 0);
    ASSERT(targetClass <= 19 && targetClass != 17);
    CharCliAgentState* s = CharCliCharacterRecord(agent);
    if (!s) return 0;
    const AgentId self = CharCliGetControlledAgent();
    ASSERT(self != 0);
    uint32_t kind;
    uintptr_t record;
    // While the controlled agent has no agent data, no target matches any class. Once there is
    // data, it must be that of a character.
    if (!AgGetAgentData(self, &kind, &record)) return 0;
    ASSERT(kind == AG_CLIENT_CHARACTER);
    const bool dead = (s->stateFlags & CHARCLI_STATE_DEAD) != 0, alive = !dead, isSelf = agent == self;
    const uint32_t id = IdOf(s);
    const uint32_t def = DefinitionFlags(id);
    // Evaluated on demand: the cheaper tests stand before it in each case, so the relation lookup,
    // which may grow the agent table, is skipped when they already fail.
    auto friendly = [&] { return CharCliRelationIsFriendly(CharCliAgentGetRelation(agent)) != 0; };
    bool m = false;
    // Each class combines life state, identity, relation and definition flags. For the living
    // controlled character, class 1 matches but class 2 does not, since class 2 excludes the
    // character itself.
    switch (targetClass) {
    case 0: m = isSelf && alive; break;
    case 1: m = alive; break;
    case 2: m = alive && !isSelf; break;
    case 3: m = alive && friendly(); break;
    case 4: m = alive && !isSelf && friendly(); break;
    case 5: case 16: m = alive && !friendly(); break;
    case 6:
        // Party membership is asked in two ways: players by player number, after taking the id
        // base off, and other characters by agent id.
        m = dead && !isSelf &&
            (IsPlayerId(id) ? PyCliIsOwnPartyPlayer(id - CHARCLI_PLAYER_ID_BASE) : PyCliIsOwnPartyAgent(agent));
        break;
    case 7: {
        CharCliPetRecord pet;
        // The pet record is filled by the lookup, so its owner may only be read after
        // CharCliPetFind has succeeded.
        m = CharCliPetFind(agent, &pet) && pet.owner == self && dead;
        break;
    }
    // These two classes accept no agent at all; 17 is stopped by the assertion above instead.
    case 8: case 10: m = false; break;
    case 9: m = alive && (def & 0x200); break;
    // Needs a dead agent whose definition has flag 8, and state bit 4 rules it out even then.
    case 11: m = dead && !(s->stateFlags & 4) && (def & 8); break;
    case 12: m = alive && IsPlayerId(id); break;
    case 13: m = alive && IsPlayerId(id) && !isSelf; break;
    case 14: m = alive && (def & 0x100) && friendly(); break;
    case 15: m = dead && !isSelf && friendly(); break;
    case 18: m = alive && (def & 0x4000) && friendly(); break;
    case 19: m = alive && (def & 0x4000); break;
    }
    return m ? 1 : 0;
}

// ------------------------------------------------------------ quests and missions

int32_t CharCliQuestEnum(uint32_t* cursor) {
    const auto& q = CharCliGet()->quests->quests;
    // The cursor is a plain index into the log, starting at 0. Adding or removing quests between
    // calls shifts the entries, so a running enumeration may skip or repeat one.
    if (*cursor >= q.size()) return -1;
    return (int32_t)q[(*cursor)++].id;
}
void CharCliQuestGetInfo(uint32_t quest, CharCliQuestInfo* out) {
    const CharCliQuestRecord& q = MustQuest(quest);
    *out = CharCliQuestInfo{Text(q.name), Text(q.text2), q.flags};
}
int CharCliQuestGetDetails(uint32_t quest, const CharCliText16* out[3], uint32_t* value) {
    const CharCliQuestRecord& q = MustQuest(quest);
    // Flag bit 0 says the details are available. Without it the outputs are left unwritten, so the
    // caller must check the result before reading them.
    if (!(q.flags & 1)) return 0;
    out[0] = Text(q.desc);
    out[1] = Text(q.desc2);
    out[2] = Text(q.text3);
    *value = q.value;
    return 1;
}
int CharCliQuestGetActive(uint32_t* quest, uint32_t point[4], uint32_t* map) {
    const CharCliQuestRecord* q = CharCliQuestFind(CharCliGet()->quests->active);
    if (quest) *quest = q ? q->id : 0;
    if (point) {
        const float inf = __builtin_inff();
        // The coordinates travel as raw float bits in integer words, so the reader must copy them
        // back into a float rather than convert the number. With no active quest both hold the
        // bits of +infinity.
        std::memcpy(&point[0], q ? &q->x : &inf, 4);
        std::memcpy(&point[1], q ? &q->y : &inf, 4);
        point[2] = q ? q->plane : 0;
        point[3] = q ? q->zero : 0;
    }
    if (map) *map = q ? q->map : 877;
    return q ? 1 : 0;
}
uint32_t CharCliMissionGetProgress(uint32_t map) {
    const CharCliQuestStore& s = *CharCliGet()->quests;
    return Progress(s.missions[0], s.missions[1], map);
}
uint32_t CharCliMissionGetProgressAlt(uint32_t map) {
    const CharCliQuestStore& s = *CharCliGet()->quests;
    return Progress(s.missions[2], s.missions[3], map);
}

// ------------------------------------------------------------ map and markers

void CharCliGetServerMapPoint(uint32_t out[4]) {
    CharCliContext* c = CharCliGet();
    std::memcpy(&out[0], &c->serverMapX, 4);
    std::memcpy(&out[1], &c->serverMapY, 4);
    out[2] = c->serverMapWords[0];
    out[3] = c->serverMapWords[1];
}
int CharCliMarkerEnum(uint32_t* cursor, CharCliMarkerInfo* out) {
    const auto& m = CharCliGet()->quests->markers;
    while (*cursor < m.size()) {
        const CharCliMarkerRecord& r = m[(*cursor)++];
        // Id 0 marks an unused entry. The cursor has already moved past it, so the next call does
        // not visit it again.
        if (!r.id) continue;
        Marker(r, out);
        return 1;
    }
    return 0;
}
int CharCliMarkerGet(uint32_t marker, CharCliMarkerInfo* out) {
    const auto& m = CharCliGet()->quests->markers;
    if (marker < m.size() && m[marker].id) {
        // The marker list is indexed by marker id, so a used entry must hold its own index as id.
        ASSERT(m[marker].id == marker);
        Marker(m[marker], out);
        return 1;
    }
    *out = CharCliMarkerInfo{};
    return 0;
}
AgentId CharCliHenchmanEnum(uint32_t* cursor) {
    const CharCliContext* c = CharCliGet();
    if (*cursor >= c->henchmen.items.count) return 0;
    return c->henchmen.items[(*cursor)++];
}

// ------------------------------------------------------------ stats and single words

uint32_t CharCliCompareStats() {
    const uint32_t s1 = (uint32_t)CharCliGetStat(1), s3 = (uint32_t)CharCliGetStat(3);
    // Gives 4 when the two stats are equal, 1 when stat 3 is above stat 1, and 0 when it is below.
    // With stat 1 at 100 and stat 3 at 150 the answer is 1. Both are compared as unsigned values.
    return s3 == s1 ? 4 : s3 > s1 ? 1 : 0;
}

uint32_t CharCliXpToLevel(uint32_t e, uint32_t* levelStart, uint32_t* nextStart) {
    uint32_t level;
    if (e > 182599) {
        // From 182600 on the linear part of the curve is inverted directly: (182600 + 147400) /
        // 15000 = 22. The sum is made in 64 bits because it can pass the 32-bit range for very
        // large totals.
        level = (uint32_t)(((uint64_t)e + 147400) / 15000);
    } else {
        // Solves 300 * L * L + 1700 * L = e for L and drops the fraction. For e = 2000 the root is
        // 2300, and (2300 - 1700) / 600 gives level 1, which runs from 2000 up to 4600.
        level = (uint32_t)((std::sqrt(1200.0 * e + 2890000.0) - 1700.0) / 600.0);
        // Floating-point rounding near a level boundary can put the truncated result one off, so
        // it is checked against the exact integer starts and moved by one at most.
        if (LevelStart(level) > e) --level;
        else if (LevelStart(level + 1) <= e) ++level;
    }
    // The starts are worked out again in 64 bits so the assertion below compares values that have
    // not wrapped.
    const uint64_t start = level <= 21 ? LevelStart(level) : 15000ull * level - 147400;
    const uint64_t next = level + 1 <= 21 ? LevelStart(level + 1) : 15000ull * (level + 1) - 147400;
    ASSERT(start <= e && e < next);
    if (levelStart) *levelStart = (uint32_t)start;
    if (nextStart) *nextStart = (uint32_t)next;
    return level;
}

uint32_t CharCliGetLearnPrice(uint32_t index) {
    static const uint32_t kPrice[21] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                        300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
    // The index is clamped, so the price stays at 1000 from index 20 on; index 0 costs 50 and
    // index 6 costs 125.
    return kPrice[index > 20 ? 20 : index];
}
uint32_t CharCliGetEquipVisibility() { return CharCliGet()->dialogs->equipVisibility; }
int CharCliIsEquipVisible(uint32_t bit) {
    ASSERT(bit <= 7);
    // The shift is applied before the mask, so bit 0 of the shifted word is the requested flag.
    return (int)(CharCliGetEquipVisibility() >> bit & 1);
}
int CharCliControlledWasTargetedRecently() {
    const CharCliAgentState* s = CharCliGet()->controlled;
    return s && s->targetEventTime ? 1 : 0;
}
int CharCliControlledTurnPending() {
    const CharCliAgentState* s = CharCliGet()->controlled;
    // Each heading the keys set while they turn the character schedules a
    // facing update, which waits as long as the turn lasts: counted as
    // pending, it would end the turn it belongs to on the next frame.
    return s && s->turnRate == 0 ? (int)(s->timerFlags & 1) : 0;
}

// ------------------------------------------------------------ bit sets, lists, titles, words

namespace {
CharCliQuestStore&  Quests() { return *CharCliGet()->quests; }
CharCliDialogStore& Dialogs() { return *CharCliGet()->dialogs; }
// For callers that must name a known track. CharCliTitleHasProgress uses the plain lookup instead
// and answers 0 for an unknown one.
const CharCliTitleTrackRecord& MustTrack(uint32_t track) {
    const CharCliTitleTrackRecord* t = CharCliTitleTrack(track);
    ASSERT(t != nullptr);
    return *t;
}
}  // namespace

const std::vector<uint32_t>& CharCliGetCompletedQuests() { return Quests().completed; }
const std::vector<uint32_t>& CharCliGetMissionBits() { return Quests().missions[0]; }
const std::vector<uint32_t>& CharCliGetMissionBitsB() { return Quests().missions[1]; }
const std::vector<uint32_t>& CharCliGetMissionBitsAlt() { return Quests().missions[2]; }
const std::vector<uint32_t>& CharCliGetMissionBitsAlt2() { return Quests().missions[3]; }
const std::vector<uint32_t>& CharCliGetMissionBitsE() { return Quests().missions[4]; }
// The same set as CharCliGetMissionBitsE under a second name, so a change to its index has to be
// made in both.
const std::vector<uint32_t>& CharCliGetVisitedMapBits() { return Quests().missions[4]; }
const std::vector<uint32_t>& CharCliGetBitSet251() { return Dialogs().bits251; }

int32_t CharCliQuestMissionEnum(uint32_t* cursor) {
    const auto& e = Quests().entries;
    if (*cursor >= e.size()) return -1;
    return (int32_t)e[(*cursor)++].id;
}
void CharCliQuestMissionGetInfo(uint32_t id, const CharCliText16** text, uint32_t* value) {
    const CharCliQuestMissionEntry* e = CharCliQuestMissionFind(id);
    ASSERT(e != nullptr);
    *text = Text(e->text);
    *value = e->value;
}
int CharCliMissionLineGet(uint32_t id, CharCliMissionLine* out) {
    // The tolerant counterpart of CharCliQuestMissionGetInfo: an unknown id clears the output
    // instead of stopping on an assertion.
    const CharCliQuestMissionEntry* e = CharCliQuestMissionFind(id);
    *out = e ? CharCliMissionLine{Text(e->text), e->value} : CharCliMissionLine{nullptr, 0};
    return e ? 1 : 0;
}
int CharCliNoticeEnum(uint32_t* cursor, const CharCliText16** text, uint32_t* value) {
    const auto& n = Quests().notices;
    if (*cursor >= n.size()) {
        *text = nullptr;
        *value = 0;
        return 0;
    }
    const CharCliNotice& e = n[(*cursor)++];
    *text = Text(e.text);
    *value = e.value;
    return 1;
}
void CharCliGetExploredMapInfo(uint32_t* width, uint32_t* height) {
    *width = CharCliGet()->explored->width;
    *height = CharCliGet()->explored->height;
}
const std::vector<uint32_t>& CharCliGetExploredMapBits() { return CharCliGet()->explored->bits; }

int32_t CharCliTitleEnum(uint32_t* cursor) {
    const auto& t = Dialogs().tracks;
    while (*cursor < t.size()) {
        const uint32_t i = (*cursor)++;
        // Tracks whose word 1 is 0 are skipped. The result is the track's index, and since 0 is a
        // valid index the end is signalled by -1.
        if (t[i].words[1]) return (int32_t)i;
    }
    return -1;
}
const CharCliTitleTrackRecord* CharCliTitleGet(uint32_t track) { return &MustTrack(track); }
const CharCliText16* CharCliTitleGetTextA(uint32_t track) { return Text(MustTrack(track).textA); }
const CharCliText16* CharCliTitleGetTextB(uint32_t track) { return Text(MustTrack(track).textB); }
uint32_t CharCliTitleHasProgress(uint32_t track) {
    const CharCliTitleTrackRecord* t = CharCliTitleTrack(track);
    // Returns the word itself, not 0 or 1, so callers should test it against zero.
    return t ? t->words[1] : 0;
}
const CharCliTitleRankRecord* CharCliTitleRankGet(uint32_t rank) {
    const CharCliTitleRankRecord* r = CharCliTitleRank(rank);
    ASSERT(r != nullptr);
    return r;
}

const CharCliText16* CharCliTitleFormatValue(uint32_t flags, uint32_t value) {
    const CharCliTextHooks& t = CharCliTextHooksGet();
    if (!t.encodeIdArgs) return nullptr;
    if (flags & 1) {
        // The value is in tenths here: 125 is passed as 12 and 5, which text 33145 puts together.
        const CharCliTextArg args[2] = {{1, value / 10, nullptr, nullptr}, {2, value % 10, nullptr, nullptr}};
        return t.encodeIdArgs(33145, args, 2);
    }
    const CharCliTextArg arg = {1, value, nullptr, nullptr};
    return t.encodeIdArgs(4, &arg, 1);
}

const CharCliText16* CharCliTitleRankGetName(uint32_t rank, uint32_t flag, uint32_t combine) {
    const CharCliTitleRankRecord* r = CharCliTitleRankGet(rank);
    // The plain name needs no text hooks, so it is available even while the text system is
    // unbound. The combined form needs them and may return null.
    if (!combine) return Text(r->name);
    const CharCliTextHooks& t = CharCliTextHooksGet();
    if (!t.isValid || !t.encodeId || !t.concatIdArgs) return nullptr;
    // The name came from the server unchecked; only a valid text is embedded.
    if (!t.isValid(Text(r->name))) {
        LogMsgA(LOG_LEVEL_ERROR, "Title rank %u: its name is not a valid text", rank);
        return nullptr;
    }
    const CharCliText16* head = t.encodeId(flag ? 10 : 11);
    const CharCliText16* value = CharCliTitleFormatValue(r->track, r->rank);
    // Either part can fail on its own, the value when its hook is unbound, so both are checked
    // before they are joined.
    if (!head || !value) return nullptr;
    const CharCliTextArg args[2] = {{10, 0, nullptr, Text(r->name)}, {11, 0, nullptr, value}};
    return t.concatIdArgs(head, 33146, args, 2);
}

uint32_t CharCliGetMsg112Word() { return CharCliGet()->word112; }
uint32_t CharCliGetMsg124Word() { return CharCliGet()->word124; }
const CharCliText16* CharCliGetOwnNameText() {
    const CharCliContext* c = CharCliGet();
    // A name that was not set gives null, which differs from a set but empty name: that gives a
    // pointer to a terminator.
    return c->text176.set ? reinterpret_cast<const CharCliText16*>(c->text176.text.c_str()) : nullptr;
}
// This and the next three readers take consecutive words, so the index into charWords is not the
// stat number: stat 11 is at index 3.
uint32_t CharCliGetStat1Max() { return Dialogs().charWords[0]; }
uint32_t CharCliGetStat3Max() { return Dialogs().charWords[1]; }
uint32_t CharCliGetStat5Max() { return Dialogs().charWords[2]; }
uint32_t CharCliGetStat11Max() { return Dialogs().charWords[3]; }
uint32_t CharCliGetMsg253First() { return Dialogs().words253[0]; }
uint32_t CharCliGetMsg253Second() { return Dialogs().words253[1]; }

int CharCliSkillFindNext(uint32_t* cursor, uint32_t campaign, uint32_t key, uint32_t* skill) {
    // The cursor holds the last id examined and is advanced before use, so starting at 0 the first
    // skill tested is 1 and the last is 3421.
    while (*cursor + 1 < 3422) {
        const uint32_t id = ++*cursor;
        *skill = id;
        const SkillDef* d = ConstSkillGet(id);
        // The output skill was already overwritten by each candidate tried, so it is meaningful
        // only when 1 is returned.
        if (d->byte51 == 1 && d->campaign == campaign && d->byte40 == key) return 1;
    }
    *cursor = 3422;
    return 0;
}

// ------------------------------------------------ skills and skill bars

namespace {
CharCliSkillBarStore& Bars(AgentId agent) {
    CharCliContext* c = CharCliGet();
    // Every bar reader below passes through this check, which lets agent 0 in only while bit 1 of
    // the view flags is set.
    ASSERT(agent != 0 || (c->viewFlags & 2));
    return *c->skillBars;
}
}  // namespace

uint32_t CharCliSkillGetUnlockState(uint32_t skill) { return CharCliGet()->unlocks->GetState(skill); }
int CharCliSkillUnlockEnum(uint32_t* cursor, uint32_t* skill, uint32_t* count) {
    return CharCliGet()->unlocks->Next(cursor, skill, count);
}
int CharCliSkillEnumByGroup(uint32_t campaign, uint32_t profession, uint32_t* cursor, uint32_t* skill) {
    // Here the cursor is the next id to examine, not the last one as in CharCliSkillFindNext, so
    // cursors of the two must not be mixed. On a match it moves to id + 1; at the end it rests
    // past the highest id, so further calls keep returning 0.
    for (uint32_t id = *cursor; id <= CONST_SKILL_MAX_ID; ++id) {
        const SkillDef* d = ConstSkillGet(id);
        // A record nobody set (no name text) is no skill of any group.
        if (d->nameText == 0 || d->campaign != campaign || d->profession != profession) continue;
        *cursor = id + 1;
        *skill = id;
        return 1;
    }
    *cursor = CONST_SKILL_MAX_ID + 1;
    return 0;
}
void CharCliSkillbarGet(AgentId agent, uint32_t slot, uint32_t* skill, uint32_t* copy) {
    Bars(agent).GetSlotSkill(agent, slot, skill, copy);
}
uint32_t CharCliSkillbarGetShownAdrenaline(AgentId agent, uint32_t slot) {
    return Bars(agent).GetShownAdrenaline(agent, slot);
}
int CharCliSkillbarIsSlotDisabled(AgentId agent, uint32_t slot) { return Bars(agent).IsSlotDisabled(agent, slot); }
int CharCliSkillbarIsSlotPending(AgentId agent, uint32_t slot) { return Bars(agent).IsSlotPending(agent, slot); }
int CharCliSkillbarIsActiveSlot(AgentId agent, uint32_t slot) { return Bars(agent).IsActiveSlot(agent, slot); }
uint32_t CharCliSkillbarGetRechargeRemaining(AgentId agent, uint32_t slot) {
    return Bars(agent).GetRechargeRemaining(agent, slot);
}

uint32_t CharCliAppearanceGetField(uint32_t field, uint32_t word) { return CharDataGetField(field, word); }
uint32_t CharCliAppearanceMakeField(uint32_t field, uint32_t value) { return CharDataMakeField(field, value); }
