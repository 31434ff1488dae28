// The party client's records that the party windows read beside the member
// lists: the extra member count the server gives a party, the parties that
// invited the own party and those it invited (each with its players), and
// the observe flag of the party state. Every change is broadcast as the
// party notification the windows subscribe to; the first payload word of a
// membership notification is the party id, 0 for the own party. Main event
// context only; no lock.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"

enum : uint32_t {
    PY_CLI_NOTE_INVITED_ADDED = 0x1000011D,   // {party}: the own party invited it
    PY_CLI_NOTE_INVITING_ADDED = 0x1000011E,  // {party}: it invited the own party
    PY_CLI_NOTE_OBSERVE = 0x10000128,         // {0/1}
    PY_CLI_NOTE_LIST_REMOVED = 0x1000012E,    // {party, kind}
    PY_CLI_NOTE_EXTRA_COUNT = 0x1000012F,     // {party, count}
    PY_CLI_STATE_OBSERVE = 0x100,
};
// The two invitation lists (kind of 0x1000012E; 2 and 3 are the server's
// other removals and are reported as they come).
enum PyCliInvitationList : uint32_t { PY_CLI_LIST_INVITING = 0, PY_CLI_LIST_INVITED = 1 };

// The own party as the party feed keeps it: its id (0 when the player has
// none), its members in order {index, kind, id} (kind 0 a player, id its
// number, first; kind 1 an agent: henchmen, heroes and minions), the agent
// of the member that joined last and whether the player leads it.
enum : uint32_t { PY_CLI_MEMBER_PLAYER = 0, PY_CLI_MEMBER_AGENT = 1 };
struct PyCliMember {
    uint32_t index, kind, id;
};
uint32_t PyCliGetMyPartyId();
// 1 and the member of that index, else 0.
int      PyCliGetMember(uint32_t party, uint32_t index, PyCliMember* out);
uint32_t PyCliGetMemberCount(uint32_t party);
// The index of the member that is the agent (or whose player has it), the
// member count when none.
uint32_t PyCliFindMemberIndex(uint32_t party, uint32_t agent);
uint32_t PyCliGetNewestMemberAgent();
// 1 when the player leads the own party.
int      PyCliIsLeader();
// Henchmen and heroes of a party: a listed party's from its record, the
// own party's as kept, none for any other.
uint32_t PyCliGetHenchmanCount(uint32_t party);
uint32_t PyCliGetHeroCount(uint32_t party);
// Test seams: the own party (0: none) with its members and newest agent;
// the leadership and the own party's henchman and hero counts. PyCliReset
// clears both.
void PyCliTestSetParty(uint32_t party, const std::vector<PyCliMember>& members, uint32_t newestAgent);
void PyCliTestSetLead(int leader, uint32_t henchmen, uint32_t heroes);

// A party hero entry (24 bytes): the hero's agent, the player number of its
// owner, the hero id.
struct PyCliHeroEntry {
    uint32_t agent, owner, heroId;
    uint32_t reserved[3];
};
static_assert(sizeof(PyCliHeroEntry) == 24);

// The members of a party on an invitation list as the server lists them:
// its players (leader first), their heroes and its henchmen (agents).
struct PyCliPartyMembers {
    std::vector<uint32_t>       players;
    std::vector<PyCliHeroEntry> heroes;
    std::vector<uint32_t>       henchmen;
};
// The members of a party on either invitation list, null for any other.
const PyCliPartyMembers* PyCliFindListedParty(uint32_t party);

// Players of a party (0 the own party) and the index of one of them; the
// player number of the player of that index (0 the leader), 0 past the end.
uint32_t PyCliGetPlayerCount(uint32_t party);
bool     PyCliFindPlayerIndex(uint32_t party, uint32_t player, uint32_t* outIndex);
uint32_t PyCliGetPlayer(uint32_t party, uint32_t index);
// The hero entry and the henchman agent of that index, null or 0 past the
// end. The own party's heroes come from the hero placeholder until the party
// feed carries them; its henchmen are counted there but not listed yet, so
// only a listed party answers henchmen.
const PyCliHeroEntry* PyCliGetHero(uint32_t party, uint32_t index);
uint32_t              PyCliGetHenchman(uint32_t party, uint32_t index);

