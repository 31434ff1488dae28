// Archive file-id names, until the file helpers' header lands; it replaces
// this declaration and Shell/PlaceholderFile.cpp.
#pragma once
#include <cstdint>

void FileNameFromId(uint32_t id, char16_t out[4]);
