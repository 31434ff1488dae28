// The bundle pane over the character client: its button shows while the
// controlled character carries a bundle (and the client's pick-up and drop
// news reach it when the carried item changes), another agent's news leave
// it alone, a second pick-up while shown only updates the item, and a click
// asks the client to drop the bundle.
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Game/Hud/GmBundle.h"

namespace {

class GmBundleTest : public CharCliStores {
protected:
    prtest::ScratchArchive archive;  // the button's art is looked up in it
    CharCliAgentState* me = nullptr;
    void SetUp() override {
        CharCliStores::SetUp();
        me = AddControlled(5);
        ASSERT_NE(me, nullptr);
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        CharCliSetItemTypeQuery([](uint32_t item) -> uint32_t { return item >= 70 && item < 80 ? 6 : 1; });
    }
    void TearDown() override {
        CharCliSetItemTypeQuery(nullptr);
        MsCliTestSetPlayerNumber(0);
        CharCliStores::TearDown();
    }
    FrameId Pane() { return FrameCreate(root_, 0, GM_BUNDLE_CHILD_ID, GmBundleProc, 0, nullptr); }
    static FrameId Button(FrameId pane) { return FrameGetChild(pane, GM_BUNDLE_CHILD_BUTTON); }
    // The server's equipment message for slot 0 of the controlled character.
    void Equip(uint32_t item) { Send(R(111).U(5).U(0).U(item)); }
};

TEST_F(GmBundleTest, TheButtonShowsWhileTheControlledCharacterCarriesABundle) {
    const FrameId pane = Pane();
    EXPECT_EQ(GmBundleGetShown(pane), 0u);
    EXPECT_FALSE(FrameIsShown(Button(pane)));
    const struct {
        const char* what;
        uint32_t    item;
        uint32_t    shown;
    } steps[] = {
        {"a weapon is no bundle", 12, 0}, {"picked up", 71, 71}, {"another bundle while shown", 72, 72},
        {"dropped", 0, 0},                {"picked up again", 73, 73}, {"a weapon in its place", 12, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        Equip(s.item);
        EXPECT_EQ(GmBundleGetShown(pane), s.shown);
        EXPECT_EQ(FrameIsShown(Button(pane)), s.shown != 0);
    }
}

// Created while carrying: shown at once. A pick-up while shown starts no
// second fade-in.
TEST_F(GmBundleTest, APaneMadeWhileCarryingShowsAndAnotherPickUpOnlyUpdatesTheItem) {
    Equip(71);
    const FrameId pane = Pane();
    EXPECT_EQ(GmBundleGetShown(pane), 71u);
    EXPECT_TRUE(FrameIsShown(Button(pane)));
    FrameSetAlpha(Button(pane), 1.0f);
    const uint32_t words[2] = {5, 74};
    FrameBroadcast(0x10000031u, reinterpret_cast<uintptr_t>(words), 0);
    EXPECT_EQ(GmBundleGetShown(pane), 74u);
    EXPECT_FLOAT_EQ(FrameGetAlpha(Button(pane)), 1.0f);
}

TEST_F(GmBundleTest, AnotherAgentsNewsLeaveThePaneAlone) {
    const FrameId pane = Pane();
    const uint32_t picked[2] = {6, 71}, dropped[1] = {6};
    FrameBroadcast(0x10000031u, reinterpret_cast<uintptr_t>(picked), 0);
    EXPECT_EQ(GmBundleGetShown(pane), 0u);
    Equip(71);
    FrameBroadcast(0x10000032u, reinterpret_cast<uintptr_t>(dropped), 0);
    EXPECT_EQ(GmBundleGetShown(pane), 71u);
}

TEST_F(GmBundleTest, AClickOnTheButtonDropsTheBundle) {
    Equip(71);
    const FrameId pane = Pane();
    g_sent.clear();
    FrameNotifyParent(Button(pane), FRAME_NOTIFY_FIRST_USER, 0, 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 52u);
    // Another code of the button is no click.
    FrameNotifyParent(Button(pane), 7, 0, 0);
    EXPECT_EQ(g_sent.size(), 1u);
}

// The pane is as high as its button and at least as wide as offered.
TEST_F(GmBundleTest, ThePaneIsAsHighAsItsButtonAndTakesTheOfferedWidth) {
    const FrameId pane = Pane();
    const FrameSize b = FrameMeasure(Button(pane), {0, 0});
    ASSERT_GT(b.height, 0);
    const FrameSize wide = FrameMeasure(pane, {b.width + 50, 300});
    EXPECT_FLOAT_EQ(wide.width, b.width + 50);
    EXPECT_FLOAT_EQ(wide.height, FrameMeasure(Button(pane), {b.width + 50, 300}).height);
    const FrameSize narrow = FrameMeasure(pane, {1, 300});
    EXPECT_FLOAT_EQ(narrow.width, FrameMeasure(Button(pane), {1, 300}).width);
}

}  // namespace

namespace {
TEST(GmBundleData, ThePanesTextsAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {uint32_t(GM_BUNDLE_TITLE), uint32_t(GM_BUNDLE_LABEL)}) EXPECT_TRUE(texts.count(id)) << id;
}
}  // namespace
