/*
 * Draws what lies on the radar in two independent halves: map markers with icons, and the dots,
 * target ring, player arrow and quest marker. Each update takes a centre c and an orientation d,
 * turns world offsets so that d points up, and scales them into the rect. Markers collect quads
 * per icon atlas and dots go into one list; both end in FillDynaset, which replaces the previous
 * quads. Hit tests and the inspection functions read the positions left by the last update, so
 * they lag behind until the next one.
 */
#include "Ui/Game/Compass/CompassMarker.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Shell/Pr.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Game/Compass/CompassGr.h"
#include "Ui/Game/Compass/CompassInt.h"

namespace {
// Scales world distances so that COMPASS_RANGE lands exactly on the disc's rim.
constexpr float    kWorldToDisc = COMPASS_DISC_RADIUS / COMPASS_RANGE;
// Infinity stands for a missing coordinate. IsSet compares with exactly this value, so a NaN would
// count as set.
constexpr float    kUnset = __builtin_inff();
constexpr uint32_t kMarkersShownFlag = 0x40000;
constexpr uint32_t kNorthUpFlag = 92;
constexpr uint32_t kCellsPerAtlas = 16, kAtlasSide = 128, kIconSide = 32;
constexpr uint32_t kDotFvf = 265;
constexpr uint32_t kDotTexture = 50465, kRingTexture = 50466, kQuestTexture = 111829;
constexpr uint32_t kArrowTexture = 23867, kArrowObserverTexture = 158487;
constexpr uint32_t kQuestSound = 122702;
constexpr float    kTwoPi = 6.2831855f;

// Handed to the dynaset as raw memory, so the order of the fields and the size of 24 bytes must
// match the format in kDotFvf.
struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(Vertex) == 24, "vertex format 265");

bool IsSet(float v) { return v != kUnset; }

// The marker record's words as the server's marker message fills them: a
// its team (0 none), b its icon file, c its flags (bit 0 always shown,
// bit 1 present).
uint32_t MarkerTeam(const CharCliMarkerInfo& r) { return r.a; }
uint32_t MarkerIcon(const CharCliMarkerInfo& r) { return r.b; }
uint32_t MarkerFlags(const CharCliMarkerInfo& r) { return r.c; }

const MissionDef* Mission() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
}

void Extents(float out[4]) { MapGetExtents(out); }

// Writes the quads' indices (4k, 4k+1, 4k+2, 4k+2, 4k+1, 4k+3) and the
// vertices into the dynaset.
void FillDynaset(Handle dynaset, const std::vector<Vertex>& v) {
    const uint32_t quads = uint32_t(v.size() / 4);
    std::vector<uint16_t> idx;
    idx.reserve(6 * quads);
    for (uint32_t k = 0; k < quads; ++k) {
        // Indices have 16 bits, so one dynaset can address 65536 vertices, or 16384 quads.
        const uint16_t b = uint16_t(4 * k);
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)})
            idx.push_back(i);
    }
    const bool any = quads != 0;
    // The box is a fixed 0 to 256 whenever there are quads; it is not measured from the vertices.
    const float lo[3] = {0, 0, 0}, hi[3] = {any ? 256.0f : 0, any ? 256.0f : 0, any ? 256.0f : 0};
    GrDynasetSetVertices(dynaset, uint32_t(v.size()), v.data(), lo, hi);
    GrDynasetSetIndices(dynaset, uint32_t(idx.size()), idx.data());
}

// The caller keeps its own handles to the dynaset and the material and has to close them.
Handle DynasetModel(Handle dynaset, Handle material) {
    if (!dynaset || !material) return nullptr;
    Handle model = GrModelCreate(1, &dynaset, &material, nullptr, nullptr);
    if (model) {
        GrModelSetTag(model, FRAME_MODEL_TAG);
        GrModelSetLayer(model, FRAME_MODEL_LAYER);
    }
    return model;
}
}  // namespace

