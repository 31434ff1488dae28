// Map overlays: the handles, their layers and material, the geometry cut
// from the ground under them, the layers' texture animation and the scene
// pass's draw of the installed map's set.
#include "Engine/Map/MapOverlay.h"

#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Map/PlaceholderPropModel.h"
#include "Engine/Model/PlaceholderModelDecal.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/Path.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryGeo.h"

namespace {

constexpr const char* kSource = "MapOverlay";
// This bounds the fixed arrays in BuildMaterial; Create enforces it and no later call adds layers.
constexpr uint32_t kMaxLayers = 16;
constexpr uint32_t kMaterialFlags = 64;
constexpr uint32_t kMaterialSort = 4;
constexpr double kTwoPi = 6.283185307179586;

const float kDefaults[MAP_OVERLAY_PARAMS] = {0.5f, 0.0f, 0.5f, 0.1f, 0.0f, 2.0f, 0.7853982f};

bool Finite(float v) { return std::isfinite(v); }

// The layer rules every change of parameters must keep.
bool LayersValid(const Array<MapOverlayLayer>& layers) {
    const MapOverlayLayer* pulse = nullptr;
    for (uint32_t i = 0; i < layers.count; ++i) {
        const MapOverlayLayer& l = layers.data[i];
        if (l.flags & MAP_OVERLAY_ALPHA_PULSE) {
            const float a = l.params[MAP_OVERLAY_ALPHA_AMPLITUDE], f = l.params[MAP_OVERLAY_ALPHA_FREQUENCY];
            // The comparisons are written in negated form so that NaN is refused too.
            if (!(a > 0 && a <= 1) || !(f >= 0) || !Finite(f) || !Finite(l.params[MAP_OVERLAY_ALPHA_PHASE])) return false;
            if (pulse) {
                for (uint32_t k = MAP_OVERLAY_ALPHA_AMPLITUDE; k <= MAP_OVERLAY_ALPHA_FREQUENCY; ++k)
                    if (l.params[k] != pulse->params[k]) return false;
            }
            pulse = &l;
        }
        if (l.flags & MAP_OVERLAY_SCALE_PULSE) {
            const float a = l.params[MAP_OVERLAY_SCALE_AMPLITUDE], f = l.params[MAP_OVERLAY_SCALE_FREQUENCY];
            if (!(a > 0 && a <= 1) || !(f >= 0) || !Finite(f) || !Finite(l.params[MAP_OVERLAY_SCALE_PHASE])) return false;
        }
        if ((l.flags & MAP_OVERLAY_SPIN) && !Finite(l.params[MAP_OVERLAY_SPIN_RATE])) return false;
    }
    return true;
}

// Replaces the material by one built from the current layers. A model made earlier must be given
// the new one by the caller, or be rebuilt.
void BuildMaterial(MapOverlay* o) {
    const uint32_t n = o->layers.count;
    HGrTexture textures[kMaxLayers];
    int32_t ops[kMaxLayers], sources[kMaxLayers], transforms[kMaxLayers];
    uint32_t blend[kMaxLayers];
    for (uint32_t i = 0; i < n; ++i) {
        const MapOverlayLayer& l = o->layers[i];
        textures[i] = l.texture;
        ops[i] = int32_t(7 | (l.flags & MAP_OVERLAY_STAGE_BIT));
        blend[i] = (l.flags & MAP_OVERLAY_ADDITIVE) ? 0x99Au : 0x980u;
        sources[i] = -1;
        // Layer i uses texture transform i, the slot Animate writes for it.
        transforms[i] = int32_t(i);
    }
    if (o->material) HandleClose(o->material);
    o->material = GrMaterialCreate(n, textures, ops, blend, sources, transforms, kMaterialFlags, kMaterialSort);
}

// The scale maps the diameter to one texture width. For radius 4 it is 0.125, so offsets from -4
// to 4 become -0.5 to 0.5, and Animate adds the missing half.
void SetDisc(MapOverlay* o, float r) {
    o->flags |= MAP_OVERLAY_ROUND | MAP_OVERLAY_REBUILD;
    o->radius = r;
    o->rect[0] = -r, o->rect[1] = -r, o->rect[2] = r, o->rect[3] = r;
    o->scale[0] = o->scale[1] = 0.5f / r;
}

// Expects x1 above x0 and y1 above y0, since both sides are divided by. A rectangle 4 wide and 2
// high gets scales 0.25 and -0.5, the minus turning the texture over in y. The radius, half the
// diagonal, is what decals on props use.
void SetRect(MapOverlay* o, float x0, float y0, float x1, float y1) {
    o->flags = (o->flags & ~MAP_OVERLAY_ROUND) | MAP_OVERLAY_REBUILD;
    o->rect[0] = x0, o->rect[1] = y0, o->rect[2] = x1, o->rect[3] = y1;
    const float w = x1 - x0, h = y1 - y0;
    o->radius = std::sqrt(w * w + h * h) * 0.5f;
    o->scale[0] = 1.0f / w;
    o->scale[1] = -1.0f / h;
}

// The overlay goes to the head of the list, so the newest is drawn first. It must not be linked
// already.
void Link(MapOverlaySet* set, MapOverlay* o) {
    o->set = set;
    o->next = set->first;
    if (set->first) set->first->prev = o;
    set->first = o;
}

// Does nothing for an overlay without a set, so the destructor may call it after the map has gone.
void Unlink(MapOverlay* o) {
    MapOverlaySet* set = o->set;
    if (!set) return;
    if (o->prev) o->prev->next = o->next;
    else set->first = o->next;
    if (o->next) o->next->prev = o->prev;
    o->prev = o->next = nullptr;
    o->set = nullptr;
}

void ReleaseGraphics(MapOverlay* o) {
    if (o->model) HandleClose(o->model);
    if (o->geometry) HandleClose(o->geometry);
    o->model = o->geometry = nullptr;
    // The key describes the released geometry and is reset with it.
    o->geometryKey = 0;
}

// Takes its own reference to each texture; the caller keeps and closes its own. An overlay created
// while no map is installed joins no set and is not drawn later either. The shape is still unset
// here, so both public creators set it next.
HMapOverlay Create(uint32_t layerCount, const Handle* textures, const uint32_t* flags) {
    ASSERT_AT(layerCount >= 1 && layerCount <= kMaxLayers && textures, kSource, __LINE__);
    auto* o = new MapOverlay;
    for (uint32_t i = 0; i < layerCount; ++i) {
        ASSERT_AT(textures[i], kSource, __LINE__);
        MapOverlayLayer l{HandleDuplicate(textures[i]), flags ? flags[i] : 0u, {}};
        for (uint32_t k = 0; k < MAP_OVERLAY_PARAMS; ++k) l.params[k] = kDefaults[k];
        ArrayAdd(&o->layers, l);
    }
    ASSERT_AT(LayersValid(o->layers), kSource, __LINE__);
    BuildMaterial(o);
    if (MapObject* map = MapGetInstalled()) {
        if (!map->overlays) {
            map->overlays = new MapOverlaySet;
            map->overlays->map = map;
        }
        Link(map->overlays, o);
    }
    return HandleCreate(o, "HMapOverlay", kMapOverlayKey);
}

// ---------------------------------------------------------------- geometry

void BuildOnProp(MapOverlay* o, MapObject* map) {
    if (!map->path) return;
    int32_t prop = -1, subMap = -1;
    PathGetProp(map->path, o->position.plane, &prop, &subMap);
    if (prop < 0 || subMap < 0) return;
    HModel model = PropsGetModel(map->props, uint32_t(prop));
    if (!model) return;
    float altitude = 0;
    MapQueryAltitude(o->position, &altitude, o->radius, nullptr);
    uint32_t result = 0;
    ModelBuildPartDecal(model, Vec3{o->position.x, o->position.y, altitude}, uint32_t(subMap) + 1, o->radius,
                        &o->geometry, &o->geometryKey, &result);
    // The model reference obtained above is given back on this path whether or not a decal came
    // out.
    ModelClose(model);
    // A failed cut must not leave geometry behind, or Rebuild would make a model from it.
    if (!result && o->geometry) {
        HandleClose(o->geometry);
        o->geometry = nullptr;
    }
}

void BuildOnTerrain(MapOverlay* o, MapObject* map) {
    Terrain* terrain = map->terrain;
    // Only terrain of kind 0 is cut.
    if (!terrain || terrain->kind != 0) return;
    uint32_t changed = 0;
    const float X = o->position.x, Y = o->position.y;
    if (o->flags & MAP_OVERLAY_ROUND) {
        TrnQueryGeoCircle(terrain, X, Y, o->radius, &o->geometry, &o->geometryKey, &changed);
        return;
    }
    const float c = o->direction[0], s = o->direction[1];
    // Turns a local corner by the direction (c, s) and moves it to the overlay's position.
    // Direction (0, 1) leaves the axes alone, giving (X + u, Y + v), while (1, 0) makes a quarter
    // turn, giving (X - v, Y + u).
    auto corner = [&](float u, float v) { return Vec2{X + s * u - c * v, Y + c * u + s * v}; };
    const float* r = o->rect;
    // The corners are passed in order around the edge, not row by row.
    TrnQueryGeoQuad(terrain, corner(r[0], r[1]), corner(r[0], r[3]), corner(r[2], r[3]), corner(r[2], r[1]),
                    &o->geometry, &o->geometryKey, &changed);
}

// The geometry and its key are handed back to the cutters for reuse, but the model is made anew
// each time. Without geometry the overlay has no model and MapOverlaysDraw passes over it.
void Rebuild(MapOverlay* o, MapObject* map) {
    ++o->builds;
    if (o->position.plane != 0) BuildOnProp(o, map);
    else BuildOnTerrain(o, map);
    if (o->model) HandleClose(o->model);
    o->model = nullptr;
    if (!o->geometry) return;
    // The model starts with the current colour, which also covers changes made while there was no
    // model.
    o->model = GrModelCreate(1, &o->geometry, &o->material, nullptr, &o->colour);
    // The decal floats half a unit above the ground it was cut from.
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrTransTranslate(GR_STACK_MODEL, Vec3{0, 0, -0.5f});
    GrModelSetTransform(o->model, 0);
    GrTransPop(GR_STACK_MODEL, 1);
}

// ---------------------------------------------------------------- animation

double Wave(const float* p, uint32_t phase, uint32_t frequency, double t) {
    return std::cos((double(p[phase]) + t) * double(p[frequency]) * kTwoPi) + 1.0;
}

// Needs a model. Works from the total time t instead of steps, so nothing builds up from frame to
// frame.
void Animate(MapOverlay* o, double t) {
    const float X = o->position.x, Y = o->position.y;
    const float* r = o->rect;
    for (uint32_t i = 0; i < o->layers.count; ++i) {
        const MapOverlayLayer& l = o->layers[i];
        const float* p = l.params;
        if (l.flags & MAP_OVERLAY_ALPHA_PULSE) {
            // The factor moves between 1 - amplitude and 1. With amplitude 0.5 and a stored alpha
            // of 200, the drawn alpha swings between 100 and 200.
            const double k = 1.0 - Wave(p, MAP_OVERLAY_ALPHA_PHASE, MAP_OVERLAY_ALPHA_FREQUENCY, t) *
                                       double(p[MAP_OVERLAY_ALPHA_AMPLITUDE]) * 0.5;
            const double alpha = std::round(k * double(o->colour >> 24));
            const uint32_t a = alpha <= 0 ? 0u : alpha >= 255 ? 255u : uint32_t(alpha);
            // The pulsed value goes only to the model. Writing it to the overlay's colour would
            // make the next frame pulse from an already reduced alpha.
            const uint32_t word = (o->colour & 0x00FFFFFFu) | (a << 24);
            GrModelSetPartColor(o->model, 0, &word);
        }
        float c = o->direction[0], s = o->direction[1];
        // Spin replaces the direction for the texture only; the geometry under it keeps its own
        // direction.
        if (l.flags & MAP_OVERLAY_SPIN) {
            const double angle = double(p[MAP_OVERLAY_SPIN_RATE]) * t;
            c = float(std::cos(angle));
            s = float(std::sin(angle));
        }
        Vec3 scale{o->scale[0] * o->repeat, o->scale[1] * o->repeat, 1};
        if (l.flags & MAP_OVERLAY_SCALE_PULSE) {
            // The factor runs from 1 to 1 / (1 - amplitude), so amplitude 0.5 at most doubles the
            // texture coordinates, which shows the image at half its size.
            const double k = 2.0 / (2.0 - Wave(p, MAP_OVERLAY_SCALE_PHASE, MAP_OVERLAY_SCALE_FREQUENCY, t) *
                                              double(p[MAP_OVERLAY_SCALE_AMPLITUDE]));
            scale.x = float(scale.x * k);
            scale.y = float(scale.y * k);
        }
        GrTransPush(GR_STACK_TEXTURE);
        GrTransIdentity(GR_STACK_TEXTURE);
        // Taken on a disc of radius 4 with direction (0, 1) and repeat 1, a point 2 units from the
        // centre along x gets coordinate 2 * 0.125 + 0.5 = 0.75.
        GrTransScaleTranslate(GR_STACK_TEXTURE, scale, Vec3{0.5f, 0.5f, 0});
        // The inverse of the turn that places the geometry's corners (local
        // (u, v) at (s u - c v, c u + s v) from the centre): world offsets
        // back into the overlay's own axes, so the texture turns with it.
        const float r0[4] = {s, c, 0, 0}, r1[4] = {-c, s, 0, 0}, r2[4] = {0, 0, 1, 0};
        GrTransMultiplyRows(GR_STACK_TEXTURE, r0, r1, r2);
        GrTransTranslate(GR_STACK_TEXTURE, Vec3{-X - r[0] - (r[2] - r[0]) / 2, -Y - r[1] - (r[3] - r[1]) / 2, 0});
        // The inverse view comes last in the chain and is applied first: it brings positions back
        // to world space, where the offsets above are measured.
        GrTransMultiplyInverseView(GR_STACK_TEXTURE);
        GrModelSetTexTransform(o->model, i);
        GrTransPop(GR_STACK_TEXTURE, 1);
    }
}

// Without a model nothing is lost, since Rebuild passes the stored colour when it makes one.
void GiveColour(MapOverlay* o) {
    if (o->model) GrModelSetPartColor(o->model, 0, &o->colour);
}

}  // namespace

