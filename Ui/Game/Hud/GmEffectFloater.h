// The icon floater: a frame that draws one textured quad model and animates
// its opacity, position and scale along three keyframe tracks, then tells
// its parent (notification code 6) that it finished and keeps showing the
// last values until the parent destroys it. The effect and damage monitors
// make new icons pop with it. Transparent to the mouse. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// Key curves: the curve of a key shapes the way from the previous key to it;
// any other value holds the previous key's value until this key's time.
enum : uint32_t {
    GM_FLOAT_CURVE_LINEAR = 1,
    GM_FLOAT_CURVE_EASE_IN = 2,   // the fraction cubed
    GM_FLOAT_CURVE_EASE_OUT = 3,  // the cube root of the fraction
};

// Key times are steps from the previous key (the first key's step and curve
// are taken as 0).
struct GmFloatKey {
    float    step;
    uint32_t curve;
    float    value;
};
static_assert(sizeof(GmFloatKey) == 12);
struct GmFloatKey2 {
    float    step;
    uint32_t curve;
    float    x, y;
};
static_assert(sizeof(GmFloatKey2) == 16);

// The creation parameter (FrameCreate's); the floater copies the tracks and
// takes a reference of its own on the model. Each count is at least 1 and
// the rectangle is not inverted (caller errors).
struct GmEffectFloaterParam {
    HandleRecord*      model;
    float              rect[4];  // {left, top, right, bottom}: the model's extent in its own units
    float              size[2];  // drawn width and height at scale 1
    const GmFloatKey*  opacity;
    uint32_t           opacityCount;
    const GmFloatKey2* position;
    uint32_t           positionCount;
    const GmFloatKey*  scale;
    uint32_t           scaleCount;
};

// Frame style: the size factors and the position are fractions of the
// floater frame's own width and height.
constexpr uint32_t GM_FLOATER_STYLE_RELATIVE = 0x1000;
// The notification code sent to the parent when the animation ends.
constexpr uint32_t GM_FLOATER_NOTIFY_DONE = 6;

uint32_t GmEffectFloaterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What the floater shows now.
struct GmFloaterState {
    float time, duration;
    float opacity, x, y, scale;
    bool  running;  // subscribed to the frame tick
};
// The floater's current values; false for a frame that is no floater.
bool GmEffectFloaterGetState(FrameId frame, GmFloaterState* out);
// The model's placement rows as the floater hands them to the frame for
// the current values in a frame of the given size (x' = r0 . (x, y, z, 1)).
bool GmEffectFloaterGetRows(FrameId frame, float width, float height, float rows[3][4]);
