// The salvage window's choice rows until the party, guild and template
// windows' library brings its salvage choice row procedure
// (InvSalvageChoiceProc), which replaces this file: one row of the choice
// list shows a possible result of a salvage (an item with its name and
// description, or the plain materials result) and draws itself selected.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    INV_SALVAGE_ROW_CHILD_ICON = 0,
    INV_SALVAGE_ROW_CHILD_DESC = 1,
    INV_SALVAGE_ROW_CHILD_NAME = 2,
    // Messages of a row (70 and 71 are the selection list's).
    INV_SALVAGE_ROW_MSG_SET_ITEM = 73,      // wparam: the item shown, 0 for none
    INV_SALVAGE_ROW_MSG_GET_SELECTED = 74,  // lparam: uint32_t* receiving 0 or 1
};

constexpr uint32_t INV_SALVAGE_ROW_TEXT_MATERIALS = 44176;
constexpr uint32_t INV_SALVAGE_ROW_PICTURES = 175137;  // 11 cells of 64 x 64; cell 3 the materials picture
constexpr float    INV_SALVAGE_ROW_ICON_WIDTH = 39, INV_SALVAGE_ROW_ICON_HEIGHT = 48;

// The creation parameter points at the row's item id (0 for the materials
// row).
uint32_t InvSalvageRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
