// The agreement table's rows the login frame and the agreement dialog rely
// on, and the weekly rotations on a clock set to chosen minutes.
#include <gtest/gtest.h>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"

namespace {

TEST(ConstEula, VersionsAndPerLanguageFilesOfEachTerritory) {
    struct Case {
        uint32_t territory, version, language, file;
    };
    const Case cases[] = {
        {0, 17, 0, 144741}, {0, 17, 2, 151419}, {0, 17, 5, 156337}, {0, 17, 10, 144741},
        {1, 1, 4, 350944},  {2, 23, 0, 144742}, {2, 23, 2, 144743}, {2, 23, 3, 144744},
        {2, 23, 4, 144745}, {2, 23, 5, 144746}, {2, 23, 6, 144742}, {2, 23, 8, 144742},
        {2, 23, 9, 276452}, {2, 23, 10, 331960}, {3, 10, 1, 156332}, {4, 0, 0, 144741},
        {5, 0, 7, 144741},  {6, 0, 10, 144741},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.territory << "/" << c.language);
        const ConstEula* e = ConstEulaGet(c.territory);
        EXPECT_EQ(e->territory, c.territory);
        EXPECT_EQ(e->version, c.version);
        EXPECT_EQ(e->file[c.language], c.file);
    }
}

TEST(ConstEulaDeath, ATerritoryPastTheTableIsACallerError) {
    EXPECT_DEATH(ConstEulaGet(7), "");
}

// The rotations at a minute after 2001-01-01, on a context clock of its own.
std::pair<uint32_t, uint32_t> EventsAt(uint64_t minutes) {
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    const uint32_t mode = TimeGetMode();
    TimeUseContextClock();
    TimeSet(1, TIME_FILETIME_2001 + minutes * 600000000ull);
    const std::pair<uint32_t, uint32_t> events{ConstWeeklyEventA(), ConstWeeklyEventB()};
    if (mode != TIME_MODE_CONTEXT) TimeUseRealClock();
    ExeSetContext(nullptr);
    PropDestroy(block);
    return events;
}

TEST(ConstWeeklyEvent, WeeksCountFromTheRotationsEpochAndWrapByTheirLengths) {
    struct Case {
        uint64_t minutes;
        uint32_t a, b;
    };
    constexpr uint64_t kEpoch = 222660, kWeek = 10080;
    const Case cases[] = {
        {kEpoch, 12, 28},
        {kEpoch + kWeek - 1, 12, 28},        // the last minute of week 0
        {kEpoch + kWeek, 130, 9},            // week 1
        {kEpoch + 5 * kWeek, 129, 30},       // B's last entry
        {kEpoch + 6 * kWeek, 23, 28},        // B wraps, A does not
        {kEpoch + 9 * kWeek, 12, 92},        // A wraps
        {kEpoch + 1000 * kWeek + 7, 130, 6}, // week 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        const auto [a, b] = EventsAt(c.minutes);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

}  // namespace
