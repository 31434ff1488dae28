/*
 * Keeps the client's picture of the player's guild, its members, allies and invitations, and sends
 * the player's guild requests. Server messages come in through the receive table and Handle, which
 * passes each to its handler; the handler reads the fields, checks them, stores them in s_guild
 * and then notifies the listeners. Getters read that same state. Requests are checked against the
 * own rank, sent over the current connection and answered by a result note. The first state
 * message must come before the others are accepted, and a change of connection discards all that
 * is held.
 */
#include "Client/State/GuCli.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

namespace {

using chcli::I32;
using chcli::T;
// A field of GUCLI_KEY_BYTES raw bytes; handlers copy it from the record, and senders pass a
// pointer to it.
constexpr uint32_t kKey = MsgField(MSG_FIELD_FIXED, GUCLI_KEY_BYTES);

// Layouts of the outgoing messages: the code first, then one entry for each field. The words given
// to Send must follow the same order.
const uint32_t     kPromote[] = {GUCLI_MSG_PROMOTE, I32, T(GUCLI_NAME_UNITS)};
const uint32_t     kDemote[] = {GUCLI_MSG_DEMOTE, I32, T(GUCLI_NAME_UNITS)};
const uint32_t     kInvite[] = {GUCLI_MSG_INVITE, I32, T(GUCLI_GUILD_NAME_UNITS), I32};
const uint32_t     kAccept[] = {GUCLI_MSG_ACCEPT, I32, kKey, I32};
const uint32_t     kDecline[] = {GUCLI_MSG_DECLINE, I32, kKey, I32};
const uint32_t     kKickGuest[] = {GUCLI_MSG_KICK_GUEST, I32, T(GUCLI_NAME_UNITS)};
const uint32_t     kAllyRemove[] = {GUCLI_MSG_ALLY_REMOVE, I32, I32};
const uint32_t     kKickMember[] = {GUCLI_MSG_KICK_MEMBER, I32, T(GUCLI_NAME_UNITS)};
const uint32_t     kLeave[] = {GUCLI_MSG_LEAVE, I32};
const uint32_t     kAllyLeave[] = {GUCLI_MSG_ALLY_LEAVE, I32};
const uint32_t     kDemoteMember[] = {GUCLI_MSG_DEMOTE_MEMBER, I32, T(GUCLI_NAME_UNITS)};
const uint32_t     kMotd[] = {GUCLI_MSG_MOTD, I32, T(GUCLI_MOTD_UNITS)};
const uint32_t     kCancelInvite[] = {GUCLI_MSG_CANCEL_INVITE, I32, I32, T(GUCLI_GUILD_NAME_UNITS)};
// The number is the length of the layout with the code included: kInvite has a code and three
// fields, so 4. It must change together with the layout.
const MsgSendEntry kSend[] = {
    {kPromote, 3},    {kDemote, 3}, {kInvite, 4},       {kAccept, 4},     {kDecline, 4},
    {kKickGuest, 3},  {kAllyRemove, 3}, {kKickMember, 3}, {kLeave, 2},    {kAllyLeave, 2},
    {kDemoteMember, 3}, {kMotd, 3},  {kCancelInvite, 4},
};

struct Guild {
    std::u16string name;
    uint32_t level = 0, standing = 0, score1 = 0, score2 = 0, territory = GUCLI_TERRITORY_NONE, flags = 0;
};

// Holds what belongs to one game connection, so that assigning State{} forgets all of it at once.
// The own guild id is not among it: it goes to GuCliPlaceholderSetMyGuild, which each reset must
// therefore call as well.
struct State {
    std::map<uint32_t, Guild>    guilds;  // by guild id
    GuCliFaction                 faction{GUCLI_FACTION_NONE, 0};
    bool                         hasHall = false;
    uint8_t                      hall[GUCLI_KEY_BYTES] = {};
    // Set by the first state message; until then Handle drops the other messages.
    bool                         ready = false;
    // 0 without a guild, otherwise 1 to 5.
    uint32_t                     rank = 0;
    uint32_t                     allianceLeader = 0;
    std::vector<GuCliInvitation> invitations;  // arrival order
    std::u16string               motd, motdAuthor;
    std::vector<GuCliEvent>      events;  // arrival order
    std::vector<GuCliMember>     members; // arrival order
    // The hall key lies beside the entry, so notes and iteration can hand out the entry alone.
    struct Ally {
        GuCliAllianceEntry entry;
        uint8_t            hall[GUCLI_KEY_BYTES];
    };
    std::vector<Ally> allies;  // arrival order
};

State         s_guild;
MsgConn*      s_conn = nullptr;
GuCliNotifyFn s_notify = nullptr;

// A set callback takes the place of the frame broadcast. Payloads often lie on the sender's stack
// or inside a vector, so a receiver that wants to keep one must copy it.
void Notify(uint32_t msg, const void* data = nullptr, uint32_t size = 0) {
    if (s_notify) s_notify(msg, data, size);
    else FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), size);
}

