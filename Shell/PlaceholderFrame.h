// Operation of the frame system's keyboard part the preferences store calls.
// That part's own code replaces this declaration and
// Shell/PlaceholderFrame.cpp.
#pragma once
#include <cstdint>

// Replaces the key translation table (117 key codes).
void FrameSetKeyTable(uint32_t count, const uint32_t* table);
