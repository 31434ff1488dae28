// The avoidance pass over overlays that place themselves where the test
// says (real frames under a started frame system): overlays stack upwards
// from the lowest, equal heights keep their construction order, a lift
// restarts the comparison, touching edges are no overlap, hidden overlays
// leave the pass, and the two alternating lists survive overlays that come
// and go. Random scenes are checked by an independent O(n^2) script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Game/Overlay/AtAvoid.h"

namespace {

using namespace frtest;

uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

// An avoiding overlay placed at a given rectangle, or hidden.
class Fixed : public AtAvoid {
public:
    AtRect want{0, 0, 0, 0};
    bool   visible = true;
    bool Place() override {
        if (!visible) {
            AtBaseHide(this);
            return false;
        }
        if (flags & AT_FLAG_HIDDEN) AtBaseShow(this);
        rect = want;
        pos = {want.left, want.lower};
        return true;
    }
};

class AtAvoidTest : public CycleTest {
protected:
    std::vector<std::unique_ptr<Fixed>> overlays;
    void SetUp() override {
        CycleTest::SetUp();
        AtAvoidInit();
    }
    void TearDown() override {
        overlays.clear();
        CycleTest::TearDown();
    }
    Fixed* Add(AtRect r) {
        auto o = std::make_unique<Fixed>();
        o->want = r;
        AtBaseAttach(FrameCreate(root, 0, 1, Plain, 0, nullptr), o.get());
        overlays.push_back(std::move(o));
        return overlays.back().get();
    }
    static std::vector<AtAvoid*> Sorted() {
        std::vector<AtAvoid*> out;
        for (AtAvoid* o = AtAvoidSortedFirst(); o; o = AtAvoidSortedNext(o)) out.push_back(o);
        return out;
    }
};

struct Expect {
    float lower, upper;
};

// Each scene: the rectangles in construction order and where each one's
// lower and upper edges are after one pass.
TEST_F(AtAvoidTest, OverlaysStackUpwardsOverTheLowerOnesTheyWouldCover) {
    struct Case {
        const char*          what;
        std::vector<AtRect>  rects;
        std::vector<Expect>  after;
    };
    const Case cases[] = {
        {"same height, overlapping: the first constructed stays",
         {{0, 0, 100, 20}, {50, 0, 150, 20}}, {{0, 20}, {20, 40}}},
        {"three in a column stack as three rows",
         {{0, 0, 100, 20}, {10, 0, 110, 20}, {20, 0, 120, 20}}, {{0, 20}, {20, 40}, {40, 60}}},
        {"touching edges do not overlap",
         {{0, 0, 100, 20}, {100, 0, 200, 20}, {0, 20, 100, 40}}, {{0, 20}, {0, 20}, {20, 40}}},
        {"the lower one keeps its place whatever the construction order",
         {{0, 15, 100, 35}, {0, 0, 100, 20}}, {{20, 40}, {0, 20}}},
        {"a lifted entry is compared again with every lower one",
         {{0, 0, 100, 20}, {150, 10, 250, 30}, {80, 5, 180, 25}}, {{0, 20}, {40, 60}, {20, 40}}},
        {"lifted above its nearest, then above an earlier one it now covers",
         {{0, 0, 300, 50}, {0, 40, 100, 60}, {50, 45, 150, 65}}, {{0, 50}, {50, 70}, {70, 90}}},
        {"apart horizontally: nothing moves",
         {{0, 0, 100, 20}, {200, 5, 300, 25}}, {{0, 20}, {5, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlays.clear();
        std::vector<Fixed*> made;
        for (const AtRect& r : c.rects) made.push_back(Add(r));
        AtAvoidUpdate();
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(made[i]->rect.lower, c.after[i].lower);
            EXPECT_FLOAT_EQ(made[i]->rect.upper, c.after[i].upper);
            EXPECT_FLOAT_EQ(made[i]->rect.left, c.rects[i].left);
            // The frame went where the overlay ended up.
            FramePlacement at;
            FrameGetPlacement(made[i]->frame, &at);
            EXPECT_FLOAT_EQ(at.left, c.rects[i].left);
            EXPECT_FLOAT_EQ(at.bottom, c.after[i].lower);
        }
    }
}

// A hidden overlay is out of the pass (its frame disabled, nothing lifted
// over it); when it shows again it rejoins in its place by height. Passes
// alternate between the two lists, overlays come and go in between.
TEST_F(AtAvoidTest, HiddenOverlaysLeaveThePassAndComeBackInTheirPlace) {
    Fixed* low = Add({0, 0, 100, 20});
    Fixed* high = Add({0, 10, 100, 30});
    low->visible = false;
    AtAvoidUpdate();
    EXPECT_TRUE(low->flags & AT_FLAG_HIDDEN);
    EXPECT_FALSE(FrameIsEnabled(low->frame));
    EXPECT_FLOAT_EQ(high->rect.lower, 10);
    EXPECT_EQ(Sorted(), (std::vector<AtAvoid*>{high}));
    low->visible = true;
    AtAvoidUpdate();
    EXPECT_TRUE(FrameIsEnabled(low->frame));
    EXPECT_EQ(Sorted(), (std::vector<AtAvoid*>{low, high}));
    EXPECT_FLOAT_EQ(high->rect.lower, 20);
    // One goes while it is in the list; a new one comes; both lists keep working.
    overlays.erase(overlays.begin());
    EXPECT_EQ(AtAvoidLiveCount(), 1u);
    Fixed* later = Add({0, 5, 100, 25});
    for (int pass = 0; pass < 3; ++pass) AtAvoidUpdate();
    EXPECT_EQ(Sorted(), (std::vector<AtAvoid*>{later, high}));
    EXPECT_FLOAT_EQ(high->rect.lower, 25);
}

// Shut-down deletes every registered overlay and leaves its frame without one.
TEST_F(AtAvoidTest, DestroyAllDeletesEveryRegisteredOverlay) {
    Add({0, 0, 10, 10});
    Add({0, 0, 10, 10});
    AtAvoidUpdate();
    std::vector<FrameId> frames;
    for (auto& o : overlays) frames.push_back(o->frame);
    for (auto& o : overlays) (void)o.release();  // the registry owns them now
    overlays.clear();
    AtAvoidDestroyAll();
    EXPECT_EQ(AtAvoidLiveCount(), 0u);
    EXPECT_EQ(AtAvoidFirst(), nullptr);
    for (FrameId f : frames) EXPECT_EQ(AtBaseFromFrame(f), nullptr);
    AtAvoidInit();  // no overlay is alive: a new view may start
}

// Random crowded scenes of up to 400 overlays, some hidden, checked by an
// independent script that compares every pair.
class AtAvoidCheck : public AtAvoidTest {};

TEST_F(AtAvoidCheck, CTEST_NoTwoShownRectanglesOverlapAfterAPass) {
    TestScratch scratch{"overlay-avoid"};
    std::mt19937 random(1234);
    const struct {
        uint32_t count;
        float    width, height;  // the area the overlays are spread over
    } scenes[] = {{40, 400, 100}, {400, 1024, 768}, {400, 300, 60}, {150, 200, 2000}};
    for (size_t k = 0; k < std::size(scenes); ++k) {
        SCOPED_TRACE(k);
        overlays.clear();
        std::uniform_real_distribution<float> x(0, scenes[k].width), y(0, scenes[k].height), w(20, 160), h(12, 40);
        std::vector<AtRect> before;
        for (uint32_t i = 0; i < scenes[k].count; ++i) {
            // Heights and edges on a coarse grid too, so that equal centres
            // and touching edges occur.
            const float left = (i % 3 == 0) ? float(int(x(random)) / 20 * 20) : x(random);
            const float lower = (i % 3 == 0) ? float(int(y(random)) / 20 * 20) : y(random);
            const AtRect r{left, lower, left + ((i % 3 == 0) ? 40.0f : w(random)), lower + ((i % 3 == 0) ? 20.0f : h(random))};
            Fixed* o = Add(r);
            o->visible = (random() % 10) != 0;
            before.push_back(r);
        }
        AtAvoidUpdate();
        const std::string path = scratch.Path("scene-" + std::to_string(k));
        {
            std::ofstream out(path);
            out.precision(9);
            for (size_t i = 0; i < overlays.size(); ++i) {
                const AtRect& a = overlays[i]->rect;
                const AtRect& b = before[i];
                out << (overlays[i]->visible ? 1 : 0) << ' ' << a.left << ' ' << a.lower << ' ' << a.right << ' '
                    << a.upper << ' ' << b.left << ' ' << b.lower << ' ' << b.right << ' ' << b.upper << '\n';
            }
        }
        const std::string cmd = std::string(VY_OVERLAY_PYTHON) + " " + VY_SOURCE_DIR +
                                "/Tools/Refs/Ui/Game/Overlay/overlay-avoid-check '" + path + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}

}  // namespace
