/*
 * Builds and drives one tiled map view held in a plain struct that the free functions below share.
 * Creation makes the models once. After that the setters store rectangles, blend and marker state,
 * Update advances the clock and tile streaming, and Collect turns that state into an ordered model
 * list cut into batches, which Draw renders and empties. Marker drawing comes after Draw, because
 * Collect chooses the marker and its alpha. Rectangles come in with y downwards and are negated
 * for the model plane, so a rectangle's bottom edge becomes the smaller y there.
 */
#include "Ui/Map/GmMapView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Client/Const/ConstWorld.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {
constexpr float kTile = float(GM_MAP_TILE_UNITS);

// Colour for layers that fade through alpha alone: red, green and blue stay at 255 and a goes into
// the top byte.
uint32_t White(uint32_t a) { return 0x00FFFFFFu | (a << 24); }
// Puts the same value in all four channels, so colour and alpha fade together. It expects a in
// 0..255, which Alpha() guarantees; a larger value would spill into the neighbouring channels.
uint32_t Grey(uint32_t a) { return a | (a << 8) | (a << 16) | (a << 24); }
// Clamps before scaling and rounds down, so 0.5 gives 127 and just 1 or more gives 255.
uint32_t Alpha(float f) { return uint32_t(std::floor(std::clamp(f, 0.0f, 1.0f) * 255)); }
void     Colour(HGrModel m, uint32_t c) {
    if (m) GrModelSetColor(m, &c);
}
void Close(HGrModel* m) {
    if (*m) HandleClose(*m);
    *m = nullptr;
}

HGrTexture FileTexture(uint32_t id, uint32_t flags) {
    char16_t name[4];
    FileNameFromId(id, name);
    return GrTextureCreateFromFile(name, flags);
}

HGrMaterial Material(uint32_t n, const HGrTexture* textures, const int32_t* ops, const uint32_t* args,
                     const int32_t* sets, uint32_t sortOrder) {
    return GrMaterialCreate(n, textures, ops, args, sets, nullptr, 992, sortOrder);
}


// The continent in the model plane: its top edge is y = 0 and its rows run downwards into negative
// y.
GmMapPlaneRect Continent(const CMapTileView* v) {
    return {0, -float(v->detailRows) * kTile, float(v->detailColumns) * kTile, 0};
}
// The v range that goes with a u range of 1, which keeps texels square on a continent that is not:
// 8 columns by 4 rows give 0.5.
float TexV(const CMapTileView* v) { return float(v->detailRows) / float(v->detailColumns); }

void BuildClouds(CMapTileView* v) {
    const HGrTexture  t[2] = {FileTexture(CONST_WORLD_FILE_CLOUD_A, 16), FileTexture(CONST_WORLD_FILE_CLOUD_B, 16)};
    const int32_t     ops[2] = {7, 7};
    const uint32_t    args[2] = {3610, 3610};
    // One texture transform per stage. Update fills the same slots 0 and 1 with different speeds
    // and scales, so the two cloud pictures drift apart.
    const int32_t     sets[2] = {0, 1};
    const HGrMaterial m = Material(2, t, ops, args, sets, 0);
    v->cloud = GmMapTileViewQuadModel(Continent(v), 1, TexV(v), m);
    HandleClose(m);
    for (HGrTexture x : t)
        if (x) HandleClose(x);
}

// One quad over the whole continent, shared by haze and grain. The material handle is closed here;
// the caller owns the returned model.
HGrModel QuadOfFile(CMapTileView* v, uint32_t file) {
    const HGrMaterial m = GmMapFileMaterial(file, 16, 15, 3610, 0);
    const HGrModel    model = GmMapTileViewQuadModel(Continent(v), 1, TexV(v), m);
    HandleClose(m);
    return model;
}

void BuildGrain(CMapTileView* v) {
    v->grain = QuadOfFile(v, CONST_WORLD_FILE_GRAIN);
    GrTransIdentity(GR_STACK_TEXTURE);
    // The quad's u runs from 0 to 1, so this factor is the number of repeats across it. When
    // columns are the shorter side, one repeat covers 192 map units.
    GrTransScale(GR_STACK_TEXTURE, float(std::min(v->detailColumns, v->detailRows)) * kTile / 192);
    GrModelSetTexTransform(v->grain, 0);
}

