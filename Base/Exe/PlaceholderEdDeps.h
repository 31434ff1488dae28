// Stand-in declarations of the process settings the crash report uses,
// until their own header is in the tree.
#pragma once
#include <cstdint>

void     ExeSetUserDataDir(const char16_t* dir);
void     ExeGetUserDataDir(char16_t* out, uint32_t size);
uint32_t ExeGetProgramId();
