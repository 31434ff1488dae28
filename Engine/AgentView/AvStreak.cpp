#include "Engine/AgentView/AvStreak.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/Dx/DdiFvf.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr Fvf      kFormat = 265;  // position, colour, one texture set
constexpr float    kMaxDuration = 60.0f;
constexpr uint32_t kPlainColour = 0xFF4040C0u;
constexpr uint32_t kWriteAhead = 6;  // segments

struct Vertex {
    float    x, y, z;
    uint32_t colour;  // alpha in the top byte
    float    u, v;
};
static_assert(sizeof(Vertex) == 24 && DdiFvfSize(kFormat) == sizeof(Vertex));

struct Segment {
    Vec3     oldEdge[2], newEdge[2];
    uint32_t number = 0;
};
// What the fade pass reads and writes of a slot each frame, kept apart from
// the slot's edges so that the pass walks a few bytes a slot.
struct SegmentFade {
    uint8_t oldAlpha = 0, newAlpha = 0;
    bool    live = false;
};

class StreakRec : public HandleObject {
public:
    ~StreakRec() override;
    float                 age = 0;
    const ConstStreakDef* style = nullptr;
    uint8_t               alpha = 0;
    float                 rate = 0, fade = 0, fadeTime = 0;
    float                 fadeOwed = 0;  // the fraction of alpha not yet taken (frames shorter than one step)
    HModel                model = nullptr;
    HGrDynaset            dynaset = nullptr;
    HGrModel              grModel = nullptr;
    HGrMaterial           material = nullptr;
    uint32_t              count = 0;
    std::vector<Segment>  segments;  // the allocated slots
    std::vector<SegmentFade> fades;  // per slot
    int32_t               last = -1;
    Vec3                  edges[2][2]{};  // two samples back, the last sample
    bool                  sampled = false;
    float                 lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool                  inList = false;
    std::vector<uint32_t> freeSlots;
    uint32_t              firstLive = 0;  // no segment in a slot below it is live
    uint32_t              indexed = 0;  // the vertices the geometry's index list covers
    uint32_t              rgb = 0;      // the style's colour without its alpha
    const Vertex*         vertices = nullptr;  // where the last lock put the vertices (to fetch ahead only)
};

std::vector<StreakRec*> g_list;
// One material per style, made with the style's first streak: every streak
// of a style draws the same texture the same way.
HGrMaterial g_styleMaterials[12] = {};

StreakRec::~StreakRec() {
    if (grModel) HandleClose(grModel);
    if (dynaset) HandleClose(dynaset);
    if (material) HandleClose(material);
    if (model) ModelClose(model);
}

// The model's two streak points in the world: its link points lie about its
// origin, at its scale.
bool StreakPoints(HModel model, Vec3 out[2]) {
    if (!AvGetAttachPoints(model, AV_STREAK_POINT, 2, out)) return false;
    Vec3 at, forward, up;
    ModelGetPlacement(model, &at, &forward, &up);
    const float s = ModelGetScale(model);
    for (int i = 0; i < 2; ++i) out[i] = {at.x + s * out[i].x, at.y + s * out[i].y, at.z + s * out[i].z};
    return true;
}

HGrTexture StreakTexture(uint32_t file) {
    if (file && GrDeviceIsCreated() && FileHasDefaultArchive()) {
        char16_t name[4];
        FileNameFromId(file, name);
        return GrTextureCreateFromFile(name, 0x40);
    }
    return GrBuildColorTexture(kPlainColour, 0);
}

// The streak's bounds while its new segments are made: held apart from
// the record so that they stay in registers across the vertex writes,
// which could otherwise alias them.
struct Bounds {
    float lo[3], hi[3];
};

void Grow(Bounds& b, const Vec3& p) {
    b.lo[0] = std::min(b.lo[0], p.x), b.hi[0] = std::max(b.hi[0], p.x);
    b.lo[1] = std::min(b.lo[1], p.y), b.hi[1] = std::max(b.hi[1], p.y);
    b.lo[2] = std::min(b.lo[2], p.z), b.hi[2] = std::max(b.hi[2], p.z);
}

Vec3 Blend(const Vec3& p0, const Vec3& p1, const Vec3& p2, float t) {
    const float c = 0.75f * t * t - 0.25f * t * t * t;
    const float a = c - 0.5f * t, b = 1.0f - 2.0f * c, d = 0.5f * t + c;
    return {p0.x * a + p1.x * b + p2.x * d, p0.y * a + p1.y * b + p2.y * d, p0.z * a + p1.z * b + p2.z * d};
}

