// The removal confirmation: a small dialog that asks the player to confirm
// an action that puts an item at risk (giving it away, selling it, using it
// up, binding it). Its opener creates it as a child, carries the action out
// on code 6 and drops it on code 7; the question is the kind's text with
// the item's name. Openers first ask MarpConfirmFirst and open the dialog
// only when it answers non-zero; otherwise they act at once. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t MARP_KIND_COUNT = 10;
enum MarpConfirmChild : uint32_t { MARP_CHILD_CONFIRM = 0, MARP_CHILD_CANCEL = 1, MARP_CHILD_QUESTION = 2 };
// User messages: 70 out the item id; 71 out the extra word; 72 out the
// extra pair (uint32_t[2]); 73 (value) stores the word; 74 (const
// uint32_t[2]) stores the pair. Out values go through lParam.
enum MarpConfirmMsg : uint32_t {
    MARP_MSG_GET_ITEM = 70, MARP_MSG_GET_WORD = 71, MARP_MSG_GET_PAIR = 72, MARP_MSG_SET_WORD = 73,
    MARP_MSG_SET_PAIR = 74,
};
// Codes to the opener, wParam the item id.
constexpr uint32_t MARP_NOTIFY_CONFIRMED = 6, MARP_NOTIFY_CANCELLED = 7;
constexpr uint32_t MARP_TEXT_CONFIRM = 32, MARP_TEXT_CANCEL = 24;

struct MarpConfirmRemovalParam {
    uint32_t item, second, kind;
};

uint32_t MarpConfirmRemovalProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Opens the dialog as the opener's child `childId` (in place of one open
// there) for the item (and the second item whose name it shows, 0 none).
FrameId  MarpConfirmRemoval(FrameId opener, uint32_t childId, uint32_t item, uint32_t second, uint32_t kind);
// The question's text id of a kind; kind 1 has none (a caller's error).
uint32_t MarpConfirmRemovalText(uint32_t kind);

// Whether acting on an item asks the player first. The item client knows no
// item that needs it, so every item answers no unless a rule is set; the
// openers keep their path to the dialog for the day one does.
using MarpConfirmRule = bool (*)(uint32_t item);
bool MarpConfirmFirst(uint32_t item);
// Sets the rule; null restores the item client's answer.
void MarpSetConfirmRule(MarpConfirmRule rule);
