// Two small windows around the carried bags. The auxiliary bag window
// (registry row 20, "InvAuxiliary") shows the items handed to the character
// that wait in bag 6, with a button that accepts them all, and closes when
// the bag is empty. The aggregate bag window (row 19, "InvAggregate") shows
// the carried bags 0 to 3 one under the other in a resizable scrolling
// window; while it is open the Inventory window keeps only the equipment
// pack open.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t INV_AUX_BAG = 6;
constexpr uint32_t INV_AUX_CHILD_ACCEPT = 0;  // slot i of bag 6 is child i + 1
constexpr uint32_t INV_AUX_TEXT_TITLE = 802, INV_AUX_TEXT_ACCEPT = 803, INV_AGGREGATE_TEXT_TITLE = 843;
constexpr uint32_t INV_AUX_SLOT_FLAGS = 0x800;
constexpr uint32_t INV_AGGREGATE_CHILD_VIEW = 0;
constexpr uint32_t INV_AGGREGATE_PREF_CONTINUOUS = 87;  // the bags form one grid
constexpr uint32_t INV_AGGREGATE_BAGS = 4;              // carried bags 0 to 3
constexpr float    INV_AGGREGATE_GAP = 4;

uint32_t InvAuxiliaryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t InvAggregateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The aggregate window's bag list (the view's content).
FrameId InvAggregateList(FrameId window);

// The game view's part: a view just made in an outpost opens the auxiliary
// window while bag 6 holds items; it follows the dye drops and the storage
// keeper's orders from then on.
void InvAuxOpenOnViewCreated(FrameId view);
// The notifications between the Inventory window, the aggregate window and
// the equipment set window that the game view passes on, a dye dropped on
// an item, which opens the dye window, and the order to open the storage
// (0x10000040), which opens the storage window anew; true when the message
// was one of them.
bool InvViewMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
