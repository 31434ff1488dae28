// The UI's frame limit: the cap it computes from the activity cap, option
// "fps", the FpsLimit preference and the display, and the main context's
// frame rate it sets.
#include <gtest/gtest.h>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Shell/Options.h"
#include "Ui/Pregame/UiApi.h"
#include "Shell/Pr.h"
#include "Tests/Shell/PrTestStore.h"

// The scheduler's frame rate (Shell/EvtApi.cpp).
uint32_t EvtGetFrameRate();

namespace {

TEST(UiFrameCap, ActivityOptionPreferenceAndDisplay) {
    struct Case {
        const char* what;
        uint32_t    activity, fps;
        int32_t     choice;
        uint32_t    refresh, sync, cap;
    };
    const Case cases[] = {
        {"active, nothing set: 400", 0, 0, 0, 0, 0, 400},
        {"inactive", 60, 0, 0, 0, 0, 60},
        {"choice 30", 0, 0, 1, 0, 0, 30},
        {"choice 60", 0, 0, 2, 0, 0, 60},
        {"choice refresh rate", 0, 0, 3, 75, 0, 75},
        {"choice refresh rate, unknown", 0, 0, 3, 0, 0, 60},
        {"inactive below the choice", 60, 0, 3, 144, 0, 60},
        {"option wins over the choice", 0, 100, 1, 0, 0, 100},
        {"option above the activity cap", 60, 100, 0, 0, 0, 60},
        {"clamped up to 15", 0, 5, 0, 0, 0, 15},
        {"synchronised display at or below the cap: unlimited", 0, 0, 0, 60, 1, 0},
        {"synchronised display above the cap", 0, 30, 0, 60, 1, 30},
        {"synchronised display at the choice", 0, 0, 3, 60, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiFrameCap(c.activity, c.fps, c.choice, c.refresh, c.sync), c.cap) << c.what;
}

// The frame limit reaches the scheduler: the main context is paced at the
// cap the preferences and the option give.
class UiFrameLimit : public prtest::Store {
protected:
    void SetUp() override {
        prtest::Store::SetUp();
        ParamParseText(u"");  // no -fps left by an earlier test of this process
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        TimeSet(0x10000, 1);  // the context's clock
    }
    void TearDown() override {
        ParamParseText(u"");
        ExeSetContext(nullptr);
        PropDestroy(block_);
        TimeUseRealClock();
        prtest::Store::TearDown();
    }
    PropBlock* block_ = nullptr;
};

TEST_F(UiFrameLimit, SetsTheSchedulersFrameRate) {
    UiSetFrameLimit(60);
    EXPECT_EQ(EvtGetFrameRate(), 60u);
    UiSetFrameLimit(0);
    EXPECT_EQ(EvtGetFrameRate(), 400u);
    PrSetChoice(PR_CHOICE_FPS_LIMIT, 1);
    UiSetFrameLimit(0);
    EXPECT_EQ(EvtGetFrameRate(), 30u);
    ASSERT_EQ(ParamParseText(u"-fps=45"), 1);
    UiSetFrameLimit(0);
    EXPECT_EQ(EvtGetFrameRate(), 45u);
}

}  // namespace
