/*
 * Draws markers, hero flags and agent dots over the map. In all three layers game positions go
 * through GameToMap into map units, y is negated for the drawing plane, and sizes are divided by
 * the view's scale so that pictures keep their pixel size at every zoom. Marker changes arrive
 * through notifications, which only mark atlases dirty; the next Update rebuilds the geometry that
 * Render draws. Flags are placed as soon as they are set and ask the marker layer whether they
 * stand on a visible marker. Agents are collected anew in each Update, and clicks and hovering
 * search the list the last one left.
 */
#include "Ui/Map/GmMapMarkers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Compass/CompassMarker.h"
#include "Ui/Map/GmMapHelpers.h"

namespace {

constexpr uint32_t kNotifyAll = 0x1000008D, kNotifyOne = 0x1000008E;
constexpr uint32_t kNotifyHeroFlag = 0x1000009D, kNotifyAllFlag = 0x1000009E;
constexpr uint32_t kFvf = 265;
constexpr uint32_t kSlotGrowth = 21;
constexpr float    kInf = std::numeric_limits<float>::infinity();
// Markers' records: a the team (0 none), b the flags (bit 0 always shown),
// c the icon file.
constexpr uint32_t kAlwaysShown = 1;

struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
// The vertices go to the engine as raw memory described by kFvf, so fields, order and size must
// change together with that number.
static_assert(sizeof(Vertex) == 24, "vertex format 265");

float Zoom(const CMapView* v) { return GmMapViewGetScale(v); }

GmMapPoint GameToMap(const CMapView* v, float gx, float gy) {
    uint32_t r[4];
    for (int i = 0; i < 4; ++i) r[i] = uint32_t(v->mapRect[i]);
    return GmMapWorldToMap(r, gx, gy);
}

HGrMaterial OneStage(HGrTexture t, int32_t op, uint32_t arg) {
    return GrMaterialCreate(1, &t, &op, &arg, nullptr, nullptr, 0x3E0, 0);
}

// Clearing the handle makes a second call harmless, and lets callers test the member for null
// afterwards.
void Release(Handle& h) {
    if (h) HandleClose(h);
    h = nullptr;
}

// The flag sheet's or the focus ring's single quad model.
HGrModel FileQuad(uint32_t file, int32_t op, uint32_t arg, const float rect[4]) {
    char16_t name[4];
    FileNameFromId(file, name);
    const HGrTexture  t = GrTextureCreateFromFile(name, 16);
    // Without the file's texture the quad is still built, with a null material. The texture and
    // material handles are closed here, so the caller has only the model to release.
    const HGrMaterial m = t ? OneStage(t, op, arg) : nullptr;
    if (t) HandleClose(t);
    const HGrModel model = GrBuildQuadModel(rect, 0, 0, m);
    if (m) HandleClose(m);
    if (model) {
        GrModelSetLayer(model, 6);
        // Hidden until PlaceFocus or SetFlag decides that it has a place to stand.
        GrModelSetVisible(model, 0);
    }
    return model;
}

}  // namespace

bool GmMapIsExplored(GmMapPoint p) {
    uint32_t width = 0, height = 0;
    CharCliGetExploredMapInfo(&width, &height);
    if (width == 0) return true;
    if (!(p.x >= 0 && p.y >= 0)) return false;  // NaN too
    // The cell is computed and range-checked in double, because converting a float too large for
    // the integer type is undefined.
    const double cx = std::floor(double(p.x) / 32), cy = std::floor(double(p.y) / 32);
    if (cx >= width || cy >= height) return false;
    // One bit per cell, row by row. With a width of 40 the point (100, 70) lies in cell (3, 2),
    // index 83, which is bit 19 of word 2.
    const uint64_t index = uint64_t(cx) + uint64_t(cy) * width;
    const std::vector<uint32_t>& bits = CharCliGetExploredMapBits();
    if (index / 32 >= bits.size()) return false;
    return (bits[index / 32] >> (index & 31)) & 1;
}

