// Fuzz target of the client's decoding of login-server traffic: every
// server-to-client message of the login channel and of the login share of the
// game channel. The first byte picks the channel (bit 0) and how the rest is
// cut into pieces. Each decoded record is encoded again with the server's
// table; decoding those bytes once more gives exactly the same bytes.
// Seeds in corpus/: a hello, a login reply sequence (17, 7, 27), a district
// group, basket prices, a chat-filter chunk, game pings and a limit exceeded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Client/Net/GcMsg.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Client/Net/GcMsgSenderSize.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {

std::vector<uint8_t>* g_out;
uint32_t g_channel;

void Append(void* user, const void* data, uint32_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(user);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

int Handler(const void* record, void*) {
    uint32_t code;
    std::memcpy(&code, record, 4);
    const GcMsgTable t = g_channel == GC_CHANNEL_LOGIN ? GcMsgLoginRecv() : GcMsgGameRecv();
    const MsgSendEntry* e = GcMsgFind(t, code);
    ASSERT(e != nullptr);
    const MsgOut out{g_out, Append};
    MsgEncodeRecord(e, GcMsgSenderSize(*e), record, &out);
    return 1;
}

MsgHandler HandlerFor(uint32_t, uint32_t) { return Handler; }

int Run(MsgChannel* c, const uint8_t* data, size_t size, uint32_t cut, std::vector<uint8_t>* out, bool* whole) {
    uint32_t largest = 0;
    MsgChannelRelease(MsgChannelAcquire(MsgChannelId(c), 0, &largest));
    std::vector<uint8_t> buffer(largest);
    MsgDecoder d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    g_out = out;
    uint32_t piece = 1;
    const int ok = FuzzFeedDecoder(&d, data, size, [&] {
        const uint32_t n = piece;
        piece = piece % cut + 1;
        return n;
    }, [] {});
    *whole = ok && d.entry == nullptr;
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = false;
    if (!registered) {
        GcMsgRegister(HandlerFor);
        registered = true;
    }
    if (size < 1) return 0;
    g_channel = (data[0] & 1) ? GC_CHANNEL_GAME : GC_CHANNEL_LOGIN;
    const uint32_t cut = (data[0] >> 1) % 7 + 1;
    MsgChannel* c = MsgChannelAcquire(g_channel, 0, nullptr);
    std::vector<uint8_t> first, again;
    bool whole = false;
    Run(c, data + 1, size - 1, cut, &first, &whole);
    ASSERT(first.size() <= size - 1);
    const int ok = Run(c, first.data(), first.size(), 1000, &again, &whole);
    ASSERT(ok == 1 && whole);
    ASSERT(again == first);
    MsgChannelRelease(c);
    return 0;
}
