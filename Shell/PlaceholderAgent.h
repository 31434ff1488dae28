// Operations of the agent world and the character client the client main
// calls.
#pragma once
#include <cstdint>

#include "Engine/Agent/Agent.h"
// Binds the text system into the character client (also done at start-up).
void CharCliBindTextSystem();