// ------------------------------------------------------------ server markers
CMapMarkerLayer::CMapMarkerLayer(CMapView* view, FrameId frame) : CMapLayer(view), frame_(frame) {
    // A quad of side 1; PlaceFocus scales it to its size in pixels.
    const float unit[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    focus_ = FileQuad(GM_MAP_MARKER_FOCUS_FILE, 4, 0, unit);
    // Picks up the markers that exist before the layer does; later ones come through OnNotify.
    uint32_t          cursor = 0;
    CharCliMarkerInfo info{};
    while (CharCliMarkerEnum(&cursor, &info)) Refresh(info.id);
}

CMapMarkerLayer::~CMapMarkerLayer() {
    Release(model_);
    Release(focus_);
    // MapMarkerAtlas holds plain handles and has no destructor, so the vector alone would not
    // close them.
    for (MapMarkerAtlas& a : atlases_) {
        Release(a.geoset);
        Release(a.material);
        Release(a.texture);
    }
}

// slots_ is indexed by marker id, while s.slot is a running number handed out when a marker is
// first seen. The marker keeps that number, and with it its atlas cell, even while hidden; numbers
// are not reused. The 17th marker seen gets slot 16, which is cell 0 of atlas 1.
void CMapMarkerLayer::Refresh(uint32_t id) {
    // Id 0 stands for an unused slot, and the upper limit bounds the growth of slots_.
    if (id == 0 || id > CHARCLI_MAX_MARKER) return;
    if (slots_.size() < size_t(id) + 1) {
        // Rounds the needed size, id + 1, up to a multiple of 21: id 20 reserves 21 entries, id 21
        // reserves 42.
        if (slots_.capacity() < size_t(id) + 1) slots_.reserve((size_t(id) + kSlotGrowth) / kSlotGrowth * kSlotGrowth);
        slots_.resize(size_t(id) + 1);
    }
    MapMarkerSlot&    s = slots_[id];
    CharCliMarkerInfo info{};
    if (!CharCliMarkerGet(id, &info)) {
        // A marker without a record is only hidden. Its quad stays in the geometry, and the atlas
        // needs rebuilding only if the marker was showing.
        if (s.marker && s.visible) {
            s.visible = false;
            atlases_[s.slot / GM_MAP_MARKER_PER_ATLAS].dirty = true;
        }
        return;
    }
    s.game[0] = info.x;
    s.game[1] = info.y;
    s.point = GameToMap(view_, info.x, info.y);
    // Needs s.point from the line above. The explored test comes last and decides only when
    // neither the marker's flag nor the compass setting shows it.
    const bool visible = (info.b & kAlwaysShown) || CompassMarkersEnabled() || GmMapIsExplored(s.point);
    if (!s.marker) {
        s.marker = id;
        s.slot = slotCount_;
        // Slots are numbered without gaps, so 0, 16, 32 and so on each open a new atlas, and slot
        // / 16 is then a valid index. An atlas is added even if its texture fails, since skipping
        // it would shift the later ones. The model has one part per atlas, hence the full rebuild.
        if (slotCount_ % GM_MAP_MARKER_PER_ATLAS == 0) {
            MapMarkerAtlas a;
            a.texture = GrTextureCreateEmpty(IMG_FMT_ARGB8888, ImgSize{GM_MAP_MARKER_ATLAS_SIDE, GM_MAP_MARKER_ATLAS_SIDE},
                                             0, 112);
            if (a.texture) a.material = OneStage(a.texture, 7, 66);
            atlases_.push_back(a);
            rebuild_ = true;
        }
        ++slotCount_;
        s.visible = visible;
        atlases_[s.slot / GM_MAP_MARKER_PER_ATLAS].dirty = true;
    } else if (s.visible != visible) {
        s.visible = visible;
        atlases_[s.slot / GM_MAP_MARKER_PER_ATLAS].dirty = true;
    } else {
        // The point may have moved.
        atlases_[s.slot / GM_MAP_MARKER_PER_ATLAS].dirty = true;
    }
    // Taken only now, because the push_back above may move the atlases and leave an earlier
    // reference dangling.
    const MapMarkerAtlas& a = atlases_[s.slot / GM_MAP_MARKER_PER_ATLAS];
    // Without an icon the marker keeps its slot and its quad; only the cell's pixels stay as they
    // are.
    if (!a.texture || !info.c) return;
    char16_t name[4];
    FileNameFromId(info.c, name);
    const HGrTexture icon = GrTextureCreateFromFile(name, 112);
    if (!icon) return;
    // The tint is applied to the loaded icon before copying, so the other cells of the shared
    // atlas are not affected.
    if (info.a != 0)
        if (const ConstColorTint* t = ConstColorGetTeamTint(info.a))
            GrTextureAdjustColors(icon, t->brightness, t->contrast, t->hue, t->saturation, t->value);
    // Slot 22 is cell 6 of atlas 1, column 2 and row 1, so its icon goes to pixel (64, 32).
    // Rebuild derives the texture coordinates by the same rule, and the two must stay in step.
    const uint32_t cell = s.slot % GM_MAP_MARKER_PER_ATLAS;
    GrTextureBlt(a.texture, ImgPoint{(cell & 3) * GM_MAP_MARKER_ICON, ((cell >> 2) & 3) * GM_MAP_MARKER_ICON}, icon, 0);
    HandleClose(icon);
}

// Works on two levels: a dirty atlas gets a new geoset put into the existing model, while rebuild_
// renews every geoset and then the model, because the number of parts has changed.
void CMapMarkerLayer::Rebuild() {
    bool any = rebuild_;
    for (const MapMarkerAtlas& a : atlases_) any = any || a.dirty;
    if (!any) return;
    // Half of a 32 pixel icon in map units: at zoom 2 it is 8.
    const float half = 16 / Zoom(view_);
    std::vector<std::vector<Vertex>> vertices(atlases_.size());
    for (const MapMarkerSlot& s : slots_) {
        // Entry 0 and ids not yet seen are gaps in slots_. Quads follow in id order, not cell
        // order, which is harmless as each carries its own texture coordinates.
        if (!s.marker) continue;
        const uint32_t cell = s.slot % GM_MAP_MARKER_PER_ATLAS;
        const float    u0 = float((cell & 3) * GM_MAP_MARKER_ICON) / float(GM_MAP_MARKER_ATLAS_SIDE);
        const float    v0 = float(((cell >> 2) & 3) * GM_MAP_MARKER_ICON) / float(GM_MAP_MARKER_ATLAS_SIDE);
        const float    u1 = u0 + 0.25f, v1 = v0 + 0.25f;
        // A hidden marker keeps its quad with alpha 0, so an atlas whose markers are all hidden
        // still has a geoset to give the model.
        const uint32_t colour = s.visible ? 0xFFFFFFFFu : 0x00FFFFFFu;
        const float    x = s.point.x, y = -s.point.y;
        auto&          q = vertices[s.slot / GM_MAP_MARKER_PER_ATLAS];
        q.push_back({x - half, y + half, 0, colour, u0, v0});
        q.push_back({x + half, y + half, 0, colour, u1, v0});
        q.push_back({x - half, y - half, 0, colour, u0, v1});
        q.push_back({x + half, y - half, 0, colour, u1, v1});
    }
    for (size_t i = 0; i < atlases_.size(); ++i) {
        MapMarkerAtlas& a = atlases_[i];
        if (!a.dirty && !rebuild_) continue;
        const auto&           q = vertices[i];
        std::vector<uint16_t> indices;
        for (uint16_t k = 0; k < q.size() / 4; ++k)
            for (uint16_t j : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(k * 4 + j));
        const HGrGeoset g = q.empty() ? nullptr
                                      : GrGeosetCreate(uint32_t(q.size()), kFvf, q.data(), uint32_t(indices.size()),
                                                       indices.data(), 0);
        // The model receives the new geoset before the old handle is closed. During a full rebuild
        // this is skipped, as the model is about to be replaced.
        if (!rebuild_ && model_ && g) GrModelSetGeoset(model_, uint32_t(i), g);
        Release(a.geoset);
        a.geoset = g;
        a.dirty = false;
    }
    if (rebuild_) {
        Release(model_);
        std::vector<HGrGeoset>   geosets;
        std::vector<HGrMaterial> materials;
        bool                     complete = true;
        for (const MapMarkerAtlas& a : atlases_) {
            geosets.push_back(a.geoset);
            materials.push_back(a.material);
            complete = complete && a.geoset;
        }
        // The model needs a geoset for each part; if one is missing, model_ stays null and Render
        // leaves the markers out.
        if (complete && !geosets.empty())
            model_ = GrModelCreate(uint32_t(geosets.size()), geosets.data(), materials.data(), nullptr, nullptr);
        if (model_) GrModelSetLayer(model_, 6);
        rebuild_ = false;
    }
}

void CMapMarkerLayer::PlaceFocus() {
    if (!focus_) return;
    const uint32_t id = AvGetFocusMarker();
    // Tests that the marker is known, not that it is visible, so the ring can also stand on a
    // hidden one. The bounds check covers a focus id that Refresh has not stored yet.
    focusShown_ = id && id < slots_.size() && slots_[id].marker;
    GrModelSetVisible(focus_, focusShown_);
    if (!focusShown_) return;
    const GmMapPoint p = slots_[id].point;
    GrTransIdentity(GR_STACK_MODEL);
    GrTransTranslate(GR_STACK_MODEL, Vec3{p.x, -p.y, 0});
    // The unit quad becomes 32 pixels wide, 16 map units at zoom 2. As Update calls this each
    // time, OnZoom need not handle the ring.
    GrTransScale(GR_STACK_MODEL, 32 / Zoom(view_));
    GrModelSetTransform(focus_, 0);
}

// However many notifications marked an atlas since the last update, its geometry is rebuilt once.
void CMapMarkerLayer::Update(float) {
    Rebuild();
    PlaceFocus();
}

// Distances are compared squared, in map units: at zoom 2 the 13 pixels are 6.5 units, so best
// starts at 42.25. The comparison is strict, so a point exactly at the limit misses and the lower
// id wins a tie.
uint32_t CMapMarkerLayer::Nearest(float nx, float ny) const {
    const GmMapPoint p = GmMapScreenToMap(view_, nx, ny);
    const float      reach = 13 / Zoom(view_);
    float            best = reach * reach;
    uint32_t         found = 0;
    for (const MapMarkerSlot& s : slots_) {
        if (!s.marker || !s.visible) continue;
        const float dx = s.point.x - p.x, dy = s.point.y - p.y, d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            found = s.marker;
        }
    }
    return found;
}

