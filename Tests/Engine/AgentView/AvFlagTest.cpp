// The walk marker and the compass's map flags: ghosts on the ground, one
// walk marker at a time, flags by slot, nothing while the views are hidden,
// and slots from the window checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Path/PathPoint.h"
#include "Tests/Engine/AgentView/AvArchiveWorld.h"

namespace {

std::vector<std::string> g_errors;
void Sink(int32_t level, const char16_t* text) {
    if (level != LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_errors.push_back(s);
}

class FlagTest : public avtest::ArchiveWorld {
protected:
    void SetUp() override {
        ArchiveWorld::SetUp();
        // The walk marker's model plays a sequence of half a second.
        Put(9097, "name walk\nbounds 1 10 1 0\nseq 0 0 0.5\n");
        for (uint32_t id : {254690u, 254695u, 254696u, 254697u}) Put(id, "name flag\nbounds 1 5 80 0\n");
        g_errors.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        ArchiveWorld::TearDown();
    }
    static Vec3 At(const AvGhost* g) {
        AvGhostInfo info{};
        AvGhostGetInfo(g, &info);
        return info.position;
    }
};

TEST_F(FlagTest, OneWalkMarkerAtATimeGoneWhenItsSequenceEnds) {
    AvShowWalkMarker(PathPoint{100, 200, 0, 0});
    AvGhost* first = AvWalkMarkerGet();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(At(first).x, 100.0f);
    EXPECT_FLOAT_EQ(At(first).y, 200.0f);
    AvShowWalkMarker(PathPoint{300, 200, 0, 0});
    ASSERT_NE(AvWalkMarkerGet(), nullptr);
    EXPECT_FLOAT_EQ(At(AvWalkMarkerGet()).x, 300.0f);
    EXPECT_EQ(AvGhostActiveCount(), 1u) << "the first marker was released";
    // Its lifetime is the model's sequence: afterwards it is forgotten.
    for (int i = 0; i < 40 && AvWalkMarkerGet(); ++i) Frame(0.05f);
    EXPECT_EQ(AvWalkMarkerGet(), nullptr);
}

TEST_F(FlagTest, FlagsBySlotGrowTheArrayAndClearOnlyWhatTheyHold) {
    AvFlagSet(2, PathPoint{50, 60, 0, 0});
    EXPECT_EQ(AvFlagSlotCount(), 3u);
    ASSERT_NE(AvFlagGet(2), nullptr);
    EXPECT_EQ(AvFlagGet(0), nullptr);
    EXPECT_FLOAT_EQ(At(AvFlagGet(2)).y, 60.0f);
    // Set again: the old flag goes first.
    AvFlagSet(2, PathPoint{70, 80, 0, 0});
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    // A flag lasts until cleared.
    for (int i = 0; i < 40; ++i) Frame(0.5f);
    ASSERT_NE(AvFlagGet(2), nullptr);
    AvFlagClear(5);  // past the slots in use: nothing
    EXPECT_EQ(AvFlagSlotCount(), 3u);
    AvFlagClear(2);
    EXPECT_EQ(AvFlagGet(2), nullptr);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(FlagTest, NothingIsPlacedWhileTheViewsAreHiddenAndBadSlotsAreRefused) {
    AvHideViewsPush();
    AvShowWalkMarker(PathPoint{1, 2, 0, 0});
    AvFlagSet(1, PathPoint{1, 2, 0, 0});
    EXPECT_EQ(AvWalkMarkerGet(), nullptr);
    EXPECT_EQ(AvFlagGet(1), nullptr);
    AvHideViewsPop();
    AvFlagSet(8, PathPoint{1, 2, 0, 0});
    EXPECT_EQ(AvFlagSlotCount(), 0u);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("map flag slot 8 refused"), std::string::npos);
}

}  // namespace
