// The guild client: what the game server tells of the own guild (whether
// its data have arrived, the own guild and rank, the invitations the player
// holds, the alliance leader) and the guild requests the guild window makes,
// each carrying a request id the window chose. A request the client refuses
// itself (too low a rank, an invitation no longer held) is answered at once
// with the result notification 0x100000DC {request id, result code}; every
// other one when the server's result arrives. The server's message codes
// and fields are this client's own (Client/State/MsCliInvented.md, "Guild
// client"); the requests keep the game's client messages 186 to 198.
// Main event context only; no lock.
#pragma once
#include <cstdint>

enum : uint32_t {
    GUCLI_NAME_UNITS = 20,         // member names in the requests
    GUCLI_GUILD_NAME_UNITS = 32,   // guild and typed names
    GUCLI_TAG_UNITS = 5,
    GUCLI_MOTD_UNITS = 256,
    GUCLI_KEY_BYTES = 16,
    GUCLI_INVITATIONS_MAX = 64,
    GUCLI_GUILDS_MAX = 1024,       // guild records kept
    GUCLI_EVENTS_MAX = 512,        // history events kept
    GUCLI_EVENT_UNITS = 128,
    GUCLI_TERRITORY_NONE = 7,
    GUCLI_FACTION_NONE = 4,

    // Ranks.
    GUCLI_RANK_INVITEE = 1,
    GUCLI_RANK_GUEST = 2,
    GUCLI_RANK_MEMBER = 3,
    GUCLI_RANK_OFFICER = 4,
    GUCLI_RANK_LEADER = 5,

    // Result codes the client gives itself.
    GUCLI_RESULT_OK = 0,
    GUCLI_RESULT_NOT_HELD = 17,  // the invitation is no longer held
    GUCLI_RESULT_RANK = 25,      // insufficient rank

    // Client messages (the game's): code, request id, fields.
    GUCLI_MSG_PROMOTE = 186,      // {id, name 20}
    GUCLI_MSG_DEMOTE = 187,       // {id, name 20}
    GUCLI_MSG_INVITE = 188,       // {id, name 32, sub-kind}
    GUCLI_MSG_ACCEPT = 189,       // {id, 16-byte key, kind}
    GUCLI_MSG_DECLINE = 190,      // {id, 16-byte key, kind}
    GUCLI_MSG_KICK_GUEST = 191,   // {id, name 20}
    GUCLI_MSG_ALLY_REMOVE = 192,  // {id, guild id}
    GUCLI_MSG_KICK_MEMBER = 193,  // {id, name 20}
    GUCLI_MSG_LEAVE = 194,        // {id}
    GUCLI_MSG_ALLY_LEAVE = 195,   // {id}
    GUCLI_MSG_DEMOTE_MEMBER = 196,// {id, name 20}
    GUCLI_MSG_MOTD = 197,         // {id, text 256}
    GUCLI_MSG_CANCEL_INVITE = 198,// {id, sub-kind, name 32}

    // Server messages (this client's own).
    GUCLI_MSG_STATE = 570,             // {own guild id (0 none), own rank}
    GUCLI_MSG_RANK = 571,              // {own rank}
    GUCLI_MSG_RESULT = 572,            // {request id, result code}
    GUCLI_MSG_INVITATION = 573,        // {index, kind, key 16, guild name 32, tag 5, inviter 20, minutes, date}
    GUCLI_MSG_INVITATION_GONE = 574,   // {index}
    GUCLI_MSG_ALLIANCE_LEADER = 575,   // {guild id of the alliance leader, 0 none}
    GUCLI_MSG_GUILD = 576,             // {guild id, name 32, status level, standing, score 1, score 2, territory, flags}
    GUCLI_MSG_FACTION = 577,           // {own alliance's faction (4 none), faction points}
    GUCLI_MSG_HALL = 578,              // {own hall travel record, 16 bytes}
    GUCLI_MSG_MOTD_TEXT = 579,         // {text 256, author 20}
    GUCLI_MSG_EVENT = 580,             // {packed date, text 128}
    GUCLI_MSG_MEMBER = 581,            // {key, member name 20, shown name 20, detail 20, note 64, minutes, join date, rank, online}
    GUCLI_MSG_MEMBER_GONE = 582,       // {key}
    GUCLI_MSG_ALLY = 583,              // {guild id, packed date, role, hall travel record 16}
    GUCLI_MSG_ALLY_GONE = 584,         // {guild id}
    GUCLI_MSG_ALLY_CLEAR = 585,        // {}

