// The segment tree: piece boundaries of single insertions, and the vertex
// set of whole random segment sets against CGAL's sweep.
#include <gtest/gtest.h>

#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Surface_sweep_2_algorithms.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Path/PathBsp.h"

namespace {

PathBuildSegment Seg(double ax, double ay, double bx, double by, int16_t portal = -1) {
    // Upper endpoint first: larger y, or larger x on equal y.
    if (ay < by || (ay == by && ax < bx)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    return PathBuildSegment{ax, ay, bx, by, bx - ax, by - ay, 0, portal};
}

struct Tree {
    PathBspTree* t = PathBspCreate(0);
    ~Tree() { PathBspDestroy(t); }
    std::vector<PathBspSplit> Insert(const PathBuildSegment& s, PathBuildSegment* clipped = nullptr) {
        Array<PathBspSplit> out(16);
        PathBuildSegment c;
        PathBspInsert(t, s, &c, &out);
        if (clipped) *clipped = c;
        return std::vector<PathBspSplit>(out.begin(), out.end());
    }
    uint32_t Nodes() const {
        uint32_t n = 0;
        std::vector<const IPath::BspNode*> stack;
        if (t->root) stack.push_back(t->root);
        while (!stack.empty()) {
            const IPath::BspNode* node = stack.back();
            stack.pop_back();
            ++n;
            if (node->front) stack.push_back(node->front);
            if (node->back) stack.push_back(node->back);
        }
        return n;
    }
};

using Splits = std::vector<std::pair<double, uint32_t>>;
Splits Flat(const std::vector<PathBspSplit>& v) {
    Splits out;
    for (const PathBspSplit& s : v) out.push_back({s.t, s.fresh});
    return out;
}

TEST(PathBsp, SplitsOfASecondSegmentAgainstTheFirst) {
    struct Case {
        const char*      name;
        PathBuildSegment second;
        Splits           expect;
        uint32_t         nodesAfter;
    };
    // The first segment in every case runs from (0, 10) down to (0, 0). A
    // segment that touches, crosses or lies on the first one's line is
    // stored on both sides of it (three nodes); one wholly to one side once.
    const Case cases[] = {
        {"crossing in both middles", Seg(-5, 5, 5, 5), {{0, 1}, {0.5, 1}, {1, 1}}, 3},
        {"starting at its upper end", Seg(0, 10, 8, 2), {{0, 0}, {1, 1}}, 3},
        {"ending at its lower end", Seg(6, 6, 0, 0), {{0, 1}, {1, 0}}, 3},
        {"ending on its middle", Seg(6, 8, 0, 4), {{0, 1}, {1, 1}}, 3},
        {"passing through its end", Seg(-4, 14, 4, 6), {{0, 1}, {0.5, 0}, {1, 1}}, 3},
        {"repeating it", Seg(0, 10, 0, 0), {}, 1},
        {"repeating it reversed", Seg(0, 0, 0, 10), {}, 1},
        {"inside it", Seg(0, 8, 0, 2), {}, 1},
        {"extending it from its upper end", Seg(0, 10, 0, -10), {{0, 0}, {0.5, 0}, {1, 1}}, 3},
        {"extending it to its lower end", Seg(0, 20, 0, 0), {{0, 1}, {0.5, 0}, {1, 0}}, 3},
        {"overlapping its lower half", Seg(0, 5, 0, -5), {{0.5, 0}, {1, 1}}, 3},
        {"overlapping its upper part", Seg(0, 20, 0, 5), {{0, 1}, {2.0 / 3.0, 0}}, 3},
        {"spanning it", Seg(0, 20, 0, -20), {{0, 1}, {0.25, 0}, {0.5, 0}, {1, 1}}, 3},
        {"missing its line", Seg(3, 12, 6, 1), {{0, 1}, {1, 1}}, 2},
        {"crossing its line beyond it", Seg(-5, 15, 5, 11), {{0, 1}, {1, 1}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        EXPECT_EQ(Flat(tree.Insert(Seg(0, 10, 0, 0))), (Splits{{0, 1}, {1, 1}}));
        EXPECT_EQ(tree.Nodes(), 1u);
        EXPECT_EQ(Flat(tree.Insert(c.second)), c.expect);
        EXPECT_EQ(tree.Nodes(), c.nodesAfter);
    }
}

TEST(PathBsp, AnExtensionIsClippedToWhatIsNotCoveredAndStoredOnce) {
    Tree tree;
    tree.Insert(Seg(0, 10, 0, 0));
    PathBuildSegment clipped;
    // The overlap starts at the new segment's start: nothing is cut off.
    const auto splits = tree.Insert(Seg(0, 10, 0, -10), &clipped);
    ASSERT_EQ(splits.size(), 3u);
    EXPECT_EQ(clipped.uy, 10);
    EXPECT_EQ(clipped.ly, -10);
    // An overlap that starts before the new segment drops its upper end.
    Tree other;
    other.Insert(Seg(0, 10, 0, 0));
    const auto s2 = other.Insert(Seg(0, 4, 0, -4), &clipped);
    EXPECT_EQ(Flat(s2), (Splits{{0.5, 0}, {1, 1}}));
    EXPECT_EQ(clipped.uy, 0);
    EXPECT_EQ(clipped.ly, -4);
    EXPECT_EQ(clipped.dy, -4);
}

TEST(PathBsp, ASegmentOnOneSideOfEveryNodeIsStoredInOneSlot) {
    Tree tree;
    tree.Insert(Seg(0, 10, 0, 0));
    tree.Insert(Seg(5, 10, 5, 0));   // on one side of the first
    tree.Insert(Seg(9, 10, 9, 0));   // on the same side of both
    EXPECT_EQ(tree.Nodes(), 3u);
    // Crosses the first two lines and ends short of the third: one copy on
    // the far side of the first, one beyond the second, one beyond the third.
    tree.Insert(Seg(-3, 5, 7, 5));
    EXPECT_EQ(tree.Nodes(), 3u + 3u);
}

TEST(PathBsp, CoveredRangesMergeAndAnswerStrictly) {
    Tree tree;
    PathBspAddRange(tree.t, 0.5, 0.6);
    PathBspAddRange(tree.t, 0.1, 0.2);
    PathBspAddRange(tree.t, 0.8, 0.9);
    PathBspAddRange(tree.t, 0.15, 0.55);  // joins the first two
    std::vector<std::pair<double, double>> got;
    for (const IPath::RangeEntry* r = tree.t->ranges; r; r = r->next) got.push_back({r->start, r->end});
    EXPECT_EQ(got, (std::vector<std::pair<double, double>>{{0.1, 0.6}, {0.8, 0.9}}));
    EXPECT_TRUE(PathBspInRange(tree.t, 0.3));
    EXPECT_FALSE(PathBspInRange(tree.t, 0.1));
    EXPECT_FALSE(PathBspInRange(tree.t, 0.7));
    EXPECT_TRUE(PathBspCovered(tree.t, 0.1, 0.6));
    EXPECT_FALSE(PathBspCovered(tree.t, 0.1, 0.85));
    PathBspAddRange(tree.t, 0.0, 1.0);
    EXPECT_TRUE(PathBspCovered(tree.t, 0, 1));
    EXPECT_EQ(tree.t->ranges->next, nullptr);
}

TEST(PathBsp, SortOrdersSplitsOfAnyLength) {
    std::mt19937 rng(7);
    for (uint32_t n : {0u, 1u, 2u, 13u, 200u}) {
        std::vector<PathBspSplit> v(n);
        for (PathBspSplit& s : v) s = {double(rng() % 50) / 49.0, uint32_t(rng() & 1)};
        PathBspSortSplits(v.data(), n);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](auto& a, auto& b) { return a.t < b.t; })) << n;
    }
}

// ---- against CGAL's sweep

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using CgalPoint = Kernel::Point_2;
using CgalSegment = Traits::Curve_2;

std::pair<double, double> Round(double x, double y) {
    // Rounded to a grid far finer than the points' spacing.
    return {std::round(x * 1e6) / 1e6, std::round(y * 1e6) / 1e6};
}

bool Collinear(const PathBuildSegment& a, const PathBuildSegment& b) {
    const auto cross = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
    return cross(a.dx, a.dy, b.dx, b.dy) == 0 && cross(b.ux - a.ux, b.uy - a.uy, a.dx, a.dy) == 0;
}

// The overlap test of two collinear segments, by their projections.
bool Overlap(const PathBuildSegment& a, const PathBuildSegment& b) {
    const bool useY = std::fabs(a.dy) >= std::fabs(a.dx);
    const double a0 = useY ? a.ly : a.lx, a1 = useY ? a.uy : a.ux;
    const double b0 = useY ? b.ly : b.lx, b1 = useY ? b.uy : b.ux;
    return std::max(std::min(a0, a1), std::min(b0, b1)) < std::min(std::max(a0, a1), std::max(b0, b1));
}

// Random segments on a small integer grid so that endpoints are shared and
// crossings pass through vertices often; with `overlaps` false, a segment
// that would overlap an earlier one on its line is drawn again.
std::vector<PathBuildSegment> RandomSet(uint32_t seed, uint32_t count, bool overlaps) {
    std::mt19937 rng(seed);
    std::vector<PathBuildSegment> out;
    while (out.size() < count) {
        const int ax = int(rng() % 9), ay = int(rng() % 9);
        int bx, by;
        switch (rng() % 3) {
            case 0: bx = ax; by = int(rng() % 9); break;   // vertical
            case 1: bx = int(rng() % 9); by = ay; break;   // horizontal
            default: bx = int(rng() % 9); by = int(rng() % 9); break;
        }
        if (ax == bx && ay == by) continue;
        const PathBuildSegment s = Seg(ax, ay, bx, by);
        bool clash = false;
        for (const PathBuildSegment& o : out) clash = clash || (Collinear(s, o) && Overlap(s, o));
        if (clash && !overlaps) continue;
        out.push_back(s);
    }
    return out;
}

struct Result {
    std::set<std::pair<double, double>> ours, theirs;
    std::vector<PathBuildSegment>       pieces;
};

Result RunBoth(const std::vector<PathBuildSegment>& segments, bool sweep) {
    Result r;
    Tree tree;
    for (const PathBuildSegment& s : segments) {
        const auto splits = tree.Insert(s);
        for (size_t k = 0; k < splits.size(); ++k) {
            const double x = s.ux + splits[k].t * s.dx, y = s.uy + splits[k].t * s.dy;
            r.ours.insert(Round(x, y));
            if (k + 1 < splits.size()) {
                const double x2 = s.ux + splits[k + 1].t * s.dx, y2 = s.uy + splits[k + 1].t * s.dy;
                r.pieces.push_back(PathBuildSegment{x, y, x2, y2, x2 - x, y2 - y, 0, -1});
            }
        }
    }
    // CGAL's sweep is given each distinct segment once (a repeat adds no
    // vertex).
    std::vector<CgalSegment> curves;
    std::set<std::vector<double>> seen;
    for (const PathBuildSegment& s : segments)
        if (seen.insert({s.ux, s.uy, s.lx, s.ly}).second)
            curves.emplace_back(CgalPoint(s.ux, s.uy), CgalPoint(s.lx, s.ly));
    // The vertices of the subdivision: the endpoints and every meeting
    // point (the ends of a collinear overlap among them).
    if (sweep) {
        std::vector<CgalSegment> sub;
        CGAL::compute_subcurves(curves.begin(), curves.end(), std::back_inserter(sub));
        for (const CgalSegment& c : sub) {
            r.theirs.insert(Round(CGAL::to_double(c.source().x()), CGAL::to_double(c.source().y())));
            r.theirs.insert(Round(CGAL::to_double(c.target().x()), CGAL::to_double(c.target().y())));
        }
    } else {
        // The sweep refuses some stacks of overlapping segments here; the
        // arrangement's one-by-one insertion takes them.
        CGAL::Arrangement_2<Traits> arr;
        for (const CgalSegment& c : curves) CGAL::insert(arr, c);
        for (auto v = arr.vertices_begin(); v != arr.vertices_end(); ++v)
            r.theirs.insert(Round(CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y())));
    }
    return r;
}

