/*
 * Keeps the client's view of its own party and of the parties on the two invitation lists, and
 * turns player actions into messages. Received messages go through the handlers in kRecv, which
 * check the fields, change the single PartyState and broadcast notifications; the getters read
 * that state. Requests run the other way: they check leadership, lists or flags and send words on
 * s_conn, mostly leaving the state for the server's messages to change. A connection must be set
 * before a request can go out.
 */
#include "Client/State/PyCli.h"

#include <algorithm>
#include <map>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/MsCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Client/State/PlaceholderPartyLead.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

namespace {
// Another party on an invitation list, with the members it was last listed with. The id is never
// 0, because PyCliInvitationAdd asserts that.
struct Invitation {
    uint32_t          party;
    PyCliPartyMembers members;
};
// All of this returns to its initial values in PyCliReset. The lists are indexed by
// PyCliInvitationList, and extraCounts is keyed by the resolved party id and holds no zero counts.
struct PartyState {
    std::map<uint32_t, uint32_t> extraCounts;
    std::vector<Invitation>      lists[2];
    bool                         observe = false;
    uint32_t                     flags = 0;
    bool                         altMode = false;
    bool                         busy = false;
    // The own party.
    uint32_t                 id = 0;
    std::vector<PyCliMember> members;
    uint32_t                 newest = 0;
    int                      leader = 0;
    // Kept apart from the member list. The message handlers never raise heroes: a new own party
    // zeroes it and a member change carries it over, so another value comes from the test seam.
    uint32_t                 henchmen = 0, heroes = 0;
};
// Null until PyCliSetConnection gives one. It lives outside PartyState, so a reset of the party
// leaves the connection in place.
MsgConn* s_conn = nullptr;
PartyState& State() {
    static PartyState s;
    return s;
}
// Party 0 means no party and empties the member list whatever the caller passes, so a party that
// is gone cannot leave members behind.
void SetOwnParty(uint32_t party, const std::vector<PyCliMember>& members, uint32_t newestAgent) {
    PartyState& s = State();
    s.id = party;
    s.members = party ? members : std::vector<PyCliMember>{};
    s.newest = newestAgent;
}
void SetLead(int leader, uint32_t henchmen, uint32_t heroes) {
    PartyState& s = State();
    s.leader = leader ? 1 : 0;
    s.henchmen = henchmen;
    s.heroes = heroes;
}
// Lets callers write 0 for the own party: with own party 5, both 0 and 5 give 5, and 7 stays 7.
// Without a party the result is still 0, for which PyCliGetMember finds no one.
uint32_t Resolve(uint32_t party) { return party ? party : PyCliGetMyPartyId(); }
// The id a notification carries: 0 for the own party.
uint32_t NoteId(uint32_t party) { return party && party == PyCliGetMyPartyId() ? 0 : party; }
// The count is in words while the frame call takes bytes: two words go out with a size of 8.
void Broadcast(uint32_t msg, const uint32_t* words, uint32_t count) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words), count * sizeof(uint32_t));
}
bool OnList(PyCliInvitationList list, uint32_t party) {
    const std::vector<Invitation>& l = State().lists[list];
    return std::any_of(l.begin(), l.end(), [party](const Invitation& i) { return i.party == party; });
}
// Adds to whatever the array already holds; nothing here empties it first.
void Enum(const std::vector<Invitation>& list, Array<uint32_t>* out) {
    for (const Invitation& i : list) ArrayAdd(out, i.party);
}
}  // namespace

