// Fuzz target of a message connection's input stage: control messages before
// the key agreement, then deciphered messages, fed in pieces whose lengths
// the first input byte chooses. Whatever arrives, the connection either
// takes it or refuses it, and a refusal is final.
// Seeds in corpus/: control message 1 (alone, cut short, with messages
// behind it), control message 2 with a status, bad lengths and types, and
// the inputs libFuzzer's merge kept after fuzzing runs (found-*).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"

namespace {

constexpr uint32_t kChannel = 0xF1;
const uint32_t kPing[] = {1, MsgField(MSG_FIELD_U32, 0)};
const uint32_t kText[] = {2, MsgField(MSG_FIELD_STRING, 16, 1), MsgField(MSG_FIELD_COUNT, 8), MsgField(MSG_FIELD_VAR, 0)};

int Handler(const void*, void*) { return 1; }
int Owner(void*, uint32_t) { return 1; }
void Discard(void*, const void*, uint32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        const MsgSendEntry send[] = {{kPing, 2}};
        const MsgRecvEntry recv[] = {{kPing, 2, Handler}, {kText, 4, Handler}};
        MsgChannelRegister(kChannel, 0, send, 1, recv, 2);
        return true;
    }();
    (void)registered;
    if (size < 1) return 0;
    const uint32_t cut = data[0] % 9 + 1;
    ++data;
    --size;
    uint32_t paramSize;
    const void* params = MsgGetDhParams(&paramSize);
    const uint8_t key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    MsgConn* conn = MsgConnCreate(nullptr, kChannel, Owner, paramSize, params, 20, key);
    ASSERT(conn != nullptr);
    MsgConnSetRawOutput(conn, Discard, nullptr);
    size_t at = 0;
    uint32_t piece = 1;
    bool refused = false;
    while (at < size) {
        const size_t n = piece < size - at ? piece : size - at;
        std::vector<uint8_t> copy(data + at, data + at + n);
        const int ok = MsgConnFeed(conn, copy.data(), uint32_t(copy.size()), nullptr);
        if (refused) ASSERT(!ok && !MsgConnIsReceiving(conn));
        if (!ok) refused = true;
        at += n;
        piece = piece % cut + 1;
    }
    if (MsgConnGetState(conn) == MSG_CONN_ESTABLISHED) {
        const uint32_t rec[] = {1, 7};
        MsgConnSend(conn, 8, rec);
        MsgConnFlush(conn);
    }
    MsgConnDestroy(conn, 0, 0);
    return 0;
}
