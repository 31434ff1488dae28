// The message-of-the-day panel ("Motd"): a titled, scrolling list of
// expandable announcements from the message-of-the-day file (archive file
// 10, a profile whose sections are entries filtered by language and login
// region), the seasonal calendar of the current year and the two weekly
// rotations. It waits for the login server's region before it fills itself.
//
// The file comes from the data archive: a section with an unknown flag
// token is logged and left out, and a link in a body reaches the browser
// only when it is an http or https address of at most 256 characters (a
// longer one is refused, never cut into another address). UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

enum UiMotdChild : uint32_t { MOTD_ANNOUNCE = 0, MOTD_LIST = 1 };
enum UiMotdItemChild : uint32_t { MOTD_ITEM_TOGGLE = 0, MOTD_ITEM_HEADER = 1, MOTD_ITEM_BODY = 2 };
constexpr uint32_t MOTD_FILE_ID = 10;
// The text id of an entry whose literal is shown.
constexpr uint32_t MOTD_TEXT_LITERAL = 100298;
constexpr uint32_t MOTD_LINK_MAX = 256;

struct UiMotdEntry {
    std::u16string header, body;  // literals
    uint32_t       headerId = MOTD_TEXT_LITERAL, bodyId = MOTD_TEXT_LITERAL;
    bool           expanded = false;
};

// The bits of a list of flag tokens (space or tab separated, matched
// without case); false for a token outside the table, with *unknown naming it.
bool     UiMotdParseFlags(const char16_t* tokens, uint32_t* bits, std::u16string* unknown);
// The panel's mask: the text language's bit and the region's (-1 counts as 0).
uint32_t UiMotdMask(uint32_t language, int32_t region);
// The entries of a loaded profile that the mask selects, in section order;
// sections named "ChatFilter" (any case) are skipped.
void     UiMotdFileEntries(Handle profile, uint32_t mask, std::vector<UiMotdEntry>* out);
// The calendar rows current at `seconds` since 2001-01-01 00:00 UTC.
void     UiMotdCalendarEntries(uint64_t seconds, std::vector<UiMotdEntry>* out);
// The texts of this week's events of the two rotations (none for an event
// missing from its table).
void     UiMotdWeeklyEntries(uint32_t eventA, uint32_t eventB, std::vector<UiMotdEntry>* out);
// Whether a link target may be opened.
bool     UiMotdLinkAllowed(const char16_t* target);

uint32_t UiMotdProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// An entry; its creation parameter points to its UiMotdEntry (copied).
uint32_t UiMotdItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Where the login-server status comes from (GcGetAuthStatus; a test may
// give its own, null restores it).
using UiMotdStatusSource = int (*)(int32_t* region);
void UiMotdSetStatusSource(UiMotdStatusSource source);