// Inner rectangle and band width of the border around the bounds.
void BorderShape(const CMapTileView* v, GmMapPlaneRect* inner, float* band) {
    // The inner edge moves in by 4 map units for each base picture past the first on the longer
    // side: 3 by 2 pictures give 8.
    const float d = float(std::max(v->baseColumns, v->baseRows) - 1) * 4;
    *inner = {v->bounds.left + d, v->bounds.bottom + d, v->bounds.right - d, v->bounds.top - d};
    const WorldDef& w = *ConstWorldGet(v->row);
    const float     l = float(w.boundsLeft), r = float(w.boundsRight), b = -float(w.boundsBottom), t = -float(w.boundsTop);
    // Strict comparisons: bounds that merely touch the world row's rectangle along an edge do not
    // overlap it and get the narrow band.
    const bool      overlap = std::max(l, v->bounds.left) < std::min(r, v->bounds.right) &&
                         std::max(b, v->bounds.bottom) < std::min(t, v->bounds.top);
    *band = overlap ? 85.0f : 16.0f;
}

// Runs again whenever the bounds or the outer rectangle change. An existing model is reshaped in
// place, so its handle stays valid.
void BuildBorder(CMapTileView* v) {
    GmMapPlaneRect inner;
    float          band;
    BorderShape(v, &inner, &band);
    if (v->border)
        GmMapBorderReshape(v->border, inner, v->borderOuter, band);
    else
        v->border = GmMapBorderModel(inner, v->borderOuter, band);
}

void BuildBase(CMapTileView* v) {
    std::vector<HGrMaterial> materials;
    for (uint32_t y = 0; y < v->baseRows; ++y)
        for (uint32_t x = 0; x < v->baseColumns; ++x) {
            // A cell without a file still gets a material, from an opaque black texture. The grid
            // model takes one material per cell in row order, so a skipped cell would shift the
            // pictures after it.
            const uint32_t file = ConstWorldMapGetBaseFileId(v->row, x, y);
            const HGrTexture t = file ? FileTexture(file, 48) : GrTexCreateSolid(0xFF000000);
            const int32_t    op = 7;
            const uint32_t   arg = 410;
            materials.push_back(Material(1, &t, &op, &arg, nullptr, 0));
            if (t) HandleClose(t);
        }
    const uint32_t p = ConstWorldGet(v->row)->baseTexels;
    v->base = GmMapGridModel(Continent(v), v->baseColumns, v->baseRows, p, p, true, materials.data());
    for (HGrMaterial m : materials) HandleClose(m);
}

void BuildOverview(CMapTileView* v) {
    const uint32_t           s = v->overviewTexels;
    std::vector<HGrMaterial> materials;
    for (uint32_t y = 0; y < v->overviewRows; ++y)
        for (uint32_t x = 0; x < v->overviewColumns; ++x) {
            // Each texture starts empty and receives its picture by a blit, since its alpha is
            // rewritten later as areas are explored. The view keeps these handles for that and
            // closes them in Destroy.
            const HGrTexture t = GrTextureCreateEmpty(IMG_FMT_DXT3, ImgSize{s, s}, 1, 368);
            const uint32_t   file = ConstWorldMapGetOverviewFileId(v->row, x, y);
            if (file) {
                const HGrTexture picture = FileTexture(file, 2);
                if (picture) {
                    GrTextureBlt(t, ImgPoint{0, 0}, picture, 0);
                    HandleClose(picture);
                }
            }
            v->overviewTextures.push_back(t);
            const int32_t  op = 7;
            const uint32_t arg = 410;
            materials.push_back(Material(1, &t, &op, &arg, nullptr, 0));
        }
    // Has to follow the loop: shading finds its target by row * columns + column in the finished
    // texture list.
    GmMapTileViewShadeOverview(v, {0, 0, s * v->overviewColumns, s * v->overviewRows});
    v->overview = GmMapGridModel(Continent(v), v->overviewColumns, v->overviewRows, s, s, false, materials.data());
    for (HGrMaterial m : materials) HandleClose(m);
}

