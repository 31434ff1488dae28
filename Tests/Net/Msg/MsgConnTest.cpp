// Message connections: the key agreement against Python's pow, the cipher
// against OpenSSL's RC4, control messages, the send buffer, flush lists and
// the send-rate limiter.
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDeploy.h"
#include "Base/Crypt/BigNum.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "NetClock.h"
#include "NetFixtures.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kChan = 0x83;  // bit 7: 4096-byte fields both ways
const uint32_t kPing[] = {1, MsgField(MSG_FIELD_U32, 0)};
// The largest message is 2 + 2 + 2998 = 3002 bytes on the wire, more than two full writes of 1460,
// which the send buffer tests need.
const uint32_t kBlob[] = {2, MsgField(MSG_FIELD_COUNT, 2998), MsgField(MSG_FIELD_VAR, 0)};

// Values in order of arrival, so a test can check both which messages were decoded and their
// sequence. Tests clear it before feeding.
std::vector<uint32_t> g_pings;
int g_pingResult = 1;
// The value follows the four-byte code in the decoded record, hence the offset of 4.
int Ping(const void* record, void*) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + 4, 4);
    g_pings.push_back(v);
    return g_pingResult;
}
int Blob(const void*, void*) { return 1; }

// The initialiser of a local static runs once, so every Peer can call this without registering the
// channel again.
void Register() {
    static bool done = [] {
        const MsgSendEntry send[] = {{kPing, 2}, {kBlob, 3}};
        const MsgRecvEntry recv[] = {{kPing, 2, Ping}, {kBlob, 3, Blob}};
        MsgChannelRegister(kChan, 0, send, 2, recv, 2);
        return true;
    }();
    (void)done;
}

// Statuses passed to the owner callback: 0 when the key agreement completes, or the value carried
// by a control message of type 2.
std::vector<uint32_t> g_status;
int g_ownerResult = 1;
int Owner(void*, uint32_t status) {
    g_status.push_back(status);
    return g_ownerResult;
}

// Keeps each output call apart, since where one write ends and the next begins is itself tested.
// All joins them for decryption, because the cipher stream runs on across writes.
struct Wire {
    std::vector<Bytes> writes;
    Bytes All() const {
        Bytes out;
        for (const Bytes& w : writes) out.insert(out.end(), w.begin(), w.end());
        return out;
    }
};
void Capture(void* user, const void* data, uint32_t n) {
    static_cast<Wire*>(user)->writes.emplace_back(static_cast<const uint8_t*>(data),
                                                  static_cast<const uint8_t*>(data) + n);
}

const uint8_t* Params(uint32_t* size) { return static_cast<const uint8_t*>(MsgGetDhParams(size)); }

// The server's side of one fixture connection.
struct Peer {
    // Key bytes handed to the connection, the public value it must then send, and the secret both
    // sides must reach. The last two come from the fixture, so they check the connection's own
    // arithmetic.
    Bytes key, pub, secret;
    MsgConn* conn = nullptr;
    Wire wire;
    // One cipher per direction, each with its own position in the stream. The names are from the
    // server's view: toClient encrypts what the connection is fed, fromClient decrypts what it
    // writes.
    MsgCipher toClient{}, fromClient{};