// Leaves the set before anything is released, so the draw loop cannot meet a half-destroyed
// overlay. The textures closed here are the references taken by Create and
// MapOverlaySetLayerTexture.
MapOverlay::~MapOverlay() {
    Unlink(this);
    ReleaseGraphics(this);
    if (material) HandleClose(material);
    for (uint32_t i = 0; i < layers.count; ++i) HandleClose(layers[i].texture);
}

MapOverlay* MapOverlayFromHandle(HMapOverlay overlay) {
    auto* o = HandleGetAs<MapOverlay>(overlay, kMapOverlayKey);
    ASSERT_AT(o, kSource, __LINE__);
    return o;
}

// A radius of 1 or less, or one that is not finite, becomes 1. MapOverlaySetRadius behaves
// differently: it takes any positive finite radius and refuses the rest.
HMapOverlay MapOverlayCreate(float radius, uint32_t layerCount, const Handle* textures, const uint32_t* flags) {
    HMapOverlay h = Create(layerCount, textures, flags);
    SetDisc(MapOverlayFromHandle(h), radius > 1 && Finite(radius) ? radius : 1.0f);
    return h;
}

HMapOverlay MapOverlayCreateRect(float x0, float y0, float x1, float y1, uint32_t layerCount, const Handle* textures,
                                 const uint32_t* flags) {
    if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapOverlay: rectangle (%g, %g, %g, %g) is not finite, a unit square is used", double(x0),
                double(y0), double(x1), double(y1));
        x0 = y0 = -0.5f;
        x1 = y1 = 0.5f;
    } else if (!(x1 > x0) || !(y1 > y0)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapOverlay: rectangle (%g, %g, %g, %g) is empty, it is widened", double(x0), double(y0),
                double(x1), double(y1));
    }
    HMapOverlay h = Create(layerCount, textures, flags);
    // Each side is at least one unit long, so 0 to 0.25 becomes 0 to 1. This also applies to valid
    // rectangles that are merely narrow.
    SetRect(MapOverlayFromHandle(h), x0, y0, std::fmax(x1, x0 + 1), std::fmax(y1, y0 + 1));
    return h;
}

