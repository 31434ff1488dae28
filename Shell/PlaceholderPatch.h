// Operations of the self-patching the install check calls. Their own code
// replaces these declarations and Shell/PlaceholderPatch.cpp.
#pragma once
#include <cstdint>

void OsPatchApply(const void* image, uint32_t size, const char16_t* targetPath, const char16_t* asImage);
