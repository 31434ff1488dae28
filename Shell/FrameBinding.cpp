// The frame system sits below the shell; the event system's services reach
// it through the tables bound here at start-up.
#include "Shell/FrameBinding.h"

#include "Base/Os/OsInput.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Evt.h"
#include "Shell/EvtGr.h"
#include "Shell/Text.h"

namespace {

// One handler for every event type the frame system subscribes to: the
// frame system tells the types apart itself.
void OnEvent(const EvtDispatchInfo* info, const void* payload) {
    if (info->type != EVT_FRAME) return FrameOnEvent(info->type, info->size, payload);
    // An uncovered window wants its picture drawn again.
    static uint32_t exposes = 0;
    if (OsInputGameWindowExposes() != exposes) {
        exposes = OsInputGameWindowExposes();
        FrameNoteChange();
    }
    // A frame that drew nothing presented nothing either: the scheduler
    // then paces the next frame as the display's refresh would have.
    const uint32_t still = FrameGetDrawCounts().still;
    FrameOnEvent(info->type, info->size, payload);
    EvtSetStillFrame(FrameGetDrawCounts().still != still);
}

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