// ---------------------------------------------------------------- markers
struct CompassMarker {
    // Entries are indexed by marker id, and id 0 marks a slot without a marker. Cell 0 means no
    // icon cell has been assigned. The fields at and alpha are meaningful once an update has drawn
    // the marker.
    struct Entry {
        uint32_t   id = 0;
        bool       visible = false;
        uint32_t   cell = 0;
        CompassVec at{kUnset, kUnset};
        uint32_t   alpha = 0;
        bool       drawn = false;
    };
    struct Atlas {
        // Filled and emptied within one update; nothing is carried over to the next.
        std::vector<Vertex> vertices;
        Handle dynaset = nullptr, model = nullptr, texture = nullptr;
    };
    CompassRect           rect{};
    // Read once at creation and used for each later visibility test.
    uint32_t              grid[4]{};
    std::vector<Entry>    entries;
    std::vector<Atlas>    atlases;
    // The last cell handed out. Counting starts at 1, so atlas 0 holds 15 icons and later ones 16;
    // cells are not given back.
    uint32_t              cells = 0;
    uint32_t              hovered = 0;
};

// Observers get markers everywhere. Otherwise the mission needs its own map picture, the map its
// flag, and the instance type must not be 0.
bool CompassMarkersEnabled() {
    if (MsCliIsObserving()) return true;
    const MissionDef* m = Mission();
    return m && m->mapPictureFile != 0 && (MsCliGetMapFlags() & kMarkersShownFlag) && MsCliGetInstanceType() != 0;
}

// With markers enabled the grid starts at 0, 0 and spans the map; otherwise it is the mission's
// rect, or zeros without a mission.
void CompassMarkerGridRect(uint32_t out[4]) {
    if (CompassMarkersEnabled()) {
        float e[4];
        Extents(e);
        out[0] = out[1] = 0;
        out[2] = uint32_t(std::max(0.0f, std::floor((e[2] - e[0]) / COMPASS_MAP_UNIT)));
        out[3] = uint32_t(std::max(0.0f, std::floor((e[3] - e[1]) / COMPASS_MAP_UNIT)));
        return;
    }
    const MissionDef* m = Mission();
    const uint32_t* r = !m ? nullptr : MsCliGetInstanceType() != 0 ? m->explorableRect : m->outpostRect;
    for (uint32_t i = 0; i < 4; ++i) out[i] = r ? r[i] : 0;
}

// A marker must be present first. After that the always-shown bit, enabled markers or an explored
// map of width 0 are each enough; failing those, the explored bit of the marker's cell decides.
bool CompassMarkerVisible(const uint32_t grid[4], const CharCliMarkerInfo& record) {
    const uint32_t flags = MarkerFlags(record);
    if (!(flags & 2)) return false;
    if ((flags & 1) || CompassMarkersEnabled()) return true;
    uint32_t width = 0, height = 0;
    CharCliGetExploredMapInfo(&width, &height);
    if (width == 0) return true;
    // An empty grid rect leaves the marker at the grid's corner instead of at a position worked
    // out from the map.
    float gx = float(grid[0]), gy = float(grid[1]);
    if (grid[0] < grid[2] && grid[1] < grid[3]) {
        float e[4];
        Extents(e);
        gx = (record.x - e[0]) / COMPASS_MAP_UNIT + float(grid[0]);
        gy = (e[3] - record.y) / COMPASS_MAP_UNIT + float(grid[1]);
    }
    // One explored cell covers 32 x 32 units. For gx = 100, gy = 70 and width 20 the cell is (3,
    // 2), index 43, which is bit 11 of word 1.
    const float cx = std::floor(gx / 32), cy = std::floor(gy / 32);
    // A cell beyond the explored map counts as not explored.
    if (!(cx >= 0 && cy >= 0 && cx < float(width) && cy < float(height))) return false;
    const uint64_t index = uint64_t(cx) + uint64_t(width) * uint64_t(cy);
    const std::vector<uint32_t>& bits = CharCliGetExploredMapBits();
    if (index / 32 >= bits.size()) return false;
    return (bits[index / 32] >> (index & 31)) & 1;
}

uint32_t CompassMarkerAlpha(float d, bool hovered) {
    if (hovered) return 255;
    if (d > COMPASS_DISC_RADIUS) return 191;
    if (d > 0.328125f) return uint32_t(std::floor((d - 0.328125f) * 424.31992f + 158.1f));
    if (d < 0.1015625f) return uint32_t(std::floor(d * 1556.677f));
    return 158;
}

CompassMarker* CompassMarkerCreate(const CompassRect& rect) {
    auto* m = new CompassMarker;
    m->rect = rect;
    // Has to come before the loop, because CompassMarkerSet tests visibility against this grid.
    CompassMarkerGridRect(m->grid);
    uint32_t cursor = 0;
    CharCliMarkerInfo info{};
    while (CharCliMarkerEnum(&cursor, &info)) CompassMarkerSet(m, info);
    return m;
}

