// The placement container and the frame queue in a started frame system:
// the anchor choice and the children's alignment, one shown child across
// all queue containers (priority first, then the oldest), hiding that keeps
// a child current, closing, queueing again, the queries of a child, and a
// container that goes with its last child.
#include <string>
#include <vector>

#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Controls/UiFrameQueue.h"

using namespace frtest;

namespace {

struct AnchorCase {
    FramePoint origin;
    FrameSize  size;
    uint32_t   keep;
    uint32_t   want;
};
// In a 1000 x 600 container.
const AnchorCase kAnchors[] = {
    {{0, 0}, {100, 100}, 0, UI_PLACE_LEFT | UI_PLACE_BOTTOM},
    {{900, 500}, {100, 100}, 0, UI_PLACE_RIGHT | UI_PLACE_TOP},
    {{450, 250}, {100, 100}, 0, 0},                                  // centre nearer than both edges
    {{450, 250}, {100, 100}, 1, UI_PLACE_LEFT | UI_PLACE_BOTTOM},    // ties keep the left and bottom edges
    {{460, 260}, {100, 100}, 1, UI_PLACE_RIGHT | UI_PLACE_TOP},
    {{700, 10}, {200, 50}, 0, UI_PLACE_RIGHT | UI_PLACE_BOTTOM},
    {{100, 540}, {200, 50}, 0, UI_PLACE_LEFT | UI_PLACE_TOP},
    {{300, 10}, {200, 50}, 0, UI_PLACE_BOTTOM},                      // centre 400 is 100 off; edges 300 and 500
    {{200, 10}, {200, 50}, 0, UI_PLACE_LEFT | UI_PLACE_BOTTOM},      // centre 200 off, left edge 200: a tie is no centring
};

TEST(UiPlaceChooseAnchor, NearerEdgePerAxisAndNoBitWhenTheCentreIsNearer) {
    for (const AnchorCase& c : kAnchors) {
        SCOPED_TRACE(std::to_string(c.origin.x) + "," + std::to_string(c.origin.y) + " keep " +
                     std::to_string(c.keep));
        EXPECT_EQ(UiPlaceChooseAnchor(c.origin, c.size, {1000, 600}, c.keep), c.want);
    }
}

class UiFrameQueueTest : public CycleTest {
protected:
    std::vector<uintptr_t> shownBroadcasts;
    FrameId listener = 0;

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        listener = Box("listener", root, 0, 0, 10, 10);
        FrameRegisterBroadcast(listener, UI_MSG_QUEUE_SHOWN);
        On(listener, UI_MSG_QUEUE_SHOWN, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            shownBroadcasts.push_back(w);
            return FrameCallNext(r, w, l);
        });
    }
    FrameId Queue(uint32_t priority, uint32_t style = 0, FrameRect at = {0, 0, 300, 200}) {
        const FrameId q = FrameCreate(root, style, 0, UiFrameQueueProc, reinterpret_cast<uintptr_t>(&priority),
                                      nullptr);
        FrameSetRect(q, {at.left, at.bottom}, {at.right - at.left, at.top - at.bottom});
        return q;
    }
    static FrameId Add(FrameId queue, uint32_t id) {
        const UiPlacementChild c{0, id, Proc<1>, 0};
        FrameId child = 0;
        FrameSendMessage(queue, UI_QUEUE_ADD_CHILD, reinterpret_cast<uintptr_t>(&c),
                         reinterpret_cast<uintptr_t>(&child));
        return child;
    }
    // The user messages each child received, as "<child id>:<msg>".
    static std::vector<std::string> ChildMessages() {
        std::vector<std::string> out;
        for (const std::string& line : TakeLog()) {
            if (line.rfind("P1 ", 0) != 0) continue;
            const size_t a = line.find(' '), b = line.find(' ', a + 1);
            const uint32_t msg = uint32_t(std::stoul(line.substr(b + 1)));
            if (msg < FRAME_MSG_FIRST_USER) continue;
            const FrameId f = FrameId(std::stoul(line.substr(a + 2, b - a - 2)));
            out.push_back(std::to_string(FrameIsValid(f) ? FrameGetChildId(f) : 999) + ":" + std::to_string(msg));
        }
        return out;
    }
    static void Tell(FrameId child, uint32_t code, uint32_t* result = nullptr) {
        FrameNotifyParent(child, code, reinterpret_cast<uintptr_t>(result), 0);
    }
};

