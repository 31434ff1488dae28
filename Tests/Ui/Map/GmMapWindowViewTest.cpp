// The map window's camera: the zoom's clamp (NaN and infinities included)
// and wheel notches, the centre spring against the closed form of a
// critically damped spring, clamping to the world row, a map without a
// rectangle, and the conversions between view space, map and game units.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Client/Const/ConstWorld.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Map/GmMapHelpers.h"
#include "Ui/Map/GmMapWindowView.h"

namespace {
class GmMapWindowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GmContextCreate();
        MissionDef m{};
        m.continent = 1;  // row 1: 8 x 4 tiles, bounds 64..4032 x 64..1984
        const uint32_t r[4] = {1000, 500, 1400, 800};
        std::copy(r, r + 4, m.outpostRect);
        ConstMissionPlaceholderSet(10, m);
        MissionDef pointOnly{};
        pointOnly.continent = 1;
        pointOnly.mapPoint[0] = 3900;
        pointOnly.mapPoint[1] = 100;
        ConstMissionPlaceholderSet(11, pointOnly);
        MsCliTestSetMap(10);
    }
    void TearDown() override {
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        GmContextDestroy();
    }
};
}  // namespace

TEST_F(GmMapWindowViewTest, ZoomStaysWithinOneToThreeAndAHalf) {
    CMapView v;
    GmMapViewInit(&v, true, false);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, want;
    } cases[] = {{2.0f, 2.0f}, {0.5f, 1.0f}, {4.0f, 3.5f}, {-inf, 1.0f}, {inf, 3.5f}, {std::nanf(""), 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        GmMapSetZoom(&v, 2.0f);
        GmMapSetZoom(&v, c.in);
        EXPECT_EQ(GmContextGet()->mapZoom, c.want);
        EXPECT_EQ(GmMapViewGetScale(&v), c.want);
    }
    // Five wheel notches of 120 take the zoom from 1.0 to 3.5; more change
    // nothing.
    GmMapSetZoom(&v, 1.0f);
    for (int notch = 0; notch < 7; ++notch) GmMapSetZoom(&v, GmMapViewGetScale(&v) + 120.0f / 240);
    EXPECT_EQ(GmMapViewGetScale(&v), 3.5f);
    // The inset never zooms.
    CMapView inset;
    GmMapViewInit(&inset, false, false);
    EXPECT_EQ(GmMapViewGetScale(&inset), 1.0f);
}

TEST_F(GmMapWindowViewTest, TheCentreSpringsLikeACriticallyDampedSpring) {
    // x(t) = x0 (1 + w t) e^(-w t), w = 2 / T, starting at rest.
    MapSpring s;
    s.current[0] = 100;
    s.current[1] = -50;
    const float dt = 1.0f / 120;
    for (int step = 1; step <= 240; ++step) {
        MapSpringStep(&s, dt);
        const double t = step * dt, w = 2.0, f = (1 + w * t) * std::exp(-w * t);
        ASSERT_NEAR(s.current[0], 100 * f, 0.05) << t;
        ASSERT_NEAR(s.current[1], -50 * f, 0.025) << t;
    }
    // It never overshoots the target.
    EXPECT_GT(s.current[0], 0);
    EXPECT_LT(s.current[1], 0);
}

TEST_F(GmMapWindowViewTest, TheViewStaysInsideTheWorldRow) {
    CMapView v;
    GmMapViewInit(&v, true, false);
    EXPECT_EQ(v.bounds[0], 64);
    EXPECT_EQ(v.bounds[2], 4032);
    EXPECT_EQ(v.mapCentre.x, 1200);
    EXPECT_EQ(v.mapCentre.y, 650);
    GmMapSetZoom(&v, 1);
    GmMapViewSetSize(&v, 800, 600);
    GmMapViewSetCenter(&v, {0, 0}, true);
    EXPECT_EQ(v.spring.current[0], 64 + 400);
    EXPECT_EQ(v.spring.current[1], 64 + 300);
    GmMapViewSetCenter(&v, {5000, 5000}, false);  // animated: only the target moves
    EXPECT_EQ(v.spring.target[0], 4032 - 400);
    EXPECT_EQ(v.spring.target[1], 1984 - 300);
    EXPECT_EQ(v.spring.current[0], 464);
    // A row narrower than the visible width keeps its middle.
    GmMapViewSetSize(&v, 5000, 3000);
    GmMapViewSetCenter(&v, {100, 100}, true);
    EXPECT_EQ(v.spring.current[0], (64 + 4032) / 2);
    EXPECT_EQ(v.spring.current[1], (64 + 1984) / 2);

    // A map without a rectangle: centred on its world-map point, clamped to
    // the row.
    MsCliTestSetMap(11);
    CMapView p;
    GmMapViewInit(&p, true, false);
    EXPECT_EQ(p.mapCentre.x, 3900);
    EXPECT_EQ(p.mapCentre.y, 100);
    GmMapViewSetSize(&p, 400, 300);
    GmMapViewSetCenter(&p, p.mapCentre, true);
    EXPECT_EQ(p.spring.current[0], 4032 - 200);
    EXPECT_EQ(p.spring.current[1], 64 + 150);
    // A rectangle outside the row bounds the view by itself.
    MissionDef away{};
    away.continent = 1;
    const uint32_t far[4] = {5000, 100, 5600, 400};
    std::copy(far, far + 4, away.outpostRect);
    ConstMissionPlaceholderSet(12, away);
    MsCliTestSetMap(12);
    CMapView a;
    GmMapViewInit(&a, true, false);
    EXPECT_EQ(a.bounds[0], 5000);
    EXPECT_EQ(a.bounds[3], 400);
    // The inset shows the map's middle whatever it is asked.
    MsCliTestSetMap(10);
    CMapView inset;
    GmMapViewInit(&inset, false, false);
    GmMapViewSetSize(&inset, 200, 100);
    GmMapViewSetCenter(&inset, {0, 0}, false);
    EXPECT_EQ(inset.spring.current[0], 1200);
    EXPECT_EQ(inset.spring.current[1], 650);
}

TEST_F(GmMapWindowViewTest, ViewSpaceMapAndGameUnitsConvertBackAndForth) {
    CMapView v;
    GmMapViewInit(&v, true, false);
    GmMapSetZoom(&v, 2);
    GmMapViewSetSize(&v, 800, 600);  // 400 x 300 map units visible
    GmMapViewSetCenter(&v, {1200, 650}, true);
    const GmMapPoint corner = GmMapScreenToMap(&v, 1, 1);  // top right: y up in view space
    EXPECT_EQ(corner.x, 1400);
    EXPECT_EQ(corner.y, 500);
    EXPECT_TRUE(GmMapViewIsInside(&v, {1390, 510}, 5));
    EXPECT_FALSE(GmMapViewIsInside(&v, {1390, 510}, 11));
    const float    e[4] = {-8000, -6000, 30400, 22800};
    const uint32_t rect[4] = {1000, 500, 1400, 800};
    for (GmMapPoint m : {GmMapPoint{1000, 500}, GmMapPoint{1234.5f, 777.25f}, corner}) {
        float gx, gy;
        GmMapMapToGame(&v, e, m, &gx, &gy);
        const GmMapPoint back = GmMapWorldToMapIn(rect, e, gx, gy);
        EXPECT_NEAR(back.x, m.x, 1e-3);
        EXPECT_NEAR(back.y, m.y, 1e-3);
    }
}
