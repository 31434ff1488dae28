// The radar's conversions against the numpy model's cases
// (Tools/Refs/Ui/Game/Compass/radar-conversion-model): world to radar with
// the inside answer and the clamping onto the 0.375 and 0.40625 circles,
// radar to world, and map-unit rounding; round trips come back within one
// map unit; map units beyond what the server takes are held at its limit,
// never wrapped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Ui/Game/Compass/CompassCanvas.h"

namespace {

std::vector<std::string> Lines(const char* kind) {
    std::ifstream in(std::string(VY_COMPASS_FIXTURES) + "/radar-conversions.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind, 0) == 0) out.push_back(line.substr(std::strlen(kind) + 1));
    return out;
}

TEST(CompassConversion, WorldToRadarAndClampingMatchTheModel) {
    const std::vector<std::string> cases = Lines("w2r");
    ASSERT_GT(cases.size(), 250u);
    uint32_t outside = 0;
    for (const std::string& line : cases) {
        std::istringstream s(line);
        float side, y0, px, py, cx, cy, dx, dy, limit, rx, ry, kx, ky;
        int inside;
        s >> side >> y0 >> px >> py >> cx >> cy >> dx >> dy >> limit >> inside >> rx >> ry >> kx >> ky;
        SCOPED_TRACE(line);
        const CompassRect rect{0, y0, side, y0 + side};
        CompassVec out{};
        const bool in = CompassCanvasWorldToRadar(rect, {px, py}, {cx, cy}, {dx, dy}, limit, &out);
        EXPECT_EQ(in, inside != 0);
        EXPECT_NEAR(out.x, rx, 2e-3f * side);
        EXPECT_NEAR(out.y, ry, 2e-3f * side);
        if (!in) {
            ++outside;
            const CompassVec k = CompassCanvasClampToCircle(rect, out, limit);
            EXPECT_NEAR(k.x, kx, 1e-3f * side);
            EXPECT_NEAR(k.y, ky, 1e-3f * side);
            // On the circle itself.
            EXPECT_NEAR(std::hypot(k.x / side - 0.5f, k.y / side - 0.5f), limit, 1e-4f);
        }
    }
    EXPECT_GT(outside, 50u);  // the cases reach beyond both circles
}

TEST(CompassConversion, RadarToWorldMatchesTheModelAndComesBackWithinOneMapUnit) {
    const std::vector<std::string> cases = Lines("r2w");
    ASSERT_GT(cases.size(), 250u);
    for (const std::string& line : cases) {
        std::istringstream s(line);
        float side, y0, fx, fy, cx, cy, dx, dy, wx, wy;
        s >> side >> y0 >> fx >> fy >> cx >> cy >> dx >> dy >> wx >> wy;
        SCOPED_TRACE(line);
        const CompassRect rect{0, y0, side, y0 + side};
        const CompassVec w = CompassCanvasRadarToWorldAt(rect, {fx, fy}, {cx, cy}, {dx, dy});
        EXPECT_NEAR(w.x, wx, 0.05f);
        EXPECT_NEAR(w.y, wy, 0.05f);
        // And back onto the frame point it came from.
        CompassVec back{};
        CompassCanvasWorldToRadar(rect, w, {cx, cy}, {dx, dy}, 10, &back);
        EXPECT_NEAR(back.x, fx, 1e-3f * side);
        EXPECT_NEAR(back.y + y0, fy, 1e-3f * side);
        // Through map units, within one unit.
        int32_t mx, my;
        CompassCanvasWorldToMapUnits(w, &mx, &my);
        const CompassVec m = CompassCanvasMapUnitsToWorld(mx, my);
        EXPECT_LE(std::fabs(m.x - w.x), COMPASS_MAP_UNIT / 2 + 0.01f);
        EXPECT_LE(std::fabs(m.y - w.y), COMPASS_MAP_UNIT / 2 + 0.01f);
    }
}

TEST(CompassConversion, MapUnitsRoundAsTheModelAndHoldAtTheServersLimit) {
    const std::vector<std::string> cases = Lines("mu");
    ASSERT_GT(cases.size(), 150u);
    uint32_t held = 0;
    for (const std::string& line : cases) {
        std::istringstream s(line);
        double px, py;
        int64_t mx, my;
        s >> px >> py >> mx >> my;
        SCOPED_TRACE(line);
        int32_t x, y;
        CompassCanvasWorldToMapUnits({float(px), float(py)}, &x, &y);
        // The model rounds the double; the radar's points are floats, so a
        // case far out may land one unit off.
        EXPECT_LE(std::llabs(int64_t(x) - mx), std::fabs(px) > 1e7 ? 1 : 0);
        EXPECT_LE(std::llabs(int64_t(y) - my), std::fabs(py) > 1e7 ? 1 : 0);
        held += std::llabs(mx) == COMPASS_MAP_UNIT_LIMIT ? 1 : 0;
    }
    EXPECT_GT(held, 10u);  // the cases reach past the limit
    const struct {
        float   world;
        int32_t units;
    } edges[] = {
        {3e8f, COMPASS_MAP_UNIT_LIMIT}, {-3e8f, -COMPASS_MAP_UNIT_LIMIT}, {3e38f, COMPASS_MAP_UNIT_LIMIT},
        {float(COMPASS_MAP_UNIT_LIMIT) * 96 + 47, COMPASS_MAP_UNIT_LIMIT}, {-47.9f, 0}, {48.5f, 1}, {-48.5f, -1},
    };
    for (const auto& e : edges) {
        int32_t x, y;
        CompassCanvasWorldToMapUnits({e.world, -e.world}, &x, &y);
        EXPECT_EQ(x, e.units) << e.world;
        EXPECT_EQ(y, -e.units) << e.world;
    }
}

}  // namespace
