// The progress bar in a started frame system: the fill animation on the
// frame clock with its end notification, value, maximum and percent
// setters, the filled rectangle of horizontal and vertical bars, captions
// and labels and when their text is drawn.
#include <string>
#include <vector>

#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// What a skin above the bar saw: the filled rectangles and the texts drawn.
struct Seen {
    std::vector<FrameRect>      filled;
    std::vector<std::u16string> texts;
};
Seen& G() {
    static Seen s;
    return s;
}
uint32_t SkinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == CTL_PROGRESS_ELEM_BAR) G().filled.push_back({p->left, p->bottom, p->right, p->top});
    } else if (rec->msg == CTL_PROGRESS_MSG_TEXT_DRAW) {
        G().texts.push_back(reinterpret_cast<const FrameTextDrawRecord*>(w)->text);
    }
    return FrameCallNext(rec, w, l);
}

class CtlProgressBar : public CycleTest {
protected:
    FrameId owner = 0;
    std::vector<uintptr_t> filled;  // the values of notification 6
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        G() = Seen{};
        TextStub::Bind();
        owner = Box("owner", root, 0, 0, 600, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code == CTL_PROGRESS_NOTIFY_FILLED) filled.push_back(n->wparam);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        TextStub::Unbind();
        CycleTest::TearDown();
        G() = Seen{};
    }
    FrameId Bar(uint32_t style, FrameSize size) {
        const FrameId b = FrameCreate(owner, style, 3, CtlProgressProc, 0, nullptr);
        FrameAddHandler(b, SkinProc, 0);
        FrameSetRect(b, {10, 10}, size);
        return b;
    }
    static uint32_t Value(FrameId b) {
        uintptr_t v = 0;
        FrameSendMessage(b, CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&v));
        return uint32_t(v);
    }
    static void SetRate(FrameId b, float rate) {
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_RATE, reinterpret_cast<uintptr_t>(&rate), 0);
    }
    static void Ticks(int n, uint32_t ms) {
        for (int i = 0; i < n; ++i) Tick(ms);
    }
};

TEST_F(CtlProgressBar, AFillRunsOnTheFrameClockToItsEndAndNotifiesOnce) {
    const struct {
        const char* what;
        uint32_t    value, maximum;
        float       rate;
        uint32_t    tickMs;
        int         ticksBefore;  // ticks that must not end it
        int         ticksToEnd;   // then the tick that ends it
        uint32_t    end;
    } cases[] = {
        {"up 10 per second", 0, 100, 10, 100, 99, 2, 100},
        {"down to 0", 5, 100, -10, 100, 4, 2, 0},
        // Already full: no change, but the end comes with the first whole step.
        {"full already", 100, 100, 5, 100, 1, 1, 100},
        // Many steps in one long frame are cut at the maximum.
        {"one long frame", 90, 100, 1000, 200, 0, 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filled.clear();
        const FrameId b = Bar(0, {200, 20});
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_MAXIMUM, c.maximum, 0);
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_VALUE, c.value, 0);
        SetRate(b, c.rate);
        Ticks(c.ticksBefore, c.tickMs);
        EXPECT_TRUE(filled.empty());
        Ticks(c.ticksToEnd, c.tickMs);
        EXPECT_EQ(Value(b), c.end);
        EXPECT_EQ(filled, std::vector<uintptr_t>{c.end});
        Ticks(20, c.tickMs);  // ended: it stays and tells nothing more
        EXPECT_EQ(Value(b), c.end);
        EXPECT_EQ(filled.size(), 1u);
        FrameDestroy(b);
    }
}

TEST_F(CtlProgressBar, PercentSetsAShareOfTheMaximumWithoutWrapping) {
    const FrameId b = Bar(0, {200, 20});
    const struct {
        uint32_t maximum, percent, value;
    } cases[] = {{7, 50, 3}, {100, 100, 100}, {100000000u, 75, 75000000u}, {4000000000u, 100, 4000000000u}};
    for (const auto& c : cases) {
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_MAXIMUM, c.maximum, 0);
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_PERCENT, c.percent, 0);
        EXPECT_EQ(Value(b), c.value) << c.maximum << " " << c.percent;
    }
}

// The value and the maximum come back in one 32-bit word: the word after it
// stays as it was.
TEST_F(CtlProgressBar, TheGettersWriteOne32BitWord) {
    const FrameId b = Bar(0, {200, 20});
    FrameSendMessage(b, CTL_PROGRESS_MSG_SET_MAXIMUM, 4000000000u, 0);
    FrameSendMessage(b, CTL_PROGRESS_MSG_SET_VALUE, 7, 0);
    for (const auto& [msg, want] : {std::pair<uint32_t, uint32_t>{CTL_PROGRESS_MSG_GET_VALUE, 7},
                                    {CTL_PROGRESS_MSG_GET_MAXIMUM, 4000000000u}}) {
        uint32_t words[2] = {0, 0xA5A5A5A5u};
        FrameSendMessage(b, msg, 0, reinterpret_cast<uintptr_t>(words));
        EXPECT_EQ(words[0], want) << msg;
        EXPECT_EQ(words[1], 0xA5A5A5A5u) << msg;
    }
}

