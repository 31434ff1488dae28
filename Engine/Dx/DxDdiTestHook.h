// Test hooks of the Direct3D 8 entry: a test may put its own handler in
// place of any handler, and its own release in place of every release, to
// drive the entry and the engine above it. While no hook is set, the entry
// runs its records without looking here (one test of a null pointer per run).
#pragma once
#include "Engine/Dx/DxHandlers.h"

// The handler of an opcode (null puts the back end's own back).
void DxDdiTestSetHandler(uint32_t opcode, DxCmdHandler handler);
// Called for every release of command 28 (kind, id) of the kinds the back
// end keeps, in place of the back end's own; null for the back end's.
void DxDdiTestSetRelease(void (*release)(DxDevice* device, uint32_t kind, uint32_t id));
// Every hook cleared.
void DxDdiTestReset();
// The next thread that runs device commands owns the entry from then on
// (a test whose fixture made the device on its own thread hands it to the
// thread of the event context it starts).
void DxDdiTestReleaseOwner();
