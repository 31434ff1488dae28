#include "Engine/AgentView/AvPick.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Services/Partition.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647f;
constexpr float kPi = 3.14159265358979323f;
// ---------------------------------------------------------------- picking

void DropHoverFlag(AgentView* v) { AgentViewSetFlags(v, AVF_HOVER_LIST, 0); }

// The pick's grid: cells of 192 units (larger when the area would need more
// than 255 a side), each a list of what its views were filed with, so that
// the walk over the cells near a ray reads them together. A view is filed in
// every cell its circle of reach (with room) touches; the room, on each side
// of the walk, lies far above the rounding of the distance test, so that no
// view the test keeps is missed. Each record also holds the heights
// between which the pick's tests can meet its view (see Heights), with the
// same room.
constexpr float kPickCellSize = 192.0f;
constexpr float kPickMostCells = 255.0f;
constexpr float kFilingRoom = 1.0f;
constexpr float kWalkRoom = 1.0f;

struct Filed {
    float    x, y, reach;  // reach with room
    uint32_t id;
    float    zLow, zHigh;  // with room
};

struct PickGrid {
    bool     setUp = false;
    float    x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float    size = 0, inv = 0;
    std::multiset<float> reaches;  // of the filed views (with room): the largest bounds the walk behind a ray
    uint32_t columns = 0, rows = 0;
    std::vector<std::vector<Filed>> cells;  // row-major, row 0 at the bottom (smallest y)
    std::vector<AgentView*>         loose;

    uint32_t Column(float x) const {
        return uint32_t(std::clamp(std::floor((x - x0) * inv), 0.0f, float(columns - 1)));
    }
    uint32_t Row(float y) const { return uint32_t(std::clamp(std::floor((y - y0) * inv), 0.0f, float(rows - 1))); }
    float    Widest() const { return reaches.empty() ? 0.0f : *reaches.rbegin(); }
};
PickGrid g_grid;

inline float Reach(const AgentView* v) {
    const float radius = v->type == AV_TYPE_ITEM ? v->Radius() * IV_PICK_RADIUS_SCALE : v->Radius();
    return std::max(radius, v->drawCount ? v->drawReach : 0.0f);
}

// The heights (z grows downward) between which a pick's tests can meet the
// view: its column of the cylinder and hover tests (a character's cylinder
// lies within it, an item's reaches at least 25 up), and the models of its
// last draw. Of no finite height, every height.
void Heights(const AgentView* v, float* low, float* high) {
    const float z = v->position.z, h = v->Height();
    const float top = v->type == AV_TYPE_ITEM ? z - std::max(h, 25.0f) : z - h;
    float       lo = std::min({z, z - h, top}), hi = std::max({z, z - h, top});
    if (v->drawCount) {
        lo = std::min(lo, z + v->drawLow);
        hi = std::max(hi, z + v->drawHigh);
    }
    lo -= kFilingRoom;
    hi += kFilingRoom;
    const bool finite = std::isfinite(lo) && std::isfinite(hi);
    *low = finite ? lo : -std::numeric_limits<float>::infinity();
    *high = finite ? hi : std::numeric_limits<float>::infinity();
}

void ForgetReach(float reach) {
    if (const auto at = g_grid.reaches.find(reach); at != g_grid.reaches.end()) g_grid.reaches.erase(at);
}

void Unfile(AgentView* v) {
    if (!v->pickFiled) return;
    const PartitionCellRect& r = v->pickCells;
    for (uint32_t row = r.y0; row < r.y1; ++row)
        for (uint32_t c = r.x0; c < r.x1; ++c) {
            std::vector<Filed>& cell = g_grid.cells[row * g_grid.columns + c];
            for (Filed& f : cell)
                if (f.id == v->agentId) {
                    f = cell.back();
                    cell.pop_back();
                    break;
                }
            // A cell left empty gives its storage back: a view once filed
            // wide (a large model) does not keep its records' room in every
            // cell it covered.
            if (cell.empty()) std::vector<Filed>().swap(cell);
        }
    ForgetReach(v->pickReach);
    v->pickFiled = false;
}

