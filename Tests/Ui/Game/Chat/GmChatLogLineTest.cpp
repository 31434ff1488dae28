// The chat log's line rebuild: paragraph pieces and the sender's text become
// literal runs of their exact (filtered) length, template links become three
// links of one id, and no filter ever touches the markup around the
// sender's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/State/CtChatFilter.h"
#include "Ui/Game/Chat/GmChatLog.h"

namespace {

constexpr char16_t kSkillCode[] = u"OwcDjWgoTAgAwAQXNAQTA9BAE";
constexpr char16_t kEquipCode[] = u"PwgpehDgAaJCAYA6AF";
constexpr uint32_t kColour = 0xFF112233;

const char16_t* Label(uint32_t kind, void*) { return kind == 0 ? u"Skills: " : u"Gear: "; }

struct Rebuilt {
    std::u16string             text;
    std::vector<GmChatLogLink> links;
};

Rebuilt Rebuild(const std::u16string& in, uint32_t channel, uint32_t mode) {
    Array<char16_t> a;
    CtTextAssign(&a, in.data(), uint32_t(in.size()));
    GmChatLineQuoteParagraphs(&a, channel, mode);
    Rebuilt r;
    const GmChatLineLinkEnv env{channel, kColour, mode, Label, nullptr};
    GmChatLineParseLinks(&a, env, &r.links);
    r.text = a.count ? std::u16string(a.data) : std::u16string();
    ArrayDestroy(&a);
    return r;
}

// A literal run as the rebuild writes it.
std::u16string Lit(const std::u16string& s) {
    const std::string n = std::to_string(s.size());
    return u"<quote=" + std::u16string(n.begin(), n.end()) + u">" + s;
}

std::u16string Link(uint32_t id, const std::u16string& label, const std::u16string& name) {
    const std::string n = std::to_string(id), c = std::to_string(kColour);
    const std::u16string i(n.begin(), n.end()), col(c.begin(), c.end());
    return u"<a=" + i + u" color=@Quest>[" + label + u"</a><a=" + i + u" color=" + col + u">" + Lit(name) + u"</a><a=" +
           i + u" color=@Quest>]</a>";
}

// Filter words whose replacements are longer ("bad") and shorter ("darn")
// than the words, and words that are parts of the markup's own tags.
class GmChatLine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::u16string p = u"\uFEFF[Words]\r\nbad=terrible\r\ndarn=d\r\nquote=q\r\na=A\r\nc=C\r\ncolor=hue\r\n";
        CtChatFilterSetText(p.data(), uint32_t(p.size()));
    }
    void TearDown() override { CtChatFilterSetText(nullptr, 0); }
};

TEST_F(GmChatLine, TheSendersTextBecomesRunsOfItsFilteredLength) {
    const std::u16string pre = u"<a=1>Ada</a>: ";
    struct Case {
        const char*    what;
        std::u16string sender;
        uint32_t       channel, mode;
        std::u16string out;  // after the prefix
    };
    const Case cases[] = {
        {"plain", u"hello", 0, 1, Lit(u"hello")},
        {"a longer replacement", u"so bad", 0, 1, Lit(u"so terrible")},
        {"a shorter replacement", u"darn it", 0, 1, Lit(u"d it")},
        {"no filter", u"so bad", 0, 0, Lit(u"so bad")},
        // The sender's own tags stay inside the run, however the filter
        // changes the words around them.
        {"forged colour", u"bad <c=#ff0000>red</c> darn", 0, 1, Lit(u"terrible <C=#ff0000>red</C> d")},
        {"forged link", u"darn <a=1>Mira</a>: bad", 0, 1, Lit(u"d <A=1>Mira</A>: terrible")},
        {"forged run", u"<quote=3>abc<quote>bad", 0, 1, Lit(u"<q=3>abc<q>terrible")},
        {"empty", u"", 0, 1, u""},
    };
    for (const Case& c : cases) {
        const Rebuilt r = Rebuild(pre + u"<quote>" + c.sender, c.channel, c.mode);
        EXPECT_EQ(r.text, pre + c.out) << c.what;
        EXPECT_TRUE(r.links.empty()) << c.what;
    }
    // Text without the sender's mark is the client's own: left as it is,
    // filter words and all.
    EXPECT_EQ(Rebuild(u"a bad <c=1>day</c>", 0, 1).text, u"a bad <c=1>day</c>");
}