void CompassMarkerDestroy(CompassMarker* m) {
    if (!m) return;
    for (CompassMarker::Atlas& a : m->atlases)
        for (Handle* h : {&a.model, &a.dynaset, &a.texture}) CompassRelease(h);
    delete m;
}

void CompassMarkerSetRect(CompassMarker* m, const CompassRect& rect) {
    if (m) m->rect = rect;
}

namespace {
void DrawIcon(CompassMarker* m, uint32_t cell, const CharCliMarkerInfo& record) {
    const uint32_t atlasIndex = cell / kCellsPerAtlas;
    // An atlas is appended even when its texture could not be made, so that a cell's number still
    // leads to the right index; icons for that atlas are then skipped.
    while (m->atlases.size() <= atlasIndex) {
        CompassMarker::Atlas a;
        a.texture = GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{kAtlasSide, kAtlasSide}, 0, 112);
        if (a.texture) {
            const int32_t  op = 7;
            const uint32_t stage = 482;
            Handle material =
                GrMaterialCreate(1, &a.texture, &op, &stage, nullptr, nullptr, COMPASS_MATERIAL_FLAGS, 11);
            a.dynaset = GrDynasetCreate(kDotFvf, 0);
            a.model = DynasetModel(a.dynaset, material);
            if (material) HandleClose(material);
        }
        m->atlases.push_back(std::move(a));
    }
    CompassMarker::Atlas& a = m->atlases[atlasIndex];
    if (!a.texture || !MarkerIcon(record)) return;
    char16_t name[4];
    FileNameFromId(MarkerIcon(record), name);
    Handle icon = GrTextureCreateFromFile(name, 112);
    if (!icon) return;
    // The tint is applied to the loaded icon before copying, so neighbouring cells in the atlas
    // are not affected.
    if (MarkerTeam(record))
        if (const ConstColorTint* t = ConstColorGetTeamTint(MarkerTeam(record)))
            GrTextureAdjustColors(icon, t->brightness, t->contrast, t->hue, t->saturation, t->value);
    // Cell 6 is column 2, row 1, so its corner is (64, 32). Cell 22 has the same corner in atlas
    // 1.
    const ImgPoint at{(cell & 3) * kIconSide, ((cell >> 2) & 3) * kIconSide};
    GrTextureBlt(a.texture, at, icon, 0);
    HandleClose(icon);
}
}  // namespace

void CompassMarkerSet(CompassMarker* m, const CharCliMarkerInfo& record) {
    // Ids index the vector directly; slots skipped over keep id 0. Resizing can move the entries,
    // so the reference below is taken afterwards.
    if (record.id >= m->entries.size()) m->entries.resize(size_t(record.id) + 1);
    CompassMarker::Entry& e = m->entries[record.id];
    if (e.id == 0) {
        e.id = record.id;
        e.at = {kUnset, kUnset};
    }
    e.visible = CompassMarkerVisible(m->grid, record);
    // A marker that is present but hidden by unexplored ground still gets its cell here, so its
    // icon is ready when CompassMarkerRefreshAll makes it visible.
    if (!e.visible && !(MarkerFlags(record) & 2)) return;
    // The icon is drawn when the cell is assigned; later records for the same marker change its
    // visibility but not the cell's picture.
    if (!e.cell) {
        e.cell = ++m->cells;
        DrawIcon(m, e.cell, record);
    }
}

void CompassMarkerRefresh(CompassMarker* m, uint32_t marker) {
    CharCliMarkerInfo info{};
    if (m && CharCliMarkerGet(marker, &info)) CompassMarkerSet(m, info);
}

// Recomputes visibility for markers already known; it adds no markers and assigns no cells.
void CompassMarkerRefreshAll(CompassMarker* m) {
    if (!m) return;
    for (CompassMarker::Entry& e : m->entries) {
        CharCliMarkerInfo info{};
        if (e.id && CharCliMarkerGet(e.id, &info)) e.visible = CompassMarkerVisible(m->grid, info);
    }
}

