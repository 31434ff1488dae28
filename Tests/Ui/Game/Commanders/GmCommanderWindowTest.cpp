// The hero and pet commander windows over the character client's world:
// the player (agent 5), a foe (agent 12), the player's pet 30 and hero 2 as
// agent 20. What each button sends, the pet's lock-and-release on its first
// button, the server's behaviour news while a target is locked, the hero's
// target button in towns and with a bundle, and the game view's pet
// commander requests opening and closing the owner's window.
#include <optional>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPet.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Support/TestScratch.h"
#include "Engine/Frame/FrSystem.h"
#include "Ui/Game/Commanders/GmAgentCommander.h"
#include "Ui/Game/Commanders/GmPetCommander.h"

namespace {

// The parent stands in for the game view: its share of the pet commander
// notifications, which reach it once it subscribes.
uint32_t ViewProc(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (GmPetCommanderViewMessage(r, w, l, &result)) return result;
    return FrameCallNext(r, w, l);
}

constexpr uint32_t kPlayer = 5, kFoe = 12, kFriend = 13, kPet = 30, kHero = 2, kHeroAgent = 20;

class GmCommanderWindow : public CharCliStores {
protected:
    FrameId parent = 0;
    // The buttons' art is read from the default archive: an empty one.
    std::optional<TestScratch> scratch;
    HArchive archive = nullptr;
    void SetUp() override {
        scratch.emplace("gmcommander");
        uint32_t error = 0;
        archive = FileOpenArchive(scratch->WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr) << error;
        FileSetDefaultArchive(archive);
        CharCliStores::SetUp();
        AvInit();
        ASSERT_NE(AddControlled(kPlayer), nullptr);
        AvCharCreatePlayer(kPlayer, CHARCLI_PLAYER_ID_BASE + 7, 7);
        CharCliGet()->players.Grow(7)->agent = kPlayer;
        MsCliTestSetPlayerNumber(7);
        AddAgent(kFoe, CHARCLI_NPC_ID_BASE + 2, 300, 0, 1);
        AddAgent(kFriend, CHARCLI_NPC_ID_BASE + 2, 400, 0, 0);
        AddAgent(kHeroAgent, CHARCLI_NPC_ID_BASE + 2, 100, 0, 0);
        AddAgent(kPet, CHARCLI_NPC_ID_BASE + 2, 200, 0, 0);
        AgDeliverEvents();
        ASSERT_TRUE(GmAgentIsFoe(kFoe));
        ASSERT_FALSE(GmAgentIsFoe(kFriend));
        PetAdd(kPet, kPlayer, u"Rex", 0, 0, 1);
        CharCliHeroPoolRecord pool{};
        pool.hero = kHero;
        ASSERT_EQ(HeroDataAdd(pool), nullptr);
        ASSERT_EQ(HeroActivate(kHero, kHeroAgent, 0, 1), nullptr);
        parent = FrameCreate(root_, 0, 50, ViewProc, 0, nullptr);
        g_sent.clear();
    }
    void TearDown() override {
        if (parent) FrameDestroy(parent);
        CharCliPetTableClear();
        CharCliHeroStoreClear();
        AvShutdown();
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetInstanceType(0);
        CharCliStores::TearDown();
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    static void Click(FrameId button) {
        const FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 0, 0, 1, 1, 0};
        FrameDispatch(button, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    }
    static std::vector<std::vector<uint32_t>> Sent() {
        auto s = g_sent;
        g_sent.clear();
        return s;
    }
    FrameId PetWindow() { return FrameCreate(parent, 0, 48, GmPetCommanderProc, kPet, nullptr); }
    FrameId HeroWindow(uint32_t agent) {
        const FrameId w = FrameCreate(parent, 0, 18, GmAgentCommanderProc, 0, nullptr);
        FrameSendMessage(w, GM_AGENT_COMMANDER_MSG_AGENT, agent, 0);
        return w;
    }
    static GmPetCommanderState State(FrameId w) {
        GmPetCommanderState s{};
        EXPECT_TRUE(GmPetCommanderGetState(w, &s));
        return s;
    }
};

using Words = std::vector<std::vector<uint32_t>>;

TEST_F(GmCommanderWindow, ThePetsFirstButtonLocksOntoTheFoeAndPressedAgainReleasesKeepingTheBehaviour) {
    const FrameId w = PetWindow();
    EXPECT_EQ(State(w).behaviour, 1);
    const FrameId lock = FrameGetChild(w, GM_PET_COMMANDER_CHILD_BEHAVIOUR);
    AvSetTargetAgent(kFoe);
    Click(lock);
    EXPECT_EQ(Sent(), (Words{{24, kPet, kFoe}, {23, kPet, 0}}));
    EXPECT_EQ(State(w).target, kFoe);
    Click(lock);
    EXPECT_EQ(Sent(), (Words{{24, kPet, 0}, {23, kPet, 1}}));
    EXPECT_EQ(State(w).target, 0u);
    // Without a target the first button changes nothing but still says so.
    AvSetTargetAgent(0);
    Click(lock);
    EXPECT_EQ(Sent(), (Words{{24, kPet, 0}, {23, kPet, 1}}));
    // The other two buttons release the lock and set their behaviour.
    Click(FrameGetChild(w, GM_PET_COMMANDER_CHILD_BEHAVIOUR + 2));
    EXPECT_EQ(Sent(), (Words{{24, kPet, 0}, {23, kPet, 2}}));
}

TEST_F(GmCommanderWindow, ThePetMirrorsTheServersBehaviourOnlyWhileNoTargetIsLocked) {
    const FrameId w = PetWindow();
    CharCliPetSetMode(kPet, 2);
    EXPECT_EQ(State(w).behaviour, 2);
    CharCliPetSetTarget(kPet, kFoe);
    EXPECT_EQ(State(w).target, kFoe);
    CharCliPetSetMode(kPet, 0);
    EXPECT_EQ(State(w).behaviour, 2) << "ignored while a target is locked";
    CharCliPetSetTarget(kPet, 0);
    // A behaviour the commander messages cannot carry is refused.
    g_log.clear();
    CharCliPetSetMode(kPet, 7);
    EXPECT_EQ(State(w).behaviour, 2);
    EXPECT_EQ(g_log.size(), 1u);
    // The pet going away closes its window.
    PetRemove(kPet);
    EXPECT_FALSE(FrameIsValid(w));
}

TEST_F(GmCommanderWindow, TheHeroButtonsSendTheirBehaviourAndTheTargetLock) {
    MsCliTestSetInstanceType(1);
    const FrameId w = HeroWindow(kHeroAgent);
    EXPECT_EQ(GmAgentCommanderGetAgent(w), kHeroAgent);
    Click(FrameGetChild(w, GM_AGENT_COMMANDER_CHILD_BEHAVIOUR + 2));
    EXPECT_EQ(Sent(), (Words{{23, kHeroAgent, 2}}));
    const FrameId target = FrameGetChild(w, GM_AGENT_COMMANDER_CHILD_TARGET);
    EXPECT_FALSE(FrameIsShown(target)) << "no lock and no foe selected";
    AvSetTargetAgent(kFriend);
    EXPECT_FALSE(FrameIsShown(target));
    AvSetTargetAgent(kFoe);
    EXPECT_TRUE(FrameIsShown(target));
    EXPECT_EQ(GmAgentTargetButtonCell(target), uint32_t(GM_AGENT_TARGET_CELL_FREE));
    Click(target);
    EXPECT_EQ(Sent(), (Words{{24, kHeroAgent, kFoe}}));
    CharCliHeroSetTarget(kHeroAgent, kFoe);
    EXPECT_EQ(GmAgentTargetButtonCell(target), uint32_t(GM_AGENT_TARGET_CELL_LOCKED));
    Click(target);
    EXPECT_EQ(Sent(), (Words{{24, kHeroAgent, 0}}));
}

TEST_F(GmCommanderWindow, TheHeroTargetButtonIsHiddenInTownsEvenWithAFoeSelected) {
    MsCliTestSetInstanceType(0);
    const FrameId w = HeroWindow(kHeroAgent);
    AvSetTargetAgent(kFoe);
    const FrameId target = FrameGetChild(w, GM_AGENT_COMMANDER_CHILD_TARGET);
    EXPECT_FALSE(FrameIsShown(target));
    EXPECT_EQ(GmAgentTargetButtonCell(target), uint32_t(GM_AGENT_TARGET_CELL_HIDDEN));
}

TEST_F(GmCommanderWindow, TheViewOpensThePetsWindowByItsOwnerAndClosesItByThePet) {
    // The registry keeps the windows' open state in the preferences.
    InTestEnsureInit();
    PrResetForTest();
    PrLoad();
    GmPetCommanderSubscribe(parent, true);
    FrameBroadcast(GM_PET_COMMANDER_NOTE_TOGGLE, kPet, 0);
    const FrameId w = FrameGetChild(parent, 48);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(State(w).pet, kPet);
    FrameBroadcast(GM_PET_COMMANDER_NOTE_TOGGLE, kPet, 0);
    EXPECT_EQ(FrameGetChild(parent, 48), 0u);
    // A click on the party row's commander button sends a one-word record.
    const uint32_t note[1] = {kPet};
    FrameBroadcast(GM_PET_COMMANDER_NOTE_OPEN, reinterpret_cast<uintptr_t>(note), sizeof note);
    ASSERT_NE(FrameGetChild(parent, 48), 0u);
    FrameBroadcast(GM_PET_COMMANDER_NOTE_CLOSE, reinterpret_cast<uintptr_t>(note), sizeof note);
    EXPECT_EQ(FrameGetChild(parent, 48), 0u);
    // A pet nobody of the player's owns opens nothing.
    const uint32_t stranger[1] = {kFoe};
    FrameBroadcast(GM_PET_COMMANDER_NOTE_OPEN, reinterpret_cast<uintptr_t>(stranger), sizeof stranger);
    EXPECT_EQ(FrameGetChild(parent, 48), 0u);
    GmPetCommanderSubscribe(parent, false);
}

TEST(GmCommanderWindowData, EveryTextAndPictureIsInTheGameData) {
    std::map<uint32_t, std::string> texts = GameDataTexts();
    const std::set<uint32_t> images = GameDataImageIds();
    for (uint32_t id : std::initializer_list<uint32_t>{GM_AGENT_COMMANDER_TEXT_HERO_TITLE, GM_AGENT_COMMANDER_TEXT_TITLE, GM_AGENT_TARGET_TEXT_FOE,
                        GM_AGENT_TARGET_TEXT_LOCKED, GM_AGENT_TARGET_TEXT_NONE, GM_AGENT_TARGET_TEXT_TOWN,
                        GM_AGENT_TARGET_TEXT_BUNDLE, GM_AGENT_TEXT_NO_NAME, GM_AGENT_BEHAVIOUR_TEXT_FIRST,
                        GM_AGENT_BEHAVIOUR_TEXT_FIRST + 1, GM_AGENT_BEHAVIOUR_TEXT_FIRST + 2})
        EXPECT_FALSE(texts[id].empty()) << id;
    for (uint32_t id : {uint32_t(GM_PET_COMMANDER_TEXT_TITLE), uint32_t(GM_PET_BEHAVIOUR_TEXT_LOCK),
                        uint32_t(GM_PET_BEHAVIOUR_TEXT_FIRST), uint32_t(GM_PET_BEHAVIOUR_TEXT_FIRST + 1)})
        EXPECT_FALSE(texts[id].empty()) << id;
    for (uint32_t id : std::initializer_list<uint32_t>{GM_AGENT_BEHAVIOUR_ART, GM_AGENT_TARGET_ART, GM_AGENT_HIGHLIGHT_ART, GM_PET_HIGHLIGHT_ART})
        EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
