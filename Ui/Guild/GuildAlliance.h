// The guild window's alliance page: the own alliance's guilds grouped by
// their role (leader, allies, invited), the incoming alliance invitations,
// and the buttons that remove a guild, cancel an invitation, leave the
// alliance (each after a confirmation, one request at a time), travel to an
// allied guild's hall or leave the hall. UI thread only.
#pragma once
#include <cstdint>

#include "Client/State/GuCli.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GUILD_PAGE_ALLIANCE = 3,
    GUILD_TEXT_PAGE_ALLIANCE = 533,

    GUILD_ALLIANCE_CHILD_LIST = 0,
    GUILD_ALLIANCE_CHILD_INVITES = 2,
    GUILD_ALLIANCE_CHILD_REMOVE = 3,
    GUILD_ALLIANCE_CHILD_LEAVE = 4,
    GUILD_ALLIANCE_CHILD_LEAVE_HALL = 5,
    GUILD_ALLIANCE_CHILD_CANCEL = 6,
    GUILD_ALLIANCE_CHILD_TRAVEL = 7,
    GUILD_ALLIANCE_CHILD_CONFIRM = 8,

    GUILD_ALLYCAT_CHILD_HEADER = 0,
    GUILD_ALLYCAT_CHILD_INVITE = 1,
    GUILD_ALLYCAT_CHILD_ROWS = 2,
    GUILD_ALLYCAT_CHILD_HINT = 3,

    GUILD_ALLYROW_CHILD_SELECTION = 0,
    GUILD_ALLYROW_CHILD_TITLE = 3,
    GUILD_ALLYROW_CHILD_DATE = 4,

    // The alliance list's messages.
    GUILD_ALLIES_MSG_ADD = 70,       // wParam: const GuCliAllianceEntry*
    GUILD_ALLIES_MSG_REMOVE = 71,    // wParam: const GuCliAllianceEntry*
    GUILD_ALLIES_MSG_UPDATE = 72,    // wParam: const GuCliAllianceEntry*
    GUILD_ALLIES_MSG_CLEAR = 73,
    GUILD_ALLIES_MSG_KEEP_INVITED = 74,  // wParam: keep the invited category when empty
    GUILD_ALLIES_MSG_SELECTED = 75,  // wParam: uint32_t* receiving the selected guild id (0 none)
    GUILD_ALLYCAT_MSG_COUNT = 80,    // wParam: uint32_t* receiving the row count
};

uint32_t GuildAllianceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GuildAllianceListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The creation parameter is the role.
uint32_t GuildAllianceCategoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The creation parameter is the alliance entry.
uint32_t GuildAllianceMemberProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What the page's buttons depend on: the selected guild (0 none), whether it
// is the own guild, its role and status level, whether the player manages
// the alliance, whether no request is in flight, the own rank, and whether
// the leave-hall button (5) exists.
struct GuildAllianceSelection {
    uint32_t selected;
    bool     own;
    uint32_t role, level;
    bool     manage, idle;
    uint32_t ownRank;
    bool     hasLeaveHall;
};
struct GuildAllianceButton {
    bool shown, enabled;
    bool operator==(const GuildAllianceButton&) const = default;
};
// The state of button `child` (3 to 7).
GuildAllianceButton GuildAllianceButtonState(uint32_t child, const GuildAllianceSelection& s);
// The invited category's hint (0 none) and whether it has the invite entry.
struct GuildAllianceHint {
    uint32_t hint;
    bool     entry;
    bool operator==(const GuildAllianceHint&) const = default;
};
GuildAllianceHint GuildAllianceHintFor(bool manage, uint32_t ownLevel, uint32_t faction, bool observing);
