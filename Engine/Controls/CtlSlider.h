// The slider: the player chooses a whole number in [minimum, maximum] by
// dragging a thumb along a track, by holding the button on the track (the
// thumb then walks toward the pointer, about one range per second), or with
// four key actions. The position is kept as a fraction 0..1 of the range;
// the thumb is always shown on a whole value. A handler above the slider
// gives it its look by answering the metrics query (73) and painting
// elements 1 (track) and 2 (thumb). A one-value range (minimum = maximum)
// keeps its thumb still at the start of the track. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t CTL_SLIDER_VERTICAL = 0x2000;  // style: the axis is y (upwards)

enum CtlSliderMsg : uint32_t {
    CTL_SLIDER_SET_RANGE = 70,  // wParam const CtlSliderRange*
    CTL_SLIDER_SET_VALUE = 71,  // wParam the value (int32_t); inside the range; no notification
    CTL_SLIDER_GET_VALUE = 72,  // lParam uintptr_t* receiving the value (int32_t, sign-extended)
    CTL_SLIDER_METRICS = 73,    // lParam CtlSliderMetrics* to fill; the slider answers 4, 16, 8
};

enum CtlSliderElement : uint32_t { CTL_SLIDER_ELEM_TRACK = 1, CTL_SLIDER_ELEM_THUMB = 2 };
// The content layers the elements are painted into; a move of the thumb
// repaints only the thumb's layer, so a look over the slider paints each
// element into its layer here, not into the layer of the element's number.
enum CtlSliderLayer : uint32_t { CTL_SLIDER_LAYER_TRACK = 4, CTL_SLIDER_LAYER_THUMB = 5 };
constexpr uint32_t CtlSliderElementLayer(uint32_t element) {
    return element == CTL_SLIDER_ELEM_TRACK ? CTL_SLIDER_LAYER_TRACK : CTL_SLIDER_LAYER_THUMB;
}

// Notifications to the parent.
enum CtlSliderNotify : uint32_t {
    CTL_SLIDER_PRESSED = 6,   // button 0 went down on the slider
    CTL_SLIDER_CHANGED = 7,   // wParam the new value, after a drag, key or paging step
    CTL_SLIDER_RELEASED = 8,  // wParam the value, when button 0 is released
};

// Key actions: up by one, down by one.
enum CtlSliderKey : uint32_t { CTL_SLIDER_KEY_UP_A = 28, CTL_SLIDER_KEY_DOWN_A = 29, CTL_SLIDER_KEY_UP_B = 30,
                               CTL_SLIDER_KEY_DOWN_B = 31 };

struct CtlSliderRange {
    int32_t minimum, maximum;
};
static_assert(sizeof(CtlSliderRange) == 8, "range record");

struct CtlSliderMetrics {
    float trackThickness, thumbHeight, thumbWidth;
};
static_assert(sizeof(CtlSliderMetrics) == 12, "metrics record");

// Creation parameter: a const CtlSliderRange* or 0 (range 0..0).
uint32_t CtlSliderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