void MapOverlayUpdate(HMapOverlay overlay, const PathPoint& p, const Vec2& direction) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    // Repeating the same place and direction costs no rebuild, so this may be called every frame.
    if (o->position.x == p.x && o->position.y == p.y && o->position.plane == p.plane &&
        o->direction[0] == direction.x && o->direction[1] == direction.y)
        return;
    o->position = p;
    o->direction[0] = direction.x;
    o->direction[1] = direction.y;
    o->flags |= MAP_OVERLAY_REBUILD;
}

void MapOverlaySetRadius(HMapOverlay overlay, float radius) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    if (!(radius > 0) || !Finite(radius)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapOverlay: radius %g refused", double(radius));
        return;
    }
    SetDisc(o, radius);
}

// A bad rectangle is refused and the old shape stays, whereas MapOverlayCreateRect must end up
// with some shape and repairs it.
void MapOverlaySetRect(HMapOverlay overlay, float x0, float y0, float x1, float y1) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    if (!(x1 > x0) || !(y1 > y0) || !Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapOverlay: rectangle (%g, %g, %g, %g) refused", double(x0), double(y0), double(x1),
                double(y1));
        return;
    }
    SetRect(o, x0, y0, x1, y1);
}

void MapOverlaySetTextureScale(HMapOverlay overlay, float v) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    if (!(v > 0 && v <= 1)) {
        LogMsgA(LOG_LEVEL_ERROR, "Map: overlay texture scale %g refused (it must lie in (0, 1])", double(v));
        return;
    }
    // A scale of 0.5 gives repeat 2, so the texture coordinates cover twice the range across the
    // overlay.
    o->repeat = 1.0f / v;
    o->flags |= MAP_OVERLAY_REBUILD;
}

