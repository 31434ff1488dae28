/*
 * Owns the pre-game scene's models and lights and turns them into one picture per draw. Creation
 * must come first, since the other steps use the light, zone and model handles it stores. Each
 * frame the light is set again, clocks and post-processing advance, and the slot figures are
 * updated and bound to their own zone; drawing then gathers graphics into a shared list, gives
 * them their views and hands the whole list to post-processing. A separate check compares the view
 * and effect values with the last recorded ones to tell whether a new picture is due.
 */
#include "Ui/Pregame/UiPregameScene.h"

#include <cmath>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Options.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Ui/Pregame/UiChModel.h"

// The position in this table is the model's index in the scene, so the order must match the
// UI_PREGAME_MODEL_ constants.
const uint32_t kUiPregameSceneFiles[UI_PREGAME_SCENE_MODELS] = {301007, 301072, 300852, 300851, 229360,
                                                                 164377, 301069, 301016, 301026};

namespace {

constexpr float kFar = 48000.0f;
constexpr uint32_t kFlagsScene = 34, kFlagsSky = 162;

// Colours are given in the order the engine's lights take them.
constexpr uint8_t kSceneDiffuse[3] = {70, 73, 80}, kSceneAmbient[3] = {99, 77, 52};
constexpr float   kSceneIntensity = 0.8f, kSceneAmbientScale = 0.35f;
constexpr uint8_t kZoneDiffuse[3] = {87, 146, 183}, kZoneAmbient[3] = {139, 85, 43};
constexpr float   kZoneIntensity = 0.55355f, kZoneAmbientScale = 0.50350f;
const Vec3        kZoneDirection{-0.26326f, -0.80180f, -0.17718f};
constexpr float   kZoneSecondIntensity = 0.61822f;

bool HaveDevice() { return GrDeviceGetDefaultId() != GR_ID_INVALID; }

Vec3 Unit(const Vec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// A null ambient leaves the light's ambient part as it is.
void SetLight(HandleRecord* light, const uint8_t diffuse[3], float intensity, const uint8_t* ambient,
              float ambientScale, const Vec3& direction) {
    GrLightSetDiffuse(light, diffuse, intensity);
    if (ambient) GrLightSetAmbient(light, ambient, ambientScale);
    GrLightSetDirection(light, direction, 0);
}

// Appends the model's graphics to the shared draw list; an empty model place is skipped, so
// callers need not check.
void Draw(UiPregameScene* s, uint32_t model) {
    if (HModelRec* m = s->models[model]) ModelDraw(m, &s->list, 0.0f);
}

void LookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, eye, target, up);
}

}  // namespace

// Spherical to Cartesian, which gives a unit vector of about (0.520, 0.809, 0.275).
Vec3 UiPregameSceneLightDirection() {
    const float azimuth = 1.0f, elevation = 0.2783f;
    return Vec3{std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                std::sin(elevation)};
}

void UiPregameSceneCreate(UiPregameScene* s) {
    char16_t name[4];
    for (uint32_t i = 0; i < UI_PREGAME_SCENE_MODELS; ++i) {
        const uint32_t file = kUiPregameSceneFiles[i];
        FileNameFromId(file, name);
        // A model whose file is not here yet loads once it arrives; until
        // then the scene is drawn without it.
        if (!FileHasStream(nullptr, file, 0))
            LogMsgA(LOG_LEVEL_NOTICE, "Pre-game scene: model file %u is not in the archive; drawn once it arrives",
                    file);
        s->models[i] = ModelCreate(name, Vec3{0, 0, 0}, i == UI_PREGAME_MODEL_SKY ? kFlagsSky : kFlagsScene);
    }
    const Vec3 direction = UiPregameSceneLightDirection();
    s->light = GrLightCreate(0, kSceneDiffuse, kSceneIntensity);
    SetLight(s->light, kSceneDiffuse, kSceneIntensity, kSceneAmbient, kSceneAmbientScale, direction);
    s->zone = GrLightZoneCreate(0);
    s->zoneLights[0] = GrLightCreateInZone(s->zone, 0, kZoneDiffuse, kZoneIntensity);
    SetLight(s->zoneLights[0], kZoneDiffuse, kZoneIntensity, kZoneAmbient, kZoneAmbientScale, kZoneDirection);
    // Repeats the scene light's colour and direction at a lower intensity, so the figures in the
    // zone are lit from the same side as the scene. No ambient is set on this one.
    s->zoneLights[1] = GrLightCreateInZone(s->zone, 0, kSceneDiffuse, kZoneSecondIntensity);
    GrLightSetDirection(s->zoneLights[1], direction, 0);
    PostProcManagerResetBase();
    PostProcManagerSetBase(1, 0.5f);
    // There is no draw list here, as nothing is to be shown yet.
    if (HModelRec* scene = s->models[UI_PREGAME_MODEL_SCENE]) ModelDraw(scene, nullptr, 0.0f);
    // Fog and haze are settings of the device, so they are skipped without one; models and lights
    // are created either way.
    if (HaveDevice()) {
        GrDeviceSetFog(nullptr, UI_PREGAME_FOG_COLOR, UI_PREGAME_FOG_START, UI_PREGAME_FOG_END);
        GrDeviceSetHaze(nullptr, UI_PREGAME_HAZE_START, UI_PREGAME_HAZE_END);
    }
}

