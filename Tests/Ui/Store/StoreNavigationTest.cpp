// The navigation bar (its cart pane opening and closing with the cart, on
// its spring, seen only past 15 % open; its buttons' notices; the purchase
// reset) and the category tabs (selection and the category they ask for).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Ui/Controls/UiSpring.h"
#include "Ui/Store/StoreButton.h"
#include "Ui/Store/StoreCartPane.h"
#include "Ui/Store/StoreCategories.h"
#include "Ui/Store/StoreNavBar.h"

using namespace frtest;

namespace {

StoreButtonState ButtonState(FrameId b) {
    StoreButtonState s{};
    FrameSendMessage(b, STORE_BUTTON_MSG_GET_STATE, 0, reinterpret_cast<uintptr_t>(&s));
    return s;
}

void Press(FrameId button) { FrameSendMessage(button, STORE_BUTTON_MSG_ACTIVATE, 0, 0); }

class StoreNavBar : public storetest::CartOwnerTest {
protected:
    std::vector<uint32_t> told;  // the owner's notices from 70 on
    FrameId               bar = 0;

    void OnOwnerNotice(const FrameNotifyRecord& n) override {
        if (n.code >= 70 && n.childId == 16) told.push_back(n.code);
    }
    void SetUp() override {
        CartOwnerTest::SetUp();
        FrameSetRect(owner, {0, 0}, {1024, 768});
        bar = FrameCreate(owner, 0, 16, StoreNavBarProc, 0, u"NavBar");
        ASSERT_NE(bar, 0u);
        FrameSetRect(bar, {0, 700}, {1000, 40});
        Tick();
        TextStub::CompleteRounds();
        Tick();
    }
    CStoreNavBar* C() { return StoreNavBarGet(bar); }
    FrameId       Child(uint32_t id) { return FrameGetChild(bar, id); }
    FrameId       Pane() { return Child(STORE_NAVBAR_CHILD_PANE); }
    // Frames of 16 ms until the pane's spring has nearly come to rest.
    void Settle() {
        for (int i = 0; i < 120; ++i) Tick(16);
    }
};

TEST_F(StoreNavBar, TheFirstItemOpensThePaneAndTheLastOneClosesIt) {
    EXPECT_EQ(C()->PaneSpring().target, 0.0f);
    EXPECT_FALSE(FrameIsShown(Child(STORE_NAVBAR_CHILD_CHECKOUT)));
    EXPECT_EQ(FrameGetAlpha(Pane()), 0.0f);

    cart.Add(3);
    EXPECT_EQ(C()->PaneSpring().target, 1.0f);
    EXPECT_TRUE(FrameIsShown(Child(STORE_NAVBAR_CHILD_CHECKOUT)));
    EXPECT_EQ(ButtonState(Child(STORE_NAVBAR_CHILD_CART)).pulse, 1u);
    Settle();
    EXPECT_NEAR(C()->PaneSpring().current, 1.0f, 1e-3);
    EXPECT_EQ(FrameGetAlpha(Pane()), 1.0f);

    // The pane hangs below the bar at its right end, grown with the spring.
    const FrameRect own = FrameGetClientRect(bar), pane = FrameGetOuterRect(Pane());
    const float     p = C()->PaneSpring().current;
    EXPECT_NEAR(pane.left - own.left, 1000 - 375 - 10, 0.5);
    EXPECT_NEAR(pane.right - pane.left, 375, 0.5);
    EXPECT_NEAR(pane.top - pane.bottom, 370 * p, 0.5);
    EXPECT_NEAR(pane.top - own.bottom, -61, 0.5);

    cart.Add(8);
    cart.Remove(3);
    EXPECT_EQ(C()->PaneSpring().target, 1.0f);
    cart.Remove(8);
    EXPECT_EQ(C()->PaneSpring().target, 0.0f);
    EXPECT_FALSE(FrameIsShown(Child(STORE_NAVBAR_CHILD_CHECKOUT)));
    EXPECT_EQ(ButtonState(Child(STORE_NAVBAR_CHILD_CART)).pulse, 0u);
    Settle();
    EXPECT_EQ(FrameGetAlpha(Pane()), 0.0f);
}

// The pane is seen once it has opened past 15 % and fades once it has
// closed below it; the fade is asked for on every frame and must not start
// over each time.
TEST_F(StoreNavBar, ThePaneIsSeenOnlyPastFifteenPercentOpen) {
    Press(Child(STORE_NAVBAR_CHILD_CART));
    float last = 0;
    bool  seen = false;
    for (int i = 0; i < 60; ++i) {
        Tick(16);
        const float p = C()->PaneSpring().current, alpha = FrameGetAlpha(Pane());
        if (p <= STORE_NAVBAR_PANE_SEEN) {
            EXPECT_EQ(alpha, 0.0f) << "frame " << i << " at " << p;
        }
        if (alpha > 0) seen = true;
        EXPECT_GE(alpha, last) << "frame " << i;  // fading in, never restarted
        last = alpha;
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(last, 1.0f);

    Press(Child(STORE_NAVBAR_CHILD_CART));
    for (int i = 0; i < 60; ++i) {
        Tick(16);
        const float p = C()->PaneSpring().current, alpha = FrameGetAlpha(Pane());
        if (p >= STORE_NAVBAR_PANE_SEEN) {
            EXPECT_EQ(alpha, 1.0f) << "frame " << i << " at " << p;
        }
        EXPECT_LE(alpha, last) << "frame " << i;
        last = alpha;
    }
    EXPECT_EQ(last, 0.0f);
}

// The pane takes the pointer only while it is seen: not while it opens up
// to 15 %, nor once it has closed below 15 % and fades out.
TEST_F(StoreNavBar, ThePaneTakesThePointerOnlyWhileItIsSeen) {
    auto paneHit = [this](int i) {
        const FrameRect r = FrameGetOuterRect(Pane());
        if (!(r.top - r.bottom > 2)) return false;
        // A move on each frame, so that the pointer's frame is looked up anew.
        Move((r.left + r.right) / 2 + float(i % 2), (r.bottom + r.top) / 2);
        const FrameId over = FrameGetMouseFrame();
        return over && (over == Pane() || FrameIsAncestorOf(Pane(), over));
    };
    cart.Add(3);
    bool hit = false;
    for (int i = 0; i < 60; ++i) {
        Tick(16);
        const float p = C()->PaneSpring().current;
        const bool  over = paneHit(i);
        if (p <= STORE_NAVBAR_PANE_SEEN) {
            EXPECT_FALSE(over) << "opening, frame " << i << " at " << p;
        }
        hit = hit || over;
    }
    EXPECT_TRUE(hit) << "the open pane takes the pointer";
    cart.Remove(3);
    for (int i = 0; i < 60; ++i) {
        Tick(16);
        const float p = C()->PaneSpring().current;
        if (p < STORE_NAVBAR_PANE_SEEN) {
            EXPECT_FALSE(paneHit(i)) << "closing, frame " << i << " at " << p;
        }
    }
}

// A second press while the pane moves turns it round from where it is, with
// the velocity it had: the opening never jumps.
TEST_F(StoreNavBar, ASecondPressReversesThePaneSmoothly) {
    Press(Child(STORE_NAVBAR_CHILD_CART));
    for (int i = 0; i < 5; ++i) Tick(16);
    const UiSpring before = C()->PaneSpring();
    ASSERT_GT(before.velocity, 0.0f);
    Press(Child(STORE_NAVBAR_CHILD_CART));
    EXPECT_EQ(C()->PaneSpring().target, 0.0f);
    EXPECT_EQ(C()->PaneSpring().current, before.current);
    EXPECT_EQ(C()->PaneSpring().velocity, before.velocity);
    float previous = before.current, peak = before.current;
    for (int i = 0; i < 60; ++i) {
        Tick(16);
        const float p = C()->PaneSpring().current;
        EXPECT_LT(std::fabs(p - previous), 0.2f);
        peak = std::max(peak, p);
        previous = p;
    }
    EXPECT_GT(peak, before.current);  // it carried on a little before turning
    EXPECT_NEAR(previous, 0.0f, 1e-2);
}

TEST_F(StoreNavBar, ButtonsAndThePaneTellTheStoreAndAPurchaseResetsTheBar) {
    Press(Child(STORE_NAVBAR_CHILD_LEAVE));
    EXPECT_EQ(told, std::vector<uint32_t>{STORE_NAVBAR_NOTIFY_LEAVE});
    told.clear();
    cart.Add(3);
    Press(Child(STORE_NAVBAR_CHILD_CHECKOUT));
    FrameNotifyParent(FrameGetChild(Pane(), STORE_PANE_CHILD_CHECKOUT), 6, 0, 0);
    EXPECT_EQ(told, (std::vector<uint32_t>{STORE_NAVBAR_NOTIFY_CHECKOUT, STORE_NAVBAR_NOTIFY_CHECKOUT}));
    // The pane's close button closes it; the cart stays as it is.
    FrameNotifyParent(FrameGetChild(Pane(), STORE_PANE_CHILD_CLOSE), 6, 0, 0);
    EXPECT_EQ(C()->PaneSpring().target, 0.0f);
    EXPECT_EQ(cart.Count(), 1u);

    Press(Child(STORE_NAVBAR_CHILD_CART));
    EXPECT_EQ(C()->PaneSpring().target, 1.0f);
    FrameSendMessage(bar, STORE_NAVBAR_MSG_PULSE, 1, 0);
    EXPECT_EQ(ButtonState(Child(STORE_NAVBAR_CHILD_CART)).pulse, 1u);
    FrameBroadcast(StoreMsgShopReset, 0, 0);
    EXPECT_EQ(C()->PaneSpring().target, 0.0f);
    EXPECT_EQ(ButtonState(Child(STORE_NAVBAR_CHILD_CART)).pulse, 0u);
}

TEST_F(StoreNavBar, ButtonsStandAtTheRightEndAndTheCartRectangleIsTheCartButtons) {
    cart.Add(3);  // the checkout button shows
    Tick();
    const FrameRect own = FrameGetClientRect(bar);
    const FrameRect leave = FrameGetOuterRect(Child(STORE_NAVBAR_CHILD_LEAVE));
    const FrameRect cartB = FrameGetOuterRect(Child(STORE_NAVBAR_CHILD_CART));
    const FrameRect checkout = FrameGetOuterRect(Child(STORE_NAVBAR_CHILD_CHECKOUT));
    EXPECT_NEAR(leave.right, own.right, 1.5);
    EXPECT_LT(cartB.right, leave.left);
    EXPECT_LT(checkout.right, cartB.left);
    for (const FrameRect& r : {leave, cartB, checkout}) {
        EXPECT_NEAR(r.top, own.top, 0.5);
        EXPECT_NEAR(r.top - r.bottom, 32, 0.5);
    }
    // Each button is as wide as its label beside its square, so no label
    // is squeezed or runs into another.
    for (uint32_t id : {STORE_NAVBAR_CHILD_LEAVE, STORE_NAVBAR_CHILD_CART, STORE_NAVBAR_CHILD_CHECKOUT}) {
        const FrameRect b = FrameGetOuterRect(Child(id));
        const FrameSize label = FrameGetPreferredSize(FrameGetChild(Child(id), STORE_BUTTON_LABEL));
        EXPECT_GT(label.width, 0.0f) << id;
        EXPECT_GE(b.right - b.left + 0.5f, label.width + 32) << id;  // the label beside its 32-unit square
    }
    FrameRect out{};
    FrameSendMessage(bar, STORE_NAVBAR_MSG_CART_RECT, reinterpret_cast<uintptr_t>(&out), 0);
    EXPECT_NEAR(out.left, cartB.left - own.left, 0.01);
    EXPECT_NEAR(out.right, cartB.right - own.left, 0.01);
    EXPECT_NEAR(out.top, cartB.top - own.bottom, 0.01);
    EXPECT_NEAR(out.bottom, cartB.bottom - own.bottom, 0.01);
    // The preferred size: the three buttons side by side, a font height
    // between them, 32 tall.
    const FrameSize want = FrameGetPreferredSize(bar);
    EXPECT_NEAR(want.height, 32, 0.01);
    EXPECT_NEAR(want.width, leave.right - checkout.left, 1.5);
}

class StoreCategoryTabs : public storetest::CartOwnerTest {
protected:
    std::vector<uint32_t> shown;  // StoreMsgShowCategory's categories
    FrameId               tabs = 0, ear = 0;
    static std::vector<uint32_t>*& Shown() {
        static std::vector<uint32_t>* s = nullptr;
        return s;
    }
    static uint32_t EarProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == StoreMsgShowCategory && Shown()) Shown()->push_back(uint32_t(w));
        return FrameCallNext(rec, w, l);
    }
    void SetUp() override {
        CartOwnerTest::SetUp();
        Shown() = &shown;
        FrameSetRect(owner, {0, 0}, {1024, 768});
        ear = FrameCreate(root, 0, 2, EarProc, 0, u"Ear");
        FrameRegisterBroadcast(ear, StoreMsgShowCategory);
        tabs = FrameCreate(owner, 0, 4, StoreCategoriesProc, 0, u"Categories");
        FrameSetRect(tabs, {0, 600}, {800, 40});
        Tick();
        TextStub::CompleteRounds();
        Tick();
    }
    void TearDown() override {
        Shown() = nullptr;
        CartOwnerTest::TearDown();
    }
    uint32_t Selected(uint32_t child) { return ButtonState(FrameGetChild(tabs, child)).selected; }
};