// Colour needs no rebuild because the existing model takes it directly. An alpha of zero makes
// MapOverlaysDraw skip the overlay.
void MapOverlaySetColor(HMapOverlay overlay, uint32_t colour) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    if (o->colour == colour) return;
    o->colour = colour;
    GiveColour(o);
}

void MapOverlaySetAlpha(HMapOverlay overlay, uint8_t alpha) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    if (o->colour >> 24 == alpha) return;
    o->colour = (o->colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
    GiveColour(o);
}

void MapOverlaySetLayerTexture(HMapOverlay overlay, uint32_t layer, Handle texture) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    ASSERT_AT(layer < o->layers.count && texture, kSource, __LINE__);
    Handle old = o->layers[layer].texture;
    // The new reference is taken before the old one is closed, so passing the texture already in
    // use works.
    o->layers[layer].texture = HandleDuplicate(texture);
    HandleClose(old);
    BuildMaterial(o);
    // The old material has just been closed, so a standing model gets the new one at once and does
    // not wait for the rebuild.
    if (o->model) GrModelSetMaterial(o->model, 0, o->material);
    o->flags |= MAP_OVERLAY_REBUILD;
}

Handle MapOverlayGetLayerTexture(HMapOverlay overlay, uint32_t layer) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    ASSERT_AT(layer < o->layers.count, kSource, __LINE__);
    // The caller gets a reference of its own and has to close it.
    return HandleDuplicate(o->layers[layer].texture);
}

