// Stand-ins for the handlers of the Direct3D 9 back end's modules that are
// not built yet: the performance display (14, 30 and graph releases). Each
// answers 7 "not available"; the releases do nothing. Tests may put their own
// handler in place of any handler of the entry through these.
#pragma once
#include "Engine/Dx9/Dx9Handlers.h"

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler);
// Called for every release of command 28 and every texture destruction
// (kind 11) in place of the back end's own; null for the back end's.
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device* device, uint32_t kind, uint32_t id));
void Dx9PlaceholderReset();