uint32_t PyCliGetMyPartyId() { return State().id; }
// Does not resolve 0, so a caller must pass the own party's real id. A return of 0 leaves the
// output untouched and is what ends the member loops in this code.
int PyCliGetMember(uint32_t party, uint32_t index, PyCliMember* out) {
    const PartyState& s = State();
    if (!party || party != s.id || index >= s.members.size()) return 0;
    *out = s.members[index];
    // The position is the true index. The stored field may be 0 from a join, or out of date after
    // an earlier member left.
    out->index = index;
    return 1;
}
uint32_t PyCliGetMemberCount(uint32_t party) {
    return party && party == State().id ? uint32_t(State().members.size()) : 0;
}
// A miss returns the member count, not a special value: with three members it gives 3, and for a
// party other than the own one 0. Callers must compare the result with the count before using it
// as an index. Agent 0 matches no one.
uint32_t PyCliFindMemberIndex(uint32_t party, uint32_t agent) {
    const uint32_t count = PyCliGetMemberCount(party);
    for (uint32_t i = 0; i < count && agent; ++i) {
        const PyCliMember& m = State().members[i];
        // A player member stores a player number, which has to be turned into its agent before the
        // comparison; other members are compared by their id directly.
        const uint32_t     a = m.kind == PY_CLI_MEMBER_PLAYER ? CharCliPlayerGetAgent(m.id) : m.id;
        if (a == agent) return i;
    }
    return count;
}
uint32_t PyCliGetNewestMemberAgent() { return State().newest; }
int      PyCliIsLeader() { return State().leader; }
// An invitation entry answers first, then the own party's count. Unlike PyCliGetPlayerCount this
// does not resolve 0, so party 0 gives 0 even while there is an own party.
uint32_t PyCliGetHenchmanCount(uint32_t party) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party)) return uint32_t(listed->henchmen.size());
    return party && party == State().id ? State().henchmen : 0;
}
uint32_t PyCliGetHeroCount(uint32_t party) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party)) return uint32_t(listed->heroes.size());
    return party && party == State().id ? State().heroes : 0;
}
void PyCliTestSetParty(uint32_t party, const std::vector<PyCliMember>& members, uint32_t newestAgent) {
    SetOwnParty(party, members, newestAgent);
}
void PyCliTestSetLead(int leader, uint32_t henchmen, uint32_t heroes) { SetLead(leader, henchmen, heroes); }

// Searches list 0 before list 1, so a party on both answers with the members from list 0. The
// pointer leads into a vector element, so use it at once: adding or removing an invitation, or a
// reset, can invalidate it.
const PyCliPartyMembers* PyCliFindListedParty(uint32_t party) {
    if (!party) return nullptr;
    for (const std::vector<Invitation>& l : State().lists)
        for (const Invitation& i : l)
            if (i.party == party) return &i.members;
    return nullptr;
}

uint32_t PyCliGetPlayerCount(uint32_t party) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party)) return uint32_t(listed->players.size());
    party = Resolve(party);
    PyCliMember m;
    uint32_t    n = 0;
    for (uint32_t i = 0; PyCliGetMember(party, i, &m); ++i) n += m.kind == PY_CLI_MEMBER_PLAYER;
    return n;
}

// The index counts players alone, so other members do not shift it: with player 4, henchman 9 and
// player 6, player 6 has index 1. A null outIndex asks just whether the player is there, and a
// miss leaves it unwritten.
bool PyCliFindPlayerIndex(uint32_t party, uint32_t player, uint32_t* outIndex) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party)) {
        const auto at = std::find(listed->players.begin(), listed->players.end(), player);
        if (at == listed->players.end()) return false;
        if (outIndex) *outIndex = uint32_t(at - listed->players.begin());
        return true;
    }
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

uint32_t PyCliGetPlayer(uint32_t party, uint32_t index) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party))
        return index < listed->players.size() ? listed->players[index] : 0;
    party = Resolve(party);
    PyCliMember m;
    uint32_t    seen = 0;
    // The kind test comes first so that seen advances for players alone, which gives the same
    // numbering as PyCliFindPlayerIndex.
    for (uint32_t i = 0; PyCliGetMember(party, i, &m); ++i)
        if (m.kind == PY_CLI_MEMBER_PLAYER && seen++ == index) return m.id;
    return 0;
}

// The own party's entries come from the separate hero list, while PyCliGetHeroCount reads the
// number in the state. Null therefore marks the end of the entries, not that count. Here 0 does
// stand for the own party.
const PyCliHeroEntry* PyCliGetHero(uint32_t party, uint32_t index) {
    if (const PyCliPartyMembers* listed = PyCliFindListedParty(party))
        return index < listed->heroes.size() ? &listed->heroes[index] : nullptr;
    return party == 0 || party == PyCliGetMyPartyId() ? PyCliPlaceholderGetOwnHero(index) : nullptr;
}

