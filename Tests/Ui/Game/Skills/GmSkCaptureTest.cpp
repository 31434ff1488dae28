// The skill capture dialog opened from its registry row: the offered agents
// and skills, owned skills greyed, the status text, when the capture button
// shows (and the closed-chapter tooltip), the capture and refusal requests
// from the buttons and the close box, the notifications, and the offers it
// refuses.
#include "Ui/Game/Skills/GmSkCapture.h"

#include "Base/rtl/Array.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Skills/GmSkDialogHarness.h"

using namespace skdialogtest;

namespace {

// Fixture whose offers draw on three kinds of skill: 101 is new and usable, 102 is already owned,
// and 103 belongs to a closed chapter. Tests open the dialog with OpenOffer, act on its child
// frames and then compare the recorded requests from Sent().
class GmSkCaptureTest : public SkDialogTest {
protected:
    void SetUp() override {
        SkDialogTest::SetUp();
        Skill(101, u"New", Def(2));
        Skill(102, u"Owned", Def(3));
        Skill(103, u"Closed chapter", Def(2, 0, 3));
        Owned(102);
        // Only bit 3 is cleared in the first mask, matching the 3 in skill 103's definition, so
        // 101 and 102 are unaffected.
        MsCliTestSetChapterMasks(~(1u << 3), ~0u);
    }
    FrameId OpenOffer(std::vector<uint32_t> agents, std::vector<uint32_t> skills) {
        // The members own the arrays, so the pointers in p stay valid after this returns, until
        // the next OpenOffer replaces them.
        agents_ = std::move(agents);
        skills_ = std::move(skills);
        const GmSkCaptureParams p{uint32_t(agents_.size()), agents_.data(), uint32_t(skills_.size()), skills_.data()};
        return Open(GM_WINDOW_DLG_SKILL_CAPTURE, &p);
    }
    FrameId List() const { return Child(GM_SKCAPTURE_CHILD_LIST); }
    bool CaptureShown() const { return FrameIsShown(Child(GM_SKCAPTURE_CHILD_CAPTURE)); }
    // Whether the status line shows that text (the test's text service
    // shows a text it does not know as its encoded words).
    bool StatusIs(uint32_t id) const {
        Array<char16_t> shown;
        CtlTextMlGetText(Child(GM_SKCAPTURE_CHILD_STATUS), &shown);
        // The count can include terminating zeros, which would make an otherwise equal text
        // compare unequal, so they are stripped first.
        std::u16string text(shown.data, shown.count);
        while (!text.empty() && text.back() == 0) text.pop_back();
        return text == Words(TextEncodeId(id));
    }
    // The errors the dialog logged (the icons log their missing files).
    static size_t DialogErrors() {
        size_t n = 0;
        // Searching backwards from position 0 can only match at the start, so this counts messages
        // with the prefix and not those that merely contain it.
        for (const std::u16string& e : Errors()) n += e.rfind(u"GmSkCapture:", 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<uint32_t> agents_, skills_;
};

TEST_F(GmSkCaptureTest, TheOfferListsAgentsAndSkillsAndCapturesANewSkillOfAnOpenChapter) {
    EXPECT_EQ(GmWindowGetDef(GM_WINDOW_DLG_SKILL_CAPTURE).proc, GmSkCaptureProc);
    OpenOffer({30, 31}, {101, 102, 103});
    // A closed chapter does not grey an entry: 103 has flags 0 like 101, and differs only once it
    // is selected.
    EXPECT_EQ(Entries(List()),
              (std::map<uint32_t, uint32_t>{{101, 0}, {102, GM_SKDLG_ENTRY_OWNED}, {103, 0}}));
    // Agents are looked up by position, 0 and 1, not by their ids 30 and 31.
    EXPECT_NE(CtlFrameListGetItem(Child(GM_SKCAPTURE_CHILD_AGENTS), 0), 0u);
    EXPECT_NE(CtlFrameListGetItem(Child(GM_SKCAPTURE_CHILD_AGENTS), 1), 0u);
    EXPECT_TRUE(StatusIs(865));
    struct Case {
        uint32_t skill;
        bool     shown, tooltip;
    } cases[] = {{102, false, false}, {103, false, true}, {101, true, false}};
    // The order matters: 101 comes last, which shows that the tooltip left by 103 goes away, and
    // leaves 101 selected for the click below.
    for (const Case& c : cases) {
        Select(List(), c.skill);
        EXPECT_EQ(CaptureShown(), c.shown) << c.skill;
        EXPECT_EQ(FrameHasTooltip(Child(GM_SKCAPTURE_CHILD_CAPTURE)), c.tooltip) << c.skill;
    }
    Click(Child(GM_SKCAPTURE_CHILD_CAPTURE));
    EXPECT_FALSE(FrameIsValid(window));
    // The request is 97 followed by the selected skill's id.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{97, 101}}));
}

TEST_F(GmSkCaptureTest, CancelAndTheCloseBoxBothRefuseTheOfferOnce) {
    OpenOffer({30}, {101});
    Click(Child(GM_SKCAPTURE_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(window));
    OpenOffer({30}, {101});
    // Closing must send the same single 96 as the cancel button; a second one sent on teardown
    // would show up as an extra entry below.
    EXPECT_EQ(FrameClose(window), 1u);
    EXPECT_FALSE(FrameIsValid(window));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{96}, {96}}));
}

TEST_F(GmSkCaptureTest, TheStatusTellsWhetherAnythingNewIsOffered) {
    struct Case {
        std::vector<uint32_t> skills;
        // One new skill is enough for 865, even beside an owned one; 866 means all are owned and
        // 867 that the offer is empty.
        uint32_t              text;
    } cases[] = {{{}, 867}, {{102}, 866}, {{102, 101}, 865}};
    for (const Case& c : cases) {
        OpenOffer({30}, c.skills);
        EXPECT_TRUE(StatusIs(c.text)) << c.text;
        if (c.skills.empty()) {
            EXPECT_FALSE(CaptureShown());
        }
        FrameDestroy(window);
    }
}

TEST_F(GmSkCaptureTest, ASkillGainedMeanwhileTurnsGreyAndTheEndOfTheOfferClosesTheWindow) {
    OpenOffer({30}, {101, 103});
    Select(List(), 101);
    ASSERT_TRUE(CaptureShown());
    // Ownership changes before the broadcast, so a handler that looks the skill up already finds
    // it owned.
    Owned(101);
    // The first word is the skill id. 150 is not in the offer, so its notification must not add an
    // entry.
    const uint32_t gained[3] = {101, 0, 0xFFFFFFFF}, other[3] = {150, 0, 0xFFFFFFFF};
    FrameBroadcast(0x10000051u, reinterpret_cast<uintptr_t>(other), 0);
    FrameBroadcast(0x10000051u, reinterpret_cast<uintptr_t>(gained), 0);
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{{101, GM_SKDLG_ENTRY_OWNED}, {103, 0}}));
    // The button goes away although 101 is still the selection made earlier; no new click is
    // needed.
    EXPECT_FALSE(CaptureShown());
    FrameBroadcast(GM_SKCAPTURE_NOTE_END, 0, 0);
    EXPECT_FALSE(FrameIsValid(window));
    // An offer ended by the notification is neither captured nor refused, so no request goes out.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmSkCaptureTest, AnOfferOutOfRangeIsLoggedAndRefused) {
    // Bad single ids are left out of the list; a record that does not fit
    // is refused whole.
    OpenOffer({0, 30}, {0, CONST_SKILL_NONE, 101});
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{{101, 0}}));
    EXPECT_EQ(DialogErrors(), 2u);
    // Destroying the frame directly, unlike FrameClose, sends no refusal; the final check on
    // Sent() relies on this.
    FrameDestroy(window);
    // Every id here is valid, so only the count, one above the limit, can cause the refusal.
    const std::vector<uint32_t> many(GM_SKCAPTURE_MAX_SKILLS + 1, 101);
    const GmSkCaptureParams tooMany{0, nullptr, uint32_t(many.size()), many.data()},
        noPointer{2, nullptr, 0, nullptr};
    for (const GmSkCaptureParams* p : {&tooMany, &noPointer, static_cast<const GmSkCaptureParams*>(nullptr)}) {
        // Clearing per record makes the expected count of 1 belong to that record alone, without
        // the two errors logged above.
        Errors().clear();
        Open(GM_WINDOW_DLG_SKILL_CAPTURE, p);
        EXPECT_FALSE(FrameIsValid(window));
        EXPECT_EQ(DialogErrors(), 1u);
    }
    EXPECT_TRUE(Sent().empty());
}

TEST(GmSkCaptureData, EveryTextOfTheWindowIsInTheGameData) {
    const std::map<uint32_t, std::string> texts = GameDataTexts();
    // Stops here if no texts were loaded, instead of reporting every id below as missing.
    ASSERT_FALSE(texts.empty());
    for (uint32_t id : {3u, 860u, 861u, 863u, 864u, 865u, 866u, 867u, 868u, 869u, 71304u})
        EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
