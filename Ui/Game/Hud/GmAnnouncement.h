// The announcement window (window kind 7 of the registry, "Announcement",
// title 823): one scrollable markup text from the character client. A new
// announcement closes the open window and opens another with its text; an
// announcement without a text is logged and shows nothing. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_WINDOW_KIND_ANNOUNCEMENT = 7,
    GM_ANNOUNCEMENT_MSG         = 0x10000028u,  // value: the encoded text
    GM_ANNOUNCEMENT_VIEW_STYLE  = 0x20080,
};

// The window's procedure; its creation value is the encoded text.
uint32_t GmAnnouncementProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The game view's answer to the notification.
void     GmViewShowAnnouncement(FrameId view, uintptr_t value);
