// The chapter and profession steps: which chapter the masks select and the
// context takes (PvP from the PvP mask), cards rebuilt when the masks
// change, the advertisement of a chapter not owned and its "Ok", double
// clicks that move on, the professions each chapter offers in card order,
// and the font sets that show the profession's name line.
#include "Ui/Pregame/CrChapter.h"

#include <gtest/gtest.h>

#include "Engine/Controls/CtlBtn.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Pregame/UiCardSelect.h"

namespace {

using Strings = std::vector<std::string>;

class CrChapterTest : public crflow::StepTest {
protected:
    CrChapterTest() : StepTest("crchapter") {}
    void SetUp() override {
        StepTest::SetUp();
        host = Box("host", root, 0, 0, 1024, 768);
        RecordNotifications(host, kStepId);
        // Professions 7 and 8 belong to chapter 2, 9 and 10 to chapter 3.
        for (uint32_t p : {7u, 8u}) ConstPlaceholderSetProfessionChapter(p, 2);
        for (uint32_t p : {9u, 10u}) ConstPlaceholderSetProfessionChapter(p, 3);
    }
    void TearDown() override {
        if (step) FrameDestroy(step);
        StepTest::TearDown();
    }
    void Make(FrameProc proc, uint32_t mask, uint32_t pvpMask, bool pvp = false) {
        if (step) FrameDestroy(step);
        MsCliTestSetChapterMasks(mask, pvpMask);
        pvp ? context->SetPvp() : context->SetPve();
        step = FrameCreate(host, 0, kStepId, proc, reinterpret_cast<uintptr_t>(context.get()), u"Step");
        ASSERT_NE(step, 0u);
        frtest::Tick();
    }
    FrameId Cards() const { return FrameGetChild(step, CR_STEP_CHILD_CARDS); }
    int32_t Selected() const {
        int32_t s = 99;
        FrameSendMessage(Cards(), UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&s));
        return s;
    }
    // What the carousel tells its owner when a card is clicked.
    void Click(uint32_t index, bool twice) {
        UiCardNotifyRecord r{twice ? 1u : 0u, index};
        FrameNotifyParent(Cards(), UI_CARD_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    // The server answers every profession request at once, and the next
    // click comes later than the requests' spacing.
    Strings Answered() {
        Strings s;
        for (const std::string& r : crflow::Sent())
            if (r[0] == 'P') s.push_back(r);
        crflow::Sent().clear();
        if (context->IsBusy()) context->OnProfessionSet(uint32_t(std::stoul(s.back().substr(s.back().find('.') + 1))));
        crflow::Clock() += 100;
        return s;
    }

    static constexpr uint32_t kStepId = 3;
    FrameId host = 0, step = 0;
};

TEST_F(CrChapterTest, TheNewestOwnedChapterIsSelectedAndTakenByTheContext) {
    struct Case {
        uint32_t mask, pvpMask;
        bool     pvp;
        int32_t  selected;
    };
    const Case cases[] = {
        {0x2, 0xE, false, 0},  // chapter 1 only
        {0xE, 0x2, false, 2},
        {0x6, 0x0, false, 1},
        {0x0, 0x0, false, 0},  // none owned: the first card
        {0x2, 0x4, true, 1},   // a PvP character's chapters come from the PvP mask
        {0xE, 0x2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " " << c.pvpMask << " " << c.pvp);
        Make(CrChapterProc, c.mask, c.pvpMask, c.pvp);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(context->GetChapter(), uint32_t(c.selected + 1));
    }
}

TEST_F(CrChapterTest, ChangedMasksRebuildTheCardsAndSelectTheNewestChapterAgain) {
    Make(CrChapterProc, 0x2, 0x2);
    const FrameId before = Cards();
    EXPECT_EQ(Selected(), 0);
    MsCliTestSetChapterMasks(0x6, 0x2);
    FrameBroadcast(CR_MSG_CHAPTER_MASKS_CHANGED, 0, 0);
    EXPECT_NE(Cards(), before);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(context->GetChapter(), 2u);
}

TEST_F(CrChapterTest, AChapterNotOwnedOpensItsAdvertisementAndOkClosesIt) {
    Make(CrChapterProc, 0x2, 0x2);
    FrameNotifyParent(Cards(), UI_CARD_NOTIFY_DISABLED, 2, 0);
    const FrameId ad = FrameGetChild(step, CR_CHAPTER_CHILD_ADVERT);
    ASSERT_NE(ad, 0u);
    for (uint32_t child : {CR_ADVERT_CHILD_COMING_SOON, CR_ADVERT_CHILD_IMAGE, CR_ADVERT_CHILD_OK, CR_ADVERT_CHILD_URL})
        EXPECT_NE(FrameGetChild(ad, child), 0u) << child;
    // A second click does not open a second one.
    FrameNotifyParent(Cards(), UI_CARD_NOTIFY_DISABLED, 1, 0);
    EXPECT_EQ(FrameGetChild(step, CR_CHAPTER_CHILD_ADVERT), ad);
    FrameSendMessage(FrameGetChild(ad, CR_ADVERT_CHILD_OK), CTL_BTN_ACTIVATE, 0, 0);
    frtest::Tick();
    EXPECT_EQ(FrameGetChild(step, CR_CHAPTER_CHILD_ADVERT), 0u);
    EXPECT_EQ(context->GetChapter(), 1u);  // the choice stays
}

TEST_F(CrChapterTest, AClickChoosesAndADoubleClickAlsoMovesOn) {
    Strings asked;
    for (FrameProc proc : {CrChapterProc, CrProfessionProc}) {
        Make(proc, 0xE, 0xE);
        told.clear();
        Answered();
        Click(1, false);
        EXPECT_TRUE(told.empty());
        for (const std::string& s : Answered()) asked.push_back(s);
        Click(0, true);
        EXPECT_EQ(told, (std::vector<uint32_t>{CR_STEP_NOTIFY_NEXT}));
        for (const std::string& s : Answered()) asked.push_back(s);
    }
    // The chapter step's clicks chose chapters 2 and then 1 (each asks for
    // the profession again); the profession step's asked for 2 and then 1.
    EXPECT_EQ(context->GetChapter(), 1u);
    EXPECT_EQ(asked, (Strings{"P2.1", "P1.1", "P1.2", "P1.1"}));
}

TEST_F(CrChapterTest, EachChapterOffersItsProfessionsInCardOrder) {
    struct Case {
        uint32_t              chapter;
        std::vector<uint32_t> professions;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {3, {1, 2, 3, 4, 5, 6, 9, 10}},
    };
    Make(CrProfessionProc, 0xE, 0xE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        const FrameId before = Cards();
        Answered();
        ASSERT_TRUE(context->SetChapter(c.chapter));
        EXPECT_NE(Cards(), before);  // rebuilt for the chapter
        EXPECT_EQ(Selected(), 0);
        Answered();
        Strings want, got;
        for (uint32_t i = 0; i < c.professions.size(); ++i) {
            want.push_back("P" + std::to_string(c.chapter) + "." + std::to_string(c.professions[i]));
            Click(i, false);
            for (const std::string& s : Answered()) got.push_back(s);
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(CrChapterTest, TheProfessionNameLineShowsOnlyWithItsFontSets) {
    Make(CrProfessionProc, 0xE, 0xE);
    const FrameId name = FrameGetChild(step, CR_PROFESSION_CHILD_NAME);
    ASSERT_NE(name, 0u);
    for (uint32_t set = 0; set < 10; ++set) {
        FrameDispatch(step, FRAME_MSG_FONT_SET, set, 0);
        EXPECT_EQ(FrameIsEnabled(name), set == 1 || (set >= 6 && set <= 8)) << set;
    }
}

}  // namespace
