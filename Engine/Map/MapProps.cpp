// The props layer in the map: made empty with the map or read from its
// "Props" chunk, expanded with the map, driven each frame, and asked by the
// facade for picks, ray casts and the operations on single props.
#include "Engine/Map/MapProps.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Engine/Map/CubeMapApi.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapLayers.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/Path.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Services/MsProgress.h"

namespace {
const char kSource[] = "PrApi";
constexpr float kRayLength = 25000.0f;

void Rect(const MapParams& p, float out[4]) { out[0] = p.x0, out[1] = p.y0, out[2] = p.x1, out[3] = p.y1; }

// Accepts null, so PropsImport can pass on a failed import before testing it.
void Attach(Props* props) {
    if (!props) return;
    // The nearest cube-map probe of the installed map.
    PropsSetCubeMapSource(props, [](const Vec3& p) {
        const float point[3] = {p.x, p.y, p.z};
        return MapGetCubeMapTexture(point);
    });
}

// Looked up afresh on each call, so no facade function holds on to the props of a map that has
// since been replaced.
Props* InstalledProps() {
    MapObject* map = MapGetInstalled();
    return map ? map->props : nullptr;
}

// The prop of an id, or -1.
int32_t PropOf(uint32_t id, Props** props) {
    *props = InstalledProps();
    // An index of 0 or more therefore proves that a map with props is installed, and callers test
    // nothing else before using *props.
    return *props ? PropsFindById(*props, id) : -1;
}
}  // namespace

MAP_LAYER_DEFAULT(PropsDefault) {
    (void)width, (void)height, (void)kind, (void)stage, (void)progress;
    float rect[4];
    Rect(map->params, rect);
    map->props = PropsCreateEmpty(rect);
    Attach(map->props);
}

MAP_LAYER_DESTROY(PropsDestroyLayer) {
    (void)stage;
    // Clearing the pointer afterwards makes a second destroy harmless and lets the per-frame calls
    // see that the layer is gone.
    if (map->props) PropsDestroy(map->props);
    map->props = nullptr;
}

MAP_LAYER_IMPORT(PropsImport) {
    (void)name, (void)progress;
    ASSERT_AT(stage == MAP_STAGE_BLOATED, kSource, __LINE__);
    if (kind != 0) EdFatal(kSource, __LINE__, "Only clients can bloat client maps");
    // An empty chunk fails the import and leaves map->props as it was.
    if (!payload || !size) return false;
    float rect[4];
    Rect(map->params, rect);
    map->props = PropsImport(rect, size, payload, deps, false);
    Attach(map->props);
    return map->props != nullptr;
}

MAP_LAYER_BLOAT(PropsBloatStep) {
    // Other target stages count as success, with nothing written to the output.
    if (target != MAP_STAGE_BLOATED) return true;
    if (kind == 2) EdFatal(kSource, __LINE__, "Only servers can bloat server maps");
    MsProgressPush(progress, 0.9f);
    // The output may already hold data, so the start of this step's part is remembered. If count
    // goes from 100 to 340, the import below reads 240 elements from position 100.
    const uint32_t before = out->count;
    const bool ok = PropsBloat(size, payload, deps, progress, out);
    // Popped before the result is tested, so a failed expansion still leaves the progress stack
    // balanced.
    MsProgressPop(progress);
    if (!ok) return false;
    // The path build of the same expansion reads the outlines just made.
    MsProgressPush(progress, 0.1f);
    float rect[4];
    Rect(context->params, rect);
    // Props left by an earlier run of this step are released before the pointer is overwritten.
    if (context->props) PropsDestroy(context->props);
    context->props = PropsImport(rect, out->count - before, out->data + before, deps, true);
    MsProgressPop(progress);
    return context->props != nullptr;
}

// Releases the props that PropsBloatStep left in the context for later steps, so it must not run
// until those steps are done.
void PropsDestroyContext(MapBloatContext* context) {
    if (context->props) PropsDestroy(context->props);
    context->props = nullptr;
}

// ---------------------------------------------------------------- per frame

