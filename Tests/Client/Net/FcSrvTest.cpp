// The file-server message stage against hand-built server messages, a
// captured send side and a test clock.
#include "Client/Net/FcSrv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Mem.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t gNow = 1000;
std::vector<Bytes> gSent;
std::vector<uint32_t> gReceived;  // file ids handed up
std::vector<uint32_t> gFlushed;
// What the receiver answers to a complete file. With 0 the file counts as not asked for and the
// connection is dropped.
int gAccept = 1;
int gReady = 0;
Bytes gLastFile;

// Lowest byte first whatever the machine's own order: 0x1234 becomes 34 12 00 00.
void Le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Builds one message: sequence byte, type, size in two bytes, body. The size includes the four
// header bytes, so a body of one word gives 8. An override writes a false size and leaves the body
// as it is, for the cases that must be refused.
Bytes Msg(uint8_t seq, uint8_t type, const Bytes& body, int sizeOverride = -1) {
    uint32_t size = sizeOverride >= 0 ? (uint32_t)sizeOverride : uint32_t(4 + body.size());
    Bytes m{seq, type, uint8_t(size), uint8_t(size >> 8)};
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

Bytes Words(std::initializer_list<uint32_t> w) {
    Bytes b;
    for (uint32_t v : w) Le32(b, v);
    return b;
}

// The body starts at byte 4, so dep lands at byte 8 and the two exe ids at bytes 12 and 28, as
// their names say.
Bytes Announce(uint8_t seq, uint32_t dep, uint32_t exe12, uint32_t exe28) {
    return Msg(seq, 2, Words({0, dep, exe12, 0, 0, 0, exe28}));
}

// Body order is file id, unpacked size, packed size, checksum. Data messages count against the
// packed size.
Bytes FileHeader(uint8_t seq, uint32_t id, uint32_t size, uint32_t packed, uint32_t crc = 0x1234) {
    return Msg(seq, 5, Words({id, size, packed, crc}));
}

Bytes Data(uint8_t seq, uint32_t n, uint8_t fill = 0xAB) { return Msg(seq, 6, Bytes(n, fill)); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class FcSrvT : public ::testing::Test {
protected:
    // Some tests call this again between cases to start over on the same two servers, so it has to
    // reset everything a case can change, the clock included.
    void SetUp() override {
        gNow = 1000;
        gSent.clear();
        gReceived.clear();
        gFlushed.clear();
        gAccept = 1;
        gReady = 0;
        FcSrvCalls c{};
        c.now = [] { return gNow; };
        c.send = [](FcServer*, const void* p, uint32_t n) {
            auto* b = static_cast<const uint8_t*>(p);
            // The bytes are copied at once, as the sender's buffer need not outlive the call. Each
            // call makes one entry, so a test can tell one joint send from two.
            gSent.emplace_back(b, b + n);
            return 1;
        };
        // The receiver owns the data and must free it, also when it refuses the file. The bytes
        // are copied out before that.
        c.fileReceived = [](uint32_t id, uint32_t, uint32_t, uint32_t packed, void* data) {
            gReceived.push_back(id);
            auto* b = static_cast<uint8_t*>(data);
            gLastFile.assign(b, b + packed);
            MemFree(data);
            return gAccept;
        };
        c.flushed = [](uint32_t id) { gFlushed.push_back(id); };
        c.ready = [](FcServer*) { ++gReady; };
        FcSrvSetCalls(c);
        FcSrvSetTransferMode(0);
        FcSrvSetOutstanding(true);
        for (FcServer* s : {&a_, &b_}) {
            // Wipes the link members along with the rest, which is why each of them is built anew
            // in place right after.
            std::memset(static_cast<void*>(s), 0, sizeof *s);
            new (&s->link) HashLink();
            new (&s->allLink) ListLink();
            new (&s->groupLink) ListLink();
        }
        FcSrvConnected(&a_, 1);
        FcSrvConnected(&b_, 2);
        // Only a_ becomes current. b_ is connected as well, so that tests can send messages which
        // only the current server may send.
        FcSrvSetCurrent(&a_);
    }
    // Both connections are given up while the callbacks are still installed; only then is the
    // table emptied.
    void TearDown() override {
        FcSrvConnLost(&a_);
        FcSrvConnLost(&b_);
        FcSrvSetCalls(FcSrvCalls{});
    }
    // Feeds the bytes as the socket layer would: unconsumed bytes stay and
    // come again in front of the next read.
    bool Feed(FcServer* s, const Bytes& in, size_t piece = 0) {
        // Holds what has arrived but was not consumed. FcSrvReceive sees this whole remainder on
        // each call and reports how much of it may go.
        Bytes pending;
        size_t at = 0;
        if (!piece) piece = in.size();
        while (at < in.size()) {
            size_t n = std::min(piece, in.size() - at);
            pending.insert(pending.end(), in.begin() + at, in.begin() + at + n);
            at += n;
            uint32_t used = 0;
            // False means the connection must be dropped. left_ then keeps its earlier value, so
            // it only tells something after a successful feed.
            if (!FcSrvReceive(s, pending.data(), (uint32_t)pending.size(), &used)) return false;
            pending.erase(pending.begin(), pending.begin() + used);
        }
        left_ = pending.size();
        return true;
    }
    FcServer a_{}, b_{};
    size_t left_ = 0;
};

TEST_F(FcSrvT, PreambleBytes) {
    const uint8_t want[21] = {0x01, 0, 0, 0, 0, 0xF1, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(FcSrvPreamble(), want, 21), 0);
    EXPECT_TRUE(gSent.empty()) << "the starting mode-0 window is not announced";
}

TEST_F(FcSrvT, FileArrivesInPiecesAndIsHandedUpOnce) {
    // Three data messages of 1457, 1000 and 3 bytes make 2460. The first, with its header, is 1461
    // bytes long.
    const uint32_t packed = 1461 - 4 + 1000 + 3;
    Bytes stream = Cat({Announce(0xF1, 0x1001, 0x1006, 0), FileHeader(0xF1, 0x2010, 9000, packed),
                        Data(0xF1, 1461 - 4, 0x11), Data(0xF1, 1000, 0x22), Data(0xF1, 3, 0x33)});
    // The same bytes whole, singly and in pieces that cut across headers and bodies; the outcome
    // must not depend on where the reads fall. All passes use one connection and may repeat 0xF1,
    // since the client sends no request between them.
    for (size_t piece : {stream.size(), size_t(1), size_t(7), size_t(600)}) {
        SCOPED_TRACE(piece);
        gReceived.clear();
        ASSERT_TRUE(Feed(&a_, stream, piece));
        EXPECT_EQ(left_, 0u);
        ASSERT_EQ(gReceived.size(), 1u);
        EXPECT_EQ(gReceived[0], 0x2010u);
        ASSERT_EQ(gLastFile.size(), packed);
        EXPECT_EQ(gLastFile[0], 0x11);
        // Index 1457 is the first byte of the second message, so a byte lost or doubled at the
        // seam would show here.
        EXPECT_EQ(gLastFile[1457], 0x22);
        EXPECT_EQ(gLastFile[packed - 1], 0x33);
    }
    EXPECT_EQ(a_.depFileId, 0x1001u);
    EXPECT_EQ(a_.exeFileId, 0x1006u);
    // One announcement in each of the four passes, and each is reported.
    EXPECT_EQ(gReady, 4);
    FcTransferInfo info;
    FcSrvGetTransfer(&info);
    // The transfer is over, so its own count is back to 0 while the running total has grown by at
    // least 4 x 2460 = 9840.
    EXPECT_EQ(info.received, 0u);
    EXPECT_GE(info.total, 4ull * packed);
}

TEST_F(FcSrvT, FaultsDropTheConnection) {
    // The pointer names the fixture server the bytes arrive on. It stays good across SetUp, which
    // rebuilds both servers in place.
    struct Case {
        const char* what;
        Bytes bytes;
        FcServer* on;
    };
    const Case cases[] = {
        {"sequence byte two ahead", Msg(0xF3, 1, Words({0})), &a_},
        {"size below 4", Msg(0xF1, 1, Words({0}), 3), &a_},
        {"size above 32772", Msg(0xF1, 1, Words({0}), 32773), &a_},
        {"unknown type", Msg(0xF1, 4, Words({0})), &a_},
        {"hello from the server", Msg(0xF1, 0, Words({0, 0, 0})), &a_},
        {"short announcement", Msg(0xF1, 2, Words({0, 0})), &a_},
        {"header during a transfer", Cat({FileHeader(0xF1, 0x2000, 10, 10), FileHeader(0xF1, 0x2001, 10, 10)}), &a_},
        {"packed size 0", FileHeader(0xF1, 0x2000, 10, 0), &a_},
        {"packed size too large", FileHeader(0xF1, 0x2000, 10, 0x3F00001), &a_},
        {"size too large", FileHeader(0xF1, 0x2000, 0x3F00001, 10), &a_},
        {"data without header", Data(0xF1, 10), &a_},
        {"overrun past the announced size", Cat({FileHeader(0xF1, 0x2000, 10, 10), Data(0xF1, 11)}), &a_},
        {"empty data message", Cat({FileHeader(0xF1, 0x2000, 10, 10), Msg(0xF1, 6, {})}), &a_},
        {"flush from a server that is not current", Msg(0xF1, 15, Words({0})), &b_},
        {"header from a server that is not current", FileHeader(0xF1, 0x2000, 10, 10), &b_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each fault needs a fresh connection; otherwise a transfer begun by the case before could
        // be the reason for the refusal.
        SetUp();
        EXPECT_FALSE(Feed(c.on, c.bytes));
        FcTransferInfo info;
        FcSrvGetTransfer(&info);
        // Transfers run on the current server alone, so only the cases on a_ can tell whether one
        // was left open.
        if (c.on == &a_) {
            EXPECT_EQ(info.packedSize, 0u) << "no transfer left behind";
        }
    }
    // A file nobody asked for.
    SetUp();
    // Has to follow SetUp, which sets it back to 1. The messages themselves are well formed, and
    // the refusal comes from the receiver alone.
    gAccept = 0;
    EXPECT_FALSE(Feed(&a_, Cat({FileHeader(0xF1, 0x2000, 10, 10), Data(0xF1, 10)})));
    // Accepted: the peer's own byte, types 1 and 9, and a flush on the current server.
    SetUp();
    EXPECT_TRUE(Feed(&a_, Cat({Msg(0xF1, 1, Words({0})), Msg(0xF1, 9, {}), Msg(0xF1, 15, Words({0x2000}))})));
    EXPECT_EQ(gFlushed, std::vector<uint32_t>{0x2000});
    // An announcement is welcome from a server that is not current, unlike the flush and the file
    // header in the table above.
    EXPECT_TRUE(Feed(&b_, Announce(0xF1, 1, 2, 3)));
}

TEST_F(FcSrvT, RequestsCarryTheAcknowledgementAndStartARound) {
    // 40 of 100 bytes leave the file open and 40 bytes not yet acknowledged.
    ASSERT_TRUE(Feed(&a_, Cat({FileHeader(0xF1, 0x2000, 100, 100), Data(0xF1, 40)})));
    EXPECT_TRUE(gSent.empty());  // below the window
    FcRequestEntry e[2] = {{0x2010, 0x2005}, {0x2100, 0}};
    FcSrvSendRequests(2, e);
    ASSERT_EQ(gSent.size(), 1u);
    // Both messages go out in a single send, acknowledgement first. The client's byte steps from
    // 0xF1 to 0xF2 because the batch opens a round.
    Bytes want = Cat({Msg(0xF2, 7, Words({40})), Msg(0xF2, 3, Words({0x2010, 0x2005, 0x2100, 0}))});
    EXPECT_EQ(gSent[0], want);
    // A second batch before the server answered keeps the sequence byte.
    FcSrvSendRequests(1, e);
    // No acknowledgement this time: nothing has arrived since the last one.
    EXPECT_EQ(gSent[1], Msg(0xF2, 3, Words({0x2010, 0x2005})));
    // The server's byte moves on: the round is complete and the next starts.
    ASSERT_TRUE(Feed(&a_, Data(0xF2, 60)));
    EXPECT_EQ(a_.peerSeq, 0xF2);
    FcSrvSendCancel();
    // A cancel opens no round, so it carries the current byte 0xF2 and not 0xF3.
    EXPECT_EQ(gSent.back(), Msg(0xF2, 15, {}));
}

TEST_F(FcSrvT, AcknowledgementAtTheWindowAndAtTheEndOfAFileWhenIdle) {
    FcSrvSetTransferMode(1);  // window 512
    // The change of mode is announced at once and still with 0xF1, so it doesn't open a round
    // either.
    EXPECT_EQ(gSent.back(), Msg(0xF1, 16, Words({4, 512})));
    gSent.clear();
    ASSERT_TRUE(Feed(&a_, Cat({FileHeader(0xF1, 0x2000, 2000, 1200), Data(0xF1, 500)})));
    EXPECT_TRUE(gSent.empty());
    // 500 + 20 = 520 passes the window of 512. The acknowledgement names all 520 bytes, not the
    // window size.
    ASSERT_TRUE(Feed(&a_, Data(0xF1, 20)));
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0], Msg(0xF2, 7, Words({520})));
    FcSrvSetOutstanding(false);
    // The count began again after the first acknowledgement: 1200 - 520 = 680 bytes, which also
    // complete the file.
    ASSERT_TRUE(Feed(&a_, Data(0xF1, 680)));
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[1], Msg(0xF2, 7, Words({680})));  // the round is still open: same byte
}

