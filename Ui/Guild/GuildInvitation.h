// The guild window's invitations: the view (page 2 of the guild window, and
// the whole window for a player without a guild), the list of the held
// invitations of one kind with its accept and decline buttons, and the row
// of one invitation. Accepting or declining starts a guild request and marks
// the row busy until its result; a failed result clears the mark so the
// player may try again, and a success removes the invitation (and so its
// row) through the guild client. UI thread only.
#pragma once
#include <cstdint>

#include "Client/State/GuCli.h"
#include "Engine/Frame/Frame.h"

// The invitation kinds (the guild client's).
enum GuildInviteKind : uint32_t {
    GUILD_INVITE_ALLIANCE = 0,
    GUILD_INVITE_GUEST = 1,
    GUILD_INVITE_MEMBER = 2,
    GUILD_INVITE_KINDS = 3,
};

enum : uint32_t {
    // The view's children.
    GUILD_INVITES_CHILD_CREATE_TITLE = 0,
    GUILD_INVITES_CHILD_CREATE = 1,
    GUILD_INVITES_CHILD_MEMBER = 2,
    GUILD_INVITES_CHILD_GUEST = 3,
    // The list's children.
    GUILD_INVLIST_CHILD_HEADER = 0,
    GUILD_INVLIST_CHILD_LIST = 1,
    GUILD_INVLIST_CHILD_ACCEPT = 2,
    GUILD_INVLIST_CHILD_DECLINE = 3,
    // The row's children.
    GUILD_INVROW_CHILD_GUILD = 0,
    GUILD_INVROW_CHILD_INVITER = 1,
    GUILD_INVROW_CHILD_TIME = 2,
    GUILD_INVROW_CHILD_SELECT = 3,

    // Texts.
    GUILD_TEXT_CREATE_TITLE = 526,
    GUILD_TEXT_CREATE = 527,
    GUILD_TEXT_HEADER_ALLIANCE = 517,
    GUILD_TEXT_HEADER_GUEST = 530,
    GUILD_TEXT_HEADER_MEMBER = 27727,
    GUILD_TEXT_ACCEPT_GUEST = 518,  // travel to the hall
    GUILD_TEXT_ACCEPT = 528,
    GUILD_TEXT_DECLINE = 529,
    GUILD_TEXT_INVITER = 522,       // inviter, date
    GUILD_TEXT_HOURS_LEFT = 519,
    GUILD_TEXT_MINUTES_LEFT = 520,
    GUILD_TEXT_LITERAL = 8,         // a literal text as it stands

    GUILD_GUEST_MINUTES = 480,      // a guest invitation's life
    GUILD_COLOUR_SELECTED = 0xFFFFEAB8,
    GUILD_COLOUR_NORMAL = 0xFFF0F0F0,
};

// The page procedure of the invitations view (page 2 of the navigation
// pane; the window's whole content without a guild).
uint32_t GuildInvitationsViewBuild(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// An invitation list; the creation parameter is the kind.
uint32_t GuildInvitationListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// One invitation's row; the creation parameter is the invitation record.
uint32_t GuildInvitationRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What the list allows for a kind under the current rank and map.
struct GuildInviteRights {
    bool accept, decline;
};
GuildInviteRights GuildInvitationListRights(uint32_t kind);

// A guest invitation's time left at `now` (the millisecond clock), as the
// row shows it: {hours, 0} from 60 minutes up (rounded up), else
// {0, minutes}; {0, 0} once its 480 minutes are over.
struct GuildTimeLeft {
    uint32_t hours, minutes;
    bool operator==(const GuildTimeLeft&) const = default;
};
GuildTimeLeft GuildInvitationTimeLeft(const GuCliInvitation& invitation, uint32_t now);