TEST_F(UiFrameQueueTest, HigherPriorityIsShownFirstThenTheOldestAcrossContainers) {
    const FrameId low = Queue(0), high = Queue(1);
    const FrameId a0 = Add(low, 1);
    EXPECT_EQ(UiFrameQueueCurrent(), a0);
    EXPECT_TRUE(FrameIsEnabled(a0));
    const FrameId a1 = Add(low, 2), b0 = Add(high, 3);
    EXPECT_FALSE(FrameIsEnabled(a1));
    EXPECT_FALSE(FrameIsEnabled(b0));
    EXPECT_EQ(ChildMessages(), (std::vector<std::string>{"1:70", "1:72"}));  // shown, then told of a1
    Tell(a0, UI_QUEUE_DONE_HIDE);
    EXPECT_EQ(UiFrameQueueCurrent(), b0);  // queued after a1, but of the higher priority
    EXPECT_FALSE(FrameIsEnabled(a0));
    Tell(b0, UI_QUEUE_DONE_KEEP);
    EXPECT_TRUE(FrameIsEnabled(b0));       // dequeued without hiding
    EXPECT_EQ(UiFrameQueueCurrent(), a1);
    EXPECT_EQ(ChildMessages(), (std::vector<std::string>{"3:70", "2:70"}));
    EXPECT_EQ(shownBroadcasts, (std::vector<uintptr_t>{1, 0, 1, 1}));
}

TEST_F(UiFrameQueueTest, AmongEqualPrioritiesTheSmallerSequenceWinsWhicheverContainerHoldsIt) {
    // The newer container comes first in the list, so taking the first
    // container's child would pick the wrong one in each order.
    for (bool olderInFirst : {true, false}) {
        SCOPED_TRACE(olderInFirst);
        const FrameId one = Queue(0), two = Queue(0);
        const FrameId shown = Add(one, 1);
        FrameId older, newer;
        if (olderInFirst) {
            older = Add(one, 2);
            newer = Add(two, 3);
        } else {
            older = Add(two, 3);
            newer = Add(one, 2);
        }
        Tell(shown, UI_QUEUE_DONE_HIDE);
        EXPECT_EQ(UiFrameQueueCurrent(), older);
        Tell(older, UI_QUEUE_DONE_HIDE);
        EXPECT_EQ(UiFrameQueueCurrent(), newer);
        FrameDestroy(one);
        FrameDestroy(two);
        EXPECT_EQ(UiFrameQueueCurrent(), 0u);
    }
}

TEST_F(UiFrameQueueTest, HidingTheCurrentChildKeepsItCurrentUntilItIsDequeued) {
    const FrameId q = Queue(0);
    const FrameId a = Add(q, 1), b = Add(q, 2);
    uint32_t result = 7;
    Tell(a, UI_QUEUE_HIDE_CURRENT);
    EXPECT_FALSE(FrameIsEnabled(a));
    EXPECT_FALSE(FrameIsEnabled(b));
    EXPECT_EQ(UiFrameQueueCurrent(), a);
    Tell(a, UI_QUEUE_IS_CURRENT, &result);
    EXPECT_EQ(result, 1u);
    Tell(a, UI_QUEUE_LATER_WAITING, &result);
    EXPECT_EQ(result, 1u);
    Tell(b, UI_QUEUE_IS_CURRENT, &result);
    EXPECT_EQ(result, 0u);
    Tell(a, UI_QUEUE_DONE_HIDE);
    EXPECT_EQ(UiFrameQueueCurrent(), b);
    Tell(b, UI_QUEUE_LATER_WAITING, &result);  // a went behind b, but waits no more
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(shownBroadcasts, (std::vector<uintptr_t>{1, 0, 0, 1}));
}

TEST_F(UiFrameQueueTest, QueueingAgainWaitsBehindTheOthersAndIgnoresAWaitingOrCurrentChild) {
    const FrameId q = Queue(0);
    const FrameId a = Add(q, 1), b = Add(q, 2);
    Tell(a, UI_QUEUE_REQUEUE);  // current: nothing
    Tell(b, UI_QUEUE_REQUEUE);  // waiting: nothing
    Tell(a, UI_QUEUE_DONE_HIDE);
    EXPECT_EQ(UiFrameQueueCurrent(), b);
    Tell(a, UI_QUEUE_REQUEUE);
    EXPECT_EQ(UiFrameQueueCurrent(), b);
    Tell(b, UI_QUEUE_DONE_HIDE);
    EXPECT_EQ(UiFrameQueueCurrent(), a);
    Tell(a, UI_QUEUE_DONE_HIDE);
    EXPECT_EQ(UiFrameQueueCurrent(), 0u);
    Tell(a, UI_QUEUE_REQUEUE);  // nothing current: shown at once
    EXPECT_EQ(UiFrameQueueCurrent(), a);
}

