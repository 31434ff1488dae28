// Stand-ins for the Direct3D 9 handlers of the modules not built yet (see the
// header).
#include "Engine/Dx9/Dx9HandlersPlaceholder.h"

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler) { Dx9DdiOverrideHandler(opcode, handler); }
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device*, uint32_t, uint32_t)) { Dx9DdiOverrideRelease(release); }
void Dx9PlaceholderReset() { Dx9DdiClearOverrides(); }

uint32_t Dx9CmdDrawBatch(Dx9Device*, const DdiCommand*) { return DDI_NOT_AVAILABLE; }

