// Items on the ground through the client: a foe dies from the server's
// messages, the item it leaves arrives as an item agent (its key the item
// id), the item client asks the views for its item view, which lies drawn
// where its agent is, and the agent's leaving takes the view away.
#include <gtest/gtest.h>

#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Engine/AgentView/AvVisibility.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/ItemView.h"

namespace {

class AvItemSession : public CharCliStores {
protected:
    grtest::TestDevice device;
    void SetUp() override {
        CharCliStores::SetUp();
        AvInit();
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        AvShutdown();
        CharCliStores::TearDown();
    }
    void Frame(float seconds) {
        AvUpdate(seconds);
        AgDeliverEvents();
        avtest::SeeFromCamera();
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, seconds, &count);
    }
    // The server's agent message for an item lying at (x, y).
    void AddItemAgent(AgentId id, uint32_t item, float x, float y) {
        R r(33);
        r.U(id).U(item).U(AG_CLIENT_ITEM).U(0).F(x).F(y).U(0).F(1).F(0).U(0).F(0).F(1).F(15).U(0).F(5).U(0).U(0)
            .U(0).U(0).F(0).F(0);
        r.F(kInf).F(kInf).U(0).U(0).F(kInf).F(kInf).U(0);
        Send(r);
    }
    Array<HandleRecord*> scene;
    uint32_t first = 0, count = 0;
};

TEST_F(AvItemSession, AFoesDropLiesWhereItsAgentIsUntilTheAgentLeaves) {
    AddControlled(5, 0, 0);
    AddAgent(20, CHARCLI_NPC_ID_BASE + 1, 300, 0);
    AgDeliverEvents();
    AvSetCamera({-400, 0, -300}, {300, 0, 0});
    auto* foe = dynamic_cast<CharView*>(AvCharViewGet(20));
    ASSERT_NE(foe, nullptr);

    // The item the server describes: a composite item of class 4.
    bool existed = false;
    ItemClient::CItem* it = ItemCliItemSetInfo(9, 0x1234, 4, 0, 0, 1, 0, 0x4, 0, &existed);
    ASSERT_NE(it, nullptr);
    ItemCliItemSetName(it, 0, 1, u"\x0200", {});

    Send(R(241).U(20).U(0x10));  // the foe dies
    for (int f = 0; f < 5; ++f) Frame(0.02f);
    EXPECT_TRUE(foe->viewFlags & CVF_DEAD);

    AddItemAgent(30, 9, 320, 20);
    Frame(0.02f);
    auto* item = static_cast<ItemView*>(AvItemViewGet(30));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemId, 9u);
    EXPECT_TRUE(item->flags & IVF_SHOWN);
    EXPECT_FLOAT_EQ(item->position.x, 320.0f);
    EXPECT_FLOAT_EQ(item->position.y, 20.0f);
    Frame(0.02f);
    ASSERT_TRUE(AvViewWasVisible(item));
    EXPECT_GE(item->drawCount, 1u);
    EXPECT_EQ(AvAgentMatches(30, AV_TYPE_ITEM), 1);

    Send(R(34).U(30));  // the item agent leaves
    Frame(0.02f);
    EXPECT_EQ(AvItemViewGet(30), nullptr);
    EXPECT_NE(AvCharViewGet(20), nullptr);
}

}  // namespace