// The count of members the server reports beyond the lists (0x1000012F).
uint32_t PyCliGetExtraMemberCount(uint32_t party);
void     PyCliSetExtraMemberCount(uint32_t party, uint32_t count);

// A party joins an invitation list with its players (a party already on
// that list gets the new players; no notification then), or leaves it.
void PyCliInvitationAdd(PyCliInvitationList list, uint32_t party, const std::vector<uint32_t>& players);
void PyCliInvitationAdd(PyCliInvitationList list, uint32_t party, const PyCliPartyMembers& members);
// Removing a party that is not on the list is logged and ignored.
void PyCliInvitationRemove(PyCliInvitationList list, uint32_t party);
void PyCliEnumInvitingParties(Array<uint32_t>* out);
void PyCliEnumInvitedParties(Array<uint32_t>* out);
// True when the player belongs to a party the own party invited.
bool PyCliIsPlayerInInvitedParty(uint32_t player);

// Party state bit 0x100: the observed parties display may be shown.
bool PyCliIsObserveEnabled();
void PyCliSetObserveEnabled(bool on);

// The redirect: the server offers to take the party elsewhere (state bit
// 0x20, announced with 0x1000012C so the game view shows the notice); the
// leader confirms it once (the request sets bit 0x4).
enum : uint32_t {
    PY_CLI_MSG_REDIRECT = 540,          // client to server: confirm the redirect
    PY_CLI_MSG_REDIRECT_OFFERED = 541,  // server to client: {0/1}
    PY_CLI_NOTE_REDIRECT = 0x1000012C,
    PY_CLI_STATE_REQUESTED = 0x4,
    PY_CLI_STATE_REDIRECT = 0x20,
};
uint32_t PyCliGetStateFlags();
// Offers (or withdraws) the redirect; an offer is announced.
void     PyCliSetRedirectOffered(bool offered);
// Sends the confirmation when the player leads the party, the redirect is
// offered and no request waits; 1 when sent.
int      PyCliRedirect();

// The leader's answers to a party on the inviting list: join up with it
// (client message 163 {party}) or turn it down (165 {party}). Nothing is
// sent, with a log line, when the player does not lead, the party is not on
// the inviting list or there is no game connection; 1 when sent.
enum : uint32_t { PY_CLI_MSG_ACCEPT_INVITATION = 163, PY_CLI_MSG_DECLINE_INVITATION = 165 };
int PyCliAcceptInvitation(uint32_t party);
int PyCliDeclineInvitation(uint32_t party);

// The own party's requests. Each is sent on the game channel and answered
// by the server's party feed; nothing is sent, with a log line, when the
// request does not apply (not the leader, not enough members, no
// connection); 1 when sent.
enum : uint32_t {
    PY_CLI_MSG_SET_MODE = 162,       // {mode 0/1}
    PY_CLI_MSG_LEAVE = 169,          // (none)
    PY_CLI_MSG_KICK_HENCHMAN = 542,  // {agent}
    PY_CLI_MSG_KICK_PLAYER = 543,    // {player number}
    PY_CLI_MSG_CANCEL_INVITATION = 544,  // {party}
    PY_CLI_MSG_BUSY = 560,           // server to client: {0/1}
    PY_CLI_MSG_MODE = 561,           // server to client: {0/1}
    PY_CLI_NOTE_MODE = 0x10000117,   // {mode}
    PY_CLI_NOTE_BUSY = 0x10000127,   // {busy}
};
// Removes a henchman or another player from the own party (leader only).
int PyCliKickHenchman(uint32_t agent);
int PyCliKickPlayer(uint32_t player);
// Withdraws the own party's invitation of a party on the invited list
// (leader only).
int PyCliCancelInvitation(uint32_t party);
// Leaves the own party; sent only while it has two members or more
// (players, heroes and henchmen).
int PyCliLeaveParty();
// The party's alternate mode: set locally and told to the server by the
// leader; the server's mode message sets it too. Each change is announced
// with 0x10000117.
int  PyCliIsAltMode();
int  PyCliSetMode(uint32_t mode);
// True while the server handles a party request of the own party (its busy
// message; 0x10000127 when that changes).
int  PyCliIsBusy();

