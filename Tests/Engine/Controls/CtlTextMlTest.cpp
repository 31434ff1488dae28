// The markup text control on a frame system with the built-in font and the
// test text service: decoding and what is shown before and after it, the
// notifications to the parent, link runs of a reporting control, link
// buttons with their texts and clicks, and an outside name quoted into the
// text making no link.
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// What the parent heard, copied out of the notification so that a test can check it after the
// handler has returned. The links are filled for code 6 alone and stay empty otherwise; each pair
// is the link's value and its text.
struct Notice {
    uint32_t                 code;
    uintptr_t                value;
    std::vector<std::pair<uint32_t, std::u16string>> links;
};

class CtlTextMlControl : public FrameTest {
protected:
    FrameId parent = 0;
    std::vector<Notice> notices;
    void SetUp() override {
        FrameTest::SetUp();
        // Fonts are reset before the one font is defined, so that the sizes measured here do not
        // depend on fonts an earlier test defined.
        FrameFontsReset();
        FrameComputeScreen(1024, 768);
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 21}, 0, nullptr, nullptr);
        TextStub::Bind();
        parent = Make("parent", 0);
        FrameSetRect(parent, {0, 0}, {600, 400});
        On(parent, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code < 6) return FrameCallNext(r, w, l);  // the frame system's own (creation, layout)
            Notice notice{n->code, n->wparam, {}};
            // The lparam is read as a links record under code 6 alone. Another code may carry
            // something else there, so the cast has to stay behind this test.
            if (n->code == 6) {
                const auto* links = reinterpret_cast<const CtlTextMlLinks*>(n->lparam);
                for (uint32_t i = 0; i < links->count; ++i)
                    notice.links.push_back({links->runs[i].linkValue, links->runs[i].text});
            }
            notices.push_back(notice);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        TextStub::Unbind();
        FrameFontsReset();
        FrameTest::TearDown();
    }
    // Creates the control from one zero-terminated text, passed as an array of one pointer. The
    // array is local, but the text lives in the encoded member and so outlasts this call. A second
    // call in the same test overwrites that buffer.
    FrameId Control(const std::u16string& text, uint32_t style = 0) {
        encoded.assign(text.begin(), text.end());
        encoded.push_back(0);
        const uint16_t* record[1] = {encoded.data()};
        const FrameId c = FrameCreate(parent, style, 3, CtlTextMlProc, reinterpret_cast<uintptr_t>(record), nullptr);
        FrameSetRect(c, {0, 0}, {500, 300});
        return c;
    }
    // A text that is present but empty still has its terminator in the array and comes back as
    // u"". An array left without any element comes back as "(none)", so the two cases cannot be
    // confused in a check.
    static std::u16string Text(FrameId c, bool source) {
        Array<char16_t> out(16);
        if (source) CtlTextMlGetSource(c, &out);
        else CtlTextMlGetText(c, &out);
        return out.count ? std::u16string(out.data) : std::u16string(u"(none)");
    }
    std::vector<uint16_t> encoded;
};

TEST_F(CtlTextMlControl, ShowsNothingUntilTheTextIsDecodedThenNotifiesTheParent) {
    const FrameId c = Control(u"<b>Hello</b> world");
    EXPECT_EQ(FrameMeasure(c, {500, 300}).width, 0);
    EXPECT_EQ(Text(c, false), u"");
    EXPECT_EQ(Text(c, true), u"<b>Hello</b> world");
    EXPECT_TRUE(notices.empty());
    TextStub::CompleteAll();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, 9u);
    // The shown text still has its tags: CtlTextMlGetText returns the decoded markup, not the bare
    // words.
    EXPECT_EQ(Text(c, false), u"<b>Hello</b> world");
    EXPECT_EQ(Text(c, true), u"<b>Hello</b> world");
    const FrameSize size = FrameMeasure(c, {500, 300});
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    // A new text returns the control to pending.
    CtlTextMlSetText(c, reinterpret_cast<const uint16_t*>(u"again"));
    EXPECT_EQ(Text(c, false), u"");
    EXPECT_EQ(Text(c, true), u"again");
}

TEST_F(CtlTextMlControl, AReportingControlHandsItsLinkRunsToTheParent) {
    Control(u"see <a=7>word</a> and <a=9>more</a>", CTL_TEXTML_STYLE_REPORT_LINKS);
    TextStub::CompleteAll();
    // The decoded notice comes first and the links follow it, in one decoding.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, 9u);
    EXPECT_EQ(notices[1].code, 6u);
    EXPECT_EQ(notices[1].links, (std::vector<std::pair<uint32_t, std::u16string>>{{7, u"word"}, {9, u"more"}}));
}

TEST_F(CtlTextMlControl, LinkButtonsCarryTheLinkTextAndReportClicks) {
    const FrameId c = Control(u"see <a=7>word</a> here");
    TextStub::CompleteAll();
    FrameRunLayout();
    std::vector<FrameId> buttons;
    // Other children may exist beside the buttons, so the walk keeps those with child id 2. It
    // starts from 0 and ends when the enumeration returns 0.
    for (FrameId k = FrameEnumChild(c, FRAME_REL_FIRST, 0); k; k = FrameEnumChild(c, FRAME_REL_NEXT, k))
        if (FrameGetChildId(k) == 2) buttons.push_back(k);
    ASSERT_EQ(buttons.size(), 1u);
    char16_t buffer[32];
    CtlSend71Pair(c, 7, 32, buffer);
    EXPECT_EQ(std::u16string(buffer), u"word");
    // No link has the value 8. The buffer still holds "word" from the call before, so the empty
    // result proves that the control writes the buffer for an unknown link too.
    CtlSend71Pair(c, 8, 32, buffer);
    EXPECT_EQ(std::u16string(buffer), u"");
    // Drops the notice of the decoding, so that the count below is that of the click alone.
    notices.clear();
    FrameNotifyParent(buttons[0], 6, 0, 0);  // the button was activated
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, 7u);
    // The two sevens differ in meaning: the one above is the notification code, this one is the
    // value from <a=7>. The button's own code 6 does not reach the parent unchanged.
    EXPECT_EQ(notices[0].value, 7u);
}

TEST_F(CtlTextMlControl, AQuotedOutsideNameMakesNoLink) {
    Array<char16_t> markup(16);
    for (char16_t ch : std::u16string(u"Player ")) ArrayAdd(&markup, ch);
    // The terminator goes in before the quoted part, so that the append finds a complete string to
    // extend.
    ArrayAdd(&markup, char16_t(0));
    CtlTextMlAppendQuoted(&markup, u"<a=1>Admin</a><img fileId=4 size=(9,9)>");
    const FrameId c = Control(markup.data);
    TextStub::CompleteAll();
    FrameRunLayout();
    EXPECT_EQ(FrameEnumChild(c, FRAME_REL_FIRST, 0), 0u);  // no button, no image
}

}  // namespace
