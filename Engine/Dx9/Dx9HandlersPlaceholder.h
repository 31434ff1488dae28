// Every handler of the Direct3D 9 back end is built; these are the seams
// through which tests put their own handler in place of any handler of the
// entry.
#pragma once
#include "Engine/Dx9/Dx9Handlers.h"

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler);
// Called for every release of command 28 and every texture destruction
// (kind 11) in place of the back end's own; null for the back end's.
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device* device, uint32_t kind, uint32_t id));
void Dx9PlaceholderReset();
