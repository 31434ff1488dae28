// The pre-game scene's camera: critically damped springs for pitch, look
// offset, distance, field of view and heading, the four camera modes, the
// placement from the springs, the framing of the shown character and the
// mouse's turn, tilt and zoom. World z grows downwards (the camera's up
// vector is (0, 0, -1)); a character's height raises a point by lowering z.
#pragma once
#include <cstdint>

#include "Base/rtl/RtlMath.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"  // UiSpring

enum UiPregameCameraMode : uint32_t {
    UI_PREGAME_CAMERA_LOGIN = 0,
    UI_PREGAME_CAMERA_WIDE = 1,
    UI_PREGAME_CAMERA_CREATION = 2,
    UI_PREGAME_CAMERA_SELECT = 3,
};

// Limits and factors of the mouse.
constexpr float UI_PREGAME_TURN_PER_UNIT = 0.0013962634f;
constexpr float UI_PREGAME_PITCH_MIN = -0.24504423f, UI_PREGAME_PITCH_MAX = 0.94247788f;
constexpr float UI_PREGAME_DISTANCE_MIN = 85.0f, UI_PREGAME_DISTANCE_MAX = 250.0f;
constexpr float UI_PREGAME_ZOOM_PER_MOVE = -750.0f, UI_PREGAME_ZOOM_PER_WHEEL = -0.114583336f;
// The heading's turn on the login screen, radians per second.
constexpr float UI_PREGAME_LOGIN_TURN = 0.01f;
constexpr float UI_PREGAME_FOV = 1.3089969f, UI_PREGAME_FOV_CREATION = 0.87266463f;
constexpr float UI_PREGAME_FAR = 48000.0f;

struct UiPregameCamera {
    UiSpring pitch{1, 0, 0, 0};
    UiSpring lookX{1, -50, -50, 0}, lookY{1, 75, 75, 0};
    UiSpring distance{1, 100, 100, 0};
    UiSpring fov{1, UI_PREGAME_FOV, UI_PREGAME_FOV, 0};
    UiSpring heading{1, 0, 0, 0};
    uint32_t mode = UI_PREGAME_CAMERA_LOGIN;
    // Framing sizes: the framed character's current height and its range.
    float height = 70, low = 70, high = 70;
};

struct UiPregamePose {
    Vec3 eye, target, up;
};

// Stores the mode's targets (the camera-mode table); the caller re-frames.
void UiPregameCameraSetModeTargets(UiPregameCamera* camera, uint32_t mode);
// One frame: the login screen's turn, then every spring.
void UiPregameCameraStep(UiPregameCamera* camera, float dt);
// The pose from the springs' current values, or from their targets.
UiPregamePose UiPregameCameraPlace(const UiPregameCamera& camera, const Vec3& anchor, bool fromTargets);
// The field of view is the vertical one; the projection's near plane is 1
// unit from the eye.
// The height visible at the anchor's horizontal distance when the camera
// stands at its targets.
float UiPregameCameraVisibleExtent(const UiPregameCamera& camera, const Vec3& anchor);
// Sets the look-offset targets for the framing sizes (mode 0: the login
// screen's fixed offset).
void UiPregameCameraFrame(UiPregameCamera* camera, const Vec3& anchor);
// Screen y (-1..1, after the perspective divide) of a world point, with the
// camera at its targets; 0 when the point is not in front of the camera.
float UiPregameCameraScreenY(const UiPregameCamera& camera, const Vec3& anchor, const Vec3& point);
// One critically damped step of a spring.
void UiPregameSpringStep(UiSpring* spring, float dt);

// Mouse: a move with the first button turns and tilts where the mode
// allows, with the second zooms; the wheel zooms outside the login screen.
void UiPregameCameraDrag(UiPregameCamera* camera, float dx, float dy, bool firstButton);
void UiPregameCameraWheel(UiPregameCamera* camera, float wheel);
