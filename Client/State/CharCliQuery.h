// What the windows, the game view and the agent views read of the character
// client: the controlled character and the players, the relation of an agent
// to the player, skill-target classes, quests, missions, markers, stats and
// the experience curve. Absent data reads as 0, null, -1 (iterators),
// +infinity (points) or map id 877; a caller's range error is fatal.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/CharCli.h"

struct CharCliMarkerInfo {
    uint32_t             id;
    float                x, y;
    uint32_t             plane, fourth;
    uint32_t             a, b, c;
    const CharCliText16* text;
};

struct CharCliQuestInfo {
    const CharCliText16* name;
    const CharCliText16* text2;
    uint32_t             flags;
};

// The controlled character's agent (through the mission client's player
// number), 0 when there is none.
AgentId  CharCliGetControlledAgent();
// The setting that hides the guild tag on the local player's own name
// (kept by the client for the character views; off at start and reset).
int      CharCliIsOwnTagHidden();
void     CharCliSetOwnTagHidden(int hidden);
// Whether the agent is counted among the own party's followers: a pet the
// pet table gives to the controlled character.
bool     CharCliIsPartyFollower(AgentId agent);
const CharCliCurrentCharacter* CharCliGetCurrentCharacter();
int      CharCliIsPvpCharacter();
// The player table grows to cover the number (at most 0x0FFFFFFF).
AgentId         CharCliPlayerGetAgent(uint32_t player);
const uint32_t* CharCliPlayerGetInfo(uint32_t player);
const char16_t* CharCliPlayerGetName(uint32_t player);
const char16_t* CharCliPlayerGetPlainName(uint32_t player);
uint32_t        CharCliPlayerFindByName(const char16_t* name);
uint32_t        CharCliPlayerGetTitle(uint32_t player);
// The info words of an NPC definition (0x2000000n) or a player record
// (0x3000000n); null, with a log line, for an id of another kind or one
// whose record the server has not sent.
const uint32_t* CharCliGetCharacterIdInfo(uint32_t characterId);
// The group of the player this player is linked to; both numbers must lie
// inside the player table.
const CharCliPlayerGroup* CharCliPlayerGetLinkedData(uint32_t player);

uint32_t CharCliCharacterGetEquipment(AgentId agent, uint32_t slot);
const uint32_t* CharCliCharacterGetEquipmentDye(AgentId agent, uint32_t slot);
uint32_t CharCliCharacterGetEquippedItem(AgentId agent, uint32_t slot);
uint32_t CharCliCharacterGetLevel(AgentId agent);
// The item the agent holds in hand 0 (main hand, equipment position 0) or 1
// (off hand, position 1); 0 for an empty hand, an agent that is not a
// character, or another hand.
uint32_t CharCliGetHeldItem(AgentId agent, uint32_t hand);
// Relation class 1 to 6 of a character agent to the player.
uint32_t CharCliAgentGetRelation(AgentId agent);
int      CharCliRelationIsFriendly(uint32_t relation);
int      CharCliTeamHasAgent(AgentId agent);
// The NPC definition named by the agent's team entry (the agent must be in
// the team table); null, with a logged line, when the entry names no
// definition the server has sent.
const CharCliNpcDef* CharCliTeamGetNpcDef(AgentId agent);
uint32_t CharCliAgentTagGet(AgentId agent);
uint32_t CharCliGetAgentIndex();
// 1 when the agent is a valid target of the class (0 to 19, not 17) for
// the controlled character.
int      CharCliSkillTargetMatches(uint32_t targetClass, AgentId agent);

int32_t  CharCliQuestEnum(uint32_t* cursor);
void     CharCliQuestGetInfo(uint32_t quest, CharCliQuestInfo* out);
int      CharCliQuestGetDetails(uint32_t quest, const CharCliText16* out[3], uint32_t* value);
// 1 when the active quest is in the log; each output may be null.
int      CharCliQuestGetActive(uint32_t* quest, uint32_t point[4], uint32_t* map);
uint32_t CharCliMissionGetProgress(uint32_t map);
uint32_t CharCliMissionGetProgressAlt(uint32_t map);

void     CharCliGetServerMapPoint(uint32_t out[4]);
int      CharCliMarkerEnum(uint32_t* cursor, CharCliMarkerInfo* out);
int      CharCliMarkerGet(uint32_t marker, CharCliMarkerInfo* out);
// The henchmen the character may take into its party, in ascending agent
// order (message 113 adds one, announced by 0x10000036; message 62 or the
// agent's player leaving drops it, announced by 0x10000037); 0 at the end.
// The cursor starts at 0.
enum : uint32_t { CHARCLI_NOTE_HENCHMAN_ADDED = 0x10000036, CHARCLI_NOTE_HENCHMAN_REMOVED = 0x10000037 };
AgentId  CharCliHenchmanEnum(uint32_t* cursor);
// The info words of the character an agent shows (its NPC definition or
// player record; word CHARCLI_INFO_FLAGS holds the definition flags), null
// when the agent is no character or the server has not sent its record.
// The minion kinds are flags of that word.
enum : uint32_t {
    CHARCLI_INFO_FLAGS = 4,
    CHARCLI_DEF_FLAG_MINION_WINDOW = 0x100,   // shown by the minion window
    CHARCLI_DEF_FLAG_MINION_MARKED = 0x400,   // the one kind a filtering roster keeps
    CHARCLI_DEF_FLAG_MINION_SECOND = 0x4000,  // the minion window's second list
};
const uint32_t* CharCliFindAgentInfo(AgentId agent);

