// Operations of the agent world the client main calls. Its own subsystem
// replaces these declarations and Shell/PlaceholderAgent.cpp.
#pragma once
#include <cstdint>

void AgRemoveAllAgents(uint32_t notify);
// Sends a character preference blob to the game server while the player's
// character is present.
void CharCliSendPrefs(uint32_t size, const uint8_t* bytes);
