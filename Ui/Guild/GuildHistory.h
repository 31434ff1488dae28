// The guild window's status page: the message of the day, which officers
// and the leader edit in place, above the guild history with its dates.
// A submitted message is a request with an id of its own: a refusal (a
// rank that fell below officer on the way, or the server's answer) keeps
// the typed text and shows the error. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GUILD_PAGE_STATUS = 1,
    GUILD_TEXT_PAGE_STATUS = 536,

    GUILD_STATUS_CHILD_MOTD = 0,
    GUILD_STATUS_CHILD_HISTORY = 1,

    GUILD_MOTD_CHILD_TITLE = 0,
    GUILD_MOTD_CHILD_AUTHOR = 1,
    GUILD_MOTD_CHILD_EDIT = 2,
    GUILD_MOTD_CHILD_BTN_EDIT = 3,
    GUILD_MOTD_CHILD_BTN_CANCEL = 4,
    GUILD_MOTD_CHILD_BTN_SUBMIT = 5,

    GUILD_HISTORY_CHILD_TITLE = 0,
    GUILD_HISTORY_CHILD_LIST = 1,

    GUILD_TEXT_HISTORY_TITLE = 577,
    GUILD_TEXT_MOTD_EDITING = 578,
    GUILD_TEXT_MOTD_AUTHOR = 579,
    GUILD_TEXT_MOTD_TITLE = 580,
    GUILD_TEXT_EVENT = 31279,
    GUILD_TEXT_EDIT = 18,
    GUILD_TEXT_SUBMIT = 23,
    GUILD_TEXT_CANCEL = 24,
    // The operation the generic error names for a refused message.
    GUILD_TEXT_OP_MOTD = 98740,
    GUILD_RANK_MAY_EDIT_MOTD = 4,
};

uint32_t GuildStatusPageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GuildMotdProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GuildHistoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