bool OnSegment(const PathBuildSegment& s, double x, double y) {
    const double side = (y - s.uy) * s.dx - (x - s.ux) * s.dy;
    const double len = std::hypot(s.dx, s.dy);
    const double t = ((x - s.ux) * s.dx + (y - s.uy) * s.dy) / (len * len);
    return std::fabs(side) / len < 1e-6 && t > -1e-9 && t < 1 + 1e-9;
}

TEST(PathBsp, VerticesOfRandomSetsWithoutOverlapsMatchCgalSubcurves) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const Result r = RunBoth(RandomSet(seed, 12 + seed % 10, false), true);
        EXPECT_EQ(r.ours, r.theirs);
        // The pieces meet only at their endpoints: no two cross properly.
        for (size_t i = 0; i < r.pieces.size(); ++i)
            for (size_t j = i + 1; j < r.pieces.size(); ++j) {
                const PathBuildSegment& p = r.pieces[i];
                const PathBuildSegment& q = r.pieces[j];
                const double c = p.dx * q.dy - p.dy * q.dx;
                if (c == 0) continue;
                const double wx = p.ux - q.ux, wy = p.uy - q.uy;
                const double s = (q.dx * wy - q.dy * wx) / c, u = (p.dx * wy - p.dy * wx) / c;
                const double e = 1e-9;
                EXPECT_FALSE(s > e && s < 1 - e && u > e && u < 1 - e)
                    << "pieces " << i << " and " << j << " cross at s=" << s << " u=" << u;
            }
    }
}

