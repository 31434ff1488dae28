// Temporary stand-ins for the full-path helper and the hang dump, until
// those land.
#pragma once
#include <cstdint>

struct EdThreadEntry;

// 1 with the full form of in; 0 with an empty output when it has none.
int  PhPathFull(char16_t* out, const char16_t* in, uint32_t n);
void PhDumpThreads(const EdThreadEntry* threads, uint32_t count);
