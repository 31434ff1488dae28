// The character preference blob: the store hands it to the game server as
// the character client's message 75 while the player's character is
// present, and to nobody otherwise.
#include <gtest/gtest.h>

#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Engine/Agent/Agent.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/PrTestStore.h"

namespace {

std::vector<std::vector<uint32_t>> g_sent;
void Capture(const uint32_t* words, uint32_t count) { g_sent.emplace_back(words, words + count); }

class PrCharacterBlob : public prtest::Store {
protected:
    void SetUp() override {
        prtest::Store::SetUp();
        g_sent.clear();
        CharCliSetSender(Capture);
    }
    void TearDown() override {
        CharCliSetSender(nullptr);
        prtest::Store::TearDown();
    }
};

TEST_F(PrCharacterBlob, GoesToTheGameServerOnlyWhileTheCharacterIsPresent) {
    // No game context at all (the start-up's and the exit's saves).
    PrWriteBlob(PR_GROUP_CHARACTER);
    EXPECT_TRUE(g_sent.empty());

    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    TimeSet(0x10000, 1);
    CharCliGet()->playerNumber = 7;
    const float map[4] = {-5000, -5000, 5000, 5000};
    AgSetMapBounds(map);
    // A context with the character client, no character yet.
    PrWriteBlob(PR_GROUP_CHARACTER);
    EXPECT_TRUE(g_sent.empty());

    AgAddInfo player{};
    player.id = 5;
    player.key = CHARCLI_PLAYER_ID_BASE + 7;
    player.kind = AG_CLIENT_CHARACTER;
    player.radius = 20;
    player.innerRadius = 10;
    player.facingX = 1;
    player.position = PathPoint{0, 0, 0, 0};
    ASSERT_EQ(AgCheckAddInfo(player), nullptr);
    AgAddAgent(player);
    AgDeliverEvents();
    ASSERT_NE(CharCliGet()->controlled, nullptr);
    PrWriteBlob(PR_GROUP_CHARACTER);
    Array<uint8_t> blob(256);
    PrEncodeBlob(PR_GROUP_CHARACTER, &blob);
    std::vector<uint32_t> want{75, blob.count};
    for (uint32_t i = 0; i < blob.count; ++i) want.push_back(blob.data[i]);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], want);
    EXPECT_GT(blob.count, 2u);

    AgRemoveAllAgents(1);
    ExeSetContext(nullptr);
    PropDestroy(block);
    TimeUseRealClock();
}

}  // namespace
