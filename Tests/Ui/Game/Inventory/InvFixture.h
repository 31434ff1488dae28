// The inventory windows' test set-up: the controlled character (agent 5)
// with its inventory, an owner frame that records its children's
// notifications (with the first two words of the payloads a test names),
// stacks and bags made directly in the item client, gold, and key presses
// and button clicks as the controls receive them.
#pragma once
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Shell/PrTestStore.h"

namespace invtest {
// The item client's catalogue on the fixture's channel, once per process
// (an inline function's state is one for all sources), for the requests
// the loopback connection carries.
inline void RegisterItemMessages(uint32_t channel) {
    static const bool once = [channel] {
        ItemCliMsgRegister(channel);
        return true;
    }();
    (void)once;
}
}  // namespace invtest

namespace {

// The notifications an owner frame receives from its dialogs.
struct Heard {
    uint32_t  childId, code;
    uintptr_t wparam;
    uint32_t  words[2];
};
std::vector<Heard> g_heard;
// childId * 256 + code of the notifications whose payload words are copied.
std::set<uint32_t> g_heardWords;
uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        Heard h{n->childId, n->code, n->wparam, {0, 0}};
        if (g_heardWords.count(n->childId * 256 + n->code) && n->wparam)
            std::memcpy(h.words, reinterpret_cast<const void*>(n->wparam), sizeof h.words);
        g_heard.push_back(h);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class InvFixture : public CharCliStores {
protected:
    prtest::ScratchArchive archive;
    ItemCliInventory* inv = nullptr;
    FrameId           owner = 0;
    void SetUp() override {
        invtest::RegisterItemMessages(kChan);
        CharCliStores::SetUp();
        ItemCliBindTextSystem();
        ASSERT_NE(AddControlled(5), nullptr);
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        ItemCliGet();
        inv = ItemCliInvCreate(5, 0);
        ASSERT_EQ(ItemCliGetInventoryAgent(), 5u);
        owner = FrameCreate(root_, 0, 40, OwnerProc, 0, nullptr);
        g_heard.clear();
    }
    void TearDown() override {
        if (FrameIsValid(owner)) FrameDestroy(owner);
        ItemCliInvRemove(5);
        MsCliTestSetPlayerNumber(0);
        g_heard.clear();
        g_heardWords.clear();
        CharCliStores::TearDown();
    }
    void Gold(uint32_t carried, uint32_t stored) {
        ItemCliInvAddGold(inv, int32_t(carried - uint32_t(inv->gold)));
        ItemCliInvAddStorageGold(inv, int32_t(stored - uint32_t(inv->storageGold)));
    }
    // A carried bag (kind 1) at the index with the server's bag id.
    ItemClient::CBag* Bag(uint32_t index, uint32_t bagId, uint32_t slots) {
        if (ItemClient::CBag* b = ItemCliBagFindByServerId(bagId)) return b;
        ItemClient::CBag* bag = ItemCliBagNew();
        ItemCliBagInit(bag, 1, index, bagId, slots, nullptr);
        EXPECT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
        return bag;
    }
    // An item of the type and quantity, in bag 0 (id 100, 20 slots) at
    // slot item % 20 unless told otherwise.
    void Item(uint32_t item, uint32_t type, uint32_t quantity, ItemClient::CBag* bag = nullptr, int32_t slot = -1) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, 1, type, 0, 0, 1, 0, 0, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, quantity, u"Item", {});
        if (!bag) bag = Bag(0, 100, 20);
        ASSERT_EQ(ItemCliInvPutItem(inv, it, bag, slot < 0 ? item % 20 : uint32_t(slot)), nullptr);
    }
    // A stack of `quantity` in bag 0.
    void Stack(uint32_t item, uint32_t quantity) { Item(item, 11, quantity); }
    void Requantify(uint32_t item, uint32_t quantity) {
        ItemClient::CItem* it = ItemCliFindItem(item);
        ItemCliItemSetName(it, 0, quantity, u"Stack", {});
        ItemCliItemNotifyChanged(it);
    }
    static void Press(FrameId button) {
        ASSERT_TRUE(FrameIsValid(button));
        FrameSendMessage(button, CTL_BTN_ACTIVATE, 0, 0);
    }
    // Replaces the box's text key by key (or adds to it).
    static void Type(FrameId box, const std::u16string& text, bool replace = true) {
        if (replace) CtlEditSetSelection(box, 0, CtlEditGetTextLength(box));
        else CtlEditSetSelection(box, CtlEditGetTextLength(box), CtlEditGetTextLength(box));
        for (char16_t ch : text) {
            const uint32_t rec[3] = {ch, 0, 0};
            FrameDispatch(box, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
        }
    }
    static std::u16string Text(FrameId box) {
        char16_t buf[32] = {};
        CtlEditGetText(box, 32, buf);
        return buf;
    }
    // The codes of the dialogs' own notifications (6 and up).
    static const Heard& Last(uint32_t childId, uint32_t code) {
        static const Heard none{};
        for (size_t i = g_heard.size(); i-- > 0;)
            if (g_heard[i].childId == childId && g_heard[i].code == code) return g_heard[i];
        return none;
    }
    std::vector<uint32_t> Codes(uint32_t childId) const {
        std::vector<uint32_t> c;
        for (const Heard& h : g_heard)
            if (h.childId == childId && h.code >= 6) c.push_back(h.code);
        return c;
    }
};

}  // namespace
