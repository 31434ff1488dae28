// Modal alert windows that work when the game's own interface cannot be
// drawn (a failed or unsupported graphics device): a 600 x 200 window with
// a message, a web link and OK, or Yes and No. Built on the downloader's
// window toolkit.
#pragma once
#include <cstdint>

class DnDlg;

// Shows the message with the link of `linkKind` and returns once OK was
// pressed (or the window went away).
void     AlertShowMessage(const char* message, uint32_t linkKind);
// 1 for Yes, 0 for No (or a window that went away).
uint32_t AlertAskYesNo(const char* firstMessage, const char* secondMessage, uint32_t linkKind);

// Tests: called once the alert window is up; the hook may post input.
using AlertHook = void (*)(DnDlg* window);
void AlertSetHook(AlertHook hook);
// The browser opening of a link (UrlOpenLink); tests put a recorder here.
// Null restores it.
using AlertLinkOpener = void (*)(uint32_t linkKind);
void AlertSetLinkOpener(AlertLinkOpener opener);
