// Operations of the UI frame system the preferences store calls. The frame
// system's own code replaces these declarations and Shell/PlaceholderFrame.cpp.
#pragma once
#include <cstdint>

// Delivers a message (0x10000000 plus a number) to every frame registered
// for it, synchronously.
void FrameBroadcast(uint32_t code, const void* payload);
// Replaces the key translation table (117 key codes).
void FrameSetKeyTable(uint32_t count, const uint32_t* table);
// Stands in for frames registering for messages: one listener sees every
// broadcast (null removes it).
void FrameSetBroadcastListener(void (*listener)(uint32_t code, const void* payload));