TEST_F(FcSrvT, WindowFollowsTheRoundTrips) {
    // Each round: a batch (round start), then the server answers after rtt ms.
    uint8_t peer = 0xF1;
    auto round = [&](uint32_t rtt) {
        FcRequestEntry e{0x2000, 0};
        FcSrvSendRequests(1, &e);
        // The clock moves between the request and the answer; this difference is the round trip
        // the window follows.
        gNow += rtt;
        // The byte has to wrap from 0xFF to 0. The test runs 72 rounds from 0xF1, so it passes
        // that point and ends at 0x39.
        peer = uint8_t(peer + 1);
        ASSERT_TRUE(Feed(&a_, Msg(peer, 1, Words({0}))));
    };
    auto options = [] {
        // Collects the window sizes announced so far, from the second body word of each type 16
        // message.
        std::vector<uint32_t> v;
        // The top byte is widened to unsigned before its shift; as a plain int, a value of 128 or
        // more would be shifted into the sign bit.
        for (const Bytes& m : gSent)
            if (m[1] == 16) v.push_back(m[8] | m[9] << 8 | m[10] << 16 | uint32_t(m[11]) << 24);
        return v;
    };
    // Three slow rounds are one short of the four in a row that shrink the window.
    for (int i = 0; i < 3; ++i) round(20000);
    round(5000);  // a fast round resets the count
    for (int i = 0; i < 3; ++i) round(20000);
    EXPECT_TRUE(options().empty());
    round(15000);  // in between: reset
    for (int i = 0; i < 4; ++i) round(20000);
    EXPECT_EQ(options(), std::vector<uint32_t>{8192});
    EXPECT_EQ(a_.window[0], 8192u);
    // Down to the floor and no further; then up to the ceiling and no further.
    for (int i = 0; i < 4 * 6; ++i) round(20000);
    // 24 rounds hold six groups of four slow ones. Halving would need only four groups from 8192
    // to 512, so the rest press against the floor.
    EXPECT_EQ(a_.window[0], 512u);
    EXPECT_EQ(options().back(), 512u);
    size_t sent = options().size();
    for (int i = 0; i < 4; ++i) round(20000);
    // At the floor the window no longer changes, and an unchanged window is not announced again.
    EXPECT_EQ(options().size(), sent);
    // 32 fast rounds hold eight groups of four; doubling from 512 to 32768 would take six of them.
    for (int i = 0; i < 4 * 8; ++i) round(100);
    EXPECT_EQ(a_.window[0], 32768u);
    EXPECT_EQ(options().back(), 32768u);
}

