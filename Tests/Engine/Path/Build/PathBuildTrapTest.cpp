// The trapezoid decomposition: the shape of small maps, and whole random
// plans against CGAL's arrangement with its trapezoid point location.
#include <gtest/gtest.h>

#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arr_trapezoid_ric_point_location.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "Tests/Engine/Path/Build/BuildFixture.h"

namespace {
using namespace buildtest;
using Trap = IPath::IBuild::Trapezoid;
using Node = IPath::IBuild::QueryNodeContainer;

// The insertion phase alone.
struct Inserted {
    PathBuilder* b = PathBuilderInit(0, nullptr);
    explicit Inserted(const std::vector<PathBuildSegment>& s) {
        PathBuildInsertAll(b, uint32_t(s.size()), s.data(), nullptr);
    }
    ~Inserted() { PathBuilderDestroy(b); }
    // Distinct lookup nodes of each kind reachable from the root.
    std::map<int, int> Kinds() const {
        std::map<int, int> k;
        std::set<const Node*> seen;
        std::vector<const Node*> stack{b->root};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            if (!n || !seen.insert(n).second) continue;
            ++k[n->kind];
            if (n->kind != IPath::IBuild::NODE_LEAF) {
                stack.push_back(n->a);
                stack.push_back(n->b);
            }
        }
        return k;
    }
    uint32_t Live() const {
        uint32_t n = 0;
        for (Trap* t = b->first; t; t = t->next) ++n;
        return n;
    }
};

TEST(PathBuildTrap, OneSegmentMakesFourTrapezoidsUnderThreeSplits) {
    Inserted in({Seg(2, 8, 5, 1)});
    EXPECT_EQ(in.Live(), 4u);
    EXPECT_EQ(in.b->trapCount, 4u);
    EXPECT_EQ(in.Kinds(), (std::map<int, int>{{0, 1}, {1, 2}, {2, 4}}));
    EXPECT_EQ(in.b->vertexCount, 2u);
    // Located on either side of the wall and above and below it.
    const Trap* left = PathBuildLocate(in.b, 2, 4);
    const Trap* right = PathBuildLocate(in.b, 5, 4);
    ASSERT_TRUE(left && right);
    EXPECT_NE(left, right);
    EXPECT_EQ(left->right, right->left);
    EXPECT_EQ(left->topY, 8);
    EXPECT_EQ(left->bottomY, 1);
    EXPECT_EQ(PathBuildLocate(in.b, 3, 9)->bottomY, 8);
    EXPECT_EQ(PathBuildLocate(in.b, 3, 0)->topY, 1);
    // A point on the split line is above it from the split point's x on.
    EXPECT_EQ(PathBuildLocate(in.b, 2, 8)->bottomY, 8);
    EXPECT_EQ(PathBuildLocate(in.b, 1.9, 8)->topY, 8);
}

TEST(PathBuildTrap, AChainDoesNotSplitAgainAtItsSharedVertex) {
    Inserted in({Seg(0, 10, 4, 5), Seg(4, 5, 0, 0)});
    // Three vertices, three point splits: the shared one only once.
    EXPECT_EQ(in.b->vertexCount, 3u);
    EXPECT_EQ(in.Kinds()[1], 3);
    EXPECT_EQ(in.Kinds()[0], 2);
}

TEST(PathBuildTrap, APieceBesideASplitPointMergesItsLeftParts) {
    // The point (5, 5) splits the map to the right of the later wall x = 2;
    // left of that wall one trapezoid spans both heights, right of it two.
    Inserted in({Seg(5, 5, 6, 5), Seg(2, 9, 2, 1)});
    const Trap* left = PathBuildLocate(in.b, 1, 5);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->topY, 9);
    EXPECT_EQ(left->bottomY, 1);
    const Trap* upperRight = PathBuildLocate(in.b, 3, 7);
    const Trap* lowerRight = PathBuildLocate(in.b, 3, 3);
    ASSERT_TRUE(upperRight && lowerRight);
    EXPECT_NE(upperRight, lowerRight);
    EXPECT_EQ(upperRight->bottomY, 5);
    EXPECT_EQ(lowerRight->topY, 5);
}

TEST(PathBuildTrap, AFlatWallOnlyEntersAboveItsUpperEnd) {
    Inserted in({Seg(0, 4, 8, 4)});
    EXPECT_EQ(in.Live(), 4u);
    const Trap* above = PathBuildLocate(in.b, 4, 6);
    const Trap* below = PathBuildLocate(in.b, 4, 2);
    ASSERT_TRUE(above && below);
    EXPECT_EQ(above->bottomY, 4);
    EXPECT_EQ(below->topY, 4);
}

// ---- against CGAL

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using Arrangement = CGAL::Arrangement_2<Traits>;
using Locator = CGAL::Arr_trapezoid_ric_point_location<Arrangement>;

