// Frame timers: one-shot, newest first, markers that survive handlers.
#include "Tests/Engine/Frame/FrameHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

class FrTimer : public FrameTest {
protected:
    Log fired;
    // Logs "<frame>:<id>@<accumulated>" for each message 55 and runs the
    // test's reaction.
    std::map<std::pair<FrameId, uint32_t>, std::function<void()>> react;
    void Watch(FrameId f) {
        On(f, FRAME_MSG_TIMER, [this, f](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            auto* t = reinterpret_cast<FrameTimerInfo*>(w);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s:%u@%.2f", NameOf(f).c_str(), t->timerId, t->seconds);
            fired.push_back(buf);
            auto it = react.find({f, t->timerId});
            if (it != react.end()) {
                auto fn = it->second;
                fn();
            }
            return 0;
        });
    }
    Log Passes(int n, float dt) {
        fired.clear();
        Log all;
        for (int i = 0; i < n; ++i) {
            FrameRunTimers(dt);
            all.push_back(std::to_string(i + 1) + ":");
            for (auto& s : fired) all.back() += " " + s;
            fired.clear();
        }
        return all;
    }
};

TEST_F(FrTimer, FiresOnceWhenTheAccumulatedTimeReachesThePeriod) {
    const FrameId f = Make("f", 0);
    Watch(f);
    FrameSetTimer(f, 1, 0.5f);
    EXPECT_EQ(Passes(4, 0.2f), (Log{"1:", "2:", "3: f:1@0.60", "4:"}));
    FrameSetTimer(f, 2, 0);
    EXPECT_EQ(Passes(2, 0.2f), (Log{"1: f:2@0.20", "2:"}));
}

TEST_F(FrTimer, TwoTimersOfOneIdFireLatestFirst) {
    const FrameId f = Make("f", 0);
    Watch(f);
    FrameSetTimer(f, 3, 0.1f);
    FrameSetTimer(f, 3, 0.1f);
    FrameSetTimer(f, 4, 0.1f);
    EXPECT_EQ(Passes(1, 0.1f), (Log{"1: f:4@0.10 f:3@0.10 f:3@0.10"}));
}

TEST_F(FrTimer, RearmedTimersKeepTheirRhythm) {
    const FrameId f = Make("f", 0);
    Watch(f);
    react[{f, 1}] = [f] { FrameSetTimer(f, 1, 1.0f); };
    react[{f, 2}] = [f] { FrameSetTimer(f, 2, 0.0f); };
    FrameSetTimer(f, 1, 1.0f);
    FrameSetTimer(f, 2, 0.0f);
    EXPECT_EQ(Passes(8, 0.25f), (Log{"1: f:2@0.25", "2: f:2@0.25", "3: f:2@0.25", "4: f:2@0.25 f:1@1.00",
                                     "5: f:2@0.25", "6: f:2@0.25", "7: f:2@0.25", "8: f:2@0.25 f:1@1.00"}));
}

TEST_F(FrTimer, HandlersKillDestroyAndSetWhileThePassRuns) {
    const FrameId a = Make("a", 0), b = Make("b", 0), x = Make("x", 0), y = Make("y", 0);
    for (FrameId f : {a, b, x, y}) Watch(f);
    // a: timer 1 kills timer 2 that has not fired yet in this pass.
    FrameSetTimer(a, 2, 0);
    FrameSetTimer(a, 1, 0);
    react[{a, 1}] = [a] { FrameKillTimer(a, 2); };
    // b: timer 1 destroys b; its other timer never fires.
    FrameSetTimer(b, 2, 0);
    FrameSetTimer(b, 1, 0);
    react[{b, 1}] = [b] { FrameDestroy(b); };
    // y waits for its turn; x's handler sets a timer on y, which moves y to
    // the front: y's timers get no time in this pass.
    FrameSetTimer(y, 1, 0.1f);
    FrameSetTimer(x, 1, 0);
    react[{x, 1}] = [y] { FrameSetTimer(y, 9, 0); };
    // Frames in the order of their latest FrameSetTimer: x, y, b, a; x's
    // handler moves y in front of the walk, so y is skipped in this pass.
    EXPECT_EQ(Passes(1, 0.1f), (Log{"1: x:1@0.10 b:1@0.10 a:1@0.10"}));
    EXPECT_FALSE(FrameIsValid(b));
    EXPECT_EQ(Passes(1, 0.1f), (Log{"1: y:9@0.10 y:1@0.10"}));
    FrameKillTimer(a, 77);  // nothing running with that id: nothing happens
    EXPECT_DEATH(FrameSetTimer(a, 1, -1), "seconds >= 0");
    EXPECT_DEATH(FrameSetTimer(a, 1, 1.0f / 0.0f), "isfinite");
}

TEST_F(FrTimer, DestroyedFramesLeaveNoTimers) {
    const FrameId f = Make("f", 0);
    Watch(f);
    FrameSetTimer(f, 1, 0);
    FrameDestroy(f);
    FrameReleaseDeadIds();
    const FrameId g = Make("g", 0);  // may take f's id
    Watch(g);
    EXPECT_EQ(Passes(1, 0.1f), (Log{"1:"}));
}

}  // namespace