void Unloose(AgentView* v) {
    if (!v->pickLoose) return;
    v->pickLoose = false;
    auto at = std::find(g_grid.loose.begin(), g_grid.loose.end(), v);
    if (at == g_grid.loose.end()) return;
    *at = g_grid.loose.back();
    g_grid.loose.pop_back();
}

// The views a pick keeps for its tests, as bits by view id: whichever cells
// hold them (and however often), they come out once each in id order, the
// order of the manager's views. The words are all clear between picks.
struct KeptViews {
    std::vector<uint64_t> words;
    uint32_t              first = 0, end = 0;  // the words that may hold bits

    void Begin(uint32_t count) {
        if (words.size() < (count + 63) / 64) words.resize((count + 63) / 64, 0);
        first = uint32_t(words.size());
        end = 0;
    }
    void Add(uint32_t id) {
        const uint32_t w = id / 64;
        words[w] |= uint64_t(1) << (id % 64);
        first = std::min(first, w);
        end = std::max(end, w + 1);
    }
    // Appends the kept views in id order to `out`, clearing the bits.
    uint32_t Take(AgentView* const* views, std::vector<AgentView*>* out) {
        uint32_t n = 0;
        for (uint32_t w = first; w < end; ++w) {
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
                AgentView* v = views[w * 64 + uint32_t(std::countr_zero(bits))];
                if (out->size() <= n) out->resize(n + 64);
                (*out)[n++] = v;
            }
            words[w] = 0;
        }
        return n;
    }
};

// The ray's ground track: the segment from s along the unit t for `length`
// (a point for a ray straight up or down). A view whose column stays farther
// from it than its reach widened for the hover test (by widenAlong a unit
// along it, or widenVertical all along a vertical ray) can neither hover nor
// be hit. Behind the start the hover test's circle shrinks by the same
// widening but lies across the ray's line: a view there passes while the
// line comes that near.
//
// A slanted ray also passes a filed view whose heights it cannot meet while
// its ground point is within the view's reach (widened as above) of the
// view's place: at `raw` along the track the ray is at zStart + raw * zPer,
// and the part of its line that comes that near lies within the reach over
// (1 - widenAlong) of raw (for a ray not too steep: `heights`).
struct Track {
    Vec2  s, t;
    float length, widenAlong, widenVertical;
    bool  slanted;
    bool  heights;
    float zStart, zPer, zSpread, spreadScale;  // zSpread: |zPer|; spreadScale: 1 / (1 - widenAlong)

    bool Meets(float raw, float own, float low, float high) const {
        const float ahead = std::max(raw, 0.0f);
        const float part = (own + ahead * widenAlong) * spreadScale;  // along the track on either side of raw
        const float z = zStart + raw * zPer, spread = part * zSpread + (ahead + part) * widenAlong + 0.01f;
        const bool  meets = !(z - spread > high) & !(z + spread < low);
        return meets | !heights;
    }

    bool Near(float x, float y, float own) const {
        const float px = x - s.x, py = y - s.y, raw = px * t.x + py * t.y;
        const float along = std::min(std::max(raw, 0.0f), length);
        const float qx = px - along * t.x, qy = py - along * t.y;
        const float reach = own + (slanted ? along * widenAlong : widenVertical) + 0.01f;
        const float bx = px - raw * t.x, by = py - raw * t.y, behind = own + raw * widenAlong + 0.01f;
        const bool near = !(qx * qx + qy * qy > reach * reach);
        const bool nearBehind = raw < 0.0f && behind >= 0.0f && !(bx * bx + by * by > behind * behind);
        return near | nearBehind;
    }
    bool Near(const Filed& f) const {
        const float raw = (f.x - s.x) * t.x + (f.y - s.y) * t.y;
        return Near(f.x, f.y, f.reach) && Meets(raw, f.reach, f.zLow, f.zHigh);
    }
};

