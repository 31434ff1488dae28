// The frame system sits below the shell; the event system's services reach
// it through the tables bound here at start-up.
#include "Shell/FrameBinding.h"

#include "Engine/Frame/FrSystem.h"
#include "Shell/Evt.h"
#include "Shell/EvtGr.h"
#include "Shell/Text.h"

namespace {

// One handler for every event type the frame system subscribes to: the
// frame system tells the types apart itself.
void OnEvent(const EvtDispatchInfo* info, const void* payload) { FrameOnEvent(info->type, info->size, payload); }

void Subscribe(uint32_t type) { EvtAddHandler(type, OnEvent, 0); }
void Unsubscribe(uint32_t type) { EvtRemoveHandler(type, OnEvent); }
void SetDevice(HandleRecord* device) { EvtGrSetDevice(device); }

}  // namespace

void ShellBindFrameServices() {
    static const FrameInputQueries queries{EvtIsKeyDown, EvtGetOsKeyState, EvtIsMouseButtonDown};
    FrameSetInputQueries(&queries);
    static const FrameEventServices services{Subscribe, Unsubscribe, EvtIsPlayback, EvtGetWindowSize, SetDevice,
                                             EvtBeginRelativeMouse};
    FrameSetEventServices(&services);
    static const FrameTextServices text{TextDecodeAsync, TextCancelDecode};
    FrameSetTextServices(&text);
}
