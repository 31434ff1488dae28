// The login message catalogue: every descriptor of both directions carries a
// message through encode and decode unchanged (wire bytes -> record -> the
// same wire bytes, fed in pieces cut anywhere), and the malformed inputs the
// catalogue allows stop the decoder with the reason a connection logs.
#include "Client/Net/GcMsg.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/Net/GcMsgSenderSize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A valid wire message for a descriptor with random content: strings
// shorter than their maximum with no zero unit, counts up to their maximum,
// groups of 0..N elements. `full` takes every limit at its top.
Bytes Wire(const MsgSendEntry& e, std::mt19937& rng, bool full) {
    Bytes b;
    Put16(b, e.desc[0]);
    auto upto = [&](uint32_t n) { return full ? n : uint32_t(rng() % (n + 1)); };
    uint32_t groupAt = 0, reps = 0, count = 0;
    for (uint32_t i = 1;; ++i) {
        if (i == e.words) {
            if (groupAt && reps > 1) {
                --reps;
                i = groupAt - 1;
                continue;
            }
            break;
        }
        const uint32_t w = e.desc[i], n = MsgFieldSize(w);
        switch (MsgFieldType(w)) {
        case MSG_FIELD_SMALL: case MSG_FIELD_FIXED: case MSG_FIELD_FIXEDB:
            for (uint32_t k = 0; k < n; ++k) b.push_back(uint8_t(rng()));
            break;
        case MSG_FIELD_STRING: {
            const uint32_t len = upto(n - 1);
            Put16(b, len);
            for (uint32_t k = 0; k < len; ++k) Put16(b, 1 + rng() % 0xFFFF);
            break;
        }
        case MSG_FIELD_COUNT:
            count = upto(n) << MsgFieldShift(w) >> MsgFieldShift(w);
            Put16(b, count);
            count <<= MsgFieldShift(w);
            break;
        case MSG_FIELD_VAR:
            for (uint32_t k = 0; k < count; ++k) b.push_back(uint8_t(rng()));
            break;
        case MSG_FIELD_GROUP:
            reps = upto(n);
            b.push_back(uint8_t(reps));
            groupAt = i + 1;
            if (reps == 0) i = e.words - 1;
            break;
        default: ADD_FAILURE() << "field type " << MsgFieldType(w);
        }
    }
    return b;
}

struct Decoded {
    MsgChannel* send;  // the decoding side's view of the sender's table, for re-encoding
    Bytes       out;
    int         messages = 0;
};

void Append(void* user, const void* data, uint32_t n) {
    auto* v = static_cast<Bytes*>(user);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

MsgChannel* g_reencodeWith;  // channel whose send table holds the message being decoded

int ReEncode(const void* record, void* owner) {
    auto* d = static_cast<Decoded*>(owner);
    uint32_t code;
    std::memcpy(&code, record, 4);
    const MsgSendEntry* e = MsgChannelSendEntry(g_reencodeWith, code);
    const MsgOut out{&d->out, Append};
    MsgEncodeRecord(e, GcMsgSenderSize(*e), record, &out);
    ++d->messages;
    return 1;
}

int StopAt31(const void* record, void* owner) {
    // Basket prices with lists of unequal length stop the received data.
    uint32_t a, b;
    std::memcpy(&a, static_cast<const uint8_t*>(record) + 8, 4);
    std::memcpy(&b, static_cast<const uint8_t*>(record) + 8 + 4 + 64, 4);
    return a == b ? ReEncode(record, owner) : 0;
}

MsgHandler HandlerFor(uint32_t channel, uint32_t code) {
    return channel == GC_CHANNEL_LOGIN && code == 31 ? StopAt31 : ReEncode;
}
MsgHandler PeerHandlerFor(uint32_t, uint32_t) { return ReEncode; }

class GcMsg : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GcMsgRegister(HandlerFor);
        GcMsgRegisterPeer(PeerHandlerFor);
    }
    static void TearDownTestSuite() {
        GcMsgUnregister();
        GcMsgUnregisterPeer();
    }

    // Decodes `wire` on (channel, side) in pieces of 1..cut bytes.
    static uint32_t Decode(uint32_t channel, uint32_t side, const Bytes& wire, uint32_t cut, Decoded* d,
                           int* finished) {
        uint32_t largest = 0;
        MsgChannel* c = MsgChannelAcquire(channel, side, &largest);
        MsgChannel* peer = MsgChannelAcquire(channel, side ^ 1, nullptr);
        g_reencodeWith = peer;
        Bytes buffer(largest);
        MsgDecoder dec;
        MsgDecoderInit(&dec, c, buffer.data(), largest);
        uint32_t why = MSG_DECODE_OK, piece = 1;
        int ok = 1;
        for (size_t at = 0; at < wire.size() && ok; at += piece, piece = piece % cut + 1) {
            const size_t n = std::min<size_t>(piece, wire.size() - at);
            Bytes copy(wire.begin() + at, wire.begin() + at + n);
            dec.reader.cursor = copy.data();
            dec.reader.end = copy.data() + copy.size();
            ok = MsgDecoderRun(&dec, d, &why);
        }
        *finished = ok && dec.entry == nullptr;
        MsgChannelRelease(peer);
        MsgChannelRelease(c);
        return ok ? MSG_DECODE_OK : why;
    }
};

