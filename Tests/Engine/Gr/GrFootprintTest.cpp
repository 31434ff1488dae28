// The view's footprint on a cell grid against the convex hull of its five
// frustum points projected onto the ground plane.
#include "Engine/Gr/GrFootprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// The tests drive shared view state, so the stacks are reset before and after a test.
// GrViewDevicesGone runs in TearDown, while the device member still exists; gtest destroys the
// fixture, and the device with it, afterwards.
class GrFootprint : public ::testing::Test {
protected:
    void SetUp() override { GrTransResetAll(); }
    void TearDown() override {
        GrTransResetAll();
        GrViewDevicesGone();
    }
    grtest::TestDevice device;  // view snapshots need a device
};

struct P2 {
    double x, y;
};

// Positive when b lies to the left of the ray from o through a, zero when the three are collinear.
// With o = (0,0), a = (1,0), b = (0,1) the result is 1.
double Cross(P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Counter-clockwise hull (monotone chain).
std::vector<P2> Hull(std::vector<P2> p) {
    // The chain below relies on this order; ties in x must be broken by y.
    std::sort(p.begin(), p.end(), [](P2 a, P2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<P2> h(2 * p.size());
    size_t k = 0;
    // Lower chain. Popping on a cross product of zero as well drops collinear and duplicate
    // points, so the hull keeps just its true corners.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // Upper chain, walked from right to left. The bound t = k + 1 stops the pops from eating into
    // the finished lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The upper chain ends on the point the lower one began with, so that repeat is cut off.
    h.resize(k - 1);
    return h;
}

// Needs the counter-clockwise order Hull produces. A point on an edge has a cross product of zero
// and counts as inside.
bool Inside(const std::vector<P2>& h, P2 q) {
    for (size_t i = 0; i < h.size(); ++i)
        if (Cross(h[i], h[(i + 1) % h.size()], q) < 0) return false;
    return true;
}

// Works on the current view, so the view and projection stacks must be set up first. Dropping z
// projects the points straight down onto the ground.
std::vector<P2> GroundHull() {
    const GrPlane4* planes;
    const Vec3* corners;
    GrViewGetPlanes(GrTransGetView(), &planes, &corners);
    std::vector<P2> pts;
    for (int i = 0; i < 5; ++i) pts.push_back({corners[i].x, corners[i].y});
    return Hull(pts);
}

TEST_F(GrFootprint, LookingStraightDownTheFootprintIsTheFarRectangle) {
    GrTransLookAt(GR_STACK_VIEW, {0, 0, 100}, {0, 0, 0}, {0, 1, 0});
    GrTransFrustum(GR_STACK_PROJECTION, {-50, -30, 50, 30}, 100.0f);
    float lines[5][3];
    // The side planes face up, the far plane down: only far edges qualify,
    // and the two along x (a = 0) bound no row.
    ASSERT_EQ(GrCullFootprintLines(lines), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::fabs(lines[i][0]), 1.0f, 0.004f);  // unit within the fast inverse square root
        EXPECT_NEAR(lines[i][2] / std::fabs(lines[i][0]), -50.0f, 1e-3f);  // faces out: the centre is inside
    }
    // The far plane meets the ground 100 below the eye, so the footprint is x in [-50, 50] and y
    // in [-30, 30]. With 16-unit cells 50 / 16 = 3.125 rounds out to columns -4 to 4, and 30 / 16
    // = 1.875 to rows -2 to 2, ends exclusive.
    int32_t rect[4];
    int32_t spans[8][2];
    GrCullViewFootprint(16, 16, -4, 4, spans, rect);
    EXPECT_EQ(rect[0], -4);
    EXPECT_EQ(rect[1], -2);
    EXPECT_EQ(rect[2], 4);
    EXPECT_EQ(rect[3], 2);
    for (int32_t row = -4; row < 4; ++row) {
        const int32_t* s = spans[row + 4];
        if (row < -2 || row >= 2) {
            EXPECT_EQ(s[0], 0) << row;  // rows outside the footprint
            EXPECT_EQ(s[1], 0) << row;
        } else {
            EXPECT_EQ(s[0], -4) << row;
            EXPECT_EQ(s[1], 4) << row;
        }
    }
    // Only the rectangle: first = end.
    int32_t only[4] = {};
    GrCullViewFootprint(16, 16, 3, 3, nullptr, only);
    EXPECT_EQ(std::vector<int32_t>(only, only + 4), std::vector<int32_t>(rect, rect + 4));
    // A non-empty row range needs a span buffer, and a cell size of zero is refused even when just
    // the rectangle is wanted.
    EXPECT_DEATH(GrCullViewFootprint(16, 16, 0, 1, nullptr, only), "");
    EXPECT_DEATH(GrCullViewFootprint(0, 16, 0, 0, nullptr, only), "");
}

TEST_F(GrFootprint, TurnedDownwardCameraIsBoundByItsFourFarEdges) {
    // The slanted up vector turns the far rectangle so that no edge runs along x. All four edges
    // then bound rows, unlike in the previous test.
    GrTransLookAt(GR_STACK_VIEW, {10, 20, 100}, {10, 20, 0}, {0.6f, 0.8f, 0});
    GrTransFrustum(GR_STACK_PROJECTION, {-50, -30, 50, 30}, 100.0f);
    float lines[5][3];
    ASSERT_EQ(GrCullFootprintLines(lines), 4u);
    const GrPlane4* planes;
    const Vec3* corners;
    GrViewGetPlanes(GrTransGetView(), &planes, &corners);
    for (int i = 0; i < 4; ++i) {
        // Each line passes through two far corners and has the centre inside.
        int through = 0;
        // Corners 1 to 4 are the far ones; corner 0 is left out. The line has a normal of about
        // unit length, so the value is close to a distance.
        for (int c = 1; c < 5; ++c)
            through += std::fabs(lines[i][0] * corners[c].x + lines[i][1] * corners[c].y + lines[i][2]) < 1e-2f;
        EXPECT_EQ(through, 2) << i;
        EXPECT_LT(lines[i][0] * 10 + lines[i][1] * 20 + lines[i][2], 0.0f) << i;
    }
}

// Oblique cameras: every ground point inside the projected frustum lies in
// its row's span, and no span leaves the rectangle.
TEST_F(GrFootprint, RowSpansCoverTheProjectedFrustum) {
    std::mt19937 rng(26);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), h(5.0f, 60.0f), fov(0.4f, 1.6f), far(80.0f, 400.0f);
    for (int cam = 0; cam < 60; ++cam) {
        SCOPED_TRACE(cam);
        GrTransResetAll();
        const Vec3 eye = {40 * u(rng), 40 * u(rng), h(rng)};
        const Vec3 target = {eye.x + 100 * u(rng), eye.y + 100 * u(rng), 0};
        GrTransLookAt(GR_STACK_VIEW, eye, target, {0, 0, 1});
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, fov(rng), far(rng), 1.0f + 0.5f * u(rng));
        const std::vector<P2> hull = GroundHull();
        const float cell = 12.0f;
        int32_t rect[4];
        // The first call fetches the rectangle alone, which gives the size of the span buffer for
        // the second.
        GrCullViewFootprint(cell, cell, 0, 0, nullptr, rect);
        // Two extra rows on either side check that rows outside the footprint come back as empty
        // 0, 0 spans.
        const int32_t first = rect[1] - 2, end = rect[3] + 2;
        // The filler is no plausible column, so a row left unwritten fails the checks below.
        std::vector<int32_t> spans(size_t(end - first) * 2, -999);
        GrCullViewFootprint(cell, cell, first, end, reinterpret_cast<int32_t(*)[2]>(spans.data()), rect);
        for (int32_t row = first; row < end; ++row) {
            const int32_t s0 = spans[size_t(row - first) * 2], s1 = spans[size_t(row - first) * 2 + 1];
            if (row < rect[1] || row >= rect[3]) {
                EXPECT_EQ(s0, 0);
                EXPECT_EQ(s1, 0);
                continue;
            }
            EXPECT_GE(s0, rect[0]);
            EXPECT_LE(s1, rect[2]);
            // Samples include both row edges: row 2 with 12-unit cells is probed from y = 24 to y
            // = 36 in steps of 1.5.
            for (int iy = 0; iy <= 8; ++iy) {
                const double y = (row + iy / 8.0) * cell;
                for (int ix = 0; ix <= 400; ++ix) {
                    const double x = rect[0] * cell + (rect[2] - rect[0]) * cell * ix / 400.0;
                    // The check is one-sided: a span may be wider than the hull but must not miss
                    // a part of it.
                    if (!Inside(hull, {x, y})) continue;
                    ASSERT_GE(x / cell, s0 - 1e-3) << "row " << row << " x " << x;
                    ASSERT_LE(x / cell, s1 + 1e-3) << "row " << row << " x " << x;
                }
            }
        }
    }
}

}  // namespace
