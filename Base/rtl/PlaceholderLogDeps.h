// Stand-in declaration of the ANSI text conversion the log uses, until its
// own header is in the tree.
#pragma once
#include <cstdint>

uint32_t OsStrToWide(char16_t* out, const char* text, uint32_t n);