// Where segments overlap on one line, the tree keeps no boundary inside a
// stretch already covered; every other vertex of CGAL's subdivision is one
// of ours, and ours are all CGAL's.
TEST(PathBsp, VerticesOfRandomSetsWithOverlapsAgreeWithCgalOutsideTheOverlaps) {
    uint32_t overlapped = 0;
    for (uint32_t seed = 100; seed < 140; ++seed) {
        SCOPED_TRACE(seed);
        const auto segments = RandomSet(seed, 14 + seed % 8, true);
        const Result r = RunBoth(segments, false);
        for (const auto& v : r.ours) EXPECT_TRUE(r.theirs.count(v)) << v.first << ", " << v.second;
        for (const auto& v : r.theirs) {
            if (r.ours.count(v)) continue;
            // Missing: it must lie on two overlapping segments of one line.
            bool onOverlap = false;
            for (size_t i = 0; i < segments.size() && !onOverlap; ++i)
                for (size_t j = i + 1; j < segments.size() && !onOverlap; ++j)
                    onOverlap = Collinear(segments[i], segments[j]) && Overlap(segments[i], segments[j]) &&
                                OnSegment(segments[i], v.first, v.second) &&
                                OnSegment(segments[j], v.first, v.second);
            EXPECT_TRUE(onOverlap) << v.first << ", " << v.second;
            ++overlapped;
        }
    }
    EXPECT_GT(overlapped, 0u);  // the sets do hold overlaps
}

}  // namespace
