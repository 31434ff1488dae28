// 100,000 sight traces over the blockers of the sight fixture
// (Tests/Engine/Props/data/sight.chunk, 40 boxes and prisms on a
// 4096-unit map) through the layer's kd tree and convex clips, against
// CGAL's AABB tree over the same blocker volumes made into triangles (each
// counting part's corners from its planes, their convex hull), asked for
// the first intersection along each segment (a ray from its start, the
// hit counted when it lies before the segment's end). Both sides take turns on the
// same segments; "agree" is the share of segments both call blocked or
// clear (segments that start inside a part differ by design: the layer does
// not count a part the segment starts in).
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Props/Sight.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

constexpr uint32_t kRays = 100000;
constexpr uint32_t kMask = 0x1C;

struct Scene {
    Sight* layer = nullptr;
    Mesh mesh;
    Tree tree;
    std::vector<std::pair<Vec3, Vec3>> segments;
};

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The corners of a convex part: every meeting point of three planes that
// lies inside all of them.
std::vector<K::Point_3> Corners(const float* p, uint32_t n) {
    std::vector<K::Point_3> out;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
            for (uint32_t k = j + 1; k < n; ++k) {
                const double a[3][4] = {{p[4 * i], p[4 * i + 1], p[4 * i + 2], -p[4 * i + 3]},
                                        {p[4 * j], p[4 * j + 1], p[4 * j + 2], -p[4 * j + 3]},
                                        {p[4 * k], p[4 * k + 1], p[4 * k + 2], -p[4 * k + 3]}};
                auto det3 = [](const double m[3][3]) {
                    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
                };
                double m[3][3];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) m[r][c] = a[r][c];
                const double d = det3(m);
                if (std::fabs(d) < 1e-9) continue;
                double x[3];
                for (int c = 0; c < 3; ++c) {
                    double mc[3][3];
                    for (int r = 0; r < 3; ++r)
                        for (int cc = 0; cc < 3; ++cc) mc[r][cc] = cc == c ? a[r][3] : a[r][cc];
                    x[c] = det3(mc) / d;
                }
                bool inside = true;
                for (uint32_t q = 0; q < n && inside; ++q)
                    inside = p[4 * q] * x[0] + p[4 * q + 1] * x[1] + p[4 * q + 2] * x[2] + p[4 * q + 3] <= 1e-3;
                if (inside) out.emplace_back(x[0], x[1], x[2]);
            }
    return out;
}

Scene* Build() {
    static Scene* scene = [] {
        auto* s = new Scene;
        std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Props/data/sight.chunk", std::ios::binary);
        const std::vector<uint8_t> chunk{std::istreambuf_iterator<char>(in), {}};
        const uint32_t guid[4] = {1, 2, 3, 4};
        const float rect[4] = {0, 0, 4096, 4096};
        s->layer = StImport(guid, rect, uint32_t(chunk.size()), chunk.data());
        if (!s->layer) return s;
        const SightData& d = *s->layer->data;
        for (const SightBlocker& b : d.blockers) {
            const uint32_t parts = Word(d.shapes, b.shapes);
            for (uint32_t k = 0; k < parts; ++k) {
                const size_t part = Word(d.shapes, b.shapes + 4 + 4 * k);
                const uint32_t flags = Word(d.shapes, part), n = Word(d.shapes, part + 4);
                if (!(flags & kMask & 0xC) || (flags & 3)) continue;  // the parts a state-0 query counts
                std::vector<float> planes(4 * n);
                std::memcpy(planes.data(), d.shapes.data() + part + 8, 16 * n);
                std::vector<K::Point_3> world;
                for (const K::Point_3& q : Corners(planes.data(), n)) {
                    // Model = R p + t, so p = R^T (model - t).
                    const double m[3] = {q.x() - b.m[0][3], q.y() - b.m[1][3], q.z() - b.m[2][3]};
                    world.emplace_back(b.m[0][0] * m[0] + b.m[1][0] * m[1] + b.m[2][0] * m[2],
                                       b.m[0][1] * m[0] + b.m[1][1] * m[1] + b.m[2][1] * m[2],
                                       b.m[0][2] * m[0] + b.m[1][2] * m[1] + b.m[2][2] * m[2]);
                }
                Mesh hull;
                CGAL::convex_hull_3(world.begin(), world.end(), hull);
                s->mesh.join(hull);
            }
        }
        CGAL::Polygon_mesh_processing::triangulate_faces(s->mesh);
        s->tree.insert(faces(s->mesh).first, faces(s->mesh).second, s->mesh);
        s->tree.build();
        std::mt19937 rng(11132);
        std::uniform_real_distribution<float> xy(-100, 4196), z(-350, 40);
        for (uint32_t i = 0; i < kRays; ++i) s->segments.push_back({{xy(rng), xy(rng), z(rng)}, {xy(rng), xy(rng), z(rng)}});
        return s;
    }();
    return scene;
}

// The first surface along the ray from a towards b, blocked when it comes
// before b.
bool TreeBlocked(const Tree& tree, const Vec3& a, const Vec3& b) {
    const K::Point_3 pa(a.x, a.y, a.z), pb(b.x, b.y, b.z);
    const auto hit = tree.first_intersection(K::Ray_3(pa, pb));
    if (!hit) return false;
    const K::Point_3* p = boost::get<K::Point_3>(&hit->first);
    if (!p) return true;  // along a face: at the start of the ray
    return CGAL::squared_distance(pa, *p) <= CGAL::squared_distance(pa, pb);
}

void BM_SightTraces(benchmark::State& state) {
    Scene* s = Build();
    if (!s->layer) {
        state.SkipWithError("the sight fixture does not load");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double tOurs = 0, tPeer = 0;
    uint64_t agree = 0, blocked = 0, total = 0;
    for (auto _ : state) {
        for (const auto& [a, b] : s->segments) {
            float f;
            const auto t0 = Clock::now();
            const bool ours = StTrace(s->layer, a, b, kMask, &f, 0) != 0;
            const auto t1 = Clock::now();
            const bool peer = TreeBlocked(s->tree, a, b);
            const auto t2 = Clock::now();
            tOurs += std::chrono::duration<double>(t1 - t0).count();
            tPeer += std::chrono::duration<double>(t2 - t1).count();
            agree += ours == peer;
            blocked += ours;
            ++total;
        }
    }
    state.counters["ours"] = double(total) / tOurs;
    state.counters["peer"] = double(total) / tPeer;
    state.counters["ratio"] = tPeer / tOurs;
    state.counters["agree"] = double(agree) / double(total);
    state.counters["blocked"] = double(blocked) / double(total);
}
BENCHMARK(BM_SightTraces)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"100,000 sight traces", "BM_SightTraces/iterations:3/repeats:3", ""}});
}
