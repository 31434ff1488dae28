// Placeholder of the character client, until it is built; its own code
// replaces this file.
#include "Shell/PlaceholderAgent.h"

void CharCliSendPrefs(uint32_t, const uint8_t*) {}  // no character is ever present
