// Operations of the text system the client main calls. The text system's
// own code replaces these declarations and Shell/PlaceholderText.cpp.
#pragma once
#include <cstdint>

void TextSetEncryptedIds(uint32_t bitCount, const uint32_t* bits);