TEST_F(GcMsg, TablesHoldTheirCountsAndNoCodeTwice) {
    const struct {
        GcMsgTable t;
        uint32_t   count;
    } cases[] = {{GcMsgLoginSend(), 53}, {GcMsgLoginRecv(), 34}, {GcMsgGameSend(), 2}, {GcMsgGameRecv(), 5}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.t.count, c.count);
        for (uint32_t i = 0; i < c.t.count; ++i)
            for (uint32_t j = i + 1; j < c.t.count; ++j) EXPECT_NE(c.t.entries[i].desc[0], c.t.entries[j].desc[0]);
    }
}

// Every descriptor of both directions: random contents, every limit at its
// top, and an empty group or list, cut into pieces of up to 1, 3 and 7 bytes.
TEST_F(GcMsg, EveryDescriptorRoundTripsInBothDirections) {
    const struct {
        uint32_t   channel, side;  // the decoding side
        GcMsgTable t;
    } tables[] = {{GC_CHANNEL_LOGIN, 1, GcMsgLoginSend()},
                  {GC_CHANNEL_LOGIN, 0, GcMsgLoginRecv()},
                  {GC_CHANNEL_GAME, 1, GcMsgGameSend()},
                  {GC_CHANNEL_GAME, 0, GcMsgGameRecv()}};
    std::mt19937 rng(16);
    for (const auto& t : tables) {
        for (uint32_t k = 0; k < t.t.count; ++k) {
            const MsgSendEntry& e = t.t.entries[k];
            for (int round = 0; round < 6; ++round) {
                Bytes wire = Wire(e, rng, round == 0);
                if (t.channel == GC_CHANNEL_LOGIN && t.side == 0 && e.desc[0] == 31) {
                    // equal list lengths, or the handler stops (tested below)
                    const uint32_t n = wire[6] | wire[7] << 8;
                    Bytes w2(wire.begin(), wire.begin() + 8 + 4 * n);
                    w2.insert(w2.end(), wire.begin() + 6, wire.begin() + 8 + 4 * n);
                    wire = w2;
                }
                Decoded d;
                int finished = 0;
                const uint32_t cut = round % 3 == 0 ? 1 : round % 3 == 1 ? 3 : 7;
                ASSERT_EQ(Decode(t.channel, t.side, wire, cut, &d, &finished), MSG_DECODE_OK)
                    << "code " << e.desc[0] << " side " << t.side;
                EXPECT_TRUE(finished);
                EXPECT_EQ(d.messages, 1);
                EXPECT_EQ(d.out, wire) << "channel " << t.channel << " code " << e.desc[0] << " round " << round;
            }
        }
    }
}

