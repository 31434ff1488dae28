// Message boxes of the shell's start-up and installer. A box is logged at
// level 2 and written to standard error; the window layer shows it as a
// dialog where it can (OsMessageSetHandler).
#pragma once
#include <cstdint>

enum : uint32_t {
    OS_MB_OK = 0x0,
    OS_MB_ICONERROR = 0x10,
};

// owner: the simple window that owns the box, or 0.
void OsMessageBoxA(uintptr_t owner, const char* text, const char* caption, uint32_t flags);

// The window layer's dialog: returns true when it showed the box (and the
// user closed it). Returns the previous handler.
using OsMessageHandler = bool (*)(uintptr_t owner, const char* text, const char* caption, uint32_t flags);
OsMessageHandler OsMessageSetHandler(OsMessageHandler handler);
