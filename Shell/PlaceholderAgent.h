// Operations of the agent world and the character client the client main
// calls; the character client replaces CharCliSendPrefs and this file.
#pragma once
#include <cstdint>

#include "Engine/Agent/Agent.h"
// Sends a character preference blob to the game server while the player's
// character is present.
void CharCliSendPrefs(uint32_t size, const uint8_t* bytes);
