// The guild window's roster page: every member of the own guild grouped by
// rank into collapsible categories (leader, officers, members, invitees,
// guests), each row with the member's online state or the time since last
// seen, a menu of rank commands run after a confirmation, and a tooltip of
// the member's details. Officers and the leader also get the invite name
// entries in the invitee and guest categories. Rows follow the guild
// client's member table; a row or tooltip whose member the guild client no
// longer holds goes away with a log line, and a category's counts are
// recounted from its rows. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/GuCli.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GUILD_PAGE_ROSTER = 0,
    GUILD_TEXT_PAGE_ROSTER = 535,

    GUILD_ROSTER_CHILD_MEMBERS = 0,
    GUILD_ROSTER_CHILD_TABARD = 1,

    GUILD_CATEGORY_CHILD_HEADER = 0,
    GUILD_CATEGORY_CHILD_INVITE = 1,
    GUILD_CATEGORY_CHILD_ROWS = 2,
    GUILD_CATEGORY_CHILD_HINT = 3,

    GUILD_MEMBER_CHILD_MENU = 0,
    GUILD_MEMBER_CHILD_NAME = 1,
    GUILD_MEMBER_CHILD_STATUS = 2,
    GUILD_MEMBER_CHILD_CONFIRM = 3,

    // The member list's messages.
    GUILD_MEMBERS_MSG_ADD = 70,          // wParam: const GuCliMember*
    GUILD_MEMBERS_MSG_ADD_QUIET = 71,    // the same, the header not recounted
    GUILD_MEMBERS_MSG_HEADERS = 72,
    GUILD_MEMBERS_MSG_REMOVE = 73,       // wParam: the member key
    GUILD_MEMBERS_MSG_UPDATE = 74,       // wParam: const GuCliMember*
    GUILD_MEMBERS_MSG_CLEAR = 75,
    GUILD_MEMBERS_MSG_KEEP_INVITES = 76, // wParam: keep the invitee and guest categories when empty
    GUILD_MEMBERS_MSG_SELECTED = 77,     // wParam: uint32_t* receiving the selected key (0 none)
    GUILD_MEMBERS_MSG_ABSENCES = 78,

    // What the category answers (message 80, wParam: GuildCategoryCounts*).
    GUILD_CATEGORY_MSG_COUNTS = 80,

    GUILD_COLOUR_ONLINE = 0xFFFFEAB8,
    GUILD_COLOUR_OFFLINE = 0xFFA0A0A0,
    GUILD_NOTE_PRIVATE_MESSAGE = 0x1000008F,  // {const char16_t* name}: open a private message
};

struct GuildCategoryCounts {
    uint32_t rows, online;
    bool operator==(const GuildCategoryCounts&) const = default;
};

uint32_t GuildRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GuildMemberListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The creation parameter is the rank.
uint32_t GuildMemberCategoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The creation parameter is the member record.
uint32_t GuildMemberRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The parameter is the member key.
uint32_t GuildMemberTipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Seconds since the member was last seen at `now` (the millisecond clock):
// 0 when the record gave no time.
uint32_t GuildMemberAbsenceSeconds(const GuCliMember& member, uint32_t now);
// The categories' order: leader, officers, members, invitees, guests, others.
uint32_t GuildCategoryOrder(uint32_t rank);
// The status text of an online state.
uint32_t GuildMemberStatusTextId(uint32_t online);
// Whether `p` sorts after `q` among a category's rows at `now`: online
// members first by shown name, then members last seen by the time since
// (a shorter absence first, equal ones by name), then those never seen by
// name. The rows' sort procedure reads their members from the guild client.
bool     GuildMemberAfter(const GuCliMember& p, const GuCliMember& q, uint32_t now);
uint32_t GuildMemberCompare(FrameId p, FrameId q);

// A category's header: its title, and the counts it shows.
const uint16_t* GuildCategoryHeaderText(uint32_t rank, uint32_t rows, uint32_t online);
// The hint and invite entry of the invitee (1) and guest (2) categories under
// the own rank and the own guild's status level; kind ~0 for no entry, hint
// 0 for none.
struct GuildCategoryHint {
    uint32_t hint, entryKind;
    bool operator==(const GuildCategoryHint&) const = default;
};
GuildCategoryHint GuildCategoryHintFor(uint32_t rank, uint32_t ownRank, uint32_t ownLevel, bool observing);

// The member menu's entries for a member (the player's own row when its
// shown name is the player's).
struct GuildMenuEntry {
    uint32_t group, command, text;
    bool     enabled;
    bool operator==(const GuildMenuEntry&) const = default;
};
std::vector<GuildMenuEntry> GuildMemberMenuBuild(const GuCliMember& member);
// The confirmation text of a menu command (0 for the private message, which
// asks nothing); whether it names the member.
uint32_t GuildMemberConfirmTextId(uint32_t command, bool* namesMember);
// Whether the member's menu button shows.
bool GuildMemberMenuVisible(const GuCliMember& member);