// Works in game units, so zoom has no effect, and reads slots_, which Refresh updates at once
// without waiting for Rebuild.
bool CMapMarkerLayer::VisibleNear(float gx, float gy) const {
    for (const MapMarkerSlot& s : slots_) {
        if (!s.marker || !s.visible) continue;
        const float dx = s.game[0] - gx, dy = s.game[1] - gy;
        if (dx * dx + dy * dy < 147456) return true;
    }
    return false;
}

uint32_t CMapMarkerLayer::OnClick(const FrameMouseRecord& m) {
    const uint32_t id = Nearest(m.x, m.y);
    if (!id) return 0;
    // The message is sent only while observing, but a hit returns 1 in either case.
    if (MsCliIsObserving()) CharCliSendMsg73(id);
    return 1;
}

void CMapMarkerLayer::OnHover(const FrameMouseRecord& m) {
    const uint32_t id = Nearest(m.x, m.y);
    // The tooltip is touched only when the marker under the pointer changes, not on every mouse
    // move.
    if (id == hovered_) return;
    hovered_ = id;
    CharCliMarkerInfo info{};
    // The order matters: info.text is read only once the record has been fetched.
    if (!id || !CharCliMarkerGet(id, &info) || !info.text || !info.text[0]) {
        FrameClearTooltip(frame_);
        return;
    }
    UiTipSetText(frame_, 0, info.text);
    // The pointer in the frame's pixels, 32 pixels off on both axes.
    const FramePoint at{(m.x + 1) / 2 * view_->viewport[0] + 32, (m.y + 1) / 2 * view_->viewport[1] + 32};
    // The formula takes m.x from -1 to 1 across the viewport: 0 in one 800 pixels wide gives 400 +
    // 32 = 432.
    FrameSetTooltipPlacement(frame_, 10, 10, at);
}

