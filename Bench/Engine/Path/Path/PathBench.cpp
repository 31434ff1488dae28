// Two comparisons in one run.
//
// Routes: 10,000 route queries between random free points of the 32 x 32-chunk
// map that Tools/Data/MkMapFixtures/mk_route_fixture.py writes (576 obstacles,
// about 3,400 trapezoids), through our route search (search plus funnel), and
// through Detour's findPath plus findStraightPath on a navigation mesh of the
// same trapezoids (each trapezoid one polygon, its top and bottom edges cut
// where its neighbours' corners meet them, so that neighbours share whole
// edges). Both sides take turns on every pair; the counters are queries per
// second at the median time per query, "ratio" ours over Detour.
//
// Partition: rectangle queries over 100,000 small objects (and a quarter and
// four times as many, for how each side grows) through our cell
// grid (gathering the tags of the cells, one visit per object by the query
// stamp, then the exact overlap test) against libspatialindex's R-tree (bulk
// loaded by STR) counting the same objects.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <spatialindex/SpatialIndex.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Path/Path.h"
#include "Engine/Services/Partition.h"

namespace {

using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------------ routes

constexpr float kHalf = 49152.0f;      // the map is [-kHalf, kHalf] on both axes
constexpr float kCell = 2.0f;          // Detour's vertex grid (98304 / 2 fits 16 bits)
constexpr uint32_t kPairs = 10000;
constexpr uint32_t kRoutePoints = 256;

// Detour is y-up: our (x, y) is its (x, z), its y is 0 everywhere.
void ToDetour(float x, float y, float out[3]) {
    out[0] = x;
    out[1] = 0;
    out[2] = y;
}

struct RouteMaps {
    PathWorld*      world = nullptr;
    dtNavMesh*      mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    std::vector<std::pair<PathPoint, PathPoint>> pairs;
    std::vector<dtPolyRef> startRefs, goalRefs;
};

// One trapezoid as a Detour polygon: the bottom edge left to right, then the
// top edge right to left (then reversed, below), each with the points where the neighbours' corners
// cut it; a side of zero length (a triangle) gives one corner.
std::vector<std::pair<float, float>> Outline(const PathTrapezoid& t) {
    auto cuts = [](PathTrapezoid* const n[2], bool above, float lo, float hi) {
        std::vector<float> xs;
        for (int k = 0; k < 2; ++k) {
            if (!n[k]) continue;
            for (float x : {above ? n[k]->bottomLeftX : n[k]->topLeftX, above ? n[k]->bottomRightX : n[k]->topRightX})
                if (x > lo && x < hi) xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        return xs;
    };
    std::vector<std::pair<float, float>> out;
    out.emplace_back(t.bottomLeftX, t.bottomY);
    for (float x : cuts(t.bottom, false, t.bottomLeftX, t.bottomRightX)) out.emplace_back(x, t.bottomY);
    out.emplace_back(t.bottomRightX, t.bottomY);
    out.emplace_back(t.topRightX, t.topY);
    std::vector<float> top = cuts(t.top, true, t.topLeftX, t.topRightX);
    for (auto it = top.rbegin(); it != top.rend(); ++it) out.emplace_back(*it, t.topY);
    out.emplace_back(t.topLeftX, t.topY);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    // Detour takes the corners the other way round (its funnel reads each
    // edge's first corner as the left one): our y is its z.
    std::reverse(out.begin(), out.end());
    return out;
}

bool BuildDetour(RouteMaps* m) {
    const std::vector<PathTrapezoid*>& traps = m->world->byId;
    constexpr int kNvp = DT_VERTS_PER_POLYGON;
    std::map<std::pair<uint32_t, uint32_t>, uint16_t> vertexIds;
    std::vector<uint16_t> verts, polys(traps.size() * 2 * kNvp, 0xFFFF);
    std::vector<std::vector<uint16_t>> rings(traps.size());
    auto vertexId = [&](float x, float y) {
        const uint32_t qx = uint32_t(std::lround((x + kHalf) / kCell)), qz = uint32_t(std::lround((y + kHalf) / kCell));
        auto [it, added] = vertexIds.emplace(std::make_pair(qx, qz), uint16_t(vertexIds.size()));
        if (added) verts.insert(verts.end(), {uint16_t(qx), 0, uint16_t(qz)});
        return it->second;
    };
    for (size_t i = 0; i < traps.size(); ++i) {
        std::vector<std::pair<float, float>> ring = Outline(*traps[i]);
        if (ring.size() < 3 || ring.size() > size_t(kNvp) || vertexIds.size() > 0xFFF0) return false;
        for (auto [x, y] : ring) rings[i].push_back(vertexId(x, y));
    }
    // Neighbours: the polygon on the other side of each edge (an edge is
    // shared by at most two polygons).
    std::map<std::pair<uint16_t, uint16_t>, uint32_t> edgeOwner;
    for (size_t i = 0; i < rings.size(); ++i)
        for (size_t k = 0; k < rings[i].size(); ++k) edgeOwner[{rings[i][k], rings[i][(k + 1) % rings[i].size()]}] = uint32_t(i);
    for (size_t i = 0; i < rings.size(); ++i) {
        uint16_t* p = &polys[i * 2 * kNvp];
        for (size_t k = 0; k < rings[i].size(); ++k) {
            p[k] = rings[i][k];
            auto other = edgeOwner.find({rings[i][(k + 1) % rings[i].size()], rings[i][k]});
            p[kNvp + k] = other == edgeOwner.end() ? uint16_t(0x800F) : uint16_t(other->second);
        }
    }
    std::vector<uint16_t> flags(traps.size(), 1);
    std::vector<uint8_t> areas(traps.size(), 0);
    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = int(verts.size() / 3);
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = int(traps.size());
    params.nvp = kNvp;
    params.walkableHeight = 2;
    params.walkableRadius = 0;
    params.walkableClimb = 1;
    params.bmin[0] = -kHalf, params.bmin[1] = -1, params.bmin[2] = -kHalf;
    params.bmax[0] = kHalf, params.bmax[1] = 1, params.bmax[2] = kHalf;
    params.cs = kCell;
    params.ch = 1;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return false;
    m->mesh = dtAllocNavMesh();
    if (dtStatusFailed(m->mesh->init(data, size, DT_TILE_FREE_DATA))) return false;
    m->query = dtAllocNavMeshQuery();
    return !dtStatusFailed(m->query->init(m->mesh, 65535));
}

const RouteMaps* Routes() {
    static RouteMaps* maps = [] {
        auto* m = new RouteMaps;
        std::ifstream in(VY_ROUTE_FIXTURE, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        constexpr uint32_t kGuid[4] = {1, 2, 3, 4};
        m->world = PathWorldImport(kGuid, uint32_t(bytes.size()), bytes.data(), nullptr);
        if (!m->world) {
            std::fprintf(stderr, "route map %s does not load\n", VY_ROUTE_FIXTURE);
            return m;
        }
        const float rect[4] = {-kHalf, -kHalf, kHalf, kHalf};
        PathWorldSetExtents(m->world, rect);
        if (!BuildDetour(m)) {
            std::fprintf(stderr, "the route map's navigation mesh could not be built\n");
            return m;
        }
        dtQueryFilter filter;
        const float extents[3] = {2, 2, 2};
        std::mt19937 rng(20261229);
        std::uniform_real_distribution<float> at(-kHalf + 1, kHalf - 1);
        while (m->pairs.size() < kPairs) {
            PathPoint p[2];
            dtPolyRef refs[2] = {0, 0};
            bool ok = true;
            for (int k = 0; k < 2 && ok; ++k) {
                p[k] = PathPoint{at(rng), at(rng), 0, 0};
                float pos[3], nearest[3];
                ToDetour(p[k].x, p[k].y, pos);
                ok = FindTrapezoid(m->world, p[k]) &&
                     !dtStatusFailed(m->query->findNearestPoly(pos, extents, &filter, &refs[k], nearest)) && refs[k];
            }
            if (!ok) continue;
            m->pairs.emplace_back(p[0], p[1]);
            m->startRefs.push_back(refs[0]);
            m->goalRefs.push_back(refs[1]);
        }
        return m;
    }();
    return maps;
}

float Length(PathPoint from, const PathPoint* points, uint32_t n) {
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += std::hypot(points[i].x - from.x, points[i].y - from.y);
        from = points[i];
    }
    return sum;
}

void BM_RoutesOursAndDetour(benchmark::State& state) {
    const RouteMaps* m = Routes();
    if (m->pairs.size() < kPairs) {
        state.SkipWithError("the route map or its navigation mesh is missing");
        return;
    }
    dtQueryFilter filter;
    std::vector<double> ours, peer;
    std::vector<PathPoint> route(kRoutePoints);
    std::vector<dtPolyRef> corridor(4096), straightRefs(kRoutePoints);
    std::vector<float> straight(3 * kRoutePoints);
    std::vector<unsigned char> straightFlags(kRoutePoints);
    double oursLength = 0, peerLength = 0;
    uint32_t oursFailed = 0, peerFailed = 0;
    for (auto _ : state) {
        ours.clear();
        peer.clear();
        oursLength = peerLength = 0;
        oursFailed = peerFailed = 0;
        for (size_t i = 0; i < m->pairs.size(); ++i) {
            const auto& [s, g] = m->pairs[i];
            uint32_t n = 0;
            const auto t0 = Clock::now();
            PathFindRoute(m->world, s, g, 1e9f, kRoutePoints, &n, route.data());
            const auto t1 = Clock::now();
            float a[3], b[3];
            ToDetour(s.x, s.y, a);
            ToDetour(g.x, g.y, b);
            int corridorCount = 0, straightCount = 0;
            const dtStatus found = m->query->findPath(m->startRefs[i], m->goalRefs[i], a, b, &filter, corridor.data(),
                                                      &corridorCount, int(corridor.size()));
            if (!dtStatusFailed(found) && corridorCount > 0)
                m->query->findStraightPath(a, b, corridor.data(), corridorCount, straight.data(), straightFlags.data(),
                                           straightRefs.data(), &straightCount, int(kRoutePoints));
            const auto t2 = Clock::now();
            ours.push_back(std::chrono::duration<double>(t1 - t0).count());
            peer.push_back(std::chrono::duration<double>(t2 - t1).count());
            if (n == 0 || route[n - 1].x != g.x || route[n - 1].y != g.y)
                ++oursFailed;
            else
                oursLength += Length(s, route.data(), n);
            if (dtStatusFailed(found) || (found & DT_PARTIAL_RESULT) || straightCount < 2) {
                ++peerFailed;
            } else {
                for (int k = 1; k < straightCount; ++k)
                    peerLength += std::hypot(straight[3 * k] - straight[3 * k - 3], straight[3 * k + 2] - straight[3 * k - 1]);
            }
        }
    }
    benchmark::DoNotOptimize(oursLength);
    BenchRatioSetTurns(state, ours, peer);
    // How the routes compare: both sides reach every goal on this map. Detour
    // costs its search by the midpoints of the polygons' edges, which on
    // trapezoids as wide as the map lie far from any good route, so its routes
    // come out much longer than ours.
    state.counters["failed_ours"] = oursFailed;
    state.counters["failed_peer"] = peerFailed;
    state.counters["length_ours_over_peer"] = peerLength > 0 ? oursLength / peerLength : 0;
}

BENCHMARK(BM_RoutesOursAndDetour)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// --------------------------------------------------------------- partition

// Objects on the map: the measured 100,000, a quarter and four times as many.
constexpr int kObjectCounts[] = {25000, 100000, 400000};
constexpr uint32_t kQueries = 20000;

struct Object {
    float          rect[4];
    PartitionEntry entry;
};

PartitionEntry* EntryOf(void* object) { return &static_cast<Object*>(object)->entry; }

bool Overlaps(const float a[4], const float b[4]) {
    return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

struct PartitionScene {
    std::vector<Object> objects;
    std::vector<std::array<float, 4>> queries;
    Partition grid;
    std::unique_ptr<SpatialIndex::IStorageManager> storage;
    std::unique_ptr<SpatialIndex::ISpatialIndex> tree;
};

// Hands the objects' rectangles to the R-tree's bulk loader.
class ObjectStream : public SpatialIndex::IDataStream {
public:
    explicit ObjectStream(const std::vector<Object>& objects) : objects_(objects) {}
    SpatialIndex::IData* getNext() override {
        if (next_ >= objects_.size()) return nullptr;
        const float* r = objects_[next_].rect;
        const double lo[2] = {r[0], r[1]}, hi[2] = {r[2], r[3]};
        SpatialIndex::Region region(lo, hi, 2);
        auto* d = new SpatialIndex::RTree::Data(0, nullptr, region, SpatialIndex::id_type(next_));
        ++next_;
        return d;
    }
    bool hasNext() override { return next_ < objects_.size(); }
    uint32_t size() override { return uint32_t(objects_.size()); }
    void rewind() override { next_ = 0; }

private:
    const std::vector<Object>& objects_;
    size_t next_ = 0;
};

class CountVisitor : public SpatialIndex::IVisitor {
public:
    uint64_t count = 0;
    void visitNode(const SpatialIndex::INode&) override {}
    void visitData(const SpatialIndex::IData&) override { ++count; }
    void visitData(std::vector<const SpatialIndex::IData*>& v) override { count += v.size(); }
};

PartitionScene* Scene(uint32_t objects) {
    static std::map<uint32_t, PartitionScene*> scenes;
    PartitionScene*& scene = scenes[objects];
    if (!scene) scene = [objects] {
        auto* s = new PartitionScene;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(-kHalf, kHalf), size(10, 200), querySize(500, 3000);
        s->objects.resize(objects);
        PartitionConstruct(&s->grid, EntryOf);
        const float world[4] = {-kHalf, -kHalf, kHalf, kHalf};
        PartitionInit(&s->grid, world, 8);  // 768-unit cells, 128 a side
        for (Object& o : s->objects) {
            const float x = at(rng), y = at(rng), w = size(rng), h = size(rng);
            o.rect[0] = x, o.rect[1] = y, o.rect[2] = std::min(x + w, kHalf), o.rect[3] = std::min(y + h, kHalf);
            PartitionPlaceRect(&s->grid, &o, o.rect);
        }
        for (uint32_t i = 0; i < kQueries; ++i) {
            const float x = at(rng), y = at(rng), w = querySize(rng), h = querySize(rng);
            s->queries.push_back({x, y, x + w, y + h});
        }
        s->storage.reset(SpatialIndex::StorageManager::createNewMemoryStorageManager());
        ObjectStream stream(s->objects);
        SpatialIndex::id_type indexId = 0;
        s->tree.reset(SpatialIndex::RTree::createAndBulkLoadNewRTree(SpatialIndex::RTree::BLM_STR, stream, *s->storage,
                                                                     0.7, 100, 100, 2, SpatialIndex::RTree::RV_RSTAR,
                                                                     indexId));
        return s;
    }();
    return scene;
}

uint64_t QueryOurs(PartitionScene* s, const float q[4]) {
    Partition* p = &s->grid;
    PartitionQueryRect(p, PartitionRectToCells(p, q));
    const uint32_t stamp = ++p->queryStamp;
    uint64_t count = 0;
    for (const PartitionCell* cell : p->result) {
        for (IPartition::Tag* tag = PartitionCellFirst(cell); tag; tag = PartitionCellNext(cell, tag)) {
            Object* o = static_cast<Object*>(tag->object);
            if (o->entry.stampA == stamp) continue;
            o->entry.stampA = stamp;
            count += Overlaps(o->rect, q);
        }
    }
    return count;
}

uint64_t QueryTree(PartitionScene* s, const float q[4]) {
    const double lo[2] = {q[0], q[1]}, hi[2] = {q[2], q[3]};
    CountVisitor visitor;
    s->tree->intersectsWithQuery(SpatialIndex::Region(lo, hi, 2), visitor);
    return visitor.count;
}

void BM_PartitionOurs(benchmark::State& state) {
    PartitionScene* s = Scene(uint32_t(state.range(0)));
    uint64_t found = 0;
    for (auto _ : state)
        for (const auto& q : s->queries) found += QueryOurs(s, q.data());
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.SetComplexityN(state.range(0));
}

void BM_PartitionRTree(benchmark::State& state) {
    PartitionScene* s = Scene(uint32_t(state.range(0)));
    uint64_t found = 0;
    for (auto _ : state)
        for (const auto& q : s->queries) found += QueryTree(s, q.data());
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
    state.SetComplexityN(state.range(0));
}

// Both sides must find the same objects, or the comparison means nothing.
void BM_PartitionAgreement(benchmark::State& state) {
    PartitionScene* s = Scene(uint32_t(state.range(0)));
    for (auto _ : state)
        for (const auto& q : s->queries)
            if (QueryOurs(s, q.data()) != QueryTree(s, q.data())) {
                state.SkipWithError("the grid and the R-tree found different objects");
                return;
            }
}

void ObjectCounts(benchmark::internal::Benchmark* b) {
    for (int n : kObjectCounts) b->Arg(n);
}
void Series(benchmark::internal::Benchmark* b) {
    ObjectCounts(b);
    b->Complexity(benchmark::oAuto)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PartitionAgreement)->Apply(ObjectCounts)->Iterations(1);
BENCHMARK(BM_PartitionOurs)->Apply(Series);
BENCHMARK(BM_PartitionRTree)->Apply(Series);

}  // namespace

int main(int argc, char** argv) {
    std::vector<BenchRatioPair> pairs = {
        {"10,000 routes, 32 x 32 chunks", "BM_RoutesOursAndDetour/iterations:1/repeats:3", ""}};
    for (int n : kObjectCounts)
        pairs.push_back({std::to_string(n) + " objects, rectangle queries", "BM_PartitionOurs/" + std::to_string(n),
                         "BM_PartitionRTree/" + std::to_string(n)});
    return BenchRatioMain(argc, argv, pairs);
}