// Visits the cells of the grid that hold a point within the widening (w0 +
// a * wPer at a along the track) of the ray's ground track: the segment from
// s along the unit t for `length` (a point when the length is 0). Row by row:
// the part of the track within its widening of the row's band (found with
// the track's widest, then again with the widest of the part found), then
// the columns that part covers widened by its own widest.
template <class Visit>
void VisitCellsNearTrack(const PickGrid& g, Vec2 s, Vec2 t, float length, float w0, float wPer, Visit&& visit) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const Vec2      e{s.x + t.x * length, s.y + t.y * length};
    const float     wide = w0 + length * wPer;
    const uint32_t  lastRow = g.Row(std::max(s.y, e.y) + wide);
    for (uint32_t r = g.Row(std::min(s.y, e.y) - wide); r <= lastRow; ++r) {
        // The first row holds what lies below the grid, the last what lies above.
        const float bottom = r == 0 ? -kInf : g.y0 + float(r) * g.size;
        const float top = r + 1 == g.rows ? kInf : g.y0 + float(r + 1) * g.size;
        float       a0 = 0.0f, a1 = length;
        auto        clip = [&](float w) {
            float b0 = (bottom - w - s.y) / t.y, b1 = (top + w - s.y) / t.y;
            if (b0 > b1) std::swap(b0, b1);
            a0 = std::max(a0, b0);
            a1 = std::min(a1, b1);
            return a0 <= a1;
        };
        if (t.y != 0.0f) {
            if (!clip(wide) || !clip(w0 + a1 * wPer)) continue;
        } else if (!(s.y >= bottom - wide && s.y <= top + wide)) {
            continue;
        }
        const float w = w0 + a1 * wPer, xa = s.x + t.x * a0, xb = s.x + t.x * a1;
        const uint32_t c1 = g.Column(std::max(xa, xb) + w);
        for (uint32_t c = g.Column(std::min(xa, xb) - w); c <= c1; ++c) visit(g.cells[r * g.columns + c]);
    }
}

// ---------------------------------------------------------------- cycling

struct Cycle {
    AgentView* current = nullptr;
    uint32_t   filter = 0;
    Vec2       refPosition{0, 0};
    float      refAngle = 0.0f;
    List       visited;  // through AgentView::cycleLink
    bool       linked = false;
};
Cycle g_cycle;

void EnsureOffset(AgentView* v) {
    if (g_cycle.linked) return;
    ListSetLinkOffset(&g_cycle.visited,
                      uint32_t(reinterpret_cast<uintptr_t>(&v->cycleLink) - reinterpret_cast<uintptr_t>(v)));
    g_cycle.linked = true;
}
AgentView* Head() { return g_cycle.linked ? static_cast<AgentView*>(ListHead(&g_cycle.visited)) : nullptr; }
AgentView* Tail() { return g_cycle.linked ? static_cast<AgentView*>(ListTail(&g_cycle.visited)) : nullptr; }
AgentView* Next(AgentView* v) { return static_cast<AgentView*>(ListNext(&g_cycle.visited, v)); }
AgentView* Prev(AgentView* v) { return static_cast<AgentView*>(ListPrev(&g_cycle.visited, v)); }
bool       Visited(const AgentView* v) { return ListLinkIsLinked(&v->cycleLink); }
void       Append(AgentView* v) {
    EnsureOffset(v);
    ListInsert(&g_cycle.visited, v, LIST_BEFORE, nullptr);
}
void Prepend(AgentView* v) {
    EnsureOffset(v);
    ListInsert(&g_cycle.visited, v, LIST_AFTER, nullptr);
}

