// The start menu's slot icon: the slot's picture from the shared icon
// sheet, inside each list entry and as a free-standing shortcut on the game
// view that the player moves by dragging and removes by dropping it on the
// bar. The sheet is shared and reference counted by the icon frames. UI
// thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Styles: no tooltip; the item-hover cursor while the pointer is over it.
enum : uint32_t { GM_START_MENU_ICON_NO_TIP = 0x800000, GM_START_MENU_ICON_HOVER_CURSOR = 0x1000000 };
// Messages: 81 asks for a drag model (wparam const FrameRect*, lparam
// HandleRecord** receiving a new model), 82 sets the highlight (wparam 0/1).
enum : uint32_t { GM_START_MENU_ICON_MSG_DRAG_MODEL = 81, GM_START_MENU_ICON_MSG_HIGHLIGHT = 82 };
// Notifications to the parent: 6 clicked, 9 dropped on the bar (remove),
// 10 hover {0/1}, 11 moved {const FramePoint*: the new top-left corner in
// the parent}.
enum : uint32_t {
    GM_START_MENU_ICON_NOTIFY_CLICKED = 6,
    GM_START_MENU_ICON_NOTIFY_REMOVE = 9,
    GM_START_MENU_ICON_NOTIFY_HOVER = 10,
    GM_START_MENU_ICON_NOTIFY_MOVED = 11,
};
constexpr uint32_t GM_START_MENU_ICON_CELLS = 72;
constexpr float    GM_START_MENU_ICON_SIZE = 24.0f;

uint32_t GmStartMenuIconProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A quad of the rectangle's size showing the cell (shrunk to 7/8 of its
// texture rectangle), centred on the origin, coloured 0x80808080; null
// while there is no sheet.
HandleRecord* GmStartMenuIconMakeDragModel(uint32_t cell, const FrameRect& rect);
// The icon sheet's references (0 when it does not exist), the cell an icon
// draws now, and whether its highlight is on.
uint32_t GmStartMenuIconSheetRefs();
uint32_t GmStartMenuIconDrawnCell(FrameId icon);