void MapOverlaySetLayerParams(HMapOverlay overlay, uint32_t count, const MapOverlayParam* params) {
    MapOverlay* o = MapOverlayFromHandle(overlay);
    ASSERT_AT(params || !count, kSource, __LINE__);
    // The values come from effect data: the whole change is refused when
    // one entry is out of range or the layers would break their rules.
    Array<MapOverlayLayer> next(4);
    // The copy shares the texture handles without references of its own, so only parameters are
    // written back at the end.
    ArrayCopy(&next, o->layers);
    for (uint32_t i = 0; i < count; ++i) {
        const MapOverlayParam& e = params[i];
        if (e.layer >= next.count || e.number >= MAP_OVERLAY_PARAMS) {
            LogMsgA(LOG_LEVEL_ERROR, "MapOverlay: parameter %u of layer %u refused (%u layers)", e.number, e.layer,
                    next.count);
            return;
        }
        // When entries repeat a parameter, the last one wins. The rules are checked after all
        // entries, so layers that pulse together can be changed in one call though the steps
        // between would break them.
        next[e.layer].params[e.number] = e.value;
    }
    if (!LayersValid(next)) {
        LogMsgA(LOG_LEVEL_ERROR, "MapOverlay: layer parameters refused: they break the layer rules");
        return;
    }
    for (uint32_t i = 0; i < next.count; ++i)
        for (uint32_t k = 0; k < MAP_OVERLAY_PARAMS; ++k) o->layers[i].params[k] = next[i].params[k];
}

