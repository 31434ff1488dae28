// Stand-ins for the Direct3D 8 handlers that are not built yet: each answers
// 7 "not available" and each release does nothing. A test may put its own
// handler in place of any handler, built or not, and its own release in
// place of every release, to drive the entry and the engine above it: the
// entry asks here first.
#pragma once
#include "Engine/Dx/DxHandlers.h"

// Handler for an opcode (null puts the stand-in back).
void DxPlaceholderSetHandler(uint32_t opcode, DxCmdHandler handler);
// Called for every release of command 28 (kind, id); null for none.
void DxPlaceholderSetRelease(void (*release)(DxDevice* device, uint32_t kind, uint32_t id));
void DxPlaceholderReset();
// What the entry asks before it runs a handler or a release: the test's
// handler for an opcode (null for none), and whether a test's release took it.
DxCmdHandler DxPlaceholderHandler(uint32_t opcode);
bool         DxPlaceholderReleaseHook(DxDevice* device, uint32_t kind, uint32_t id);
