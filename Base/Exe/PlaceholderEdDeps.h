// Stand-in declarations of the settings, build id and string operations the
// crash report uses, until their own headers are in the tree.
#pragma once
#include "Base/rtl/PlaceholderLogDeps.h"

void     ExeSetUserDataDir(const char16_t* dir);
void     ExeGetUserDataDir(char16_t* out, uint32_t size);
uint32_t ExeGetProgramId();
uint32_t GetBuildId();
uint32_t StrToUtf8(char* out, uint32_t n, const char16_t* s);