// Answers for listed parties alone; the own party's henchmen are found as members through
// PyCliGetMember, and asking for them here gives 0.
uint32_t PyCliGetHenchman(uint32_t party, uint32_t index) {
    const PyCliPartyMembers* listed = PyCliFindListedParty(party);
    return listed && index < listed->henchmen.size() ? listed->henchmen[index] : 0;
}

uint32_t PyCliGetExtraMemberCount(uint32_t party) {
    const auto at = State().extraCounts.find(Resolve(party));
    return at == State().extraCounts.end() ? 0 : at->second;
}

// A zero count erases the entry, so a missing key and 0 mean the same. The notification names the
// own party as 0: with own party 5, a call for 0 or 5 sends {0, count}, and a call for 7 sends {7,
// count}. It goes out even when the count did not change.
void PyCliSetExtraMemberCount(uint32_t party, uint32_t count) {
    party = Resolve(party);
    if (count) State().extraCounts[party] = count;
    else State().extraCounts.erase(party);
    const uint32_t note[2] = {NoteId(party), count};
    Broadcast(PY_CLI_NOTE_EXTRA_COUNT, note, 2);
}

void PyCliInvitationAdd(PyCliInvitationList list, uint32_t party, const std::vector<uint32_t>& players) {
    PyCliInvitationAdd(list, party, PyCliPartyMembers{players, {}, {}});
}

void PyCliInvitationAdd(PyCliInvitationList list, uint32_t party, const PyCliPartyMembers& members) {
    // The list value indexes a two-element array, so it has to be checked before the access; id 0
    // is kept out because it stands for the own party or for none.
    ASSERT(list <= PY_CLI_LIST_INVITED && party != 0);
    std::vector<Invitation>& l = State().lists[list];
    for (Invitation& i : l)
        if (i.party == party) {
            // A party already listed gets its members replaced without a notification. This keeps
            // a party from appearing twice on one list, which lets PyCliInvitationRemove stop at
            // the first match.
            i.members = members;
            return;
        }
    l.push_back({party, members});
    const uint32_t note[1] = {party};
    Broadcast(list == PY_CLI_LIST_INVITED ? PY_CLI_NOTE_INVITED_ADDED : PY_CLI_NOTE_INVITING_ADDED, note, 1);
}

void PyCliInvitationRemove(PyCliInvitationList list, uint32_t party) {
    ASSERT(list <= PY_CLI_LIST_INVITED);
    std::vector<Invitation>& l = State().lists[list];
    const auto at = std::find_if(l.begin(), l.end(), [party](const Invitation& i) { return i.party == party; });
    // Without an entry nothing changes and nothing is broadcast, so listeners hear of a removal
    // just for a party that was on the list.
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
        if (std::find(i.members.players.begin(), i.members.players.end(), player) != i.members.players.end())
            return true;
    return false;
}

bool PyCliIsObserveEnabled() { return State().observe; }
void PyCliSetObserveEnabled(bool on) {
    // Setting the value it already has stays silent, so the notification marks a real change.
    if (State().observe == on) return;
    State().observe = on;
    const uint32_t note[1] = {on ? 1u : 0u};
    Broadcast(PY_CLI_NOTE_OBSERVE, note, 1);
}

// The observe bit is merged in from its own field on reading. Code that changes flags need not
// keep that bit up to date.
uint32_t PyCliGetStateFlags() { return State().flags | (State().observe ? uint32_t(PY_CLI_STATE_OBSERVE) : 0u); }

// Withdrawing the offer also drops the requested mark, so that a later offer can be taken, and
// does so without a notification. A repeated offer broadcasts again but keeps the mark, so
// PyCliRedirect goes on refusing until the mark is cleared.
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
    // Set after the send, so a call that failed for want of a connection can be repeated on the
    // same offer, while a second call after a successful one returns 0.
    s.flags |= PY_CLI_STATE_REQUESTED;
    return 1;
}


