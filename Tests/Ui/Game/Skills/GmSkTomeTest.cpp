// The skill tome dialog opened from its registry row: which unlocked skills
// it lists for the tome's profession and kind, greyed when owned, when its
// learn button shows, the request it sends over the item client's
// connection, the notifications that refill or close it, and the tomes it
// refuses.
#include "Ui/Game/Skills/GmSkTome.h"

#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Skills/GmSkDialogHarness.h"

using namespace skdialogtest;

namespace {

constexpr uint32_t kChannel = 0x32, kTome = 40;

// The skills made in SetUp cover one reason each for being listed or left out, so a changed filter
// shows up as a specific id in the maps the tests compare.
class GmSkTomeTest : public SkDialogTest {
protected:
    MsgChannel* channel = nullptr;
    uint32_t    largest = 0;
    void SetUp() override {
        SkDialogTest::SetUp();
        // The static's initializer runs once per process, so the handlers are registered before
        // the first test only, while the channel is acquired and released for each test.
        static const bool once = [] {
            ItemCliMsgRegister(kChannel);
            return true;
        }();
        (void)once;
        channel = MsgChannelAcquire(kChannel, 0, &largest);
        bool existed = false;
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_NE(ItemCliItemSetInfo(kTome, 1, 0, 0, 0, 0, 0, 0, 0, &existed), nullptr);
        // Profession 2: skills 101.. teach, 2xx do not.
        Skill(101, u"Taught", Def(2));
        Skill(102, u"Taught owned", Def(2));
        Skill(103, u"Taught chapter 2", Def(2, 0, 2));
        Skill(201, u"Other profession", Def(4));
        Skill(202, u"One per bar", Def(2, 0x4));
        Skill(203, u"Not unlocked", Def(2));
        Skill(204, u"Closed chapter", Def(2, 0, 3));
        // 203 is absent from this list on purpose. 201, 202 and 204 are unlocked, so only their
        // profession, flag or chapter can keep them out.
        Unlock({101, 102, 103, 201, 202, 204});
        Owned(102);
        // Clears bit 3 of the first mask, giving 0xFFFFFFF7: skill 204 of chapter 3 drops out
        // while 103 of chapter 2 stays. The base TearDown resets the masks.
        MsCliTestSetChapterMasks(~(1u << 3), ~0u);
    }
    void TearDown() override {
        // A test may already have destroyed the item, so it is looked up again instead of being
        // kept as a pointer.
        if (ItemClient::CItem* it = ItemCliFindItem(kTome)) ItemCliItemDestroy(it);
        MsgChannelRelease(channel);
        SkDialogTest::TearDown();
    }
    // Opens tome 40 for profession 2. With onePerBar set, the list holds the skills flagged 0x4
    // instead of the others, so 202 replaces 101 to 103.
    FrameId OpenTome(uint32_t onePerBar = 0) {
        const GmSkTomeParams p{kTome, 2, onePerBar};
        return Open(GM_WINDOW_SKILL_TOME, &p);
    }
    FrameId List() const { return Child(GM_SKTOME_CHILD_LIST); }
    bool LearnShown() const { return FrameIsShown(Child(GM_SKTOME_CHILD_LEARN)); }
};

TEST_F(GmSkTomeTest, ItListsTheTomesUnlockedSkillsOwnedOnesGreyedAndLearnsTheChosenOne) {
    EXPECT_EQ(GmWindowGetDef(GM_WINDOW_SKILL_TOME).proc, GmSkTomeProc);
    charclitest::Loopback lb(kChannel, channel);
    // The connection must be in place before the learn click. It is unset again before the
    // loopback goes out of scope, and the test uses only EXPECT checks so that this line is
    // reached.
    ItemCliSetConnection(lb.conn);
    OpenTome();
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{{101, 0}, {102, GM_SKDLG_ENTRY_OWNED}, {103, 0}}));
    // An owned skill cannot be learned; a new one can.
    Select(List(), 102);
    EXPECT_FALSE(LearnShown());
    Select(List(), 101);
    EXPECT_TRUE(LearnShown());
    Click(Child(GM_SKTOME_CHILD_LEARN));
    EXPECT_FALSE(FrameIsValid(window));
    // The learn request leaves through the item client's connection, so it is read from the
    // loopback and not from Sent(). It carries 115, then item 40 and skill 101 as 32-bit words.
    EXPECT_EQ(lb.Sent(), charclitest::Wire(115).W32(kTome).W32(101).b);
    ItemCliSetConnection(nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GmSkTomeTest, AOnePerBarTomeTeachesOnlyThoseSkillsAndCancelSendsNothing) {
    // A second tome replaces the first window.
    const FrameId first = OpenTome();
    // Both windows come from the same registry row and share one child id under the view, so the
    // second can only exist by taking the first one's place.
    OpenTome(1);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_EQ(FrameGetChild(view, GmWindowChildId(GM_WINDOW_SKILL_TOME)), window);
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{{202, 0}}));
    Select(List(), 202);
    Click(Child(GM_SKTOME_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(window));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmSkTomeTest, ATomeOfOwnedSkillsOnlyListsThemGreyedAndNeverOffersToLearn) {
    // SetUp already made 102 owned, so all three listed skills are owned from here on.
    Owned(101);
    Owned(103);
    OpenTome();
    const std::map<uint32_t, uint32_t> entries = Entries(List());
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& [skill, flags] : entries) {
        EXPECT_EQ(flags, GM_SKDLG_ENTRY_OWNED) << skill;
        Select(List(), skill);
        EXPECT_FALSE(LearnShown()) << skill;
        // The message goes straight to the button although it is hidden, so the dialog itself has
        // to ignore it and stay open.
        Click(Child(GM_SKTOME_CHILD_LEARN));
        EXPECT_TRUE(FrameIsValid(window)) << skill;
    }
}

