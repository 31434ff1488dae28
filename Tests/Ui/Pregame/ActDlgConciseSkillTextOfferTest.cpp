// The concise skill text offer on a started frame system: each answer is
// stored, clears the offer's flag and closes the dialog with its code; the
// examples carry the skill's name and the right description; the children
// stand in their order from the top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/Pr.h"
#include "Tests/Shell/PrTestStore.h"
#include "Shell/Text.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/ActDlgConciseSkillTextOffer.h"
#include "Ui/Game/Skills/GmSkHelpers.h"
#include "Client/Const/ConstSkill.h"

using namespace frtest;

namespace {

// Three different text ids stand for the skill's name and its two descriptions. Since they differ,
// a search for one of them in an example shows which text the dialog put there.
constexpr uint32_t kName = 52001, kConcise = 52002, kFull = 52003;

// The words of an encoded text without its terminator, as the test text
// service decodes them.
std::u16string Words(const TextWord* encoded) {
    std::u16string s;
    for (; *encoded; ++encoded) s.push_back(char16_t(*encoded));
    return s;
}

// Gives the offered skill known texts and the preferences a fresh start, then lets each test open
// the dialog itself. Both are undone in TearDown, because the skill table and the preferences are
// shared beyond one test.
class SkillOffer : public pregametest::DialogTest {
protected:
    FrameId owner = 0;
    SkillOffer() : DialogTest("skilloffer") {}
    void SetUp() override {
        DialogTest::SetUp();
        PrResetForTest();
        PrLoad();
        SkillDef def;
        def.nameText = kName;
        def.conciseText = kConcise;
        def.descriptionText = kFull;
        // The skill has to be in place before Open, as the dialog's examples are made from its
        // texts.
        ConstSkillSet(ACT_SKILL_OFFER_SKILL, def);
        owner = Box("owner", root, 0, 0, 1000, 700);
    }
    void TearDown() override {
        ConstSkillSet(ACT_SKILL_OFFER_SKILL, SkillDef{});
        PrResetForTest();
        DialogTest::TearDown();
    }
    // Returns the dialog ready for inspection: it has a size, its pending texts are answered, and
    // a tick has passed since both.
    FrameId Open() {
        const FrameId d = FrameCreate(owner, 0, 7, ActDlgConciseSkillTextOfferProc, 0, u"SkillOffer");
        FrameSetRect(d, {100, 100}, {600, 500});
        TextStub::CompleteAll();
        Tick();
        return d;
    }
    static std::u16string Source(FrameId d, uint32_t child) {
        Array<char16_t> text;
        CtlTextMlGetSource(FrameGetChild(d, child), &text);
        // An array that received nothing may have no data to read, so it is turned into an empty
        // string.
        return text.count ? std::u16string(text.data) : std::u16string();
    }
};

TEST_F(SkillOffer, EitherAnswerIsStoredClearsTheOfferAndClosesTheDialogWithItsCode) {
    RecordNotifications(owner, 7);
    struct Case {
        uint32_t button, concise, code;
    } const cases[] = {{ACT_SKILL_OFFER_CHILD_CONCISE, 1, ACT_SKILL_OFFER_CHOSE_CONCISE},
                       {ACT_SKILL_OFFER_CHILD_FULL, 0, ACT_SKILL_OFFER_CHOSE_FULL}};
    // An answer destroys the dialog and clears the offer's flag, so both are set up anew for each
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        PrSetFlag(ACT_SKILL_OFFER_PREF_OFFER, 1);
        // The preference starts as the opposite of the expected answer: 0 before the concise
        // button, 1 before the full one. An answer that stored nothing would therefore be noticed.
        PrSetFlag(ACT_SKILL_OFFER_PREF_CONCISE, 1 - c.concise);
        told.clear();
        const FrameId d = Open();
        EXPECT_TRUE(FrameTestStyle(d, 0x80));
        FrameNotifyParent(FrameGetChild(d, c.button), 6, 0, 0);
        EXPECT_EQ(PrGetFlag(ACT_SKILL_OFFER_PREF_CONCISE), c.concise);
        EXPECT_EQ(PrGetFlag(ACT_SKILL_OFFER_PREF_OFFER), 0u);
        EXPECT_EQ(told, std::vector<uint32_t>{c.code});
        EXPECT_FALSE(FrameIsValid(d));
    }
}

TEST_F(SkillOffer, EachExampleCarriesTheSkillsNameAndItsOwnDescription) {
    const FrameId d = Open();
    const std::u16string concise = Source(d, ACT_SKILL_OFFER_CHILD_CONCISE_TEXT), full = Source(d, ACT_SKILL_OFFER_CHILD_FULL_TEXT);
    const std::u16string name = Words(TextEncodeId(kName)), shortText = Words(TextEncodeId(kConcise)),
                         longText = Words(TextEncodeId(kFull));
    // Each example is searched for the other's description as well, so swapped texts or an example
    // carrying both would fail.
    EXPECT_NE(concise.find(name), std::u16string::npos);
    EXPECT_NE(full.find(name), std::u16string::npos);
    EXPECT_NE(concise.find(shortText), std::u16string::npos);
    EXPECT_EQ(concise.find(longText), std::u16string::npos);
    EXPECT_NE(full.find(longText), std::u16string::npos);
    EXPECT_EQ(full.find(shortText), std::u16string::npos);
    EXPECT_NE(concise, full);
}

TEST_F(SkillOffer, TheChildrenStandFromTheTopInTheirOrderAndTheAnswerHoldsThemAll) {
    const FrameId d = Open();
    const uint32_t order[] = {ACT_SKILL_OFFER_CHILD_QUESTION, ACT_SKILL_OFFER_CHILD_FULL_TEXT, ACT_SKILL_OFFER_CHILD_FULL,
                              ACT_SKILL_OFFER_CHILD_CONCISE_TEXT, ACT_SKILL_OFFER_CHILD_CONCISE};
    // The start value lies above any real position, so the first child passes. After that a
    // child's top may touch the bottom of the one before it but not rise above it.
    float below = 1e9f, heights = 0;
    for (uint32_t child : order) {
        SCOPED_TRACE(child);
        const FrameRect r = FrameGetOuterRect(FrameGetChild(d, child));
        EXPECT_LE(r.top, below);
        below = r.bottom;
        heights += r.top - r.bottom;
    }
    float answer[2] = {0, 0};
    // The dialog is offered 2000 by 2000 and writes its wanted size into answer. The height must
    // be strictly more than the sum of the children's, since the gaps between them need room too.
    FrameSizeQuery q{2000, 2000, answer};
    FrameDispatch(d, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
    EXPECT_GT(answer[1], heights);  // the five heights and six font heights
    EXPECT_GT(answer[0], 0.0f);
}

}  // namespace
