// The PvP/PvE choice: which card the account's chapter masks open and
// select, what "Next", a double click and "Back" tell the owner, the
// restriction notice of a closed card, and the pre-game frame hosting the
// choice (a choice without a card enters nothing).
#include <gtest/gtest.h>

#include <optional>

#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPvpChoice.h"

namespace {

struct Told {
    uint32_t code;
    intptr_t card;
    bool     shown;  // whether the choice was still shown when the owner heard it
    bool operator==(const Told& o) const { return code == o.code && card == o.card && shown == o.shown; }
};
std::ostream& operator<<(std::ostream& os, const Told& t) {
    return os << "{" << t.code << ", " << t.card << ", " << (t.shown ? "shown" : "hidden") << "}";
}

constexpr uint32_t kAll = 0xFFFFFFFFu;

class UiPvpChoiceTest : public pregametest::DialogTest {
protected:
    UiPvpChoiceTest() : DialogTest("pvpchoice") {}
    void SetUp() override {
        DialogTest::SetUp();
        owner = Box("owner", root, 0, 0, 1024, 768);
        frtest::On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == choice && n->code >= FRAME_NOTIFY_FIRST_USER) {
                told.push_back({n->code, intptr_t(n->wparam), FrameIsShown(choice)});
                if (n->code == UI_PVP_CHOICE_NOTIFY_BACK && destroyOnBack) {
                    FrameDestroy(choice);
                    choice = 0;
                }
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        if (choice) FrameDestroy(choice);
        MsCliResetChapterMasks();
        DialogTest::TearDown();
    }
    void Create(uint32_t mask, uint32_t pvpMask) {
        MsCliTestSetChapterMasks(mask, pvpMask);
        choice = FrameCreate(owner, 128, UI_PREGAME_CHILD_PVP_CHOICE, UiPvpChoiceProc, 0, u"PvpChoice");
        ASSERT_NE(choice, 0u);
        frtest::Tick();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(choice, id); }
    int32_t Selected() const {
        int32_t s = 99;
        FrameSendMessage(Child(UI_PVP_CHOICE_CARDS), UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&s));
        return s;
    }
    void Press(uint32_t button) { FrameSendMessage(Child(button), CTL_BTN_ACTIVATE, 0, 0); }
    // What the carousel tells its owner, as it tells it.
    void CardNotice(uint32_t code, uint32_t flag, uint32_t index) {
        UiCardNotifyRecord r{flag, index};
        FrameNotifyParent(Child(UI_PVP_CHOICE_CARDS), code, reinterpret_cast<uintptr_t>(&r), 0);
    }
    // Long enough for a half-second fade.
    static void Settle() {
        for (int i = 0; i < 45; ++i) frtest::Tick();
    }
    std::vector<Told> Take() {
        std::vector<Told> t;
        t.swap(told);
        return t;
    }

    FrameId           owner = 0, choice = 0;
    std::vector<Told> told;
    bool              destroyOnBack = false;
};

TEST_F(UiPvpChoiceTest, TheChapterMasksOpenAndSelectTheCardsThatNextReports) {
    struct Case {
        uint32_t mask, pvpMask;
        int32_t  selected;      // at creation, and after an arrow key (closed cards are skipped)
        int32_t  afterForward;
    };
    const Case cases[] = {
        {kAll, kAll, 0, 1},
        {0x3, 0, 0, 0},   // PvP closed: the arrows stay on card 0
        {0, 0x10, 1, 1},  // no PvE chapter: card 1 selected, card 0 out of reach
        {0, 0, -1, -1},   // neither: nothing selected, "Next" reports -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " " << c.pvpMask);
        Create(c.mask, c.pvpMask);
        EXPECT_EQ(Selected(), c.selected);
        Press(UI_PVP_CHOICE_NEXT);
        EXPECT_EQ(Take(), (std::vector<Told>{{UI_PVP_CHOICE_NOTIFY_CARD, c.selected, true}}));
        frtest::KeyDown(30);  // one card on
        frtest::KeyUp(30);
        EXPECT_EQ(Selected(), c.afterForward);
        FrameDestroy(choice);
        choice = 0;
        Take();
    }
}

TEST_F(UiPvpChoiceTest, ADoubleClickChoosesAsNextDoesAndBackHidesBeforeTheOwnerHears) {
    Create(kAll, kAll);
    FrameSendMessage(Child(UI_PVP_CHOICE_CARDS), UI_CARD_MSG_SELECT, 1, 0);
    CardNotice(UI_CARD_NOTIFY_SELECT, 0, 1);  // a single click only selects
    EXPECT_TRUE(Take().empty());
    CardNotice(UI_CARD_NOTIFY_SELECT, 1, 1);
    EXPECT_EQ(Take(), (std::vector<Told>{{UI_PVP_CHOICE_NOTIFY_CARD, 1, true}}));
    // The owner destroys the choice as it hears "Back".
    destroyOnBack = true;
    Press(UI_PVP_CHOICE_BACK);
    EXPECT_EQ(Take(), (std::vector<Told>{{UI_PVP_CHOICE_NOTIFY_BACK, 0, false}}));
    EXPECT_EQ(choice, 0u);
}