TEST_F(GmSkTomeTest, NotificationsRefillTheListOrCloseTheWindow) {
    OpenTome();
    // A skill learned meanwhile shows greyed; a new unlock appears.
    Owned(101);
    const uint32_t gained[3] = {101, 0, 0xFFFFFFFF};
    // Character state is changed before each broadcast, because the entries must reflect the state
    // at that moment. The second broadcast still carries 101, yet 105 has to appear, so the new
    // entry cannot come from the payload.
    FrameBroadcast(0x10000051u, reinterpret_cast<uintptr_t>(gained), 0);
    Skill(105, u"Unlocked later", Def(2));
    Unlock({105});
    FrameBroadcast(0x100000C0u, reinterpret_cast<uintptr_t>(&gained[0]), 0);
    EXPECT_EQ(Entries(List()), (std::map<uint32_t, uint32_t>{{101, GM_SKDLG_ENTRY_OWNED},
                                                             {102, GM_SKDLG_ENTRY_OWNED},
                                                             {103, 0},
                                                             {105, 0}}));
    struct Case {
        const char* what;
        void (*notify)();
        bool closes;
    } cases[] = {
        {"another item leaves", [] {
             // The item id is the second word. 41 is not this tome, so the window stays.
             const uint32_t gone[2] = {0, kTome + 1};
             FrameBroadcast(GM_SKTOME_NOTE_ITEM_GONE, reinterpret_cast<uintptr_t>(gone), 0);
         }, false},
        {"another agent changes profession", [] { CharCliProfessionSet(kPlayer + 1, 4, 0, 0); }, false},
        {"the tome's profession becomes the secondary", [] { CharCliProfessionSet(kPlayer, 4, 2, 0); }, false},
        {"the tome's profession goes", [] { CharCliProfessionSet(kPlayer, 4, 3, 0); }, true},
    };
    // The cases share one window and build on each other, so their order matters: only the last
    // may close it. The player goes from professions 2/3 to 4/2, which keeps the tome's profession
    // 2, and then to 4/3, which loses it.
    for (const Case& c : cases) {
        ASSERT_TRUE(FrameIsValid(window)) << c.what;
        c.notify();
        EXPECT_EQ(!FrameIsValid(window), c.closes) << c.what;
    }
    // The last case closed the window, so the item notification needs a new one.
    OpenTome();
    const uint32_t gone[2] = {0, kTome};
    FrameBroadcast(GM_SKTOME_NOTE_ITEM_GONE, reinterpret_cast<uintptr_t>(gone), 0);
    EXPECT_FALSE(FrameIsValid(window));
}

TEST_F(GmSkTomeTest, ATomeThatLeftBeforeTheChoiceIsNotAskedFor) {
    OpenTome();
    ItemCliItemDestroy(ItemCliFindItem(kTome));
    Select(List(), 101);
    Click(Child(GM_SKTOME_CHILD_LEARN));
    EXPECT_FALSE(FrameIsValid(window));
}

TEST_F(GmSkTomeTest, ATomeRecordOutOfRangeIsLoggedAndTheWindowGoes) {
    // Each record breaks one rule: the first has no item, the second has a valid item but
    // profession 11. The null pointer stands for no record at all.
    const GmSkTomeParams noItem{0, 2, 0}, badProfession{kTome, 11, 0};
    for (const GmSkTomeParams* p : {&noItem, &badProfession, static_cast<const GmSkTomeParams*>(nullptr)}) {
        Errors().clear();
        Open(GM_WINDOW_SKILL_TOME, p);
        // 99 only labels the null case in a failure message, as there is no record to read.
        EXPECT_FALSE(FrameIsValid(window)) << (p ? p->profession : 99);
        // This must be an ASSERT, since the next line indexes the first error.
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(u"GmSkTome"), std::u16string::npos);
    }
    // Sent() is not cleared between rounds, so this covers all three. Unlike the placement dialog,
    // a refused tome sends no answer.
    EXPECT_TRUE(Sent().empty());
}

TEST(GmSkTomeData, EveryTextOfTheWindowIsInTheGameData) {
    const std::map<uint32_t, std::string> texts = GameDataTexts();
    ASSERT_FALSE(texts.empty());
    for (uint32_t id : {24u, 58763u, 58764u, 58898u, 58899u}) EXPECT_TRUE(texts.count(id)) << id;
}

}  // namespace
