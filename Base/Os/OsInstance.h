// Single-instance check: 0 when this is the only running copy, 1 when another
// copy holds the instance lock (notFound is 1 when that copy did not answer).
#pragma once
#include <cstdint>

int OsSingleInstanceLock(const char16_t* title, int* notFound);