void CompassMarkerUpdate(CompassMarker* m, CompassVec c, CompassVec d) {
    if (!m) return;
    const float w = m->rect.Width(), h = m->rect.Height(), s = std::min(w, h), half = s * 0.0625f;
    for (CompassMarker::Entry& e : m->entries) {
        e.drawn = false;
        CharCliMarkerInfo info{};
        if (!e.id || !e.visible || !CharCliMarkerGet(e.id, &info)) continue;
        CompassVec o{(info.x - c.x) * kWorldToDisc, (info.y - c.y) * kWorldToDisc};
        const float dist = std::sqrt(o.x * o.x + o.y * o.y);
        // Markers out of range are pulled back to the rim along their own direction. The division
        // cannot hit zero, as dist is greater than the radius here.
        if (dist > COMPASS_DISC_RADIUS) o = {o.x / dist * COMPASS_DISC_RADIUS, o.y / dist * COMPASS_DISC_RADIUS};
        e.alpha = CompassMarkerAlpha(dist, e.id == m->hovered);
        // An offset along d comes out as (0, 1), straight up, and one at the centre lands on 0.5
        // of each side.
        e.at = {(o.x * d.y - o.y * d.x + 0.5f) * w, (o.x * d.x + o.y * d.y + 0.5f) * h + m->rect.y0};
        e.drawn = true;
        const uint32_t atlas = e.cell / kCellsPerAtlas;
        if (atlas >= m->atlases.size()) continue;
        // For cell 6 this gives u from 0.5 to 0.75 and v from 0.25 to 0.5.
        const float u0 = float((e.cell & 3) * kIconSide) / kAtlasSide, u1 = u0 + float(kIconSide) / kAtlasSide;
        const float v0 = float(((e.cell >> 2) & 3) * kIconSide) / kAtlasSide, v1 = v0 + float(kIconSide) / kAtlasSide;
        const uint32_t colour = e.alpha << 24 | 0xFFFFFFu;
        std::vector<Vertex>& v = m->atlases[atlas].vertices;
        // The corner order must match the index pattern of FillDynaset. The larger y takes v0,
        // because texture rows run down while the frame's y runs up.
        v.push_back({e.at.x - half, e.at.y + half, 0, colour, u0, v0});
        v.push_back({e.at.x + half, e.at.y + half, 0, colour, u1, v0});
        v.push_back({e.at.x - half, e.at.y - half, 0, colour, u0, v1});
        v.push_back({e.at.x + half, e.at.y - half, 0, colour, u1, v1});
    }
    for (CompassMarker::Atlas& a : m->atlases) {
        // Atlases without vertices are refilled too; otherwise quads from the previous update
        // would stay.
        if (a.dynaset) FillDynaset(a.dynaset, a.vertices);
        a.vertices.clear();
    }
}

// Adds the atlases that exist at the time of the call. One opened later by CompassMarkerSet is not
// in the frame until this runs again.
void CompassMarkerAddContent(CompassMarker* m, FrameId frame) {
    if (!m) return;
    for (const CompassMarker::Atlas& a : m->atlases)
        if (a.model) FrameAddModels(frame, 1, &a.model, 9);
}

// Finds the visible marker closest to p in frame coordinates, as placed by the last update that
// drew it. The limit is a squared fraction of the height: its root is 0.046875, or 12 units at a
// height of 256. On equal distances the earlier entry wins, and at is written only on a hit.
uint32_t CompassMarkerHitTest(const CompassMarker* m, CompassVec p, CompassVec* at) {
    if (!m) return 0;
    const float h = m->rect.Height();
    uint32_t best = 0;
    float    bestD = 0.002197265625f;
    CompassVec bestAt{};
    for (const CompassMarker::Entry& e : m->entries) {
        CharCliMarkerInfo info{};
        if (!e.id || !e.visible || !IsSet(e.at.x) || !CharCliMarkerGet(e.id, &info)) continue;
        const float dx = p.x - e.at.x, dy = p.y - e.at.y, d = (dx * dx + dy * dy) / (h * h);
        if (d < bestD) best = e.id, bestD = d, bestAt = e.at;
    }
    if (best && at) *at = bestAt;
    return best;
}

