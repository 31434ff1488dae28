// Stand-ins for the Direct3D 9 handlers until that back end is built: every
// handler answers 7 "not available", every release and texture destruction
// does nothing. A test may put its own handler in place of a stand-in; the
// back end's own handlers replace this file.
#pragma once
#include "Engine/Dx9/Dx9Handlers.h"

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler);
// Called for every release of command 28 and every texture destruction
// (kind 11); null for none.
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device* device, uint32_t kind, uint32_t id));
void Dx9PlaceholderReset();