namespace {
// Sends a request of the own party unless `why` names a reason not to.
int Request(const char* what, const char* why, const MsgWord* words, uint32_t count) {
    // A null reason means the caller had no objection. A reason it does give is logged ahead of a
    // missing connection. The result 1 says that the words were handed to the connection, not that
    // the server agreed.
    if (!why && !s_conn) why = "there is no game connection";
    if (why) {
        LogMsgA(LOG_LEVEL_NOTICE, "Party client: %s not sent: %s", what, why);
        return 0;
    }
    MsgConnSendWords(s_conn, words, count);
    return 1;
}
// Null stands for permission, so the result can be passed straight on as the reason in Request.
const char* NotLeader() { return PyCliIsLeader() ? nullptr : "the player does not lead the party"; }
void        Announce(uint32_t note, bool on) {
    const uint32_t w[1] = {on ? 1u : 0u};
    Broadcast(note, w, 1);
}
}  // namespace

int PyCliKickHenchman(uint32_t agent) {
    const MsgWord w[2] = {PY_CLI_MSG_KICK_HENCHMAN, agent};
    return Request("henchman removal", NotLeader(), w, 2);
}
int PyCliKickPlayer(uint32_t player) {
    const MsgWord w[2] = {PY_CLI_MSG_KICK_PLAYER, player};
    return Request("player removal", NotLeader(), w, 2);
}
int PyCliCancelInvitation(uint32_t party) {
    // The list check decides first, so an unlisted party is reported as such even when the player
    // is not the leader. The entry stays listed after the send; OnPartyUnlisted takes it off when
    // the server says so.
    const bool listed = OnList(PY_CLI_LIST_INVITED, party);
    const MsgWord w[2] = {PY_CLI_MSG_CANCEL_INVITATION, party};
    return Request("invitation withdrawal", listed ? NotLeader() : "the party is not on the invited list", w, 2);
}
int PyCliLeaveParty() {
    const uint32_t party = PyCliGetMyPartyId();
    // A player with one henchman counts 2 and may leave; a player alone counts 1 and is refused,
    // as is one without a party. Leadership is not needed.
    const uint32_t members = party ? PyCliGetPlayerCount(party) + PyCliGetHeroCount(party) + PyCliGetHenchmanCount(party) : 0;
    const MsgWord  w[1] = {PY_CLI_MSG_LEAVE};
    return Request("leaving the party", members >= 2 ? nullptr : "the party has fewer than two members", w, 1);
}

int PyCliIsAltMode() { return State().altMode ? 1 : 0; }
int PyCliSetMode(uint32_t mode) {
    ASSERT(mode <= 1);
    const MsgWord w[2] = {PY_CLI_MSG_SET_MODE, mode};
    // The mode is taken over once the message is sent, without waiting for an answer. If a mode
    // message with the same value follows, OnMode finds no difference and does not announce it
    // again.
    if (!Request("party mode", NotLeader(), w, 2)) return 0;
    if (State().altMode != (mode == 1)) {
        State().altMode = mode == 1;
        Announce(PY_CLI_NOTE_MODE, State().altMode);
    }
    return 1;
}
int PyCliIsBusy() { return State().busy ? 1 : 0; }

namespace {
// A queue request the party client refuses itself, told as the server's
// refusals are.
int Refuse(uint32_t code) {
    const uint32_t w[1] = {code};
    Broadcast(PY_CLI_NOTE_REFUSED, w, 1);
    return 0;
}
}  // namespace