void BuildTrail(CMapTileView* v) {
    v->trailSet = GrDynasetCreate(GM_MAP_QUAD_FVF, 0);
    const HGrMaterial m = GmMapFileMaterial(CONST_WORLD_FILE_TRAIL, 16, 7, 402, 15);
    v->trail = GrModelCreate(1, &v->trailSet, &m, nullptr, nullptr);
    HandleClose(m);
    if (v->trail) GrModelSetLayer(v->trail, 6);
}

void BuildMarkers(CMapTileView* v) {
    const HGrTexture  t = FileTexture(CONST_WORLD_FILE_MARKER, 16);
    const int32_t     op = 7;
    const uint32_t    arg = 2458;
    const int32_t     set = 0;
    const HGrMaterial m = Material(1, &t, &op, &arg, &set, 0);
    if (t) HandleClose(t);
    // A unit square centred on the origin, so DrawMarker's scale is the marker's side in map units
    // and its rotation turns the marker about its own centre.
    const float square[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (GmMapMarker& marker : v->markers) {
        marker.model = GrBuildQuadModel(square, 0, 0, m);
        // Hidden until SetMarkers gets a set position for this marker.
        GrModelSetVisible(marker.model, 0);
        GrModelSetLayer(marker.model, 6);
        GrTransIdentity(GR_STACK_TEXTURE);
        GrModelSetTexTransform(marker.model, 0);
    }
    HandleClose(m);
}

// The first pass that asks for any tile loads synchronously; passes before
// the owner has set the view's size ask for none and leave the flag set.
void Request(CMapTileView* v) {
    bool asked = false;
    for (uint32_t r = 0; r < v->visibleRows; ++r)
        for (uint32_t c = 0; c < v->visibleColumns; ++c) {
            // Widened to signed 64 bits because firstTile can be negative: -1 plus an unsigned 0
            // would otherwise wrap to 4294967295. Here it stays -1 and the range test skips the
            // tile.
            const int64_t x = int64_t(v->firstTile[0]) + c, y = int64_t(v->firstTile[1]) + r;
            if (x >= 0 && y >= 0 && x < int64_t(v->detailColumns) && y < int64_t(v->detailRows)) {
                GmMapTileRequest(&v->cache, uint32_t(x), uint32_t(y), v->clock, v->firstRequest != 0);
                asked = true;
            }
        }
    // Cleared after the loops, so the whole first pass loads synchronously and not just its first
    // tile.
    if (asked) v->firstRequest = 0;
}

// Ends the current batch at the present length of the model list. Draw renders the models between
// two neighbouring boundaries in one call.
void Boundary(CMapTileView* v) { v->boundaries.push_back(uint32_t(v->models.size())); }
// A layer whose model is missing is left out, which at worst leaves an empty batch.
void Append(CMapTileView* v, HGrModel m) {
    if (m) v->models.push_back(m);
}
// The last call in a Collect wins, for both the marker index and its alpha.
void Select(CMapTileView* v, uint32_t marker, float alpha) {
    v->selected = marker;
    v->selectedAlpha = Alpha(alpha);
}

void CloudTransform(HGrModel m, uint32_t slot, float speed, float scale, float t) {
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{-speed * t, speed * t, 0});
    GrTransScale(GR_STACK_TEXTURE, scale);
    GrModelSetTexTransform(m, slot);
}
}  // namespace

HGrMaterial GmMapFileMaterial(uint32_t id, uint32_t textureFlags, int32_t op, uint32_t arg, uint32_t sortOrder) {
    const HGrTexture  t = FileTexture(id, textureFlags);
    const HGrMaterial m = Material(1, &t, &op, &arg, nullptr, sortOrder);
    if (t) HandleClose(t);
    return m;
}

