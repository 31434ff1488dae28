// The start menu's bar button (game-view child 110), its pop-up list
// (child 0 of the bar, made while the menu is open) and the list's entries,
// one per shown slot. The bar reports to the game view the slot chosen and
// the slot dragged out of the list onto a place that took it. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_START_MENU_BAR_CHILD = 110;
constexpr uint32_t GM_START_MENU_BAR_TITLE = 749;
constexpr uint32_t GM_START_MENU_BAR_LABEL = 842;
constexpr int32_t  GM_START_MENU_BAR_LAYER = 7;
constexpr uint32_t GM_START_MENU_LIST_CHILD = 0;

// The bar's messages: 81 opens the list when closed and closes it when
// open; the list's 70 chooses and 71 highlights the entry under a point
// (wparam const FramePoint*, the list's coordinates); an entry's 70 turns
// its highlight on or off (wparam 0 or 1).
enum : uint32_t {
    GM_START_MENU_BAR_MSG_TOGGLE = 81,
    GM_START_MENU_LIST_MSG_CHOOSE = 70,
    GM_START_MENU_LIST_MSG_HIGHLIGHT = 71,
    GM_START_MENU_ENTRY_MSG_HIGHLIGHT = 70,
};

// Notifications. The bar to its parent: 9 {GmStartMenuDrop*} an entry was
// dragged out and dropped where it was taken, 10 {slot} an enabled slot was
// chosen. The list to the bar: 6 {GmStartMenuDrop*} drag-out dropped, 7
// {slot} chosen, 8 close. An entry to the list: 6 {const FramePoint*} its
// drag-out was dropped, 7 chosen, 8 close.
enum : uint32_t {
    GM_START_MENU_NOTIFY_DROPPED = 9,
    GM_START_MENU_NOTIFY_CHOSEN = 10,
    GM_START_MENU_LIST_NOTIFY_DROPPED = 6,
    GM_START_MENU_LIST_NOTIFY_CHOSEN = 7,
    GM_START_MENU_LIST_NOTIFY_CLOSE = 8,
};
// A slot and a point: the top-left corner of the slot's icon, in the
// coordinates of the frame told (y upwards).
struct GmStartMenuDrop {
    uint32_t   slot;
    FramePoint point;
};

// Drag types of the menu: a slot dragged out of the list, a free-standing
// icon being moved; and the drop effects (the type accepted, or 9 for an
// icon dropped on the bar).
enum : uint32_t { GM_START_MENU_DRAG_SLOT = 9, GM_START_MENU_DRAG_ICON = 10 };

// Pointer distances (units) before a press becomes a drag.
constexpr float GM_START_MENU_DRAG_DISTANCE = 4.0f;
constexpr float GM_START_MENU_ICON_DRAG_DISTANCE = 8.0f;

// Data files of the art and the cursors.
enum : uint32_t {
    GM_START_MENU_BORDER_FILE = 143778,
    GM_START_MENU_BAR_FILE = 143780,
    GM_START_MENU_ICON_FILE = 143781,
    GM_START_MENU_CURSOR_REFUSE = 8957,
    GM_START_MENU_CURSOR_REFUSE_OVERLAY = 89820,
    GM_START_MENU_CURSOR_ACCEPT = 9075,
    GM_START_MENU_CURSOR_HOVER = 134684,
};

uint32_t GmStartMenuBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmStartMenuListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmStartMenuEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Creates the bar as the game view's child 110.
FrameId GmViewCreateStartMenu(FrameId view);
// The bar's open list (0 when closed), the slot it highlights (17 none),
// and whether the bar lies in the left half of its parent.
FrameId  GmStartMenuGetList(FrameId bar);
uint32_t GmStartMenuGetHighlight(FrameId list);
bool     GmStartMenuBarIsLeft(FrameId bar);
// The pointer during a drag of the menu's: effect 0 the refusing cursor
// with its overlay, any other the accepting one.
void GmStartMenuDragCursor(FrameId frame, uint32_t effect);
// A drop target's answer: the effect it takes a drag with (0 refuses).
void GmStartMenuDropAnswer(const FrameDragRecord* drag, uint32_t effect);
