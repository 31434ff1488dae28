// Placeholder of the item tooltips of the inventory and trade windows until
// those windows exist. The tooltips show nothing; while a test records,
// each keeps the data words it was made with (the newest 64).
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

// Data: {item, 255}; the stack tooltip {item, quantity, 255}; the two-item
// tooltip of a weapon set {first item, second item, 255}.
uint32_t GmTipItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemPairProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemStackProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipPvpItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipPvpUpgradeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

struct PlaceholderGmItemTip {
    FrameProc             proc;
    std::vector<uint32_t> words;
};
void PlaceholderGmItemTipsRecord(bool on);
const std::vector<PlaceholderGmItemTip>& PlaceholderGmItemTipsShown();