int PyCliRequestEnterMap(uint32_t mapId, uint32_t value, uint32_t flag) {
    const MsgWord w[4] = {PY_CLI_MSG_ENTER_MAP, mapId, value, flag};
    return Request("map entry", NotLeader(), w, 4);
}
int PyCliRequestEnterMission(uint32_t flag) { return PyCliRequestEnterMap(PY_CLI_MAP_NONE, 0, flag); }
int PyCliSendQueueChoice(uint32_t choice) {
    const MsgWord w[2] = {PY_CLI_MSG_QUEUE_CHOICE, choice};
    return Request("queue choice", nullptr, w, 2);
}
// Entering needs flag 40 clear and PyCliBattleCancel needs it set, so for a leader one of the two
// passes at a time. Both answer a failed check with a broadcast through Refuse instead of a log
// line, and leave just the connection check to Request.
int PyCliBattleEnter() {
    if (!PyCliIsLeader()) return Refuse(PY_CLI_REFUSED_NOT_LEADER);
    if (PyCliTestFlag40()) return Refuse(PY_CLI_REFUSED_QUEUE);
    const MsgWord w[1] = {PY_CLI_MSG_BATTLE_ENTER};
    return Request("queue entry", nullptr, w, 1);
}
int PyCliBattleCancel() {
    if (!PyCliIsLeader()) return Refuse(PY_CLI_REFUSED_NOT_LEADER);
    if (!PyCliTestFlag40()) return Refuse(PY_CLI_REFUSED_QUEUE);
    const MsgWord w[1] = {PY_CLI_MSG_BATTLE_CANCEL};
    return Request("queue withdrawal", nullptr, w, 1);
}
int PyCliRequestProposal() {
    const MsgWord w[1] = {PY_CLI_MSG_PROPOSAL};
    return Request("proposal request", NotLeader(), w, 1);
}
int PyCliAddHenchman(uint32_t agent) {
    const MsgWord w[2] = {PY_CLI_MSG_ADD_HENCHMAN, agent};
    // Having no party is reported ahead of not leading one, since the leader flag is 0 in that
    // case too when the own party message set it.
    return Request("henchman invitation", PyCliGetMyPartyId() ? NotLeader() : "the player has no party", w, 2);
}
int PyCliInvitePlayer(uint32_t player) {
    const MsgWord w[2] = {PY_CLI_MSG_INVITE_PLAYER, player};
    return Request("player invitation", NotLeader(), w, 2);
}
int PyCliInviteByName(const char16_t* name) {
    // A null name is treated like an empty one, and both are refused below.
    std::u16string cut(name ? name : u"");
    if (cut.size() > PY_CLI_NAME_MAX) cut.resize(PY_CLI_NAME_MAX);
    // The word carries the address of the text, not the text itself, so the string has to stay
    // alive and unchanged until Request returns. Passing a temporary's address here would leave it
    // dangling.
    const MsgWord w[2] = {PY_CLI_MSG_INVITE_NAME, reinterpret_cast<MsgWord>(cut.c_str())};
    return Request("invitation by name", cut.empty() ? "no name given" : NotLeader(), w, 2);
}

namespace {
// Accepting and declining differ in the message code alone. Either way the party must be on the
// inviting list, and its entry stays there until the server unlists it.
int AnswerInvitation(uint32_t code, uint32_t party) {
    const bool listed = OnList(PY_CLI_LIST_INVITING, party);
    const MsgWord w[2] = {code, party};
    return Request("answer to a party's invitation", listed ? NotLeader() : "the party did not invite the own party",
                   w, 2);
}
}  // namespace

int PyCliSetReady(uint32_t ready) {
    ASSERT(ready <= 1);
    const MsgWord w[2] = {PY_CLI_MSG_SET_READY, ready};
    // This asks for a party but not for leadership, because a member who does not lead can be
    // ready too.
    return Request("ready state", PyCliGetMyPartyId() ? nullptr : "the player has no party", w, 2);
}

int PyCliAcceptInvitation(uint32_t party) { return AnswerInvitation(PY_CLI_MSG_ACCEPT_INVITATION, party); }
int PyCliDeclineInvitation(uint32_t party) { return AnswerInvitation(PY_CLI_MSG_DECLINE_INVITATION, party); }