// Takes a world position and reads the markers' current records, so unlike CompassMarkerHitTest it
// needs no update beforehand and does not depend on the rect.
uint32_t CompassMarkerNearestTo(const CompassMarker* m, CompassVec p) {
    if (!m) return 0;
    uint32_t best = 0;
    float    bestD = 0.0021972656f;
    for (const CompassMarker::Entry& e : m->entries) {
        CharCliMarkerInfo info{};
        if (!e.id || !e.visible || !CharCliMarkerGet(e.id, &info)) continue;
        const float dx = (p.x - info.x) * kWorldToDisc, dy = (p.y - info.y) * kWorldToDisc, d = dx * dx + dy * dy;
        if (d <= bestD) best = e.id, bestD = d;  // on equal values the later entry wins
    }
    return best;
}

// Takes effect at the next update, which draws this marker fully opaque. As drawn markers have a
// non-zero id, 0 means none.
void CompassMarkerSetHovered(CompassMarker* m, uint32_t marker) {
    if (m) m->hovered = marker;
}

std::vector<CompassMarkerDrawn> CompassMarkerDrawnList(const CompassMarker* m) {
    std::vector<CompassMarkerDrawn> out;
    for (const CompassMarker::Entry& e : m->entries)
        if (e.drawn) out.push_back({e.id, e.at, e.alpha});
    return out;
}

// ---------------------------------------------------------------- targets
const CompassDotKind COMPASS_DOT_KINDS[7] = {
    {0xFC0008, 1}, {0x140900, 1}, {0x40001, 1}, {0x1F8D0, 2}, {0x1F808, 0}, {0x5F900, 0}, {0x801, 0},
};

struct CompassTarget {
    std::vector<CompassDot> dots;
    Handle      dotDynaset = nullptr, dotModel = nullptr;
    FrameId     frame = 0;
    CompassVec  centre{0, 0}, orientation{0, 1}, heading{0, 1};
    uint32_t    quest = 0xFFFFFFFFu;
    // Infinity in both coordinates means there is nothing to show; one set coordinate is enough
    // for the marker to appear.
    CompassVec  questPoint{kUnset, kUnset};
    Handle      questModel = nullptr;
    // Radians, kept from 0 up to a full turn; drives both the spin and the pulsing of the quest
    // marker.
    float       phase = 0;
    CompassRect rect{};
    uint32_t    highlighted = 0;
    Handle      ring = nullptr, arrow = nullptr;
    bool        ringShown = false, arrowShown = false, questShown = false, questOnRim = false;
    CompassVec  ringAt{}, questAt{};
};

Handle CompassTargetBuildQuad(uint32_t textureFile) {
    Handle m = CompassMaterial(textureFile, 32, 4, 2458, COMPASS_MATERIAL_FLAGS, 11);
    Handle q = CompassQuad(-0.5f, -0.5f, 0.5f, 0.5f, m);
    if (m) HandleClose(m);
    return q;
}

namespace {
void Show(Handle model, bool on) {
    if (model) GrModelSetVisible(model, on ? 1 : 0);
}

// The texture stack is pushed and popped around the change, so what others left on it survives.
void TexTransform(Handle model, float du, float su, float sv) {
    if (!model) return;
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransScaleTranslate(GR_STACK_TEXTURE, Vec3{su, sv, 1}, Vec3{0, 0, 0});
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{du, 0, 0});
    GrModelSetTexTransform(model, 0);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

uint32_t RadarColour(uint32_t agent) {
    if (!AvCharFind(agent)) return 0xFF00FF00u;  // a view of another kind: the living colour
    uint32_t colour = 0;
    return *AvCharGetNameColour(&colour, agent, 1);
}

Handle ArrowModel(bool observer) {
    const uint32_t file = observer ? kArrowObserverTexture : kArrowTexture;
    Handle material = CompassMaterial(file, 16, 7, 402, COMPASS_MATERIAL_FLAGS, 0);
    if (!material) return nullptr;
    const float t0 = 0.015625f, t1 = 0.984375f;
    // The quad is 32 x 32 but reaches from -11.5 to 20.5 in y, so the origin it turns about lies
    // 4.5 units behind its middle.
    struct V {
        float x, y, z, u, v;
    } v[4] = {{-16, 20.5f, 0, t0, t0}, {16, 20.5f, 0, t1, t0}, {-16, -11.5f, 0, t0, t1}, {16, -11.5f, 0, t1, t1}};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    Handle g = GrGeosetCreate(4, 0x101, v, 6, idx, 0);
    Handle model = g ? GrModelCreate(1, &g, &material, nullptr, nullptr) : nullptr;
    if (g) HandleClose(g);
    HandleClose(material);
    if (model) {
        GrModelSetTag(model, FRAME_MODEL_TAG);
        GrModelSetLayer(model, FRAME_MODEL_LAYER);
    }
    return model;
}

// Child 0 of the frame is taken to be the highlight, so no other child may use that id.
void DestroyHighlight(CompassTarget* t) {
    if (const FrameId h = FrameGetChild(t->frame, 0)) FrameDestroy(h);
}
}  // namespace