uint32_t Colour(const StreakRec* s, uint8_t alpha) { return uint32_t(alpha) << 24 | s->rgb; }

// Asks for the lines of the colours of `count` segments from `first` on,
// to be written. A segment's colours lie from byte 12 to byte 135 of its
// six vertices, so three fetches 64 bytes or less apart cover their lines.
// The segments may lie past the list's end: a fetch there does nothing.
void FetchColours(const Vertex* v, uint32_t first, uint32_t count) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(v);
    for (uint32_t i = first; i < first + count; ++i) {
        const uintptr_t at = base + uintptr_t(i) * 6 * sizeof(Vertex);
        __builtin_prefetch(reinterpret_cast<const void*>(at + 12));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 76));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 135));
    }
}

// A segment's two triangles: old edge, new edge (first point, second point).
void WriteSegment(const StreakRec* s, const Segment& g, const SegmentFade& f, Vertex* v) {
    const float  u0 = 0.1f * float(g.number), u1 = u0 + 0.1f;
    const Vertex a{g.oldEdge[0].x, g.oldEdge[0].y, g.oldEdge[0].z, Colour(s, f.oldAlpha), u0, 0};
    const Vertex b{g.oldEdge[1].x, g.oldEdge[1].y, g.oldEdge[1].z, Colour(s, f.oldAlpha), u0, 1};
    const Vertex c{g.newEdge[0].x, g.newEdge[0].y, g.newEdge[0].z, Colour(s, f.newAlpha), u1, 0};
    const Vertex d{g.newEdge[1].x, g.newEdge[1].y, g.newEdge[1].z, Colour(s, f.newAlpha), u1, 1};
    v[0] = a, v[1] = b, v[2] = c, v[3] = c, v[4] = b, v[5] = d;
}

void WriteColours(const StreakRec* s, uint8_t older, uint8_t newer, Vertex* v) {
    const uint32_t o = Colour(s, older), n = Colour(s, newer);
    v[0].colour = v[1].colour = v[4].colour = o;
    v[2].colour = v[3].colour = v[5].colour = n;
}

// The index list covers every vertex written so far: a segment's six
// vertices are listed in order.
void IndexUpTo(StreakRec* s, uint32_t n) {
    if (n <= s->indexed) return;
    uint16_t* idx = GrDynasetLockIndices(s->dynaset, n);
    for (uint32_t i = s->indexed; i < n; ++i) idx[i] = uint16_t(i);
    GrDynasetUnlockIndices(s->dynaset);
    s->indexed = n;
}

