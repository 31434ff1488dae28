// The page graph of multi-page screens: stepping forward records the way
// back, Back keeps the links so Forward retraces them, Replace splices a
// page in place of the current one, and the caller errors stop the program.
#include <gtest/gtest.h>

#include "Ui/Controls/UiInterfaceState.h"

namespace {

TEST(UiInterfaceState, FreshGraphHasTheInitialPageAndNoLinks) {
    CInterfaceState s(10, 2);
    EXPECT_EQ(s.Current(), 2);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(s.GetNextOf(i), -1) << i;
        EXPECT_EQ(s.GetPreviousOf(i), -1) << i;
    }
    CInterfaceState none(3);
    EXPECT_EQ(none.Current(), -1);
    EXPECT_FALSE(none.IsValid(-1));
    EXPECT_FALSE(none.IsValid(3));
    EXPECT_TRUE(none.IsValid(2));
}

TEST(UiInterfaceState, ForwardRecordsTheWayBackAndBackKeepsTheLinks) {
    CInterfaceState s(10, 2);
    s.SetNext(5);
    EXPECT_EQ(s.Forward(), 5);
    EXPECT_EQ(s.GetPrevious(), 2);
    s.SetNext(8);
    EXPECT_EQ(s.Forward(), 8);
    EXPECT_EQ(s.Back(), 5);
    EXPECT_EQ(s.Back(), 2);
    EXPECT_EQ(s.GetNext(), 5);
    EXPECT_EQ(s.Forward(), 5);
    EXPECT_EQ(s.Forward(), 8);
    // A branch chosen anew on a page replaces the old next link.
    s.Back();
    s.SetNext(3);
    EXPECT_EQ(s.Forward(), 3);
    EXPECT_EQ(s.GetPrevious(), 5);
    EXPECT_EQ(s.GetPreviousOf(8), 5);  // the abandoned page keeps its own link
}

TEST(UiInterfaceState, ReplaceSplicesTheNewPageBetweenThePreviousPageAndItsOwnNext) {
    CInterfaceState s(10, 2);
    s.SetNext(5);
    s.Forward();
    s.SetNext(6);
    EXPECT_EQ(s.Replace(7), 1u);
    EXPECT_EQ(s.Current(), 7);
    EXPECT_EQ(s.GetNextOf(2), 7);
    EXPECT_EQ(s.GetPreviousOf(7), 2);
    EXPECT_EQ(s.GetNextOf(5), 6);  // the replaced page's next link stays
    EXPECT_EQ(s.GetNext(), -1);    // and the new page's own link is untouched
    EXPECT_EQ(s.Replace(7), 0u);
    EXPECT_EQ(s.GetNextOf(2), 7);
    EXPECT_EQ(s.Back(), 2);

    // Without a previous page only the new page's link is set.
    CInterfaceState t(4, 0);
    t.SetPreviousOf(1, 3);
    EXPECT_EQ(t.Replace(1), 1u);
    EXPECT_EQ(t.Current(), 1);
    EXPECT_EQ(t.GetPrevious(), -1);
    for (int32_t i : {0, 2, 3}) EXPECT_EQ(t.GetNextOf(i), -1) << i;
}

TEST(UiInterfaceStateDeathTest, CallerErrorsStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CInterfaceState s(4, 1);
    EXPECT_DEATH(s.Back(), "UiInterfaceState");  // reached by SetCurrent alone
    EXPECT_DEATH(s.Forward(), "UiInterfaceState");
    EXPECT_DEATH(s.SetNext(1), "UiInterfaceState");  // a page cannot lead to itself
    EXPECT_DEATH(s.GetNextOf(4), "UiInterfaceState");
    EXPECT_DEATH(s.SetCurrent(-1), "UiInterfaceState");
    CInterfaceState none(4);
    EXPECT_DEATH(none.GetNext(), "UiInterfaceState");
    // Replacing the current page by its own previous page would link it to itself.
    s.SetNext(2);
    s.Forward();
    EXPECT_DEATH(s.Replace(1), "UiInterfaceState");
}

}  // namespace
