// Placeholder of the web link control until the links are built: a text
// control that shows the link's caption and opens nothing.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creation parameter: the link id (kept, unused).
uint32_t UiCtlUrlProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
