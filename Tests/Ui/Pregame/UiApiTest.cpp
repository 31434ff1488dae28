// UI start-up's rules: the frame-rate cap, the display-mode table and the
// full-screen mode chosen from it, the video card check's verdict, and the
// main context's frame rate the cap sets.
#include <gtest/gtest.h>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Pregame/UiApi.h"

// The scheduler's frame rate (Shell/EvtApi.cpp).
uint32_t EvtGetFrameRate();

namespace {

// The expected values show the order of steps: a request of 0 starts at 400, the fps value or else
// the choice (1 is 30, 2 is 60, 3 is the monitor's rate) can only lower that, and sync is judged
// last against the result.
TEST(UiFrameCap, RequestOptionChoiceMonitorAndSync) {
    struct Case {
        const char* what;
        uint32_t    request, fps;
        int32_t     choice;
        uint32_t    monitor, sync, cap;
    };
    // Columns are request, fps, choice, monitor, sync, cap. With choice 3, monitor 144 and a
    // request of 60, the lower of 60 and 144 gives 60. With sync on, a cap that reaches the
    // monitor's rate becomes 0, so choice 1 on a 30 Hz monitor ends at 0, while fps 30 on a 60 Hz
    // one stays 30.
    const Case cases[] = {
        {"active, nothing set: 400", 0, 0, 0, 0, 0, 400},
        {"inactive", 60, 0, 0, 0, 0, 60},
        {"FpsLimit 1 with a 60 request", 60, 0, 1, 0, 0, 30},
        {"FpsLimit 1 below its limit is clamped", 20, 0, 1, 0, 0, 20},
        {"FpsLimit 2 with a 400 request", 400, 0, 2, 0, 0, 60},
        {"FpsLimit 3 with a monitor at 75", 0, 0, 3, 75, 0, 75},
        {"FpsLimit 3 with the monitor unknown: 60", 0, 0, 3, 0, 0, 60},
        {"inactive below FpsLimit 3", 60, 0, 3, 144, 0, 60},
        {"fps wins over the choice", 0, 100, 1, 0, 0, 100},
        {"fps above the inactive cap", 60, 100, 0, 0, 0, 60},
        {"fps 10 is clamped to 15", 0, 10, 0, 0, 0, 15},
        {"fps lowers the inactive cap", 60, 20, 0, 0, 0, 20},
        {"a request above 400 is clamped", 1000, 0, 0, 0, 0, 400},
        {"sync at or above the monitor: unlimited", 0, 0, 0, 60, 1, 0},
        {"sync with the monitor unknown counts 60", 0, 0, 0, 0, 1, 0},
        {"sync below the monitor keeps the cap", 0, 30, 0, 60, 1, 30},
        {"sync at the FpsLimit 3 cap", 0, 0, 3, 60, 1, 0},
        {"FpsLimit 1 with sync on a 30 Hz monitor", 0, 0, 1, 30, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiFrameCap(c.request, c.fps, c.choice, c.monitor, c.sync), c.cap) << c.what;
}

TEST(UiDisplayModes, RatesAreSortedAndDistinctPerMode) {
    UiDisplayModes m;
    // The rates go in unsorted, with 60 twice and a 0. The 0 is kept as a rate of its own and
    // sorts first, so five adds leave four entries.
    for (uint32_t r : {75u, 60u, 85u, 60u, 0u}) m.Add(1024, 768, 24, r);
    // Same size at another depth: it must get its own list and leave the 24-bit one alone.
    m.Add(1024, 768, 16, 70);
    const std::vector<uint32_t>* rates = m.Find(1024, 768, 24);
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(*rates, (std::vector<uint32_t>{0, 60, 75, 85}));
    ASSERT_NE(m.Find(1024, 768, 16), nullptr);
    EXPECT_EQ(*m.Find(1024, 768, 16), (std::vector<uint32_t>{70}));
    EXPECT_EQ(m.Find(768, 1024, 24), nullptr);  // the key is ordered
    EXPECT_EQ(m.Find(1024, 768, 32), nullptr);
}

TEST(UiChooseScreenMode, SavedSizeRateAndHeldKeys) {
    UiDisplayModes m;
    m.Add(1280, 1024, 24, 60);
    m.Add(1280, 1024, 24, 75);
    m.Add(1600, 1200, 32, 60);  // no 24-bit entry
    struct Case {
        const char* what;
        uint32_t    w, h, refresh;
        bool        held;
        uint32_t    outW, outH, outRefresh;
    };
    // Only the 24-bit list of a size counts. A missing rate keeps the size and drops just the
    // refresh to 0, while a missing size, or the held keys, falls back to 800 by 600 with refresh
    // 0 whatever was saved.
    const Case cases[] = {
        {"listed size and rate", 1280, 1024, 75, false, 1280, 1024, 75},
        {"rate the mode does not list: driver default", 1280, 1024, 72, false, 1280, 1024, 0},
        {"no 24-bit mode of that size", 1600, 1200, 60, false, 800, 600, 0},
        {"size never reported", 1920, 1080, 60, false, 800, 600, 0},
        {"Alt, Ctrl and Shift held", 1280, 1024, 75, true, 800, 600, 0},
    };
    for (const Case& c : cases) {
        const UiScreenMode r = UiChooseScreenMode(m, c.w, c.h, c.refresh, c.held);
        EXPECT_EQ(r.width, c.outW) << c.what;
        EXPECT_EQ(r.height, c.outH) << c.what;
        EXPECT_EQ(r.refresh, c.outRefresh) << c.what;
    }
}

// `last` is both input and output: the device id remembered from the previous start, replaced by
// the current one. The always-warn cards neither consult nor update it, which is why the second
// row still holds 0 afterwards. Other weak cards and unknown vendors warn only when the id differs
// from `last`, and a good card is remembered without a warning.
TEST(UiVideoCard, WarnsOncePerNewDeviceExceptTheAlwaysWarnCards) {
    struct Case {
        const char* what;
        uint32_t    vendor, device, last;
        bool        warns;
        uint32_t    lastAfter;
    };
    const Case cases[] = {
        {"always-warn card, seen before", 0x10DE, 0x0028, 0x0028, true, 0x0028},
        {"always-warn range end", 0x10DE, 0x002D, 0, true, 0},
        {"always-warn other vendor", 0x5333, 0x8D04, 0, true, 0},
        {"known vendor, good card, new", 0x10DE, 0x0400, 0, false, 0x0400},
        {"known vendor, same device as last start", 0x1002, 0x4337, 0x4337, false, 0x4337},
        {"weak card, new", 0x1002, 0x4337, 0, true, 0x4337},
        {"weak range inside", 0x8086, 0x7125, 0, true, 0x7125},
        {"weak range end", 0x10DE, 0x015F, 0, true, 0x015F},
        {"just past a weak range", 0x10DE, 0x0160, 0, false, 0x0160},
        {"weak id of another vendor", 0x8086, 0x4337, 0, false, 0x4337},
        {"unknown vendor, new", 0x1AF4, 0x0D3D, 0, true, 0x0D3D},
        {"unknown vendor, seen before", 0x1AF4, 0x0D3D, 0x0D3D, false, 0x0D3D},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the call writes through the pointer.
        uint32_t last = c.last;
        EXPECT_EQ(UiVideoCardWarns(c.vendor, c.device, &last), c.warns) << c.what;
        EXPECT_EQ(last, c.lastAfter) << c.what;
    }
}

// The cap reaches the scheduler: the main context is paced at the cap the
// preferences and the option give.
class UiFrameCapRate : public prtest::Store {
protected:
    // The store comes first, since the cap reads preferences from it. The block must be the
    // current context before a cap is set, as the frame rate belongs to the main context.
    void SetUp() override {
        prtest::Store::SetUp();
        ParamParseText(u"");  // no -fps left by an earlier test of this process
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        TimeSet(0x10000, 1);  // the context's clock
    }
    // Undoes the set-up: the context is cleared before its block is destroyed, so it never points
    // at a dead block, and the real clock returns for later tests.
    void TearDown() override {
        ParamParseText(u"");
        ExeSetContext(nullptr);
        PropDestroy(block_);
        TimeUseRealClock();
        prtest::Store::TearDown();
    }
    // Owned by the fixture from SetUp to TearDown.
    PropBlock* block_ = nullptr;
};

// The settings build on each other, and the cap is set again after each change before the rate is
// read. The choice of 1 stays in force to the end, so the final 45 also proves that the option
// beats the choice's 30.
TEST_F(UiFrameCapRate, SetsTheSchedulersFrameRate) {
    UiSetFrameCap(60);
    EXPECT_EQ(EvtGetFrameRate(), 60u);
    UiSetFrameCap(0);
    EXPECT_EQ(EvtGetFrameRate(), 400u);
    PrSetChoice(PR_CHOICE_FPS_LIMIT, 1);
    UiSetFrameCap(0);
    EXPECT_EQ(EvtGetFrameRate(), 30u);
    ASSERT_EQ(ParamParseText(u"-fps=45"), 1);
    UiSetFrameCap(0);
    EXPECT_EQ(EvtGetFrameRate(), 45u);
}

}  // namespace
