// Sign-in from the command line: with an e-mail and a password given as
// options, the client signs in through the portal, plays the character
// named by the "character" option (or the account's first), enters the map
// and reaches the game server without a login screen. Each step is told on
// standard error; a failure ends the road with its code and the reason in
// words, and then the client, with a failure status: nothing more would
// happen in a client without its interface.
#pragma once
#include <cstdint>

// Puts a result code into words: hands the text (or null when there is
// none) to `done`, at once or later on the main context, exactly once.
using GcCommandLoginWordsDone = void (*)(const char16_t* text);
using GcCommandLoginWords = void (*)(uint32_t code, GcCommandLoginWordsDone done);

// Starts the road when the options ask for it; 1 when started. Where
// `words` has no text for a code (or is null) the road words it itself.
int GcCommandLoginStart(const char16_t* email, const char16_t* password, const char16_t* character,
                        GcCommandLoginWords words);