double RingArea(Arrangement::Ccb_halfedge_const_circulator c) {
    Kernel::FT sum = 0;
    auto e = c;
    do {
        const auto& p = e->source()->point();
        const auto& q = e->target()->point();
        sum += p.x() * q.y() - q.x() * p.y();
    } while (++e != c);
    return std::fabs(CGAL::to_double(sum)) / 2;
}

double FaceArea(Arrangement::Face_const_handle f) {
    double a = RingArea(f->outer_ccb());
    for (auto h = f->inner_ccbs_begin(); h != f->inner_ccbs_end(); ++h) a -= RingArea(*h);
    return a;
}

double DistanceToSegment(const PathBuildSegment& s, double x, double y) {
    const double len2 = s.dx * s.dx + s.dy * s.dy;
    double t = ((x - s.ux) * s.dx + (y - s.uy) * s.dy) / len2;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(s.ux + t * s.dx - x, s.uy + t * s.dy - y);
}

// A walled field of 200 x 200 with crossing obstacles: random triangles
// and boxes, snapped to whole units when `grid` (so that many vertices share
// a y) or at random doubles.
PlaneInput RandomPlan(uint32_t seed, bool grid) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(10, 190), size(5, 40);
    auto snap = [&](double v) { return grid ? std::round(v) : v; };
    PlaneInput p;
    AddPolygon(&p.segments, Box(0, 0, 200, 200));
    for (int i = 0; i < 14; ++i) {
        const double x = snap(pos(rng)), y = snap(pos(rng)), w = snap(size(rng)), h = snap(size(rng));
        if (i % 2) {
            AddPolygon(&p.segments, Box(x, y, std::min(x + w, 199.0), std::min(y + h, 199.0)));
        } else {
            AddPolygon(&p.segments, {{x, y}, {std::min(x + w, 199.0), snap(pos(rng))}, {snap(pos(rng)), snap(pos(rng))}});
        }
    }
    return p;
}

TEST(PathBuildTrap, RandomPlansAgreeWithCgalOnInsideAndArea) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (bool grid : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (grid ? " on the grid" : ""));
            PlaneInput p = RandomPlan(seed, grid);
            Arrangement arr;
            for (const PathBuildSegment& s : p.segments)
                CGAL::insert(arr, Traits::Curve_2(Kernel::Point_2(s.ux, s.uy), Kernel::Point_2(s.lx, s.ly)));
            Locator locator(arr);
            auto faceAt = [&](double x, double y) -> Arrangement::Face_const_handle {
                auto obj = locator.locate(Kernel::Point_2(x, y));
                const auto* f = boost::get<Arrangement::Face_const_handle>(&obj);
                return f ? *f : Arrangement::Face_const_handle();
            };
            // The seed: the first random point of the field in a face of its
            // own (not inside an obstacle's closed outline is not required).
            std::mt19937 rng(seed * 31);
            std::uniform_real_distribution<double> in(1, 199), any(-20, 220);
            double sx = in(rng), sy = in(rng);
            const auto seedFace = faceAt(sx, sy);
            ASSERT_TRUE(seedFace != Arrangement::Face_const_handle());
            p.seeds.push_back({sx, sy, 0});

            ErrorLog log;
            Built built(p);
            ASSERT_TRUE(built.ok) << (log.Lines().empty() ? "" : log.Lines()[0]);
            double area = 0;
            for (const Trap* t : built.Trapezoids())
                area += ((t->topRightX - t->topLeftX) + (t->bottomRightX - t->bottomLeftX)) / 2 * (t->topY - t->bottomY);
            const double expected = FaceArea(seedFace);
            EXPECT_NEAR(area, expected, 1e-6 * expected);

            Array<uint8_t> bytes(4096);
            ASSERT_TRUE(Build(p, 0, nullptr, &bytes));
            PathWorld* world = Import(Wrap(bytes, 1));
            ASSERT_TRUE(world);
            uint32_t disagree = 0, checked = 0;
            for (int i = 0; i < 10000; ++i) {
                const double x = any(rng), y = any(rng);
                bool nearWall = false;
                for (const PathBuildSegment& s : p.segments) nearWall = nearWall || DistanceToSegment(s, x, y) < 0.05;
                if (nearWall) continue;
                ++checked;
                const bool theirs = faceAt(x, y) == seedFace;
                const bool ours = PathBuildLocate(built.b, x, y) != nullptr;
                const bool read = FindTrapezoid(world, PathPoint{float(x), float(y), 0, 0}) != nullptr;
                disagree += (theirs != ours) + (theirs != read);
            }
            PathWorldDestroy(world);
            EXPECT_EQ(disagree, 0u);
            EXPECT_GT(checked, 9000u);
        }
    }
}

}  // namespace