TEST_F(StoreCategoryTabs, APressedTabIsTheOnlySelectedOneAndAsksForItsCategory) {
    EXPECT_EQ(Selected(0) + Selected(1), 0u);
    Press(FrameGetChild(tabs, STORE_TABS_CHILD_CATEGORY0));
    EXPECT_EQ(shown, std::vector<uint32_t>{0});
    EXPECT_EQ(Selected(STORE_TABS_CHILD_CATEGORY0), 1u);
    EXPECT_EQ(Selected(STORE_TABS_CHILD_CATEGORY1), 0u);
    Press(FrameGetChild(tabs, STORE_TABS_CHILD_CATEGORY1));
    Press(FrameGetChild(tabs, STORE_TABS_CHILD_CATEGORY1));  // again: asked again
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(Selected(STORE_TABS_CHILD_CATEGORY0), 0u);
    EXPECT_EQ(Selected(STORE_TABS_CHILD_CATEGORY1), 1u);
    // A category shown from elsewhere leaves the tabs as they were.
    FrameBroadcast(StoreMsgShowCategory, 0, 0);
    EXPECT_EQ(Selected(STORE_TABS_CHILD_CATEGORY1), 1u);
    EXPECT_EQ(Selected(STORE_TABS_CHILD_CATEGORY0), 0u);
}