void CMapMarkerLayer::OnNotify(uint32_t code, uintptr_t data) {
    if (code == kNotifyOne) {
        Refresh(uint32_t(data));
    } else if (code == kNotifyAll) {
        // The second pass below may call Refresh while walking slots_, because an id already
        // stored there does not make the vector grow.
        uint32_t          cursor = 0;
        CharCliMarkerInfo info{};
        while (CharCliMarkerEnum(&cursor, &info)) Refresh(info.id);
        // Markers the client dropped are hidden.
        for (const MapMarkerSlot& s : slots_)
            if (s.marker && !CharCliMarkerGet(s.marker, &info)) Refresh(s.marker);
    }
}

// The quads' size in map units is fixed in their vertices, so a new scale needs new geosets. The
// parts stay the same, so rebuild_ is left alone.
void CMapMarkerLayer::OnZoom() {
    for (MapMarkerAtlas& a : atlases_) a.dirty = true;
}

void CMapMarkerLayer::Render() {
    GmMapWindowSetView(view_);
    HGrModel models[2];
    uint32_t n = 0;
    if (focus_ && focusShown_) models[n++] = focus_;
    if (model_) models[n++] = model_;
    if (!n) return;
    GrModelSetViewMulti(n, models);
    GrDeviceRender(nullptr, n, models, 0);
}