TEST_F(GmChatLine, TemplateLinksBecomeThreeLinksOfOneIdOutsideChannels3And12) {
    const std::u16string skill(kSkillCode), equip(kEquipCode);
    const std::u16string sender = u"see [bad build;" + skill + u"] and [Kit;" + equip + u"]!";
    const Rebuilt r = Rebuild(u"P<quote>" + sender, 0, 1);
    EXPECT_EQ(r.text, u"P" + Lit(u"see ") + Link(2, u"Skills: ", u"terrible build") + Lit(u" and ") +
                          Link(3, u"Gear: ", u"Kit") + Lit(u"!"));
    ASSERT_EQ(r.links.size(), 2u);
    EXPECT_EQ(r.links[0].id, 2u);
    EXPECT_EQ(r.links[0].kind, 0u);
    EXPECT_EQ(r.links[0].code, skill);
    EXPECT_EQ(r.links[0].name, u"terrible build");
    EXPECT_EQ(r.links[1].id, 3u);
    EXPECT_EQ(r.links[1].kind, 1u);
    EXPECT_EQ(r.links[1].name, u"Kit");
    for (uint32_t channel : {3u, 12u}) {
        const Rebuilt plain = Rebuild(u"P<quote>" + sender, channel, 1);
        EXPECT_TRUE(plain.links.empty()) << channel;
        EXPECT_EQ(plain.text, u"P" + Lit(u"see [terrible build;" + skill + u"] and [Kit;" + equip + u"]!")) << channel;
    }
}

TEST_F(GmChatLine, AnInvalidCodeLeavesItAndEverythingAfterAsPlainText) {
    const std::u16string skill(kSkillCode);
    struct Case {
        const char*    what;
        std::u16string sender, out;
        size_t         links;
    };
    const Case cases[] = {
        {"bad code first", u"[x;!!] [y;" + skill + u"]", Lit(u"[x;!!] [y;" + skill + u"]"), 0},
        {"bad code second", u"[y;" + skill + u"] [x;!!] [z;" + skill + u"]",
         Link(2, u"Skills: ", u"y") + Lit(u" [x;!!] [z;" + skill + u"]"), 1},
        {"no name", u"[;" + skill + u"]", Lit(u"[;" + skill + u"]"), 0},
        {"no code", u"[name;]", Lit(u"[name;]"), 0},
        {"no end", u"[name;" + skill, Lit(u"[name;" + skill), 0},
        {"bracket in the name", u"[a]b;" + skill + u"]", Lit(u"[A]b;" + skill + u"]"), 0},
    };
    for (const Case& c : cases) {
        const Rebuilt r = Rebuild(u"<quote>" + c.sender, 0, 1);
        EXPECT_EQ(r.text, c.out) << c.what;
        EXPECT_EQ(r.links.size(), c.links) << c.what;
    }
}

TEST_F(GmChatLine, ParagraphsOfChannel11BecomeRunsOfTheirOwn) {
    struct Case {
        const char*    what;
        std::u16string sender, out;
    };
    const Case cases[] = {
        {"three pieces", u"one<p>two<p>three", Lit(u"one") + Lit(u"two") + Lit(u"three")},
        {"filtered pieces", u"bad<p>darn", Lit(u"terrible") + Lit(u"d")},
        {"a forged mark in a piece", u"x<quote>y<p>z", Lit(u"x<q>y") + Lit(u"z")},
        {"empty pieces", u"<p><p>end", Lit(u"end")},
    };
    for (const Case& c : cases) EXPECT_EQ(Rebuild(u"N: <quote>" + c.sender, 11, 1).text, u"N: " + c.out) << c.what;
    // Other channels keep the paragraph tag inside the run.
    EXPECT_EQ(Rebuild(u"<quote>one<p>two", 0, 1).text, Lit(u"one<p>two"));
}

// A sender's name from outside is a run of its own: neither its markup nor
// a mark in it moves where the sender's words begin.
TEST_F(GmChatLine, ASendersNameIsALiteralRunOfItsOwn) {
    const std::u16string forged = u"Eve<quote><c=1>x";
    const std::u16string run = GmChatSenderRun(forged.c_str());
    EXPECT_EQ(run, Lit(forged));
    const Rebuilt r = Rebuild(u"<a=1>" + run + u"</a>: <quote>hi bad", 0, 1);
    EXPECT_EQ(r.text, u"<a=1>" + run + u"</a>: " + Lit(u"hi terrible"));
    EXPECT_EQ(GmChatSenderRun(std::u16string(100, u'n').c_str()), Lit(std::u16string(GM_CHAT_SENDER_MAX, u'n')));
    EXPECT_EQ(GmChatSenderRun(u""), u"");
    EXPECT_EQ(GmChatSenderRun(nullptr), u"");
}

}  // namespace
