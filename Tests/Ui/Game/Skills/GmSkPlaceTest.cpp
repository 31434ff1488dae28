// The skill placement dialog opened from its registry row: the player's bar
// on the eight slot icons, choosing a slot (the equip button shows and the
// new skill's icon moves over the slot), the answer the server gets from
// equip, cancel and the close box (once), the owned and lent wordings, and
// the records it refuses.
#include "Ui/Game/Skills/GmSkPlace.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliSkillBar.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Skills/GmSkDialogHarness.h"
#include "Ui/Controls/GmCtlSkImage.h"

using namespace skdialogtest;

namespace {

constexpr uint32_t kSkill = 101;

// Each test starts with skill 101 defined for profession 2, the player's primary profession in the
// base fixture, and with no window open. Tests set the bar themselves through SetBar.
class GmSkPlaceTest : public SkDialogTest {
protected:
    // The character client sends message 66 only while the controlled
    // character may act: the player's character is present and alive.
    std::optional<CharCliAgentState> character;
    void SetUp() override {
        SkDialogTest::SetUp();
        Skill(kSkill, u"Gained", Def(2));
        // The controlled pointer refers to the object inside the optional, so emplace has to come
        // first.
        character.emplace(kPlayer, CHARCLI_PLAYER_ID_BASE + kPlayerNumber);
        CharCliGet()->controlled = &*character;
    }
    void TearDown() override {
        // Windows go while the controlled character still exists. The pointer is then cleared
        // before reset ends the object it refers to.
        FrameDestroyChildren(root);
        CharCliGet()->controlled = nullptr;
        character.reset();
        SkDialogTest::TearDown();
    }
    // The record lives on this function's stack, so the dialog can read it only until Open
    // returns. Passing 0 for owned selects the wording without the later button.
    FrameId OpenPlace(uint32_t owned = 1) {
        const GmSkPlaceParams p{kSkill, 77, owned};
        return Open(GM_WINDOW_DLG_SKILL_PLACE, &p);
    }
    FrameId Slot(uint32_t slot) const { return Child(GM_SKPLACE_CHILD_SLOT0 + slot); }
    void ClickSlot(uint32_t slot) { FrameNotify(Slot(slot), FRAME_NOTIFY_MOUSE, 0, 0); }
    // A result of 0 covers both a slot whose image info cannot be read and one whose info holds
    // skill 0.
    uint32_t Shown(uint32_t slot) const {
        GmSkImageInfo info{};
        return GmCtlSkImageGetInfo(Slot(slot), &info) ? info.skill : 0;
    }
    // Always writes all eight slots: a short list is padded with zeros and entries past the eighth
    // are dropped. {0, 150} leaves slot 0 empty and puts 150 in slot 1.
    static void SetBar(const std::vector<uint32_t>& skills) {
        uint32_t s[8] = {}, c[8] = {};
        for (size_t i = 0; i < skills.size() && i < 8; ++i) s[i] = skills[i];
        CharCliGet()->skillBars->SetBar(kPlayer, 8, s, c, 1);
    }
};

TEST_F(GmSkPlaceTest, ChoosingASlotShowsEquipAndEquippingAnswersWithThatSlot) {
    EXPECT_EQ(GmWindowGetDef(GM_WINDOW_DLG_SKILL_PLACE).proc, GmSkPlaceProc);
    OpenPlace();
    for (uint32_t slot = 0; slot < 8; ++slot) {
        ASSERT_NE(Slot(slot), 0u) << slot;
        EXPECT_TRUE(FrameHasHandler(Slot(slot), GmSkPlaceIconProc)) << slot;
    }
    EXPECT_FALSE(FrameIsShown(Child(GM_SKPLACE_CHILD_EQUIP)));
    EXPECT_FALSE(FrameIsEnabled(Child(GM_SKPLACE_CHILD_NEW_SKILL)));
    EXPECT_NE(Child(GM_SKPLACE_CHILD_LATER), 0u);
    // Slot 3 gets a known place and a width of 40 before it is chosen, so the new icon's position
    // can be compared with it after the next Settle.
    FrameSetRect(Slot(3), {100, 40}, {40, 40});
    Settle();
    // The second click replaces the first choice, so slot 5 must leave no trace in the answer.
    ClickSlot(5);
    ClickSlot(3);
    EXPECT_EQ(GmSkPlaceChosenSlot(window), 3);
    EXPECT_TRUE(FrameIsShown(Child(GM_SKPLACE_CHILD_EQUIP)));
    EXPECT_TRUE(FrameIsEnabled(Child(GM_SKPLACE_CHILD_NEW_SKILL)));
    Settle();
    const FrameRect icon = FrameGetOuterRect(Slot(3)), fresh = FrameGetOuterRect(Child(GM_SKPLACE_CHILD_NEW_SKILL));
    EXPECT_FLOAT_EQ(fresh.left, icon.left);
    EXPECT_FLOAT_EQ(fresh.right, icon.right);
    EXPECT_FLOAT_EQ(fresh.bottom, icon.top + 2);
    Click(Child(GM_SKPLACE_CHILD_EQUIP));
    EXPECT_FALSE(FrameIsValid(window));
    // Comparing the whole list also proves that the slot clicks sent nothing and that closing
    // after equip added no second answer.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{66, 3}}));
}

TEST_F(GmSkPlaceTest, CancelAndTheCloseBoxAnswerWithNoSlotOnce) {
    struct Case {
        const char* what;
        void (*close)(FrameId window);
    } cases[] = {
        {"cancel", [](FrameId w) { Click(FrameGetChild(w, GM_SKPLACE_CHILD_CANCEL)); }},
        {"close box", [](FrameId w) { EXPECT_EQ(FrameClose(w), 1u); }},
    };
    // The lambdas capture nothing, so they convert to plain function pointers and take the window
    // as an argument.
    for (const Case& c : cases) {
        Sent().clear();
        OpenPlace(0);
        EXPECT_EQ(Child(GM_SKPLACE_CHILD_LATER), 0u) << c.what;
        // A slot is chosen first, so the answer shows that closing discards the choice instead of
        // sending slot 2.
        ClickSlot(2);
        c.close(window);
        EXPECT_FALSE(FrameIsValid(window)) << c.what;
        EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{66, GM_SKPLACE_NO_SLOT}})) << c.what;
    }
}