void PropsUpdate(MapObject* map, const Vec3& eye, const Vec3& target, float fogDistance) {
    if (!map->props) return;
    const uint32_t level = map->props->partition.viewLevel;
    const uint32_t* scene = MapGetIndexTable(0, level, nullptr);
    const uint32_t* water = MapGetIndexTable(1, level, nullptr);
    // The update gets both index tables or neither; one alone is dropped.
    if (!scene || !water) scene = water = nullptr;
    PropsUpdate(map->props, eye, target, fogDistance, scene, water);
}

void PropsDraw(MapObject* map, uint32_t pass, float dt, uint32_t frame, Array<Handle>* list, Array<Handle>* second) {
    if (map->props) PropsDraw(map->props, pass, dt, frame, list, second);
}

void PropsSetOcclusionFade(bool on) {
    if (Props* props = InstalledProps()) PropsSetFadeEnabled(props, on ? 1 : 0);
}

void PropsSetDebugView(MapObject* map, uint32_t view) {
    ASSERT_AT(view < kPropsDebugViews, kSource, __LINE__);
    if (!map->props) return;
    // The view can only be stepped, not set. The count bounds the loop, so it ends even if the
    // wanted view never comes up.
    for (uint32_t i = 0; i < kPropsDebugViews && map->props->debugView != view; ++i) PropsCycleDebugView(map->props);
}

bool PropsQueryAltitude(MapObject* map, int32_t prop, int32_t part, const Vec3& point, float radius, float* result) {
    (void)radius;
    *result = 0;
    // Negative numbers are refused before the casts, where -1 would turn into a huge unsigned
    // index. The result has already been zeroed, so it is defined on failure too.
    if (!map->props || prop < 0 || part < 0 || uint32_t(prop) >= PropsGetCount(map->props)) return false;
    return PropsQueryAltitude(map->props, uint32_t(prop), uint32_t(part), point, 0, result) != 0;
}

// ---------------------------------------------------------------- facade

bool MapPickProp(const Vec3& a, const Vec3& b, float* fraction, int32_t* prop) {
    ASSERT_AT(fraction && prop, kSource, __LINE__);
    *prop = -1;
    Props* props = InstalledProps();
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(Vec3LengthSq(d));
    // Written as a negated comparison so that a NaN length is refused along with a zero one,
    // before the division below.
    if (!props || !(length > 0.0f)) return false;
    const Vec3 dir{d.x / length, d.y / length, d.z / length};
    // The fraction given bounds the search.
    float best = *fraction > 0.0f && *fraction <= 1.0f ? length * *fraction : length;
    bool hit = false;
    for (uint32_t i = 0; i < PropsGetCount(props); ++i) {
        // The bounds test works on a copy, so the distance it writes cannot shorten the search.
        // Only a hit on the model itself may change best.
        float bounds = best;
        if (!PropsIntersectBounds(props, i, a, dir, &bounds)) continue;
        if (PropsIntersectModel(props, i, a, dir, &best)) {
            *prop = int32_t(i);
            hit = true;
        }
    }
    // On a miss the caller's fraction keeps its old value, while the prop is -1.
    if (hit) *fraction = best / length;
    return hit;
}