// Refusals decided here use the same note as the server's results, so a caller has one place to
// wait for both.
void Answer(uint32_t requestId, uint32_t result) {
    const uint32_t payload[2] = {requestId, result};
    Notify(GUCLI_NOTE_RESULT, payload, sizeof payload);
}

// The index is the number the server gave the invitation, not its place in the vector; the return
// value is that place, or -1.
int FindInvitation(uint32_t index) {
    for (size_t i = 0; i < s_guild.invitations.size(); ++i)
        if (s_guild.invitations[i].index == index) return int(i);
    return -1;
}

// A name cut to the units its field holds, less the terminator.
std::u16string Cut(uintptr_t argument, uint32_t units) {
    const auto* s = reinterpret_cast<const char16_t*>(argument);
    // A null argument counts as an empty name.
    std::u16string out = s ? s : u"";
    if (out.size() > units - 1) out.resize(units - 1);
    return out;
}

// True means that the words were handed to the connection, not that the server agreed. Without a
// connection the request is only logged, and no result note follows.
bool Send(std::initializer_list<MsgWord> words) {
    if (!s_conn) {
        LogMsgA(LOG_LEVEL_ERROR, "Guild client: request %u not sent without a game connection",
                uint32_t(*words.begin()));
        return false;
    }
    MsgConnSendWords(s_conn, words.begin(), uint32_t(words.size()));
    return true;
}

// Text and key fields are passed as pointers, so what they point to must live until Send returns.
MsgWord Ptr(const void* p) { return reinterpret_cast<MsgWord>(p); }

using chcli::Rd;
using Why = const char*;

// Tells a first state from a later change. The first one gives only the ready note, even if the
// player has a guild. After that, going from guild 0 to 7 or from 7 to 9 gives the joined note,
// and from 7 to 0 the left note; the same guild again updates the rank without a note.
Why OnState(Rd& r) {
    const uint32_t guild = r.U(), rank = r.U();
    if (guild && (rank < GUCLI_RANK_INVITEE || rank > GUCLI_RANK_LEADER)) return "the own rank is not 1 to 5";
    // Read before the new id is set below, or the change could not be seen.
    const uint32_t before = GuCliGetMyGuildId();
    const bool     first = !s_guild.ready;
    s_guild.ready = true;
    s_guild.rank = guild ? rank : 0;
    if (guild != before) {
        // Members and allies belong to the former guild; the server's messages fill both tables
        // again.
        s_guild.members.clear();
        s_guild.allies.clear();
    }
    GuCliPlaceholderSetMyGuild(guild);
    if (first) Notify(GUCLI_NOTE_DATA_READY);
    else if (guild != before) Notify(guild ? GUCLI_NOTE_JOINED : GUCLI_NOTE_LEFT);
    return nullptr;
}

// Changes the rank within the current guild; leaving or changing guilds goes through OnState.
Why OnRank(Rd& r) {
    const uint32_t rank = r.U();
    if (!GuCliGetMyGuildId()) return "the player has no guild";
    if (rank < GUCLI_RANK_INVITEE || rank > GUCLI_RANK_LEADER) return "the rank is not 1 to 5";
    s_guild.rank = rank;
    Notify(GUCLI_NOTE_RANK, &rank, 4);
    return nullptr;
}

Why OnResult(Rd& r) {
    const uint32_t id = r.U(), result = r.U();
    if (!id) return "request id 0 names no request";
    Answer(id, result);
    return nullptr;
}

// Stores a new invitation. An index already held is refused rather than replaced, unlike members
// and allies, whose entries are overwritten.
Why OnInvitation(Rd& r) {
    GuCliInvitation inv{};
    inv.index = r.U();
    inv.kind = r.U();
    // The key is copied by hand, so the read position must be moved by hand too, or the names
    // after it would be read from the wrong place.
    std::memcpy(inv.key, r.p, GUCLI_KEY_BYTES);
    r.p += GUCLI_KEY_BYTES;
    // These are read from left to right and must keep the order and sizes of kInvitation.
    const std::u16string guild = r.S(GUCLI_GUILD_NAME_UNITS), tag = r.S(GUCLI_TAG_UNITS + 1),
                         inviter = r.S(GUCLI_NAME_UNITS);
    inv.minutes = r.U();
    inv.date = r.U();
    // The checks come after the reading and before the storing, so a refused message leaves the
    // state as it was.
    if (inv.kind > 2) return "the invitation kind is not 0 to 2";
    if (guild.empty()) return "the inviting guild has no name";
    if (FindInvitation(inv.index) >= 0) return "an invitation of that index is already held";
    if (s_guild.invitations.size() >= GUCLI_INVITATIONS_MAX) return "64 invitations are already held";
    // The copies leave out the terminator; the zeroed structure supplies it.
    std::memcpy(inv.guildName, guild.data(), guild.size() * 2);
    std::memcpy(inv.tag, tag.data(), tag.size() * 2);
    std::memcpy(inv.inviter, inviter.data(), inviter.size() * 2);
    // Local arrival time in milliseconds, kept next to the minutes the server sent.
    inv.receipt = ExeTimeGetMs();
    s_guild.invitations.push_back(inv);
    Notify(GUCLI_NOTE_INVITATION, &s_guild.invitations.back(), sizeof inv);
    return nullptr;
}

