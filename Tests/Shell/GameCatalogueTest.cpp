// The game-state catalogues as the client registers them on its game
// channel, walked through a loopback game connection: every server message
// the game-state modules define has a receive entry, decodes, and reaches a
// handler that consumes it, so no message of the server closes the link.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include <string>
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"
#include "Shell/ClientStateBind.h"
#include "Shell/CharCliTextBinding.h"
#include "Tests/Client/State/LoopbackConn.h"

namespace {

constexpr uint32_t kChan = 0x38;

// The server-to-client codes of the account client (16 to 30 without 20 to
// 22), the agent world (31 to 48), the character client (49 to 254 without
// 79, 85, 127 and 142) and the item client (312 to 369; 333 and 342 have no
// handler and are dropped).
std::set<uint32_t> DefinedCodes() {
    std::set<uint32_t> codes;
    for (uint32_t c = 16; c <= 254; ++c)
        if ((c < 20 || c > 22) && c != 79 && c != 85 && c != 127 && c != 142) codes.insert(c);
    for (uint32_t c = 312; c <= 369; ++c) codes.insert(c);
    return codes;
}

std::vector<std::vector<uint8_t>> g_blobs;
void KeepValue(uint32_t, uint32_t) {}
void KeepBlob(uint32_t size, const uint8_t* bytes) { g_blobs.emplace_back(bytes, bytes + size); }

class GameCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        static bool once = [] {
            ClientStateRegisterGameMessages(kChan);
            return true;
        }();
        (void)once;
        block_ = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block_);
        TimeUseContextClock();
        TimeSet(0x10000, 1);
        CharCliBindTextSystem();
        ItemCliBindTextSystem();
        const float map[4] = {-5000, -5000, 5000, 5000};
        AgSetMapBounds(map);
        FrameRootCreate();
        static const CharCliPrefHooks prefs = {KeepValue, KeepValue, KeepBlob};
        CharCliSetPrefHooks(&prefs);
        g_blobs.clear();
        AvPlaceholderRecord(true);
        channel_ = MsgChannelAcquire(kChan, 0, &largest_);
        ASSERT_NE(channel_, nullptr);
    }
    void TearDown() override {
        AvPlaceholderRecord(false);
        CharCliSetPrefHooks(nullptr);
        MsgChannelRelease(channel_);
        AgRemoveAllAgents(1);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        TimeUseRealClock();
        ExeSetContext(nullptr);
        PropDestroy(block_);
    }

    PropBlock*  block_ = nullptr;
    MsgChannel* channel_ = nullptr;
    uint32_t    largest_ = 0;
};

TEST_F(GameCatalogue, EveryDefinedServerMessageDecodesAndIsConsumed) {
    const std::set<uint32_t> defined = DefinedCodes();
    std::vector<uint32_t> missing;
    for (uint32_t code : defined)
        if (!MsgChannelRecvEntry(channel_, code)) missing.push_back(code);
    EXPECT_EQ(missing, std::vector<uint32_t>{}) << "defined game messages without a receive entry";

    // Each message with every field zero (empty lists and texts) runs
    // through the client's connection; the link stays up after all of them.
    charclitest::Loopback lb(kChan, channel_);
    for (uint32_t code : defined) {
        const MsgRecvEntry* e = MsgChannelRecvEntry(channel_, code);
        if (!e) continue;
        SCOPED_TRACE(code);
        charclitest::R r(code);
        r.b.resize(MsgDescValidate(e->desc, e->words, MSG_WIRE_LIMIT_TO_CLIENT), 0);
        lb.Send(r);
    }

    // The two that once found no entry reach their receivers: message 53
    // the party client, message 182 the preference store with its blob.
    AvPlaceholderCalls().clear();
    g_blobs.clear();
    lb.Send(charclitest::R(53).U(7).U(12));
    charclitest::R blob(182);
    blob.U(3);
    blob.b.insert(blob.b.end(), {0xA1, 0xB2, 0xC3});
    blob.b.resize(4 + 4 + 256, 0);
    lb.Send(blob);
    EXPECT_EQ(AvPlaceholderCalls(), std::vector<std::string>{"PySetPlayerAgent 7 12"});
    EXPECT_EQ(g_blobs, (std::vector<std::vector<uint8_t>>{{0xA1, 0xB2, 0xC3}}));

    // The item messages without a handler are dropped, each with a line.
    LogReader* logs = LogReaderOpen(0);
    lb.Send(charclitest::R(333));
    lb.Send(charclitest::R(342));
    std::string logged;
    int32_t level;
    while (const char16_t* t = LogReaderNext(logs, &level)) {
        char line[512];
        StrToUtf8(line, sizeof line, t);
        logged += std::string(line) + "\n";
    }
    LogReaderClose(logs);
    for (const char* want : {"Item message 333 dropped: the message has no handler",
                             "Item message 342 dropped: the message has no handler"})
        EXPECT_NE(logged.find(want), std::string::npos) << want << "\n" << logged;
}

}  // namespace