// The malformed server input the catalogue allows, as the client decodes it.
TEST_F(GcMsg, MalformedServerMessagesStopWithTheirReason) {
    Bytes hello = {1, 0};
    for (int k = 0; k < 16; ++k) hello.push_back(uint8_t(k));
    auto with = [&](Bytes m) {
        Bytes b = hello;
        b.insert(b.end(), m.begin(), m.end());
        return b;
    };
    const struct {
        const char* name;
        Bytes       wire;
        uint32_t    why;
        int         messages;
        int         finished;
    } cases[] = {
        {"unknown code", with({6, 0, 1, 2, 3, 4}), MSG_DECODE_UNKNOWN_CODE, 1, 0},
        {"code past the table", with({0xFF, 0x7F}), MSG_DECODE_UNKNOWN_CODE, 1, 0},
        // message 4: a text of 2048 characters at most, length 2048 refused
        {"string as long as its maximum", with({4, 0, 9, 0, 0, 0, 0x00, 0x08}), MSG_DECODE_STRING_TOO_LONG, 1, 0},
        // message 22: count above 2048
        {"count above its maximum", with({22, 0, 1, 0, 0, 0, 0x01, 0x08}), MSG_DECODE_COUNT_TOO_BIG, 1, 0},
        // message 26: eleven elements at most
        {"group above its maximum", with({26, 0, 1, 0, 0, 0, 12}), MSG_DECODE_GROUP_TOO_BIG, 1, 0},
        // message 31: lists of 1 and 2 entries
        {"unequal parallel lists", with({31, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9, 9, 2, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0}),
         MSG_DECODE_HANDLER_STOP, 1, 0},
        // a text whose length runs past the end of the data: waits for more
        {"string length past the message", with({12, 0, 1, 0, 0, 0, 5, 0, 65, 0}), MSG_DECODE_OK, 1, 0},
        {"cut in the middle of a message", with({17, 0, 1, 0, 0}), MSG_DECODE_OK, 1, 0},
    };
    for (const auto& c : cases) {
        for (uint32_t cut : {1u, 5u, 1000u}) {
            Decoded d;
            int finished = -1;
            EXPECT_EQ(Decode(GC_CHANNEL_LOGIN, 0, c.wire, cut, &d, &finished), c.why) << c.name;
            EXPECT_EQ(d.messages, c.messages) << c.name;
            EXPECT_EQ(finished, c.finished) << c.name;
            EXPECT_EQ(d.out, hello) << c.name;
        }
    }
}

// A district-count group of eleven elements (the most) decodes into a record
// of eleven {index, count} slots; the size the channel reserves holds it.
TEST_F(GcMsg, GroupRecordsTakeTheirElements) {
    Bytes wire = {26, 0, 7, 0, 0, 0, 11};
    for (int k = 0; k < 11; ++k) wire.insert(wire.end(), {uint8_t(k + 5), uint8_t(100 + k)});
    Decoded d;
    int finished = 0;
    ASSERT_EQ(Decode(GC_CHANNEL_LOGIN, 0, wire, 1000, &d, &finished), MSG_DECODE_OK);
    EXPECT_EQ(d.out, wire);
}

}  // namespace

#include "Client/Net/GcGame.h"

namespace {
int Kept(const void*, void*) { return 1; }
const uint32_t kOther31[] = {31, 0x404};
const uint32_t kOther12[] = {12};
}  // namespace

// The game channel is shared: the agent world and the client modules join
// it beside the game link, and the login layer's shutdown takes out only the
// game link's entries.
TEST(GcGameChannel, TheGameLinkTakesOutOnlyItsOwnEntries) {
    GcGameRegister();
    const MsgRecvEntry recv[] = {{kOther31, 2, Kept}};
    const MsgSendEntry send[] = {{kOther12, 1}};
    MsgChannelRegister(GC_CHANNEL_GAME, 0, send, 1, recv, 1);
    GcGameUnregister();
    MsgChannel* c = MsgChannelAcquire(GC_CHANNEL_GAME, 0, nullptr);
    ASSERT_NE(c, nullptr) << "the other modules' entries went with the game link's";
    EXPECT_NE(MsgChannelRecvEntry(c, 31), nullptr);
    EXPECT_EQ(MsgChannelSendEntry(c, 12)->desc, kOther12);
    const GcMsgTable own = GcMsgGameRecv();
    for (uint32_t i = 0; i < own.count; ++i) EXPECT_EQ(MsgChannelRecvEntry(c, own.entries[i].desc[0]), nullptr);
    MsgChannelRelease(c);
    // The next start registers the game link again beside them.
    GcGameRegister();
    GcGameUnregister();
    MsgChannelUnregister(GC_CHANNEL_GAME, 0);
}
