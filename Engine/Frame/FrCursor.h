// Frame cursors: the six system cursors, a frame's own cursor (a copy of a
// system cursor or of an image file, with overlays blended on top), the
// cursor of the hovered frame, the show counter and the frame that follows
// the pointer. The device's hardware cursor is used when the adapter has
// one (capability 0x40); otherwise a 32 x 32 pixel textured quad is drawn
// after the UI. Main event context thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

constexpr uint32_t FRAME_SYSTEM_CURSOR_COUNT = 6;
constexpr uint32_t FRAME_CURSOR_TEXTURE_FLAGS = 0x44;  // cursor-sized, editable
constexpr uint32_t FRAME_CURSOR_HARDWARE_CAP = 0x40;
constexpr uint32_t FRAME_CURSOR_FRAME_CHILD_ID = 0xFFFFFFFEu;

// An image file's image becomes the system cursor's image. A file that
// cannot be loaded is logged and the cursor keeps its image.
void    FrameSetSystemCursorFile(uint32_t index, const char16_t* file, int32_t hotX, int32_t hotY);
void    FrameSetCursor(FrameId frame, uint32_t index);
void    FrameSetCursorFile(FrameId frame, const char16_t* file, int32_t hotX, int32_t hotY);
void    FrameAddCursorOverlay(FrameId frame, const char16_t* file);
void    FrameAddCursorOverlayTexture(FrameId frame, HGrTexture texture);
void    FrameResetCursor(FrameId frame);
void    FrameShowCursor(bool show);
FrameId FrameAttachCursorFrame(uint32_t style, FrameProc proc, uintptr_t param, float width, float height,
                               float hotX, float hotY);
void    FrameDetachCursorFrame();

// The calls of the frame system itself: event 5, the replay start-up, the
// pointer position (window fractions), the hovered frame (0: none), the
// nonclient resize cursors, the per-frame update, the draw after the UI and
// a new screen size.
void FrameCursorShow(uint32_t value);
void FrameCursorHide();
void FrameCursorSetPosition(float x, float y);
void FrameCursorSelect(FrameId frame);
void FrameCursorSetSystemIndex(uint32_t index);
void FrameCursorFrameUpdate();
void FrameCursorDraw();
void FrameCursorAdaptToScreen();

// What the pointer shows, for diagnosis and tests.
struct FrameCursorInfo {
    int32_t    counter;        // shown while >= 0
    uint32_t   systemIndex;    // used when no frame cursor applies
    FrameId    selectedFrame;  // the hovered frame whose cursor is selected, 0 = none
    int32_t    selectedSystem; // the selected system cursor, -1 = a frame's own cursor
    HGrTexture texture;        // the selected cursor's texture (borrowed), null before start-up
    int32_t    hotX, hotY;
    bool       hardware;       // the device cursor is used
    HGrModel   model;          // the software cursor quad (borrowed), null with the hardware cursor
    float      modelX, modelY; // where the quad's lower-left corner lies, UI units
    FrameId    attached;       // the frame following the pointer, 0 = none
    uint32_t   liveAspects;
    uint32_t   cachedImages;
};
FrameCursorInfo FrameCursorGetInfo();
HGrTexture      FrameSystemCursorTexture(uint32_t index);  // borrowed
HGrTexture      FrameOwnCursorTexture(FrameId frame);      // borrowed, null without an own cursor
