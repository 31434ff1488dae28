// Placeholder of the client controls' purchase panel (the offer character
// select shows once the login server names one), until the controls work
// builds it: a button that keeps the offer value given with user message
// 70 {value} instead of taking 70 as a press, and tells its parent 6 when
// clicked. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creates the panel as `parent`'s child `childId` named `name`.
FrameId UiPurchasePanelCreate(FrameId parent, uint32_t childId, const char16_t* name);
// The value the panel was last given (0 before any).
uint32_t UiPurchasePanelValue(FrameId panel);
