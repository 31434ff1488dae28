// Party tags as the game view makes them: over another player's agent in
// an outpost, a count above 1 shows the number with the party icon, a count
// of 0 or 1 the player's professions (the name and profession label);
// nothing for the own player, outside outposts, or on maps that show no
// tags; a new tag replaces the old one.
#include "Client/State/CharCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Overlay/AtFloat.h"
#include "Ui/Game/Overlay/AtName.h"
#include "Ui/Game/Overlay/AtAvoid.h"
#include "Ui/Game/Overlay/AtParty.h"

namespace {

using namespace attest;

class AtPartyTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        MsCliTestSetMap(10);
        MsCliTestSetInstanceType(0);
        ConstMissionPlaceholderSet(10, MissionDef{2, 0, 0, 0});
        MsCliTestSetPlayerNumber(3);
    }
    void TearDown() override {
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetMap(0);
        ConstMissionPlaceholderReset();
        OverlayFixture::TearDown();
    }
    // Player `player` on agent `agent`, linked to itself with a count.
    static void Player(uint32_t player, uint32_t agent, uint32_t count) {
        CharCliPlayerRecord* p = CharCliGet()->players.Grow(player);
        p->agent = agent;
        p->linkedPlayer = player;
        p->group.own = player;
        p->group.value = count;
    }
    FrameId Tag(uint32_t agent) const { return FrameGetChild(view, GM_VIEW_OVERLAY_PARTY + agent); }
    static void Changed(uint32_t player) { FrameBroadcast(0x10000048u, player, 0); }
};

TEST_F(AtPartyTest, ACountAboveOneShowsTheNumberAndTheIconElseTheProfessions) {
    Agent(5, {0, 0, -1});
    Player(7, 5, 3);
    Changed(7);
    FrameId tag = Tag(5);
    ASSERT_NE(tag, 0u);
    auto* o = static_cast<AtParty*>(AtBaseFromFrame(tag));
    EXPECT_EQ(o->agent, 5u);
    EXPECT_EQ(o->colour, AT_PARTY_COLOUR_MANY);
    EXPECT_EQ(o->flags & (AT_FLAG_CLICKABLE | AT_FLAG_ABOVE_HEAD | AT_FLAG_HIDDEN),
              AT_FLAG_CLICKABLE | AT_FLAG_ABOVE_HEAD | AT_FLAG_HIDDEN);
    EXPECT_NE(FrameGetChild(tag, AT_PARTY_CHILD_COUNT), 0u);
    EXPECT_NE(FrameGetChild(tag, AT_PARTY_CHILD_ICON), 0u);
    EXPECT_EQ(FrameGetChild(tag, AT_PARTY_CHILD_LABEL), 0u);
    EXPECT_EQ(AtAvoidLiveCount(), 1u);
    // The count drops to 1: the old tag goes, the new one shows professions.
    Player(7, 5, 1);
    Changed(7);
    tag = Tag(5);
    ASSERT_NE(tag, 0u);
    EXPECT_EQ(static_cast<AtParty*>(AtBaseFromFrame(tag))->colour, AT_PARTY_COLOUR_ONE);
    EXPECT_EQ(FrameGetChild(tag, AT_PARTY_CHILD_COUNT), 0u);
    EXPECT_NE(FrameGetChild(tag, AT_PARTY_CHILD_LABEL), 0u);
    EXPECT_EQ(AtAvoidLiveCount(), 1u);
}

TEST_F(AtPartyTest, NoTagForTheOwnPlayerOutsideOutpostsOrOnMapsWithoutTags) {
    Agent(5, {0, 0, -1});
    Agent(6, {0, 0, -1});
    Player(3, 6, 2);  // the own player
    Changed(3);
    EXPECT_EQ(Tag(6), 0u);
    Player(7, 5, 2);
    const struct {
        const char* what;
        uint32_t    instance;
        MissionDef  map;
    } cases[] = {{"an explorable area", 1, {2, 0, 0, 0}}, {"continent 1", 0, {1, 0, 0, 0}},
                 {"map type 13", 0, {2, 0, 13, 0}},       {"map type 19", 0, {2, 0, 19, 0}},
                 {"map flag 0x10", 0, {2, 0x10, 0, 0}},   {"map flag 0x80000", 0, {2, 0x80000, 0, 0}}};
    for (const auto& c : cases) {
        MsCliTestSetInstanceType(c.instance);
        ConstMissionPlaceholderSet(10, c.map);
        Changed(7);
        EXPECT_EQ(Tag(5), 0u) << c.what;
    }
}

// Every image the overlays draw is in the game data.
TEST(AtGameData, EveryImageOfTheOverlaysIsInTheGameData) {
    const std::set<uint32_t> images = GameDataImageIds();
    ASSERT_FALSE(images.empty());
    std::vector<uint32_t> wanted = {AT_PARTY_ICON_FILE, AT_NAME_MARKER_FILE, AT_NAME_BORDER_FILE};
    wanted.insert(wanted.end(), std::begin(AT_DIGIT_FILES), std::end(AT_DIGIT_FILES));
    for (uint32_t id : wanted) EXPECT_TRUE(images.count(id)) << id;
}

}  // namespace