    explicit Peer(const NetFixture& f) : key(Hex(f.fields[0])), pub(Hex(f.fields[1])), secret(Hex(f.fields[2])) {
        Register();
        uint32_t size;
        const uint8_t* p = Params(&size);
        conn = MsgConnCreate(nullptr, kChan, Owner, size, p, 20, key.data());
        // The output can only be set once the connection exists, yet the tests find control
        // message 0 in writes[0] right after construction. A refused connection stays null and
        // gets no output.
        if (conn) MsgConnSetRawOutput(conn, Capture, &wire);
    }
    ~Peer() {
        // A test that destroys the connection itself must set conn to null, or it would be
        // destroyed a second time here.
        if (conn) MsgConnDestroy(conn, 0, 0);
    }
    // Control message 1 with this seed; both ciphers start from seed ^ secret.
    Bytes Seed(const Bytes& seed) {
        Bytes k(20);
        for (int i = 0; i < 20; ++i) k[i] = seed[i] ^ secret[i];
        // Starts the ciphers over, so a test must call Seed before its first Encrypt or Decrypt
        // and then feed the returned message to the connection.
        MsgCipherInit(&toClient, 20, k.data());
        fromClient = toClient;
        // Type, then total length with these two header bytes counted: 2 + 20 = 22.
        Bytes msg = {1, 22};
        msg.insert(msg.end(), seed.begin(), seed.end());
        return msg;
    }
    // Moves toClient forward by the length of the text. The results must therefore be fed in the
    // order they were made, without gaps, or the connection decrypts garbage from there on.
    Bytes Encrypt(Bytes plain) {
        Bytes out(plain.size());
        MsgCipherApply(&toClient, uint32_t(plain.size()), plain.data(), out.data());
        return out;
    }
    // Has to be given every byte the connection wrote since the key agreement, in order, for the
    // same reason.
    Bytes Decrypt(const Bytes& c) {
        Bytes out(c.size());
        MsgCipherApply(&fromClient, uint32_t(c.size()), c.data(), out.data());
        return out;
    }
    void Establish() {
        Bytes s = Seed(Bytes(20, 0x5A));
        ASSERT_EQ(MsgConnFeed(conn, s.data(), uint32_t(s.size()), nullptr), 1);
        ASSERT_EQ(MsgConnGetState(conn), uint32_t(MSG_CONN_ESTABLISHED));
        // Drops control message 0, which was sent in the clear. What All returns afterwards is
        // cipher text from the first byte of the stream.
        wire.writes.clear();
    }
};

