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

// Players of a party (0 the own party) and the index of one of them.
uint32_t PyCliGetPlayerCount(uint32_t party);
bool     PyCliFindPlayerIndex(uint32_t party, uint32_t player, uint32_t* outIndex);

// The count of members the server reports beyond the lists (0x1000012F).
uint32_t PyCliGetExtraMemberCount(uint32_t party);
void     PyCliSetExtraMemberCount(uint32_t party, uint32_t count);

// A party joins an invitation list with its players (a party already on
// that list gets the new players; no notification then), or leaves it.
void PyCliInvitationAdd(PyCliInvitationList list, uint32_t party, const std::vector<uint32_t>& players);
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