void MapOverlayHide(HMapOverlay overlay) { MapOverlayFromHandle(overlay)->flags |= MAP_OVERLAY_HIDDEN; }
// A rebuild requested while hidden is still pending and happens at the next draw.
void MapOverlayShow(HMapOverlay overlay) { MapOverlayFromHandle(overlay)->flags &= ~MAP_OVERLAY_HIDDEN; }

// Appends the model of each visible overlay to the list, rebuilding geometry only where needed.
// The list receives the overlay's own handle without a new reference.
void MapOverlaysDraw(MapObject* map, float dt, Array<Handle>* list) {
    ASSERT_AT(map && list, kSource, __LINE__);
    MapOverlaySet* set = map->overlays;
    if (!set) return;
    set->clock += double(dt);
    // With no overlays the clock returns to zero, so the next animation starts from the beginning
    // and the time does not grow while nothing is shown.
    if (!set->first) set->clock = 0;
    for (MapOverlay* o = set->first; o; o = o->next) {
        if ((o->flags & MAP_OVERLAY_HIDDEN) || (o->colour >> 24) == 0) continue;
        if ((o->flags & MAP_OVERLAY_REBUILD) || set->cameraMoved) {
            // The request is cleared before the attempt, so an overlay that finds no ground is not
            // cut again until it changes or the camera moves.
            o->flags &= ~MAP_OVERLAY_REBUILD;
            Rebuild(o, map);
        }
        if (!o->model) continue;
        Animate(o, set->clock);
        ArrayAdd(list, o->model);
    }
    set->cameraMoved = false;
}

// MapUpdate calls this when the camera differs from the stored one; the next MapOverlaysDraw uses
// the mark and clears it.
void MapOverlaysSetCameraMoved(MapObject* map) {
    if (map->overlays) map->overlays->cameraMoved = true;
}

// The overlays themselves survive, because their handles belong to whoever created them. They are
// detached and lose their geometry and model, and their later destruction finds no set to leave.
void MapOverlaysDestroySet(MapObject* map) {
    MapOverlaySet* set = map->overlays;
    if (!set) return;
    while (MapOverlay* o = set->first) {
        Unlink(o);
        ReleaseGraphics(o);
    }
    delete set;
    map->overlays = nullptr;
}
