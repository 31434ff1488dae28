// What the player asks of the game server about characters: quest choices,
// commands to heroes and pets, skill use, movement reports, map pings,
// merchant and guild transactions, titles and the like. Each request checks
// its precondition on the client's own state, may update that state at once,
// and hands {code, fields} to the character client's sender. A request whose
// precondition fails sends nothing; the explorable and outpost checks then
// return the instance type, the others 0. A request that was handed on
// returns 1.
//
// The sender's word form: one word per fixed field (a point is two words,
// its f32 bits), and every variable field (word list, byte list, string) as
// its count followed by that many elements, one per word.
#pragma once
#include <cstdint>

#include "Client/State/CharCli.h"

struct MsgConn;
struct MsgSendEntry;

// The catalogue of client-to-server schemas (codes 14 to 104 and 199).
const MsgSendEntry* CharCliMsgSendTable(uint32_t* count);
// The game connection the catalogue sender encodes onto (null: none).
void CharCliSetConnection(MsgConn* connection);
// Encodes one message of the word form above with its schema and sends it
// on the connection; nothing without a connection.
void CharCliCatalogueSend(const uint32_t* words, uint32_t count);

// Forwarders to the skill bars (the attribute requests 14 to 16 are
// CharCliAttribRequest* of the attribute store).
void CharCliSkillUseAt(AgentId agent, uint32_t slot, AgentId target);
void CharCliSkillUse(AgentId agent, uint32_t slot);
void CharCliSkillbarRequestSetSlot(AgentId agent, uint32_t slot, uint32_t skill, uint32_t copy);
void CharCliSkillbarRequestLoad(AgentId agent, uint32_t count, const uint32_t* skills);
void CharCliSkillbarRequestSwap(AgentId agent, uint32_t a, uint32_t b);

int CharCliQuestSendMsg18(uint32_t quest);
int CharCliQuestSendMsg19(uint32_t quest);
// Asks the server for a quest's details (client message 19 {quest}); the
// client announces them with 0x10000149 when they arrive.
int CharCliQuestRequestDetails(uint32_t quest);
int CharCliQuestClearActive();
int CharCliQuestSetActive(uint32_t quest);
int CharCliSendCommanderMode(AgentId agent, uint32_t mode);
int CharCliSendCommanderTarget(AgentId agent, AgentId target);
int CharCliSendCommanderAgent(AgentId agent);
int CharCliSendMsg28(AgentId agent, uint32_t slot);
int CharCliCompassSendTo(uint32_t target, float x, float y, uint32_t plane);
int CharCliCompassSend(float x, float y, uint32_t plane);
int CharCliSendHeroAddToParty(uint32_t hero);
int CharCliSendHeroRemoveFromParty(uint32_t hero);
int CharCliSendViewFlag(uint32_t flag);
int CharCliSendMsg38(AgentId agent, uint32_t value);
int CharCliSendMsg39(AgentId agent, uint32_t value);
int CharCliSendTeamPing(uint32_t kind, uint32_t value);
int CharCliSendMsg42(AgentId agent, uint32_t value);
int CharCliSendMsg43(AgentId agent, uint32_t a, uint32_t b);
int CharCliSendAgentAction44(AgentId agent, uint32_t flag);
// Uses the skill of a bar slot (message 45 for skill type 14, else 76).
// Returns the instance type outside explorable areas, 0 without a
// controlled character, non-zero when it is dead, the remaining recharge
// of a recharging slot, the chapter mask when the skill's campaign is not
// open, and 0 when the slot is empty or the skill cannot be used.
int CharCliSkillUseSlot(AgentId agent, uint32_t slot, AgentId target, uint32_t flag);
int CharCliSendMsg46();
int CharCliSendMsg47(uint32_t value);
// pairs: `count` pairs {first, second}, at most 16.
int CharCliSendCompassDrawing(uint32_t value, uint32_t count, const uint32_t* pairs);
int CharCliSendMsg50(uint32_t value, uint32_t flag);
int CharCliSendMsg50(uint32_t value);
int CharCliDropBundle();
int CharCliSendMsg53(uint32_t value);
int CharCliSendWeaponSetChoice(uint32_t set);
int CharCliSendAgentAction57(AgentId agent);
int CharCliSendGuildAddService(uint32_t a, uint32_t b, uint32_t count, const uint32_t* words);
int CharCliSendGuildAdjustFaction(uint32_t a, uint32_t b, uint32_t c);
int CharCliSendGuildRegister(uint32_t a, const char16_t* name, const char16_t* tag);
// record: seven words narrowed to u8 x5, u16, u8.
int CharCliSendGuildTabard(uint32_t a, const uint32_t record[7]);
int CharCliSendAgentAction63(AgentId agent, uint32_t flag);
int CharCliSendDialogAnswer(uint32_t answer);
int CharCliSendMsg66(uint32_t value);
int CharCliSendAgentAction69(AgentId agent, uint32_t flag);
int CharCliSendSetSecondaryProfession(AgentId agent, uint32_t profession);
int CharCliSendMsg72(AgentId agent);
int CharCliSendMsg73(uint32_t value);
// Message 75 while the player's character is present; nothing (0) otherwise,
// also outside any context with a character client.
int CharCliSendPreferenceBlock(uint32_t size, const uint8_t* bytes);
int CharCliSendPositionUpdate();
int CharCliSendMapPoint(float x, float y, uint32_t plane);
int CharCliSendAgentAction79(AgentId agent);
// Quantities may be null; lists of at most 16.
int CharCliSendMerchantTransaction(uint32_t kind, uint32_t goldGiven, uint32_t count, const uint32_t* items,
                                   const uint32_t* quantities, uint32_t goldReceived, uint32_t count2,
                                   const uint32_t* items2, const uint32_t* quantities2);
