// Fuzz target of the agent world's server messages: the stream is decoded on
// the game channel into a fresh world, cut into pieces with frames of the
// client clock between them. The first byte sets the piece length and the
// frame time. Nothing in a stream may stop the process.
// Seeds in corpus/: a session that sets the clocks, adds agents, moves,
// turns, places and removes them, and the same with every field corrupted.
#include <cstdint>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {

void Listener(const AgEvent&) {}
void Create(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = Listener;
    *record = 1;
}

MsgChannel* Channel(uint32_t* largest) {
    static MsgChannel* c = [] {
        AgMsgRegister(0);
        return MsgChannelAcquire(0, 0, nullptr);
    }();
    MsgChannelRelease(MsgChannelAcquire(0, 0, largest));
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t largest = 0;
    MsgChannel* c = Channel(&largest);
    PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
    AgRegisterClient(AG_CLIENT_CHARACTER, Create);
    AgRegisterClient(AG_CLIENT_ITEM, Create);
    float map[4] = {-20000, -20000, 20000, 20000};
    AgSetMapBounds(map);
    const uint32_t cut = data[0] % 16 + 1, frame = data[0] / 16 * 7;
    std::vector<uint8_t> buffer(largest);
    MsgDecoder d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    FuzzFeedDecoder(&d, data + 1, size - 1, [&] { return cut; }, [&] {
        if (frame) AgWorldAdvance((int32_t)frame);
    });
    AgRemoveAllAgents(1);
    AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
    PropSetSlot(AG_WORLD_SLOT, nullptr);
    return 0;
}
