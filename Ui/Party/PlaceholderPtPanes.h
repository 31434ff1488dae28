// Placeholder of the party window's observe pane until a later issue's
// observer windows build it: an empty pane that answers its height query
// with 0, so the window around it chooses, titles, tints and sizes itself as
// it will with the real pane.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t PtPlaceholderObserveProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

