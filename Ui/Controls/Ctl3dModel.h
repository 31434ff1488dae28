// The 3D model view: one model file shown in a frame with its own camera and
// one light, animated every frame. The owner loads the model (73), sets the
// light (71), the camera eye (70) and target (75) and starts sequences (74).
// The light is on only while this view renders, and the fog and haze the
// view draws with are popped again on every path. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    CTL_3D_MODEL_SET_EYE = FRAME_MSG_FIRST_USER,           // 70: const float[3]
    CTL_3D_MODEL_SET_LIGHT = FRAME_MSG_FIRST_USER + 1,     // 71: const Ctl3dModelLight*
    CTL_3D_MODEL_LOAD = FRAME_MSG_FIRST_USER + 3,          // 73: const char16_t* file name
    CTL_3D_MODEL_PLAY = FRAME_MSG_FIRST_USER + 4,          // 74: const uint32_t[2] {flags, sequence id}
    CTL_3D_MODEL_SET_TARGET = FRAME_MSG_FIRST_USER + 5,    // 75: const float[3]
};

struct Ctl3dModelLight {
    uint8_t ambient[3];
    float   ambientIntensity;
    float   direction[3];
    uint8_t colour[3];
    float   intensity;
};

uint32_t Ctl3dModelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What the view holds, for checks: whether it has a model and a light (and
// whether that light is on), the model's file name, the sequence last
// asked of it, how many frames it has rendered and how many graphics
// models the last one drew.
struct Ctl3dModelState {
    bool            model, light, lightOn;
    const char16_t* fileName;
    uint32_t        sequence, sequenceFlags;
    uint32_t        rendered, drawn;
};
Ctl3dModelState Ctl3dModelGetState(FrameId frame);

// The drawing steps of the view, for frames that show a model of their own
// in their viewport pass (message 49): the camera from eye to target (up
// (0, 0, -1)) with the frame's perspective of that field of view (radians)
// and far plane, the depth cleared, the light on and fog and haze off only
// while the model is drawn. `list` is the caller's scratch list of graphics
// models. Returns how many graphics models were drawn.
struct HModelRec;
struct HandleRecord;
template <class T>
struct Array;
struct Ctl3dModelCamera {
    float eye[3], target[3];
    float fieldOfView, farPlane;
};
uint32_t Ctl3dModelRender(FrameId frame, HModelRec* model, HandleRecord* zone, HandleRecord* light,
                          const Ctl3dModelCamera& camera, float seconds, Array<HandleRecord*>* list);
// A light zone with one light as described, disabled; false (and nothing
// made) for a light of no intensity at all.
bool Ctl3dModelMakeLight(const Ctl3dModelLight& light, HandleRecord** zone, HandleRecord** made);
