// Placeholder of the item image control of the client's game controls until
// the item icons are built: it keeps the item it was asked to show and
// counts its refreshes; it draws nothing.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t { GM_ITEM_IMAGE_MSG_REFRESH = 72, GM_ITEM_IMAGE_MSG_SHOW = 75 };
// Message 75's record and the creation data.
struct GmCtlItemImageShow {
    uint32_t zero0, item, zero1;
};
struct GmCtlItemImageParams {
    uint32_t kind, a, b, c;
};

struct GmCtlItemImageState {
    uint32_t item = 0, shows = 0, refreshes = 0;
};

uint32_t GmCtlItemImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
const GmCtlItemImageState* PlaceholderGmCtlItemImageGet(FrameId frame);