namespace {
// These layouts begin with the message code, followed by one descriptor for each field. The
// senders above fill their word arrays in the same order, so a changed layout needs the matching
// change there.
const uint32_t     kRedirect[] = {PY_CLI_MSG_REDIRECT};
const uint32_t     kAccept[] = {PY_CLI_MSG_ACCEPT_INVITATION, chcli::I32};
const uint32_t     kDecline[] = {PY_CLI_MSG_DECLINE_INVITATION, chcli::I32};
const uint32_t     kRedirectOffered[] = {PY_CLI_MSG_REDIRECT_OFFERED, chcli::I32};
const uint32_t     kSetMode[] = {PY_CLI_MSG_SET_MODE, chcli::I32};
const uint32_t     kLeave[] = {PY_CLI_MSG_LEAVE};
const uint32_t     kKickHenchman[] = {PY_CLI_MSG_KICK_HENCHMAN, chcli::I32};
const uint32_t     kKickPlayer[] = {PY_CLI_MSG_KICK_PLAYER, chcli::I32};
const uint32_t     kCancelInvitation[] = {PY_CLI_MSG_CANCEL_INVITATION, chcli::I32};
const uint32_t     kBusy[] = {PY_CLI_MSG_BUSY, chcli::I32};
const uint32_t     kMode[] = {PY_CLI_MSG_MODE, chcli::I32};
const uint32_t     kBattleCancel[] = {PY_CLI_MSG_BATTLE_CANCEL};
const uint32_t     kAddHenchman[] = {PY_CLI_MSG_ADD_HENCHMAN, chcli::I32};
const uint32_t     kEnterMap[] = {PY_CLI_MSG_ENTER_MAP, chcli::I32, chcli::I32, chcli::I32};
const uint32_t     kQueueChoice[] = {PY_CLI_MSG_QUEUE_CHOICE, chcli::I32};
const uint32_t     kBattleEnter[] = {PY_CLI_MSG_BATTLE_ENTER};
const uint32_t     kProposal[] = {PY_CLI_MSG_PROPOSAL};
const uint32_t     kInvitePlayer[] = {PY_CLI_MSG_INVITE_PLAYER, chcli::I32};
const uint32_t     kInviteName[] = {PY_CLI_MSG_INVITE_NAME, chcli::T(PY_CLI_NAME_MAX + 2)};
const uint32_t     kSetReady[] = {PY_CLI_MSG_SET_READY, chcli::I32};
// The number beside a layout counts its words with the code included: kEnterMap has three fields
// and is entered as 4, the size of the array PyCliRequestEnterMap sends.
const MsgSendEntry kSend[] = {{kSetReady, 2},{kRedirect, 1},       {kAccept, 2},        {kDecline, 2},      {kSetMode, 2},
                              {kLeave, 1},          {kKickHenchman, 2},  {kKickPlayer, 2},   {kCancelInvitation, 2},
                              {kBattleCancel, 1},   {kAddHenchman, 2},   {kEnterMap, 4},     {kQueueChoice, 2},
                              {kBattleEnter, 1},    {kProposal, 1},      {kInvitePlayer, 2}, {kInviteName, 2}};

// The flag word of a redirect offer, busy or mode message: 0 or 1, anything else is the
// server's fault and is logged and dropped. True with the flag when valid.
bool Flag(const void* record, const char* what, bool* on) {
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    // The record starts with the message code, which is read and discarded so that the next read
    // yields the flag.
    r.U();
    const uint32_t v = r.U();
    if (v > 1) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: %s with flag %u dropped (0 or 1 expected)", what, v);
        return false;
    }
    *on = v != 0;
    return true;
}
int OnRedirectOffered(const void* record, void*) {
    bool on = false;
    if (Flag(record, "redirect offer", &on)) PyCliSetRedirectOffered(on);
    // A dropped message returns 1 as well, as it does in the other handlers here.
    return 1;
}
int OnBusy(const void* record, void*) {
    bool on = false;
    // Flag has to run before the comparison because it fills in the value; a bad flag ends the
    // condition there and leaves the state alone.
    if (Flag(record, "busy message", &on) && State().busy != on) {
        State().busy = on;
        Announce(PY_CLI_NOTE_BUSY, on);
    }
    return 1;
}
int OnMode(const void* record, void*) {
    bool on = false;
    if (Flag(record, "mode message", &on) && State().altMode != on) {
        State().altMode = on;
        Announce(PY_CLI_NOTE_MODE, on);
    }
    return 1;
}

// The own party's members as the feed keeps them: players first, then the
// henchmen, in the order they joined.
std::vector<PyCliMember> OwnMembers() {
    // The result is a copy, so callers can edit it or keep it across a change of the state.
    // Without a party it is empty.
    std::vector<PyCliMember> out;
    PyCliMember              m;
    for (uint32_t i = 0; PyCliGetMember(PyCliGetMyPartyId(), i, &m); ++i) out.push_back(m);
    return out;
}
void SetOwnMembers(const std::vector<PyCliMember>& members) {
    SetOwnParty(PyCliGetMyPartyId(), members, PyCliGetNewestMemberAgent());
}
uint32_t CountOf(const std::vector<PyCliMember>& members, uint32_t kind) {
    return uint32_t(std::count_if(members.begin(), members.end(), [kind](const PyCliMember& m) { return m.kind == kind; }));
}

