// Fuzz target of the character client's server messages, decoded on one
// channel together with the agent world's (so that messages about agents
// find some) into a fresh context each run, with the real text system bound.
// The first byte sets the piece length. Nothing in a stream may stop the
// process. Seeds in CharCliMsg/corpus/: a session with coded strings, the
// current character, players, NPC definitions and agent records, and
// corrupted copies of it; CharCliStoreMsg/corpus/ (the same target): a
// session of the stores' messages (pools, pets, buffs, professions, scores,
// attributes, skill bars), and quest-*: quests, markers, missions, the
// explored map, dialogs, lists, stats, titles and the observer focus, and
// hero-value-*: heroes, agent value and pool events, equipment slots, and
// view-*: the messages that only reach the agent views or the sounds.
#include <cstdint>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/CharCliTextBinding.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {
constexpr uint32_t kChan = 0x30;
MsgChannel* Channel(uint32_t* largest) {
    static MsgChannel* c = [] {
        AgMsgRegister(kChan);
        CharCliMsgRegister(kChan);
        CharCliBindTextSystem();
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
    CharCliGet();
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