// ------------------------------------------------------------ hero flags
CMapFlagLayer::CMapFlagLayer(CMapView* view, const CMapMarkerLayer* markers) : CMapLayer(view), markers_(markers) {
    // In pixels, so Place scales by 1 / zoom, unlike the focus ring's unit quad.
    const float square[4] = {-16, -16, 16, 16};
    // Each flag has a model of its own, as each needs its own position and its own part of the
    // sheet.
    for (uint32_t i = 0; i < 4; ++i) {
        flags_[i] = FileQuad(GM_MAP_FLAG_FILE, 7, 402, square);
        point_[i][0] = point_[i][1] = kInf;
    }
    uint32_t server[4];
    // The first two words hold the bits of two floats; memcpy reinterprets them without breaking
    // aliasing rules.
    CharCliGetServerMapPoint(server);
    float p[2];
    std::memcpy(p, server, sizeof p);
    SetFlag(0, p);
    uint32_t cursor = 0;
    // Flags 1 to 3 follow the order of the active heroes. Once the enumeration ends, the remaining
    // flags get an infinite point and stay hidden. SetFlag asks markers_, so the marker layer must
    // exist before this one and outlive its use.
    for (uint32_t i = 1; i < 4; ++i) {
        const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor);
        const float              hp[2] = {h ? h->x : kInf, h ? h->y : kInf};
        SetFlag(i, hp);
    }
}

CMapFlagLayer::~CMapFlagLayer() {
    for (HGrModel& m : flags_) Release(m);
}