uint32_t CharCliCompareStats();
// The level of an experience total and the experience at which it and the
// next level begin.
uint32_t CharCliXpToLevel(uint32_t experience, uint32_t* levelStart, uint32_t* nextStart);
uint32_t CharCliGetLearnPrice(uint32_t index);
uint32_t CharCliGetEquipVisibility();
int      CharCliIsEquipVisible(uint32_t bit);
int      CharCliControlledWasTargetedRecently();
// 1 when a facing update is about to turn the controlled character on its
// own: one is scheduled and no keyboard turn holds it back (while the keys
// turn the character the update only waits, so walking keeps turning).
int      CharCliControlledTurnPending();

// Bit sets, lists and single words the server keeps current.
const std::vector<uint32_t>& CharCliGetCompletedQuests();
const std::vector<uint32_t>& CharCliGetMissionBits();
const std::vector<uint32_t>& CharCliGetMissionBitsB();
const std::vector<uint32_t>& CharCliGetMissionBitsAlt();
const std::vector<uint32_t>& CharCliGetMissionBitsAlt2();
const std::vector<uint32_t>& CharCliGetMissionBitsE();
// The maps the character has reached, by map id: the fifth mission set
// (message 154 sets a map's bit as the map is unlocked).
const std::vector<uint32_t>& CharCliGetVisitedMapBits();
const std::vector<uint32_t>& CharCliGetBitSet251();
int32_t  CharCliQuestMissionEnum(uint32_t* cursor);
// The entry's text and value; an id not present is fatal.
void     CharCliQuestMissionGetInfo(uint32_t id, const CharCliText16** text, uint32_t* value);
// A mission objective line: its encoded text and flags (bit 0 the line
// carries a bullet, bit 1 completed). 0, with the record zeroed, for an id
// the client does not hold (a line announced and gone again).
struct CharCliMissionLine {
    const CharCliText16* text;
    uint32_t             flags;
};
int      CharCliMissionLineGet(uint32_t id, CharCliMissionLine* out);
// Copies the next notice and returns 1; at the end zeroes the outputs, 0.
int      CharCliNoticeEnum(uint32_t* cursor, const CharCliText16** text, uint32_t* value);
void     CharCliGetExploredMapInfo(uint32_t* width, uint32_t* height);
const std::vector<uint32_t>& CharCliGetExploredMapBits();
int32_t  CharCliTitleEnum(uint32_t* cursor);
struct CharCliTitleTrackRecord;
struct CharCliTitleRankRecord;
const CharCliTitleTrackRecord* CharCliTitleGet(uint32_t track);
const CharCliText16* CharCliTitleGetTextA(uint32_t track);
const CharCliText16* CharCliTitleGetTextB(uint32_t track);
uint32_t CharCliTitleHasProgress(uint32_t track);
const CharCliTitleRankRecord* CharCliTitleRankGet(uint32_t rank);
// The rank's name; with `combine` an encoded text of text 10 (flag set) or
// 11 followed by text 33146 with the name and the rank's formatted value.
// Encoded texts live until the text system frees its scratch buffers; null
// while the text system is unbound.
const CharCliText16* CharCliTitleRankGetName(uint32_t rank, uint32_t flag, uint32_t combine);
// The value as a text: with flag bit 0 one decimal place (value / 10 and
// value mod 10, text 33145), else the value alone (text 4).
const CharCliText16* CharCliTitleFormatValue(uint32_t flags, uint32_t value);
uint32_t CharCliGetMsg112Word();
uint32_t CharCliGetMsg124Word();
const CharCliText16* CharCliGetOwnNameText();
uint32_t CharCliGetStat1Max();
uint32_t CharCliGetStat3Max();
uint32_t CharCliGetStat5Max();
uint32_t CharCliGetStat11Max();
uint32_t CharCliGetMsg253First();
uint32_t CharCliGetMsg253Second();
// The next listable skill (byte 51 = 1) of the campaign with the key; 0
// once the cursor reaches 3422.
int      CharCliSkillFindNext(uint32_t* cursor, uint32_t campaign, uint32_t key, uint32_t* skill);

// The skill store's unlocks and the skill bars, for the windows. The bar
// readers take an agent and a slot (0 to 7); agent 0 is accepted only while
// bit 1 of the view flags is set.
uint32_t CharCliSkillGetUnlockState(uint32_t skill);
int      CharCliSkillUnlockEnum(uint32_t* cursor, uint32_t* skill, uint32_t* count);
// The skills of one campaign and profession in ascending skill id: start
// with *cursor = 0; each call answers 1 with the next skill, 0 at the end.
int      CharCliSkillEnumByGroup(uint32_t campaign, uint32_t profession, uint32_t* cursor, uint32_t* skill);
void     CharCliSkillbarGet(AgentId agent, uint32_t slot, uint32_t* skill, uint32_t* copy);
uint32_t CharCliSkillbarGetShownAdrenaline(AgentId agent, uint32_t slot);
int      CharCliSkillbarIsSlotDisabled(AgentId agent, uint32_t slot);
int      CharCliSkillbarIsSlotPending(AgentId agent, uint32_t slot);
int      CharCliSkillbarIsActiveSlot(AgentId agent, uint32_t slot);
uint32_t CharCliSkillbarGetRechargeRemaining(AgentId agent, uint32_t slot);

// The appearance word codec.
uint32_t CharCliAppearanceGetField(uint32_t field, uint32_t word);
uint32_t CharCliAppearanceMakeField(uint32_t field, uint32_t value);