void UiPregameSceneDestroy(UiPregameScene* s) {
    // The figure entries are handles owned by the figures, so the arrays are only emptied and
    // nothing in them is closed.
    ArrayTruncate(&s->figures, 0);
    ArrayTruncate(&s->list, 0);
    // Iterates by reference so that the null reaches the array; Draw then skips the closed models.
    for (HModelRec*& m : s->models) {
        ModelClose(m);
        m = nullptr;
    }
    // The zone's lights are closed before the zone they were created in.
    for (HandleRecord*& l : s->zoneLights) {
        HandleClose(l);
        l = nullptr;
    }
    HandleClose(s->zone);
    HandleClose(s->light);
    s->zone = s->light = nullptr;
    // The scene's post-processing base goes with it.
    PostProcManagerResetBase();
}

void UiPregameSceneRelight(UiPregameScene* s) {
    SetLight(s->light, kSceneDiffuse, kSceneIntensity, kSceneAmbient, kSceneAmbientScale,
             UiPregameSceneLightDirection());
}

// The post-processing base is set anew before the update on each call, so the update starts from
// (1, 0.5) whatever changed the base in between.
void UiPregameSceneAdvance(float dt) {
    CpsUpdate(dt);
    ModelAdvanceClock(dt);
    PostProcManagerSetBase(1, 0.5f);
    PostProcManagerUpdate(dt);
}

// Rebuilds the figure list from nothing on each call, so a figure that left its slot drops out.
// Null entries are empty slots: {A, null, B} updates A and B. The variant is set before the update
// that collects the graphics.
void UiPregameSceneUpdateFigures(UiPregameScene* s, CUiChModel* const* figures, uint32_t count, float dt) {
    ArrayTruncate(&s->figures, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (!figures[i]) continue;
        UiChModelSetVariant(figures[i]);
        UiChModelUpdate(figures[i], dt, &s->figures);
    }
    // Binding comes after the loop because the list must be complete; with no graphics there is
    // nothing to bind.
    if (s->figures.count) GrModelSetLightZone(s->figures.count, s->figures.data, s->zone);
}

bool UiPregameSceneShowsAnything(const UiPregameScene& s) {
    for (HModelRec* m : s.models)
        if (m && ModelIsReady(m)) return true;
    return PostProcManagerGetState().active != 0;
}

// A true answer also records the new values, so a caller that gets true and does not draw loses
// that change. A false answer records nothing: slow drift is measured from the last recorded
// picture, and an eye moving 0.0004 per frame answers true on the third frame.
bool UiPregameSceneMoved(UiPregameScene* s, const UiPregameSceneView& v, CUiChModel* const* figures,
                         uint32_t count) {
    const PostProcManagerState& pp = PostProcManagerGetState();
    // The camera's springs close in on their targets for seconds by ever
    // smaller steps. The scene is drawn again once the camera has moved by
    // more than a hundredth of a pixel at the figures (a unit of the scene
    // is about ten pixels there) since it was last drawn; the effect values
    // count from a ten-thousandth.
    constexpr float kPlace = 1e-3f, kTurn = 1e-5f, kEffect = 1e-4f;
    struct Value {
        float now, tolerance;
    };
    // Values are compared by position with the recorded ones. A tolerance of 0 makes any change of
    // a flag or count matter.
    const Value look[] = {
        {v.eye.x, kPlace},      {v.eye.y, kPlace},         {v.eye.z, kPlace},           {v.target.x, kPlace},
        {v.target.y, kPlace},   {v.target.z, kPlace},      {v.up.x, kTurn},             {v.up.y, kTurn},
        {v.up.z, kTurn},        {v.fov, kTurn},            {pp.master.current[0], kEffect},
        {float(pp.active), 0},  {float(pp.passesNeeded), 0}, {float(pp.half), 0},       {pp.bloomOut, kEffect},
        {pp.phase, kEffect},    {pp.motionBlurOut[0], kEffect}, {pp.motionBlurOut[1], kEffect},
        {pp.tintOut[0], kEffect}, {pp.tintOut[1], kEffect}, {pp.tintColorOut[0], kEffect},
        {pp.tintColorOut[1], kEffect}, {pp.tintColorOut[2], kEffect}, {pp.distortion.current[0], kEffect},
        {pp.distortion.current[1], kEffect}, {pp.distortion.current[2], kEffect},
    };
    constexpr size_t kValues = sizeof look / sizeof look[0];
    // The figures are compared as pointers only, in slot order with empty slots included, and the
    // shown one comes last. A swap of two slots or a different count therefore counts as a change.
    std::vector<const void*> shown(figures, figures + count);
    shown.push_back(v.shown);
    // The size test is true on the first call, when nothing is recorded, and keeps the loop below
    // from reading an empty vector.
    bool moved = s->look.size() != kValues || shown != s->lookFigures;
    for (size_t i = 0; i < kValues && !moved; ++i)
        moved = !(std::fabs(look[i].now - s->look[i]) <= look[i].tolerance);
    if (!moved) return false;
    s->look.resize(kValues);
    for (size_t i = 0; i < kValues; ++i) s->look[i] = look[i].now;
    s->lookFigures = std::move(shown);
    return true;
}