void ResetCycle(uint32_t filter) {
    g_cycle.current = nullptr;
    while (AgentView* v = Head()) ListLinkUnlink(&v->cycleLink);
    g_cycle.filter = filter;
}

bool Qualifies(AgentView* v, float* score = nullptr) {
    float s;
    return AvCycleScore(v, g_cycle.filter, g_cycle.refPosition, g_cycle.refAngle, score ? score : &s);
}

// Starts an operation: a new filter starts a new cycle; the reference is
// the focus view's position and facing. False without a focus view.
bool Begin(uint32_t filter) {
    if (filter != g_cycle.filter) ResetCycle(filter);
    AgentView* focus = AvViewGet(AvGetFocusAgent());
    if (!focus) return false;
    g_cycle.refPosition = {focus->position.x, focus->position.y};
    float a = focus->facingAngle;
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    g_cycle.refAngle = a;
    return true;
}

// The first entry from `v` on (walking forward or back) that still
// qualifies; the ones passed that do not leave the list.
AgentView* FirstQualifying(AgentView* v, bool forward) {
    while (v) {
        AgentView* after = forward ? Next(v) : Prev(v);
        if (Qualifies(v)) return v;
        if (v == g_cycle.current) g_cycle.current = nullptr;
        ListLinkUnlink(&v->cycleLink);
        v = after;
    }
    return nullptr;
}

uint32_t Finish(AgentView* v) {
    g_cycle.current = v;
    const uint32_t agent = v ? v->agentId : 0;
    AvSetTargetAgent(agent);
    return agent;
}

// The unvisited view of the lowest (or highest) qualifying score; a later
// view wins a tie.
AgentView* BestUnvisited(bool lowest) {
    AvManager* m = AvGetManager();
    AgentView* best = nullptr;
    float      bestScore = 0;
    for (uint32_t i = 0; i < m->views.count; ++i) {
        AgentView* v = m->views.data[i];
        float      s;
        if (!v || Visited(v) || !Qualifies(v, &s)) continue;
        if (!best || (lowest ? s <= bestScore : s >= bestScore)) {
            best = v;
            bestScore = s;
        }
    }
    return best;
}

// The view's screen position: x, y and the third component.
Vec3 Project(const Vec3& p) {
    Vec3 q = p;
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &q);
    GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &q);
    if (q.z > 0.0f) {
        q.x /= q.z;
        q.y /= q.z;
    }
    return q;
}

uint32_t TargetSide(uint32_t filter, float s) {
    if (!Begin(filter)) return 0;
    if (g_cycle.current && !Qualifies(g_cycle.current)) g_cycle.current = nullptr;
    float cx = 0.0f;
    if (g_cycle.current) {
        Vec3 q = g_cycle.current->position;
        GrTransTransformPoints(GR_STACK_VIEW, false, 1, &q);
        GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &q);
        if (q.z >= 0.0f && q.z != 0.0f) cx = q.x / q.z;
        else cx = q.x;
    }
    AvManager* m = AvGetManager();
    AgentView *side = nullptr, *wrap = nullptr;
    float      sideX = s, wrapX = s;
    for (uint32_t i = 0; i < m->views.count; ++i) {
        AgentView* v = m->views.data[i];
        if (!v || v == g_cycle.current || !Qualifies(v)) continue;
        const Vec3 q = Project(v->position);
        if (!(q.z > 0.0f) || q.x < -1.0f || q.x > 1.0f || q.y < -1.0f || q.y > 1.0f) continue;
        if ((q.x - cx) * s > 0.0f) {
            if (!side || (q.x - sideX) * s < 0.0f) side = v, sideX = q.x;
        } else if (!wrap || (q.x - wrapX) * s < 0.0f) {
            wrap = v, wrapX = q.x;
        }
    }
    AgentView* result = side ? side : wrap ? wrap : g_cycle.current;
    if (result && !Visited(result)) Append(result);
    return Finish(result);
}

}  // namespace