Why OnInvitationGone(Rd& r) {
    const uint32_t index = r.U();
    const int      at = FindInvitation(index);
    if (at < 0) return "no invitation of that index is held";
    s_guild.invitations.erase(s_guild.invitations.begin() + at);
    Notify(GUCLI_NOTE_INVITATION_GONE, &index, 4);
    return nullptr;
}

// Stores the leader without a note. OnAlly sets the same value when an entry has the leader role.
Why OnAllianceLeader(Rd& r) {
    s_guild.allianceLeader = r.U();
    return nullptr;
}

// Adds or replaces a guild of any kind, not just the own one. A new guild gives the added and
// level notes; if it is the own guild, the standing and both scores follow, even when they are 0.
// When only score1 of the known own guild goes from 5 to 6, the notes are changed and score1.
Why OnGuild(Rd& r) {
    const uint32_t id = r.U();
    Guild          g;
    g.name = r.S(GUCLI_GUILD_NAME_UNITS);
    g.level = r.U();
    g.standing = r.U();
    g.score1 = r.U();
    g.score2 = r.U();
    g.territory = r.U();
    g.flags = r.U();
    if (!id) return "guild id 0 names no guild";
    if (g.name.empty()) return "the guild has no name";
    // GUCLI_TERRITORY_NONE is the highest value allowed, so it marks the end of the range as well
    // as "no territory".
    if (g.territory > GUCLI_TERRITORY_NONE) return "the territory is not 0 to 7";
    const auto at = s_guild.guilds.find(id);
    const bool added = at == s_guild.guilds.end();
    // The limit holds back new ids only; known guilds can still be updated when the table is full.
    if (added && s_guild.guilds.size() >= GUCLI_GUILDS_MAX) return "1024 guilds are already known";
    // Copied before the entry is overwritten, as the comparisons below need the old values.
    const Guild before = added ? Guild{} : at->second;
    s_guild.guilds[id] = g;
    Notify(added ? GUCLI_NOTE_GUILD_ADDED : GUCLI_NOTE_GUILD_CHANGED, &id, 4);
    if (added || before.level != g.level) {
        const uint32_t level[2] = {id, g.level};
        Notify(GUCLI_NOTE_LEVEL, level, sizeof level);
    }
    // Standing and score notes carry no guild id, so they are sent for the own guild only.
    if (id != GuCliGetMyGuildId()) return nullptr;
    if (added || before.standing != g.standing) Notify(GUCLI_NOTE_STANDING, &g.standing, 4);
    if (added || before.score1 != g.score1) Notify(GUCLI_NOTE_SCORE1, &g.score1, 4);
    if (added || before.score2 != g.score2) Notify(GUCLI_NOTE_SCORE2, &g.score2, 4);
    return nullptr;
}

Why OnFaction(Rd& r) {
    // Braces evaluate their values from left to right, so the two reads follow the order of the
    // fields.
    const GuCliFaction f{r.U(), r.U()};
    if (f.faction > GUCLI_FACTION_NONE) return "the faction is not 0 to 4";
    s_guild.faction = f;
    Notify(GUCLI_NOTE_FACTION, &f, sizeof f);
    return nullptr;
}

Why OnHall(Rd& r) {
    std::memcpy(s_guild.hall, r.p, GUCLI_KEY_BYTES);
    // Tells GuCliGetHallInfo that a key has arrived; before that it returns null.
    s_guild.hasHall = true;
    Notify(GUCLI_NOTE_REFRESHED);
    return nullptr;
}

// Replaces the message of the day. An empty text clears it, and its author with it.
Why OnMotd(Rd& r) {
    std::u16string text = r.S(GUCLI_MOTD_UNITS), author = r.S(GUCLI_NAME_UNITS);
    if (!GuCliGetMyGuildId()) return "the player has no guild";
    s_guild.motd = std::move(text);
    s_guild.motdAuthor = s_guild.motd.empty() ? std::u16string() : std::move(author);
    // The payload is two pointers into s_guild, which hold only until the next message of the day
    // or a reset.
    const char16_t* payload[2] = {s_guild.motd.c_str(), s_guild.motdAuthor.c_str()};
    Notify(GUCLI_NOTE_MOTD, payload, sizeof payload);
    return nullptr;
}

