// The channel registry and the traffic statistics.
#include "Net/Msg/MsgChannel.h"
#include "NetClock.h"

#include <gtest/gtest.h>

namespace {

int Ok(const void*, void*) { return 1; }

const uint32_t kA[] = {3, MsgField(MSG_FIELD_U32, 0)};
const uint32_t kB[] = {40};
const uint32_t kBig[] = {2, MsgField(MSG_FIELD_FIXED, 4000), MsgField(MSG_FIELD_FIXED, 4000)};

}  // namespace

TEST(MsgChannel, ReceiveTableGrowsToTheLargestCodeAndGapsStayEmpty) {
    const MsgRecvEntry recv[] = {{kA, 2, Ok}, {kB, 1, Ok}};
    const MsgSendEntry send[] = {{kA, 2}};  // the same code in both tables is fine
    MsgChannelRegister(0x50, 0, send, 1, recv, 2);
    uint32_t largest = 0;
    MsgChannel* ch = MsgChannelAcquire(0x50, 0, &largest);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(MsgChannelRecvTableSize(ch), 41u);
    EXPECT_EQ(largest, 8u);
    for (uint32_t code = 0; code < 45; ++code)
        EXPECT_EQ(MsgChannelRecvEntry(ch, code) != nullptr, code == 3 || code == 40) << code;
    EXPECT_EQ(MsgChannelSendEntry(ch, 3)->desc, kA);
    MsgChannelRelease(ch);
    MsgChannelUnregister(0x50, 0);
    EXPECT_EQ(MsgChannelAcquire(0x50, 0, nullptr), nullptr);
}

TEST(MsgChannel, UnregisteredChannelLivesWhileAConnectionHoldsIt) {
    const MsgRecvEntry recv[] = {{kA, 2, Ok}};
    MsgChannelRegister(0x51, 0, nullptr, 0, recv, 1);
    MsgChannel* ch = MsgChannelAcquire(0x51, 0, nullptr);
    MsgChannelUnregister(0x51, 0);
    EXPECT_EQ(MsgChannelAcquire(0x51, 0, nullptr), nullptr);
    EXPECT_NE(MsgChannelRecvEntry(ch, 3), nullptr);  // still readable (ASan checks the memory)
    MsgChannelRelease(ch);
}

// Several modules share one channel; each takes out only its own entries.
// A connection holding the channel keeps every entry it was made with, the
// channel list gets the rest, and the channel goes with its last entry.
TEST(MsgChannel, AModuleTakesOutOnlyItsOwnEntries) {
    const MsgRecvEntry mine[] = {{kA, 2, Ok}};
    const MsgSendEntry mySend[] = {{kA, 2}};
    const MsgRecvEntry theirs[] = {{kB, 1, Ok}};
    const MsgRecvEntry big[] = {{kBig, 3, Ok}};
    MsgChannelRegister(0x53, 0, mySend, 1, mine, 1);
    MsgChannelRegister(0x53, 0, nullptr, 0, big, 1);
    MsgChannelRegister(0x53, 0, nullptr, 0, theirs, 1);
    MsgChannel* held = MsgChannelAcquire(0x53, 0, nullptr);
    ASSERT_NE(held, nullptr);

    const uint32_t codes[] = {3}, bigCode[] = {2};
    MsgChannelUnregisterCodes(0x53, 0, codes, 1, codes, 1);
    MsgChannelUnregisterCodes(0x53, 0, nullptr, 0, bigCode, 1);
    uint32_t largest = 99;
    MsgChannel* now = MsgChannelAcquire(0x53, 0, &largest);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(MsgChannelRecvEntry(now, 3), nullptr);
    EXPECT_EQ(MsgChannelRecvEntry(now, 2), nullptr);
    EXPECT_NE(MsgChannelRecvEntry(now, 40), nullptr);
    EXPECT_EQ(largest, 4u);  // the code alone: the 8004-byte message is gone
    // The held channel is unchanged.
    EXPECT_NE(MsgChannelRecvEntry(held, 3), nullptr);
    EXPECT_NE(MsgChannelRecvEntry(held, 2), nullptr);
    EXPECT_EQ(MsgChannelSendEntry(held, 3)->desc, kA);
    MsgChannelRelease(held);
    MsgChannelRelease(now);
    // Registering again works on the trimmed channel (no connection holds it).
    MsgChannelRegister(0x53, 0, mySend, 1, mine, 1);
    const uint32_t last[] = {3, 40};
    MsgChannelUnregisterCodes(0x53, 0, codes, 1, last, 2);
    EXPECT_EQ(MsgChannelAcquire(0x53, 0, nullptr), nullptr);
}