void CMapFlagLayer::SetFlag(uint32_t flag, const float p[2]) {
    if (flag >= 4) return;
    // The point is stored even when the flag's model is missing, so Point still reports it; shown_
    // then stays false.
    point_[flag][0] = p[0];
    point_[flag][1] = p[1];
    onMarker_[flag] = false;
    if (!flags_[flag]) return;
    // A flag counts as unset only when both coordinates are +infinity.
    const bool set = p[0] != kInf || p[1] != kInf;
    shown_[flag] = set;
    GrModelSetVisible(flags_[flag], set);
    if (!set) return;
    // Decided here and nowhere else: a marker that appears or disappears later affects the flag's
    // picture at the next SetFlag.
    onMarker_[flag] = markers_ && markers_->VisibleNear(p[0], p[1]);
    // The sheet holds the four flags side by side, standing on a marker in
    // the lower row.
    GrTransIdentity(GR_STACK_TEXTURE);
    // Flag 2 on a marker shows the part of the sheet that starts at (0.5, 0.5) and is 0.25 wide
    // and 0.5 high.
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{float(flag) * 0.25f, onMarker_[flag] ? 0.5f : 0.0f, 0});
    GrTransScale3(GR_STACK_TEXTURE, Vec3{0.25f, 0.5f, 1});
    GrModelSetTexTransform(flags_[flag], 0);
    Place(flag);
}

void CMapFlagLayer::Place(uint32_t flag) {
    // Also keeps the infinite point of an unset flag out of the transform.
    if (!flags_[flag] || !shown_[flag]) return;
    const GmMapPoint m = GameToMap(view_, point_[flag][0], point_[flag][1]);
    GrTransIdentity(GR_STACK_MODEL);
    GrTransTranslate(GR_STACK_MODEL, Vec3{m.x, -m.y, 0});
    GrTransScale(GR_STACK_MODEL, 1 / Zoom(view_));
    GrModelSetTransform(flags_[flag], 0);
}

void CMapFlagLayer::OnNotify(uint32_t code, uintptr_t data) {
    const auto* words = reinterpret_cast<const uint32_t*>(data);
    // For other codes data may be a plain number, as with a marker's id, so the words are read
    // only after the code has matched.
    if (!words) return;
    float p[2];
    if (code == kNotifyAllFlag) {
        std::memcpy(p, words, sizeof p);
        SetFlag(0, p);
    } else if (code == kNotifyHeroFlag) {
        // {hero agent, point}: the hero's place among the activated ones;
        // heroes past the third, or agents that are none of them, have no
        // flag.
        std::memcpy(p, words + 1, sizeof p);
        // Counting starts at 1 because flag 0 belongs to all heroes, and must follow the same
        // enumeration as the constructor to reach the same flag.
        uint32_t cursor = 0, index = 1;
        while (const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor)) {
            if (h->agent == words[0]) {
                if (index < 4) SetFlag(index, p);
                return;
            }
            ++index;
        }
    }
}

void CMapFlagLayer::OnZoom() {
    for (uint32_t i = 0; i < 4; ++i) Place(i);
}

void CMapFlagLayer::Render() {
    GmMapWindowSetView(view_);
    HGrModel models[4];
    uint32_t n = 0;
    for (uint32_t i = 0; i < 4; ++i)
        if (flags_[i] && shown_[i]) models[n++] = flags_[i];
    if (!n) return;
    GrModelSetViewMulti(n, models);
    GrDeviceRender(nullptr, n, models, 0);
}

// ------------------------------------------------------------ agents
namespace {
constexpr uint32_t kNotifyFocusAgent = 0x10000022, kNotifyAgentClick = 0x100000B0;
constexpr uint32_t kAgentDotFile = 50465, kAgentRingFile = 50466;
// Half a dot's side in pixels, and also the reach of a click in Nearest.
constexpr float    kAgentHalf = 7;

// The colour the agent's view gives its point; agents of other kinds of
// view take the living colour.
uint32_t PointColour(uint32_t agent) {
    if (!AvCharFind(agent)) return 0xFF00FF00u;
    uint32_t colour = 0;
    // The returned pointer is read within this statement, while the local it was given still
    // exists.
    return *AvCharGetNameColour(&colour, agent, 0);
}
}  // namespace

