// Test seams of the Direct3D 9 entry (see the header).
#include "Engine/Dx9/Dx9HandlersPlaceholder.h"

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler) { Dx9DdiOverrideHandler(opcode, handler); }
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device*, uint32_t, uint32_t)) { Dx9DdiOverrideRelease(release); }
void Dx9PlaceholderReset() { Dx9DdiClearOverrides(); }