float AvPickGridWidest() { return g_grid.Widest(); }

size_t AvPickGridRecordBytes() {
    size_t n = 0;
    for (const std::vector<Filed>& cell : g_grid.cells) n += cell.capacity() * sizeof(Filed);
    return n;
}

void AvPickGridCreate(const float area[4]) {
    AvPickGridDestroy();
    PickGrid& g = g_grid;
    g.x0 = area[0], g.y0 = area[1], g.x1 = area[2], g.y1 = area[3];
    const float longest = std::fmax(g.x1 - g.x0, g.y1 - g.y0);
    g.size = kPickCellSize;
    while (longest / g.size > kPickMostCells) g.size *= 2.0f;
    g.inv = 1.0f / g.size;
    g.columns = std::max(1u, uint32_t(std::ceil((g.x1 - g.x0) * g.inv)));
    g.rows = std::max(1u, uint32_t(std::ceil((g.y1 - g.y0) * g.inv)));
    g.cells.assign(size_t(g.columns) * g.rows, {});
    g.reaches.clear();
    g.setUp = true;
}

void AvPickGridDestroy() {
    g_grid.cells.clear();
    g_grid.cells.shrink_to_fit();
    g_grid.reaches.clear();
    g_grid.loose.clear();
    g_grid.setUp = false;
}

void AvPickRefile(AgentView* v) {
    PickGrid& g = g_grid;
    if (!g.setUp || AvViewGet(v->agentId) != v) return;
    // A view is filed only where its whole circle lies inside the grid (so
    // that the cells hold every point of it): one reaching beyond, or of no
    // finite place or reach, is loose and every pick tests it.
    const float reach = Reach(v) + kFilingRoom, x = v->position.x, y = v->position.y;
    if (!(x - reach > g.x0 && x + reach < g.x1 && y - reach > g.y0 && y + reach < g.y1)) {
        Unfile(v);
        if (!v->pickLoose) {
            v->pickLoose = true;
            g.loose.push_back(v);
        }
        return;
    }
    Unloose(v);
    float low, high;
    Heights(v, &low, &high);
    if (v->pickFiled && x == v->pickX && y == v->pickY && reach == v->pickReach && low == v->pickZLow &&
        high == v->pickZHigh)
        return;
    PartitionCellRect r;
    r.x0 = uint8_t(g.Column(x - reach));
    r.x1 = uint8_t(g.Column(x + reach) + 1);
    r.y0 = uint8_t(g.Row(y - reach));
    r.y1 = uint8_t(g.Row(y + reach) + 1);
    const Filed f{x, y, reach, v->agentId, low, high};
    if (v->pickFiled && r == v->pickCells) {
        // The same cells: the records follow the view.
        for (uint32_t row = r.y0; row < r.y1; ++row)
            for (uint32_t c = r.x0; c < r.x1; ++c)
                for (Filed& e : g.cells[row * g.columns + c])
                    if (e.id == f.id) e = f;
        if (reach != v->pickReach) {
            ForgetReach(v->pickReach);
            g.reaches.insert(reach);
        }
    } else {
        Unfile(v);
        for (uint32_t row = r.y0; row < r.y1; ++row)
            for (uint32_t c = r.x0; c < r.x1; ++c) g.cells[row * g.columns + c].push_back(f);
        g.reaches.insert(reach);
        v->pickCells = r;
        v->pickFiled = true;
    }
    v->pickX = x, v->pickY = y, v->pickReach = reach;
    v->pickZLow = low, v->pickZHigh = high;
}

void AvPickForget(AgentView* v) {
    if (!g_grid.setUp) {
        v->pickFiled = v->pickLoose = false;
        return;
    }
    Unfile(v);
    Unloose(v);
}

int AgentViewRayTestModel(const AgentView* v, HandleRecord* model, const Vec3& o, const Vec3& d, float* distance) {
    if (v->alpha == 0 || !(v->flags & AVF_DRAWN)) return 0;
    return GrModelIntersectRay(model, o, d, 0.01f, distance, 0);
}

