// The "Guild" window of the game view's registry (row 14): empty until the
// guild data have arrived, then the navigation pane for a player in a guild
// (title, status line, the hall travel button and the page control with
// the roster, status and invitations pages), or the invitations view for a
// player without one,
// rebuilt from scratch when the player joins or leaves a guild. It owns the
// pending guild requests for its life. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GUILD_WINDOW_KIND = 14,  // the registry row
    GUILD_CHILD_CONTENT = 0,
    GUILD_CONTENT_STYLE = 0x80,
    GUILD_WINDOW_WIDTH = 440,  // the client size it opens at (its form's design)
    GUILD_WINDOW_HEIGHT = 420,

    // The navigation pane's children.
    GUILD_NAV_CHILD_TITLE = 0,
    GUILD_NAV_CHILD_STATUS = 1,
    GUILD_NAV_CHILD_TRAVEL = 2,
    GUILD_NAV_CHILD_PAGES = 3,

    // Texts.
    GUILD_TEXT_TITLE = 510,   // name (tag)
    GUILD_TEXT_TRAVEL = 511,
    GUILD_TEXT_LEAVE = 512,
    GUILD_TEXT_NONE = 537,
    GUILD_TEXT_STANDING = 4,
    GUILD_TEXT_STATUS = 31242,
    GUILD_HALL_LEVEL = 40,    // a status level owning a hall

    // The pages of the page control.
    GUILD_PAGE_INVITATIONS = 2,
    GUILD_TEXT_PAGE_INVITATIONS = 534,
};

uint32_t GuildWindowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GuildNavProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Whether the travel button is enabled for a status level.
bool GuildNavTravelEnabled(uint32_t level);
