// Stand-in for the piece of the Inventory window that later work builds:
// the equipment pane (its child 7; the equipment pane and costume
// visibility work replaces it). It is an empty frame of a fixed size that
// keeps the agent it was told (message 70) for the window's tests. UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t InvEquipmentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The agent the equipment pane was last told, 0 for none.
uint32_t InvEquipmentPlaceholderAgent(FrameId pane);
