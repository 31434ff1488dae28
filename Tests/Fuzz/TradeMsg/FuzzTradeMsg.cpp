// Fuzz target of the trade client's server messages, decoded on one channel
// into a fresh item client context each run, with some items known. The
// first byte sets the piece length. Nothing in a stream may stop the
// process, and the offers stay within their bounds: at most seven items
// each, none twice, every partner item one the item client knows. Seeds in
// corpus/: a whole trade (opening, partner items, submit, withdrawal,
// status, lock, carried out), one ended by the server, and refused
// messages (a second opening, unknown items, answers without a request).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ItemCli.h"
#include "Client/State/TradeCli.h"
#include "Engine/Frame/FrSystem.h"
#include "Net/Msg/MsgChannel.h"
#include "Tests/Fuzz/FuzzFeed.h"

namespace {
constexpr uint32_t kChan = 0x36;
MsgChannel* Channel(uint32_t* largest) {
    static MsgChannel* c = [] {
        TradeCliMsgRegister(kChan);
        TradeCliSetNotify([](uint32_t, const void*, uint32_t) {});
        return MsgChannelAcquire(kChan, 0, nullptr);
    }();
    MsgChannelRelease(MsgChannelAcquire(kChan, 0, largest));
    return c;
}

void Check(bool partner) {
    uint32_t                     count = 0;
    const TradeCliOfferItemPair* items = nullptr;
    if (partner) TradeCliGetPartnerOffer(nullptr, &count, &items);
    else TradeCliGetOwnOffer(nullptr, &count, &items);
    if (count > TRADECLI_OFFER_ITEMS) abort();
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
        if (!seen.insert(items[i].item).second) abort();
        if (partner && !ItemCliItemExists(items[i].item)) abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t    largest = 0;
    MsgChannel* c = Channel(&largest);
    PropBlock*  block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    ItemCliGet();
    for (uint32_t item = 1; item <= 9; ++item) {
        bool existed = false;
        ItemCliItemSetInfo(item, 0, 1, 0, 0, 0, 0, 0, 0, &existed);
    }
    TradeCliReset();
    const uint32_t       cut = data[0] % 32 + 1;
    std::vector<uint8_t> buffer(largest);
    MsgDecoder           d;
    MsgDecoderInit(&d, c, buffer.data(), largest);
    FuzzFeedDecoder(&d, data + 1, size - 1, [&] { return cut; }, [] {
        Check(false);
        Check(true);
    });
    TradeCliReset();
    ExeSetContext(nullptr);
    PropDestroy(block);
    return 0;
}
