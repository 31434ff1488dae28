// Operations of the agent world the client main calls. Its own subsystem
// replaces these declarations and Shell/PlaceholderAgent.cpp.
#pragma once
#include <cstdint>

void AgRemoveAllAgents(uint32_t notify);