// Appends to the log. When it is full the new event is refused and the old ones stay, so an index
// given to GuCliGetEvent keeps its event until the state is reset.
Why OnEvent(Rd& r) {
    GuCliEvent e{};
    e.date = r.U();
    const std::u16string text = r.S(GUCLI_EVENT_UNITS);
    if (!GuCliGetMyGuildId()) return "the player has no guild";
    if (text.empty()) return "the event has no text";
    if (s_guild.events.size() >= GUCLI_EVENTS_MAX) return "512 events are already kept";
    std::memcpy(e.text, text.data(), text.size() * 2);
    s_guild.events.push_back(e);
    Notify(GUCLI_NOTE_EVENT, &s_guild.events.back(), sizeof e);
    return nullptr;
}

int FindMember(uint32_t key) {
    for (size_t i = 0; i < s_guild.members.size(); ++i)
        if (s_guild.members[i].key == key) return int(i);
    return -1;
}

// Adds a member or, if the key is known, replaces the whole entry; fields are not merged with the
// old ones.
Why OnMember(Rd& r) {
    GuCliMember m{};
    m.key = r.U();
    const std::u16string name = r.S(GUCLI_NAME_UNITS), shown = r.S(GUCLI_NAME_UNITS), detail = r.S(GUCLI_NAME_UNITS),
                         note = r.S(GUCLI_NOTE_UNITS);
    m.minutes = r.U();
    m.joinDate = r.U();
    m.rank = r.U();
    m.online = r.U();
    if (!GuCliGetMyGuildId()) return "the player has no guild";
    if (!m.key) return "member key 0 names no member";
    if (name.empty()) return "the member has no name";
    if (m.rank < GUCLI_RANK_INVITEE || m.rank > GUCLI_RANK_LEADER) return "the member's rank is not 1 to 5";
    if (m.online > 3) return "the online status is not 0 to 3";
    const int  at = FindMember(m.key);
    // Checked for new keys only, so a full table still takes updates.
    if (at < 0 && s_guild.members.size() >= GUCLI_MEMBERS_MAX) return "1024 members are already held";
    std::memcpy(m.name, name.data(), name.size() * 2);
    // Without a name of its own to show, the member is shown under the plain name.
    const std::u16string& show = shown.empty() ? name : shown;
    std::memcpy(m.shownName, show.data(), show.size() * 2);
    std::memcpy(m.detail, detail.data(), detail.size() * 2);
    std::memcpy(m.note, note.data(), note.size() * 2);
    m.receipt = ExeTimeGetMs();
    if (at < 0) {
        s_guild.members.push_back(m);
        Notify(GUCLI_NOTE_MEMBER_ADDED, &s_guild.members.back(), sizeof m);
    } else {
        // Replaced in its place, so the iteration order does not change.
        s_guild.members[size_t(at)] = m;
        Notify(GUCLI_NOTE_MEMBER_CHANGED, &s_guild.members[size_t(at)], sizeof m);
    }
    return nullptr;
}

Why OnMemberGone(Rd& r) {
    const uint32_t key = r.U();
    // Looked up first, so an unknown key is reported and nothing is erased.
    const int      at = FindMember(key);
    if (at < 0) return "no member of that key is held";
    s_guild.members.erase(s_guild.members.begin() + at);
    Notify(GUCLI_NOTE_MEMBER_GONE, &key, 4);
    return nullptr;
}

int FindAlly(uint32_t guild) {
    for (size_t i = 0; i < s_guild.allies.size(); ++i)
        if (s_guild.allies[i].entry.guild == guild) return int(i);
    return -1;
}

// The alliance role stand-in the other guild windows read follows the table.
void SetRole(uint32_t guild, uint32_t role) {
    // The tag and flag are read back and handed on again, so that only the role changes. Role 0
    // means that the guild is no longer allied.
    const char16_t* tag = GuCliGetGuildTag(guild);
    GuCliPlaceholderSetGuild(guild, tag ? tag : u"", GuCliGetGuildFlag(guild), role);
}

