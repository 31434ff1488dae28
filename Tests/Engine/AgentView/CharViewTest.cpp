// The character view on its own: creation, the view of agent 0, the match
// rules, the cylinder, the animate step, destruction and the setters.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharView.h"
#include "Tests/Engine/AgentView/CharViewBody.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == LOG_LEVEL_ERROR) g_log.push_back(s);
}

class CharViewTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    CharViewTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        AvInit();
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        AvShutdown();
        MsCliTestSetPlayerNumber(0);
        AgWorldFixture::TearDown();
    }
    static void Add(AgentId id, float x = 0, float y = 0) {
        agtest::AddCharacterAgent(id, x, y);
    }
    static CharView* Make(AgentId id, uint8_t relation, uint32_t player = 0) {
        Add(id);
        return CharViewCreate({id, AV_TYPE_CHAR, 0, relation, player});
    }
    // A model without graphics: 30 units of radius, 100 high.
    static void GiveModel(CharView* v) {
        static const char kDesc[] = "bounds 1 30 100 0\n";
        HModel m = ModelCreateFromDescription(kDesc, uint32_t(std::strlen(kDesc)));
        ASSERT_NE(m, nullptr);
        avtest::GiveBody(v, m);
        ModelClose(m);
    }
};

TEST_F(CharViewTest, TheViewOfAgentZeroLivesWithTheViewsAndHasNothing) {
    CharView* d = CharViewGetDefault();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->agentId, 0u);
    EXPECT_EQ(d->model, nullptr);
    EXPECT_EQ(d->composite, nullptr);
    EXPECT_EQ(d->charData, nullptr);
    EXPECT_FALSE(CharDataExists(0));
    EXPECT_EQ(AvViewGet(0), nullptr);  // not filed with the agents' views
    EXPECT_EQ(d->currentAction, 63);
    EXPECT_EQ(d->seqIndex, -1);
    EXPECT_EQ(d->seqDuration, 1.0f);
    EXPECT_EQ(d->timeScale, 1.0f);
    EXPECT_EQ(d->charCopy.level, 255u);
    AvShutdown();
    EXPECT_EQ(CharViewGetDefault(), nullptr);
    AvInit();
}

