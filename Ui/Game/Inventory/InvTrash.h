// The trash: child 5 ("Trash") of the Inventory window's bag row. An item,
// or an empty bag other than the backpack, dropped on it asks the player to
// confirm; the confirmation destroys the item through the item client.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t INV_TRASH_IMAGE = 122676;       // 32 x 32
constexpr uint32_t INV_TRASH_TEXT_CONFIRM = 793;   // "... %str1% ..." with the item's full name
constexpr uint32_t INV_TRASH_TEXT_YES = 23, INV_TRASH_TEXT_NO = 24;
constexpr uint32_t INV_TRASH_BOX_STYLE = 0x289010;
constexpr uint32_t INV_TRASH_CHILD_BOX = 0;
constexpr int32_t  INV_TRASH_DROP_ANSWER = 4;      // the drop the trash takes
constexpr uint32_t INV_TRASH_CONTENT_LAYER = 7;

uint32_t InvTrashProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
