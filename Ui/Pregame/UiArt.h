// The shared art helpers of the pre-game screens and client windows: the
// selection highlight, the banner, the marker, the one-message notice box,
// the small image button and two model builders of the game view's
// windows. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Archive files of the art.
enum : uint32_t {
    UI_ART_SELECTION_0 = 122679, UI_ART_SELECTION_1 = 122681, UI_ART_SELECTION_2 = 122683,
    UI_ART_BANNER = 164426, UI_ART_MARKER = 192402, UI_ART_GRADIENT = 205455,
    UI_ART_SMALL_BUTTON = 151338,  // an image list: 3 cells of 32 x 16 on a 64 x 32 sheet
};

// The selection art's file for the two flags: 2 for both, 1 for the first
// only, 0 for the second only; 0 (no file) when both are clear.
uint32_t UiArtSelectionFile(uint32_t first, uint32_t second);
// Adds the selection border, 2 units outside `rect`, to the frame's content
// on `layer`; nothing when both flags are clear. *model (when given) gets
// the added model, null when none was added.
void     UiArtDrawSelection(FrameId frame, const FrameRect& rect, uint32_t layer, uint32_t first, uint32_t second,
                            HandleRecord** model);
// The banner image across (0, 0) to (width, 64).
void     UiArtAddBanner(FrameId frame, float width, uint32_t layer);

// A 16 x 16 marker at the right edge of the content rectangle, from 4 units
// below its lower edge to 12 above.
uint32_t UiArtMarkerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A one-message notice box over the message box: buttons 4 (text 26) and 6
// (text 25), an icon; the creation parameter is the encoded message.
uint32_t UiArtNoticeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
constexpr uint32_t UI_ART_NOTICE_STYLE = 0x294000;

// A small image button over the button control, 32 x 16: cell 2 of its
// image list while hidden, cell 1 while the pointer is over it or it is
// checked, otherwise cell 1 while pressed and cell 0 when not. The image
// list is made when the procedure is first installed and released with its
// last frame.
uint32_t UiArtSmallButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiArtSmallButtonCell(bool hidden, bool pointerOver, bool checked, bool pressed);

// A model of the gradient texture stretched over (0, 0) to `size`; null for
// an empty size. The caller owns the model.
HandleRecord* UiArtGradientModel(FrameSize size);
// A model of the open line through `count` points (UI units, in order) in
// one ARGB colour; null for fewer than two points. At most
// UI_ART_POINTS_MAX points (a caller error beyond). The caller owns it.
HandleRecord* UiArtPointsModel(const FramePoint* points, uint32_t count, uint32_t argb);
constexpr uint32_t UI_ART_POINTS_MAX = 0x4000;
