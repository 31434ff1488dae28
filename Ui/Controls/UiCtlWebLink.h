// The web link control: a text button that opens a web page about a subject
// (one of the fixed pages, a quest, a guild, a map, a skill or the skills of
// a profession) and whose tooltip names the site. Subjects come from windows
// and the server: one the page text cannot hold, or out of range, is
// refused with a log and the link keeps what it had. The same module holds
// a pass-through around one client button. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_WEB_LINK_SET_PAGE = FRAME_MSG_FIRST_USER,            // 70: a fixed web page 1..51
    UI_WEB_LINK_SET_QUEST = FRAME_MSG_FIRST_USER + 1,       // 71: quest id below 1440
    UI_WEB_LINK_SET_GUILD = FRAME_MSG_FIRST_USER + 2,       // 72: const char16_t* guild name
    UI_WEB_LINK_SET_MAP = FRAME_MSG_FIRST_USER + 3,         // 73: map id 0..876, lParam 1 explorable
    UI_WEB_LINK_SET_SKILL = FRAME_MSG_FIRST_USER + 4,       // 74: skill id 0..3421
    UI_WEB_LINK_SET_PROFESSION = FRAME_MSG_FIRST_USER + 5,  // 75: profession 0..10
    UI_WEB_LINK_GET_TEXT = FRAME_MSG_FIRST_USER + 6,        // 76: Array<char16_t>* out
    UI_WEB_LINK_IS_LINK = FRAME_MSG_FIRST_USER + 7,         // 77: uint32_t* out (1)
    UI_WEB_LINK_SET_LABEL = FRAME_MSG_FIRST_USER + 8,       // 78: encoded label
    UI_WEB_LINK_STYLE_TALL = 0x1000,                        // the size answer 8 units higher
    UI_WEB_LINK_KIND_NONE = 6,
};

// What the link reaches of the UI services: opening an address (after the
// player's warning preferences) and whether an address is the encyclopedia's.
struct UiCtlWebLinkServices {
    void (*open)(const char* address);
    uint32_t (*isWiki)(const char* address);
};
void UiCtlWebLinkSetServices(const UiCtlWebLinkServices* services);

uint32_t UiCtlWebLinkProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The address of a link frame as a click would open it (empty for none),
// and the site text its tooltip shows.
void UiCtlWebLinkGetAddress(FrameId frame, char* out, uint32_t size);
void UiCtlWebLinkGetSite(FrameId frame, char* out, uint32_t size);

// The page text of a guild: "Guild:" and the name with its spaces as "_",
// in UTF-8 and percent-encoded; false (nothing written) when the name is
// empty or the text would not fit in `size` bytes.
bool UiCtlWebLinkGuildPage(const char16_t* name, char* out, uint32_t size);

// A pass-through around one client button (child 0).
uint32_t UiCtlLinkButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
