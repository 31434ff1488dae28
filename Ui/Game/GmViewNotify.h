// The game view's answers to notifications that update its own texts: the
// caller's label title (0x10000029, a GmLabelShowParams record, shown as a
// label of the view like the map's title). A record without a title is
// logged and refused. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t GM_VIEW_MSG_LABEL_TEXT = 0x10000029u;

void GmViewNotifySubscribe(FrameId view, bool on);
// True when the message was one of these, with the result in *result.
bool GmViewNotifyMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
