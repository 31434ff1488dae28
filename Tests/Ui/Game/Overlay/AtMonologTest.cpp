// Speech bubbles: the text processing (link labels, paragraph tags,
// shortening) by a table and against an independent model on generated
// texts, the bubbles the game view makes and replaces per speaker, their
// display times, the tail's place, a new filter mode, and a server line far
// longer than any bubble that is shown whole without ending the process.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Client/State/CtChatFilter.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Overlay/AtAvoid.h"
#include "Ui/Game/Overlay/AtMonolog.h"

namespace {

using namespace attest;

std::u16string Processed(const std::u16string& in, bool shorten, uint32_t mode = 0) {
    Array<char16_t> a{128};
    CtTextAssign(&a, in.data(), uint32_t(in.size()));
    AtMonologProcessText(&a, mode, shorten);
    return a.count ? std::u16string(a.data, a.count - 1) : std::u16string();
}

TEST(AtMonologText, LinkLabelsParagraphTagsAndShortening) {
    const struct {
        const char16_t* in;
        bool            shorten;
        const char16_t* out;
    } cases[] = {
        {u"[Sword of Light;12345]", false, u"[Sword of Light]"},
        {u"a[;b]c", false, u"a[;b]c"},                    // the scan stops at once
        {u"[a;]b [c;d]", false, u"[a;]b [c;d]"},          // a closing bracket right after the semicolon
        {u"[a;1] and [b;2]", false, u"[a] and [b]"},
        {u"[a;1] [b no link", false, u"[a] [b no link"},
        {u"<p>one<p>two<b>three<p>", false, u"onetwo<b>three<p>"},
        {u"1234567890123456789012345678901", true, u"1234567890123456789012345678901"},
        {u"12345678901234567890123456789012", true, u"1234567890123456789012345678..."},
        {u"12345678901234567890123456789012", false, u"12345678901234567890123456789012"},
        {u"[a long item name;9999999999999999]", true, u"[a long item name]"},  // links go before the count
        {u"", true, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Processed(c.in, c.shorten), std::u16string(c.out)) << std::u16string(c.in).size();
}

#ifdef VY_OVERLAY_PYTHON
std::u16string FromHex(const std::string& h) {
    std::u16string s;
    if (h == "-") return s;
    for (size_t i = 0; i + 4 <= h.size(); i += 4) s.push_back(char16_t(std::stoul(h.substr(i, 4), nullptr, 16)));
    return s;
}

// Texts drawn by hypothesis, processed by a model written from the rules.
TEST(AtMonologModel, CTEST_ProcessingMatchesTheModelOnGeneratedTexts) {
    TestScratch scratch{"monolog-model"};
    const std::string path = scratch.Path("cases");
    const std::string cmd = std::string(VY_OVERLAY_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Overlay/monolog-text-model '" + path + "' 600";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(path);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string text, plain, shortened;
        ASSERT_TRUE(words >> text >> plain >> shortened) << line;
        const std::u16string t = FromHex(text);
        EXPECT_EQ(Processed(t, false), FromHex(plain)) << line;
        EXPECT_EQ(Processed(t, true), FromHex(shortened)) << line;
        ++n;
    }
    EXPECT_GT(n, 500u);
}
#endif

TEST(AtMonologText, TheDataHasTheBubbleTexture) { EXPECT_TRUE(GameDataImageIds().count(AT_MONOLOG_TEXTURE_FILE)); }

// A tail of 8 units under the anchor, kept 4 units inside the corners.
TEST(AtMonologText, TheTailStaysUnderTheSpeakerInsideTheCorners) {
    const struct {
        float anchor, tail;
    } cases[] = {{-50, 104}, {0, 104}, {4, 104}, {10, 106}, {50, 146}, {88, 184}, {500, 188}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(AtMonologTailLeft(100, 200, c.anchor), c.tail) << c.anchor;
}

class AtMonologView : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
    }
    void TearDown() override {
        CtChatFilterSetText(nullptr, 0);
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    FrameId Bubble(uint32_t agent) const { return FrameGetChild(view, GM_VIEW_OVERLAY_SPEECH + agent); }
    AtMonolog* Of(uint32_t agent) const {
        const FrameId f = Bubble(agent);
        return f ? static_cast<AtMonolog*>(AtBaseFromFrame(f)) : nullptr;
    }
    // The stub decodes each word as the character of its code.
    void Say(uint32_t agent, const std::u16string& text, uint32_t ms, bool shorten) {
        words.assign(text.begin(), text.end());
        words.push_back(0);
        const AtMonologRecord rec{agent, reinterpret_cast<const uint16_t*>(words.data()), ms, shorten ? 1u : 0u};
        FrameBroadcast(AT_MSG_MONOLOG_CREATE, reinterpret_cast<uintptr_t>(&rec), 0);
        frtest::TextStub::CompleteAll();
    }
    static std::u16string Shown(const AtMonolog* o) {
        return o->processed.count ? std::u16string(o->processed.data, o->processed.count - 1) : std::u16string();
    }
    // Runs the frame system for `ms` in steps of 50 ms.
    static void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50) frtest::Tick(50);
    }
    std::u16string words;
};