CMapAgentLayer::CMapAgentLayer(CMapView* view, FrameId frame) : CMapLayer(view), frame_(frame) {
    // Agents move all the time, so the model is built once over a dynamic set whose vertices and
    // indices each Update replaces.
    dynaset_ = GrDynasetCreate(kFvf, 0);
    char16_t name[4];
    FileNameFromId(kAgentDotFile, name);
    const HGrTexture t = GrTextureCreateFromFile(name, 32);
    if (t && dynaset_) {
        const int32_t     op = 7;
        const uint32_t    arg = 482;
        const HGrMaterial m = GrMaterialCreate(1, &t, &op, &arg, nullptr, nullptr, 0x3E0, 10);
        if (m) {
            model_ = GrModelCreate(1, &dynaset_, &m, nullptr, nullptr);
            HandleClose(m);
        }
        if (model_) GrModelSetLayer(model_, 6);
    }
    if (t) HandleClose(t);
    focus_ = CompassTargetBuildQuad(kAgentRingFile);
    if (focus_) {
        const uint32_t none = 0;
        GrModelSetColor(focus_, &none);
        GrModelSetVisible(focus_, 0);
    }
}

CMapAgentLayer::~CMapAgentLayer() {
    Release(focus_);
    Release(model_);
    Release(dynaset_);
}

void CMapAgentLayer::Update(float) {
    focusAgent_ = AvGetFocusAgent();
    // The ring is switched off first and comes back only if the focus agent turns up among the
    // dots below, so it does not linger when that agent is gone.
    focusShown_ = false;
    if (focus_) {
        const uint32_t none = 0;
        GrModelSetColor(focus_, &none);
        GrModelSetVisible(focus_, 0);
    }
    dots_.clear();
    Array<uint32_t> agents{64};
    for (const CompassDotKind& kind : COMPASS_DOT_KINDS) {
        // Emptied before each query, so that a pass handles only the agents of its own kind; the
        // storage is reused and freed after the loop.
        agents.count = 0;
        AvFindAgents(kind.query, &agents);
        for (uint32_t i = 0; i < agents.count; ++i) {
            const uint32_t agent = agents.data[i];
            float          x = 0, y = 0;
            AgGetAgentPosition2d(agent, &x, &y);
            uint32_t colour = PointColour(agent);
            // Halves red, green and blue and keeps alpha. The mask drops the bit each channel
            // shifts into its neighbour: 0xFF00FF00 becomes 0xFF007F00.
            if (kind.drawFlag == 1) colour = (colour & 0xFF000000u) | ((colour >> 1) & 0x7F7F7Fu);
            dots_.push_back({agent, GameToMap(view_, x, y), colour, kind.drawFlag});
        }
    }
    ArrayDestroy(&agents);
    const float           half = kAgentHalf / Zoom(view_);
    std::vector<Vertex>   v;
    std::vector<uint16_t> indices;
    float                 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const MapAgentDot& d : dots_) {
        // Indices are 16 bits wide, so drawing stops at 16383 dots. The rest stay in dots_ and can
        // still be found by Nearest.
        if (v.size() + 4 > 0xFFFF) break;
        // Style 2 takes the right half of the sheet, the others the left half.
        const float e = d.style == 2 ? 0.5f : 0.0f, x = d.point.x, y = -d.point.y;
        const uint16_t b = uint16_t(v.size());
        v.push_back({x - half, y + half, 0, d.colour, e, 0});
        v.push_back({x + half, y + half, 0, d.colour, e + 0.5f, 0});
        v.push_back({x - half, y - half, 0, d.colour, e, 0.484375f});
        v.push_back({x + half, y - half, 0, d.colour, e + 0.5f, 0.484375f});
        for (uint16_t k : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(b + k));
        // The bounds start from the first quad; growing them from zero would always include the
        // origin.
        if (b == 0) {
            lo[0] = x - half, lo[1] = y - half, hi[0] = x + half, hi[1] = y + half;
        } else {
            lo[0] = std::min(lo[0], x - half), lo[1] = std::min(lo[1], y - half);
            hi[0] = std::max(hi[0], x + half), hi[1] = std::max(hi[1], y + half);
        }
        // An id of 0 means no focus agent. The ring uses this dot's x and y, so it moves in step
        // with it.
        if (focus_ && d.agent == focusAgent_ && focusAgent_) {
            focusShown_ = true;
            GrTransIdentity(GR_STACK_MODEL);
            GrTransTranslate(GR_STACK_MODEL, Vec3{x, y, 0});
            GrTransScale(GR_STACK_MODEL, 3 * kAgentHalf / Zoom(view_));
            GrModelSetTransform(focus_, 0);
            GrTransIdentity(GR_STACK_TEXTURE);
            GrTransScaleTranslate(GR_STACK_TEXTURE, Vec3{0.5f, 0.5f, 1}, Vec3{0, 0, 0});
            // Shifts to the same half of the sheet that the dot uses.
            GrTransTranslate(GR_STACK_TEXTURE, Vec3{e, 0, 0});
            GrModelSetTexTransform(focus_, 0);
            const uint32_t yellow = 0xFFFFFF00u;
            GrModelSetColor(focus_, &yellow);
            GrModelSetVisible(focus_, 1);
        }
    }
    // Done even without any dots, so that the last update's geometry does not remain in the set.
    if (dynaset_) {
        GrDynasetSetVertices(dynaset_, uint32_t(v.size()), v.data(), lo, hi);
        GrDynasetSetIndices(dynaset_, uint32_t(indices.size()), indices.data());
    }
}