// Starting, queueing and inviting (the formation pane's requests). The
// start and the proposal requests wait for the party feed's answer.
enum : uint32_t {
    PY_CLI_MSG_BATTLE_CANCEL = 160,  // (none)
    PY_CLI_MSG_ADD_HENCHMAN = 166,   // {agent}
    PY_CLI_MSG_ENTER_MAP = 545,      // {map id, value, flag}
    PY_CLI_MSG_QUEUE_CHOICE = 546,   // {choice}
    PY_CLI_MSG_BATTLE_ENTER = 547,   // (none)
    PY_CLI_MSG_PROPOSAL = 548,       // (none)
    PY_CLI_MSG_INVITE_PLAYER = 549,  // {player number}
    PY_CLI_MSG_INVITE_NAME = 550,    // {name, at most 20 characters}
    PY_CLI_NOTE_REFUSED = 0x10000116,  // {refusal code}
    PY_CLI_REFUSED_PENDING = 2,
    PY_CLI_REFUSED_QUEUE = 42,
    PY_CLI_REFUSED_NOT_LEADER = 55,
    PY_CLI_NAME_MAX = 20,
    PY_CLI_MAP_NONE = 877,
};
// Takes the party to a map (the mission's own map: 877, value 0).
int PyCliRequestEnterMap(uint32_t mapId, uint32_t value, uint32_t flag);
int PyCliRequestEnterMission(uint32_t flag);
// Passes the player's queue choice to the server.
int PyCliSendQueueChoice(uint32_t choice);
// Enters or leaves the queue of a queue map: refused with 0x10000116 and
// code 55 for a member, 42 when already queued (enter) or not queued
// (cancel); the queued state is party state bit 0x40.
int PyCliBattleEnter();
int PyCliBattleCancel();
// Asks the server for a mission-entry proposal.
int PyCliRequestProposal();
// Invitations (leader only): a henchman, a player by number, a player by
// typed name (at most 20 characters are sent).
int PyCliAddHenchman(uint32_t agent);
int PyCliInvitePlayer(uint32_t player);
int PyCliInviteByName(const char16_t* name);

// The own player's ready state (client message 182 {0/1}).
enum : uint32_t { PY_CLI_MSG_SET_READY = 182 };
int PyCliSetReady(uint32_t ready);

// The server's party feed: the own party (its id and whether the player
// leads it), its players and henchmen joining and leaving, and the parties
// that ask to join it or that it asked. Each change is announced with the
// party notification of its kind (the own party's as party 0).
enum : uint32_t {
    PY_CLI_MSG_OWN_PARTY = 562,         // {party id (0 none), leader flag}
    PY_CLI_MSG_PLAYER_JOINED = 563,     // {party id, player number}
    PY_CLI_MSG_PLAYER_LEFT = 564,       // {party id, player number}
    PY_CLI_MSG_HENCHMAN_JOINED = 565,   // {party id, agent}
    PY_CLI_MSG_HENCHMAN_LEFT = 566,     // {party id, agent}
    PY_CLI_MSG_PARTY_LISTED = 567,      // {list (0 inviting, 1 invited), party id, leader player number}
    PY_CLI_MSG_PARTY_UNLISTED = 568,    // {list, party id}
    PY_CLI_NOTE_OWN_PARTY = 0x10000111,
    PY_CLI_NOTE_LEADERSHIP = 0x1000011F,
};

// The party client's share of the game channel.
struct MsgConn;
struct MsgSendEntry;
struct MsgRecvEntry;
const MsgSendEntry* PyCliMsgSendTable(uint32_t* count);
const MsgRecvEntry* PyCliMsgRecvTable(uint32_t* count);
void                PyCliMsgRegister(uint32_t channel);
void                PyCliSetConnection(MsgConn* connection);

// Everything above back to none (a new session, tests).
void PyCliReset();