// Without a device the answer is false, which selects the plain model. The capability bits start
// at 0, so the bit counts only if the adapter query sets it.
bool UiPregameSceneShaded() {
    if (!HaveDevice()) return false;
    uint32_t caps = 0;
    GrAdapterGetInfo(uint32_t(GrDeviceGetBackend(nullptr)), 0, 0, nullptr, &caps, nullptr);
    return (caps & UI_PREGAME_SHADER_CAP) && GrDeviceGetActiveProp(nullptr, 9) >= 2;
}

void UiPregameSceneDraw(UiPregameScene* s, FrameId frame, const UiPregameSceneView& v) {
    // Returns before the pushes, so the stacks stay balanced.
    if (!HaveDevice()) return;
    for (uint32_t st : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPush(st);
    GrTransIdentity(GR_STACK_MODEL);
    FrameSetPerspective(frame, ParamGetFlag(PARAM_OLDFOV) ? 0 : 2, v.fov, kFar);
    LookAt(v.eye, v.target, v.up);
    // Announces the eye and the unit view direction before any model of this picture is drawn.
    ModelViewChanged(v.eye, Unit(Vec3{v.target.x - v.eye.x, v.target.y - v.eye.y, v.target.z - v.eye.z}));
    ArrayTruncate(&s->list, 0);
    Draw(s, UI_PREGAME_MODEL_SCENE);
    // No renderer here keeps a reflection texture yet: the reflective model
    // is drawn with its own.
    Draw(s, UI_PREGAME_MODEL_REFLECTIVE);
    Draw(s, UI_PREGAME_MODEL_EXTRA_A);
    Draw(s, UI_PREGAME_MODEL_EXTRA_B);
    Draw(s, UiPregameSceneShaded() ? UI_PREGAME_MODEL_SHADED : UI_PREGAME_MODEL_PLAIN);
    if (v.shown) {
        Draw(s, UI_PREGAME_MODEL_ANCHOR);
        Draw(s, UI_PREGAME_MODEL_SHOWN);
        // The character's graphics join the same list as the scene models and so get the same view
        // and post-processing.
        UiChModelGetGraphics(v.shown, &s->list);
    }
    // Must happen before the sky replaces the view on the stack, since these graphics belong to
    // the real camera.
    if (s->list.count) GrModelSetViewMulti(s->list.count, s->list.data);
    // The sky stays around the camera: the view moves so that the camera
    // stands above the origin.
    const uint32_t skyFrom = s->list.count;
    Draw(s, UI_PREGAME_MODEL_SKY);
    // Only the entries added since skyFrom get the shifted view; a sky that added nothing is
    // skipped.
    if (s->list.count > skyFrom) {
        // Moves eye and target by the same horizontal amount, so the direction and height stay.
        // Eye (10, 100, -75) and target (10, 0, -75) become (0, 0, -75) and (0, -100, -75).
        LookAt(Vec3{0, 0, v.eye.z}, Vec3{v.target.x - v.eye.x, v.target.y - v.eye.y, v.target.z}, v.up);
        GrModelSetViewMulti(s->list.count - skyFrom, s->list.data + skyFrom);
    }
    PostProcManagerRender(s->list.count, s->list.data, 0, nullptr, 1, UI_PREGAME_FOG_COLOR);
    // Emptied again so that no graphics handles stay in the list between draws.
    ArrayTruncate(&s->list, 0);
    for (uint32_t st : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPop(st, 1);
}
