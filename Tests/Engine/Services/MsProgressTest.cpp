#include "Engine/Services/MsProgress.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Report {
    uint32_t code;
    float value;
};
std::vector<Report>* gReports;

void Record(uint32_t code, uintptr_t user, float value) {
    EXPECT_EQ(user, 77u);
    gReports->push_back({code, value});
}

}  // namespace

// n steps of 1/n each end exactly at their share whatever the steps do
// inside (nested pushes that do not fill their range, reports of their own).
TEST(MsProgress, EachStepAdvancesByItsShareWhateverItDoesInside) {
    std::vector<Report> reports;
    gReports = &reports;
    MsProgress p;
    MsProgressInit(&p, &Record, 77);
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        MsProgressPush(&p, 1.0f / n);
        if (i % 2) {
            MsProgressPush(&p, 0.3f);  // a layer reporting partial work
            MsProgressReport(&p, 5);
            MsProgressPop(&p);
        }
        MsProgressPop(&p);
        EXPECT_NEAR(p.current, float(i + 1) / n, 1e-6) << i;
        EXPECT_EQ(p.lastReported, p.current);
    }
    EXPECT_EQ(p.ranges.count, 1u);
    // Outer pops report code 0 with the step's end; the inner report carries its code.
    ASSERT_EQ(reports.size(), size_t(n + 3 * 2));
    EXPECT_EQ(reports[0].code, 0u);
    EXPECT_EQ(reports[1].code, 5u);
    EXPECT_NEAR(reports[1].value, 1.0f / n, 1e-6);  // nothing done yet in the inner range
    EXPECT_NEAR(reports[2].value, 1.0f / n + 0.3f / n, 1e-6);
    gReports = nullptr;
}

TEST(MsProgress, WithoutAReportFunctionNothingIsCalledOrStored) {
    MsProgress p;
    MsProgressInit(&p, nullptr, 0);
    MsProgressPush(&p, 0.5f);
    MsProgressPop(&p);
    MsProgressReport(&p, 3);
    EXPECT_FLOAT_EQ(p.current, 0.5f);
    EXPECT_EQ(p.lastReported, 0.0f);
}

TEST(MsProgressDeathTest, MisuseIsFatal) {
    MsProgress p;
    MsProgressInit(&p, nullptr, 0);
    EXPECT_DEATH(MsProgressPop(&p), "MsProgress");
    EXPECT_DEATH(MsProgressPush(&p, 1.5f), "MsProgress");
}