uint32_t AvPickAgentRay(uint32_t query, const Vec3& start, const Vec3& dir) {
    AvManager* m = AvGetManager();
    float      maxDist = 5000.0f;
    float      fraction = 1.0f;
    const Vec3 far{start.x + dir.x * 5000.0f, start.y + dir.y * 5000.0f, start.z + dir.z * 5000.0f};
    if (MapIntersectTerrain(start, far, &fraction)) maxDist = 5000.0f * fraction;
    float minDist = 500.0f;
    if (AgentView* focus = AvViewGet(AvGetFocusAgent())) {
        const float dx = focus->position.x - start.x, dy = focus->position.y - start.y,
                    dz = focus->position.z - start.z;
        minDist = 0.9f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const bool hidden = m->hideDepth < 0;
    const uint32_t    count = m->views.count;
    AgentView* const* views = m->views.data;
    static KeptViews  keep;
    keep.Begin(count);
    for (uint32_t i = 0; i < m->hoverList.count; ++i) {
        AgentView* v = m->hoverList.data[i];
        float      p;
        if (hidden || !AvViewWasVisible(v) || !v->Match(query, &p) ||
            !AgentViewRayTest(v, start, dir, maxDist, 0.125f))
            DropHoverFlag(v);
        else if (v->agentId < count && views[v->agentId] == v)
            keep.Add(v->agentId);  // a view still in the list is tested again
    }
    ArrayTruncate(&m->hoverList, 0);

    AgentView *cylinder = nullptr, *modelPick = nullptr;
    float      best = maxDist, bestModel = maxDist;
    // The ray's ground track (see Track): a view whose column, and drawn
    // models, stay farther from it than their reach widened for the hover
    // test is passed over before any of its tests. (The widening grows with
    // the ray's parameter, which is the distance along the track over the
    // track's share of the unit direction.)
    const float hh = dir.x * dir.x + dir.y * dir.y, h = std::sqrt(hh);
    const float trackLength = h * maxDist;
    const float widenAlong = hh > 0.0f ? 0.025f / h : 0.0f, widenVertical = 0.025f * maxDist;
    const Vec2  track = hh > 0.0f ? Vec2{dir.x / h, dir.y / h} : Vec2{0, 0};
    const float zPer = hh > 0.0f ? dir.z / h : 0.0f;
    const bool  heights = hh > 0.0f && widenAlong < 0.5f && std::isfinite(start.z) && std::isfinite(zPer);
    const Track ground{{start.x, start.y}, track, trackLength, widenAlong, widenVertical, hh > 0.0f, heights,
                       start.z, zPer, std::fabs(zPer), 1.0f / (1.0f - widenAlong)};
    auto nearTrack = [&](const AgentView* v) {
        return bool(v->flags & AVF_HOVER_LIST) | ground.Near(v->position.x, v->position.y, Reach(v));
    };
    // The views near the track are found through the pick's grid, where each
    // is filed as wide as its reach: only the cells within the track's
    // widening are visited, each record there passed over as its view would
    // be (with the room it was filed with: a view kept for that room fails
    // the tests as it would have been passed over), and the loose views (no
    // cell holds them) are looked at every time. A ray of no finite place or
    // direction looks at every view.
    const bool finite = std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(track.x) &&
                        std::isfinite(track.y) && std::isfinite(trackLength) && std::isfinite(widenAlong) &&
                        std::isfinite(widenVertical);
    if (g_grid.setUp && finite) {
        // (What is filed there, and loose, is registered under its id.)
        for (const AgentView* v : g_grid.loose)
            if (nearTrack(v)) keep.Add(v->agentId);
        // The ids of the records kept, gathered without a branch on the data,
        // then marked.
        static std::vector<uint32_t> ids;
        uint32_t                     n = 0;
        auto visit = [&](const std::vector<Filed>& cell) {
            if (ids.size() < n + cell.size()) ids.resize(n + cell.size() + 256);
            uint32_t* out = ids.data();
            for (const Filed& f : cell) {
                out[n] = f.id;
                n += ground.Near(f);
            }
        };
        const float w0 = (hh > 0.0f ? 0.0f : widenVertical) + 0.01f + kWalkRoom;
        VisitCellsNearTrack(g_grid, ground.s, track, trackLength, w0, widenAlong, visit);
        // Behind the start: the views whose circle the line crosses (a cell
        // on the line holds them), as far back as the widest could pass.
        if (const float widest = g_grid.Widest(); hh > 0.0f && widest > 0.0f) {
            const float back = (widest + 0.01f) / widenAlong + kWalkRoom;
            VisitCellsNearTrack(g_grid, {start.x - track.x * back, start.y - track.y * back}, track, back,
                                0.01f + kWalkRoom, 0.0f, visit);
        }
        for (uint32_t i = 0; i < n; ++i) keep.Add(ids[i]);
    } else {
        for (uint32_t id = 0; id < count; ++id)
            if (views[id] && nearTrack(views[id])) keep.Add(id);
    }
    static std::vector<AgentView*> nearViews;
    const uint32_t                 kept = keep.Take(views, &nearViews);
    for (uint32_t i = 0; i < kept; ++i) {
        AgentView* v = nearViews[i];
        float      p = 0;
        if (!AvViewWasVisible(v) || !v->Match(query, &p)) continue;
        if (!hidden) {
            if (v->flags & AVF_HOVER_LIST) {
                ArrayAdd(&m->hoverList, v);
            } else if (AgentViewRayTest(v, start, dir, maxDist, 0.025f)) {
                ArrayAdd(&m->hoverList, v);
                AgentViewSetFlags(v, AVF_HOVER_LIST, 1);
            }
        }
        float h = maxDist;
        if (v->Intersect(start, dir, &h)) {
            const float w = std::min(maxDist, p * 200.0f + h);
            if (w > minDist && w <= best) {
                cylinder = v;
                best = w;
            }
        }
        if (!cylinder && v->drawCount) {
            float hit = maxDist;
            bool  any = false;
            for (uint32_t k = 0; k < v->drawCount && v->drawFirst + k < m->drawList.count; ++k)
                any |= AgentViewRayTestModel(v, m->drawList.data[v->drawFirst + k], start, dir, &hit) != 0;
            if (any) {
                const float w = std::min(maxDist, p * 200.0f + hit);
                if (w > 20.0f && w <= bestModel) {
                    modelPick = v;
                    bestModel = w;
                }
            }
        }
    }
    if (cylinder) return cylinder->agentId;
    return modelPick ? modelPick->agentId : 0;
}

uint32_t AvPickAgent(uint32_t query, const Vec2& screen) {
    Vec3 a, b;
    GrTransUnprojectPoint(&a, false, screen.x, screen.y);
    GrTransUnprojectPoint(&b, true, screen.x, screen.y);
    Vec3        d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(len > 0.0f)) return 0;
    d = {d.x / len, d.y / len, d.z / len};
    return AvPickAgentRay(query, a, d);
}