TEST_F(CharViewTest, CreationTakesTheRecordAndMarksTheLocalPlayer) {
    MsCliTestSetPlayerNumber(7);
    Add(4);
    CharDataSetLevel(4, 12);
    CharDataSetStateFlags(4, 0x4);
    CharView* own = CharViewCreate({4, AV_TYPE_CHAR, 0, 1, 7});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(AvCharViewGet(4), own);
    EXPECT_TRUE(own->viewFlags & CVF_LOCAL_PLAYER);
    EXPECT_EQ(own->charData, CharDataGet(4));
    EXPECT_EQ(own->charCopy.level, 12u);
    EXPECT_EQ(own->charCopy.stateFlags, 0x4u);
    CharView* other = Make(5, 1, 8);
    EXPECT_FALSE(other->viewFlags & CVF_LOCAL_PLAYER);
    CharView* npc = Make(6, 3, 0);
    EXPECT_FALSE(npc->viewFlags & CVF_LOCAL_PLAYER);  // player number 0 is nobody's

    // A character created dead starts dead without playing anything.
    Add(9);
    CharDataSetStateFlags(9, AV_CHAR_STATE_DEAD);
    CharView* corpse = CharViewCreate({9, AV_TYPE_CHAR, 0, 3, 0});
    EXPECT_TRUE(corpse->viewFlags & CVF_DEAD);
    EXPECT_EQ(corpse->currentAction, 63);

    // No agent, or an agent that has its view: refused and logged.
    EXPECT_EQ(CharViewCreate({77, AV_TYPE_CHAR, 0, 1, 0}), nullptr);
    EXPECT_EQ(CharViewCreate({4, AV_TYPE_CHAR, 0, 1, 7}), nullptr);
    EXPECT_EQ(AvCharViewGet(4), own);
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(CharViewTest, MatchFollowsRelationStateAndQueryBits) {
    struct Case {
        uint8_t  relation;
        uint32_t player;
        uint32_t viewFlags;
        uint32_t query;
        uint32_t match;
        float    weight;
    };
    const Case cases[] = {
        {1, 0, 0, AV_TYPE_CHAR, 1, 0},            // every relation bit and the type
        {3, 0, 0, 0x8, 1, 0},                     // the enemy bit alone (it is one of 219's)
        {3, 0, 0, 0x20000, 0, 0},                 // no bit of the type
        {3, 0, 0, 0x8 | 0x10, 1, 0},              // 0x10 shares a bit with 219
        {3, 0, 0, 0x1 | 0x10, 0, 0},              // an enemy needs 0x8
        {6, 0, 0, 0x80 | 0x1, 1, 0},
        {6, 0, 0, 0x80 | 0x1 | 0x8000000, 1, 1},  // light green weighs 1
        {0, 0, 0, AV_TYPE_CHAR, 0, 0},            // no relation class
        {7, 0, 0, AV_TYPE_CHAR, 0, 0},
        {2, 5, 0, 0x100, 1, 0},                   // any player, type and relation aside
        {2, 0, 0, 0x100, 0, 0},                   // ... but only players
        {2, 0, CVF_QUEST_MARKER, 0x4, 1, 0},      // a quest marker forces it
        {1, 0, 0, AV_TYPE_CHAR | 0x40000, 0, 0},  // living relation 1 excluded
        {2, 0, 0, AV_TYPE_CHAR | 0x40000, 1, 0},  // ... relation 2 is not
        {6, 0, 0, AV_TYPE_CHAR | 0x800000, 0, 0},
        {1, 0, CVF_CONTROLLED, AV_TYPE_CHAR | 0x2000000, 0, 0},
        {1, 0, 0, AV_TYPE_CHAR | 0x2000000, 1, 0},
        {1, 0, CVF_DEAD, AV_TYPE_CHAR, 0, 0},     // a corpse without the record's 0x8
        {1, 7, CVF_DEAD, 0x100, 0, 0},
    };
    AgentId id = 10;
    for (const Case& c : cases) {
        CharView* v = Make(id, c.relation, c.player);
        ASSERT_NE(v, nullptr);
        v->viewFlags |= c.viewFlags;
        float weight = -1;
        EXPECT_EQ(v->Match(c.query, &weight), c.match)
            << "relation " << int(c.relation) << " query " << std::hex << c.query << " flags " << c.viewFlags;
        if (c.match) {
            EXPECT_EQ(weight, c.weight) << "relation " << int(c.relation) << " query " << std::hex << c.query;
        }
        ++id;
    }
}

TEST_F(CharViewTest, TheCylinderSitsHighForTheLivingAndLowForTheDead) {
    CharView* v = Make(3, 1);
    GiveModel(v);
    ASSERT_EQ(v->Height(), 100.0f);
    // Horizontal rays from the side at a height above the feet (up is -z).
    auto hits = [v](float height) {
        float d = 1e9f;
        return v->Intersect({-500, 0, v->position.z - height}, {1, 0, 0}, &d);
    };
    EXPECT_FALSE(hits(10));
    EXPECT_TRUE(hits(50));
    EXPECT_TRUE(hits(75));
    EXPECT_FALSE(hits(90));
    v->viewFlags |= CVF_DEAD;
    EXPECT_TRUE(hits(10));
    EXPECT_FALSE(hits(50));
    v->viewFlags &= ~CVF_DEAD;
    v->alpha = 0;
    EXPECT_FALSE(hits(50));
}

TEST_F(CharViewTest, ACulledViewAdvancesItsModelButDrawsNothing) {
    CharView* v = Make(3, 1);
    GiveModel(v);
    Array<HandleRecord*> list;
    EXPECT_EQ(v->Animate(1, 0.5f, &list), 0);
    EXPECT_FALSE(v->flags & AVF_DRAWN);
    float t = 0;
    ModelGetPlaying(v->model, nullptr, &t);
    EXPECT_FLOAT_EQ(t, 0.5f);
    v->timeScale = 2.0f;
    EXPECT_EQ(v->Animate(0, 0.5f, &list), 1);
    EXPECT_TRUE(v->flags & AVF_DRAWN);
    ModelGetPlaying(v->model, nullptr, &t);
    EXPECT_FLOAT_EQ(t, 1.5f);
    // A scale of 0 counts as 1; a negative one is logged and not played.
    v->timeScale = 0.0f;
    v->Animate(0, 0.25f, &list);
    ModelGetPlaying(v->model, nullptr, &t);
    EXPECT_FLOAT_EQ(t, 1.75f);
    v->timeScale = -1.0f;
    v->Animate(0, 0.25f, &list);
    ModelGetPlaying(v->model, nullptr, &t);
    EXPECT_FLOAT_EQ(t, 1.75f);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "scale=-1 elapsed=0.25");
    ArrayDestroy(&list);
}

