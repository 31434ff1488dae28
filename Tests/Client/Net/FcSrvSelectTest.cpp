// File-server discovery and selection with the network side replaced: the
// test answers look-ups and connects and sends announcements itself.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Mem.h"
#include "Client/Net/DnStart.h"
#include "Client/Net/FcSrv.h"
#include "Shell/DnHooks.h"

namespace {

// The callbacks capture nothing, so the clock and all they record live in globals. The clock
// starts well above zero, so that Announce can subtract a latency without wrapping.
uint32_t gNow = 100000;
std::vector<uint32_t> gLookups;                 // slots asked for
// Ordered by context. Tests that take the last entry as the newest attempt rely on contexts
// rising.
std::map<uint32_t, std::pair<FcServer*, uint32_t>> gConnects;  // context -> server, port
std::vector<std::pair<uint32_t, uint32_t>> gSetServer;
std::vector<uint32_t> gSaved;
// 0 means no port was stored. SetUp doesn't touch it, so a test that changes it has to put it
// back.
uint32_t gProfilePort = 0;

SockAddr Ip(uint8_t last, uint32_t port = 6112) {
    SockAddr a;
    std::string text = "127.0.0." + std::to_string(last);
    std::u16string w(text.begin(), text.end());
    EXPECT_TRUE(ExeAddrParse(&a, w.c_str(), port));
    return a;
}

// The address field holds a socket address; in the IPv4 layout family and port take bytes 0 to 3
// and the address bytes 4 to 7, so byte 7 is the x of 127.0.0.x.
uint8_t Last(const FcServer* s) { return s->address[7]; }

class FcSelect : public ::testing::Test {
protected:
    // Both callback tables must be in place before FcSrvStartup, which reads the stored port and
    // asks for the look-ups at once.
    void SetUp() override {
        gNow = 100000;
        gLookups.clear();
        gConnects.clear();
        gSetServer.clear();
        gSaved.clear();
        FcSrvCalls c{};
        c.now = [] { return gNow; };
        c.send = [](FcServer*, const void*, uint32_t) { return 1; };
        FcSrvSetCalls(c);
        FcSrvNet n{};
        n.lookup = [](uint32_t slot, const char16_t*, uint32_t) { gLookups.push_back(slot); };
        // Only records the attempt. It stays under way until the test reports it connected or
        // failed, using the same context.
        n.connect = [](FcServer* s, const SockAddr* a, uint32_t context) {
            gConnects[context] = {s, ExeAddrGetPort(a)};
            return context;
        };
        n.shutdown = [](FcServer*) {};
        n.setServer = [](uint32_t exe, uint32_t dep) { gSetServer.push_back({exe, dep}); };
        n.loadPort = [] { return gProfilePort; };
        n.savePort = [](uint32_t p) { gSaved.push_back(p); };
        FcSrvSetNet(n);
        FcSrvStartup(false);
    }
    // The shutdown runs first, while the test's callbacks are still installed; the tables are
    // emptied after it.
    void TearDown() override {
        FcSrvShutdown();
        FcSrvSetNet(FcSrvNet{});
        FcSrvSetCalls(FcSrvCalls{});
    }
    // Connects every server whose attempt is open and lets it announce with
    // the latency it gets from the clock (lastAttempt .. now).
    FcServer* Connect(uint32_t context) {
        // The connect callback returned the context as its result, so the same number serves for
        // both arguments here.
        FcServer* s = nullptr;
        EXPECT_TRUE(FcSrvOnConnected(context, context, &s));
        return s;
    }
    // Backdates the attempt so that now minus lastAttempt equals the wanted latency, then runs a
    // selection. A latency of 250 at clock 100000 gives an attempt time of 99750.
    void Announce(FcServer* s, uint32_t latency, uint32_t exe = 0x1006, uint32_t dep = 0x1001) {
        s->lastAttempt = gNow - latency;
        // Sequence byte, type 2, and the size 32 in two bytes, low byte first. The size counts
        // these four bytes too.
        uint8_t m[32] = {0xF1, 2, 32, 0};
        std::memcpy(m + 8, &dep, 4);
        std::memcpy(m + 28, &exe, 4);
        uint32_t used = 0;
        ASSERT_TRUE(FcSrvReceive(s, m, 32, &used));
        FcSrvSelect();
    }
    // Finds a server by its last address byte. With several attempts at one server the lowest
    // context wins; 0 means no attempt was made.
    uint32_t ContextOf(uint8_t last) {
        for (auto& [ctx, sp] : gConnects)
            if (Last(sp.first) == last) return ctx;
        return 0;
    }
};

TEST_F(FcSelect, LookupsOfAllSlotsThenRoundsEveryThirtySeconds) {
    ASSERT_EQ(gLookups.size(), 12u);
    EXPECT_EQ(FcSrvGetState(), 0u);
    // An answer without addresses still counts as an answer: after the twelfth the state moves
    // from 0 to 4 with no server known.
    for (uint32_t s = 0; s < 12; ++s) FcSrvOnLookup(s, 0, nullptr);
    EXPECT_EQ(FcSrvGetState(), 4u);
    EXPECT_EQ(FcSrvServerCount(), 0u);
    // One millisecond short of the 30 seconds nothing may be asked; the next one brings another
    // twelve look-ups.
    gNow += 29999;
    FcSrvTick();
    EXPECT_EQ(gLookups.size(), 12u);
    gNow += 1;
    FcSrvTick();
    EXPECT_EQ(gLookups.size(), 24u);
}

TEST_F(FcSelect, KnownAddressAddsNothingAndStaysInItsFirstGroup) {
    SockAddr a[2] = {Ip(1), Ip(2)};
    FcSrvOnLookup(1, 2, a);  // group 1
    SockAddr again[1] = {Ip(1, 80)};
    FcSrvOnLookup(2, 1, again);  // group 2, same address
    EXPECT_EQ(FcSrvServerCount(), 2u);
    // The search address has port 80 while the server was stored with 6112, so finding it shows
    // that the port takes no part in the comparison.
    FcServer* s = FcSrvFindServer(&again[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->group, 1u);
    EXPECT_EQ(ExeAddrGetPort(reinterpret_cast<SockAddr*>(s->address)), 6112u);
    EXPECT_EQ(FcSrvGetState(), 1u);
    // Two connections per group at most.
    EXPECT_EQ(gConnects.size(), 1u) << "one attempt per group every 5 seconds";
}

TEST_F(FcSelect, SlowFirstServerWaitsForTheOtherGroupsAndFasterOnesReplaceOnlyByFifty) {
    SockAddr g0[1] = {Ip(10)};
    SockAddr g1[1] = {Ip(11)};
    FcSrvOnLookup(0, 1, g0);  // group 0
    FcSrvOnLookup(1, 1, g1);  // group 1: its connect is still under way
    FcServer* slow = Connect(ContextOf(10));
    // 250 ms is too slow to be taken at once, and group 1 might still offer something better.
    Announce(slow, 250);
    EXPECT_EQ(FcSrvGetCurrent(), nullptr) << "group 1 is not settled";
    gNow += 2999;
    FcSrvSelect();
    EXPECT_EQ(FcSrvGetCurrent(), nullptr) << "group 1 is not nearly ready before 3 seconds";
    FcServer* fast = Connect(ContextOf(11));
    Announce(fast, 120);
    EXPECT_EQ(FcSrvGetCurrent(), fast) << "under 200 ms decides at once";
    ASSERT_EQ(gSetServer.size(), 1u);
    EXPECT_EQ(gSetServer[0], std::make_pair(0x1006u, 0x1001u));
    // Two servers in one group, but only the first is tried now; the second has to wait for the
    // group's next attempt.
    SockAddr g2[2] = {Ip(12), Ip(13)};
    FcSrvOnLookup(2, 2, g2);
    FcServer* s80 = Connect(ContextOf(12));
    Announce(s80, 80);
    EXPECT_EQ(FcSrvGetCurrent(), fast) << "120 < 80 + 50";
    gNow += 5000;
    FcSrvTick();  // the group's next attempt
    FcServer* s70 = Connect(ContextOf(13));
    ASSERT_NE(s70, nullptr);
    // The gain is exactly 50 ms, 120 against 70 + 50, and that is enough to switch. The 80 ms
    // server before fell short by 10.
    Announce(s70, 70);
    EXPECT_EQ(FcSrvGetCurrent(), s70);
    EXPECT_EQ(gSetServer.back(), std::make_pair(0x1006u, 0x1001u));
    EXPECT_EQ(FcSrvGetState(), 2u);
}

TEST_F(FcSelect, FailedConnectsSwitchThePortAndTheWorkingPortIsSaved) {
    SockAddr g0[1] = {Ip(20)};
    FcSrvOnLookup(0, 1, g0);
    std::vector<uint32_t> ports;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(gConnects.size(), size_t(i + 1));
        // The size check above proves that this round opened a new attempt; the highest context is
        // that one.
        auto it = std::prev(gConnects.end());
        ports.push_back(it->second.second);
        FcSrvOnConnectFailed(it->first);
        // After a failure the clock must move on before the tick tries again, here by 10 seconds.
        // The tick in the third round opens the fourth attempt, used after the loop.
        gNow += 10000;
        FcSrvTick();
    }
    EXPECT_EQ(ports, (std::vector<uint32_t>{6112, 80, 6112}));
    // The next attempt (port 80) works: selected, and its port saved on the
    // 17th tick.
    auto it = std::prev(gConnects.end());
    EXPECT_EQ(it->second.second, 80u);
    FcServer* s = Connect(it->first);
    Announce(s, 30);
    ASSERT_EQ(FcSrvGetCurrent(), s);
    EXPECT_EQ(FcGetPort(), 80u);
    // The client main hands the login layer the port through the
    // downloader's table.
    ShellSetDnHooks(DnGetShellHooks());
    EXPECT_EQ(ShellDn().serverPort(), 80u);
    // Taking the hooks away brings back the built-in default and leaves nothing installed for
    // later tests.
    ShellSetDnHooks(nullptr);
    EXPECT_EQ(ShellDn().serverPort(), 6112u);  // a program without a file client
    // The clock stands still here, so the save is timed by the number of ticks and not by
    // milliseconds.
    for (int i = 0; i < 16; ++i) FcSrvTick();
    EXPECT_TRUE(gSaved.empty());
    FcSrvTick();
    EXPECT_EQ(gSaved, std::vector<uint32_t>{80});
    // The next start reads it back.
    FcSrvShutdown();
    // Must be set before the restart, because FcSrvStartup is what reads the stored port.
    gProfilePort = 80;
    gLookups.clear();
    FcSrvStartup(false);
    EXPECT_EQ(FcGetPort(), 80u);
    gProfilePort = 0;
}

TEST_F(FcSelect, LostCurrentServerTellsTheRequestSideAndAnotherIsChosen) {
    SockAddr g0[1] = {Ip(30)};
    SockAddr g1[1] = {Ip(31)};
    FcSrvOnLookup(0, 1, g0);
    FcSrvOnLookup(1, 1, g1);
    FcServer* a = Connect(ContextOf(30));
    FcServer* b = Connect(ContextOf(31));
    Announce(a, 40);
    // 60 ms doesn't displace 40 ms, so b stays connected as the spare that the drop below falls
    // back to.
    Announce(b, 60);
    ASSERT_EQ(FcSrvGetCurrent(), a);
    FcSrvDropServer();
    ASSERT_GE(gSetServer.size(), 3u);
    // Entry 0 was the choice of a. The pair 0, 0 withdraws it, and only then does the entry for b
    // follow.
    EXPECT_EQ(gSetServer[1], std::make_pair(0u, 0u));
    EXPECT_EQ(FcSrvGetCurrent(), b);
    // The current server closes and no other is connected, so the request side is told 0, 0 again
    // and left without a server.
    FcSrvOnClosed(b);
    EXPECT_EQ(FcSrvGetCurrent(), nullptr);
    EXPECT_EQ(gSetServer.back(), std::make_pair(0u, 0u));
}

}  // namespace
