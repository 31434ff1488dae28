// The server's side of a loopback game connection for the client-state
// tests: it enciphers the records it sends to the client, decodes them on
// the client's connection, and deciphers what the client sent back. And the
// request bytes as the server reads them, written from the request layouts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"
#include "Tests/Client/State/CharCliRecord.h"
#include "Tests/Net/Msg/NetFixtures.h"

namespace charclitest {

struct Loopback {
    MsgConn*             conn = nullptr;
    std::vector<uint8_t> wire;
    MsgCipher            toClient{}, fromClient{};
    MsgChannel*          channel;

    static int Owner(void*, uint32_t) { return 1; }

    // channelId: the channel the client's connection speaks (registered).
    Loopback(uint32_t channelId, MsgChannel* c) : channel(c) {
        NetFixture fx;
        for (const NetFixture& d : LoadNetFixtures("dh"))
            if (Hex(d.fields[0]) != std::vector<uint8_t>(20, 0)) fx = d;
        EXPECT_FALSE(fx.fields.empty());
        std::vector<uint8_t> key = Hex(fx.fields[0]), secret = Hex(fx.fields[2]);
        uint32_t size;
        const void* params = MsgGetDhParams(&size);
        conn = MsgConnCreate(nullptr, channelId, Owner, size, params, 20, key.data());
        EXPECT_NE(conn, nullptr);
        MsgConnSetRawOutput(conn, Append, &wire);
        std::vector<uint8_t> seed(20, 0x11), k(20);
        for (int i = 0; i < 20; ++i) k[i] = seed[i] ^ secret[i];
        MsgCipherInit(&toClient, 20, k.data());
        fromClient = toClient;
        std::vector<uint8_t> hello(22);
        hello[0] = 1;
        hello[1] = 22;
        std::memcpy(hello.data() + 2, seed.data(), 20);
        EXPECT_EQ(MsgConnFeed(conn, hello.data(), (uint32_t)hello.size(), nullptr), 1);
        wire.clear();
    }
    ~Loopback() { MsgConnDestroy(conn, 0, 0); }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    void Send(const R& r) {
        uint32_t code;
        std::memcpy(&code, r.b.data(), 4);
        const MsgRecvEntry* e = MsgChannelRecvEntry(channel, code);
        ASSERT_NE(e, nullptr) << code;
        MsgSendEntry se{e->desc, e->words};
        std::vector<uint8_t> plain, cipher;
        MsgOut out{&plain, Append};
        MsgEncodeRecord(&se, (uint32_t)r.b.size(), r.b.data(), &out);
        cipher.resize(plain.size());
        MsgCipherApply(&toClient, (uint32_t)plain.size(), plain.data(), cipher.data());
        ASSERT_EQ(MsgConnFeed(conn, cipher.data(), (uint32_t)cipher.size(), nullptr), 1);
        ASSERT_EQ(MsgDecode(conn, nullptr), 1);
    }
    // What the client sent since the last call, deciphered.
    std::vector<uint8_t> Sent() {
        MsgConnFlush(conn);
        std::vector<uint8_t> plain(wire.size());
        MsgCipherApply(&fromClient, (uint32_t)wire.size(), wire.data(), plain.data());
        wire.clear();
        return plain;
    }
};

// Request bytes: a u16 code, then each field little-endian in its width.
struct Wire {
    std::vector<uint8_t> b;
    explicit Wire(uint16_t code) { W16(code); }
    Wire& W8(uint32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Wire& W16(uint32_t v) { return W8(v).W8(v >> 8); }
    Wire& W32(uint32_t v) { return W16(v & 0xFFFF).W16(v >> 16); }
    Wire& F(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return W32(v);
    }
    // A UTF-16 string field: its length, then its characters.
    Wire& Str(const std::u16string& s) {
        W16((uint32_t)s.size());
        for (char16_t c : s) W16(c);
        return *this;
    }
    Wire& Then(const Wire& next) {
        b.insert(b.end(), next.b.begin(), next.b.end());
        return *this;
    }
};

// A client module's catalogue on a test channel of its own: registered
// once per process for that channel id (a channel's entries go in once),
// acquired while the object lives, with a loopback connection to the
// client's side when a test asks for one.
template <uint32_t Channel>
struct ModuleChannel {
    MsgChannel* channel = nullptr;
    explicit ModuleChannel(void (*registerModule)(uint32_t)) {
        static const bool once = (registerModule(Channel), true);
        (void)once;
        uint32_t largest = 0;
        channel = MsgChannelAcquire(Channel, 0, &largest);
    }
    ~ModuleChannel() { MsgChannelRelease(channel); }
    ModuleChannel(const ModuleChannel&) = delete;
    ModuleChannel& operator=(const ModuleChannel&) = delete;
};

}  // namespace charclitest