uint32_t CMapAgentLayer::Nearest(float nx, float ny) const {
    const GmMapPoint p = GmMapScreenToMap(view_, nx, ny);
    const float      reach = kAgentHalf / Zoom(view_);
    float            best = reach * reach;
    uint32_t         found = 0;
    for (const MapAgentDot& d : dots_) {
        const float dx = d.point.x - p.x, dy = d.point.y - p.y, d2 = dx * dx + dy * dy;
        // The list dates from the last Update and an agent may have gone since. Validity is asked
        // only for dots closer than the best so far.
        if (d2 < best && AvIsAgentValid(d.agent)) {
            best = d2;
            found = d.agent;
        }
    }
    return found;
}

uint32_t CMapAgentLayer::OnClick(const FrameMouseRecord& m) {
    const uint32_t agent = Nearest(m.x, m.y);
    if (!agent) return 0;
    // Set before the broadcast, so that a focus notification raised during it already finds the
    // flag.
    clicked_ = true;
    // This array lives only until OnClick returns, so receivers must not keep the pointer.
    const uint32_t words[2] = {m.doubleClick ? 3u : 6u, agent};
    FrameBroadcast(kNotifyAgentClick, reinterpret_cast<uintptr_t>(words), 0);
    return 1;
}

void CMapAgentLayer::OnHover(const FrameMouseRecord& m) {
    const uint32_t agent = Nearest(m.x, m.y);
    if (agent == hovered_) return;
    hovered_ = agent;
    // No agent and an agent without a name both end up clearing the tooltip.
    const CharCliText16* name = agent ? CharCliCharacterGetName(agent) : nullptr;
    if (!name || !name[0]) {
        FrameClearTooltip(frame_);
        return;
    }
    UiTipSetText(frame_, 0, name);
    const FramePoint at{(m.x + 1) / 2 * view_->viewport[0] + 32, (m.y + 1) / 2 * view_->viewport[1] + 32};
    FrameSetTooltipPlacement(frame_, 10, 10, at);
}

void CMapAgentLayer::OnNotify(uint32_t code, uintptr_t) {
    if (code != kNotifyFocusAgent) return;
    // The focus change a click on the map asked for does not move the view.
    if (clicked_) clicked_ = false;
    else GmMapViewSetCenter(view_, GmMapGetPlayerPos(view_), false);
}

void CMapAgentLayer::Render() {
    GmMapWindowSetView(view_);
    HGrModel models[2];
    uint32_t n = 0;
    // With no dots the model is left out, as its set is empty.
    if (model_ && !dots_.empty()) models[n++] = model_;
    if (focus_ && focusShown_) models[n++] = focus_;
    if (!n) return;
    GrModelSetViewMulti(n, models);
    GrDeviceRender(nullptr, n, models, 0);
}