// Skips the fixture whose key bytes are all zero, because MsgConnCreate refuses such a key and the
// tests using this need a live connection.
NetFixture FirstKeyed() {
    for (const NetFixture& f : LoadNetFixtures("dh"))
        if (Hex(f.fields[0]) != Bytes(20, 0)) return f;
    ADD_FAILURE() << "no dh fixture";
    return {};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Six bytes: the code as two, then the value as four, low byte first. The allocation test steps
// through its input by this size.
Bytes PingWire(uint32_t v) { return {1, 0, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Drains the reader and narrows each UTF-16 unit to a char, which is enough to search for ASCII
// text.
std::vector<std::string> Logs(LogReader* r) {
    std::vector<std::string> out;
    int32_t level;
    while (const char16_t* t = LogReaderNext(r, &level)) out.emplace_back(t, t + std::char_traits<char16_t>::length(t));
    return out;
}

}  // namespace

TEST(MsgConn, ModularExponentiationMatchesPythonPow) {
    auto cases = LoadNetFixtures("modexp");
    // An empty or truncated fixture set would let the loop pass without checking enough, so the
    // number of cases is tested first.
    ASSERT_GE(cases.size(), 5u);
    for (const NetFixture& f : cases) {
        Bytes b = Hex(f.fields[0]), e = Hex(f.fields[1]), m = Hex(f.fields[2]), want = Hex(f.fields[3]);
        BigNumScratch<40> nb, ne, nm, r;
        BigNumSetBytes(&nb, uint32_t(b.size()), b.data());
        BigNumSetBytes(&ne, uint32_t(e.size()), e.data());
        BigNumSetBytes(&nm, uint32_t(m.size()), m.data());
        BigNumModExp(&r, &nb, &ne, &nm);
        uint32_t size;
        const uint8_t* got = BigNumGetBytes(&r, &size);
        EXPECT_EQ(Bytes(got, got + size), want) << f.fields[2];
    }
}

TEST(MsgConn, KeyAgreementMatchesPythonAndDecodesInTheSameFeed) {
    auto cases = LoadNetFixtures("dh");
    ASSERT_GE(cases.size(), 4u);
    int full = 0;
    for (const NetFixture& f : cases) {
        SCOPED_TRACE(f.fields[0]);
        Peer peer(f);
        if (peer.key == Bytes(20, 0)) {
            // Key bytes of all zero give no private exponent: refused.
            EXPECT_EQ(peer.conn, nullptr);
            continue;
        }
        ASSERT_NE(peer.conn, nullptr);
        ASSERT_EQ(peer.wire.writes.size(), 1u);
        // The length byte counts the two header bytes, so a 64-byte public value gives 66, or
        // 0x42. The fixtures may hold shorter values, and full makes sure that at least one has
        // the whole length.
        Bytes ctrl0 = {0, uint8_t(peer.pub.size() + 2)};
        ctrl0.insert(ctrl0.end(), peer.pub.begin(), peer.pub.end());
        EXPECT_EQ(peer.wire.writes[0], ctrl0);
        if (peer.pub.size() == 64) {
            ++full;
            EXPECT_EQ(peer.wire.writes[0][0], 0x00);
            EXPECT_EQ(peer.wire.writes[0][1], 0x42);
        }
        // Control message 1 and two encrypted messages in one piece.
        Bytes seed(20);
        for (int i = 0; i < 20; ++i) seed[i] = uint8_t(i * 13 + 1);
        // Seed also sets up the peer's ciphers, so it has to come before Encrypt below.
        Bytes piece = peer.Seed(seed);
        Bytes plain = PingWire(0xDEADBEEF);
        Bytes second = PingWire(7);
        plain.insert(plain.end(), second.begin(), second.end());
        Bytes enc = peer.Encrypt(plain);
        // The first 22 bytes of the piece are clear and the rest is encrypted. The connection must
        // switch to decryption in the middle of a single feed, exactly at the end of the control
        // message.
        piece.insert(piece.end(), enc.begin(), enc.end());
        g_pings.clear();
        g_status.clear();
        EXPECT_EQ(MsgConnFeed(peer.conn, piece.data(), uint32_t(piece.size()), nullptr), 1);
        EXPECT_EQ(g_status, std::vector<uint32_t>{0});
        EXPECT_EQ(g_pings, (std::vector<uint32_t>{0xDEADBEEF, 7}));
        // Both directions run from the same starting state.
        const uint32_t rec[] = {1, 0x01020304};
        MsgConnSend(peer.conn, 8, rec);
        MsgConnFlush(peer.conn);
        ASSERT_EQ(peer.wire.writes.size(), 2u);
        // This is the first use of fromClient, so it decrypts correctly only if the connection's
        // sending cipher also started at the beginning of the stream, untouched by the 12 bytes
        // received before.
        EXPECT_EQ(peer.Decrypt(peer.wire.writes[1]), PingWire(0x01020304));
    }
    EXPECT_GE(full, 1);
}

TEST(MsgConn, CipherIsRc4UnderThePremixedKey) {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading a provider explicitly stops OpenSSL from loading its default one by itself, so both
    // are named. RC4 is found in the legacy provider.
    OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    ASSERT_NE(rc4, nullptr) << "OpenSSL's legacy provider has no RC4";
    // The fixed seed gives the same data on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    auto cases = LoadNetFixtures("premix");
    ASSERT_GE(cases.size(), 4u);
    for (const NetFixture& f : cases) {
        Bytes key = Hex(f.fields[0]), mixed = Hex(f.fields[1]);
        uint8_t got[20];
        // The mixing is checked alone first. A mismatch here points at the key preparation, while
        // one in the comparison below points at the stream.
        MsgCipherPremix(key.data(), got);
        EXPECT_EQ(Bytes(got, got + 20), mixed);
        Bytes data(3001);
        for (auto& b : data) b = uint8_t(rng());
        MsgCipher c;
        MsgCipherInit(&c, 20, key.data());
        Bytes ours(data.size());
        // In uneven pieces: the stream goes on from call to call.
        MsgCipherApply(&c, 7, data.data(), ours.data());
        // Starts at offset 7, where the first call ended. A cipher that restarted for each call
        // would differ from OpenSSL, which gets all 3001 bytes at once.
        MsgCipherApply(&c, uint32_t(data.size() - 7), data.data() + 7, ours.data() + 7);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // The cipher is chosen without a key because the key length must be set before the key
        // goes in; RC4 in OpenSSL otherwise takes 16 bytes.
        EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr);
        EVP_CIPHER_CTX_set_key_length(ctx, 20);
        // OpenSSL gets the mixed key, whereas MsgCipherInit got the plain one and does the mixing
        // itself.
        EVP_EncryptInit_ex2(ctx, nullptr, mixed.data(), nullptr, nullptr);
        Bytes theirs(data.size());
        int n = 0;
        EVP_EncryptUpdate(ctx, theirs.data(), &n, data.data(), int(data.size()));
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_EQ(ours, theirs);
    }
    // A short key is zero-extended to 20 bytes.
    MsgCipher a, b;
    const uint8_t k3[3] = {1, 2, 3};
    const uint8_t k20[20] = {1, 2, 3};
    MsgCipherInit(&a, 3, k3);
    MsgCipherInit(&b, 20, k20);
    // Equal keys must leave equal state, so the whole structures are compared rather than some
    // output. The rest of k20 is zero by initialisation.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EVP_CIPHER_free(rc4);
    OSSL_PROVIDER_unload(legacy);
    OSSL_PROVIDER_unload(deflt);
}

TEST(MsgConn, ControlMessagesCutAnywhereAreBufferedAndBadOnesRefused) {
    NetFixture f = FirstKeyed();
    {
        Peer probe(f);
        Bytes ctrl = probe.Seed(Bytes(20, 3));
        Bytes tail = probe.Encrypt(PingWire(99));
        ctrl.insert(ctrl.end(), tail.begin(), tail.end());
        // The input is 22 control bytes and a 6-byte encrypted ping, so the cuts run from 1 to 27
        // and fall inside both parts.
        for (size_t cut = 1; cut < ctrl.size(); ++cut) {
            Peer peer(f);
            peer.Seed(Bytes(20, 3));
            g_pings.clear();
            EXPECT_EQ(MsgConnFeed(peer.conn, ctrl.data(), uint32_t(cut), nullptr), 1) << cut;
            // The state stays 1 until all 22 bytes are there. A cut at 21 still leaves it at 1,
            // one at 22 already gives 2.
            EXPECT_EQ(MsgConnGetState(peer.conn), cut < 22 ? 1u : 2u) << cut;
            EXPECT_EQ(MsgConnFeed(peer.conn, ctrl.data() + cut, uint32_t(ctrl.size() - cut), nullptr), 1) << cut;
            EXPECT_EQ(MsgConnGetState(peer.conn), 2u);
            // A cut at 25 splits the ping after three bytes. The cipher position and the half-read
            // field must both survive until the next feed for 99 to come out once.
            EXPECT_EQ(g_pings, std::vector<uint32_t>{99}) << cut;
        }
    }
    // The length byte agrees with the number of bytes given, except in the case below the header
    // size, so it is the type or the length itself that is refused, not a short input. An empty
    // status list means the owner isn't told.
    struct Case {
        const char* name;
        Bytes       bytes;
        std::vector<uint32_t> status;
    } bad[] = {
        {"type 1 of length 21", Bytes{1, 21} + Bytes(19, 0), {}},
        {"type 1 of length 23", Bytes{1, 23} + Bytes(21, 0), {}},
        {"type 2 of length 5", {2, 5, 1, 0, 0}, {}},
        {"type 2 with a status", {2, 6, 7, 0, 0, 0}, {7}},
        {"type 0 from the server", {0, 4, 1, 2}, {}},
        {"type 3", {3, 2}, {}},
        {"length below the header", {1, 1}, {}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        Peer peer(f);
        g_status.clear();
        EXPECT_EQ(MsgConnFeed(peer.conn, c.bytes.data(), uint32_t(c.bytes.size()), nullptr), 0);
        // A refused message must not complete the key agreement.
        EXPECT_EQ(MsgConnGetState(peer.conn), 1u);
        EXPECT_EQ(g_status, c.status);
    }
}

TEST(MsgConn, RefusedParameterBlocksNeverGiveAConnection) {
    Register();
    uint32_t size;
    const uint8_t* good = Params(&size);
    ASSERT_EQ(size, 136u);
    // Changes a copy of the built-in block, so each case differs from a working one in a single
    // respect. The offsets used here show the layout: version at 0, generator at 4, prime at 8 and
    // the server's public value at 72, with 64 bytes each for the last two.
    auto with = [&](auto change) {
        Bytes b(good, good + 136);
        change(b);
        return b;
    };
    // The server's public value: 0, 1, p - 1 and p give a secret of at most
    // two values (or none); 2 and p - 2 are the ends of what is usable.
    auto server = [&](int low, bool fromPrime) {
        return with([=](Bytes& b) {
            // Copies the prime over the public value, and low is then added to its lowest byte: -1
            // gives p - 1, and 0 leaves p itself.
            if (fromPrime) std::copy(b.begin() + 8, b.begin() + 72, b.begin() + 72);
            else std::fill(b.begin() + 72, b.end(), 0);
            b[72] = uint8_t(b[72] + low);  // the prime is odd: no carry or borrow
        });
    };
    const char* outside = "server's public value is outside 2 .. p - 2";
    // The log field defaults to the general text. The cases for the public value ask for the more
    // specific one, so a refusal for some other reason fails there.
    struct Case { const char* name; Bytes block; uint32_t size; const char* log = "refused"; } cases[] = {
        {"135 bytes", Bytes(good, good + 135), 135},
        {"version 2", with([](Bytes& b) { b[0] = 2; }), 136},
        {"even modulus", with([](Bytes& b) { b[8] &= 0xFE; }), 136},
        {"zero modulus", with([](Bytes& b) { std::fill(b.begin() + 8, b.begin() + 72, 0); }), 136},
        {"generator 1", with([](Bytes& b) { b[4] = 1; }), 136},
        {"server value 0", server(0, false), 136, outside},
        {"server value 1", server(1, false), 136, outside},
        {"server value p - 1", server(-1, true), 136, outside},
        {"server value p", server(0, true), 136, outside},
    };

    // Must not be all zero, since such a key is refused by itself and would hide what the block
    // does.
    const uint8_t key[20] = {9, 8, 7};
    // The smallest and largest usable values must be accepted, which pins the range check from the
    // inside as the table does from the outside.
    for (const Bytes& usable : {server(2, false), server(-2, true)}) {
        MsgConn* c = MsgConnCreate(nullptr, kChan, Owner, 136, usable.data(), 20, key);
        EXPECT_NE(c, nullptr);
        if (c) MsgConnDestroy(c, 0, 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before the call so that the line it logs can be read afterwards.
        LogReader* r = LogReaderOpen(0);
        EXPECT_EQ(MsgConnCreate(nullptr, kChan, Owner, c.size, c.block.data(), 20, key), nullptr);
        auto logs = Logs(r);
        LogReaderClose(r);
        // An assertion rather than an expectation, because back() on an empty vector is undefined.
        ASSERT_FALSE(logs.empty());
        EXPECT_NE(logs.back().find(c.log), std::string::npos) << logs.back();
    }
    // The setting: a replaced block is used, null restores the built-in one.
    Bytes other = with([](Bytes& b) { b[0] = 7; });
    MsgSetDhParams(136, other.data());
    // The block with version 7 is refused, which shows that MsgGetDhParams now returns the
    // replacement.
    EXPECT_EQ(MsgConnCreate(nullptr, kChan, Owner, 136, MsgGetDhParams(nullptr), 20, key), nullptr);
    // The setting is global, and the Peer of any later test reads it, so the built-in block has to
    // be back before this test ends.
    MsgSetDhParams(0, nullptr);
    MsgConn* c = MsgConnCreate(nullptr, kChan, Owner, 136, MsgGetDhParams(nullptr), 20, key);
    ASSERT_NE(c, nullptr);
    MsgConnDestroy(c, 0, 0);
    EXPECT_EQ(MsgConnCreate(nullptr, 0x7777, Owner, 136, good, 20, key), nullptr);  // no such channel
}

TEST(MsgConn, NothingIsSentBeforeTheKeyAgreementAndStopsAreFinal) {
    Peer peer(FirstKeyed());
    const uint32_t rec[] = {1, 5};
    // Both ways of sending are tried before the agreement. The message is dropped, not queued:
    // nothing is pending and no write follows.
    MsgConnSend(peer.conn, 8, rec);
    const MsgWord words[] = {1, 5};
    MsgConnSendWords(peer.conn, words, 2);
    EXPECT_EQ(MsgConnPending(peer.conn), 0u);
    EXPECT_EQ(peer.wire.writes.size(), 1u);  // control message 0 only
    peer.Establish();
    // An unknown code stops receiving for good.
    Bytes bad = peer.Encrypt({0x55, 0});
    EXPECT_EQ(MsgConnFeed(peer.conn, bad.data(), 2, nullptr), 0);
    EXPECT_EQ(MsgConnIsReceiving(peer.conn), 0);
    // Encrypted as the next bytes of the same stream, so the ping would decrypt correctly. The 0
    // below thus comes from the connection having stopped, not from a cipher out of step.
    Bytes good = peer.Encrypt(PingWire(1));
    EXPECT_EQ(MsgConnFeed(peer.conn, good.data(), uint32_t(good.size()), nullptr), 0);
}

TEST(MsgConn, LargeMessageFillsWholeWritesAndLeavesTheRest) {
    Peer peer(FirstKeyed());
    peer.Establish();
    // 2 + 2 + 2996 = 3000 bytes on the wire.
    std::vector<uint8_t> rec(4 + 4 + 2998);
    const uint32_t code = 2, count = 2996;
    std::memcpy(rec.data(), &code, 4);
    std::memcpy(rec.data() + 4, &count, 4);
    for (uint32_t i = 0; i < count; ++i) rec[8 + i] = uint8_t(i);
    MsgConnSend(peer.conn, uint32_t(rec.size()), rec.data());
    // 3000 = 2 * 1460 + 80: both full writes go out during the send itself, and the last 80 bytes
    // wait for a flush.
    ASSERT_EQ(peer.wire.writes.size(), 2u);
    EXPECT_EQ(peer.wire.writes[0].size(), 1460u);
    EXPECT_EQ(peer.wire.writes[1].size(), 1460u);
    EXPECT_EQ(MsgConnPending(peer.conn), 80u);
    MsgConnFlush(peer.conn);
    Bytes plain = peer.Decrypt(peer.wire.All());
    ASSERT_EQ(plain.size(), 3000u);
    EXPECT_EQ(plain[0], 2);
    // The count is two bytes, low byte first: 2996 is 0x0BB4, so 0xB4 and then 0x0B.
    EXPECT_EQ(plain[2] | plain[3] << 8, 2996);
    EXPECT_EQ(plain[4 + 2995], uint8_t(2995));
}

TEST(MsgConn, FlushListHoldsTheThirteenthFlushUntilTheWindowMoves) {
    NetClockAdvance(0);  // the list's first run time comes from the test clock
    Peer peer(FirstKeyed());
    peer.Establish();
    MsgFlushList* list = MsgFlushListCreate(0);
    // With nothing waiting there is no time to wake up for, which is reported as infinity.
    EXPECT_TRUE(std::isinf(MsgFlushListDue(list)));
    MsgConnSetFlushList(peer.conn, list);
    // At most 12 flushes in any 3000 ms.
    MsgConnSetRateLimit(peer.conn, 3000, 12);
    const uint32_t start = NetClockNow();
    // Flushes fall 100 ms apart, at 0 to 1100 ms after start for the first twelve. The thirteenth
    // is tried at 1200, and the loop leaves the clock at 1300.
    for (int k = 0; k < 13; ++k) {
        const uint32_t rec[] = {1, uint32_t(k)};
        MsgConnSend(peer.conn, 8, rec);
        EXPECT_EQ(MsgFlushListCount(list), 1u);
        EXPECT_LE(MsgFlushListDue(list), 0.0);
        MsgFlushListRun(list);
        NetClockAdvance(100);
    }
    EXPECT_EQ(peer.wire.writes.size(), 12u);
    EXPECT_EQ(MsgFlushListCount(list), 1u);  // the thirteenth waits
    // Until the first flush is 3000 ms old.
    NetClockAdvance(int(2999 - (NetClockNow() - start)));
    MsgFlushListRun(list);
    EXPECT_EQ(peer.wire.writes.size(), 12u);
    NetClockAdvance(1);
    MsgFlushListRun(list);
    EXPECT_EQ(peer.wire.writes.size(), 13u);
    EXPECT_EQ(MsgFlushListCount(list), 0u);
    // A full buffer never waits for the limiter.
    std::vector<uint8_t> rec(4 + 4 + 2998, 0);
    const uint32_t code = 2, count = 1500;
    std::memcpy(rec.data(), &code, 4);
    std::memcpy(rec.data() + 4, &count, 4);
    // Each message is 2 + 2 + 1500 = 1504 bytes, so twelve make 18048: twelve full writes and 528
    // bytes over. The clock stands still meanwhile, so a limiter applied to full buffers would
    // hold some of them back.
    for (int k = 0; k < 12; ++k) MsgConnSend(peer.conn, uint32_t(rec.size()), rec.data());
    EXPECT_GE(peer.wire.writes.size(), 13u + 12u);
    MsgConnDestroy(peer.conn, 0, 0);  // leaves the list
    peer.conn = nullptr;
    EXPECT_EQ(MsgFlushListCount(list), 0u);
    MsgFlushListDestroy(list);
}

namespace {
// A fixed buffer for the test below. Capture would allocate a vector for each write and so disturb
// a test about allocations.
uint8_t g_sink[4096];
uint32_t g_sunk;
void Sink(void*, const void* data, uint32_t n) {
    std::memcpy(g_sink, data, n < sizeof g_sink ? n : sizeof g_sink);
    g_sunk += n;
}
}  // namespace

TEST(MsgConn, NoHeapAllocationPerMessageOnceRunning) {
    Peer peer(FirstKeyed());
    peer.Establish();
    MsgFlushList* list = MsgFlushListCreate(0);
    MsgConnSetFlushList(peer.conn, list);
    MsgConnSetRawOutput(peer.conn, Sink, nullptr);
    Bytes plain;
    // All input is built and encrypted before counting starts, so these allocations stay outside
    // the measured stretch.
    for (uint32_t k = 0; k < 300; ++k) plain = plain + PingWire(k);
    const Bytes input = peer.Encrypt(plain);
    g_pings.clear();
    // Room for more than the 300 expected values, so that Ping's push_back can't reallocate during
    // the count.
    g_pings.reserve(400);
    // Warm-up: one message each way.
    MsgConnFeed(peer.conn, input.data(), 6, nullptr);
    const uint32_t warm[] = {1, 0};
    MsgConnSend(peer.conn, 8, warm);
    MsgFlushListRun(list);
    const uint64_t before = MemGetAllocCount();
    for (uint32_t k = 1; k < 300; ++k) {
        ASSERT_EQ(MsgConnFeed(peer.conn, input.data() + 6 * k, 6, nullptr), 1);
        const uint32_t rec[] = {1, k};
        MsgConnSend(peer.conn, 8, rec);
        // Several messages share a flush, as in normal running. The last one falls at k = 294, and
        // the explicit flush after the loop sends the five that remain.
        if (k % 7 == 0) MsgFlushListRun(list);
    }
    MsgConnFlush(peer.conn);
    EXPECT_EQ(MemGetAllocCount() - before, 0u);
    EXPECT_EQ(g_pings.size(), 300u);
    // 299 messages from the loop and one from the warm-up, six bytes each: 1800 bytes, so nothing
    // was lost or left in the buffer.
    EXPECT_EQ(g_sunk, 300u * 6);
    MsgConnDestroy(peer.conn, 0, 0);
    peer.conn = nullptr;
    MsgFlushListDestroy(list);
}