// Fades, grows and uploads one streak; false once it has finished.
bool Advance(StreakRec* s, float dt) {
    // The alpha a frame loses is whole; what rounding leaves over is owed to
    // the next frame, so short frames fade at the style's rate as well
    // (at 1 ms a frame style 1 would otherwise lose 0.32, rounded to nothing).
    const double owed = double(dt) * s->fade + double(s->fadeOwed);
    const int    lose = int(std::lround(owed));
    s->fadeOwed = float(owed - lose);
    // The geometry keeps its vertices between locks, so a frame writes only
    // what changed, in the same pass that changes it: the colours of the
    // faded segments here and the new segments in full as they are made.
    const uint32_t had = uint32_t(s->segments.size());
    Vertex*        v = had ? static_cast<Vertex*>(GrDynasetLockVertices(s->dynaset, had * 6)) : nullptr;
    bool           anyAlpha = false;
    // Segments fade alike and die oldest first: the slots below the oldest
    // live one need not be visited.
    uint32_t oldest = had;
    for (uint32_t i = s->firstLive; i < had; ++i) {
        SegmentFade& f = s->fades[i];
        if (!f.live) continue;
        // The colours lie 24 bytes apart over the whole vertex list: the
        // lines a few segments on are asked for ahead of their writes.
        if (lose > 0) FetchColours(v, i + kWriteAhead, 1);
        // Tested from locals: read back from the slot, the two byte stores
        // would stall the load of both.
        uint8_t older = f.oldAlpha, newer = f.newAlpha;
        if (lose > 0) {
            older = uint8_t(std::max(0, int(older) - lose));
            newer = uint8_t(std::max(0, int(newer) - lose));
            f.oldAlpha = older;
            f.newAlpha = newer;
            WriteColours(s, older, newer, v + size_t(i) * 6);
        }
        if (older == 0 && newer == 0) {
            f.live = false;
            s->freeSlots.push_back(i);
            if (s->last == int32_t(i)) s->last = -1;
        } else {
            anyAlpha = true;
            oldest = std::min(oldest, i);
        }
    }
    s->firstLive = oldest;
    s->age += dt;
    const uint32_t budget = s->style->segments;
    const uint32_t target = uint32_t(std::floor(std::min(double(s->age) * s->rate, double(budget))));
    bool made = false;
    Vec3 now[2];
    if (target > s->count && StreakPoints(s->model, now) && std::isfinite(now[1].x)) {
        if (!s->sampled) {
            s->edges[0][0] = s->edges[1][0] = now[0];
            s->edges[0][1] = s->edges[1][1] = now[1];
            s->sampled = true;
        }
        const uint32_t fresh = target - s->count;
        const float    step = 1.0f / float(fresh);
        // Free slots are taken first; the rest are added at the end, which
        // the vertex lock must cover.
        const uint32_t added = fresh > s->freeSlots.size() ? fresh - uint32_t(s->freeSlots.size()) : 0;
        if (added) {
            if (v) GrDynasetUnlock(s->dynaset, s->lo, s->hi);
            v = static_cast<Vertex*>(GrDynasetLockVertices(s->dynaset, (had + added) * 6));
        }
        Bounds box;
        std::copy(s->lo, s->lo + 3, box.lo);
        std::copy(s->hi, s->hi + 3, box.hi);
        for (uint32_t k = 1; k <= fresh; ++k) {
            const float t = k == fresh ? 1.0f : step * float(k);
            uint32_t    slot;
            if (!s->freeSlots.empty()) {
                slot = s->freeSlots.back();
                s->freeSlots.pop_back();
            } else {
                slot = uint32_t(s->segments.size());
                s->segments.emplace_back();
                s->fades.emplace_back();
            }
            s->firstLive = std::min(s->firstLive, slot);
            Segment&     g = s->segments[slot];
            SegmentFade& f = s->fades[slot];
            if (s->last >= 0) {
                const Segment& prev = s->segments[uint32_t(s->last)];
                g.oldEdge[0] = prev.newEdge[0], g.oldEdge[1] = prev.newEdge[1];
                f.oldAlpha = s->fades[uint32_t(s->last)].newAlpha;
            } else {
                g.oldEdge[0] = s->edges[1][0], g.oldEdge[1] = s->edges[1][1];
                f.oldAlpha = s->alpha;
            }
            if (t == 1.0f) {
                g.newEdge[0] = now[0], g.newEdge[1] = now[1];
                f.newAlpha = s->alpha;
            } else {
                for (int e = 0; e < 2; ++e) g.newEdge[e] = Blend(s->edges[0][e], s->edges[1][e], now[e], t);
                f.newAlpha = uint8_t(int32_t(MathRoundHalfAway(t * float(int(s->alpha) - int(f.oldAlpha)) + float(f.oldAlpha))));
            }
            g.number = s->count++;
            f.live = true;
            // The old edge is the last segment's new edge or the last sample,
            // which is the new edge of a segment made with it: it is in the
            // bounds already, or will be by the end of this frame.
            Grow(box, g.newEdge[0]);
            Grow(box, g.newEdge[1]);
            WriteSegment(s, g, f, v + size_t(slot) * 6);
            s->last = int32_t(slot);
            made = true;
        }
        std::copy(box.lo, box.lo + 3, s->lo);
        std::copy(box.hi, box.hi + 3, s->hi);
        s->edges[0][0] = s->edges[1][0], s->edges[0][1] = s->edges[1][1];
        s->edges[1][0] = now[0], s->edges[1][1] = now[1];
    }
    s->vertices = v;
    if (v) {
        GrDynasetUnlock(s->dynaset, s->lo, s->hi);
        IndexUpTo(s, uint32_t(s->segments.size()) * 6);
    }
    return !(s->count >= 1 && !anyAlpha && !made);
}

}  // namespace

