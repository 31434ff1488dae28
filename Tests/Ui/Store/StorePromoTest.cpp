// The promotion page: its texts chosen by the cart's currency, the leave
// text's press, and the layout that scales the banner's texts with a page
// wider than the poster's design while never asking for more than it.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Net/GcAppMsg.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Ui/Store/StorePromo.h"

using namespace frtest;

namespace {

// Each test opens the page itself through Page, after UseCurrency where the texts matter, and
// destroys it before opening another.
class StorePromo : public storetest::CartOwnerTest {
protected:
    std::vector<uint32_t> told;
    FrameId               page = 0;

    // Codes below the first user code are dropped, so that the comparisons with `told` see only
    // the page's own notices.
    void OnOwnerNotice(const FrameNotifyRecord& n) override {
        if (n.code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n.code);
    }
    // Sets the cart's currency by way of a quote, cleared on each call so that nothing of the
    // previous one remains. A failed ASSERT leaves only this helper, not the test that called it.
    void UseCurrency(uint32_t currency) {
        static GcStoreList q;
        q = GcStoreList{};
        q.value1 = currency;
        q.rows = 1;
        cart.ApplyQuote(&q, sizeof q);
        ASSERT_EQ(cart.Currency(), currency);
    }
    // The owner gets its size before the page is created in it. The text stub's rounds are
    // completed between two ticks, so that the second tick can lay out with the finished texts.
    // The default owner is 40 wider than the page, the margin that the preferred width leaves.
    FrameId Page(float ownerWidth = 1064, float width = 1024, float height = 900) {
        FrameSetRect(owner, {0, 0}, {ownerWidth, 1000});
        page = FrameCreate(owner, 0, 15, StorePromoProc, 0, u"Promo");
        FrameSetRect(page, {0, 0}, {width, height});
        Tick();
        TextStub::CompleteRounds();
        Tick();
        return page;
    }
    // Drops one closing zero if the array counts it: four units ending in zero give a string of
    // three. An empty array is tested first, so the unit before its start is never read.
    std::u16string Source(uint32_t child) {
        Array<char16_t> s{32};
        CtlTextGetSource(FrameGetChild(page, child), &s);
        return std::u16string(s.data, s.count && s.data[s.count - 1] == 0 ? s.count - 1 : s.count);
    }
    // Narrows each word to 16 bits, the form in which Source returns a control's text, so the two
    // can be compared directly.
    static std::u16string Encoded(uint32_t id) {
        std::u16string w;
        for (const TextWord* t = TextEncodeId(id); *t; ++t) w.push_back(char16_t(*t));
        return w;
    }
    // Takes a point in the coordinates that Local returns and sends the press straight to the
    // page, whichever child lies under the point.
    void MouseDown(uint32_t button, FramePoint at) {
        FrameMouseRecord m{button, 0, at.x, at.y, 1, 0, 0};
        FrameDispatch(page, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    }
    // Moves a child's rectangle to the lower left corner of the page's client area. Y grows
    // upwards, so `top` is the larger value.
    FrameRect Local(uint32_t child) {
        const FrameRect r = FrameGetOuterRect(FrameGetChild(page, child)), own = FrameGetClientRect(page);
        return {r.left - own.left, r.bottom - own.bottom, r.right - own.left, r.top - own.bottom};
    }
};

TEST_F(StorePromo, TheCurrencyChoosesTheTextsThatDependOnIt) {
    struct Case {
        uint32_t currency, child7, child13;
    };
    // Currencies 0 and 1 share their texts, while 2 and 3 have their own; children 5 and 16 must
    // show the same text under all four.
    for (const Case& c : {Case{0, 75240, 63731}, Case{1, 75240, 63731}, Case{2, 75241, 63732}, Case{3, 75242, 63733}}) {
        SCOPED_TRACE(c.currency);
        UseCurrency(c.currency);
        Page();
        EXPECT_EQ(Source(7), Encoded(c.child7));
        EXPECT_EQ(Source(13), Encoded(c.child13));
        EXPECT_EQ(Source(5), Encoded(63737));
        EXPECT_EQ(Source(16), Encoded(63735));
        // The next round creates its page under the same owner with the same child id, so this one
        // has to go first.
        FrameDestroy(page);
        FrameReleaseDeadIds();
    }
}

TEST_F(StorePromo, OnlyTheFirstButtonInsideTheLeaveTextLeaves) {
    Page();
    const FrameRect leave = Local(STORE_PROMO_CHILD_LEAVE);
    // With an empty rectangle the edge presses below would prove nothing.
    ASSERT_GT(leave.right - leave.left, 0.0f);
    // The first press has the right button but misses by 5 units; the second hits the text with
    // the wrong button.
    MouseDown(FRAME_BUTTON_LEFT, {leave.right + 5, leave.bottom + 1});
    MouseDown(FRAME_BUTTON_RIGHT, {leave.left + 1, leave.bottom + 1});
    EXPECT_TRUE(told.empty());
    // Left and lower edges are inside, right and upper ones outside.
    MouseDown(FRAME_BUTTON_LEFT, {leave.right, leave.bottom});
    MouseDown(FRAME_BUTTON_LEFT, {leave.left, leave.top});
    EXPECT_TRUE(told.empty());
    MouseDown(FRAME_BUTTON_LEFT, {leave.left, leave.bottom});
    EXPECT_EQ(told, std::vector<uint32_t>{STORE_PROMO_NOTIFY_LEAVE});
    // The leave text only shows the pointer's hover; presses reach the page.
    EXPECT_EQ(FrameSetMouseMask(FrameGetChild(page, STORE_PROMO_CHILD_LEAVE), 0, 0), uint32_t(FRAME_MOUSE_HOVER));
}

TEST_F(StorePromo, AWidePageScalesTheBannerTextsButNeverAsksForMoreThanTheDesign) {
    for (float width : {1024.0f, 2048.0f}) {
        SCOPED_TRACE(width);
        Page(width + 200, width, 1200);
        // The page's client area, inside its border.
        const FrameRect own = FrameGetClientRect(page);
        // The scale comes from the client width, not the frame's. At a scale of 2 the leave text
        // would start at 1440, be 440 wide and have its top 358 below the upper edge.
        const float     W = own.right - own.left, H = own.top - own.bottom, s = W / STORE_PROMO_DESIGN_WIDTH;
        EXPECT_GT(W, width - 20);
        const FrameRect leave = Local(STORE_PROMO_CHILD_LEAVE), headline = Local(6), currency = Local(7);
        EXPECT_NEAR(leave.left, 720 * s, 0.5);
        EXPECT_NEAR(leave.right - leave.left, 220 * s, 0.5);
        EXPECT_NEAR(leave.top, H - 179 * s, 0.5);
        EXPECT_NEAR(headline.left, 28 * s, 0.5);
        EXPECT_NEAR(headline.right - headline.left, 364 * s, 0.5);
        EXPECT_NEAR(headline.top, H - 150 * s, 0.5);
        EXPECT_NEAR(currency.left, 675 * s, 0.5);
        EXPECT_NEAR(currency.top, H - 40 * s, 0.5);
        // The square picture stands below the banner and band at the right.
        const FrameRect picture = Local(STORE_PROMO_CHILD_PICTURE);
        // The banner takes a quarter of the width and the band 0.0234375 of it: at 1024 that is
        // 256 + 24, so the picture starts at least 280 below the top.
        EXPECT_LE(picture.top, H - W / 4 - 0.0234375f * W + 0.5f);
        EXPECT_NEAR(picture.top - picture.bottom, picture.right - picture.left, 0.5);
        EXPECT_GT(picture.right - picture.left, 0.0f);
        FrameDestroy(page);
        FrameReleaseDeadIds();
    }
    // The preferred width of the client area: the parent's less 40, at most
    // 1024; the border comes on top.
    for (const auto& [parent, want] : {std::pair{2400.0f, 1024.0f}, std::pair{900.0f, 860.0f}}) {
        // A parent of 2400 would allow 2360 and is capped at 1024; one of 900 gives 860. The page
        // itself is 800 wide both times, so the result cannot come from its present size.
        Page(parent, 800, 800);
        const FrameRect border = FrameGetInsets(page);
        EXPECT_NEAR(FrameGetPreferredSize(page).width - border.left - border.right, want, 0.01) << parent;
        FrameDestroy(page);
        FrameReleaseDeadIds();
    }
}

}  // namespace