TEST_F(FcSrvT, KeepAliveAndSilence) {
    // With files awaited, 30 seconds of silence end the connection. With none awaited, a
    // keep-alive goes out at 300 seconds and the drop comes at 360. The pairs one millisecond
    // apart pin the limits.
    struct Case {
        bool outstanding;
        uint32_t quiet;
        bool keepAlive, drop;
    };
    const Case cases[] = {
        {true, 29999, false, false}, {true, 30000, false, true},    {false, 30000, false, false},
        {false, 299999, false, false}, {false, 300000, true, false}, {false, 360000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quiet);
        SetUp();
        // After SetUp, which always turns this on.
        FcSrvSetOutstanding(c.outstanding);
        gSent.clear();
        gNow += c.quiet;
        EXPECT_EQ(FcSrvCheckIdle(&a_), c.drop);
        // The empty check guards back(), which must not be called on an empty vector. A keep-alive
        // has no body and repeats 0xF1, so it opens no round.
        EXPECT_EQ(!gSent.empty() && gSent.back() == Msg(0xF1, 8, {}), c.keepAlive);
    }
}

}  // namespace

namespace {

// While files are awaited the current server must deliver 1 KiB/s averaged
// over 30 s: a peer that drips bytes (never silent for long) is dropped; a
// slow real line is kept, and so is a server from which nothing is awaited
// or whose transfer the client paces down itself.
TEST_F(FcSrvT, AServerBelowTheMinimumRateIsDropped) {
    // 204 bytes a step are 1020 a second, or 30600 in 30 seconds against the 30720 needed; 410 a
    // step are 2050 a second. The limit is thus tested from just below and from well above.
    struct Case {
        const char* name;
        uint32_t    bytesPerStep;  // every 200 ms
        bool        outstanding;
        uint32_t    mode;
        uint32_t    dropAfterMs;   // 0: kept for the whole minute
    } cases[] = {
        {"a byte every 200 ms", 1, true, 0, 30000},
        {"just under 1 KiB/s", 204, true, 0, 30000},
        {"a slow line of 2 KiB/s", 410, true, 0, 0},
        {"a byte every 200 ms, nothing awaited", 1, false, 0, 0},
        {"a byte every 200 ms in the paced-down mode 1", 1, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FcSrvConnLost(&a_);  // frees the message buffer of the case before
        SetUp();
        FcSrvSetOutstanding(c.outstanding);
        // Must follow SetUp, which puts the mode back to 0.
        FcSrvSetTransferMode(c.mode);
        const uint32_t start = gNow;
        // The largest size is announced so that the file can't finish during the test; a finished
        // transfer would no longer be held to the rate.
        Bytes stream = FileHeader(0xF1, 0x2000, FCSRV_MAX_FILE, FCSRV_MAX_FILE);
        while (stream.size() < 200000) stream = Cat({stream, Data(0xF1, 3000)});
        Bytes pending;
        size_t at = 0;
        uint32_t droppedAt = 0;
        // At most 305 steps of 200 ms. The fastest case uses 305 x 410 = 125050 bytes, so the
        // stream of at least 200000 never runs out.
        while (gNow - start < 61000 && !droppedAt) {
            gNow += 200;
            pending.insert(pending.end(), stream.begin() + long(at), stream.begin() + long(at + c.bytesPerStep));
            at += c.bytesPerStep;
            uint32_t used = 0;
            // Slow bytes are still valid bytes, so receiving must succeed; the verdict on the rate
            // comes from FcSrvCheckIdle alone.
            ASSERT_TRUE(FcSrvReceive(&a_, pending.data(), uint32_t(pending.size()), &used));
            pending.erase(pending.begin(), pending.begin() + used);
            // Asked after every step, so the drop is seen on the very step it falls due and its
            // time can be compared exactly. 0 remains if the server is kept.
            if (FcSrvCheckIdle(&a_)) droppedAt = gNow - start;
        }
        EXPECT_EQ(droppedAt, c.dropAfterMs);
        if (c.dropAfterMs) {
            char notice[160];
            FcSrvGetNotice(notice, sizeof notice);
            EXPECT_NE(std::string(notice).find("dropped: too slow: "), std::string::npos) << notice;
            EXPECT_NE(std::string(notice).find("below 1024 bytes/s, in the middle of "), std::string::npos) << notice;
        }
    }
    // The last case ran in mode 1, and the mode belongs to the module, not to the servers that
    // TearDown gives up.
    FcSrvSetTransferMode(0);
}

}  // namespace