TEST_F(UiFrameQueueTest, ClosingDestroysAWaitingChildAndAsksTheShownOneWhetherToHide) {
    const FrameId q = Queue(0);
    const FrameId a = Add(q, 1), b = Add(q, 2);
    FrameSendMessage(q, UI_QUEUE_CLOSE_CHILD, 2, 0);
    EXPECT_FALSE(FrameIsValid(b));
    FrameSendMessage(q, UI_QUEUE_CLOSE_CHILD, 9, 0);  // no such child
    On(a, UI_QUEUE_CHILD_CLOSING, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        *reinterpret_cast<uint32_t*>(w) = 0;
        return FrameCallNext(r, w, l);
    });
    TakeLog();
    FrameSendMessage(q, UI_QUEUE_CLOSE_CHILD, 1, 0);
    EXPECT_EQ(ChildMessages(), (std::vector<std::string>{"1:71"}));
    EXPECT_TRUE(FrameIsEnabled(a));  // it asked to stay
    EXPECT_EQ(UiFrameQueueCurrent(), 0u);
    FrameSendMessage(q, UI_QUEUE_CLOSE_CHILD, 1, 0);  // enabled but not waiting: left alone
    EXPECT_TRUE(FrameIsValid(a));
    EXPECT_EQ(ChildMessages(), std::vector<std::string>{});
    FrameId got = 0;
    FrameSendMessage(q, UI_QUEUE_GET_CHILD, 1, reinterpret_cast<uintptr_t>(&got));
    EXPECT_EQ(got, a);
}

TEST_F(UiFrameQueueTest, AContainerWithTheAutoDestroyStyleGoesWithItsLastChild) {
    const FrameId keep = Queue(0), gone = Queue(0, UI_QUEUE_STYLE_AUTO_DESTROY);
    const FrameId k = Add(keep, 1), g1 = Add(gone, 1), g2 = Add(gone, 2);
    FrameDestroy(k);
    EXPECT_TRUE(FrameIsValid(keep));
    EXPECT_EQ(UiFrameQueueCurrent(), g1);
    FrameDestroy(g1);
    EXPECT_TRUE(FrameIsValid(gone));
    EXPECT_EQ(UiFrameQueueCurrent(), g2);
    FrameDestroy(g2);
    EXPECT_FALSE(FrameIsValid(gone));
    EXPECT_EQ(UiFrameQueueCurrent(), 0u);
    // The destroyed container left the list: a new child of the other shows.
    const FrameId k2 = Add(keep, 2);
    EXPECT_EQ(UiFrameQueueCurrent(), k2);
}

TEST_F(UiFrameQueueTest, ChildrenHugTheCornerTheContainerLiesNearest) {
    // The root is 1024 x 768; containers in two corners and one in the centre.
    struct Case {
        FrameRect at;
        FramePoint want;  // the 40 x 30 child's position in the 300 x 200 container
    };
    const Case cases[] = {
        {{700, 10, 1000, 210}, {260, 0}},
        {{20, 560, 320, 760}, {0, 170}},
        {{362, 284, 662, 484}, {130, 85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.left) + "," + std::to_string(c.at.bottom));
        const FrameId q = Queue(0, 0, c.at);
        const FrameId child = Add(q, 1);
        On(child, FRAME_MSG_SIZE_QUERY, [](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            auto* s = reinterpret_cast<FrameSizeQuery*>(w);
            s->answer[0] = 40;
            s->answer[1] = 30;
            return 0;
        });
        FrameInvalidateLayout(q);
        Tick();
        Tick();
        FramePoint pos;
        FrameSize size;
        FrameGetGeometry(child, &pos, &size, nullptr, nullptr);
        EXPECT_EQ(pos.x, c.want.x);
        EXPECT_EQ(pos.y, c.want.y);
        EXPECT_EQ(size.width, 40);
        EXPECT_EQ(size.height, 30);
        FrameDestroy(q);
    }
}

TEST_F(UiFrameQueueTest, PlacementContainerMakesGetsAndDestroysChildrenOnRequest) {
    const FrameId c = FrameCreate(root, 0, 0, UiPlacementContainerProc, 0, nullptr);
    const FrameId child = UiPlacementContainerAddChild(c, 0, 4, Proc<1>, 0);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(UiPlacementContainerGetChild(c, 4), child);
    EXPECT_EQ(UiPlacementContainerGetChild(c, 5), 0u);
    EXPECT_TRUE(FrameTestStyle(child, UI_PLACEMENT_CHILD_STYLE) == UI_PLACEMENT_CHILD_STYLE);
    FrameSendMessage(c, UI_PLACEMENT_DESTROY_CHILD, 4, 0);
    EXPECT_FALSE(FrameIsValid(child));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FrameSendMessage(c, UI_PLACEMENT_DESTROY_CHILD, 4, 0), "UiPlacementContainer");
}

}  // namespace