int CharCliSendMsg81(uint32_t value);
int CharCliSendMerchantQuote(uint32_t value, uint32_t flag, uint32_t a, uint32_t count, const uint32_t* list,
                             uint32_t b, uint32_t count2, const uint32_t* list2);
int CharCliSendNameRequest(uint32_t value, const char16_t* name);
// Equip an item on the controlled character (54 {item}) or on an active
// hero (55 {hero agent, item}).
int CharCliSendEquip(uint32_t item);
int CharCliSendHeroEquip(AgentId hero, uint32_t item);
// Unequip to a bag: 85 {equipment slot, bag id, slot}; for a hero 86 {hero
// agent, equipment slot, bag id, slot}.
int CharCliSendItemMsg85(uint32_t a, uint32_t b, uint32_t c);
int CharCliSendItemMsg86(AgentId agent, uint32_t a, uint32_t b, uint32_t c);
int CharCliSendAgentAction87(AgentId agent, uint32_t flag);
int CharCliSendAgentAction88(AgentId agent, uint32_t value);
int CharCliSendMsg89(uint32_t value);
int CharCliSendHairStyle(uint32_t value);
// The mercenary roster: a hero borrows the player's look (value + 1 sent)
// or is disabled and loses it (0 sent); both leave the party first.
int CharCliHeroMercenarySetLook(uint32_t hero, uint32_t value);
int CharCliHeroMercenaryDisable(uint32_t hero);
int CharCliSendEquipVisibility(uint32_t mask, uint32_t bits);
int CharCliSendTitleDisplay(uint32_t track);
int CharCliSendTitleHide();
int CharCliSendMsg96();
int CharCliSendMsg97(uint32_t value);
int CharCliSendMsg102(uint32_t a, uint32_t b);
// Client message 102 as character creation sends it: {chapter, profession}.
inline int CharCliSendCreationProfession(uint32_t chapter, uint32_t profession) { return CharCliSendMsg102(chapter, profession); }
int CharCliSendVote(const char16_t* text, uint32_t choice);
// Client message 74 {player}: the player picked a member of the own party
// that is a player (the game view's agent clicks; message 72 is the same for
// an agent).
int CharCliSendPartyPlayerPick(uint32_t player);