    // UI notifications.
    GUCLI_NOTE_JOINED = 0x100000C8,           // none: own guild joined or changed
    GUCLI_NOTE_LEFT = 0x100000C9,             // none: own guild left, or the guild state reset
    GUCLI_NOTE_DATA_READY = 0x100000CB,       // none
    GUCLI_NOTE_RANK = 0x100000CC,             // {rank}
    GUCLI_NOTE_GUILD_CHANGED = 0x100000CD,    // {guild id}
    GUCLI_NOTE_GUILD_ADDED = 0x100000CE,      // {guild id}
    GUCLI_NOTE_SCORE2 = 0x100000CF,           // {own score 2}
    GUCLI_NOTE_FACTION = 0x100000D1,          // {faction, points}
    GUCLI_NOTE_LEVEL = 0x100000D4,            // {guild id, status level}
    GUCLI_NOTE_STANDING = 0x100000DA,         // {own standing}
    GUCLI_NOTE_SCORE1 = 0x100000DB,           // {own score 1}
    GUCLI_NOTE_REFRESHED = 0x100000DD,        // none: the own guild's hall record arrived
    GUCLI_NOTE_INVITATION = 0x100000D2,       // {GuCliInvitation}
    GUCLI_NOTE_INVITATION_GONE = 0x100000D3,  // {invitation index}
    GUCLI_NOTE_RESULT = 0x100000DC,           // {request id, result code}
    GUCLI_NOTE_EVENT = 0x100000D0,            // {GuCliEvent}
    GUCLI_NOTE_MOTD = 0x100000D9,             // {text, author}: two const char16_t*
    GUCLI_NOTE_MEMBER_ADDED = 0x100000D5,     // {GuCliMember}
    GUCLI_NOTE_MEMBER_GONE = 0x100000D6,      // {member key}
    GUCLI_NOTE_MEMBER_CHANGED = 0x100000D7,   // {GuCliMember}
    GUCLI_NOTE_ALLY = 0x100000C5,             // {GuCliAllianceEntry}: added or changed
    GUCLI_NOTE_ALLY_GONE = 0x100000C6,        // {GuCliAllianceEntry}
    GUCLI_NOTE_ALLY_CLEAR = 0x100000C7,       // none
    GUCLI_ROLE_INVITED = 1,
    GUCLI_ROLE_ALLY = 2,
    GUCLI_ROLE_LEADER = 3,
    GUCLI_ALLIES_MAX = 64,
    GUCLI_NOTE_UNITS = 64,
    GUCLI_MEMBERS_MAX = 1024,
};

// The guild request types of the guild window, 1 to 18; the argument each
// sender takes: a member or typed name (const char16_t*), an invitation
// index, a guild id, or none (0).
enum GuCliRequest : uint32_t {
    GUCLI_REQ_PROMOTE = 1,          // member name; own rank above 4
    GUCLI_REQ_DEMOTE = 2,           // member name; own rank 5
    GUCLI_REQ_DISBAND = 3,          // none
    GUCLI_REQ_ACCEPT_ALLIANCE = 4,  // invitation index; invitation held
    GUCLI_REQ_ACCEPT_MEMBER = 5,    // invitation index; invitation held
    GUCLI_REQ_INVITE_GUILD = 6,     // typed guild name; own rank above 4
    GUCLI_REQ_DECLINE_ALLIANCE = 7, // invitation index; invitation held
    GUCLI_REQ_DECLINE_MEMBER = 8,   // invitation index; invitation held
    GUCLI_REQ_INVITE_GUEST = 9,     // typed name; own rank above 3
    GUCLI_REQ_INVITE_MEMBER = 10,   // typed name; own rank above 3
    GUCLI_REQ_KICK_GUEST = 11,      // member name; own rank above 3
    GUCLI_REQ_ALLY_REMOVE = 12,     // guild id; own rank above 4
    GUCLI_REQ_KICK_MEMBER = 13,     // member name; own rank above 3
    GUCLI_REQ_ALLY_LEAVE = 14,      // none; own guild not the alliance leader
    GUCLI_REQ_LEAVE = 15,           // none
    GUCLI_REQ_DEMOTE_MEMBER = 16,   // member name; own rank above 3
    GUCLI_REQ_CANCEL_GUILD = 17,    // guild name; own rank above 3
    GUCLI_REQ_CANCEL_INVITEE = 18,  // member name; own rank above 3
    GUCLI_REQ_COUNT = 18,
};

// An invitation the player holds: kind 0 alliance, 1 guest, 2 membership.
struct GuCliInvitation {
    char16_t guildName[GUCLI_GUILD_NAME_UNITS];
    char16_t tag[GUCLI_TAG_UNITS + 1];
    char16_t inviter[GUCLI_NAME_UNITS];
    uint32_t minutes;  // minutes elapsed when it arrived
    uint32_t receipt;  // the millisecond clock when it arrived
    uint32_t date;     // packed date
    uint32_t index;
    uint32_t kind;
    uint8_t  key[GUCLI_KEY_BYTES];  // the server's key (a guest invitation's hall travel record)
};

// Sends the guild request of `type` with the window's request id, or
// answers it at once with 0x100000DC {id, 25 or 17} when the own rank or
// the invitation does not allow it. Type 14 from the alliance leader's own
// guild sends nothing and answers nothing. Without a game connection the
// request is logged and not sent. 1 when sent.
int GuCliSendGuildRequest(uint32_t type, uintptr_t argument, uint32_t requestId);
// Sends the message of the day (cut at 256 units) under `requestId`, or
// answers {requestId, 25} at once below rank 4. 1 when sent.
int GuCliSendMotd(const char16_t* text, uint32_t requestId);