// The view makes one bubble per speaker, a new line replaces the old
// bubble, and 0x10000018 takes it away.
TEST_F(AtMonologView, OneBubblePerSpeakerReplacedByANewLineAndRemovedByTheView) {
    Agent(5, {0, 0, 40}, 20);
    Agent(6, {10, 0, 40}, 20);
    Say(5, u"hello", AT_MONOLOG_CHAT_MS, true);
    Say(6, u"there", AT_MONOLOG_CHAT_MS, true);
    ASSERT_NE(Of(5), nullptr);
    EXPECT_EQ(Shown(Of(5)), u"hello");
    EXPECT_EQ(AtAvoidLiveCount(), 2u);
    EXPECT_TRUE(Of(5)->flags & AT_FLAG_ABOVE_HEAD);
    Say(5, u"again", AT_MONOLOG_CHAT_MS, true);
    EXPECT_EQ(Shown(Of(5)), u"again");
    EXPECT_EQ(AtAvoidLiveCount(), 2u);
    const uint32_t agent = 5;
    FrameBroadcast(AT_MSG_MONOLOG_REMOVE, agent, 0);
    EXPECT_EQ(Bubble(5), 0u);
    EXPECT_NE(Bubble(6), 0u);
    EXPECT_EQ(AtAvoidLiveCount(), 1u);
}

// A chat bubble (3000 ms) starts fading after 3 s whatever its length; one
// with no time and 20 characters after 1 + 0.075 x 20 = 2.5 s; the fade
// takes a second and ends the frame.
TEST_F(AtMonologView, TheDisplayTimeComesFromTheRecordOrFromTheTextsLength) {
    const struct {
        uint32_t       ms;
        std::u16string text;
        uint32_t       fadesAfterMs;
    } cases[] = {{3000, std::u16string(60, u'x'), 3000}, {0, std::u16string(20, u'y'), 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        Agent(5, {0, 0, 40}, 20);
        Say(5, c.text, c.ms, false);
        const FrameId f = Bubble(5);
        ASSERT_NE(f, 0u);
        Run(c.fadesAfterMs - 100);
        EXPECT_FLOAT_EQ(FrameGetAlpha(f), 1.0f);
        Run(300);
        ASSERT_TRUE(FrameIsValid(f));
        EXPECT_LT(FrameGetAlpha(f), 1.0f);
        Run(1100);
        EXPECT_FALSE(FrameIsValid(f));
        AgRemoveAllAgents(1);
        AvShutdown();
        AvInit();
    }
}

// A line from the server of 4,000 characters, its links far past any
// fixed buffer: processed whole, sized to the bubble's width, and shown.
TEST_F(AtMonologView, AFourThousandCharacterLineIsShownWithoutEndingTheProcess) {
    Agent(5, {0, 0, 40}, 20);
    std::u16string line, expected;
    while (line.size() < 4000) {
        line += u"word [item;123456] <p>";
        expected += u"word [item] ";
    }
    Say(5, line, 0, false);
    AtMonolog* o = Of(5);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Shown(o), expected);
    const FrameSize size = AtMonologMeasure(o, FrameSize{1000, 100000});
    EXPECT_LE(size.width, AT_MONOLOG_MAX_WIDTH + 2);
    EXPECT_GT(size.height, 100.0f);
    Say(5, line, 0, true);
    EXPECT_EQ(Shown(Of(5)), expected.substr(0, 28) + u"...");
}

// A new filter mode runs the processing again from the text as decoded.
TEST_F(AtMonologView, ANewFilterModeFiltersTheDecodedTextAgain) {
    static const char16_t kFilter[] = u"\uFEFF[Words]\nbadword=\n";
    CtChatFilterSetText(kFilter, uint32_t(std::size(kFilter) - 1));
    CtChatFilterReload();
    Agent(5, {0, 0, 40}, 20);
    Say(5, u"a badword [here;1]", AT_MONOLOG_CHAT_MS, false);
    const uint32_t strict = 1, none = 0;
    FrameBroadcast(AT_MSG_CHAT_FILTER, reinterpret_cast<uintptr_t>(&strict), 0);
    EXPECT_EQ(Shown(Of(5)), u"a ******* [here]");
    FrameBroadcast(AT_MSG_CHAT_FILTER, reinterpret_cast<uintptr_t>(&none), 0);
    EXPECT_EQ(Shown(Of(5)), u"a badword [here]");
}

}  // namespace
