// The two number prompts opened before an action on money or on a stack of
// items: the gold amount dialog (GmGoldSplitProc, form "GmGoldSplit") and
// the stack split dialog (GmItemSplitProc, form "GmItemSplit"). Each is a
// child of its owner with the dialog chrome pushed on it, answers the owner
// with notification code 6 and destroys itself. Owners give each a fixed
// child id, so at most one of a kind is open per owner. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// ------------------------------------------------------------ gold amount
// The dialog's style bits choose the limit: the gold that can be stored
// (0x1000), the gold that can be taken from storage (0x2000), else the
// carried gold.
constexpr uint32_t GM_GOLD_SPLIT_DEPOSIT = 0x1000, GM_GOLD_SPLIT_WITHDRAW = 0x2000;
enum GmGoldSplitChild : uint32_t {
    GM_GOLD_SPLIT_CHILD_PROMPT = 0, GM_GOLD_SPLIT_CHILD_EDIT = 1, GM_GOLD_SPLIT_CHILD_MAX = 2,
    GM_GOLD_SPLIT_CHILD_OK = 3, GM_GOLD_SPLIT_CHILD_CANCEL = 4,
};
// Creation parameter; the texts are encoded and are copied by the dialog's
// children while it is created.
struct GmGoldSplitParam {
    const uint16_t* prompt;
    const uint16_t* okLabel;
};
// Code 6 to the owner: wParam the amount.
constexpr uint32_t GM_GOLD_SPLIT_NOTIFY_AMOUNT = 6;
// The label of "BtnMax" ({gold} formatted) and of the cancel buttons.
constexpr uint32_t GM_GOLD_SPLIT_TEXT_MAX = 963, GM_SPLIT_TEXT_CANCEL = 24;

uint32_t GmGoldSplitProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creates the dialog as the owner's child `childId` with the chrome, in
// place of one already open there; answers it.
FrameId  GmGoldSplitOpen(FrameId owner, uint32_t childId, uint32_t style, uint32_t promptText, uint32_t okText);

// ------------------------------------------------------------ stack split
enum GmItemSplitChild : uint32_t {
    GM_ITEM_SPLIT_CHILD_PROMPT = 0, GM_ITEM_SPLIT_CHILD_EDIT = 1, GM_ITEM_SPLIT_CHILD_SPINNER = 2,
    GM_ITEM_SPLIT_CHILD_OK = 3, GM_ITEM_SPLIT_CHILD_MAX = 4, GM_ITEM_SPLIT_CHILD_CANCEL = 5,
};
struct GmItemSplitParam {
    uint32_t        item;
    const uint16_t* okLabel;
    const uint16_t* prompt;
};
// The dialog's record, allocated on frame message 9 and freed on 11.
struct GmItemSplitState {
    uint32_t item;
    uint32_t value;    // initially 1
    uint32_t maximum;  // initially 0xFFFFFFFF, then the item's quantity
    uint32_t caller[2];
};
// User messages: 70 writes the two caller words through lParam
// (uint32_t[2]); 71 stores them from wParam (const uint32_t[2]). Both are
// passed on afterwards.
constexpr uint32_t GM_ITEM_SPLIT_MSG_GET_CALLER = 70, GM_ITEM_SPLIT_MSG_SET_CALLER = 71;
// 72 writes the address of the record through lParam (const GmItemSplitState**).
constexpr uint32_t GM_ITEM_SPLIT_MSG_GET_STATE = 72;
// Code 6 to the owner: wParam points to {item id, value}.
struct GmItemSplitAnswer {
    uint32_t item, value;
};
constexpr uint32_t GM_ITEM_SPLIT_NOTIFY_SPLIT = 6;
// The item client's notifications the dialog follows: an item changed
// {item, ...}; an item left its bag slot {agent, item, bag, slot}.
constexpr uint32_t GM_ITEM_NOTIFY_CHANGED = 0x10000103, GM_ITEM_NOTIFY_LEFT_SLOT = 0x100000EE;
constexpr uint32_t GM_ITEM_SPLIT_TEXT_MAX = 962;

uint32_t GmItemSplitProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Creates the dialog for a stack as the owner's child `childId` with the
// chrome, in place of one already open there. An item the item client no
// longer knows, or that holds fewer than 2, opens nothing (logged): the
// server may have taken it away since the drop. Answers the dialog or 0.
FrameId  GmItemSplitOpen(FrameId owner, uint32_t childId, uint32_t item, uint32_t promptText, uint32_t okText);
// The dialog's record (null for a frame that is no stack split dialog).
const GmItemSplitState* GmItemSplitGetState(FrameId dialog);
// The unsigned number a typed text gives, read as the C library's unsigned
// conversion with radix 0 reads it (leading 0x hexadecimal, leading 0
// octal, an optional sign, the longest valid prefix; an overflow gives the
// largest value). Answers it widened so that an overflow stays visible.
uint64_t GmItemSplitParse(const char16_t* text);