Why OnAlly(Rd& r) {
    State::Ally a{};
    a.entry.guild = r.U();
    a.entry.date = r.U();
    a.entry.role = r.U();
    std::memcpy(a.hall, r.p, GUCLI_KEY_BYTES);
    r.p += GUCLI_KEY_BYTES;
    if (!GuCliGetMyGuildId()) return "the player has no guild";
    if (!a.entry.guild) return "guild id 0 names no guild";
    if (a.entry.role < GUCLI_ROLE_INVITED || a.entry.role > GUCLI_ROLE_LEADER) return "the role is not 1 to 3";
    const int at = FindAlly(a.entry.guild);
    if (at < 0 && s_guild.allies.size() >= GUCLI_ALLIES_MAX) return "64 allied guilds are already held";
    // A known guild is overwritten where it stands and keeps its place in the iteration.
    if (at < 0) s_guild.allies.push_back(a);
    else s_guild.allies[size_t(at)] = a;
    if (a.entry.role == GUCLI_ROLE_LEADER) s_guild.allianceLeader = a.entry.guild;
    SetRole(a.entry.guild, a.entry.role);
    Notify(GUCLI_NOTE_ALLY, &a.entry, sizeof a.entry);
    return nullptr;
}

Why OnAllyGone(Rd& r) {
    const uint32_t guild = r.U();
    const int      at = FindAlly(guild);
    if (at < 0) return "no allied guild of that id is held";
    // Copied out because the note still needs the entry after the erase.
    const GuCliAllianceEntry e = s_guild.allies[size_t(at)].entry;
    s_guild.allies.erase(s_guild.allies.begin() + at);
    SetRole(guild, 0);
    Notify(GUCLI_NOTE_ALLY_GONE, &e, sizeof e);
    return nullptr;
}

Why OnAllyClear(Rd&) {
    // The roles are taken back first, while the table still tells which guilds had one.
    for (const State::Ally& a : s_guild.allies) SetRole(a.entry.guild, 0);
    s_guild.allies.clear();
    Notify(GUCLI_NOTE_ALLY_CLEAR);
    return nullptr;
}

// Turns a handler into the plain function the receive table needs. The handler is a template
// argument, so each gets its own function without a lookup at run time.
template <Why (*F)(Rd&)>
int Handle(const void* record, void*) {
    Rd             r{static_cast<const uint8_t*>(record)};
    // The code is the first word of the record; the handler goes on reading right behind it.
    const uint32_t code = r.U();
    // Before the first state message the own guild is not known, and most handlers test their data
    // against it.
    if (code != GUCLI_MSG_STATE && !s_guild.ready) {
        LogMsgA(LOG_LEVEL_ERROR, "Guild client: server message %u before the guild state dropped", code);
        return 1;
    }
    // A handler returns null on success, otherwise the reason, which goes to the log. The return
    // value is 1 either way.
    if (Why why = F(r)) LogMsgA(LOG_LEVEL_ERROR, "Guild client: server message %u dropped: %s", code, why);
    return 1;
}

// Layouts of the incoming messages. Each handler reads its fields in exactly this order and with
// these sizes; a change on one side needs the same change on the other.
const uint32_t kState[] = {GUCLI_MSG_STATE, I32, I32};
const uint32_t kRank[] = {GUCLI_MSG_RANK, I32};
const uint32_t kResult[] = {GUCLI_MSG_RESULT, I32, I32};
const uint32_t kInvitation[] = {GUCLI_MSG_INVITATION,  I32, I32, kKey, T(GUCLI_GUILD_NAME_UNITS),
                                T(GUCLI_TAG_UNITS + 1), T(GUCLI_NAME_UNITS), I32, I32};
const uint32_t kInvitationGone[] = {GUCLI_MSG_INVITATION_GONE, I32};
const uint32_t kAllianceLeader[] = {GUCLI_MSG_ALLIANCE_LEADER, I32};
const uint32_t kGuild[] = {GUCLI_MSG_GUILD, I32, T(GUCLI_GUILD_NAME_UNITS), I32, I32, I32, I32, I32, I32};
const uint32_t kFaction[] = {GUCLI_MSG_FACTION, I32, I32};
const uint32_t kHall[] = {GUCLI_MSG_HALL, kKey};
const uint32_t kMotdText[] = {GUCLI_MSG_MOTD_TEXT, T(GUCLI_MOTD_UNITS), T(GUCLI_NAME_UNITS)};
const uint32_t kEvent[] = {GUCLI_MSG_EVENT, I32, T(GUCLI_EVENT_UNITS)};
const uint32_t kMember[] = {GUCLI_MSG_MEMBER,   I32, T(GUCLI_NAME_UNITS), T(GUCLI_NAME_UNITS), T(GUCLI_NAME_UNITS),
                            T(GUCLI_NOTE_UNITS), I32, I32, I32, I32};