const uint32_t kOwnParty[] = {PY_CLI_MSG_OWN_PARTY, chcli::I32, chcli::I32};
const uint32_t kPlayerJoined[] = {PY_CLI_MSG_PLAYER_JOINED, chcli::I32, chcli::I32};
const uint32_t kPlayerLeft[] = {PY_CLI_MSG_PLAYER_LEFT, chcli::I32, chcli::I32};
const uint32_t kHenchmanJoined[] = {PY_CLI_MSG_HENCHMAN_JOINED, chcli::I32, chcli::I32};
const uint32_t kHenchmanLeft[] = {PY_CLI_MSG_HENCHMAN_LEFT, chcli::I32, chcli::I32};
const uint32_t kPartyListed[] = {PY_CLI_MSG_PARTY_LISTED, chcli::I32, chcli::I32, chcli::I32};
const uint32_t kPartyUnlisted[] = {PY_CLI_MSG_PARTY_UNLISTED, chcli::I32, chcli::I32};

// Serves both for getting a party and for losing it, where party 0 also forces the leader flag to
// 0. Going from players 4 and 9 and henchman 20 to party 0 sends two player leaves and one
// henchman leave, then the party and leadership notifications, and no join.
int OnOwnParty(const void* record, void*) {
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    r.U();
    const uint32_t party = r.U(), leader = r.U();
    if (leader > 1) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: own party message with leader flag %u dropped", leader);
        return 1;
    }
    // The own player is the party's first member; a new party starts with
    // no one else. The members of the party before go, each told as a
    // member leaving, so that the windows (and the game view, which keeps
    // the party window only while there is a party) follow.
    const std::vector<PyCliMember> before = OwnMembers();
    const uint32_t self = MsCliGetPlayerNumber();
    std::vector<PyCliMember> members;
    if (party && self) members.push_back({0, PY_CLI_MEMBER_PLAYER, self});
    // The new state is complete before the first notification, so a listener that queries during a
    // leave already sees the new party. That is why the old members had to be copied first.
    SetOwnParty(party, members, 0);
    SetLead(party ? int(leader) : 0, 0, 0);
    for (const PyCliMember& m : before) {
        // The leading 0 names the own party, the same form NoteId gives.
        const uint32_t note[2] = {0, m.id};
        Broadcast(m.kind == PY_CLI_MEMBER_PLAYER ? 0x10000125 : 0x10000119, note, 2);
    }
    FrameBroadcast(PY_CLI_NOTE_OWN_PARTY, 0, 0);
    FrameBroadcast(PY_CLI_NOTE_LEADERSHIP, 0, 0);
    if (party && self) {
        const uint32_t note[4] = {0, self, 0, 1};
        Broadcast(0x10000120, note, 4);
    }
    return 1;
}
// A member of the own party joins or leaves (kind 0 a player, 1 a
// henchman); other parties' members are not kept. A second join or a
// leave of someone not there is logged and dropped.
void OwnMember(uint32_t party, uint32_t kind, uint32_t id, bool joined) {
    if (!party || party != PyCliGetMyPartyId()) {
        LogMsgA(LOG_LEVEL_NOTICE, "Party client: member %u of party %u, not the own party %u; ignored", id, party,
                PyCliGetMyPartyId());
        return;
    }
    // The own player leaves its party only with the party itself (the own
    // party message): as a member leaving it would leave a party without
    // its first member.
    if (!joined && kind == PY_CLI_MEMBER_PLAYER && id == MsCliGetPlayerNumber()) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: leave of the own player %u as a member; ignored", id);
        return;
    }
    // The checks and the edit work on a copy, so a rejected change leaves the stored members as
    // they were.
    std::vector<PyCliMember> members = OwnMembers();
    const auto at = std::find_if(members.begin(), members.end(),
                                 [&](const PyCliMember& m) { return m.kind == kind && m.id == id; });
    // Two true sides are a join of someone already present, two false ones a leave of someone
    // absent, so equality rejects both. Passing this test also means that a leave has a valid
    // position for the erase below.
    if (joined == (at != members.end()) || !id) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: %s of member %u %s; ignored", joined ? "join" : "leave", id,
                joined ? "already in the party" : "not in the party");
        return;
    }
    if (joined && kind == PY_CLI_MEMBER_PLAYER) {
        // A new player goes behind the last player and ahead of the henchmen: with players 4 and 9
        // and henchman 20, player 6 lands at index 2 and the henchman moves to 3.
        members.insert(members.begin() + CountOf(members, PY_CLI_MEMBER_PLAYER), {0, kind, id});
    } else if (joined) {
        members.push_back({0, kind, id});
    } else {
        members.erase(at);
    }
    SetOwnMembers(members);
    // SetLead writes all three values, so the leader flag and hero count are passed back in and
    // the henchmen are counted anew. This precedes the notification so that listeners read
    // matching counts.
    SetLead(PyCliIsLeader(), CountOf(members, PY_CLI_MEMBER_AGENT), PyCliGetHeroCount(party));
    if (kind == PY_CLI_MEMBER_PLAYER && joined) {
        const uint32_t note[4] = {0, id, 0, 1};
        Broadcast(0x10000120, note, 4);
    } else {
        const uint32_t note[2] = {0, id};
        // A player reaching this branch is leaving, since a joining one took the branch above; for
        // a henchman the joined flag picks the code.
        Broadcast(kind == PY_CLI_MEMBER_PLAYER ? 0x10000125 : joined ? 0x10000118 : 0x10000119, note, 2);
    }
}
template <uint32_t Kind, bool Joined>
int OnMember(const void* record, void*) {
    // Kind and direction are fixed by the entry in kRecv, so the four member messages share this
    // reader and need just the party and the id from the record.
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    r.U();
    const uint32_t party = r.U(), id = r.U();
    OwnMember(party, Kind, id, Joined);
    return 1;
}
int OnPartyListed(const void* record, void*) {
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    r.U();
    const uint32_t list = r.U(), party = r.U(), leader = r.U();
    // The list is checked while it is still a plain number, so a bad value is logged here and does
    // not reach the assert in PyCliInvitationAdd.
    if (list > PY_CLI_LIST_INVITED || !party || party == PyCliGetMyPartyId()) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: listing of party %u on list %u dropped", party, list);
        return 1;
    }
    // The message names the leader alone, so the entry starts with one player and no heroes or
    // henchmen. Listing the same party again puts the members back to that.
    PyCliInvitationAdd(PyCliInvitationList(list), party, std::vector<uint32_t>{leader});
    return 1;
}
int OnPartyUnlisted(const void* record, void*) {
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    r.U();
    const uint32_t list = r.U(), party = r.U();
    // The party needs no check of its own: PyCliInvitationRemove logs and ignores an id that is
    // not on the list, 0 included.
    if (list > PY_CLI_LIST_INVITED) {
        LogMsgA(LOG_LEVEL_ERROR, "Party client: removal from list %u dropped", list);
        return 1;
    }
    PyCliInvitationRemove(PyCliInvitationList(list), party);
    return 1;
}

// Counts include the code here too: kPartyListed has three fields and is entered as 4. A handler
// must read its fields in the order of its layout.
const MsgRecvEntry kRecv[] = {{kRedirectOffered, 2, OnRedirectOffered},
                              {kBusy, 2, OnBusy},
                              {kMode, 2, OnMode},
                              {kOwnParty, 3, OnOwnParty},
                              {kPlayerJoined, 3, OnMember<PY_CLI_MEMBER_PLAYER, true>},
                              {kPlayerLeft, 3, OnMember<PY_CLI_MEMBER_PLAYER, false>},
                              {kHenchmanJoined, 3, OnMember<PY_CLI_MEMBER_AGENT, true>},
                              {kHenchmanLeft, 3, OnMember<PY_CLI_MEMBER_AGENT, false>},
                              {kPartyListed, 4, OnPartyListed},
                              {kPartyUnlisted, 3, OnPartyUnlisted}};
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

// Replaces the state without any notification, so windows are not told. Pointers from
// PyCliFindListedParty die here, and the hero list and the status flags held elsewhere keep their
// values.
void PyCliReset() { State() = PartyState{}; }
