// Sign-in from the command line: with an e-mail and a password given as
// options, the client signs in through the portal, plays the character
// named by the "character" option (or the account's first), enters the map
// and reaches the game server without a login screen. Each step is told on
// standard error; a failure ends the road with its code, the client runs on.
#pragma once
#include <cstdint>

// Starts the road when the options ask for it; 1 when started.
int GcCommandLoginStart(const char16_t* email, const char16_t* password, const char16_t* character);