const uint32_t kMemberGone[] = {GUCLI_MSG_MEMBER_GONE, I32};
const uint32_t kAlly[] = {GUCLI_MSG_ALLY, I32, I32, I32, kKey};
const uint32_t kAllyGone[] = {GUCLI_MSG_ALLY_GONE, I32};
const uint32_t kAllyClear[] = {GUCLI_MSG_ALLY_CLEAR};
// Ties each layout to its handler. The number again includes the code: kInvitation has a code and
// eight fields, so 9.
const MsgRecvEntry kRecv[] = {
    {kState, 3, Handle<OnState>},
    {kRank, 2, Handle<OnRank>},
    {kResult, 3, Handle<OnResult>},
    {kInvitation, 9, Handle<OnInvitation>},
    {kInvitationGone, 2, Handle<OnInvitationGone>},
    {kAllianceLeader, 2, Handle<OnAllianceLeader>},
    {kGuild, 9, Handle<OnGuild>},
    {kFaction, 3, Handle<OnFaction>},
    {kHall, 2, Handle<OnHall>},
    {kMotdText, 3, Handle<OnMotd>},
    {kEvent, 3, Handle<OnEvent>},
    {kMember, 10, Handle<OnMember>},
    {kMemberGone, 2, Handle<OnMemberGone>},
    {kAlly, 5, Handle<OnAlly>},
    {kAllyGone, 2, Handle<OnAllyGone>},
    {kAllyClear, 1, Handle<OnAllyClear>},
};

// The rank a request type needs (0: none).
uint32_t RankNeeded(uint32_t type) {
    switch (type) {
    case GUCLI_REQ_PROMOTE:
    case GUCLI_REQ_INVITE_GUILD:
    case GUCLI_REQ_ALLY_REMOVE: return GUCLI_RANK_LEADER;
    // Demoting here takes the leader, while GUCLI_REQ_DEMOTE_MEMBER below needs only an officer.
    case GUCLI_REQ_DEMOTE: return GUCLI_RANK_LEADER;
    case GUCLI_REQ_INVITE_GUEST:
    case GUCLI_REQ_INVITE_MEMBER:
    case GUCLI_REQ_KICK_GUEST:
    case GUCLI_REQ_KICK_MEMBER:
    case GUCLI_REQ_DEMOTE_MEMBER:
    case GUCLI_REQ_CANCEL_GUILD:
    case GUCLI_REQ_CANCEL_INVITEE: return GUCLI_RANK_OFFICER;
    // Accepting, declining, leaving and disbanding are among the types that pass without a rank
    // check here.
    default: return 0;
    }
}

// An accept or decline of a held invitation.
int SendInvitation(uint32_t code, uintptr_t index, uint32_t id) {
    const int at = FindInvitation(uint32_t(index));
    if (at < 0) {
        Answer(id, GUCLI_RESULT_NOT_HELD);
        return 0;
    }
    // The invitation stays in the list after the answer; OnInvitationGone removes it when the
    // server says so.
    const GuCliInvitation& inv = s_guild.invitations[size_t(at)];
    return Send({code, id, Ptr(inv.key), inv.kind});
}

}  // namespace

