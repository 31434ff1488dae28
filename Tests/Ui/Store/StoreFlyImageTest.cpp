// The store's fly-in image and price text on a frame system: the flight's
// path and swing, the image that stops listening, fades and goes once it
// has arrived, and the price text that shows each amount it is given.
#include <gtest/gtest.h>

#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Ui/Store/StoreHelpers.h"

using namespace frtest;

namespace {

const StoreFlyInRecord kFlight{200541, 100, 200, 64, 48, 700, 500, 999, 32};

TEST(StoreFlyImage, ThePathSwingsBetweenItsEndsAndEndsAsTheSquare) {
    struct Case {
        float t, x, y, w, h;
    };
    const Case cases[] = {
        {0.0f, 100, 200, 64, 48},
        {0.25f, 250 - 32, 275 + 24, 56, 44},
        {0.5f, 400, 350, 48, 40},
        {0.75f, 550 + 32, 425 - 24, 40, 36},
        {1.0f, 700, 500, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        FramePoint p;
        FrameSize  s;
        StoreFlyImagePlace(kFlight, c.t, &p, &s);
        EXPECT_NEAR(p.x, c.x, 1e-3);
        EXPECT_NEAR(p.y, c.y, 1e-3);
        EXPECT_NEAR(s.width, c.w, 1e-4);
        EXPECT_NEAR(s.height, c.h, 1e-4);
    }
}

class StoreFrameControls : public storetest::StoreFrameTest {};

TEST_F(StoreFrameControls, TheFlyInImageArrivesFadesAndGoes) {
    const FrameId fly = FrameCreate(root, 0x20, 3, StoreFlyImageProc, reinterpret_cast<uintptr_t>(&kFlight), u"Fly");
    ASSERT_NE(fly, 0u);
    EXPECT_EQ(FrameSetMouseMask(fly, 0, 0), 0u);  // transparent to the mouse
    Tick();
    // About a quarter of a second to arrive, a quarter to fade: gone well
    // within two seconds of frames.
    int frames = 0;
    while (FrameIsValid(fly) && frames < 120) {
        Tick();
        ++frames;
    }
    EXPECT_FALSE(FrameIsValid(fly));
    EXPECT_GT(frames, 15);
}

std::vector<TextWord> Source(FrameId f) {
    Array<char16_t> out(16);
    FrameSendMessage(f, CTL_TEXTML_GET_SOURCE, 0, reinterpret_cast<uintptr_t>(&out));
    std::vector<TextWord> w(out.data, out.data + out.count);
    while (!w.empty() && w.back() == 0) w.pop_back();  // the copy's terminator
    return w;
}
std::vector<TextWord> Words(const TextWord* t) {
    std::vector<TextWord> w;
    for (; *t; ++t) w.push_back(*t);
    return w;
}

TEST_F(StoreFrameControls, ThePriceTextShowsItsAmountsAndIgnoresNone) {
    const StoreAmountRecord first{{1.0f, 2.5f, 3.0f, 4.0f}, 1, 0.0f};
    const FrameId           price =
        FrameCreate(root, 0, 4, StorePriceTextProc, reinterpret_cast<uintptr_t>(&first), u"Price");
    ASSERT_NE(price, 0u);
    EXPECT_EQ(Source(price), Words(StoreAmountText(first)));
    const StoreAmountRecord next{{1.0f, 2.5f, 3.0f, 4.99f}, 3, 9.99f};
    FrameSendMessage(price, STORE_PRICE_TEXT_MSG_SET_AMOUNT, reinterpret_cast<uintptr_t>(&next), 0);
    EXPECT_EQ(Source(price), Words(StoreAmountText(next)));
    FrameSendMessage(price, STORE_PRICE_TEXT_MSG_SET_AMOUNT, 0, 0);
    EXPECT_EQ(Source(price), Words(StoreAmountText(next)));
    const FrameId empty = FrameCreate(root, 0, 5, StorePriceTextProc, 0, u"Empty");
    EXPECT_TRUE(Source(empty).empty());
}

}  // namespace