CompassTarget* CompassTargetCreate(FrameId frame, const CompassRect& rect) {
    auto* t = new CompassTarget;
    t->frame = frame;
    t->rect = rect;
    t->dotDynaset = GrDynasetCreate(kDotFvf, 0);
    if (Handle m = CompassMaterial(kDotTexture, 32, 7, 482, COMPASS_MATERIAL_FLAGS, 10)) {
        t->dotModel = DynasetModel(t->dotDynaset, m);
        HandleClose(m);
    }
    if (Handle m = CompassMaterial(kQuestTexture, 16, 7, 2458, COMPASS_MATERIAL_FLAGS, 11)) {
        t->questModel = CompassQuad(-0.5f, -0.5f, 0.5f, 0.5f, m);
        HandleClose(m);
    }
    t->ring = CompassTargetBuildQuad(kRingTexture);
    CompassColor(t->ring, 0xFFFFFF00u);
    t->arrow = ArrowModel(MsCliIsObserving() != 0);
    Show(t->ring, false);
    Show(t->arrow, false);
    uint32_t quest = 0, point[4] = {};
    if (CharCliQuestGetActive(&quest, point, nullptr)) {
        // The words carry the bit patterns of floats, so they are reinterpreted, not converted.
        const float* p = reinterpret_cast<const float*>(point);
        // Passing false restores the marker for a quest that was already active without highlight
        // or sound.
        if (IsSet(p[0]) || IsSet(p[1])) CompassTargetShowQuest(t, quest, {p[0], p[1]}, false);
        else CompassTargetHideQuest(t);
    } else {
        CompassTargetHideQuest(t);
    }
    return t;
}

void CompassTargetDestroy(CompassTarget* t) {
    if (!t) return;
    for (Handle* h : {&t->dotModel, &t->dotDynaset, &t->questModel, &t->ring, &t->arrow}) CompassRelease(h);
    delete t;
}

void CompassTargetSetRect(CompassTarget* t, const CompassRect& rect) {
    if (t) t->rect = rect;
}

void CompassTargetAddContent(CompassTarget* t, FrameId frame) {
    if (!t) return;
    if (t->dotModel) FrameAddModels(frame, 1, &t->dotModel, 4);
    if (t->questModel) FrameAddModels(frame, 1, &t->questModel, 8);
    if (t->ring) FrameAddModels(frame, 1, &t->ring, 4);
    if (t->arrow) FrameAddModels(frame, 1, &t->arrow, 8);
}