TEST_F(StoreCategoryTabs, TabsStandFromTheRightEdgeWithAGapBeforeEach) {
    const FrameRect own = FrameGetClientRect(tabs);
    const FrameRect one = FrameGetOuterRect(FrameGetChild(tabs, STORE_TABS_CHILD_CATEGORY1));
    const FrameRect zero = FrameGetOuterRect(FrameGetChild(tabs, STORE_TABS_CHILD_CATEGORY0));
    EXPECT_NEAR(own.right - one.right, STORE_TABS_GAP, 0.5);
    EXPECT_NEAR(one.left - zero.right, STORE_TABS_GAP, 0.5);
    for (uint32_t tab : {STORE_TABS_CHILD_CATEGORY1, STORE_TABS_CHILD_CATEGORY0}) {
        const FrameRect r = FrameGetOuterRect(FrameGetChild(tabs, tab));
        const FrameSize label = FrameGetPreferredSize(FrameGetChild(FrameGetChild(tabs, tab), STORE_BUTTON_LABEL));
        EXPECT_GT(label.width, 0.0f);
        EXPECT_GE(r.right - r.left + 0.5f, label.width + (r.top - r.bottom)) << tab;  // beside a square of its height
    }
    EXPECT_GT(zero.right - zero.left, 0.0f);
    for (const FrameRect& r : {one, zero}) {
        EXPECT_NEAR(r.bottom, own.bottom, 0.5);
        EXPECT_NEAR(r.top, own.top, 0.5);
    }
}

}  // namespace
