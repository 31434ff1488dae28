// Stand-ins for the Direct3D 9 handlers of the modules not built yet (see the
// header).
#include "Engine/Dx9/Dx9HandlersPlaceholder.h"

void Dx9PlaceholderSetHandler(uint32_t opcode, Dx9CmdHandler handler) { Dx9DdiOverrideHandler(opcode, handler); }
void Dx9PlaceholderSetRelease(void (*release)(Dx9Device*, uint32_t, uint32_t)) { Dx9DdiOverrideRelease(release); }
void Dx9PlaceholderReset() { Dx9DdiClearOverrides(); }

uint32_t Dx9CmdPerfHud(Dx9Device*, const DdiCommand*) { return DDI_NOT_AVAILABLE; }
uint32_t Dx9CmdPerfGraph(Dx9Device*, const DdiCommand*) { return DDI_NOT_AVAILABLE; }
void     Dx9PerfHudReleaseGraph(Dx9Device*, uint32_t) {}
