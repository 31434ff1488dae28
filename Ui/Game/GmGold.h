// Money controls: the gold display (GmGoldProc) and the gold entry
// (GmGoldEditProc). Amounts are unsigned counts of gold; 1000 gold make one
// platinum and both controls show a platinum part and a gold part. The
// entry keeps its value within [minimum, maximum]; its maximum follows the
// carried or stored gold when its style names a source. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Carried and stored gold limits.
constexpr uint32_t GM_GOLD_CARRIED_MAX = 100000;
constexpr uint32_t GM_GOLD_STORED_MAX = 1000000;
constexpr uint32_t GM_GOLD_PER_PLATINUM = 1000;

// The item client's gold notifications {agent, gold}.
constexpr uint32_t GM_GOLD_NOTIFY_CARRIED = 0x100000E9;
constexpr uint32_t GM_GOLD_NOTIFY_STORED = 0x100000EA;

// Image list of the two money icons: cell 0 platinum, cell 1 gold.
constexpr uint32_t GM_GOLD_ICON_FILE = 122674;
constexpr uint32_t GM_GOLD_ICON_CELL_PLATINUM = 0, GM_GOLD_ICON_CELL_GOLD = 1;
constexpr uint32_t GM_GOLD_TEXT_TIP_GOLD = 765, GM_GOLD_TEXT_TIP_PLATINUM = 766;
constexpr uint32_t GM_GOLD_TEXT_NUMBER = 4;

// ------------------------------------------------------------ gold display
// Style bits of the display.
enum GmGoldStyle : uint32_t {
    GM_GOLD_FROM_LEFT = 0x1000,         // platinum first, from the left edge
    GM_GOLD_ALWAYS_PLATINUM = 0x2000,
    GM_GOLD_NO_DRAG = 0x4000,
    GM_GOLD_CARRIED = 0x8000,           // shows and drags the carried gold
    GM_GOLD_STORED = 0x10000,           // shows and drags the stored gold
    GM_GOLD_PRICE = 0x20000,            // red while the carried gold is below the amount
    GM_GOLD_PRICE_ALL = 0x40000,        // red while carried plus stored gold is below it
    GM_GOLD_SINGLE = 0x80000,           // one number with the label text
};
enum GmGoldChild : uint32_t {
    GM_GOLD_CHILD_ICON_GOLD = 0, GM_GOLD_CHILD_ICON_PLAT = 1, GM_GOLD_CHILD_GOLD = 2, GM_GOLD_CHILD_PLAT = 3,
    GM_GOLD_CHILD_LABEL = 4,
};
constexpr uint32_t GM_GOLD_MSG_SET_AMOUNT = 70;
// 71 (lParam uint32_t*): the amount shown.
constexpr uint32_t GM_GOLD_MSG_GET_AMOUNT = 71;
// Code 6 to the parent: a gold drag from an icon ended (wParam the drag
// record).
constexpr uint32_t GM_GOLD_NOTIFY_DRAG_ENDED = 6;
constexpr uint32_t GM_GOLD_TEXT_LABEL = 31685;
constexpr uint32_t GM_GOLD_COLOUR_NORMAL = 0xFFFFEAB8, GM_GOLD_COLOUR_SHORT = 0xFFFC423B;
// The drag kinds of the icons: carried and stored gold.
constexpr uint32_t GM_GOLD_DRAG_CARRIED = 3, GM_GOLD_DRAG_STORED = 4;

uint32_t GmGoldProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The money icon of a display: creation record GmGoldIconParam; style
// 0x1000 drags carried gold, 0x2000 stored gold, else it hides itself.
struct GmGoldIconParam {
    uint32_t  cell;
    uintptr_t imageList;  // HFrameImageList; the icon keeps a duplicate
};
uint32_t GmGoldIconProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Whether a display of that style shows an amount in red: the money the
// style compares with is below it.
bool GmGoldIsShort(uint32_t style, uint32_t amount, uint32_t carried, uint32_t stored);

// ------------------------------------------------------------ gold entry
// Style bits of the entry: where its maximum comes from.
enum GmGoldEditStyle : uint32_t {
    GM_GOLD_EDIT_DEPOSIT = 0x1000,   // gold that can be stored
    GM_GOLD_EDIT_WITHDRAW = 0x2000,  // gold that can be taken from storage
    GM_GOLD_EDIT_CARRIED = 0x4000,   // the carried gold
};
// Child ids.
enum GmGoldEditChild : uint32_t {
    GM_GOLD_EDIT_CHILD_GOLD = 0, GM_GOLD_EDIT_CHILD_PLAT = 1, GM_GOLD_EDIT_CHILD_ICON_GOLD = 2,
    GM_GOLD_EDIT_CHILD_ICON_PLAT = 3, GM_GOLD_EDIT_CHILD_SPIN_GOLD = 4, GM_GOLD_EDIT_CHILD_SPIN_PLAT = 5,
};
// User messages; the out forms write a uint32_t through lParam.
enum GmGoldEditMsg : uint32_t {
    GM_GOLD_EDIT_MSG_FOLLOW = 70,       // wParam non-zero: follow the gold notifications; 0: stop
    GM_GOLD_EDIT_MSG_GET_VALUE = 71,
    GM_GOLD_EDIT_MSG_GET_MAXIMUM = 72,
    GM_GOLD_EDIT_MSG_SET_VALUE = 73,    // wParam value; no notification
    GM_GOLD_EDIT_MSG_SET_TO_MAXIMUM = 74,
    GM_GOLD_EDIT_MSG_SET_MAXIMUM = 75,  // wParam maximum; re-clamps without notifying
    GM_GOLD_EDIT_MSG_SET_MINIMUM = 76,  // wParam minimum; re-clamps without notifying
};
// Notifications to the parent: 6 {value} changed, 7 {maximum} changed,
// 8 the maximum fell below the minimum.
constexpr uint32_t GM_GOLD_EDIT_NOTIFY_VALUE = 6, GM_GOLD_EDIT_NOTIFY_MAXIMUM = 7, GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM = 8;

// The maximum a style's source gives for the carried and stored gold (the
// style bits above; another style has no source and answers `current`).
uint32_t GmGoldEditMaximumFor(uint32_t style, uint32_t carried, uint32_t stored, uint32_t current);
// A spinner step from `value`: up adds `step` (an overflow past the maximum
// or past 2^32 - 1 gives the maximum), down subtracts it (below 0 keeps
// `value`). Answers whether the value is to be set, and the new value.
bool GmGoldEditStep(uint32_t value, uint32_t step, bool up, uint32_t maximum, uint32_t* result);

uint32_t GmGoldEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmGoldEditGetValue(FrameId entry);
uint32_t GmGoldEditGetMaximum(FrameId entry);
