#include "Client/State/PyCli.h"

#include <algorithm>
#include <map>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PlaceholderPartyLead.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

namespace {
struct Invitation {
    uint32_t              party;
    std::vector<uint32_t> players;
};
struct PartyState {
    std::map<uint32_t, uint32_t> extraCounts;
    std::vector<Invitation>      lists[2];
    bool                         observe = false;
    uint32_t                     flags = 0;
};
MsgConn* s_conn = nullptr;
PartyState& State() {
    static PartyState s;
    return s;
}
uint32_t Resolve(uint32_t party) { return party ? party : PyCliGetMyPartyId(); }
// The id a notification carries: 0 for the own party.
uint32_t NoteId(uint32_t party) { return party && party == PyCliGetMyPartyId() ? 0 : party; }
void Broadcast(uint32_t msg, const uint32_t* words, uint32_t count) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words), count * sizeof(uint32_t));
}
void Enum(const std::vector<Invitation>& list, Array<uint32_t>* out) {
    for (const Invitation& i : list) ArrayAdd(out, i.party);
}
}  // namespace

uint32_t PyCliGetPlayerCount(uint32_t party) {
    party = Resolve(party);
    PyCliMember m;
    uint32_t    n = 0;
    for (uint32_t i = 0; PyCliGetMember(party, i, &m); ++i) n += m.kind == PY_CLI_MEMBER_PLAYER;
    return n;
}

bool PyCliFindPlayerIndex(uint32_t party, uint32_t player, uint32_t* outIndex) {
    party = Resolve(party);
    PyCliMember m;
    uint32_t    seen = 0;
    for (uint32_t i = 0; PyCliGetMember(party, i, &m); ++i) {
        if (m.kind != PY_CLI_MEMBER_PLAYER) continue;
        if (m.id == player) {
            if (outIndex) *outIndex = seen;
            return true;
        }
        ++seen;
    }
    return false;
}

uint32_t PyCliGetExtraMemberCount(uint32_t party) {
    const auto at = State().extraCounts.find(Resolve(party));
    return at == State().extraCounts.end() ? 0 : at->second;
}

void PyCliSetExtraMemberCount(uint32_t party, uint32_t count) {
    party = Resolve(party);
    if (count) State().extraCounts[party] = count;
    else State().extraCounts.erase(party);
    const uint32_t note[2] = {NoteId(party), count};
    Broadcast(PY_CLI_NOTE_EXTRA_COUNT, note, 2);
}

void PyCliInvitationAdd(PyCliInvitationList list, uint32_t party, const std::vector<uint32_t>& players) {
    ASSERT(list <= PY_CLI_LIST_INVITED && party != 0);
    std::vector<Invitation>& l = State().lists[list];
    for (Invitation& i : l)
        if (i.party == party) {
            i.players = players;
            return;
        }
    l.push_back({party, players});
    const uint32_t note[1] = {party};
    Broadcast(list == PY_CLI_LIST_INVITED ? PY_CLI_NOTE_INVITED_ADDED : PY_CLI_NOTE_INVITING_ADDED, note, 1);
}

void PyCliInvitationRemove(PyCliInvitationList list, uint32_t party) {
    ASSERT(list <= PY_CLI_LIST_INVITED);
    std::vector<Invitation>& l = State().lists[list];
    const auto at = std::find_if(l.begin(), l.end(), [party](const Invitation& i) { return i.party == party; });
    if (at == l.end()) {
        LogMsgA(LOG_LEVEL_NOTICE, "Party %u is not on invitation list %u; removal ignored", party, uint32_t(list));
        return;
    }
    l.erase(at);
    const uint32_t note[2] = {party, uint32_t(list)};
    Broadcast(PY_CLI_NOTE_LIST_REMOVED, note, 2);
}

void PyCliEnumInvitingParties(Array<uint32_t>* out) { Enum(State().lists[PY_CLI_LIST_INVITING], out); }
void PyCliEnumInvitedParties(Array<uint32_t>* out) { Enum(State().lists[PY_CLI_LIST_INVITED], out); }

bool PyCliIsPlayerInInvitedParty(uint32_t player) {
    for (const Invitation& i : State().lists[PY_CLI_LIST_INVITED])
        if (std::find(i.players.begin(), i.players.end(), player) != i.players.end()) return true;
    return false;
}

bool PyCliIsObserveEnabled() { return State().observe; }
void PyCliSetObserveEnabled(bool on) {
    if (State().observe == on) return;
    State().observe = on;
    const uint32_t note[1] = {on ? 1u : 0u};
    Broadcast(PY_CLI_NOTE_OBSERVE, note, 1);
}

uint32_t PyCliGetStateFlags() { return State().flags | (State().observe ? uint32_t(PY_CLI_STATE_OBSERVE) : 0u); }

void PyCliSetRedirectOffered(bool offered) {
    PartyState& s = State();
    if (!offered) {
        s.flags &= ~(PY_CLI_STATE_REDIRECT | PY_CLI_STATE_REQUESTED);
        return;
    }
    s.flags |= PY_CLI_STATE_REDIRECT;
    FrameBroadcast(PY_CLI_NOTE_REDIRECT, 0, 0);
}

int PyCliRedirect() {
    PartyState& s = State();
    if (!PyCliIsLeader() || !(s.flags & PY_CLI_STATE_REDIRECT) || (s.flags & PY_CLI_STATE_REQUESTED) ||
        PyCliHasPendingRequest())
        return 0;
    if (!s_conn) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: redirect not sent without a game connection");
        return 0;
    }
    const MsgWord w[1] = {PY_CLI_MSG_REDIRECT};
    MsgConnSendWords(s_conn, w, 1);
    s.flags |= PY_CLI_STATE_REQUESTED;
    return 1;
}

namespace {
const uint32_t     kRedirect[] = {PY_CLI_MSG_REDIRECT};
const uint32_t     kRedirectOffered[] = {PY_CLI_MSG_REDIRECT_OFFERED, chcli::I32};
const MsgSendEntry kSend[] = {{kRedirect, 1}};

// A flag word other than 0 and 1 is the server's fault: logged and dropped.
int OnRedirectOffered(const void* record, void*) {
    chcli::Rd      r{static_cast<const uint8_t*>(record)};
    r.U();
    const uint32_t on = r.U();
    if (on > 1) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: redirect offer with flag %u dropped (0 or 1 expected)", on);
        return 1;
    }
    PyCliSetRedirectOffered(on != 0);
    return 1;
}
const MsgRecvEntry kRecv[] = {{kRedirectOffered, 2, OnRedirectOffered}};
}  // namespace

const MsgSendEntry* PyCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
const MsgRecvEntry* PyCliMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof kRecv / sizeof kRecv[0]);
    return kRecv;
}
void PyCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), kRecv,
                       uint32_t(sizeof kRecv / sizeof kRecv[0]));
}
void PyCliSetConnection(MsgConn* connection) {
    // A new game link starts without an offer.
    if (connection != s_conn) State().flags &= ~(PY_CLI_STATE_REDIRECT | PY_CLI_STATE_REQUESTED);
    s_conn = connection;
}

void PyCliReset() { State() = PartyState{}; }
