// Stand-ins for the Direct3D 8 handlers until the back end is built: every
// handler answers 7 "not available" and every release does nothing. A test
// may put its own handler in place of a stand-in, to drive the entry and the
// engine above it; the back end's own handlers replace this file.
#pragma once
#include "Engine/Dx/DxHandlers.h"

// Handler for an opcode (null puts the stand-in back).
void DxPlaceholderSetHandler(uint32_t opcode, DxCmdHandler handler);
// Called for every release of command 28 (kind, id); null for none.
void DxPlaceholderSetRelease(void (*release)(DxDevice* device, uint32_t kind, uint32_t id));
void DxPlaceholderReset();
