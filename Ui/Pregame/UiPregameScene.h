// The pre-game scene's lights, fog, post-processing and drawing: one
// directional scene light in the default zone, a light zone of its own for
// the character slots' figures, the per-frame step of the models and the
// figures, and the drawing of the nine scene models, the shown character
// and the sky through post-processing. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

struct HandleRecord;
struct HModelRec;
class CUiChModel;

// Scene model files, in the order they are loaded, and their places.
enum : uint32_t {
    UI_PREGAME_SCENE_MODELS = 9,
    UI_PREGAME_MODEL_SCENE = 0,      // 301007: carries the anchor's link points
    UI_PREGAME_MODEL_SHOWN = 1,      // 301072: at the shown character
    UI_PREGAME_MODEL_PLAIN = 2,      // 300852: devices without the shader path
    UI_PREGAME_MODEL_SHADED = 3,     // 300851
    UI_PREGAME_MODEL_REFLECTIVE = 4, // 229360
    UI_PREGAME_MODEL_ANCHOR = 5,     // 164377: at the anchor
    UI_PREGAME_MODEL_SKY = 6,        // 301069
    UI_PREGAME_MODEL_EXTRA_A = 7,    // 301016
    UI_PREGAME_MODEL_EXTRA_B = 8,    // 301026
};
extern const uint32_t kUiPregameSceneFiles[UI_PREGAME_SCENE_MODELS];

// The fog colour (35, 21, 17, 255) as ARGB, its range and the haze's.
constexpr uint32_t UI_PREGAME_FOG_COLOR = 0xFF231511u;
constexpr float    UI_PREGAME_FOG_START = 1190, UI_PREGAME_FOG_END = 13503;
constexpr float    UI_PREGAME_HAZE_START = 4999, UI_PREGAME_HAZE_END = 5000;
// A device draws the shaded model 300851 with this capability bit and a
// shader quality (property 9) of at least 2.
constexpr uint32_t UI_PREGAME_SHADER_CAP = 0x10000;

struct UiPregameScene {
    HandleRecord* light = nullptr;          // the scene light (default zone)
    HandleRecord* zone = nullptr;           // the slot figures' zone
    HandleRecord* zoneLights[2] = {};
    HModelRec*    models[UI_PREGAME_SCENE_MODELS] = {};
    Array<HandleRecord*> figures{64};       // this frame's figure graphics (the figures' own handles)
    Array<HandleRecord*> list{64};          // the draw list being built
    std::vector<float>       look;          // what the scene showed when UiPregameSceneMoved last answered true
    std::vector<const void*> lookFigures;
};

// The scene light's direction: azimuth 1 rad, elevation 0.2783 rad.
Vec3 UiPregameSceneLightDirection();

// Loads the scene models (a file missing from the archive is logged and the
// scene goes on without it until it arrives), creates the lights and the
// zone, sets the fog and haze of the default device and the post-processing
// base (1, 0.5), and draws the scene model once so that its link points
// are known.
void UiPregameSceneCreate(UiPregameScene* scene);
// Closes the models, lights and zone and resets the post-processing base.
void UiPregameSceneDestroy(UiPregameScene* scene);

// The per-frame steps after the size check and before the camera: the
// scene light set again; after the camera: the composite work, the model
// clock and post-processing; then every slot figure's material variant and
// update, its graphics collected and bound to the zone.
void UiPregameSceneRelight(UiPregameScene* scene);
void UiPregameSceneAdvance(float dt);
void UiPregameSceneUpdateFigures(UiPregameScene* scene, CUiChModel* const* figures, uint32_t count, float dt);

// What one drawing needs: the camera from the springs' current values, the
// current field of view and the shown character's figure (null: none).
struct UiPregameSceneView {
    Vec3        eye, target, up;
    float       fov;
    CUiChModel* shown;
};
// Draws the scene over the frame's viewport: the projection and camera,
// the scene models (the plain or the shaded one by the device), the anchor
// model, the model at the shown character and that character, then the sky
// seen from above the origin, all through post-processing cleared to the
// fog colour. The transform stacks are left as they were.
void UiPregameSceneDraw(UiPregameScene* scene, FrameId frame, const UiPregameSceneView& view);
// Whether the scene draws anything beside its fog colour: a scene model is
// loaded or post-processing is active (the camera's motion shows then).
bool UiPregameSceneShowsAnything(const UiPregameScene& scene);
// Whether the scene would draw another picture than when this last
// answered true: its camera, field of view, shown figure, slot figures or
// post-processing outputs changed by more than can show (the first call
// answers true). What the
// models draw themselves (their placement, colours, geometry) the graphics
// engine counts (GrPictureChangeCount).
bool UiPregameSceneMoved(UiPregameScene* scene, const UiPregameSceneView& view, CUiChModel* const* figures,
                         uint32_t count);
// Whether the device takes the shaded model (tests).
bool UiPregameSceneShaded();