void AvQueryArea(const float rect[4], uint32_t query, Array<uint32_t>* out) {
    Partition* p = AvGetManager()->partition;
    if (!p) return;
    PartitionQueryRect(p, PartitionRectToCells(p, rect));
    // The visit mark is the first visibility stamp; each collected view gets
    // its own back afterwards, so that a query between a draw and a pick does
    // not make the pick think the views were unseen.
    struct Visit {
        AgentView* view;
        uint32_t   stamp;
    };
    std::vector<Visit> collected;
    const uint32_t     stamp = ++p->queryStamp;
    for (uint32_t c = 0; c < p->result.count; ++c) {
        const PartitionCell* cell = p->result.data[c];
        for (IPartition::Tag* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
            AgentView* v = static_cast<AgentView*>(t->object);
            if (v->partitionEntry.stampA == stamp) continue;
            collected.push_back({v, v->partitionEntry.stampA});
            v->partitionEntry.stampA = stamp;
        }
    }
    for (const Visit& visit : collected) {
        float penalty;
        if (visit.view->Match(query, &penalty)) ArrayAdd(out, visit.view->agentId);
    }
    for (const Visit& visit : collected) visit.view->partitionEntry.stampA = visit.stamp;
    --p->queryStamp;
}

bool AvCycleScore(AgentView* v, uint32_t filter, const Vec2& ref, float refAngle, float* score) {
    float penalty = 0;
    if (!v->Match(filter, &penalty)) return false;
    const float dx = v->position.x - ref.x, dy = v->position.y - ref.y;
    float       a = std::atan2(dy, dx);
    if (a < 0) a += kTwoPi;
    float d = refAngle - a;
    if (d < 0) d += kTwoPi;
    if (d > kPi) d = kTwoPi - d;
    *score = d * 3.1830988f + penalty * 750.0f + std::sqrt(dx * dx + dy * dy);
    return *score <= 4500.0f;
}

