// The game view's part in salvaging and upgrading an item and in showing an
// item in the inventory: it remembers the item and kit of a salvage and the
// item, slot and component of an upgrade that an item slot began, decides
// from the server's salvage offer whether to finish at once, ask first or
// open the salvage window, passes the upgrade on to the server and opens
// the upgrade window on its answer. Offers and answers come from the item
// client fed by the server: one without its record, or naming an item the
// client does not know, is logged and refused. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_VIEW_NOTE_SHOW_ITEM         = 0x100000f3u,  // item: open the inventory on it (once, preference 48)
    GM_VIEW_NOTE_SALVAGE_OFFER     = 0x100000fau,  // {word, offered item, choice 1, choice 2, choice 3}
    GM_VIEW_NOTE_SALVAGE_CLOSE     = 0x100000fbu,  // none
    GM_VIEW_NOTE_SALVAGE_MATERIALS = 0x100000fdu,  // none
    GM_VIEW_NOTE_SALVAGE_MATERIALS_B = 0x100000feu,  // none
    GM_VIEW_NOTE_SALVAGE_PAIR      = 0x100000ffu,  // {item, kit}; {0, 0} forgets them
    GM_VIEW_NOTE_UPGRADE_VALUE     = 0x10000105u,  // {word, value, three list words}
    GM_VIEW_NOTE_UPGRADE_OPEN      = 0x10000106u,  // {word, word}, not read
    GM_VIEW_NOTE_UPGRADE_START     = 0x100001a0u,  // {unused, slot 0..3, item, component}
};

enum : uint32_t {
    GM_VIEW_CHILD_SALVAGE_MATERIALS = 98,  // "salvage for materials?" (kits of salvage kind 3)
    GM_VIEW_CHILD_SALVAGE_RARE      = 99,  // "salvage this item?" (items the server marks 0x800000)
};
constexpr uint32_t GM_VIEW_SALVAGE_BOX_STYLE = 0x254030;
constexpr uint32_t GM_VIEW_TEXT_SALVAGE_MATERIALS = 31618, GM_VIEW_TEXT_SALVAGE_RARE = 44178,
                   GM_VIEW_TEXT_SALVAGE_REFUSED = 2516;
constexpr uint32_t GM_VIEW_PREF_SHOW_ITEM = 48;

void GmViewNotifyItemsSubscribe(FrameId view, bool on);
// True when the message was one of these (or an answer of boxes 98 and 99),
// with the result in *result.
bool GmViewNotifyItemsMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
