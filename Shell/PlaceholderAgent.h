// Operations of the agent world and the character client the client main
// calls; the character client's requests replace CharCliSendPrefs.
#pragma once
#include <cstdint>

#include "Engine/Agent/Agent.h"
// Sends a character preference blob to the game server while the player's
// character is present.
void CharCliSendPrefs(uint32_t size, const uint8_t* bytes);
// Binds the text system into the character client (also done at start-up).
void CharCliBindTextSystem();
