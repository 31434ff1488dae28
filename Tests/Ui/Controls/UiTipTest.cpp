// The tooltip procedures through the frame system's hover mechanism: the
// text tooltip shows its copied text and wraps at the width its style
// chooses, and the provider tooltip builds its text from the provider,
// rebuilds it only when the provider asks, hears the broadcasts the provider
// lists and deletes the provider with the tooltip frame.
#include <string>
#include <vector>

#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Ui/Controls/UiTip.h"

using namespace frtest;

namespace {

std::vector<uint16_t> Encode(const std::u16string& t) {
    std::vector<uint16_t> e(t.begin(), t.end());
    e.push_back(0);
    return e;
}

// What the test provider was asked, shared with the test.
struct ProviderLog {
    uint32_t texts = 0, deleted = 0;
    std::vector<uint32_t> messages;
    uint32_t answerFor = 0;  // the message answered 1 (0: none)
    std::vector<uint32_t> broadcasts;
    std::vector<uint16_t> text = Encode(u"first");
};
ProviderLog& Log() {
    static ProviderLog l;
    return l;
}

class TestProvider : public CUiTipProvider {
public:
    explicit TestProvider(uint32_t value) : value_(value) {}
    ~TestProvider() override { ++Log().deleted; }
    const uint16_t* GetText() override {
        ++Log().texts;
        return Log().text.data();
    }
    uint32_t OnMessage(const FrameMsgRecord* rec, uintptr_t, uintptr_t) override {
        Log().messages.push_back(rec->msg);
        return rec->msg == Log().answerFor ? 1 : 0;
    }
    void GetBroadcasts(Array<uint32_t>* ids) override {
        for (uint32_t id : Log().broadcasts) ArrayAdd(ids, id);
    }
    uint32_t value_;
};

// The creator's block: the factory, then one word of its own.
struct Block {
    UiTipProviderParam head;
    uint32_t value;
};
uint32_t g_factoryValue;
CUiTipProvider* Factory(const UiTipProviderParam* block) {
    g_factoryValue = reinterpret_cast<const Block*>(block)->value;
    return new TestProvider(g_factoryValue);
}

constexpr uint32_t kWatched = 0x10000123, kOther = 0x10000124;

class UiTipTest : public CycleTest {
protected:
    FrameId owner = 0;
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        Log() = ProviderLog{};
        TextStub::Bind();
        owner = Box("owner", root, 100, 100, 100, 50);
        Tick();
    }
    void TearDown() override {
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
    }
    FrameId Tip() { return FrameGetChild(root, 0xFFFFFFFFu); }
    void Hover() {
        Move(150, 125);
        TextStub::CompleteAll();
    }
    void Leave() { Move(900, 700); }
    static std::u16string Source(FrameId tip) {
        Array<char16_t> got(16);
        CtlTextMlGetSource(FrameGetChild(tip, 0), &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
};

TEST_F(UiTipTest, TextTooltipShowsItsCopiedTextAndWrapsAtTheWidthOfItsStyle) {
    std::u16string words;
    for (int i = 0; i < 120; ++i) words += u"word ";
    std::vector<uint16_t> text = Encode(words);
    struct Case {
        uint32_t style;
        float    proposed;  // 0: none
        float    limit;
    };
    const Case cases[] = {
        {0, 0, 400}, {UI_TIP_STYLE_NARROW, 0, 200}, {UI_TIP_STYLE_WIDE, 0, 600},
        {UI_TIP_STYLE_NARROW | UI_TIP_STYLE_WIDE, 0, 200}, {UI_TIP_STYLE_WIDE, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.proposed));
        UiTipSetText(owner, c.style, text.data());
        text[0] = u'X';  // the tooltip holds its own copy
        Hover();
        const FrameId tip = Tip();
        ASSERT_NE(tip, 0u);
        EXPECT_EQ(Source(tip), words);
        EXPECT_TRUE(FrameTestStyle(FrameGetChild(tip, 0), UI_TIP_TEXT_STYLE) == UI_TIP_TEXT_STYLE);
        EXPECT_EQ(FrameSetMouseMask(FrameGetChild(tip, 0), 0, 0), 0u);  // the pointer passes through
        const FrameSize s = FrameMeasure(tip, {c.proposed, 0});
        const FrameRect in = FrameGetInsets(tip);
        const float width = s.width - in.left - in.right;
        EXPECT_LE(width, c.limit);
        EXPECT_GT(width, c.limit * 0.8f);  // the long text fills the lines
        Leave();
        EXPECT_EQ(Tip(), 0u);
        text[0] = u'w';
    }
    // A short text is not stretched to the limit.
    const std::vector<uint16_t> shortText = Encode(u"hi");
    UiTipSetText(owner, 0, shortText.data());
    Hover();
    EXPECT_LT(FrameMeasure(Tip(), {0, 0}).width, 100);
}

TEST_F(UiTipTest, ProviderTextIsRebuiltOnlyWhenTheProviderAsksAndItsBroadcastsReachIt) {
    Log().broadcasts = {kWatched};
    const Block block{{Factory}, 42};
    FrameSetTooltip(owner, 0, UiTipProviderProc, &block, sizeof block);
    Hover();
    const FrameId tip = Tip();
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(g_factoryValue, 42u);
    EXPECT_EQ(Log().texts, 1u);
    EXPECT_EQ(Source(tip), u"first");

    // A broadcast it listed, answered 0: heard, text unchanged.
    Log().messages.clear();
    FrameBroadcast(kWatched, 0, 0);
    FrameBroadcast(kOther, 0, 0);
    EXPECT_EQ(Log().messages, std::vector<uint32_t>{kWatched});
    EXPECT_EQ(Log().texts, 1u);
    // Answered 1: the text is built again from the provider.
    Log().answerFor = kWatched;
    Log().text = Encode(u"second");
    FrameBroadcast(kWatched, 0, 0);
    TextStub::CompleteAll();
    EXPECT_EQ(Log().texts, 2u);
    EXPECT_EQ(Source(tip), u"second");
    // The tooltip's own user messages reach it too.
    FrameSendMessage(tip, 90, 0, 0);
    EXPECT_EQ(Log().messages.back(), 90u);

    Leave();
    EXPECT_FALSE(FrameIsValid(tip));
    EXPECT_EQ(Log().deleted, 1u);
    // Gone with its frame: a later broadcast reaches nobody.
    Log().messages.clear();
    FrameBroadcast(kWatched, 0, 0);
    EXPECT_TRUE(Log().messages.empty());
}

TEST_F(UiTipTest, AProviderWithoutBroadcastsIsRefreshedOnlyThroughFrameMessages) {
    const Block block{{Factory}, 7};
    FrameSetTooltip(owner, UI_TIP_STYLE_NARROW, UiTipProviderProc, &block, sizeof block);
    Hover();
    const FrameId tip = Tip();
    ASSERT_NE(tip, 0u);
    Log().messages.clear();
    FrameBroadcast(kWatched, 0, 0);
    EXPECT_TRUE(Log().messages.empty());
    Log().answerFor = FRAME_MSG_FIRST_USER;
    FrameSendMessage(tip, FRAME_MSG_FIRST_USER, 0, 0);
    EXPECT_EQ(Log().texts, 2u);
    // Creation, destruction and the size query are the procedure's own.
    for (uint32_t m : Log().messages) {
        EXPECT_NE(m, uint32_t(FRAME_MSG_CREATE));
        EXPECT_NE(m, uint32_t(FRAME_MSG_SIZE_QUERY));
    }
    FrameClearTooltip(owner);
    EXPECT_EQ(Log().deleted, 1u);
}

TEST_F(UiTipTest, MissingBlockOrFactoryStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FrameCreate(root, 0, 5, UiTipTextProc, 0, nullptr), "UiTip");
    EXPECT_DEATH(FrameCreate(root, 0, 5, UiTipProviderProc, 0, nullptr), "UiTip");
    const UiTipProviderParam none{nullptr};
    EXPECT_DEATH(FrameCreate(root, 0, 5, UiTipProviderProc, reinterpret_cast<uintptr_t>(&none), nullptr), "UiTip");
}

}  // namespace