TEST_F(CharViewTest, DestroyingAPartyMembersViewKeepsItsRecord) {
    CharView* member = Make(3, 1);
    CharView* stranger = Make(4, 3);
    CharDataSetLevel(3, 20);
    CharDataSetLevel(4, 20);
    member->viewFlags |= CVF_PARTY;
    AvViewDestroy(member);
    AvViewDestroy(stranger);
    EXPECT_EQ(CharDataGetLevel(3), 20u);
    EXPECT_EQ(CharDataGetLevel(4), 255u);
}

TEST_F(CharViewTest, TheControlledCharacterCarriesTheFocusPosition) {
    Add(3, 250, -40);
    CharView* v = CharViewCreate({3, AV_TYPE_CHAR, 0, 1, 0});
    CharViewSetControlled(v, 1);  // what the focus hand-over does
    EXPECT_TRUE(v->viewFlags & CVF_CONTROLLED);
    EXPECT_EQ(AvGetFocusPosition().x, 250.0f);
    AgMoveAgent(3, PathPoint{900, -40, 0, 0}, 1.0f, 0, 0);
    AvUpdate(0.1f);
    AvUpdate(0.1f);
    EXPECT_GT(v->position.x, 250.0f);
    EXPECT_EQ(AvGetFocusPosition().x, v->position.x);
    EXPECT_EQ(AvGetFocusPosition().y, v->position.y);
    // A query that excludes the controlled character leaves it out.
    Array<uint32_t> found;
    AvFindAgents(AV_TYPE_CHAR | 0x2000000, &found);
    EXPECT_EQ(found.count, 0u);
    CharViewSetControlled(v, 0);
    EXPECT_FALSE(v->viewFlags & CVF_CONTROLLED);
    AvFindAgents(AV_TYPE_CHAR | 0x2000000, &found);
    EXPECT_EQ(found.count, 1u);
    ArrayDestroy(&found);
}

TEST_F(CharViewTest, AttackTimingAndTeamColourSetters) {
    CharView* v = Make(3, 1);
    CharViewSetAttackTiming(v, 0.4f, 1.25f);
    EXPECT_EQ(v->attackDelay, 0.4f);
    EXPECT_EQ(v->attackSpeed, 1.25f);
    // From the server's messages: a zero would divide every later swing.
    for (float bad : {0.0f, std::numeric_limits<float>::infinity()}) {
        g_log.clear();
        CharViewSetAttackTiming(v, bad, 1.0f);
        CharViewSetAttackTiming(v, 1.0f, bad);
        EXPECT_EQ(v->attackDelay, 0.4f);
        EXPECT_EQ(v->attackSpeed, 1.25f);
        EXPECT_EQ(g_log.size(), 2u);
    }
    CharViewSetTeamColourShown(v, 0);
    EXPECT_TRUE(v->viewFlags & CVF_TEAM_COLOUR_OFF);
    CharViewSetTeamColourShown(v, 1);
    EXPECT_FALSE(v->viewFlags & CVF_TEAM_COLOUR_OFF);
}

}  // namespace
