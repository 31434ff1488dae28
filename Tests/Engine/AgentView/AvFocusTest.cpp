// The view manager's focus against a live character client: the controlled
// character, other agents and map markers the server sent.
#include <gtest/gtest.h>

#include "Tests/Client/State/CharCliFixture.h"

#include "Engine/AgentView/AgentView.h"
#include "Tests/Support/GroundFixture.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharView.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliViewHooks.h"

namespace {

class FocusView : public AgentView {
public:
    using AgentView::AgentView;
    int Animate(int, float, void*) override { return 1; }
};

class AvFocus : public CharCliStores {
protected:
    void SetUp() override {
        CharCliStores::SetUp();
        AvInit();
    }
    void TearDown() override {
        AvShutdown();
        CharCliStores::TearDown();
    }
    // The character client's agents get their views through the views'
    // hooks; any other agent gets a plain one here.
    static AgentView* View(AgentId id) {
        if (AgentView* made = AvViewGet(id)) return made;
        auto* v = new FocusView(id, AV_TYPE_CHAR);
        AvViewRegister(v);
        return v;
    }
};

TEST_F(AvFocus, TheOwnCharacterClearsTheNotOwnModeAndEachChangeIsAnnounced) {
    Send(R(89).U(7).U(5).U(0).U(0).U(0).U(0).S(u"Ana", 32));  // player 7 plays agent 5
    AddControlled(5);
    MsCliTestSetPlayerNumber(7);
    AddAgent(6, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    View(5);
    View(6);
    AvSetFocusAgent(6);
    EXPECT_TRUE(AvTestModeFlags(AV_MODE_FOCUS_NOT_OWN));
    AvSetFocusAgent(5);
    EXPECT_FALSE(AvTestModeFlags(AV_MODE_FOCUS_NOT_OWN));
    EXPECT_EQ(AvGetFocusAgent(), 5u);
    std::vector<uintptr_t> announced;
    for (const Note& n : g_notes)
        if (n.code == 0x22) announced.push_back(n.wparam);
    EXPECT_EQ(announced, (std::vector<uintptr_t>{6, 5}));
}

TEST_F(AvFocus, AMarkerFocusStandsOnItsGroundPointAndAnnouncesTheMarkerWords) {
    AddControlled(5);
    AgDeliverEvents();
    View(5);
    AvSetFocusAgent(5);
    TestSetFlatGround(12.5f);
    Send(R(141).U(3).F(100).F(-50).U(4).U(0xFE).U(5).U(6).S(u"Camp", 8));
    std::vector<uint32_t> words;
    DeepGuard guard([&words](uint32_t code, uintptr_t payload) {
        if (code != 0x6F) return;
        const auto* rec = reinterpret_cast<const AvFocusMarkerRecord*>(payload);
        words = {rec->marker, rec->words[0], rec->words[1], rec->words[2], rec->words[3]};
    });
    AvSetFocusMarker(3);
    EXPECT_EQ(AvGetFocusAgent(), 0u);
    EXPECT_EQ(AvGetFocusMarker(), 3u);
    EXPECT_TRUE(AvTestModeFlags(AV_MODE_FOCUS_NOT_OWN));
    const Vec3 p = AvGetFocusPosition();
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, -50.0f);
    EXPECT_EQ(p.z, 12.5f);
    EXPECT_EQ(words, (std::vector<uint32_t>{3, B(100.0f), B(-50.0f), 4, 0}));
    // A marker the server never sent (or took away) changes nothing.
    g_log.clear();
    AvSetFocusMarker(9);
    EXPECT_EQ(AvGetFocusMarker(), 3u);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("marker 9 refused"), std::string::npos) << g_log[0];
}

}  // namespace

namespace {

// The character client reaches the views only through the hooks the views
// bind while they run: its agents get character views, and lose them.
TEST_F(AvFocus, TheCharacterClientsAgentsGetViewsOnlyWhileTheViewsRun) {
    AddControlled(5);
    AddAgent(6, CHARCLI_NPC_ID_BASE + 1, 300, 0);
    AgDeliverEvents();
    auto* own = dynamic_cast<CharView*>(AvCharViewGet(5));
    auto* npc = dynamic_cast<CharView*>(AvCharViewGet(6));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(own->playerNumber, 7u);
    EXPECT_EQ(own->characterId, CHARCLI_PLAYER_ID_BASE + 7);
    EXPECT_EQ(npc->playerNumber, 0u);
    EXPECT_EQ(npc->characterId, CHARCLI_NPC_ID_BASE + 1);
    EXPECT_EQ(npc->relation, CharCliAgentGetRelation(6));
    EXPECT_EQ(npc->position.x, 300.0f);
    AgRemoveAgent(6);
    AgDeliverEvents();
    EXPECT_EQ(AvViewGet(6), nullptr);
    EXPECT_EQ(AvCharViewGet(5), own);

    // Once the views are down the client's calls reach nobody.
    AvShutdown();
    EXPECT_FALSE(CharCliViewHooksBound());
    AvInit();
    AvShutdown();
    AddAgent(8, CHARCLI_NPC_ID_BASE + 1);
    AgDeliverEvents();
    AvInit();
    EXPECT_EQ(AvViewGet(8), nullptr);
}

}  // namespace