TEST_F(UiPvpChoiceTest, PointingAtAClosedCardFadesItsRestrictionNoticeInAndOut) {
    Create(0, kAll);
    // The open card has no notice.
    CardNotice(UI_CARD_NOTIFY_HIGHLIGHT, 1, 1);
    EXPECT_EQ(Child(UI_PVP_CHOICE_PVP_NOTICE), 0u);
    CardNotice(UI_CARD_NOTIFY_HIGHLIGHT, 1, 0);
    const FrameId notice = Child(UI_PVP_CHOICE_PVE_NOTICE);
    ASSERT_NE(notice, 0u);
    EXPECT_TRUE(FrameHasHandler(notice, UiCtlTipProc));
    EXPECT_EQ(FrameGetAlpha(notice), 0.0f);  // created: the fade starts from nothing
    Settle();
    EXPECT_EQ(FrameGetAlpha(notice), 1.0f);
    CardNotice(UI_CARD_NOTIFY_HIGHLIGHT, 0, 0);
    Settle();
    EXPECT_EQ(FrameGetAlpha(notice), 0.0f);
    // Pointed at again, the same notice comes back.
    CardNotice(UI_CARD_NOTIFY_HIGHLIGHT, 1, 0);
    EXPECT_EQ(Child(UI_PVP_CHOICE_PVE_NOTICE), notice);
    Settle();
    EXPECT_EQ(FrameGetAlpha(notice), 1.0f);
    EXPECT_EQ(Child(UI_PVP_CHOICE_PVP_NOTICE), 0u);
}

// The pre-game frame creates the real choice when a free slot is chosen;
// a card goes up to the Game frame as the request to enter, "no card" does
// not, and "Back" returns to character select.
class UiPvpChoiceInPregame : public pregametest::DialogTest {
protected:
    UiPvpChoiceInPregame() : DialogTest("pvpchoicepregame") {}
    void SetUp() override {
        DialogTest::SetUp();
        env.emplace();
        game = Box("game", root, 0, 0, 1024, 768);
        frtest::On(game, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->frame == pregame && n->code == UI_PREGAME_NOTIFY_ENTER) entered.push_back(intptr_t(n->wparam));
            return FrameCallNext(r, w, l);
        });
        pregame = FrameCreate(game, 128, 5, UiPregameProc, reinterpret_cast<uintptr_t>(u""), u"Pregame");
        ASSERT_NE(pregame, 0u);
        // The account lists a character: character select stays up (an
        // empty account would go straight to creation).
        GcAccountAddCharacter(u"Ada");
        FrameSendMessage(pregame, UI_PREGAME_MSG_ACCOUNT_DATA, 0, 0);
    }
    void TearDown() override {
        if (pregame) FrameDestroy(pregame);
        MsCliResetChapterMasks();
        env.reset();
        DialogTest::TearDown();
    }
    FrameId Choose() {
        const UiPregameSlotRecord empty{u"", 0, nullptr, nullptr};
        FrameNotifyParent(Select(), 7, reinterpret_cast<uintptr_t>(&empty), 0);
        FrameNotifyParent(Select(), 8, 0, 0);
        return FrameGetChild(pregame, UI_PREGAME_CHILD_PVP_CHOICE);
    }
    FrameId Select() const { return FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT); }

    std::optional<logintest::PregameFrameEnv> env;  // context, clock, quiet login layer, preferences
    FrameId               game = 0, pregame = 0;
    std::vector<intptr_t> entered;
};

TEST_F(UiPvpChoiceInPregame, ACardIsEnteredNoCardIsNotAndBackReturnsToSelect) {
    struct Case {
        uint32_t              mask, pvpMask;
        std::vector<intptr_t> entered;
    };
    for (const Case& c : {Case{kAll, kAll, {0}}, Case{0, kAll, {1}}, Case{0, 0, {}}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " " << c.pvpMask);
        MsCliTestSetChapterMasks(c.mask, c.pvpMask);
        const FrameId choice = Choose();
        ASSERT_NE(choice, 0u);
        EXPECT_FALSE(FrameIsShown(Select()));
        FrameSendMessage(FrameGetChild(choice, UI_PVP_CHOICE_NEXT), CTL_BTN_ACTIVATE, 0, 0);
        EXPECT_EQ(entered, c.entered);
        entered.clear();
        FrameSendMessage(FrameGetChild(choice, UI_PVP_CHOICE_BACK), CTL_BTN_ACTIVATE, 0, 0);
        EXPECT_FALSE(FrameIsValid(choice));
        EXPECT_TRUE(FrameIsShown(Select()));
        uint32_t screen = 0;
        FrameSendMessage(pregame, UI_PREGAME_MSG_QUERY_SCREEN, reinterpret_cast<uintptr_t>(&screen), 0);
        EXPECT_EQ(screen, UI_PREGAME_SCREEN_SELECT);
        frtest::Tick();
    }
}

}  // namespace
