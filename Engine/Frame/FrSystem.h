// Entry points of the frame system for its own start-up and per-frame cycle,
// and the services it takes from the layers above it.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Creates the root frame (the first frame; id 1 after start-up) and destroys
// it with everything below it at shutdown.
FrameId FrameRootCreate();
void    FrameRootDestroy();
FrameId FrameGetRoot();

// Frees the ids of the frames destroyed since the last call: run first on
// every time event whose smoothed frame time is positive.
void    FrameReleaseDeadIds();

// Internal forms of the message machinery, without the id limits of the
// public calls: dispatch of any message but 9 and 11, notification with any
// code, broadcast of any id, and calls of a procedure outside any frame.
uint32_t FrameDispatch(FrameId frame, uint32_t msg, uintptr_t wparam, uintptr_t lparam);
uint32_t FrameNotify(FrameId frame, uint32_t code, uintptr_t wparam, uintptr_t lparam);
void     FrameDeliverBroadcast(uint32_t msg, uintptr_t wparam, uintptr_t lparam);
uint32_t FrameCallClass(FrameProc proc, uint32_t msg, uintptr_t wparam);

// The key and button state queries belong to the event system, which sits
// above the frame system; it binds them here at start-up. Unbound queries
// answer 0.
struct FrameInputQueries {
    uint32_t (*isKeyDown)(uint32_t key);
    uint32_t (*getOsKeyState)(uint32_t key);
    uint32_t (*isMouseButtonDown)(uint32_t button);
};
void FrameSetInputQueries(const FrameInputQueries* queries);
