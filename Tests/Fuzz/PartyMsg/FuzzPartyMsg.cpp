// Fuzz target of the party client's server messages, decoded on one channel
// from a reset party client each run. The first byte sets the piece length.
// Nothing in a stream may stop the process, and what the client keeps stays
// whole: the own party holds each member once, its players ahead of its
// henchmen, the own player first, and each invitation list holds a party
// once. Seeds in corpus/: an own party with members joining and leaving,
// listings and unlistings, and refused messages (bad flags, lists, members
// of another party, repeated joins and leaves).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {
constexpr uint32_t kChan = 0x38, kSelf = 5;
MsgChannel* Channel(uint32_t* largest) {
    static MsgChannel* c = [] {
        PyCliMsgRegister(kChan);
        return MsgChannelAcquire(kChan, 0, nullptr);
    }();
    MsgChannelRelease(MsgChannelAcquire(kChan, 0, largest));
    return c;
}

void CheckList(void (*enumerate)(Array<uint32_t>*)) {
    Array<uint32_t> parties;
    enumerate(&parties);
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < parties.count; ++i)
        if (!parties[i] || !seen.insert(parties[i]).second) abort();
}

void Check() {
    const uint32_t party = PyCliGetMyPartyId();
    std::set<std::pair<uint32_t, uint32_t>> seen;
    bool        agents = false;
    PyCliMember m;
    for (uint32_t i = 0; PyCliGetMember(party, i, &m); ++i) {
        if (!seen.insert({m.kind, m.id}).second || m.id == 0) abort();
        if (m.kind == PY_CLI_MEMBER_AGENT) agents = true;
        else if (agents) abort();
        if (i == 0 && (m.kind != PY_CLI_MEMBER_PLAYER || m.id != kSelf)) abort();
    }
    if (!party && PyCliIsLeader()) abort();
    CheckList(PyCliEnumInvitingParties);
    CheckList(PyCliEnumInvitedParties);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t    largest = 0;
    MsgChannel* c = Channel(&largest);
    PropBlock*  block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    PyCliReset();
    GameInputPlaceholderReset();
    PyCliTestSetLead(0, 0, 0);
    MsCliTestSetPlayerNumber(kSelf);
    const uint32_t       cut = data[0] % 32 + 1;
    std::vector<uint8_t> buffer(largest);
    MsgDecoder           d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    FuzzFeedDecoder(&d, data + 1, size - 1, [&] { return cut; }, [] { Check(); });
    PyCliReset();
    GameInputPlaceholderReset();
    PyCliTestSetLead(0, 0, 0);
    MsCliTestSetPlayerNumber(0);
    ExeSetContext(nullptr);
    PropDestroy(block);
    return 0;
}