GmMapPoint GmMapUnsetPoint() {
    return {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
}
// One coordinate other than +infinity is enough to count as set, so (+infinity, 5) is a set point.
bool GmMapPointIsSet(const GmMapPoint& p) {
    return p.x != std::numeric_limits<float>::infinity() || p.y != std::numeric_limits<float>::infinity();
}

void GmMapTileViewCreate(CMapTileView* v, uint32_t row, uint32_t decorated, const GmMapTileIo* io) {
    *v = CMapTileView{};
    // A row past the world table (a value from the server) reads as a row
    // without files.
    const WorldDef& w = *ConstWorldGet(row);
    // Keeps the id of the definition that was found, not the argument, so later lookups by row use
    // the same definition.
    v->row = w.id;
    GmMapTileCacheInit(&v->cache, v->row, io);
    MapFrontierInit(&v->frontierHolder, v->row);
    // A value-initialised marker sits at (0, 0), which counts as a set point, so both have to be
    // unset explicitly.
    v->markers[0].position = v->markers[1].position = GmMapUnsetPoint();
    v->decorated = decorated;
    v->detailColumns = w.detailColumns;
    v->detailRows = w.detailRows;
    v->baseColumns = w.baseColumns;
    v->baseRows = w.baseRows;
    v->overviewColumns = w.overviewColumns;
    v->overviewRows = w.overviewRows;
    // Texels per overview texture side at 8 map units per texel: a continent 8192 units wide in 4
    // overview columns gives 256. The integer division drops any remainder.
    v->overviewTexels = (v->detailColumns * GM_MAP_TILE_UNITS / 8) / v->overviewColumns;
    v->bounds = v->borderOuter = {float(w.boundsLeft), -float(w.boundsBottom), float(w.boundsRight),
                                  -float(w.boundsTop)};
    // The mask must be in the cache before BuildOverview, whose shading reads it from there.
    GmMapTileCacheSetMask(&v->cache, GmMapCurrentMask(v->detailColumns, v->detailRows, v->overviewTexels,
                                                      v->overviewColumns));
    if (decorated) {
        BuildClouds(v);
        v->haze = QuadOfFile(v, CONST_WORLD_FILE_HAZE);
    }
    BuildGrain(v);
    BuildBorder(v);
    BuildBase(v);
    BuildOverview(v);
    MapFrontierCollectModels(&v->frontierHolder, &v->frontier);
    BuildTrail(v);
    BuildMarkers(v);
    // Draw pairs each boundary with the one before it, so the list needs this leading 0 before the
    // first Collect.
    v->boundaries.push_back(0);
    // A step of zero time sets the first cloud and haze transforms. The visible window is still 0
    // by 0 tiles, so no tile is requested.
    GmMapTileViewUpdate(v, 0);
}

void GmMapTileViewDestroy(CMapTileView* v) {
    for (HGrModel* m : {&v->cloud, &v->haze, &v->grain, &v->border, &v->base, &v->overview, &v->trail,
                        &v->markers[0].model, &v->markers[1].model})
        Close(m);
    // The view owns the frontier models and closes them here as well as on each rebuild.
    for (HGrModel& m : v->frontier) Close(&m);
    for (HGrTexture t : v->overviewTextures)
        if (t) HandleClose(t);
    if (v->trailSet) HandleClose(v->trailSet);
    GmMapTileCacheRelease(&v->cache);
    MapFrontierRelease(&v->frontierHolder);
    *v = CMapTileView{};
}

void GmMapTileViewSetViewRect(CMapTileView* v, const float r[4]) {
    // The tile window's size follows size changes above 0.01 map units; its
    // place follows the origin on every call, so panning streams tiles too.
    const float w = r[2] - r[0], h = r[3] - r[1];
    // Compares with the last accepted size, not the last one passed in, so slow changes add up
    // until they pass the threshold.
    if (std::fabs(w - v->visibleSize[0]) > 0.01f || std::fabs(h - v->visibleSize[1]) > 0.01f) {
        v->visibleSize[0] = w;
        v->visibleSize[1] = h;
        // The extra column covers a window that starts inside a tile: 2 tiles wide but beginning
        // halfway through one, it touches 3.
        v->visibleColumns = uint32_t(std::ceil(w / kTile)) + 1;
        v->visibleRows = uint32_t(std::ceil(h / kTile)) + 1;
    }
    v->origin[0] = r[0];
    v->origin[1] = r[1];
    // Rounds down rather than towards zero: half a tile left of the origin is column -1, which
    // Request skips, while truncation would give column 0.
    v->firstTile[0] = int32_t(std::floor(r[0] / kTile));
    v->firstTile[1] = int32_t(std::floor(r[1] / kTile));
    Request(v);
}

void GmMapTileViewSetDrawRect(CMapTileView* v, const float r[4]) {
    for (int i = 0; i < 4; ++i) v->drawRect[i] = r[i];
    const GmMapPlaneRect o = v->borderOuter;
    // The union of the old outer rectangle and the flipped draw rectangle. It only grows here:
    // with bottom at -100, a draw rectangle reaching y = 150 moves it to -150. SetBounds resets
    // it.
    v->borderOuter = {std::min(o.left, r[0]), std::min(o.bottom, -r[3]), std::max(o.right, r[2]),
                      std::max(o.top, -r[1])};
    const bool changed = v->borderOuter.left != o.left || v->borderOuter.bottom != o.bottom ||
                         v->borderOuter.right != o.right || v->borderOuter.top != o.top;
    if (changed && v->border) BuildBorder(v);
}

void GmMapTileViewSetBounds(CMapTileView* v, const float r[4]) {
    const GmMapPlaneRect b{r[0], -r[3], r[2], -r[1]};
    if (b.left == v->bounds.left && b.bottom == v->bounds.bottom && b.right == v->bounds.right &&
        b.top == v->bounds.top)
        return;
    // Drops whatever growth earlier draw rectangles caused; the next SetDrawRect extends the outer
    // edge again where needed.
    v->bounds = v->borderOuter = b;
    BuildBorder(v);
}

// Does not recompute marker 0's angle, so set the map rectangle before calling SetMarkers.
void GmMapTileViewSetMapRect(CMapTileView* v, const uint32_t r[4]) {
    for (int i = 0; i < 4; ++i) v->mapRect[i] = r[i];
}

void GmMapTileViewSetPlayerPos(CMapTileView* v, GmMapPoint p) {
    // (0, 0) stands for a position not yet known. The first call after that repeats SetMarkers so
    // that marker 0's angle uses the real position; later moves leave the angle alone.
    const bool unknown = v->player.x == 0 && v->player.y == 0;
    v->player = p;
    if (unknown)
        GmMapTileViewSetMarkers(v, v->markerOwner, v->markers[0].position, v->markers[1].position);
}

void GmMapTileViewSetMarkers(CMapTileView* v, uint32_t owner, GmMapPoint p0, GmMapPoint p1) {
    v->markerOwner = owner;
    v->markers[0].position = p0;
    v->markers[1].position = p1;
    v->markers[0].angle = 0;
    const uint32_t* m = v->mapRect;
    // With an unset point or an empty map rectangle, marker 0 keeps the angle 0 set above.
    if (GmMapPointIsSet(p0) && m[0] < m[2] && m[1] < m[3]) {
        const float cx = float(m[0] + m[2]) / 2, cy = float(m[1] + m[3]) / 2;
        const float ax = p0.x - cx, ay = p0.y - cy, bx = p0.x - v->player.x, by = p0.y - v->player.y;
        // Points from the map's centre to the marker, unless that is more than 90 degrees off the
        // direction from the player, which then wins. With centre (50, 50) and marker (50, 20), a
        // player at (50, 40) gives a product of 600 and the centre's direction, angle pi/2. A
        // player at (50, 10) gives -300 and the player's direction, -pi/2.
        const bool  useA = ax * bx + ay * by >= 0;
        v->markers[0].angle = std::atan2(-(useA ? ay : by), useA ? ax : bx);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        GmMapMarker& k = v->markers[i];
        if (!k.model) continue;
        const bool set = GmMapPointIsSet(k.position);
        GrModelSetVisible(k.model, set);
        if (!set) continue;
        GrTransIdentity(GR_STACK_TEXTURE);
        // Both markers share one texture: each shows half its width, and the 0.5 offset gives
        // marker 0 the right half.
        GrTransTranslate(GR_STACK_TEXTURE, Vec3{i == 0 ? 0.5f : 0.0f, 0, 0});
        GrTransScale3(GR_STACK_TEXTURE, Vec3{0.5f, 1, 1});
        GrModelSetTexTransform(k.model, 0);
    }
}

void GmMapTileViewClearMarkers(CMapTileView* v) {
    GmMapTileViewSetMarkers(v, ~0u, GmMapUnsetPoint(), GmMapUnsetPoint());
}

// A new view has opacity 0, so its layers are coloured with alpha 0 until the owner calls this.
void GmMapTileViewSetOpacity(CMapTileView* v, float value) {
    ASSERT(value >= 0 && value <= 1);
    v->opacity = value;
}

// 1 shows detail tiles without the overview, 0 the overview without detail tiles, and values
// between draw both.
void GmMapTileViewSetZoomBlend(CMapTileView* v, float value) {
    ASSERT(value >= 0 && value <= 1);
    v->detailBlend = value;
}

void GmMapTileViewSetMarkerScale(CMapTileView* v, float factor) { v->markerScale = factor; }
void GmMapTileViewSetShowTrail(CMapTileView* v, uint32_t shown) { v->trailShown = shown; }

// The clock moves first because Request passes it along with each visible tile. Request runs
// before Evict, so tiles in view are asked for at the current time before old ones are dropped.
void GmMapTileViewUpdate(CMapTileView* v, float t) {
    v->clock += t;
    GmMapTileCacheTick(&v->cache, t);
    Request(v);
    GmMapTileCacheEvict(&v->cache, v->clock);
    if (v->decorated && v->cloud && v->haze) {
        // Follows the continent's shorter side: 24 by 36 tiles give 2, so the haze scales by 6 and
        // the second cloud stage by 3.
        const float s = float(std::min(v->detailColumns, v->detailRows)) / 12;
        CloudTransform(v->cloud, 0, 0.01f, s, v->clock);
        CloudTransform(v->haze, 0, 0.01f, 3 * s, v->clock);
        CloudTransform(v->cloud, 1, 0.005f, 1.5f * s, v->clock);
    }
    if (GmMapPointIsSet(v->markers[1].position)) {
        float& a = v->markers[1].angle;
        // Marker 1 turns by pi/8 per unit of time, a full turn in 16. From 0, a step of 1 gives
        // -0.3927, which wraps to 5.8905. A single addition is enough for steps below 16.
        a -= t * 0.3926991f;
        if (a < 0) a += 6.2831855f;
    }
}

// Appends to the lists without clearing them; Draw does that afterwards. A second Collect before a
// Draw would list the layers twice.
void GmMapTileViewCollect(CMapTileView* v) {
    const float    z = v->detailBlend, op = v->opacity;
    const uint32_t a0 = Alpha(op);
    Colour(v->base, White(a0));
    auto overviewPass = [&](float y) {
        // Full strength means the detail branch did not run, so the base picture still has to be
        // listed beneath the overview.
        if (y == 1) {
            Append(v, v->base);
            Boundary(v);
        }
        const float alpha = y * op;
        Colour(v->overview, White(Alpha(alpha)));
        Append(v, v->overview);
        Boundary(v);
        Select(v, 1, alpha);
    };
    if (z != 0) {
        // The fourth root brings detail in early: at z = 0.0625 the tiles already have half
        // strength while the overview is still at 0.9375.
        const float x = std::sqrt(std::sqrt(z));
        Append(v, v->base);
        Boundary(v);
        // Walks the same window with the same range test as Request, so it lists tiles that were
        // asked for.
        for (uint32_t r = 0; r < v->visibleRows; ++r)
            for (uint32_t c = 0; c < v->visibleColumns; ++c) {
                const int64_t tx = int64_t(v->firstTile[0]) + c, ty = int64_t(v->firstTile[1]) + r;
                if (tx >= 0 && ty >= 0 && tx < int64_t(v->detailColumns) && ty < int64_t(v->detailRows))
                    GmMapTileCollect(&v->cache, uint32_t(tx), uint32_t(ty), &v->models, x * op);
            }
        Boundary(v);
        Select(v, GmMapPointIsSet(v->markers[0].position) ? 0 : 1, x * op);
        // Listed after the tiles, so the overview fades over them. Its Select replaces the one
        // above, so between the two zoom ends marker 1 is the chosen one.
        if (z < 1) overviewPass(1 - z);
    } else {
        overviewPass(1);
    }
    for (HGrModel m : v->frontier) {
        Colour(m, White(a0));
        Append(v, m);
    }
    Boundary(v);
    Colour(v->grain, Grey(Alpha(op * z)));
    Append(v, v->grain);
    Boundary(v);
    if (v->decorated) {
        // Clouds are full up to z = 0.75, half at 0.85 and gone from 0.95 on, while the haze gets
        // stronger with z.
        const float c = std::clamp(1 - (z - 0.75f) * 5.0000005f, 0.0f, 1.0f);
        Colour(v->cloud, White(Alpha(c * op)));
        Colour(v->haze, Grey(Alpha(op * z)));
        Append(v, v->haze);
        Append(v, v->cloud);
    }
    if (v->trailShown) {
        Colour(v->trail, Grey(Alpha(op * z)));
        Append(v, v->trail);
    }
    Colour(v->border, Grey(a0));
    Append(v, v->border);
    Boundary(v);
}

void GmMapTileViewDraw(CMapTileView* v) {
    const float* r = v->drawRect;
    GrTransIdentity(GR_STACK_VIEW);
    // Moves the draw rectangle's lower left corner to the origin. For (100, 200, 300, 350), model
    // point (100, -350) lands on (0, 0) and (300, -200) on (200, 150), the far corner of the
    // projection below.
    GrTransTranslate(GR_STACK_VIEW, Vec3{-r[0], r[3], 0});
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransOrtho(GR_STACK_PROJECTION, GrRect{0, 0, r[2] - r[0], r[3] - r[1]}, 1);
    GmMapTileViewCollect(v);
    if (!v->models.empty()) GrModelSetViewMulti(uint32_t(v->models.size()), v->models.data());
    for (size_t i = 1; i < v->boundaries.size(); ++i) {
        const uint32_t first = v->boundaries[i - 1], end = v->boundaries[i];
        // An empty batch is skipped; its first index may equal the list's size, where there is no
        // element to point at.
        if (end > first) GrDeviceRender(nullptr, end - first, &v->models[first], 0);
    }
    // Leaves the lists as Create did, empty with one leading 0, ready for the next Collect.
    v->models.clear();
    v->boundaries.assign(1, 0);
}

uint32_t GmMapTileViewMarkerAlpha(const CMapTileView* v) {
    // The selection starts at 2, meaning none, until the first Collect.
    if (v->selected > 1 || !GmMapPointIsSet(v->markers[v->selected].position)) return 0;
    const GmMapPoint p = v->markers[v->selected].position;
    uint32_t         alpha = v->selectedAlpha;
    if (v->detailBlend == 1) {
        const float dx = p.x - v->player.x, dy = p.y - v->player.y, d2 = dx * dx + dy * dy;
        // Within 36 map units of the player (36 squared is 1296) the marker fades with distance:
        // alpha 255 at 18 units gives 127. At 36 the factor is 1, so there is no jump at the edge.
        if (d2 <= 1296) alpha = uint32_t(std::floor(float(alpha) * std::sqrt(d2) / 36));
    }
    return alpha;
}

// Call after Draw: the selection comes from Collect, and only the model transform is set here,
// leaving the view and projection stacks as Draw set them.
void GmMapTileViewDrawMarker(CMapTileView* v) {
    if (v->selected > 1) return;
    GmMapMarker& k = v->markers[v->selected];
    if (!GmMapPointIsSet(k.position) || !k.model) return;
    GrTransIdentity(GR_STACK_MODEL);
    GrTransTranslate(GR_STACK_MODEL, Vec3{k.position.x, -k.position.y, 0});
    GrTransScale(GR_STACK_MODEL, 24 * v->markerScale);
    GrTransRotate(GR_STACK_MODEL, Vec3{0, 0, -1}, k.angle);
    GrModelSetTransform(k.model, 0);
    Colour(k.model, White(GmMapTileViewMarkerAlpha(v)));
    GrModelSetViewMulti(1, &k.model);
    GrDeviceRender(nullptr, 1, &k.model, 0);
}

void GmMapTileViewShadeOverview(CMapTileView* v, const GmMapTexelRect& texels) {
    const uint32_t s = v->overviewTexels, tw = s * v->overviewColumns, th = s * v->overviewRows;
    const GmMapMask& mask = v->cache.explored;
    // A mask that fits the continent (or none) is what the cache holds.
    std::vector<uint8_t> blocks;
    for (uint32_t i = 0; i < v->overviewRows; ++i)
        for (uint32_t j = 0; j < v->overviewColumns; ++j) {
            GmMapBlockImage b;
            // False when the rectangle gives this texture nothing to rewrite.
            if (!GmMapOverviewBlockImage(i, j, s, tw, th, texels, &b)) continue;
            blocks.assign(size_t(b.width / 4) * (b.height / 4) * GM_MAP_DXT3_BLOCK_BYTES, 0);
            // The mask is read in texels of the whole continent, while the blit below wants a
            // place inside one texture: with s = 256, left = 320 in column 1 becomes 64.
            GmMapEncodeCoverageBlocks(mask, b.left, b.top, b.width, b.height, blocks.data());
            ImgLevels        levels[1] = {blocks.data()};
            const HGrTexture t = GrTextureCreate(levels, IMG_FMT_DXT3, ImgSize{b.width, b.height}, 1, 50);
            const HGrTexture target = v->overviewTextures[size_t(i) * v->overviewColumns + j];
            if (t && target) GrTextureBlt(target, ImgPoint{b.left - j * s, b.top - i * s}, t, 4);
            if (t) HandleClose(t);
        }
}

void GmMapTileViewInvalidateExplored(CMapTileView* v, const float r[4]) {
    // The new mask goes in first, since both the tile reshading and the overview shading below
    // work from the cache.
    GmMapTileCacheSetMask(&v->cache, GmMapCurrentMask(v->detailColumns, v->detailRows, v->overviewTexels,
                                                      v->overviewColumns));
    // Widens the area by 128 map units on each side, so the edges around a newly explored area are
    // redone too. Indices may fall outside the continent here.
    GmMapTileCacheReshade(&v->cache, int32_t(std::floor((r[0] - 128) / kTile)),
                          int32_t(std::floor((r[1] - 128) / kTile)), int32_t(std::ceil((r[2] + 128) / kTile)),
                          int32_t(std::ceil((r[3] + 128) / kTile)));
    const uint32_t s = v->overviewTexels, tw = s * v->overviewColumns, th = s * v->overviewRows;
    // Map units per overview texel, 8 when the division in Create was exact; the 16 texel margin
    // below then equals the 128 units used for the tiles.
    const float    u = float(v->detailColumns) * kTile / float(tw);
    // Clamped before the conversion to unsigned, as a negative float has no valid result there.
    // With u = 8, a left edge of 1000 gives 125 - 16 = 109 and a right edge of 1100 gives 153.5,
    // rounded up to 154.
    const GmMapTexelRect t{uint32_t(std::floor(std::max(0.0f, r[0] / u - 16))),
                           uint32_t(std::floor(std::max(0.0f, r[1] / u - 16))),
                           uint32_t(std::ceil(std::min(float(tw), r[2] / u + 16))),
                           uint32_t(std::ceil(std::min(float(th), r[3] / u + 16)))};
    GmMapTileViewShadeOverview(v, t);
}

void GmMapTileViewRebuildFrontier(CMapTileView* v) {
    // Closed before the list is emptied, because the list is where the view keeps these handles.
    for (HGrModel& m : v->frontier) Close(&m);
    v->frontier.clear();
    MapFrontierCollectModels(&v->frontierHolder, &v->frontier);
}

void GmMapTrailDots(const uint32_t m[4], uint32_t columns, uint32_t rows, const uint16_t* cells,
                    std::vector<GmMapPoint>* dots) {
    dots->clear();
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j) {
            // A cell packs the dot's place inside it: bits 0 to 5 across, bits 6 to 11 up, each in
            // 63rds of a cell. A zero cell has no dot.
            const uint32_t g = cells[size_t(i) * columns + j];
            if (!g) continue;
            // Cells are 1152 / 96 = 12 map units wide, and row 0 lies along the rectangle's bottom
            // edge. With m[0] = 100, m[3] = 500, row 0 and column 2, the value 1407 (63 across, 21
            // up) gives x = 100 + 3 * 12 = 136 and y = 500 - 4 = 496.
            dots->push_back({float(m[0]) + (float(g & 63) / 63 + float(j)) * 1152 / 96,
                             float(m[3]) - (float((g >> 6) & 63) / 63 + float(i)) * 1152 / 96});
        }
}
