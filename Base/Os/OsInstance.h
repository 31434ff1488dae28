// Single-instance check: 0 when this is the only running copy, 1 when another
// copy holds the instance lock (notFound is 1 when that copy did not answer).
#pragma once
#include <cstdint>

int OsSingleInstanceLock(const char16_t* title, int* notFound);

// The window layer's finder: brings the other copy's window (class prefix
// "Corvane", text equal to the title) to the front; true when it found one.
// Returns the previous finder.
using OsInstanceFinder = bool (*)(const char16_t* title);
OsInstanceFinder OsSingleInstanceSetFinder(OsInstanceFinder finder);
