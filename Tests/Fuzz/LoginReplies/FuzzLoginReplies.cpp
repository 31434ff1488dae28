// Fuzz target of the client's handling of login-server replies: the
// decoded messages of both channels go to the real receive handlers, with
// one transaction of every kind waiting for its reply (serials 1 to 20), so
// every reply fills a payload as it would on a live link. The first byte
// picks the channel (bit 0); the rest is the message stream.
#include <cstdint>
#include <vector>

#include "Client/Net/GcApi.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcMsg.h"
#include "Client/Net/GcReq.h"
#include "Client/Net/GcTrans.h"
#include "Net/Msg/MsgChannel.h"
#include "Base/rtl/File.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string g_dir;
void RemoveScratch() {
    unlink((g_dir + "/Vy.dat").c_str());
    rmdir(g_dir.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = false;
    if (!registered) {
        // The login link keeps its chat-filter file in the data archive.
        char dir[] = "/tmp/fuzzloginreplies.XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        g_dir = dir;
        std::atexit(RemoveScratch);
        const std::string path = std::string(dir) + "/Vy.dat";
        const std::u16string wide(path.begin(), path.end());
        uint32_t error = 0;
        HArchive a = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
        if (!a) std::abort();
        FileSetDefaultArchive(a);
        GcAuthRegister();
        GcGameRegister();
        registered = true;
    }
    if (size < 1) return 0;
    const uint32_t channel = (data[0] & 1) ? GC_CHANNEL_GAME : GC_CHANNEL_LOGIN;
    GcTransResetForTest();
    GcApiResetForTest();
    GcGameResetForTest();
    GcReqQueueEveryKindForTest();
    uint32_t largest = 0;
    MsgChannel* c = MsgChannelAcquire(channel, 0, &largest);
    std::vector<uint8_t> buffer(largest), input(data + 1, data + size);
    MsgDecoder d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    d.reader.cursor = input.data();
    d.reader.end = input.data() + input.size();
    uint32_t why = 0;
    MsgDecoderRun(&d, nullptr, &why);
    MsgChannelRelease(c);
    GcTransResetForTest();
    return 0;
}
