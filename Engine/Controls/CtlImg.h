// The image control: shows part of a texture in a frame at its natural
// size or fitted by one of four modes, maps points between the frame and the
// picture, and can carry texture transforms for the drawn quad. It is
// transparent to the mouse when created; an owner that gives it mouse input
// back receives its mouse messages as notifications (34 -> 7, 35 -> 6,
// 36 -> 8, same argument).
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Fitting modes (style bits); none = stretch over the content rectangle.
constexpr uint32_t CTL_IMG_COVER_CENTRE = 0x2000;  // cover, cut evenly on both sides
constexpr uint32_t CTL_IMG_COVER_ORIGIN = 0x4000;  // cover, cut on the far sides only
constexpr uint32_t CTL_IMG_CONTAIN      = 0x8000;  // as large as fits, keeping the aspect
constexpr uint32_t CTL_IMG_FIT_MASK     = 0xE000;

// User messages.
constexpr uint32_t CTL_IMG_MSG_TO_FRAME   = 70;  // wParam const FramePoint* (u, v), lParam FramePoint* out
constexpr uint32_t CTL_IMG_MSG_TO_PICTURE = 71;  // wParam const FramePoint* (x, y), lParam FramePoint* out
constexpr uint32_t CTL_IMG_MSG_SET_IMAGE  = 72;  // wParam const CtlImgImage*
constexpr uint32_t CTL_IMG_MSG_TRANSFORMS = 73;  // wParam const CtlImgTransformList*

// Message 72. The texture is what FrameAddImage draws with (the control
// keeps a duplicate; none draws nothing); extent and origin name the part of
// it shown, in texture units.
struct CtlImgImage {
    HandleRecord* texture;
    float         extent[2];
    float         origin[2];
    float         naturalWidth, naturalHeight;
};

// Message 73: each entry's three rows, multiplied onto the identity, become
// the texture transform of its stage on the drawn quad.
struct CtlImgTransform {
    uint32_t stage;
    float    rows[3][4];
};
struct CtlImgTransformList {
    uint32_t               count;
    const CtlImgTransform* entries;
};

// Where the picture goes in a content rectangle of width w and height h.
struct CtlImgFit {
    FrameRect quad;       // the quad drawn
    FramePoint extent;    // the texture part drawn on it
    FramePoint origin;
    FrameRect picture;    // where the whole picture lies (may reach outside)
};
CtlImgFit CtlImgFitPicture(uint32_t style, float w, float h, const CtlImgImage& image);

uint32_t CtlImgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Sends message 72 with {texture, extent, origin, natural size}.
void CtlImgSetImage(FrameId frame, HandleRecord* texture, FrameSize natural, FramePoint extent, FramePoint origin);
