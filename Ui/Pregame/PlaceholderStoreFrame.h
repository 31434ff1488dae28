// Placeholder of the store window that the UI root opens as its child
// (the store core builds it): a frame with nothing on it.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