uint32_t AvTargetNearest(uint32_t filter) {
    ResetCycle(filter);
    if (!Begin(filter)) return 0;
    AvManager* m = AvGetManager();
    AgentView* best = nullptr;
    float      bestScore = 0;
    for (uint32_t i = 0; i < m->views.count; ++i) {
        AgentView* v = m->views.data[i];
        float      s;
        if (!v || !Qualifies(v, &s)) continue;
        if (!best || s < bestScore) best = v, bestScore = s;
    }
    if (best) Append(best);
    return Finish(best);
}

uint32_t AvTargetNext(uint32_t filter) {
    if (!Begin(filter)) return 0;
    AgentView* start = g_cycle.current ? Next(g_cycle.current) : nullptr;
    if (AgentView* v = FirstQualifying(start, true)) return Finish(v);
    if (AgentView* v = BestUnvisited(true)) {
        Append(v);
        return Finish(v);
    }
    if (!g_cycle.current || !Head()) return Finish(nullptr);
    AgentView* v = FirstQualifying(Head(), true);
    if (v) Append(v);
    return Finish(v);
}

uint32_t AvTargetPrevious(uint32_t filter) {
    if (!Begin(filter)) return 0;
    AgentView* start = g_cycle.current ? Prev(g_cycle.current) : nullptr;
    if (AgentView* v = FirstQualifying(start, false)) return Finish(v);
    if (AgentView* v = BestUnvisited(false)) {
        Prepend(v);
        return Finish(v);
    }
    if (!g_cycle.current || !Head()) return Finish(nullptr);
    AgentView* v = FirstQualifying(Tail(), false);
    if (v) Prepend(v);
    return Finish(v);
}

uint32_t AvTargetRight(uint32_t filter) { return TargetSide(filter, 1.0f); }
uint32_t AvTargetLeft(uint32_t filter) { return TargetSide(filter, -1.0f); }

void AvTargetClear() {
    ResetCycle(0);
    AvSetTargetAgent(0);
    AvSelectSetHover(0);
}

void AvCycleRemove(AgentView* v) {
    ASSERT(Visited(v));
    if (v == g_cycle.current) {
        g_cycle.current = nullptr;
        g_cycle.current = FirstQualifying(Next(v), true);
    }
    ListLinkUnlink(&v->cycleLink);
}

uint32_t AvCycleCurrent() { return g_cycle.current ? g_cycle.current->agentId : 0; }
void     AvCycleVisited(Array<uint32_t>* out) {
    for (AgentView* v = Head(); v; v = Next(v)) ArrayAdd(out, v->agentId);
}
