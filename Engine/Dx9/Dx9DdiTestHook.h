// Test hooks of the Direct3D 9 entry: a test may put its own handler in
// place of any handler, and its own release in place of every release, to
// drive the entry and the engine above it. While no hook is set, the entry
// runs its records without looking here (one test of a null pointer per run).
#pragma once
#include "Engine/Dx9/Dx9Handlers.h"

// The handler of an opcode (null puts the back end's own back).
void Dx9DdiTestSetHandler(uint32_t opcode, Dx9CmdHandler handler);
// Called for every release of command 28 and every texture destruction
// (kind 11) in place of the back end's own; null for the back end's.
void Dx9DdiTestSetRelease(void (*release)(Dx9Device* device, uint32_t kind, uint32_t id));
// Every hook cleared.
void Dx9DdiTestReset();
