// Fuzz target of the item and account clients' server messages, decoded on
// one channel together with the agent world's into fresh contexts each run,
// with the real text system bound. The first byte sets the piece length.
// Nothing in a stream may stop the process. Seeds in corpus/: an item
// session (inventory, bags, items, moves, gold, weapon sets) and an account
// session (features, unlocks, staged and committed upgrades); and corrupted
// copies of them.
#include <cstdint>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Client/State/AcctCli.h"
#include "Client/State/ItemCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/ClientStateBind.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {
constexpr uint32_t kChan = 0x34;
MsgChannel* Channel(uint32_t* largest) {
    static MsgChannel* c = [] {
        AgMsgRegister(kChan);
        ItemCliMsgRegister(kChan);
        AcctCliMsgRegister(kChan);
        ItemCliBindTextSystem();
        return MsgChannelAcquire(kChan, 0, nullptr);
    }();
    MsgChannelRelease(MsgChannelAcquire(kChan, 0, largest));
    return c;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t largest = 0;
    MsgChannel* c = Channel(&largest);
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    ItemCliGet();
    AcctCliGet();
    float map[4] = {-20000, -20000, 20000, 20000};
    AgSetMapBounds(map);
    FrameRootCreate();
    const uint32_t cut = data[0] % 32 + 1;
    std::vector<uint8_t> buffer(largest);
    MsgDecoder d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    FuzzFeedDecoder(&d, data + 1, size - 1, [&] { return cut; }, [] {});
    AgRemoveAllAgents(1);
    FrameRootDestroy();
    FrameReleaseDeadIds();
    ExeSetContext(nullptr);
    PropDestroy(block);
    return 0;
}