TEST(MsgChannel, WideChannelsAndServerSideAllowLargerFields) {
    // 4000-byte fields pass only where the wire limit is 4096.
    const MsgRecvEntry recv[] = {{kBig, 3, Ok}};
    MsgChannelRegister(0x52, 0, nullptr, 0, recv, 1);  // server to client: 4096
    uint32_t largest = 0;
    MsgChannel* ch = MsgChannelAcquire(0x52, 0, &largest);
    EXPECT_EQ(largest, 8004u);
    MsgChannelRelease(ch);
    const MsgSendEntry send[] = {{kBig, 3}};
    MsgChannelRegister(0x82, 0, send, 1, nullptr, 0);  // bit 7: 4096 both ways
}

TEST(MsgChannelDeathTest, CatalogueErrorsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MsgRecvEntry recv[] = {{kA, 2, Ok}};
    const MsgRecvEntry twice[] = {{kA, 2, Ok}, {kA, 2, Ok}};
    const MsgRecvEntry noHandler[] = {{kA, 2, nullptr}};
    const MsgRecvEntry noWords[] = {{kA, 0, Ok}};
    const MsgSendEntry bigSend[] = {{kBig, 3}};
    EXPECT_DEATH(MsgChannelRegister(0x60, 0, nullptr, 0, twice, 2), "Assertion: slot\\.desc == nullptr");
    EXPECT_DEATH(MsgChannelRegister(0x61, 0, nullptr, 0, noHandler, 1), "Assertion: recv\\[k\\]\\.handler != nullptr");
    EXPECT_DEATH(MsgChannelRegister(0x62, 0, nullptr, 0, noWords, 1), "Assertion: recv\\[k\\]\\.desc && recv\\[k\\]\\.words");
    EXPECT_DEATH(MsgChannelRegister(0x63, 0, bigSend, 1, nullptr, 0), "Assertion: n >= 1 && n <= wireLimit");  // 512 to the server
    EXPECT_DEATH(MsgChannelRegister(0x64, 1, nullptr, 0, (const MsgRecvEntry[]){{kBig, 3, Ok}}, 1), "Assertion: n >= 1 && n <= wireLimit");
    MsgChannelRegister(0x65, 0, nullptr, 0, recv, 1);
    MsgChannel* held = MsgChannelAcquire(0x65, 0, nullptr);
    const MsgRecvEntry more[] = {{kB, 1, Ok}};
    EXPECT_DEATH(MsgChannelRegister(0x65, 0, nullptr, 0, more, 1), "Assertion: c->refs == 1");  // in use
    EXPECT_DEATH(MsgPerfGetRate(2), "Assertion: direction <= 1");
    MsgChannelRelease(held);
}

TEST(MsgPerf, RateOverSevenBucketsAndZeroAfterSilence) {
    NetClockAdvance(20000);  // away from any traffic of earlier tests
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_RECV), 0u);
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 0u);
    NetClockAlign512();
    for (int k = 0; k < 12; ++k) {
        if (k) NetClockAdvance(512);
        MsgPerfAdd(MSG_PERF_SENT, 1000);
    }
    NetClockAdvance(100);  // inside the last bucket
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 7000u * 1000 / 3584);
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_RECV), 0u);
    NetClockAdvance(5000);
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 0u);
}
