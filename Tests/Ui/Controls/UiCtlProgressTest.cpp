// The shared pieces of the client progress skins: the textured fill against
// a numpy model of its formula, the bad values that must give an empty fill,
// the arrows' placement, the meter's cells and the colour glide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/LogLines.h"
#include "Ui/Controls/UiCtlProgress.h"

namespace {

std::vector<UiProgressStrip> Strips(const UiProgressColor& c, float v, float m, float x0, float x1) {
    UiProgressStrip s[3];
    const uint32_t  n = UiProgressFillStrips(c, v, m, x0, x1, s);
    return {s, s + n};
}

UiProgressColor Meter() {  // a 16-wide cell, leading edge at columns 6..10
    UiProgressColor c;
    c.u0 = 0.25f;
    c.u1 = 0.5f;
    c.start = 6;
    c.end = 10;
    return c;
}

TEST(UiProgressFill, EmptyAndFullShowOneLookOverTheWholeLength) {
    const UiProgressColor c = Meter();
    // At 0 the leading edge sits at the left end: the strip from L = -6 is
    // clipped, and the empty look (the last column) stretches to the right.
    const auto empty = Strips(c, 0, 100, 0, 100);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_FLOAT_EQ(empty[0].x0, 0);
    EXPECT_FLOAT_EQ(empty[0].x1, 10);
    EXPECT_FLOAT_EQ(empty[0].u0, 0.25f + 0.25f * 6 / 16);
    EXPECT_FLOAT_EQ(empty[1].x0, 10);
    EXPECT_FLOAT_EQ(empty[1].x1, 100);
    EXPECT_FLOAT_EQ(empty[1].u0, 0.5f);
    EXPECT_FLOAT_EQ(empty[1].u1, 0.5f);
    // At the maximum the filled look (the first column) covers up to the
    // edge at the right end.
    const auto full = Strips(c, 100, 100, 0, 100);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_FLOAT_EQ(full[0].x0, 0);
    EXPECT_FLOAT_EQ(full[0].x1, 90);
    EXPECT_FLOAT_EQ(full[0].u0, 0.25f);
    EXPECT_FLOAT_EQ(full[0].u1, 0.25f);
    EXPECT_FLOAT_EQ(full[1].x1, 100);
    EXPECT_FLOAT_EQ(full[1].u1, 0.25f + 0.25f * 10 / 16);
}

TEST(UiProgressFill, BadValuesGiveTheEmptyFillInsideTheRectangle) {
    const UiProgressColor c = Meter();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto  empty = Strips(c, 0, 100, 20, 120);
    struct Case {
        float v, m;
    };
    for (const Case k : {Case{nan, 100}, Case{-5, 100}, Case{-inf, 100}, Case{inf, 100}, Case{50, 0},
                         Case{50, nan}, Case{50, -0.0f}, Case{-50, -0.0f}}) {
        SCOPED_TRACE(testing::Message() << k.v << " / " << k.m);
        const auto s = Strips(c, k.v, k.m, 20, 120);
        ASSERT_EQ(s.size(), empty.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_FALSE(std::isnan(s[i].x0) || std::isnan(s[i].u0));
            EXPECT_FLOAT_EQ(s[i].x0, empty[i].x0);
            EXPECT_FLOAT_EQ(s[i].x1, empty[i].x1);
            EXPECT_GE(s[i].x0, 20);
            EXPECT_LE(s[i].x1, 120);
        }
    }
}

#ifdef VY_UI_PYTHON
// Random records, values, maxima and rectangles through the fill and the
// numpy model of its formula; every piece must agree.
TEST(UiProgressFill, AgreesWithANumpyModelOfTheFormula) {
    char path[] = "/tmp/vy-progress-fillXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    uint32_t state = 20261229;
    const auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    struct Case {
        UiProgressColor c;
        float           v, m, x0, x1;
    };
    std::vector<Case> cases;
    std::ofstream     out(path);
    for (int i = 0; i < 3000; ++i) {
        Case k;
        k.c.cellWidth = 4 + next(300);
        k.c.start = next(k.c.cellWidth);
        k.c.end = next(k.c.cellWidth);  // at times left of the start, as the mission fill's
        k.c.u0 = float(next(100)) / 256;
        k.c.u1 = k.c.u0 + float(1 + next(100)) / 256;
        k.m = float(next(6) == 0 ? 0 : next(5000));
        k.v = next(10) == 0 ? -float(next(50)) : float(next(uint32_t(k.m) + 1)) + float(next(4)) / 4;
        k.x0 = float(int32_t(next(800)) - 400) + float(next(2)) / 2;
        k.x1 = k.x0 + float(next(600));
        cases.push_back(k);
        char line[256];
        std::snprintf(line, sizeof line, "%u %u %u %.9g %.9g %.9g %.9g %.9g %.9g\n", k.c.start, k.c.end,
                      k.c.cellWidth, double(k.c.u0), double(k.c.u1), double(k.v), double(k.m), double(k.x0),
                      double(k.x1));
        out << line;
    }
    out.close();
    const std::string cmd =
        std::string(VY_UI_PYTHON) + " " + VY_SOURCE_DIR + "/Tests/Ui/Controls/progress-fill-model.py " + path;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string model;
    char        buf[4096];
    size_t      n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) model.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    std::remove(path);
    std::istringstream lines(model);
    std::string        line;
    size_t             i = 0, pieces = 0;
    for (; std::getline(lines, line) && i < cases.size(); ++i) {
        const Case& k = cases[i];
        const auto  got = Strips(k.c, k.v, k.m, k.x0, k.x1);
        std::vector<float> want;
        for (char& ch : line)
            if (ch == ';') ch = ' ';
        std::istringstream w(line);
        for (float x; w >> x;) want.push_back(x);
        ASSERT_EQ(want.size(), 4 * got.size()) << "case " << i << ": " << line;
        for (size_t j = 0; j < got.size(); ++j) {
            const float g[4] = {got[j].x0, got[j].x1, got[j].u0, got[j].u1};
            for (int q = 0; q < 4; ++q) EXPECT_NEAR(g[q], want[4 * j + q], 1e-4f) << "case " << i << " piece " << j;
        }
        pieces += got.size();
    }
    EXPECT_EQ(i, cases.size());
    EXPECT_GT(pieces, cases.size());
}
#endif