TEST_F(CtlProgressBar, TheFilledPartGrowsRightwardsOrUpwardsFromTheLowEdge) {
    const struct {
        FrameSize size;
        uint32_t  value, maximum;
        FrameRect filled;
    } cases[] = {
        {{200, 20}, 50, 100, {0, 0, 100, 20}},
        {{10, 100}, 30, 100, {0, 0, 10, 30}},  // vertical: from the bottom edge
        {{200, 20}, 5, 0, {0, 0, 0, 20}},      // no maximum: empty
    };
    for (const auto& c : cases) {
        G() = Seen{};
        const FrameId b = Bar(0, c.size);
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_MAXIMUM, c.maximum, 0);
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_VALUE, c.value, 0);
        Tick();
        ASSERT_FALSE(G().filled.empty());
        const FrameRect r = G().filled.back();
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        EXPECT_NEAR(r.left, c.filled.left, 1e-4);
        EXPECT_NEAR(r.bottom, c.filled.bottom, 1e-4);
        EXPECT_NEAR(r.right, c.filled.right, 1e-4);
        EXPECT_NEAR(r.top, c.filled.top, 1e-4);
        FrameDestroy(b);
    }
}

TEST_F(CtlProgressBar, CaptionsAreDrawnOnlyOnHorizontalBarsTallEnoughForTheFont) {
    const FrameId probe = Bar(0, {10, 10});
    const float font = FrameGetFontHeight(probe);
    ASSERT_GT(font, 0);
    FrameDestroy(probe);
    const struct {
        uint32_t       style;
        FrameSize      size;
        std::u16string text;  // empty: none drawn
    } cases[] = {
        {CTL_PROGRESS_PERCENT, {200, font}, u"25%"},
        {CTL_PROGRESS_FRACTION, {200, font}, u"50 / 200"},
        {CTL_PROGRESS_PERCENT, {200, 0.8f * font}, u""},  // below 0.85 of the font
        {CTL_PROGRESS_PERCENT, {font / 2, 4 * font}, u""},  // vertical
    };
    for (const auto& c : cases) {
        G() = Seen{};
        const FrameId b = Bar(c.style, c.size);
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_MAXIMUM, 200, 0);
        FrameSendMessage(b, CTL_PROGRESS_MSG_SET_VALUE, 50, 0);
        Tick();
        if (c.text.empty()) EXPECT_TRUE(G().texts.empty()) << c.style << " " << c.size.height;
        else EXPECT_EQ(G().texts, std::vector<std::u16string>{c.text});
        FrameDestroy(b);
    }
    // A value change redraws the caption's text.
    const FrameId b = Bar(CTL_PROGRESS_PERCENT, {200, font});
    Tick();
    FrameSendMessage(b, CTL_PROGRESS_MSG_SET_VALUE, 100, 0);
    Tick();
    EXPECT_EQ(G().texts.back(), u"100%");
}

TEST_F(CtlProgressBar, ALabelIsDecodedOnceAndShownUntilCleared) {
    const float font = FrameGetFontHeight(owner);
    const FrameId b = Bar(0, {200, 2 * font});
    Tick();
    EXPECT_TRUE(G().texts.empty());
    const uint16_t label[] = {'L', 'o', 'a', 'd', 0};
    FrameSendMessage(b, CTL_PROGRESS_MSG_SET_LABEL, reinterpret_cast<uintptr_t>(label), 0);
    EXPECT_EQ(TextStub::Live(), 1u);
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(G().texts, std::vector<std::u16string>{u"Load"});
    // The same label again neither decodes nor redraws.
    const uint16_t same[] = {'L', 'o', 'a', 'd', 0};
    FrameSendMessage(b, CTL_PROGRESS_MSG_SET_LABEL, reinterpret_cast<uintptr_t>(same), 0);
    EXPECT_EQ(TextStub::Live(), 0u);
    Tick();
    EXPECT_EQ(G().texts.size(), 1u);
    FrameSendMessage(b, CTL_PROGRESS_MSG_SET_LABEL, 0, 0);
    Tick();
    EXPECT_EQ(G().texts.size(), 1u);
}

TEST_F(CtlProgressBar, ALabelOnACaptionedBarIsACallerError) {
    const FrameId b = Bar(CTL_PROGRESS_FRACTION, {200, 20});
    const uint16_t label[] = {'x', 0};
    EXPECT_DEATH(FrameSendMessage(b, CTL_PROGRESS_MSG_SET_LABEL, reinterpret_cast<uintptr_t>(label), 0), "");
}

}  // namespace
