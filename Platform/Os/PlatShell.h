// The desktop's "open this web address": xdg-open, started directly (no
// shell) with the address as its only argument. Only http and https
// addresses without blanks or control characters are opened; anything else
// is refused with a logged error.
#pragma once

// True when the address may be handed to the browser.
bool PlatIsWebAddress(const char* address);
// Starts the opener; false when the address is refused or nothing started.
bool PlatOpenWebAddress(const char* address);
// The opener program (absolute path); null restores the desktop's
// xdg-open. Tests put a recorder here.
void PlatSetWebOpener(const char* path);
// Opens a file the program itself wrote (its log, for instance) in the
// desktop's viewer: an absolute path of an existing regular file of this
// user. False when refused or nothing started.
bool PlatOpenLocalFile(const char* path);
