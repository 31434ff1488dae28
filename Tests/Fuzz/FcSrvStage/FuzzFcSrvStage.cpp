// The file-server message stage: server bytes fed to the current server in
// pieces whose sizes come from the input's first byte, until the stage
// refuses them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Client/Net/FcSrv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static uint32_t now = 0;
    FcSrvCalls c{};
    c.now = [] { return now += 7; };
    c.send = [](FcServer*, const void*, uint32_t) { return 1; };
    c.fileReceived = [](uint32_t, uint32_t, uint32_t, uint32_t, void* p) {
        MemFree(p);
        return 1;
    };
    FcSrvSetCalls(c);
    FcServer s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    new (&s.link) HashLink();
    new (&s.allLink) ListLink();
    new (&s.groupLink) ListLink();
    FcSrvConnected(&s, 1);
    FcSrvSetCurrent(&s);
    size_t piece = 1 + data[0] * 13u;
    std::vector<uint8_t> pending;
    for (size_t at = 1; at < size;) {
        size_t n = piece < size - at ? piece : size - at;
        pending.insert(pending.end(), data + at, data + at + n);
        at += n;
        uint32_t used = 0;
        if (!FcSrvReceive(&s, pending.data(), (uint32_t)pending.size(), &used)) break;
        pending.erase(pending.begin(), pending.begin() + used);
        FcSrvCheckIdle(&s);
    }
    FcSrvConnLost(&s);
    return 0;
}
