// What the client's skins and chrome share: the layer bits of the content
// pass, a border image laid in thirds, a solid rectangle, and the
// close-button image lists that a chrome procedure makes when it is first
// installed (message 5) and releases when its last frame is gone (6).
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

namespace uichrome {

// Content layer n is asked for with bit (1 << n) of the content record.
constexpr uint32_t Bit(uint32_t layer) { return 1u << layer; }

// The stage operation of the chrome's image materials: blended with the
// image's alpha, modulated by the model colour.
constexpr int32_t kImageOp = 7;

// A border image of the archive laid over a rectangle in thirds; with a
// colour other than 0 its model gets that colour (ARGB).
void AddBorder(FrameId frame, const FrameRect& rect, uint32_t artId, FrameImageSize size, uint32_t layer,
               uint32_t colour = 0, int32_t op = kImageOp, uint32_t flags = 0);
// A rectangle of one ARGB colour.
void AddSolid(FrameId frame, const FrameRect& rect, uint32_t argb, uint32_t layer);

// One shared image list of one procedure: created on message 5 (a second
// creation is a fatal assertion), released on message 6.
struct SharedList {
    HFrameImageList list = nullptr;
    void Create(uint32_t artId, uint32_t cellW, uint32_t cellH, uint32_t sheetW, uint32_t sheetH, uint32_t cells);
    void Release();
};

// Whether a point {x, y} lies in the rectangle (left and bottom inclusive).
inline bool Inside(const FrameRect& r, float x, float y) {
    return x >= r.left && x < r.right && y >= r.bottom && y < r.top;
}

// The frame rectangle of a content pass, in the frame's local coordinates.
inline FrameRect Outer(const FrameContentRecord* c) { return {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}; }

// Writes an insets answer {left, bottom, right, top} (message 19's wParam).
inline void SetInsets(uintptr_t w, float l, float b, float r, float t) {
    float* in = reinterpret_cast<float*>(w);
    in[0] = l, in[1] = b, in[2] = r, in[3] = t;
}

// The ARGB word a message's wParam points to (0 for a null pointer).
inline uint32_t ColourArg(uintptr_t w) { return w ? *reinterpret_cast<const uint32_t*>(w) : 0; }

// A set-background message: the colour wParam points to becomes the frame's
// user word, and the frame is repainted when that changes it.
inline void SetBackground(FrameMsgRecord* rec, uintptr_t w) {
    const uint32_t colour = ColourArg(w);
    if (colour == uint32_t(*rec->userData)) return;
    *rec->userData = colour;
    FrameInvalidate(rec->frame);
}

}  // namespace uichrome
