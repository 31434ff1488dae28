// Placeholder of the agent world, until it is built; its own code replaces
// this file. There are no agents to remove.
#include "Shell/PlaceholderAgent.h"

void AgRemoveAllAgents(uint32_t) {}

void CharCliSendPrefs(uint32_t, const uint8_t*) {}  // no character is ever present
