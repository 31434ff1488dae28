// Nonclient handling: moving (caption), resizing (edges and corners) and
// closing (close button) of frames from the pointer traffic over their
// nonclient parts, the hovered and active parts for the frames' chrome, and
// each frame's title and hotkey label texts. Which part lies under the
// pointer is answered by the frames' own message 21 handlers.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Part codes (hit codes of message 21).
enum FrameNonclientPart : uint32_t {
    FRAME_PART_NONE = 0, FRAME_PART_CLIENT = 1, FRAME_PART_CLOSE = 2,
    FRAME_PART_TOP_LEFT = 4, FRAME_PART_TOP_RIGHT = 5, FRAME_PART_BOTTOM_RIGHT = 6, FRAME_PART_BOTTOM_LEFT = 7,
    FRAME_PART_TOP = 8, FRAME_PART_RIGHT = 9, FRAME_PART_BOTTOM = 10, FRAME_PART_LEFT = 11,
    FRAME_PART_CAPTION = 12,
};

// Message 41 record.
struct FrameNonclientPartsRecord {
    uint32_t doubleClick;
    uint32_t changed;   // bit (1 << code) of each old and new part that changed
    uint32_t active;
    uint32_t hover;
};
static_assert(sizeof(FrameNonclientPartsRecord) == 16, "parts record");

// Encoded texts (zero-terminated 16-bit words of the text service).
void*           FrameSetTitle(FrameId frame, const uint16_t* encoded);
const char16_t* FrameGetTitle(FrameId frame);
void*           FrameSetTitleHotkey(FrameId frame, const uint16_t* encoded);
const char16_t* FrameGetTitleHotkey(FrameId frame);
// Active and hover part when the frame is the current nonclient frame.
void            FrameGetNonclientParts(FrameId frame, uint32_t* active, uint32_t* hover);
// The system cursor of a part code while hovered or active.
uint32_t        FrameNonclientPartCursor(uint32_t part);

// Used by the mouse routing: the pointer frame changed (0 = none), and the
// pointer traffic of the pointer frame (the event system's mouse events).
void FrameNonclientSetPointer(FrameId frame);
void FrameNonclientPress(FrameId frame, const void* event, uint32_t hitCode);
void FrameNonclientMove(FrameId frame, const void* event, uint32_t hitCode);
void FrameNonclientRelease(FrameId frame, const void* event, uint32_t hitCode);
// Used by the font set change: decode every title again.
void FrameNonclientRedecodeTitles();
// Forget the pointer state (routing reset).
void FrameNonclientReset();
