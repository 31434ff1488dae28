#include <gtest/gtest.h>

#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliCamera.h"
#include "Tests/Client/State/CharCliFixture.h"

namespace {

using CharCliCamera = CharCliStores;

// The follow camera swings behind a character that moved in the last 2.5
// seconds; a walk restarts the stamp.
TEST_F(CharCliCamera, RecentMovesAreThoseOfTheLastTwoAndAHalfSeconds) {
    EXPECT_EQ(CharCliRecentlyMoved(), 0);  // no controlled character
    CharCliAgentState* me = AddControlled(5);
    ASSERT_NE(me, nullptr);
    CharCliWalkToPoint(PathPoint{300, 0, 0, 0});
    EXPECT_EQ(CharCliRecentlyMoved(), 1);
    struct Case {
        uint32_t ago;
        int      recent;
    };
    for (const Case c : {Case{0, 1}, Case{2499, 1}, Case{2500, 0}, Case{60000, 0}}) {
        me->walkBase = AgGetServerTime() - c.ago;
        EXPECT_EQ(CharCliRecentlyMoved(), c.recent) << c.ago;
    }
    CharCliSetCameraInside(true);
    EXPECT_TRUE(CharCliIsCameraInside());
    CharCliSetCameraInside(false);
    EXPECT_FALSE(CharCliIsCameraInside());
}

}  // namespace
