// The frame system sits below the shell; the event system's key and button
// state queries reach it through the table bound here at start-up.
#include "Engine/Frame/FrSystem.h"
#include "Shell/Evt.h"
#include "Shell/FrameBinding.h"

void ShellBindFrameServices() {
    static const FrameInputQueries queries{EvtIsKeyDown, EvtGetOsKeyState, EvtIsMouseButtonDown};
    FrameSetInputQueries(&queries);
}