TEST(UiProgressArrows, SitBesideTheCentreAndNeverLeaveTheBar) {
    struct Case {
        float                 x0, x1;
        int32_t               count;
        float                 w, spacing;
        std::vector<float>    lefts;
    };
    const Case cases[] = {
        // Three pointing right, right of the centre 50 by half the gap 3w.
        {0, 100, 3, 4, 0, {56, 60, 64}},
        // Three pointing left: the first's right edge at 44.
        {0, 100, -3, 4, 0, {40, 36, 32}},
        // A text 30 wide between: the gap is 30 + 2w.
        {0, 100, 2, 4, 30, {69, 73}},
        {0, 100, -2, 4, 30, {27, 23}},
        // Near the end the first arrow moves in so that n + 1 widths fit.
        {0, 100, 5, 10, 0, {40, 50, 60, 70, 80}},
        // More than fit: only whole arrows within the bar.
        {0, 40, 9, 10, 0, {}},
        {0, 40, -9, 10, 0, {}},
        {0, 40, 2, 10, 0, {10, 20}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "count " << k.count << " w " << k.w << " spacing " << k.spacing);
        float          lefts[16];
        const uint32_t n = UiProgressArrowLefts(k.x0, k.x1, k.count, k.w, k.spacing, lefts, 16);
        ASSERT_EQ(n, k.lefts.size());
        for (uint32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(lefts[i], k.lefts[i]) << i;
    }
}

TEST(UiProgressMeter, CellsOfColourTypesAndTeams) {
    const uint32_t plain = UI_PROGRESS_CELL_PLAIN;
    const uint32_t noTeam[10] = {0, 1, 2, 3, 4, 5, 6, 8, 9, plain};
    for (uint32_t t = 0; t < 10; ++t) EXPECT_EQ(UiProgressMeterCell(t, UI_PROGRESS_TEAM_NONE), noTeam[t]) << t;
    for (uint32_t team = 0; team < 8; ++team) {
        for (uint32_t t = 0; t < 10; ++t)
            EXPECT_EQ(UiProgressMeterCell(t, team), t == 5 ? 10 + team : plain) << t << " team " << team;
    }
}

TEST(UiProgressMeter, OutOfRangeTypesAndTeamsFromAgentDataAreClampedWithALog) {
    LogLines log;
    EXPECT_EQ(UiProgressClampColorType(9), 9u);
    EXPECT_EQ(UiProgressClampTeam(8), 8u);
    EXPECT_EQ(log.Count("Meter:"), 0);
    EXPECT_EQ(UiProgressClampColorType(10), UI_PROGRESS_COLOR_NONE);
    EXPECT_EQ(UiProgressClampColorType(0xFFFFFFFFu), UI_PROGRESS_COLOR_NONE);
    EXPECT_EQ(UiProgressClampTeam(9), UI_PROGRESS_TEAM_NONE);
    EXPECT_EQ(log.Count("colour type 10 is out of range"), 1);
    EXPECT_EQ(log.Count("colour type 4294967295 is out of range"), 1);
    EXPECT_EQ(log.Count("team 9 is out of range"), 1);
}

TEST(UiProgressSmooth, StepAndGlide) {
    struct S {
        float x, s;
    };
    for (const S k : {S{-1, 0}, S{0, 0}, S{0.25f, 0.15625f}, S{0.5f, 0.5f}, S{1, 1}, S{3, 1}})
        EXPECT_FLOAT_EQ(UiProgressSmoothStep(k.x), k.s) << k.x;

    UiProgressGlide g;
    EXPECT_EQ(UiProgressGlideColor(g), 0xFFFFFFFFu);
    UiProgressGlideStart(g, 0xFF000000u);
    EXPECT_EQ(UiProgressGlideColor(g), 0xFFFFFFFFu);  // starts from the colour shown
    g.timeLeft = 0.25f;                                // halfway: s = 0.5, 255 - 127.5 rounded down
    EXPECT_EQ(UiProgressGlideColor(g), 0xFF7F7F7Fu);
    // A second change within the glide goes on from the colour shown then.
    UiProgressGlideStart(g, 0xFFFF0000u);
    EXPECT_EQ(g.from, 0xFF7F7F7Fu);
    EXPECT_EQ(g.to, 0xFFFF0000u);
    g.timeLeft = 0;
    EXPECT_EQ(UiProgressGlideColor(g), 0xFFFF0000u);
}

}  // namespace
