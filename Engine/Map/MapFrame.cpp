// The map object's frame: the camera update that drives the layers in their
// fixed order, the water reflection pass, the scene pass, renders from other
// cameras, the view transform, the display options, the cinematic mode and
// the debug switches.
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Map/MapPathTexture.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapSoundLayer.h"
#include "Engine/Map/MapShoreLayer.h"
#include "Engine/Map/MapWaterLayer.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Path/Path.h"
#include "Engine/Props/Occluders.h"
#include "Engine/Map/MapSound.h"
#include "Engine/Model/Model.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnPrefs.h"

namespace {

const char kSource[] = "Map";
constexpr uint32_t kViewStack = 1;
constexpr float kListenerDistance = 360.0f;
constexpr uint32_t kPropDebugViews = 7;

// These options belong to the program, not to a map, so they outlive the map that was installed
// when they were set.
struct Options {
    uint32_t visDebug = 0;
    // Level 0 reflects only the environment, 1 adds the terrain, 2 adds props, zones and the
    // caller's extra models, each only where the environment asks for it. Level 3 adds them all
    // without asking.
    uint32_t reflection = 2;
    uint32_t highDetail = 0;
    uint32_t propDebug = 0;
} gOptions;

MapObject* Installed() {
    MapObject* map = MapGetInstalled();
    ASSERT_AT(map, kSource, __LINE__);
    return map;
}

Vec3 Load(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }
void Store(float out[3], const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
// The comparison is exact on purpose: the smallest camera movement counts as a move.
bool Same(const float a[3], const Vec3& b) { return a[0] == b.x && a[1] == b.y && a[2] == b.z; }

// MathFastSqrt works in place, so the variable holds the squared length before the call and the
// length after it.
float Length(const Vec3& v) {
    float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    MathFastSqrt(&squared);
    return squared;
}

// The occluders near the stored eye, handed to the current view.
void SetOccluders(MapObject* map) {
    Array<Vec3> points(21);
    uint32_t count = 0;
    if (map->occluders) OccludersGather(map->occluders, Load(map->lastEye), &points, &count);
    GrTransSetOccluders(points.count, points.data);
}

// Only the models from index from onward are bound. Callers note the count, change the view and
// append more models, and the earlier ones keep the view they already had.
void BindNewModels(const Array<Handle>* list, uint32_t from) {
    if (list->count > from) GrModelSetViewMulti(list->count - from, list->data + from);
}

}  // namespace

// The mode is a set of bits: 1 moves the origin under the eye in x and y, 2 does the same in z,
// and 4 mirrors eye and target across the height level. With mode 4, level 10 and an eye at z -50,
// the mirrored eye is at z 70. The result replaces the top of the view stack, so callers push
// first and pop afterwards.
void MapSetViewTransform(uint32_t mode, const Vec3& eye, const Vec3& target, const Vec3& up, float level) {
    ASSERT_AT(mode != 0, kSource, __LINE__);
    Vec3 e = eye, t = target;
    // Eye and target shift by the same amount, so the viewing direction is unchanged.
    if (mode & 1) {
        t.x -= e.x;
        t.y -= e.y;
        e.x = e.y = 0;
    }
    if (mode & 2) {
        t.z -= e.z;
        e.z = 0;
    }
    if (mode & 4) {
        e.z = 2 * level - e.z;
        t.z = 2 * level - t.z;
    }
    GrTransIdentity(kViewStack);
    GrTransLookAt(kViewStack, e, t, up);
}

// Must run before the draw passes of a frame: it stores the camera and the water flag that
// MapDrawReflection and MapDraw read. The direction is both input and output, because its old
// value is used when eye and target coincide.
void MapUpdate(const Vec3& eye, const Vec3& target, float dt, const Vec3& up, Vec3* direction) {
    MapObject* map = Installed();
    ASSERT_AT(direction, kSource, __LINE__);
    ++map->frame;
    SoundLayerUpdate(map, target);
    const Vec3 toTarget{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float length = Length(toTarget);
    // An eye on the target has no direction: the last one is kept.
    if (length > 0) *direction = Vec3{toTarget.x / length, toTarget.y / length, toTarget.z / length};
    EnvUpdate(map, dt, target, *direction);
    ShoreUpdate(map, eye, dt, WaterGetHeight(map));
    bool rebuilt = false, waterVisible = false;
    MapVisUpdate(map, eye, -EnvGetWaterLevel(map), &rebuilt, &waterVisible);
    // The answer is kept in bit 1 so that the reflection pass and the scene pass of this frame
    // agree about the water.
    if (waterVisible) map->drawFlags |= 2u;
    else map->drawFlags &= ~2u;
    // Bit 0 is still clear on the first update after a load or around MapRenderView; everything is
    // then made visible.
    if (!(map->updateFlags & 1)) MapVisSetAllVisible(map);
    if (!(map->updateFlags & 2)) {
        // The frame end presents: the device has no present of its own.
        if (GrDeviceIsCreated()) GrDeviceEndFrame(nullptr);
        map->updateFlags |= 2;
    }
    MapEnvLight light;
    Vec3 lightDirection;
    // The light is read after EnvUpdate, so terrain and shore get this frame's values.
    EnvGetLight(map, &light, &lightDirection);
    TrnTexSetLightConstants(map, light, lightDirection);
    ShoreSetLight(map, light, lightDirection);
    if (map->terrain) {
        const float e[3] = {eye.x, eye.y, eye.z}, t[3] = {target.x, target.y, target.z};
        // The last argument is false only when an earlier update has set bit 0 and the visibility
        // was rebuilt in this one.
        TrnUpdateFrame(map->terrain, e, t, !((map->updateFlags & 1) && rebuilt));
    }
    PropsUpdate(map, eye, target, EnvGetFogDistance(map));
    ZonesUpdate(map, eye, target);
    Vec3 listener = eye;
    const float distance = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z);
    // The listener is held within 360 units of the target, on the line to the eye. At distance
    // 1000, k is 0.36 and the listener sits 360 units from the target. In cinematic mode it stays
    // at the eye.
    if (!map->cinematic && distance > kListenerDistance) {
        const float k = kListenerDistance / distance;
        listener = Vec3{target.x - toTarget.x * k, target.y - toTarget.y * k, target.z - toTarget.z * k};
    }
    MapSound().setListener(listener, *direction);
    MapSound().update();
    // The stored camera changes only here, and overlays are told of a move only when one of its
    // three vectors differs.
    if (!Same(map->lastEye, eye) || !Same(map->lastTarget, target) || !Same(map->lastUp, up)) {
        MapOverlaysSetCameraMoved(map);
        Store(map->lastEye, eye);
        Store(map->lastTarget, target);
        Store(map->lastUp, up);
    }
    // Set at the end because the visibility and terrain steps above test the bit as the previous
    // update left it.
    map->updateFlags |= 1;
    if (gOptions.visDebug == 1) MapVisDebugUpdate(map);
}

// Needs the camera and water flag stored by MapUpdate, and does nothing when the water is out of
// sight or the environment wants no reflection. World models are bound to one mirrored view and
// the environment to a second, then the water renders the whole list.
void MapDrawReflection(uint32_t extraCount, const Handle* extraModels, float dt) {
    MapObject* map = Installed();
    uint32_t reflect = 0;
    if (!(map->drawFlags & 2) || !EnvWantsReflection(map, &reflect)) return;
    GrTransPush(kViewStack);
    // Negative z is up in this world, and the mirrored view uses that plain up instead of the
    // stored one.
    const Vec3 up{0, 0, -1};
    MapSetViewTransform(4, Load(map->lastEye), Load(map->lastTarget), up, WaterGetHeight(map));
    Vec3 centre, centreDirection;
    // The point and direction are taken back out of the mirrored view, so the model code works
    // from the mirrored camera and not from the real one.
    GrTransUnprojectPoint(&centre, false, 0, 0);
    GrTransUnprojectDir(&centreDirection, 0, 0);
    ModelViewChanged(centre, centreDirection);
    Array<Handle>* list = &map->reflection;
    // MapRenderView fills this same list for its scene pass, so each user must leave it empty.
    ASSERT_AT(list->count == 0, kSource, __LINE__);
    const uint32_t q = gOptions.reflection;
    if (q >= 2) {
        if (extraCount && extraModels && ((reflect & 1) || q == 3)) {
            for (uint32_t i = 0; i < extraCount; ++i) ArrayAdd(list, extraModels[i]);
        }
        if ((reflect & 2) || q == 3) {
            PropsDraw(map, 1, dt, map->frame, list, nullptr);
            ZonesDraw(map, 1, dt, EnvGetWindSway(map), map->frame, list);
        }
    }
    if ((q >= 1 && (reflect & 4)) || q == 3) MapTerrainCollectModels(map, 1, list);
    SetOccluders(map);
    BindNewModels(list, 0);
    // The environment is drawn with the eye at the horizontal origin, still mirrored in height.
    // Only the models added after this point are bound to this view.
    MapSetViewTransform(5, Load(map->lastEye), Load(map->lastTarget), up, WaterGetHeight(map));
    const uint32_t before = list->count;
    EnvDraw(map, 1, list);
    BindNewModels(list, before);
    WaterRenderReflection(map, list);
    ArrayTruncate(list, 0);
    GrTransPop(kViewStack, 1);
}

// Draws from the camera MapUpdate stored. The fog colour is written only when waterFlag is given
// and water is visible, so the caller must set it beforehand.
void MapDraw(Array<Handle>* list, Array<Handle>* second, float dt, uint32_t* waterFlag, uint32_t* fogColor) {
    MapObject* map = Installed();
    ASSERT_AT(list, kSource, __LINE__);
    ASSERT_AT(!waterFlag || fogColor, kSource, __LINE__);
    const bool water = (map->drawFlags & 2) != 0;
    PropsDraw(map, 0, dt, map->frame, list, second);
    ZonesDraw(map, 0, dt, EnvGetWindSway(map), map->frame, list);
    if (map->drawFlags & 1) MapOverlaysDraw(map, dt, list);
    MapTerrainCollectModels(map, 0, list);
    if (water) ShoreAppendModels(map, list);
    if (gOptions.visDebug == 1) MapVisDebugAppendBoxes(map, list);
    if (map->path) PathDebugAddToDrawList(map->path, list);
    SetOccluders(map);
    BindNewModels(list, 0);
    if (second && list->count) BindNewModels(second, 0);
    GrTransPush(kViewStack);
    const Vec3 up = Load(map->lastUp);
    // World models are bound by now. The environment and the water get a view with the eye at the
    // horizontal origin but at its true height.
    MapSetViewTransform(1, Load(map->lastEye), Load(map->lastTarget), up, 0);
    const uint32_t before = list->count;
    EnvDraw(map, 0, list);
    if (water) WaterAppendModel(map, list);
    BindNewModels(list, before);
    // Zone 2 is selected only while the light zone of the newly added models is cleared.
    // Afterwards zone 0 is selected, whichever zone was active before.
    EnvSelectLightZone(map, 2);
    if (list->count > before) GrModelClearLightZone(list->count - before, list->data + before);
    EnvSelectLightZone(map, 0);
    GrTransPop(kViewStack, 1);
    // The quad is appended after the pop and is not bound to either view here.
    if (gOptions.visDebug == 1) MapVisDebugAppendQuad(map, list);
    if (waterFlag) {
        *waterFlag = water ? 1 : 0;
        if (water) *fogColor = EnvGetFogColor(map) | 0xFF000000u;
    }
}

// Renders a whole extra frame from another camera between two frames of the main one. Both updates
// run with a time step of zero, but each still advances the frame counter.
void MapRenderView(const Vec3& eye, const Vec3& target, const Vec3& up, bool toTexture) {
    MapObject* map = Installed();
    // With bit 0 clear the update treats the new camera as a first one and makes everything
    // visible. The same is done again before returning to the main camera.
    map->updateFlags &= ~1u;
    float savedEye[3], savedTarget[3], savedUp[3];
    // The update below overwrites the stored camera, so it is copied out first.
    std::memcpy(savedEye, map->lastEye, sizeof savedEye);
    std::memcpy(savedTarget, map->lastTarget, sizeof savedTarget);
    std::memcpy(savedUp, map->lastUp, sizeof savedUp);
    ASSERT_AT(map->reflection.count == 0, kSource, __LINE__);
    Vec3 direction{0, 1, 0};
    MapUpdate(eye, target, 0, up, &direction);
    ModelSuppressImpostors(1);
    ModelSetOffscreenMode(1);
    MapDrawReflection(0, nullptr, 0);
    ModelViewChanged(eye, direction);
    const uint32_t drawFlags = map->drawFlags;
    map->drawFlags &= ~1u;
    uint32_t water = 0, fog = 0;
    MapDraw(&map->reflection, nullptr, 0, &water, &fog);
    // Only the overlay bit is put back; the other bits stay as the draw left them.
    map->drawFlags = (map->drawFlags & ~1u) | (drawFlags & 1u);
    ModelSuppressImpostors(0);
    ModelSetOffscreenMode(0);
    if (toTexture) {
        // Without visible water fog is still 0, and that is then the clear colour.
        GrDeviceClear(nullptr, 3, fog);
        GrDeviceRender(nullptr, map->reflection.count, map->reflection.data, 0);
        GrDeviceEndScene(nullptr);
    } else {
        PostProcManagerRender(map->reflection.count, map->reflection.data, 0, nullptr, water, fog);
    }
    ArrayTruncate(&map->reflection, 0);
    map->updateFlags &= ~1u;
    // Running the update again brings the layers and the sound listener back to the main camera,
    // which the stored vectors alone would not do.
    MapUpdate(Load(savedEye), Load(savedTarget), 0, Load(savedUp), &direction);
}

// Option 3 can be set but not read: asking for it asserts.
uint32_t MapGetOption(uint32_t option) {
    switch (option) {
    case 0: return gOptions.visDebug;
    case 1: return gOptions.reflection;
    case 2: return TrnPrefsGet(2);
    }
    ASSERT_AT(false, kSource, __LINE__);
    return 0;
}

void MapSetOption(uint32_t option, uint32_t value) {
    switch (option) {
    case 0:
        gOptions.visDebug = value;
        break;
    case 1:
        TrnPrefsSet(1, value);
        // The level is read back from the terrain preferences, so both hold the same value.
        gOptions.reflection = TrnPrefsGet(1);
        break;
    case 2:
        TrnPrefsSet(2, value);
        break;
    case 3: {
        const uint32_t on = value != 0;
        // Any nonzero value counts as 1, and repeating the current state touches no layer.
        if (on == gOptions.highDetail) break;
        gOptions.highDetail = on;
        MapObject* map = MapGetInstalled();
        // The fog scale needs an installed map. The settings after it are made with or without
        // one.
        if (map) EnvSetFogScale(map, on ? 1.55f : 1.0f);
        ZonesSetQuality(on ? 2 : 1);
        PropsSetViewFactor(on ? 2.0f : 1.0f);
        TrnUpdateSetRadiusScale(on ? 2 : 1);
        TrnSetLodScale(map ? map->terrain : nullptr, on ? 10.0f : 1.0f);
        ModelForceFullDetail(on ? 1 : 0);
        ModelSuppressImpostors(on ? 1 : 0);
        break;
    }
    default:
        break;
    }
}

// Gives 0 without a map, the stored preference without terrain, and otherwise what applying the
// preferences to the terrain returns.
uint32_t MapGetTerrainDetail() {
    MapObject* map = MapGetInstalled();
    if (!map) return 0;
    if (!map->terrain) return TrnPrefsGet(2);
    return TrnPrefsApply(map->terrain);
}

void MapResetOptionsForTest() {
    // High detail is switched off through the setter because it has changed settings in other
    // modules, which resetting the structure alone would leave in place.
    if (gOptions.highDetail) MapSetOption(3, 0);
    gOptions = Options{};
}

// While the flag is set, MapUpdate leaves the sound listener at the eye, however far the target
// is.
void MapBeginCinematic() {
    MapObject* map = Installed();
    map->cinematic = 1;
    if (map->terrain) TrnUpdateSetMode(map->terrain, 1);
    PropsSetOcclusionFade(false);
    ZonesSetOcclusionFade(false);
    SoundLayerSetChannels(map, false, true);
}

void MapEndCinematic() {
    MapObject* map = MapGetInstalled();
    if (!map) return;
    map->cinematic = 0;
    if (map->terrain) {
        TrnUpdateSetMode(map->terrain, 0);
        // Terrain updates are switched on as well, even if they were off before the cinematic
        // began.
        TrnUpdateSetEnabled(map->terrain, 1);
    }
    PropsSetOcclusionFade(true);
    ZonesSetOcclusionFade(true);
    SoundLayerSetChannels(map, true, true);
}

bool MapIsCinematic() {
    MapObject* map = MapGetInstalled();
    return map && map->cinematic;
}

void MapTogglePathDebug(uint32_t color) {
    MapObject* map = Installed();
    if (map->path) PathDebugToggle(map->path, !map->path->debugModel, color);
}

void MapTogglePathTexture() {
    MapObject* map = Installed();
    map->pathTexture = !map->pathTexture;
    PathToggleTexture(map);
}

void MapToggleVisDebug() { MapVisToggleUseData(); }
void MapToggleTerrainDebug() {
    MapObject* map = MapGetInstalled();
    if (map && map->terrain) map->terrain->debugBorder = !map->terrain->debugBorder;
}

// The view number runs from 0 to 6 and wraps, so 6 is followed by 0. It advances without a map
// too.
void MapCyclePropDebug() {
    ASSERT_AT(gOptions.propDebug < kPropDebugViews, kSource, __LINE__);
    gOptions.propDebug = (gOptions.propDebug + 1) % kPropDebugViews;
    if (MapObject* map = MapGetInstalled()) PropsSetDebugView(map, gOptions.propDebug);
}

uint32_t MapGetPropDebug() { return gOptions.propDebug; }

void MapShowOcclusionPlanes() {
    LogMsgA(LOG_LEVEL_DEBUG, "Occlusion plane rendering is only enabled for Dev. build versions.");
}
