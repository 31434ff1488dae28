// The store's field requirement indicator: beside each requirement of the
// store's account pages, an icon that tells whether it is met and a line of
// text that states it. The page creates it with the requirement's text id
// (the creation parameter's first word) and switches the icon with one
// message.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    STORE_FIELD_ERROR_ICON = 0,
    STORE_FIELD_ERROR_TEXT = 1,
    // {not met}: the icon shows cell 3 of the shared list when the value is
    // not 0 (not met), cell 1 otherwise.
    STORE_FIELD_ERROR_MSG_SET_STATE = 70,
    STORE_FIELD_ERROR_CELL_MET = 1,
    STORE_FIELD_ERROR_CELL_NOT_MET = 3,
};

uint32_t StoreFieldErrorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