// Sends one request and returns nonzero if it was handed to the connection. What the argument
// holds depends on the type: a pointer to a name, an invitation index, a guild id or 0.
int GuCliSendGuildRequest(uint32_t type, uintptr_t argument, uint32_t requestId) {
    ASSERT(type >= 1 && type <= GUCLI_REQ_COUNT);
    if (type == GUCLI_REQ_DISBAND || type == GUCLI_REQ_ALLY_LEAVE || type == GUCLI_REQ_LEAVE)
        ASSERT(argument == 0);
    // Done before anything is sent. Without a guild the rank is 0, so each type that needs a rank
    // is refused.
    if (const uint32_t need = RankNeeded(type); need && s_guild.rank < need) {
        Answer(requestId, GUCLI_RESULT_RANK);
        return 0;
    }
    switch (type) {
    case GUCLI_REQ_PROMOTE:
    case GUCLI_REQ_DEMOTE:
    case GUCLI_REQ_KICK_GUEST:
    case GUCLI_REQ_KICK_MEMBER:
    case GUCLI_REQ_DEMOTE_MEMBER: {
        // Indexed by the request type, so the places depend on the numbers of the types: the five
        // codes stand at 1, 2, 11, 13 and 16. Renumbering the types means reordering this table.
        static const uint32_t codes[] = {0, GUCLI_MSG_PROMOTE, GUCLI_MSG_DEMOTE, 0, 0, 0, 0, 0, 0, 0, 0,
                                         GUCLI_MSG_KICK_GUEST, 0, GUCLI_MSG_KICK_MEMBER, 0, 0,
                                         GUCLI_MSG_DEMOTE_MEMBER};
        // Held in a local, because the pointer sent must stay valid during Send.
        const std::u16string name = Cut(argument, GUCLI_NAME_UNITS);
        return Send({codes[type], requestId, Ptr(name.c_str())});
    }
    case GUCLI_REQ_INVITE_GUILD:
    case GUCLI_REQ_INVITE_GUEST:
    case GUCLI_REQ_INVITE_MEMBER: {
        // One message serves three invitations, told apart by this number: 0 for a guild, 1 for a
        // guest, 2 for a member.
        const uint32_t       sub = type == GUCLI_REQ_INVITE_GUILD ? 0 : type == GUCLI_REQ_INVITE_GUEST ? 1 : 2;
        // Guild and character names share one field, so both are cut to the guild name's length.
        const std::u16string name = Cut(argument, GUCLI_GUILD_NAME_UNITS);
        return Send({GUCLI_MSG_INVITE, requestId, Ptr(name.c_str()), sub});
    }
    case GUCLI_REQ_ACCEPT_ALLIANCE:
    case GUCLI_REQ_ACCEPT_MEMBER: return SendInvitation(GUCLI_MSG_ACCEPT, argument, requestId);
    case GUCLI_REQ_DECLINE_ALLIANCE:
    case GUCLI_REQ_DECLINE_MEMBER: return SendInvitation(GUCLI_MSG_DECLINE, argument, requestId);
    case GUCLI_REQ_ALLY_REMOVE: return Send({GUCLI_MSG_ALLY_REMOVE, requestId, MsgWord(uint32_t(argument))});
    case GUCLI_REQ_DISBAND:
    // Both types send the same message; nothing in it tells the server which was asked for.
    case GUCLI_REQ_LEAVE: return Send({GUCLI_MSG_LEAVE, requestId});
    // The leader is tested for 0 as well, since a player without a guild has id 0, which would
    // equal an unset leader.
    case GUCLI_REQ_ALLY_LEAVE:
        // The alliance leader's guild cannot leave its own alliance: nothing
        // goes out and no result comes.
        if (s_guild.allianceLeader && s_guild.allianceLeader == GuCliGetMyGuildId()) return 0;
        return Send({GUCLI_MSG_ALLY_LEAVE, requestId});
    case GUCLI_REQ_CANCEL_GUILD:
    case GUCLI_REQ_CANCEL_INVITEE: {
        const std::u16string name = Cut(argument, GUCLI_GUILD_NAME_UNITS);
        // The number stands before the name here, while the invite message has it after the name;
        // each follows its layout.
        return Send({GUCLI_MSG_CANCEL_INVITE, requestId, type == GUCLI_REQ_CANCEL_GUILD ? 0u : 2u,
                     Ptr(name.c_str())});
    }
    default: return 0;
    }
}

// Needs at least an officer. A null or empty text is sent as an empty one.
int GuCliSendMotd(const char16_t* text, uint32_t requestId) {
    if (s_guild.rank < GUCLI_RANK_OFFICER) {
        Answer(requestId, GUCLI_RESULT_RANK);
        return 0;
    }
    const std::u16string cut = Cut(reinterpret_cast<uintptr_t>(text), GUCLI_MOTD_UNITS);
    return Send({GUCLI_MSG_MOTD, requestId, Ptr(cut.c_str())});
}

// Never null; the pointer holds until the next message of the day or a reset.
const char16_t*   GuCliGetMotd() { return s_guild.motd.c_str(); }
const char16_t*   GuCliGetMotdAuthor() { return s_guild.motdAuthor.c_str(); }
const GuCliEvent* GuCliGetEvent(uint32_t index) {
    return index < s_guild.events.size() ? &s_guild.events[index] : nullptr;
}
const char16_t* GuCliGetAnnouncement() {
    const char16_t* name = MsCliGetCharacterName();
    return name ? name : u"";
}

// Points into the vector, so it must not be kept past the next member message or reset.
const GuCliMember* GuCliGetMember(uint32_t key) {
    const int at = FindMember(key);
    return at < 0 ? nullptr : &s_guild.members[size_t(at)];
}
// The iterator is a position and starts at 0; each call returns one member and moves it on. An
// erase in between shifts the later members down: with the iterator at 3, removing the member at 1
// makes the loop miss one.
const GuCliMember* GuCliMemberIterNext(uint32_t* iterator) {
    if (*iterator >= s_guild.members.size()) return nullptr;
    return &s_guild.members[(*iterator)++];
}
uint32_t GuCliCountFullMembers() {
    uint32_t n = 0;
    // Adds 1 for each member at or above the rank of member, so invitees and guests below it are
    // left out.
    for (const GuCliMember& m : s_guild.members) n += m.rank >= GUCLI_RANK_MEMBER;
    return n;
}

const GuCliAllianceEntry* GuCliNextAllianceGuild(uint32_t* iterator) {
    if (*iterator >= s_guild.allies.size()) return nullptr;
    return &s_guild.allies[(*iterator)++].entry;
}
const GuCliAllianceEntry* GuCliGetAllianceEntry(uint32_t guild) {
    const int at = FindAlly(guild);
    return at < 0 ? nullptr : &s_guild.allies[size_t(at)].entry;
}
const uint8_t* GuCliGetAllyHallTravel(uint32_t guild) {
    const int at = FindAlly(guild);
    return at < 0 ? nullptr : s_guild.allies[size_t(at)].hall;
}
// True only for the leader of the guild that leads the alliance; the test of the own id keeps an
// unset leader from matching a player without a guild.
bool GuCliCanManageAlliance() {
    const uint32_t mine = GuCliGetMyGuildId();
    return mine && s_guild.rank == GUCLI_RANK_LEADER && s_guild.allianceLeader == mine;
}

