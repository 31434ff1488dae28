// The store's critically damped spring against scipy's integration of the
// oscillator (fixture from Tools/Refs/Ui/Store/spring-model).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Controls/UiSpring.h"

using namespace storetest;

TEST(UiSpring, FollowsTheIntegratedOscillatorOverPeriodsAndSteps) {
    const auto rows = ReadCsv(Fixture("spring-odeint.csv"));
    ASSERT_GT(rows.size(), 1000u);
    // The step takes exp(-k) as 1 / (1 + k + k^2/2 + k^3/6): within 1e-4 of the
    // exact motion for frame-length steps; for long steps of the short
    // periods the series' error grows with k^4 and the bound is looser.
    std::map<std::tuple<float, int, float, float, float>, std::pair<UiSpring, int>> runs;
    double worstShort = 0, worstLong = 0;
    for (const auto& r : rows) {
        const float period = std::stof(r[0]), x0 = std::stof(r[3]), v0 = std::stof(r[4]), target = std::stof(r[5]);
        const int   stepMs = std::stoi(r[1]), steps = std::stoi(r[2]);
        const double want  = std::stod(r[6]);
        auto [it, fresh]   = runs.try_emplace({period, stepMs, x0, v0, target});
        auto& [spring, done] = it->second;
        if (fresh) spring = UiSpring{period, x0, target, v0};
        for (; done < steps; ++done) UiSpringStep(&spring, float(stepMs) / 1000.0f);
        const double err = std::fabs(spring.current - want);
        const double k   = 2.0 / period * stepMs / 1000.0;
        SCOPED_TRACE(::testing::Message() << "period " << period << " step " << stepMs << " ms, after " << steps);
        const bool frameStep = k <= 0.13;
        if (frameStep) {
            EXPECT_LE(err, 1e-4);
            worstShort = std::max(worstShort, err);
        } else {
            EXPECT_LE(err, 1e-2);
            worstLong = std::max(worstLong, err);
        }
        // Critically damped: from a start at rest it never crosses its target.
        if (v0 == 0) {
            EXPECT_GE((spring.current - target) * (x0 - target), -1e-9);
        }
    }
    EXPECT_GT(worstShort, 0.0);
    RecordProperty("worst_frame_steps", std::to_string(worstShort));
    RecordProperty("worst_long_steps", std::to_string(worstLong));
}

TEST(UiSpring, AResolvedSpringStaysPutAndAZeroStepChangesNothing) {
    UiSpring s{0.25f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 100; ++i) UiSpringStep(&s, 0.016f);
    EXPECT_EQ(s.current, 1.0f);
    EXPECT_EQ(s.velocity, 0.0f);
    UiSpring m{1.0f, 3.0f, 0.0f, -2.0f};
    UiSpringStep(&m, 0.0f);
    EXPECT_EQ(m.current, 3.0f);
    EXPECT_EQ(m.velocity, -2.0f);
}