int      GuCliIsDataReady();
uint32_t GuCliGetMyRank();
uint32_t GuCliGetAllianceLeaderId();
// A guild's values by guild id (0: the own guild): 0 when the guild is not
// known, territory GUCLI_TERRITORY_NONE. The status level is 20 or more
// once the guild registered a cape, 40 or more once it owns a hall.
const char16_t* GuCliGetGuildName(uint32_t guild);  // null when not known
uint32_t GuCliGetGuildScore1(uint32_t guild);
uint32_t GuCliGetGuildScore2(uint32_t guild);
uint32_t GuCliGetGuildStanding(uint32_t guild);
uint32_t GuCliGetGuildTerritory(uint32_t guild);
uint32_t GuCliGetGuildHallMapId(uint32_t guild);
int      GuCliTestGuildFlag4(uint32_t guild);
// The own alliance's faction (GUCLI_FACTION_NONE without one) and points.
struct GuCliFaction {
    uint32_t faction, points;
};
GuCliFaction GuCliGetAllianceFaction();
// The own guild's 16-byte hall travel record, null before the server sent one.
const uint8_t* GuCliGetHallInfo();
// The invitation of an index, null when not held; the iterator starts at 0
// and walks the held invitations in arrival order (null at the end).
const GuCliInvitation* GuCliGetInvitation(uint32_t index);
const GuCliInvitation* GuCliInvitationIterNext(uint32_t* iterator);
// The 16-byte record of a held invitation (a guest invitation's hall travel
// record), null when not held.
const uint8_t*         GuCliGetInvitationHallTravel(uint32_t index);
// An invitation's packed date (days since 1970-01-01 UTC times 1440, plus
// the minute of that day) as a file time (100-ns units since 1601).
uint64_t               GuCliDateToFileTime(uint32_t packed);
uint32_t               GuCliGetPendingCount(uint32_t kind);

// The message of the day (empty when none) and its author's name (empty
// when there is no message).
const char16_t* GuCliGetMotd();
const char16_t* GuCliGetMotdAuthor();
// An event of the guild history by index from 0 (arrival order), null past
// the last.
struct GuCliEvent {
    uint32_t date;  // packed as an invitation's
    char16_t text[GUCLI_EVENT_UNITS];
};
const GuCliEvent* GuCliGetEvent(uint32_t index);
// A member of the own guild. `minutes` is the time since last online when
// the record arrived (0: online, or not given) and `receipt` the millisecond
// clock then; `key` is the server's and names the member's roster row.
struct GuCliMember {
    char16_t name[GUCLI_NAME_UNITS];       // the name the server knows
    char16_t shownName[GUCLI_NAME_UNITS];  // the name shown (the name when none other)
    char16_t detail[GUCLI_NAME_UNITS];
    char16_t note[GUCLI_NOTE_UNITS];
    uint32_t minutes, receipt, joinDate, rank, online, key;
};
// The member of a key (null when not held), and the members in arrival
// order from iterator 0 (null at the end).
const GuCliMember* GuCliGetMember(uint32_t key);
const GuCliMember* GuCliMemberIterNext(uint32_t* iterator);
// The members of ranks 3 to 5.
uint32_t GuCliCountFullMembers();
// A guild of the own alliance: role 3 the alliance leader, 2 an ally, 1
// invited and not yet joined; the date it joined or was invited (packed as
// an invitation's, 0 none).
struct GuCliAllianceEntry {
    uint32_t guild, date, role;
};
// The alliance's guilds in arrival order from iterator 0 (null at the end),
// one by guild id (null when not in the alliance), and the hall travel
// record of an allied guild (null when not held).
const GuCliAllianceEntry* GuCliNextAllianceGuild(uint32_t* iterator);
const GuCliAllianceEntry* GuCliGetAllianceEntry(uint32_t guild);
const uint8_t*            GuCliGetAllyHallTravel(uint32_t guild);
// The player has a guild, holds rank 5 and the own guild leads the alliance.
bool GuCliCanManageAlliance();
// The player's own name as the guild shows it (the chosen character's).
const char16_t* GuCliGetAnnouncement();

// The message catalogue (for the game channel's registration and the
// loopback server).
struct MsgSendEntry;
struct MsgRecvEntry;
const MsgSendEntry* GuCliMsgSendTable(uint32_t* count);
const MsgRecvEntry* GuCliMsgRecvTable(uint32_t* count);
void                GuCliMsgRegister(uint32_t channel);

// The game connection the requests go to (null: none).
struct MsgConn;
void GuCliSetConnection(MsgConn* connection);
// Test seam: where the notifications go (the frame system's broadcast
// unless a test takes them; null restores it; `data` is valid during the
// call only).
using GuCliNotifyFn = void (*)(uint32_t msg, const void* data, uint32_t size);
void GuCliSetNotify(GuCliNotifyFn notify);
// Clears the guild client's data (a new account or game link) and
// broadcasts 0x100000C9.
void GuCliReset();