TEST_F(GmSkPlaceTest, TheSlotsShowThePlayersBarAndFollowIt) {
    SetBar({0, 150});
    OpenPlace();
    EXPECT_EQ(Shown(1), 150u);
    EXPECT_TRUE(FrameHasTooltip(Slot(1)));
    EXPECT_FALSE(FrameHasTooltip(Slot(0)));
    // The bar changes while the window is open, and the slots are read without a Settle, so they
    // must update within this call.
    SetBar({151, 150});
    EXPECT_EQ(Shown(0), 151u);
    EXPECT_TRUE(FrameHasTooltip(Slot(0)));
}

TEST_F(GmSkPlaceTest, ARecordWithoutASkillIsLoggedAnsweredWithNoSlotAndTheWindowGoes) {
    const GmSkPlaceParams none{0, 0, 1}, beyond{CONST_SKILL_NONE, 0, 1};
    // The cast gives the braced list a single element type; a bare nullptr would not compile here.
    for (const GmSkPlaceParams* p : {&none, &beyond, static_cast<const GmSkPlaceParams*>(nullptr)}) {
        Sent().clear();
        Errors().clear();
        Open(GM_WINDOW_DLG_SKILL_PLACE, p);
        EXPECT_FALSE(FrameIsValid(window));
        EXPECT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{66, GM_SKPLACE_NO_SLOT}}));
    }
}

TEST(GmSkPlaceData, EveryTextAndFormOfTheWindowIsInTheGameData) {
    const std::map<uint32_t, std::string> texts = GameDataTexts();
    ASSERT_FALSE(texts.empty());
    // Uses EXPECT, so one run reports every absent id.
    for (uint32_t id : {24u, 870u, 871u, 872u, 873u, 874u, 875u, 56175u, 56176u, 56177u})
        EXPECT_TRUE(texts.count(id)) << id;
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << in.rdbuf();
    // The quotes belong to the search text. With its closing quote, the first name cannot match
    // inside the longer "GmSkillPlace-NotOwned".
    for (const char* form : {"\"GmSkillPlace\"", "\"GmSkillPlace-NotOwned\""})
        EXPECT_NE(all.str().find(form), std::string::npos) << form;
}

}  // namespace