HStreak AvStreakCreate(uint32_t style, HModel model, float duration, uint32_t flags) {
    // Styles come from the streak table and durations from the actions'
    // timing: a bad one is refused, not fatal.
    if (style == 0 || style >= 12 || !(duration < kMaxDuration)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: streak of style %u over %g s refused", style, double(duration));
        return nullptr;
    }
    if (!model || !(duration > 0)) return nullptr;
    Vec3 points[2];
    if (!StreakPoints(model, points) || !std::isfinite(points[1].x)) return nullptr;
    auto* s = new StreakRec;
    s->style = ConstStreak(style);
    s->alpha = s->style->alpha;
    {
        const uint8_t* c = s->style->colour;
        s->rgb = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
    }
    s->rate = float(s->style->segments) / duration;
    s->fadeTime = s->style->fadeTime;
    s->fade = float(s->alpha) / s->fadeTime;
    s->model = ModelAddRef(model);
    s->dynaset = GrDynasetCreate(kFormat, 0);
    GrDynasetReserve(s->dynaset, s->style->segments * 6, s->style->segments * 6);
    s->segments.reserve(s->style->segments);
    s->fades.reserve(s->style->segments);
    HGrMaterial& shared = g_styleMaterials[style];
    if (!shared) {
        HGrTexture     texture = StreakTexture(s->style->textureFile);
        const int32_t  op = 7;
        const uint32_t stageFlags = 66;
        const int32_t  texCoords = 0;
        shared = GrMaterialCreate(1, &texture, &op, &stageFlags, &texCoords, nullptr, 194, 0);
        HandleClose(texture);
    }
    s->material = static_cast<HGrMaterial>(HandleDuplicate(shared));
    s->grModel = GrModelCreate(1, &s->dynaset, &s->material, nullptr, nullptr);
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrModelSetTransform(s->grModel, 0);
    GrTransPop(GR_STACK_MODEL, 1);
    GrModelSetLayer(s->grModel, 2);
    HandleObjectAddRef(s);  // the list's
    s->inList = true;
    g_list.push_back(s);
    if (flags & AV_STREAK_LIST_ONLY) return nullptr;
    return HandleCreate(s, "HStreak", 0);
}

bool AvStreakDraw(Array<HandleRecord*>* list, float dt) {
    if (!(dt >= 0) || !std::isfinite(dt)) {
        // The clock only runs forward: a streak never ages backwards.
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: streak step of %g s refused", double(dt));
        dt = 0;
    }
    bool drawn = false;
    // The streaks' records and fade slots lie apart in memory: the next
    // streak's are fetched while this one is advanced.
    for (size_t i = 0; i < g_list.size();) {
        StreakRec* s = g_list[i];
        if (i + 2 < g_list.size()) {
            const char* ahead = reinterpret_cast<const char*>(g_list[i + 2]);
            for (size_t at = 0; at < sizeof(StreakRec); at += 64) __builtin_prefetch(ahead + at);
        }
        if (i + 1 < g_list.size()) {
            const StreakRec* next = g_list[i + 1];
            if (next->firstLive < next->fades.size()) {
                __builtin_prefetch(next->fades.data() + next->firstLive);
                // The first colours it writes, which its own walk does not
                // fetch ahead.
                if (next->vertices)
                    FetchColours(next->vertices, next->firstLive,
                                 std::min<uint32_t>(kWriteAhead, uint32_t(next->fades.size()) - next->firstLive));
            }
        }
        if (!Advance(s, dt)) {
            g_list.erase(g_list.begin() + std::ptrdiff_t(i));
            s->inList = false;
            HandleObjectRelease(s);
            continue;
        }
        if (list && !s->segments.empty()) {
            *ArrayAppend(list, 1) = static_cast<HandleRecord*>(s->grModel);
            drawn = true;
        }
        ++i;
    }
    return drawn;
}

void AvStreakShutdown() {
    std::vector<StreakRec*> list;
    list.swap(g_list);
    for (StreakRec* s : list) {
        s->inList = false;
        HandleObjectRelease(s);
    }
    for (HGrMaterial& m : g_styleMaterials) {
        if (m) HandleClose(m);
        m = nullptr;
    }
}

void AvStreakStart(HModel model, uint32_t style, float seconds, uint32_t flags) {
    if (HStreak h = AvStreakCreate(style, model, seconds, flags)) HandleClose(h);
}

void AvStreakGetInfo(HStreak h, AvStreakInfo* out) {
    const StreakRec* s = HandleGetAs<StreakRec>(h, 0);
    *out = {s->age, s->count, uint32_t(s->segments.size()), s->last, s->inList};
}

bool AvStreakGetListed(uint32_t i, AvStreakInfo* out) {
    if (i >= g_list.size()) return false;
    const StreakRec* s = g_list[i];
    *out = {s->age, s->count, uint32_t(s->segments.size()), s->last, s->inList};
    return true;
}

uint32_t AvStreakActiveCount() { return uint32_t(g_list.size()); }

void AvStreakGetSegment(HStreak h, uint32_t segment, Vec3 points[4], uint8_t alpha[2]) {
    const StreakRec* s = HandleGetAs<StreakRec>(h, 0);
    ASSERT(segment < s->segments.size());
    const Segment& g = s->segments[segment];
    points[0] = g.oldEdge[0], points[1] = g.oldEdge[1], points[2] = g.newEdge[0], points[3] = g.newEdge[1];
    alpha[0] = s->fades[segment].oldAlpha;
    alpha[1] = s->fades[segment].newAlpha;
}
