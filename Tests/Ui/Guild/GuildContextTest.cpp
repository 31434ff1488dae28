// The guild window's state: one for the UI's life, zeroed by a reset (a new
// account) and freed once; a second creation and a read without one are
// the caller's faults.
#include <gtest/gtest.h>

#include "Ui/Guild/GuildContext.h"

namespace {

TEST(GuildContext, TheStateOutlivesWindowsUntilResetAndIsMadeOnce) {
    ASSERT_FALSE(GuildWindowStateExists());
    GuildContextCreate();
    GuildWindowState* s = GuildWindowStateGet();
    EXPECT_EQ(s->lastPage, 0u);
    s->lastPage = 3;
    s->collapsedRanks = 0x24;
    s->collapsedRoles = 0x2;
    EXPECT_EQ(GuildWindowStateGet()->lastPage, 3u);
    GuildWindowStateReset();
    EXPECT_EQ(s->lastPage, 0u);
    EXPECT_EQ(s->collapsedRanks, 0u);
    EXPECT_EQ(s->collapsedRoles, 0u);
    EXPECT_DEATH(GuildWindowStateCreate(), "");
    GuildWindowStateDestroy();
    EXPECT_FALSE(GuildWindowStateExists());
    GuildWindowStateReset();    // nothing to reset
    GuildWindowStateDestroy();  // nothing to free
    EXPECT_DEATH(GuildWindowStateGet(), "");
}

}  // namespace