int      GuCliIsDataReady() { return s_guild.ready; }
uint32_t GuCliGetMyRank() { return s_guild.rank; }
uint32_t GuCliGetAllianceLeaderId() { return s_guild.allianceLeader; }

namespace {
// Guild 0 stands for the own guild. Without one the search is for id 0, which OnGuild never
// stores, so the result is null.
const Guild* FindGuild(uint32_t guild) {
    const auto at = s_guild.guilds.find(guild ? guild : GuCliGetMyGuildId());
    return at == s_guild.guilds.end() ? nullptr : &at->second;
}
}  // namespace
// Null for an unknown guild, while the number getters below fall back to a default.
const char16_t* GuCliGetGuildName(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    return g ? g->name.c_str() : nullptr;
}
uint32_t GuCliGetGuildScore1(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    return g ? g->score1 : 0;
}
uint32_t GuCliGetGuildScore2(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    return g ? g->score2 : 0;
}
uint32_t GuCliGetGuildStanding(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    return g ? g->standing : 0;
}
uint32_t GuCliGetGuildTerritory(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    // An unknown guild gives "none" and not 0, because 0 is a valid territory.
    return g ? g->territory : uint32_t(GUCLI_TERRITORY_NONE);
}
uint32_t GuCliGetGuildHallMapId(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    return g ? g->level : 0;
}
int GuCliTestGuildFlag4(uint32_t guild) {
    const Guild* g = FindGuild(guild);
    return g && (g->flags & 0x4);
}
GuCliFaction   GuCliGetAllianceFaction() { return s_guild.faction; }
const uint8_t* GuCliGetHallInfo() { return s_guild.hasHall ? s_guild.hall : nullptr; }

// Searches by the server's index; GuCliInvitationIterNext goes by position instead.
const GuCliInvitation* GuCliGetInvitation(uint32_t index) {
    const int at = FindInvitation(index);
    return at < 0 ? nullptr : &s_guild.invitations[size_t(at)];
}
const uint8_t* GuCliGetInvitationHallTravel(uint32_t index) {
    const GuCliInvitation* inv = GuCliGetInvitation(index);
    return inv ? inv->key : nullptr;
}
// Turns minutes since 1970 into Windows file time, which counts 100-nanosecond ticks from 1601. A
// value of 1 gives 116444736000000000 + 600000000 = 116444736600000000; the largest 32-bit value
// still fits in 64 bits.
uint64_t GuCliDateToFileTime(uint32_t packed) {
    constexpr uint64_t kUnixEpochTicks = 116444736000000000ull, kTicksPerMinute = 600000000ull;
    return kUnixEpochTicks + uint64_t(packed) * kTicksPerMinute;
}
const GuCliInvitation* GuCliInvitationIterNext(uint32_t* iterator) {
    if (*iterator >= s_guild.invitations.size()) return nullptr;
    return &s_guild.invitations[(*iterator)++];
}
// Counts the held invitations of one kind.
uint32_t GuCliGetPendingCount(uint32_t kind) {
    uint32_t n = 0;
    for (const GuCliInvitation& inv : s_guild.invitations) n += inv.kind == kind;
    return n;
}

const MsgSendEntry* GuCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
const MsgRecvEntry* GuCliMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof kRecv / sizeof kRecv[0]);
    return kRecv;
}
// Hands over the same two static tables the functions above return, so they stay valid for the
// whole run.
void GuCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), kRecv,
                       uint32_t(sizeof kRecv / sizeof kRecv[0]));
}
// Setting the same connection again keeps the state. Null clears it, and later requests are then
// refused by Send. Unlike GuCliReset, this sends no note.
void GuCliSetConnection(MsgConn* connection) {
    // A new game link starts without the old one's guild state.
    if (connection != s_conn) {
        s_guild = State{};
        GuCliPlaceholderSetMyGuild(0);
    }
    s_conn = connection;
}
// Null brings back the frame broadcast.
void GuCliSetNotify(GuCliNotifyFn notify) { s_notify = notify; }
// Forgets the guild but keeps the connection and the callback. The ready flag falls too, so a new
// state message must come before others are accepted.
void GuCliReset() {
    s_guild = State{};
    GuCliPlaceholderSetMyGuild(0);
    // Sent last, so that listeners already find the empty state.
    Notify(GUCLI_NOTE_LEFT);
}
