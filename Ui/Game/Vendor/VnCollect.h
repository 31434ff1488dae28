// The collector page of the vendor frame (vendor kind 2): an NPC asks for
// a number of items of one kind and offers a choice of rewards; once the
// player's carried stacks cover the wanted count and a reward is chosen,
// one collect request pays with the smallest stacks first. A collector
// without a wanted item hands out the chosen reward. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Game/Vendor/VnBuy.h"

// The record of kind 2 has the merchant's form: the rewards in items, the
// NPC's text, and in `first` the wanted item (0 = none), whose quantity is
// the wanted count.
using VnCollectRecord = VnBuyRecord;

enum : uint32_t {
    VN_KIND_COLLECT = 2,
    VN_COLLECT_CHILD_WANTED = 0,
    VN_COLLECT_CHILD_LACKING = 1,
    VN_COLLECT_CHILD_TEXT = 2,
    VN_COLLECT_CHILD_IMAGE = 3,
    VN_COLLECT_CHILD_LIST = 4,
    VN_COLLECT_CHILD_REWARD = 5,
    VN_COLLECT_CHILD_COLLECT = 6,
    VN_COLLECT_CHILD_EXIT = 7,
    VN_COLLECT_CHILD_ERROR = 8,
    VN_COLLECT_TEXT_WANTED = 4,        // {number}
    VN_COLLECT_TEXT_LACKING = 969,     // {number lacking, string the item's name}
    VN_COLLECT_TEXT_TRADE = 970,
    VN_COLLECT_TEXT_TAKE = 971,
    VN_COLLECT_MAX_STACKS = 16,
};

uint32_t VnCollectProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What the stacks give towards `wanted`, smallest first: {item, amount}
// pairs of the stacks that give something. Stacks are {item, quantity}.
struct VnCollectGive {
    uint32_t item, amount, quantity;
};
std::vector<VnCollectGive> VnCollectPay(std::vector<VnCollectGive> stacks, uint32_t wanted);
