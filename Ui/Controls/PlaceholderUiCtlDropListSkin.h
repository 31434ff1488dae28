// Placeholder of the client's drop-list skin until the skins of edit boxes,
// drop lists, lists and scroll bars are built: the engine's drop list with
// no skin of its own.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t UiCtlDropListSkinProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
