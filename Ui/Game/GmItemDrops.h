// What the game view does with the item drops the inventory windows
// broadcast: an item to equip {item, agent} is equipped with GmItemEquip;
// an item to move {item, bag index, slot, split} is moved whole with
// GmItemMove, or, with split set, the stack split dialog (the view's child
// 107) asks how many, and its answer moves that many to the bag and slot
// the drop named. Both answers re-check the item and the agent: the server
// may have taken them away between the drop and its answer. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_ITEM_DROP_EQUIP = 0x1000019c, GM_ITEM_DROP_MOVE = 0x1000019d;
// The view's child for the move count, and its texts (the button, the prompt).
constexpr uint32_t GM_ITEM_DROP_CHILD_SPLIT = 107;
constexpr uint32_t GM_ITEM_DROP_TEXT_MOVE_OK = 32942, GM_ITEM_DROP_TEXT_MOVE = 32945;

// The view subscribes to the two broadcasts while it stands.
void GmItemDropsSubscribe(FrameId view, bool on);
// The two broadcasts and the move count dialog's answer; true when handled.
bool GmItemDropsMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result);