bool MapRayCast(const Vec3& origin, const Vec3& direction, Vec3* hit, uint32_t* plane) {
    ASSERT_AT(hit && plane, kSource, __LINE__);
    MapObject* map = MapGetInstalled();
    float t = kRayLength;
    bool found = false;
    *plane = 0;
    if (map && map->props) {
        uint32_t record = 0, part = 0;
        if (PropsRayCast(map->props, origin, direction, &t, &record, &part)) {
            found = true;
            // The props count sub-maps from 1, the path layer from 0.
            *plane = map->path && part ? PathFindMapByProp(map->path, int32_t(record), int32_t(part) - 1) : 0;
        }
    }
    if (map) {
        // The terrain segment ends at the prop hit, if there was one, so a terrain hit found here
        // is the nearer of the two and replaces it.
        const Vec3 end{origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
        float f = 0;
        if (MapIntersectTerrain(origin, end, &f)) {
            // f is a fraction of the shortened segment: with a prop hit at 1000 and f = 0.25, the
            // final distance is 250.
            t *= f;
            *plane = 0;
            found = true;
        }
    }
    if (!found) {
        *hit = Vec3{0, 0, 0};
        *plane = 0;
        return false;
    }
    *hit = Vec3{origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
    return true;
}

namespace {
int32_t g_testSurface = -1;
}  // namespace

void MapSetSurfaceTypeForTest(int32_t code) { g_testSurface = code; }

uint32_t MapGetSurfaceType(const PathPoint& point) {
    // Comes before the map lookup, so the test code is answered even with no map installed.
    if (g_testSurface >= 0) return uint32_t(g_testSurface);
    MapObject* map = MapGetInstalled();
    if (!map) return 0;
    if (point.plane != 0) {
        // These stay at -1 when there is no path map, and the check below then answers 0.
        int32_t prop = -1, subMap = -1;
        if (map->path) PathGetProp(map->path, point.plane, &prop, &subMap);
        if (!map->props || prop < 0 || uint32_t(prop) >= PropsGetCount(map->props)) return 0;
        HModel model = PropsGetModel(map->props, uint32_t(prop));
        if (!model) return 0;
        const uint32_t flags = ModelGetFileFlags(model);
        // The model handle obtained above is this function's to close, once the flags have been
        // read.
        ModelClose(model);
        // The order decides when several flags are set: 0x110 gives 28 and 0x90 gives 40.
        return (flags & 0x100) ? 28 : (flags & 0x10) ? 40 : (flags & 0x80) ? 12 : 0;
    }
    TrnSample s;
    if (!map->terrain || map->terrain->kind != 0 || !TrnPointToSample(map->terrain, Vec2{point.x, point.y}, &s))
        return 0;
    // The bits are not shifted down, so codes are multiples of 4 up to 60: 0x47 gives 4, and 0x83
    // leaves no bits and falls back to 4. A point that cannot be sampled has already returned 0.
    const uint32_t bits = TrnGetSurfaceAt(map->terrain, uint32_t(s.i), uint32_t(s.j)) & 0x3C;
    return bits ? bits : 4;
}

// Answers 0 without a map or props, so a loop up to this count never reaches the assertion in
// MapGetPropName.
uint32_t MapGetPropCount() {
    Props* props = InstalledProps();
    return props ? PropsGetCount(props) : 0;
}

const char16_t* MapGetPropName(uint32_t index) {
    Props* props = InstalledProps();
    ASSERT_AT(props && index < PropsGetCount(props), kSource, __LINE__);
    return PropsGetModelName(props, index);
}

void MapSetPropPathEnabled(uint32_t id, int32_t subMap, bool enable) {
    Props* props = nullptr;
    const int32_t index = PropOf(id, &props);
    MapObject* map = MapGetInstalled();
    // The map needs no null test of its own, because a valid index already implies an installed
    // map.
    if (index < 0 || !map->path) return;
    const uint32_t plane = PathFindMapByProp(map->path, index, subMap);
    // Plane 0 is the ground, so it means here that no path map belongs to this prop part.
    if (!plane) return;
    if (enable) PathMapEnable(map->path, plane);
    else PathMapDisable(map->path, plane);
}

int MapPropResetTexture(uint32_t id, uint32_t slot) {
    Props* props = nullptr;
    const int32_t index = PropOf(id, &props);
    // An unknown id answers 0 and leaves the props untouched.
    return index < 0 ? 0 : PropsResetTexture(props, uint32_t(index), slot);
}

void MapPropPlaySequence(uint32_t id, uint32_t sequence, uint32_t flags) {
    Props* props = nullptr;
    if (const int32_t index = PropOf(id, &props); index >= 0) PropsPlaySequence(props, uint32_t(index), sequence, flags);
}

void MapPropSetColorAdjust(uint32_t id, const uint32_t values[5]) {
    Props* props = nullptr;
    if (const int32_t index = PropOf(id, &props); index >= 0) PropsSetColorAdjust(props, uint32_t(index), values);
}

void MapPropSetTextureProc(uint32_t id, uint32_t context, PropTextureProcFn procedure) {
    Props* props = nullptr;
    // The procedure is moved on only when the prop exists; otherwise it is destroyed with the
    // parameter.
    if (const int32_t index = PropOf(id, &props); index >= 0)
        PropsSetTextureProc(props, uint32_t(index), context, std::move(procedure));
}
