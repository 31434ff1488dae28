// The body height step of character creation ("BodyScale"): a vertical
// slider for the character's height (appearance field 5, -8..7) standing
// beside the figure on the pre-game scene, with a label and a marker. It
// follows the figure's height on screen, fading out while the scene cannot
// tell where the figure stands, and moving only when the figure's top moved
// by more than a tenth. Moving the slider sets the height in the creation
// context. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum CrBodyScaleChild : uint32_t { CR_BODY_CHILD_LABEL = 0, CR_BODY_CHILD_SLIDER = 1, CR_BODY_CHILD_MARKER = 2 };

// The body scale frame's command from its slider: wparam a new reference to
// the slider's track model (kept until the next one or the frame's end).
constexpr uint32_t CR_BODY_MSG_TRACK_MODEL = 71;

constexpr int32_t CR_BODY_HEIGHT_MIN = -8, CR_BODY_HEIGHT_MAX = 7;

// Archive files: the track, the edge strip, the marker and the change sound.
enum : uint32_t {
    CR_BODY_TRACK_IMAGE  = 164459,
    CR_BODY_EDGE_IMAGE   = 164461,
    CR_BODY_MARKER_IMAGE = 164463,
    CR_BODY_SOUND        = 175332,
};

// The track's texture sway: the translation of the track's texture after
// `seconds` of running time.
float CrBodyTrackSway(float seconds);

// The height of an appearance word's field 5 value (4 bits, signed).
int32_t CrBodyHeightOf(uint32_t field);

// The frame: creation parameter the creation context (CrContext*, not null).
uint32_t CrBodyScaleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The slider's look over the slider control: a vertical slider whose track
// is an animated image and whose thumb is the marker beside it.
uint32_t CrHeightSliderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The marker: a border image over its rectangle.
uint32_t CrSliderMarkerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