// Does not test t, so callers must. A new quest also gets a highlight frame and a sound, and a
// highlight still running is removed first so that just one exists.
void CompassTargetShowQuest(CompassTarget* t, uint32_t quest, CompassVec point, bool isNew) {
    t->quest = quest;
    t->questPoint = point;
    Show(t->questModel, true);
    if (!isNew) return;
    DestroyHighlight(t);
    // Static because the frame gets its address, which must stay valid after this function
    // returns.
    static const float kSize = 65.0f;
    const FrameId h = FrameCreate(t->frame, 0, 0, CompassQuestEffectProc, reinterpret_cast<uintptr_t>(&kSize), nullptr);
    if (h) {
        FrameSetLayer(h, 1);
        FrameSetRect(h, {0, 0}, {65, 65});
    }
    char16_t name[4];
    FileNameFromId(kQuestSound, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// Clearing the point is what keeps the next update from showing the marker again.
void CompassTargetHideQuest(CompassTarget* t) {
    if (!t) return;
    t->questPoint = {kUnset, kUnset};
    Show(t->questModel, false);
    t->questShown = false;
    DestroyHighlight(t);
}

uint32_t CompassTargetShownQuest(const CompassTarget* t) { return t ? t->quest : 0xFFFFFFFFu; }

void CompassTargetQuestNotice(CompassTarget* t, uint32_t quest, const float point[2]) {
    if (!t) return;
    uint32_t active = 0;
    // While a quest is active, notices about other quests are ignored; with none active, any
    // notice is accepted.
    if (CharCliQuestGetActive(&active, nullptr, nullptr) && active != quest) return;
    if (IsSet(point[0]) || IsSet(point[1])) CompassTargetShowQuest(t, quest, {point[0], point[1]}, true);
    else CompassTargetHideQuest(t);
}

void CompassTargetUpdate(CompassTarget* t, CompassVec c, CompassVec d, CompassVec heading, float elapsed) {
    if (!t) return;
    const bool observing = MsCliIsObserving() != 0;
    const bool northUp = PrGetFlag(kNorthUpFlag) != 0;
    const uint32_t focus = CompassFollowedAgent();
    t->highlighted = observing ? focus : AvGetTargetOrCandidate();
    t->centre = c, t->orientation = d, t->heading = heading;
    // The ring is hidden first and comes back only if the highlighted agent gets a dot in this
    // update.
    t->ringShown = false;
    Show(t->ring, false);
    t->dots.clear();
    const float w = t->rect.Width(), h = t->rect.Height(), y0 = t->rect.y0;
    Array<uint32_t> agents{64};
    for (const CompassDotKind& kind : COMPASS_DOT_KINDS) {
        // One buffer serves all the kinds, so its count is reset before each query.
        agents.count = 0;
        AvFindAgents(kind.query, &agents);
        for (uint32_t i = 0; i < agents.count; ++i) {
            const uint32_t agent = agents.data[i];
            // In north-up mode the followed agent is drawn as the arrow further down instead of a
            // dot.
            if (northUp && agent == focus) continue;
            float ax = 0, ay = 0;
            AgGetAgentPosition2d(agent, &ax, &ay);
            const float ox = (ax - c.x) / COMPASS_SIDE_WORLD, oy = (ay - c.y) / COMPASS_SIDE_WORLD;
            // Agents beyond the disc are dropped, whereas markers are moved to the rim.
            if (ox * ox + oy * oy > COMPASS_DISC_RADIUS_SQ) continue;
            // The stored position leaves out the rect's y0, which is added when the quads are
            // built.
            const CompassVec at{(ox * d.y - oy * d.x + 0.5f) * w, (ox * d.x + oy * d.y + 0.5f) * h};
            uint32_t colour = RadarColour(agent);
            // Halves each colour channel and keeps alpha; the mask drops the bit shifted in from
            // the neighbouring channel. 0xFF00FF00 becomes 0xFF007F00.
            if (kind.drawFlag == 1) colour = (colour & 0xFF000000u) | ((colour >> 1) & 0x7F7F7Fu);
            t->dots.push_back({agent, at, colour, kind.drawFlag});
        }
    }
    ArrayDestroy(&agents);
    // Half the side of a dot: for a rect of 256 it is 6, so dots are 12 wide.
    const float m = std::min(w, h) * 0.0234375f;
    std::vector<Vertex> v;
    v.reserve(4 * t->dots.size());
    for (const CompassDot& dot : t->dots) {
        // The dot texture has two pictures side by side; drawFlag 2 takes the right half.
        const float e = dot.drawFlag == 2 ? 0.5f : 0.0f;
        const float x = dot.at.x, y = dot.at.y + y0;
        v.push_back({x - m, y + m, 0, dot.colour, e, 0});
        v.push_back({x + m, y + m, 0, dot.colour, e + 0.5f, 0});
        v.push_back({x - m, y - m, 0, dot.colour, e, 0.484375f});
        v.push_back({x + m, y - m, 0, dot.colour, e + 0.5f, 0.484375f});
        // The second test keeps agent 0 from matching when nothing is highlighted. If the agent
        // has several dots, the last one places the ring.
        if (dot.agent == t->highlighted && t->highlighted) {
            t->ringShown = true;
            t->ringAt = {x, y};
            CompassPlace(t->frame, t->ring, x, y, 3 * m);
            TexTransform(t->ring, e, 0.5f, 0.5f);
            Show(t->ring, true);
        }
    }
    if (t->dotDynaset) FillDynaset(t->dotDynaset, v);

    // The player's arrow, north up only.
    t->arrowShown = northUp && focus && AvIsAgentValid(focus);
    Show(t->arrow, t->arrowShown);
    if (t->arrowShown && t->arrow) {
        float ax = 0, ay = 0;
        AgGetAgentPosition2d(focus, &ax, &ay);
        const float ox = (ax - c.x) / COMPASS_SIDE_WORLD, oy = (ay - c.y) / COMPASS_SIDE_WORLD;
        const float x = (ox * d.y - oy * d.x + 0.5f) * w, y = (ox * d.x + oy * d.y + 0.5f) * h + y0;
        // Turned with the heading, then scaled: rows (hy, hx, 0), (-hx, hy, 0).
        const float k = std::min(w, h) * 0.00234375f;
        const float rows[3][4] = {{heading.y * k, heading.x * k, 0, x}, {-heading.x * k, heading.y * k, 0, y},
                                  {0, 0, k, 0}};
        CompassPlaceRows(t->frame, t->arrow, rows);
    }

    // The quest marker, or its arrow on the rim.
    t->questShown = IsSet(t->questPoint.x) || IsSet(t->questPoint.y);
    // Leaves before the phase moves on, so the animation stands still while no quest is shown.
    if (!t->questShown) return;
    // An eighth of pi per unit of elapsed, so a full turn takes 16 units.
    t->phase -= elapsed * 0.3926991f;
    t->phase = std::fmod(t->phase, kTwoPi);
    // fmod keeps the sign of a negative phase, so -0.1 is brought back as about 6.18. The pulses
    // use whole multiples of the phase and show no jump at the wrap.
    if (t->phase < 0) t->phase += kTwoPi;
    CompassVec q{(t->questPoint.x - c.x) / COMPASS_SIDE_WORLD, (t->questPoint.y - c.y) / COMPASS_SIDE_WORLD};
    // Measured after turning by d, as an angle from the right-hand direction, so it matches what
    // is on screen.
    const float bearing = std::atan2(q.x * d.x + q.y * d.y, q.x * d.y - q.y * d.x);
    const float q2 = q.x * q.x + q.y * q.y, len = std::sqrt(q2);
    float size, angle;
    uint32_t alpha = 255;
    t->questOnRim = q2 > COMPASS_DISC_RADIUS_SQ;
    // Outside the disc the texture's other half is drawn on the rim, turned to the bearing and
    // pulsing between 1.4 and 1.6. Inside, the marker spins with the phase and pulses between 0.8
    // and 1.2. Dividing by len is possible here because it exceeds the radius.
    if (t->questOnRim) {
        TexTransform(t->questModel, 0.5f, 0.5f, 1);
        q = {q.x / len * COMPASS_DISC_RADIUS, q.y / len * COMPASS_DISC_RADIUS};
        size = 1.5f + 0.1f * std::sin(12 * t->phase);
        angle = bearing;
    } else {
        TexTransform(t->questModel, 0, 0.5f, 1);
        // Fades the marker out near the centre: 0.05 gives 125, and the factor reaches 255 right
        // at the limit.
        if (len < 0.1015625f) alpha = uint32_t(std::floor(len * 2510.7693f));
        size = 1 + 0.2f * std::sin(8 * t->phase);
        angle = bearing + t->phase;
    }
    CompassColor(t->questModel, alpha << 24 | 0xFFFFFFu);
    const float S = std::min(w, h);
    t->questAt = {(q.x * d.y - q.y * d.x + 0.5f) * S, (q.x * d.x + q.y * d.y + 0.5f) * S + y0};
    CompassPlace(t->frame, t->questModel, t->questAt.x, t->questAt.y, S * size * 0.0625f, angle);
    // 32.5 is half of the highlight's side of 65, which keeps it centred on the marker.
    if (const FrameId hl = FrameGetChild(t->frame, 0)) FrameSetPos(hl, {t->questAt.x - 32.5f, t->questAt.y - 32.5f});
}

const std::vector<CompassDot>& CompassTargetDots(const CompassTarget* t) { return t->dots; }
// The position is written even when the ring is hidden; it is then the last place the ring was
// drawn.
bool CompassTargetRingShown(const CompassTarget* t, CompassVec* at) {
    if (at) *at = t->ringAt;
    return t->ringShown;
}
bool CompassTargetArrowShown(const CompassTarget* t) { return t->arrowShown; }
// When this returns false, both outputs still hold the values from the last update that drew the
// marker.
bool CompassTargetQuestShown(const CompassTarget* t, CompassVec* at, bool* onRim) {
    if (at) *at = t->questAt;
    if (onRim) *onRim = t->questOnRim;
    return t->questShown;
}
