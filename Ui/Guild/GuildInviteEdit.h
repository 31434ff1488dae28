// The invite name entry: an edit box for a member's, guest's or guild's
// name, a "+" button shown while the box holds text, and the gold the
// invitation costs. Inviting checks the carried gold (too little opens an
// error box naming the missing amount and sends nothing), asks for a
// confirmation naming the cost and the name, then starts the kind's guild
// request with the typed name and empties the box. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GUILD_EDIT_CHILD_INVITE = 0,
    GUILD_EDIT_CHILD_EDIT = 1,
    GUILD_EDIT_CHILD_GOLD = 2,
    GUILD_EDIT_CHILD_ERROR = 3,
    GUILD_EDIT_CHILD_CONFIRM = 4,
    GUILD_TEXT_NONE_ID = 100298,  // no text
};

// One row of the entry's table by invitation kind (0 alliance, 1 guest,
// 2 member; a kind of 3 or more is fatal).
struct GuildInviteEditKind {
    uint32_t goldCost;
    uint32_t noGoldText;
    uint32_t maxLength;  // units of the name
    uint32_t hintText;   // GUILD_TEXT_NONE_ID: none
    uint32_t requestType;
    uint32_t confirmText;
};
const GuildInviteEditKind& GuildInviteEditKindGet(uint32_t kind);

// The entry's procedure; the creation parameter is the kind.
uint32_t GuildInviteEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
