// The binding of the text system into the character client (the text
// encoder and parameter calls its messages need).
#pragma once
#include <cstdint>

#include "Engine/Agent/Agent.h"
// Binds the text system into the character client (also done at start-up).
void CharCliBindTextSystem();
