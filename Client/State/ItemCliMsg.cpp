// The item client's share of the game channel: the player's item requests
// (client messages 107 to 140, each checked against the item state first)
// and the server's item messages 312 to 369. A server message that names an
// item, bag or inventory we do not have, or carries values the records
// cannot take, is logged with its code and dropped; the client goes on.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/ItemCli.h"
#include "Client/State/ItemCliViewHooks.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

using ItemClient::CBag;
using ItemClient::CItem;

namespace {

// Connects the item records to the network channel. Each message has a descriptor array with its
// code and field types, and two tables tie these arrays to the channel, the receiving one also to
// a handler. Outgoing functions check their arguments, then hand one 32-bit word per field to
// Send; they do not move items or bags themselves, as that happens when server messages arrive.
// Incoming records pass through Handle, which reads the code, runs the handler on the remaining
// fields and logs the reason text it returns. Handlers look up the records they need, then call
// the context's operations, which broadcast the changes.
constexpr uint32_t I32 = MsgField(MSG_FIELD_SMALL, 4);
constexpr uint32_t I16 = MsgField(MSG_FIELD_SMALL, 2);
constexpr uint32_t I8 = MsgField(MSG_FIELD_SMALL, 1);
constexpr uint32_t T(uint32_t n) { return MsgField(MSG_FIELD_STRING, n, 1); }
// A list takes two descriptor words, a count and a variable part, but is read back with a single
// Rd::L call.
#define LIST(n) MsgField(MSG_FIELD_COUNT, n, 2), MsgField(MSG_FIELD_VAR, 0)

// Shared by all requests and null until ItemCliSetConnection is called. With no connection, Send
// drops the request without a log line.
MsgConn* s_conn = nullptr;

// ------------------------------------------------------------ requests

const uint32_t kC107[] = {107, I32};
const uint32_t kC108[] = {108, I32, I32, I32};
const uint32_t kC109[] = {109, I32, I32, I32, I32};
const uint32_t kC111[] = {111, I32};
const uint32_t kC112[] = {112, I32, I32, I32, I32, I32, I32};
const uint32_t kC113[] = {113, I32, I32};
const uint32_t kC114[] = {114, I32, I32};
const uint32_t kC115[] = {115, I32, I32};
const uint32_t kC118[] = {118, I32};
const uint32_t kC120[] = {120, I32, I32, I32};
const uint32_t kC121[] = {121, I32};
const uint32_t kC122[] = {122, I32, I32};
const uint32_t kC123[] = {123, I32, I32, I32, I32};
const uint32_t kC125[] = {125, I32, I32, I32};
const uint32_t kC126[] = {126};
const uint32_t kC127[] = {127};
const uint32_t kC128[] = {128};
const uint32_t kC129[] = {129, I32};
const uint32_t kC130[] = {130, I32, I32};
const uint32_t kC131[] = {131, I32, I32, I32};
const uint32_t kC132[] = {132, I32};
const uint32_t kC133[] = {133, I32, I32, I32};
const uint32_t kC134[] = {134, I32, I32};
const uint32_t kC135[] = {135};
const uint32_t kC136[] = {136};
const uint32_t kC138[] = {138, I32, I32};
const uint32_t kC139[] = {139, I32};
// The three I16 fields are still passed to Send as full 32-bit words. The descriptor gives the
// field types, while the record always has one word per entry, here ten with the code.
const uint32_t kC140[] = {140, I32, I32, I32, I16, I16, I16, I32, I32, I32};

#define S(code) {kC##code, (uint32_t)(sizeof(kC##code) / 4)}
// Each entry pairs a descriptor with its length in words, taken from the array itself, so adding a
// field to a descriptor needs no change here.
const MsgSendEntry kSend[] = {S(107), S(108), S(109), S(111), S(112), S(113), S(114), S(115), S(118),
                              S(120), S(121), S(122), S(123), S(125), S(126), S(127), S(128), S(129),
                              S(130), S(131), S(132), S(133), S(134), S(135), S(136), S(138), S(139), S(140)};
#undef S

void Send(std::initializer_list<uint32_t> words) {
    if (!s_conn) return;
    std::vector<uint32_t> r(words);
    // The size is given in bytes, so a request of three words passes 12. The number and order of
    // the words must match the descriptor of the code in the first word.
    MsgConnSend(s_conn, (uint32_t)(r.size() * 4), r.data());
}

// Requests name items by id, and an id without a record is a mistake of the calling code, so it is
// asserted rather than reported.
void Known(uint32_t item) { ASSERT(ItemCliFindItem(item) != nullptr); }

ItemCliInventory* Controlled() {
    ItemCliInventory* inv = ItemCliGet()->controlled;
    ASSERT(inv != nullptr);
    return inv;
}

ItemCliInventory* AgentInventory(AgentId agent) {
    ItemCliInventory* inv = ItemCliFindInventory(agent);
    ASSERT(inv != nullptr);
    return inv;
}

// Bag index -1 or 21: no bag (id 0). Another index: its bag, or null.
bool BagIdAt(ItemCliInventory* inv, int32_t index, uint32_t* id) {
    if (index == -1 || index == (int32_t)ITEMCLI_BAG_NONE) {
        *id = 0;
        return true;
    }
    // The range is tested before the array is read. On false, *id is left unset, so callers must
    // either give up or supply a value.
    if (index < 0 || index >= (int32_t)ITEMCLI_BAG_COUNT || !inv->bags[index]) return false;
    *id = inv->bags[index]->serverId;
    return true;
}

// Shared by the move (120) and split (123) requests; a null quantity means the whole stack.
// Returns 1 when a request was handed to Send and 0 when there was nothing sensible to send. The
// return value says nothing about the server's answer.
int MoveOrSplit(uint32_t item, const uint32_t* quantity, int32_t bagIndex, uint32_t slot) {
    ItemCliInventory* inv = Controlled();
    // Index -1 means the first carried bag with room. The slot is passed on as given, so it is not
    // chosen here.
    if (bagIndex == -1) {
        bagIndex = (int32_t)ItemCliInvFindCarriedBag(inv);
        if (bagIndex == (int32_t)ITEMCLI_BAG_NONE) return 0;
    }
    if (bagIndex < 0 || bagIndex >= (int32_t)ITEMCLI_BAG_COUNT) return 0;
    CBag* bag = inv->bags[bagIndex];
    if (!bag) return 0;
    CItem* it = ItemCliMustItem(item);
    // A request to move an item to where it already lies is dropped before it reaches the server.
    if (it->holdingBag == bag && it->slot == slot) return 0;
    // A split may take the whole stack but not more: from a stack of 3, a quantity of 5 is
    // refused.
    if (quantity && *quantity > it->quantity) return 0;
    if (quantity)
        Send({123, item, *quantity, bag->serverId, slot});
    else
        Send({120, item, bag->serverId, slot});
    return 1;
}

}  // namespace

void ItemCliSetConnection(MsgConn* connection) { s_conn = connection; }

void ItemCliSendMsg107(uint32_t item) {
    Known(item);
    Send({107, item});
}
void ItemCliSendMsg108(uint32_t a, uint32_t b, uint32_t word) {
    Known(a);
    Known(b);
    Send({108, a, b, word});
}
int ItemCliSendMoveItem(uint32_t item, uint32_t action, int32_t bagIndex, uint32_t slot) {
    Known(item);
    ASSERT(action <= 17);
    uint32_t bagId;
    // A missing bag cancels the request, while index -1 or 21 is sent as bag id 0.
    if (!BagIdAt(Controlled(), bagIndex, &bagId)) return 0;
    Send({109, item, action, bagId, slot});
    return 1;
}
void ItemCliSendDestroyItem(uint32_t item) {
    Known(item);
    Send({111, item});
}
void ItemCliSendMsg112(uint32_t item, uint32_t count, const uint32_t* items) {
    Known(item);
    ASSERT(count >= 1 && count <= 4);
    // The message has room for exactly four items, so unused places are sent as 0. The count must
    // be checked first, because it bounds the writes into this array.
    uint32_t slots[4] = {};
    for (uint32_t i = 0; i < count; ++i) {
        Known(items[i]);
        slots[i] = items[i];
    }
    Send({112, item, count, slots[0], slots[1], slots[2], slots[3]});
}
void ItemCliSendEquipBag(uint32_t bagItem, uint32_t slot) {
    CItem* it = ItemCliMustItem(bagItem);
    // Only an item of type 3 that does not form a bag yet may be sent. ItemCliSendMsg131 demands
    // the opposite, an item that already forms one.
    ASSERT(it->info.type == 3 && it->providedBag == nullptr);
    // The message counts slots from 1, so slot 0 is sent as 1. Request 131 does the same.
    Send({113, bagItem, slot + 1});
}
void ItemCliSendMsg114(uint32_t a, uint32_t b) {
    Known(a);
    Known(b);
    Send({114, a, b});
}
void ItemCliSendSkillTomeChoice(uint32_t tome, uint32_t value) {
    Known(tome);
    Send({115, tome, value});
}
void ItemCliSendMsg118(uint32_t item) {
    Known(item);
    Send({118, item});
}
int ItemCliSendMoveToBag(uint32_t item, int32_t bagIndex, uint32_t slot) {
    return MoveOrSplit(item, nullptr, bagIndex, slot);
}
int ItemCliSendSplitToBag(uint32_t item, uint32_t quantity, int32_t bagIndex, uint32_t slot) {
    return MoveOrSplit(item, &quantity, bagIndex, slot);
}
void ItemCliSendMsg121(int32_t bagIndex) {
    if (bagIndex != 6) return;
    ItemCliInventory* inv = Controlled();
    // Sends the server's id of the bag, not the index, and sends nothing if no bag is there.
    if (inv->bags[6]) Send({121, inv->bags[6]->serverId});
}
void ItemCliSendMsg122(int32_t bagIndex, int32_t word) {
    if (bagIndex < 0 || word < 0) return;
    ItemCliInventory* inv = Controlled();
    if (bagIndex >= (int32_t)ITEMCLI_BAG_COUNT || !inv->bags[bagIndex]) return;
    // Sends the bag index itself, whereas most bag requests here send the server's bag id. The bag
    // must still exist for the request to go out.
    Send({122, (uint32_t)bagIndex, (uint32_t)word});
}
void ItemCliSendMsg125(uint32_t a, AgentId agent, uint32_t b) {
    ASSERT(agent && a && b);
    AgentInventory(agent);
    Known(a);
    Known(b);
    Send({125, agent, a, b});
}
void ItemCliSendSalvageConfirm() { Send({126}); }
void ItemCliSendMsg127() { Send({127}); }
void ItemCliSendSalvageEnd() { Send({128}); }
void ItemCliSendMsg129(uint32_t word) { Send({129, word}); }
void ItemCliSendChangeGold(uint32_t carried, uint32_t storage) { Send({130, carried, storage}); }
void ItemCliSendMsg131(uint32_t bagItem, int32_t bagIndex, uint32_t slot) {
    CItem* it = ItemCliMustItem(bagItem);
    ASSERT(it->info.type == 3 && it->providedBag != nullptr);
    ItemCliInventory* inv = Controlled();
    uint32_t bagId = 0;
    // A missing bag is sent as id 0 here, the same as no bag, instead of cancelling the request as
    // ItemCliSendMoveItem does.
    if (!BagIdAt(inv, bagIndex, &bagId)) bagId = 0;
    Send({131, bagItem, bagId, slot + 1});
}
void ItemCliSendMsg132(uint32_t item) {
    ASSERT(item != 0);
    Known(item);
    Send({132, item});
}
void ItemCliSendUpgrade(uint32_t item, uint32_t slot, uint32_t value) {
    Known(item);
    ASSERT(slot <= 3);
    Send({133, item, slot, value});
}
void ItemCliSendMsg134(AgentId agent, uint32_t item) {
    ASSERT(agent != 0 && item != 0);
    AgentInventory(agent);
    Known(item);
    Send({134, agent, item});
}
void ItemCliSendMsg135() { Send({135}); }
void ItemCliSendMsg136() { Send({136}); }
void ItemCliSendSlotColor(uint32_t slot, uint32_t color) {
    // Slots run from 0 to 8 and colours from 0 to 13, both ends included.
    ASSERT(slot <= 8 && color <= 13);
    Send({138, slot, color});
}
void ItemCliEquipSetRequest(ItemCliInventory* inv) {
    // The record is created with the first request and kept for later ones. The inventory owns it,
    // and it is freed together with the inventory.
    if (!inv->equipSet) {
        inv->equipSet = new ItemCliEquipSet;
        std::memset(inv->equipSet, 0, sizeof(*inv->equipSet));
    }
    // The mark goes down before the request is sent and comes up again in ItemCliInvEquipSetReady,
    // so readers can tell an answer still under way from one that has arrived.
    inv->equipSet->ready = 0;
    Send({139, inv->agent});
}
void ItemCliAgentRequestEquipSet(AgentId agent) { ItemCliEquipSetRequest(AgentInventory(agent)); }
void ItemCliSendCreateEquipment(AgentId agent, uint32_t pvpItem, uint32_t count, const uint32_t* upgrades,
                                uint32_t color, uint32_t slot, uint32_t word) {
    AgentInventory(agent);
    ASSERT(count <= 3 && pvpItem < ITEMCLI_PVP_ITEM_COUNT && slot <= 9);
    // Unused upgrade places are sent as 0. The limit of three on count, asserted above, also
    // bounds the writes into this array.
    uint32_t u[3] = {};
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(upgrades[i] < ITEMCLI_PVP_UPGRADE_COUNT);
        u[i] = upgrades[i];
    }
    Send({140, agent, pvpItem, count, u[0], u[1], u[2], color, slot, word});
}

// ------------------------------------------------------------ server messages

namespace {

using Why = const char*;

// Reads the unpacked record field by field.
using Rd = chcli::Rd;

template <class P>
void Broadcast(uint32_t code, const P& payload) {
    FrameBroadcast(code, reinterpret_cast<uintptr_t>(&payload), 0);
}
void BroadcastNone(uint32_t code) { FrameBroadcast(code, 0, 0); }

// These macros declare the variable and return from the handler if the record is missing. Each
// expands to two statements, so none may stand as the body of an if without braces. Their order in
// a handler decides which reason is logged.
#define NEED_ITEM(var, id) \
    CItem* var = ItemCliFindItem(id); \
    if (!var) return "unknown item"
#define NEED_BAG(var, id) \
    CBag* var = ItemCliBagFindByServerId(id); \
    if (!var) return "unknown bag"
#define NEED_INV(var, agent) \
    ItemCliInventory* var = ItemCliFindInventory(agent); \
    if (!var) return "agent has no inventory"

Why Assign312(Rd& r) {
    uint32_t id = r.U(), agent = r.U(), bits = r.U();
    NEED_ITEM(it, id);
    // An item is complete once its name has been set, so an assignment that comes before the name
    // is refused.
    if (!(it->clientFlags & ITEMCLI_CF_COMPLETE)) return "item not complete";
    float seconds;
    // The duration travels as the raw bits of a float. Copying the bytes reads them without
    // breaking the aliasing rules.
    std::memcpy(&seconds, &bits, 4);
    // The test for finite values is needed because a NaN passes both comparisons. A value of 2.5
    // seconds then becomes 2500 milliseconds.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 4.0e6f) return "assignment time out of range";
    if (it->clientFlags & ITEMCLI_CF_ASSIGNED) ItemCliAssignRelease(it);
    it->clientFlags |= ITEMCLI_CF_ASSIGNED;
    ItemCliAssignItem(it, agent, (uint32_t)std::lround(seconds * 1000.0f));
    return nullptr;
}

Why Note313(Rd& r) {
    const uint32_t p[1] = {r.U()};
    Broadcast(0x100000f0, p);
    return nullptr;
}

Why Note314(Rd& r) {
    // Braced initialisers are evaluated from left to right, so the fields land in the payload in
    // message order. Function call arguments would give no such guarantee.
    const uint32_t p[2] = {r.U(), r.U()};
    Broadcast(0x100000f1, p);
    return nullptr;
}

Why Book315(Rd& r) {
    uint32_t book = r.U(), column = r.U();
    ItemCliBookTexts t;
    // All four texts are read before the book id is judged, and t is stored only if the id is
    // accepted.
    for (auto& s : t.text) s = r.S(8);
    if (book > ITEMCLI_MAX_BOOK_ID) return "book id above the table bound";
    ItemCliContext* c = ItemCliGet();
    // Books and their columns are created as they are named. Column 3 of an empty book makes four
    // columns, of which 0 to 2 stay empty. The id limit keeps a wild book number from growing the
    // table without end.
    if (book >= c->books.size()) c->books.resize(book + 1);
    if (column >= c->books[book].size()) c->books[book].resize(column + 1);
    c->books[book][column] = t;
    return nullptr;
}

Why Quantity316(Rd& r) {
    uint32_t id = r.U(), quantity = r.U();
    NEED_ITEM(it, id);
    if (!(it->clientFlags & ITEMCLI_CF_COMPLETE)) return "item not complete";
    it->quantity = (uint16_t)quantity;
    ItemCliComposeArgs a{reinterpret_cast<const ItemCliText16*>(it->nameData.c_str()),
                         it->quantity, it->info.type, 0, 255, it->info.itemFlags, it->info.word32, it->composerWord,
                         (uint32_t)it->modifiers.size(), it->modifiers.data()};
    const ItemCliText16 *first = nullptr, *name = nullptr;
    // Runs only the first of the two passes in ItemCliItemRecompose, which renews descWith and
    // name. The text in descWithout is not touched.
    ItemCliCompose(a, &first, nullptr, &name);
    auto copy = [](std::u16string* to, const ItemCliText16* t) {
        to->clear();
        if (t)
            for (; *t; ++t) to->push_back((char16_t)*t);
    };
    copy(&it->descWith, first);
    copy(&it->name, name);
    ItemCliItemNotifyChanged(it);
    return nullptr;
}

Why Custom317(Rd& r) {
    uint32_t id = r.U();
    std::u16string text = r.S(32);
    NEED_ITEM(it, id);
    // An empty text removes the customisation, so the flag follows the text.
    it->customized = !text.empty();
    it->customText = text;
    ItemCliItemNotifyChanged(it);
    return nullptr;
}

Why File318(Rd& r) {
    uint32_t id = r.U(), file = r.U();
    // The item needs no record here. Its id is only kept for the note sent when the files are
    // done.
    ItemCliFilesAdd(id, 1, &file);
    return nullptr;
}

Why Note319(Rd& r) {
    uint32_t kind = r.U(), value = r.U();
    // Other kinds are read and accepted without effect.
    if (kind == 3) {
        const uint32_t p[2] = {0, value};
        Broadcast(0x100000e7, p);
    }
    return nullptr;
}

Why Ignore(Rd&) { return nullptr; }

// Messages the catalogue declares without fields or a handler: taken off
// the link and dropped with a log line, so that a server sending one does
// not end the game link.
Why NoHandler(Rd&) { return "the message has no handler"; }

Why Put321(Rd& r) {
    uint32_t agent = r.U(), id = r.U(), bagId = r.U(), slot = r.U();
    NEED_ITEM(it, id);
    NEED_BAG(bag, bagId);
    NEED_INV(inv, agent);
    if (Why why = ItemCliInvPutItem(inv, it, bag, slot)) return why;
    // Flag 4 marks items whose files come from a manifest. ItemCliItemSetInfo skips their plain
    // file, and the manifest is requested only once the item has really been placed.
    if (it->info.itemFlags & 4) ItemCliGet()->files.RequestManifestFiles(it->info.fileId);
    return nullptr;
}

Why Bag322(Rd& r) {
    uint32_t agent = r.U(), kind = r.U(), index = r.U(), bagId = r.U(), slots = r.U(), id = r.U();
    NEED_INV(inv, agent);
    // Kinds 1 and 4 use the index from the message, while kind 3 always goes to 6 and kind 5 to 5.
    // Other kinds get 21, which is no bag slot. Kind 3 with index 9 therefore still ends up at 6.
    uint32_t bagIndex = kind == 1 || kind == 4 ? index : kind == 3 ? 6 : kind == 5 ? 5 : (uint32_t)ITEMCLI_BAG_NONE;
    if (bagIndex > ITEMCLI_BAG_NONE) return "bag index above 21";
    // A place held by a bag with the same server id is not taken, as the message then replaces
    // that bag. The test comes before the old bag is freed, so a refused message leaves it in
    // place.
    if (kind == ITEMCLI_BAG_KIND_EQUIPMENT ? inv->equipment != nullptr && inv->equipment->serverId != bagId
                                           : bagIndex < ITEMCLI_BAG_COUNT && inv->bags[bagIndex] &&
                                                 inv->bags[bagIndex]->serverId != bagId)
        return "the inventory's bag slot is taken";
    if (CBag* old = ItemCliBagFindByServerId(bagId)) ItemCliBagFree(old);
    // The item is optional. If the id has no record, the bag is created without an item behind it.
    CItem* it = ItemCliFindItem(id);
    CBag* bag = ItemCliBagNew();
    ItemCliBagInit(bag, kind, bagIndex, bagId, slots, it);
    if (it) {
        it->providedBag = bag;
        it->clientFlags |= ITEMCLI_CF_PLACED;
    }
    if (Why why = ItemCliInvAddBag(inv, bag)) {
        // Freeing also unlinks, so the item's providedBag does not keep pointing at the refused
        // bag.
        ItemCliBagFree(bag);
        return why;
    }
    return nullptr;
}

Why Gold323(Rd& r) {
    uint32_t agent = r.U(), amount = r.U();
    NEED_INV(inv, agent);
    ItemCliInvAddGold(inv, (int32_t)amount);
    return nullptr;
}

Why Storage324(Rd& r) {
    uint32_t agent = r.U(), amount = r.U();
    NEED_INV(inv, agent);
    ItemCliInvAddStorageGold(inv, (int32_t)amount);
    return nullptr;
}

Why Remove325(Rd& r) {
    uint32_t agent = r.U();
    // An agent without an inventory is accepted in silence here, while Remove328 reports it.
    if (ItemCliFindInventory(agent)) ItemCliInvRemove(agent);
    return nullptr;
}

Why Clear326(Rd& r) {
    uint32_t agent = r.U(), bagId = r.U();
    NEED_BAG(bag, bagId);
    NEED_INV(inv, agent);
    ItemCliInvClearBag(inv, bag);
    return nullptr;
}

Why Create327(Rd& r) {
    uint32_t agent = r.U(), word = r.U();
    // This check keeps ItemCliInvCreate from overwriting the record of an inventory that is still
    // in use.
    if (ItemCliFindInventory(agent)) return "agent already has an inventory";
    ItemCliInvCreate(agent, word);
    return nullptr;
}

Why Remove328(Rd& r) {
    uint32_t agent = r.U();
    NEED_INV(inv, agent);
    (void)inv;
    ItemCliInvRemove(agent);
    return nullptr;
}

Why Provided329(Rd& r) {
    uint32_t agent = r.U(), index = r.U(), bagId = r.U(), slots = r.U(), id = r.U();
    NEED_INV(inv, agent);
    NEED_ITEM(it, id);
    if (index >= ITEMCLI_BAG_COUNT) return "bag index out of range";
    if (inv->bags[index] && inv->bags[index]->serverId != bagId) return "the inventory's bag slot is taken";
    // The item stops being an object in a bag slot before it becomes a bag itself. The checks
    // above it have already ruled out a refusal.
    ItemCliInvTakeItem(inv, it);
    // The order matters when the old bag is the one this item forms: freeing it clears the item's
    // providedBag, so the next line finds null and does not free it twice.
    if (CBag* old = ItemCliBagFindByServerId(bagId)) ItemCliBagFree(old);
    if (it->providedBag) ItemCliBagFree(it->providedBag);
    CBag* bag = ItemCliBagNew();
    ItemCliBagInit(bag, 1, index, bagId, slots, it);
    if (Why why = ItemCliInvAttachProvidedBag(inv, bag, index)) {
        ItemCliBagFree(bag);
        return why;
    }
    return nullptr;
}

// Gives null both for id 0 and for an id without a record. A handler that must tell the two apart
// has to check first, as WeaponSet330 does.
CItem* Optional(uint32_t id) { return id ? ItemCliFindItem(id) : nullptr; }

Why WeaponSet330(Rd& r) {
    uint32_t agent = r.U(), set = r.U(), a = r.U(), b = r.U();
    NEED_INV(inv, agent);
    // Id 0 means an empty hand and passes, while any other id must have a record. The range of the
    // set number is checked by ItemCliInvSetWeaponSet.
    if ((a && !ItemCliFindItem(a)) || (b && !ItemCliFindItem(b))) return "unknown item";
    return ItemCliInvSetWeaponSet(inv, set, Optional(a), Optional(b));
}

Why Active331(Rd& r) {
    uint32_t agent = r.U(), set = r.U();
    NEED_INV(inv, agent);
    return ItemCliInvSetActiveWeaponSet(inv, set);
}

Why Resize332(Rd& r) {
    uint32_t agent = r.U(), bagId = r.U(), slots = r.U();
    NEED_BAG(bag, bagId);
    NEED_INV(inv, agent);
    ItemCliInvResizeBag(inv, bag, slots);
    return nullptr;
}

Why Move334(Rd& r) {
    uint32_t agent = r.U(), id = r.U(), bagId = r.U(), slot = r.U();
    NEED_ITEM(it, id);
    NEED_BAG(bag, bagId);
    NEED_INV(inv, agent);
    return ItemCliInvMoveItem(inv, it, bag, slot);
}

Why Swap335(Rd& r) {
    uint32_t agent = r.U(), a = r.U(), b = r.U();
    // Swapping a bag place with itself changes nothing, so it ends without notes.
    if (a == b) return nullptr;
    NEED_INV(inv, agent);
    return ItemCliInvSwapBags(inv, a, b);
}

Why Take336(Rd& r) {
    uint32_t agent = r.U(), id = r.U();
    CItem* it = ItemCliFindItem(id);
    // An item that is already gone needs no taking out, so this is not logged as an error. An item
    // that exists but lies in no bag is.
    if (!it) return nullptr;
    if (!(it->clientFlags & ITEMCLI_CF_PLACED) || !it->holdingBag) return "item not in a bag";
    NEED_INV(inv, agent);
    ItemCliInvTakeItem(inv, it);
    return nullptr;
}

Why RemoveBag337(Rd& r) {
    uint32_t agent = r.U(), bagId = r.U();
    NEED_BAG(bag, bagId);
    if (bag->item) bag->item->providedBag = nullptr;
    NEED_INV(inv, agent);
    ItemCliInvRemoveBag(inv, bag);
    return nullptr;
}

Why Gold338(Rd& r) {
    uint32_t agent = r.U(), amount = r.U();
    NEED_INV(inv, agent);
    // The message carries the amount as a positive number. With 100 carried, an amount of 30 is
    // added as -30 and leaves 70.
    ItemCliInvAddGold(inv, -(int32_t)amount);
    return nullptr;
}

Why Storage339(Rd& r) {
    uint32_t agent = r.U(), amount = r.U();
    NEED_INV(inv, agent);
    ItemCliInvAddStorageGold(inv, -(int32_t)amount);
    return nullptr;
}

Why WeaponItem340(Rd& r) {
    uint32_t agent = r.U(), id = r.U();
    CItem* it = Optional(id);
    NEED_INV(inv, agent);
    ItemCliInvSetWeaponSetItem(inv, it);
    return nullptr;
}

Why Swap341(Rd& r) {
    uint32_t agent = r.U(), a = r.U(), b = r.U();
    NEED_ITEM(ia, a);
    NEED_ITEM(ib, b);
    NEED_INV(inv, agent);
    return ItemCliInvSwapItems(inv, ia, ib);
}

Why Detach343(Rd& r) {
    uint32_t agent = r.U(), id = r.U(), bagId = r.U(), slot = r.U();
    NEED_INV(inv, agent);
    NEED_ITEM(it, id);
    NEED_BAG(bag, bagId);
    // The item would otherwise lie inside itself. Refusing before the detach leaves its bag in the
    // inventory.
    if (bag == it->providedBag) return "item cannot go into the bag it forms";
    // Turns a bag back into an ordinary item: first its bag leaves the inventory, then the item
    // goes into a slot. An item that forms no bag passes null, which the call accepts.
    ItemCliInvDetachProvidedBag(inv, it->providedBag);
    it->providedBag = nullptr;
    return ItemCliInvPutItem(inv, it, bag, slot);
}

Why Note344(Rd& r) {
    const uint32_t p[3] = {r.U(), r.U(), r.U()};
    Broadcast(0x10000100, p);
    return nullptr;
}

Why Composer345(Rd& r) {
    uint32_t id = r.U(), word = r.U();
    NEED_ITEM(it, id);
    ItemCliItemSetComposerWord(it, word);
    ItemCliItemNotifyChanged(it);
    return nullptr;
}

Why Composer346(Rd& r) {
    uint32_t id = r.U();
    NEED_ITEM(it, id);
    // Sets the word back to 0 and recomposes the texts, which undoes what message 345 set.
    ItemCliItemSetComposerWord(it, 0);
    ItemCliItemNotifyChanged(it);
    return nullptr;
}

Why Market347(Rd& r) {
    uint32_t a = r.U(), b = r.U(), c = r.U(), d = r.U();
    ItemCliMarketMsg347(a, b, c, d);
    return nullptr;
}

Why Market348(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    ItemCliMarketMsg348(a, b);
    return nullptr;
}

Why Release349(Rd& r) {
    uint32_t id = r.U(), value = r.U();
    NEED_ITEM(it, id);
    ItemCliAssignRelease(it);
    it->info.itemFlags &= ~0x2000u;
    // The view is told only if the item has an agent in the world. Message 364 reaches the same
    // view by agent, without going through an item.
    if (it->agent) ItemCliViews().AvItemSetOwner(it->agent, value);
    return nullptr;
}

Why Profession350(Rd& r) {
    uint32_t id = r.U(), profession = r.U();
    NEED_ITEM(it, id);
    it->profession = (uint8_t)profession;
    return nullptr;
}

Why Note351(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    // The note goes out only when both words are equal and not 0.
    if (a && a == b) {
        const uint32_t p[1] = {a};
        Broadcast(0x100000f4, p);
    }
    return nullptr;
}

Why EquipSet352(Rd& r) {
    uint32_t agent = r.U(), count = r.U();
    ItemCliInventory* inv = ItemCliFindInventory(agent);
    // An answer nobody asked for is dropped in silence, since only ItemCliEquipSetRequest creates
    // the record to hold it.
    if (!inv || !inv->equipSet) return nullptr;
    uint8_t* d = inv->equipSet->data;
    std::memset(d, 0, sizeof(inv->equipSet->data));
    std::memcpy(d, &count, 4);
    // At most seven entries are stored, whatever the count says, which matches the group size in
    // the descriptor. The count itself is stored as it came.
    for (uint32_t e = 0; e < count && e < 7; ++e)
        for (uint32_t w = 0; w < 7; ++w) {
            uint32_t v = r.U();
            // The count takes the first four bytes and seven words follow for each entry. Word 3
            // of entry 2 lies at 4 + 4 * (14 + 3) = 72. Seven entries need 200 bytes in all.
            std::memcpy(d + 4 + 4 * (7 * e + w), &v, 4);
        }
    ItemCliInvEquipSetReady(inv);
    return nullptr;
}

Why Note353(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    // Equal ids give a single note and destroy nothing. Different ids are handled separately: item
    // b is destroyed, then a is reported, and either may be 0 to be left out.
    if (a && a == b) {
        const uint32_t p[1] = {a};
        Broadcast(0x100000f8, p);
        return nullptr;
    }
    if (b) {
        if (CItem* it = ItemCliFindItem(b)) {
            if (it->holdingBag) ItemCliInvTakeItem(it->holdingBag->inventory, it);
            ItemCliItemDestroy(it);
        }
        // The payload is built from the id alone, because the item record no longer exists when
        // the note is sent.
        const uint32_t p[1] = {b};
        Broadcast(0x100000f6, p);
    }
    if (a) {
        const uint32_t p[1] = {a};
        Broadcast(0x100000f5, p);
    }
    return nullptr;
}

struct General {
    uint32_t item, file, type, byte, word16, model, variant, flags, word32;
};
// Reads the fields in the order of the GENERAL macro, one statement each, so a change to either
// must be made in both.
General ReadGeneral(Rd& r) {
    General g;
    g.item = r.U();
    g.file = r.U();
    g.type = r.U();
    g.byte = r.U();
    g.word16 = r.U();
    g.model = r.U();
    g.variant = r.U();
    g.flags = r.U();
    g.word32 = r.U();
    return g;
}

struct NamePart {
    uint32_t              value, quantity;
    std::u16string        name;
    std::vector<uint32_t> modifiers;
};
NamePart ReadName(Rd& r) {
    NamePart n;
    n.value = r.U();
    n.quantity = r.U();
    n.name = r.S(64);
    n.modifiers = r.L(ITEMCLI_MAX_MODIFIERS);
    // Consumes the last word of the NAME fields, whose value is not kept.
    r.U();
    return n;
}

// An item name is an encoded text that every description and tooltip of the
// item later hands to the text system, which asserts on a malformed one: a
// name the text system would refuse is refused here, where it arrives.
bool NameIsValid(const std::u16string& name) {
    // An empty name needs no check. Any other name is refused while no isValid hook is set, so the
    // text hooks must be in place before named items arrive.
    if (name.empty()) return true;
    const ItemCliTextHooks& t = ItemCliTextHooksGet();
    return t.isValid && t.isValid(reinterpret_cast<const ItemCliText16*>(name.c_str()));
}
constexpr Why kBadName = "item name is not a valid encoded text";

void DestroyKnown(uint32_t id) {
    if (CItem* it = ItemCliFindItem(id)) {
        // Market entries name the item by id, so they are removed while the item can still supply
        // it.
        ItemCliMarketRemoveItem(it);
        ItemCliItemDestroy(it);
    }
}

// Items, their general information and their names. A file id of 0 is the
// server's error: logged and refused, the client goes on.
Why GeneralInfo(const General& g, const NamePart* n, bool destroyFirst) {
    if (g.file == 0) {
        if (n) {
            // The log shows the first character code of the name as a number, or 0 for an empty
            // name, which avoids printing an encoded text.
            uint32_t first = n->name.empty() ? 0 : n->name[0];
            LogMsgA(LOG_LEVEL_ERROR, "FileId=0, item name=%d. type=%d", (int)first, (int)g.type);
        } else {
            LogMsgA(LOG_LEVEL_ERROR, "FileId=0, type=%d", (int)g.type);
        }
        return "file id 0";
    }
    // All refusals come before this point or on the next line, ahead of any change. A bad message
    // with destroyFirst set thus leaves the old item alive, and ItemCliItemSetInfo below cannot
    // return null.
    if (g.item > ITEMCLI_MAX_ITEM_ID) return "item id above the table bound";
    if (n && !NameIsValid(n->name)) return kBadName;
    if (destroyFirst) DestroyKnown(g.item);
    bool existed = false;
    CItem* it = ItemCliItemSetInfo(g.item, g.file, g.type, g.byte, g.word16, g.model, g.variant, g.flags, g.word32,
                                   &existed);
    if (n) ItemCliItemSetName(it, n->value, n->quantity, n->name, n->modifiers);
    // Only an item updated in place is reported as changed. After DestroyKnown the table entry is
    // empty, so messages 355 and 358 create the item anew and send no such note.
    if (existed) ItemCliItemNotifyChanged(it);
    return nullptr;
}

Why Info354(Rd& r) { return GeneralInfo(ReadGeneral(r), nullptr, false); }
Why Info355(Rd& r) { return GeneralInfo(ReadGeneral(r), nullptr, true); }

Why Name356(Rd& r) {
    uint32_t id = r.U();
    // The name fields are read before the item is looked up, but nothing is stored unless both the
    // item and the name are good.
    NamePart n = ReadName(r);
    NEED_ITEM(it, id);
    if (!NameIsValid(n.name)) return kBadName;
    ItemCliItemSetName(it, n.value, n.quantity, n.name, n.modifiers);
    return nullptr;
}

Why Info357(Rd& r) {
    General g = ReadGeneral(r);
    NamePart n = ReadName(r);
    return GeneralInfo(g, &n, false);
}

Why Info358(Rd& r) {
    General g = ReadGeneral(r);
    NamePart n = ReadName(r);
    return GeneralInfo(g, &n, true);
}

Why Note359(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    std::vector<uint32_t> l = r.L(3);
    uint32_t p[5] = {a, b, 0, 0, 0};
    // The payload has a fixed size of five words, so places the list does not fill stay 0. A list
    // of one gives {a, b, l[0], 0, 0}. Note366 does the same under another code.
    for (size_t i = 0; i < l.size(); ++i) p[2 + i] = l[i];
    Broadcast(0x100000fa, p);
    return nullptr;
}

template <uint32_t Code>
Why Empty(Rd&) {
    BroadcastNone(Code);
    return nullptr;
}

// Serves messages whose single field is passed on unchanged. The note code is a template argument,
// so each use in kRecv becomes a function of its own.
template <uint32_t Code>
Why One(Rd& r) {
    const uint32_t p[1] = {r.U()};
    Broadcast(Code, p);
    return nullptr;
}

Why Owner364(Rd& r) {
    uint32_t agent = r.U(), value = r.U();
    ItemCliViews().AvItemSetOwner(agent, value);
    return nullptr;
}

Why Note365(Rd& r) {
    const uint32_t p[2] = {r.U(), r.U()};
    Broadcast(0x10000106, p);
    return nullptr;
}

Why Note366(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    std::vector<uint32_t> l = r.L(3);
    uint32_t p[5] = {a, b, 0, 0, 0};
    for (size_t i = 0; i < l.size(); ++i) p[2 + i] = l[i];
    Broadcast(0x10000105, p);
    return nullptr;
}

// Wraps a handler in the form the channel calls. The handler is a template argument, not data, so
// the table needs no extra context for it.
template <Why (*F)(Rd&)>
int Handle(const void* record, void*) {
    Rd r{static_cast<const uint8_t*>(record)};
    // The code is the first word of the record, so reading it here leaves the reader at the first
    // real field for the handler.
    uint32_t code = r.U();
    if (Why why = F(r)) LogMsgA(LOG_LEVEL_ERROR, "Item message %u dropped: %s", code, why);
    // Returns 1 for dropped messages as well as for handled ones, so a refusal ends with the log
    // line.
    return 1;
}

#define GENERAL I32, I32, I8, I8, I16, I16, I8, I32, I32
#define NAME I32, I32, T(64), LIST(64), I32
// The handlers rely on these descriptors: each must read its fields in the order given here. The
// string and list limits, such as T(8) and LIST(3), reappear as the arguments of Rd::S and Rd::L.
const uint32_t k312[] = {312, I32, I16, I32};
const uint32_t k313[] = {313, I32};
const uint32_t k314[] = {314, I32, I32};
const uint32_t k315[] = {315, I32, I8, T(8), T(8), T(8), T(8)};
const uint32_t k316[] = {316, I32, I32};
const uint32_t k317[] = {317, I32, T(32)};
const uint32_t k318[] = {318, I32, I32};
const uint32_t k319[] = {319, I8, I32};
const uint32_t k320[] = {320, I32, I16, I8};
const uint32_t k321[] = {321, I16, I32, I16, I8};
const uint32_t k322[] = {322, I16, I8, I8, I16, I8, I32};
const uint32_t k323[] = {323, I16, I32};
const uint32_t k324[] = {324, I16, I32};
const uint32_t k325[] = {325, I16};
const uint32_t k326[] = {326, I16, I16};
const uint32_t k327[] = {327, I16, I8};
const uint32_t k328[] = {328, I16};
const uint32_t k329[] = {329, I16, I8, I16, I8, I32};
const uint32_t k330[] = {330, I16, I8, I32, I32};
const uint32_t k331[] = {331, I16, I8};
const uint32_t k332[] = {332, I16, I16, I8};
const uint32_t k333[] = {333};
const uint32_t k334[] = {334, I16, I32, I16, I8};
const uint32_t k335[] = {335, I16, I8, I8};
const uint32_t k336[] = {336, I16, I32};
const uint32_t k337[] = {337, I16, I16};
const uint32_t k338[] = {338, I16, I32};
const uint32_t k339[] = {339, I16, I32};
const uint32_t k340[] = {340, I16, I32};
const uint32_t k341[] = {341, I16, I32, I32};
const uint32_t k342[] = {342};
const uint32_t k343[] = {343, I16, I32, I16, I8};
const uint32_t k344[] = {344, I32, I8, I8};
const uint32_t k345[] = {345, I32, I32};
const uint32_t k346[] = {346, I32};
const uint32_t k347[] = {347, I32, I32, I32, I32};
const uint32_t k348[] = {348, I8, I8};
const uint32_t k349[] = {349, I32, I16};
const uint32_t k350[] = {350, I32, I8};
const uint32_t k351[] = {351, I32, I32};
// The group is read as up to seven entries of seven fields each, which is what the two loops in
// EquipSet352 expect.
const uint32_t k352[] = {352, I16, MsgField(MSG_FIELD_GROUP, 7), I8, I16, I8, I16, I16, I16, I16};
const uint32_t k353[] = {353, I32, I32};
const uint32_t k354[] = {354, GENERAL};
const uint32_t k355[] = {355, GENERAL};
const uint32_t k356[] = {356, I32, NAME};
const uint32_t k357[] = {357, GENERAL, NAME};
const uint32_t k358[] = {358, GENERAL, NAME};
const uint32_t k359[] = {359, I16, I32, LIST(3)};
const uint32_t k360[] = {360};
const uint32_t k361[] = {361};
const uint32_t k362[] = {362};
const uint32_t k363[] = {363, I8};
const uint32_t k364[] = {364, I16, I16};
const uint32_t k365[] = {365, I8, I32};
const uint32_t k366[] = {366, I16, I32, LIST(3)};
const uint32_t k367[] = {367};
const uint32_t k368[] = {368};
const uint32_t k369[] = {369, I8};
#undef GENERAL
#undef NAME

#define E(code, fn) {k##code, (uint32_t)(sizeof(k##code) / 4), Handle<fn>}
// Each code from 312 to 369 has an entry, including those with nothing to do. Message 320 is
// accepted quietly through Ignore, while 333 and 342 go to NoHandler and leave a log line.
const MsgRecvEntry kRecv[] = {
    E(312, Assign312),     E(313, Note313),        E(314, Note314),      E(315, Book315),
    E(316, Quantity316),   E(317, Custom317),      E(318, File318),      E(319, Note319),
    E(320, Ignore),        E(321, Put321),         E(322, Bag322),       E(323, Gold323),
    E(324, Storage324),    E(325, Remove325),      E(326, Clear326),     E(327, Create327),
    E(328, Remove328),     E(329, Provided329),    E(330, WeaponSet330), E(331, Active331),
    E(332, Resize332),     E(333, NoHandler),      E(334, Move334),        E(335, Swap335),      E(336, Take336),
    E(337, RemoveBag337),  E(338, Gold338),        E(339, Storage339),   E(340, WeaponItem340),
    E(341, Swap341),       E(342, NoHandler),      E(343, Detach343),      E(344, Note344),      E(345, Composer345),
    E(346, Composer346),   E(347, Market347),      E(348, Market348),    E(349, Release349),
    E(350, Profession350), E(351, Note351),        E(352, EquipSet352),  E(353, Note353),
    E(354, Info354),       E(355, Info355),        E(356, Name356),      E(357, Info357),
    E(358, Info358),       E(359, Note359),        E(360, Empty<0x100000fb>), E(361, Empty<0x100000fc>),
    E(362, Empty<0x100000fd>), E(363, One<0x100000fe>), E(364, Owner364), E(365, Note365),
    E(366, Note366),       E(367, Empty<0x10000107>), E(368, Empty<0x10000108>), E(369, One<0x10000109>),
};
#undef E

}  // namespace

const MsgSendEntry* ItemCliMsgSendTable(uint32_t* count) {
    *count = (uint32_t)(sizeof(kSend) / sizeof(kSend[0]));
    // The table is static and stays valid for the whole run, so the caller must not free it. The
    // receiving table below follows the same rule.
    return kSend;
}

const MsgRecvEntry* ItemCliMsgRecvTable(uint32_t* count) {
    *count = (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0]));
    return kRecv;
}

void ItemCliMsgRegister(uint32_t channel) {
    uint32_t sendCount, recvCount;
    const MsgSendEntry* send = ItemCliMsgSendTable(&sendCount);
    const MsgRecvEntry* recv = ItemCliMsgRecvTable(&recvCount);
    // Hands both tables to the channel in one call. Sending also needs ItemCliSetConnection, which
    // is separate from this registration.
    MsgChannelRegister(channel, 0, send, sendCount, recv, recvCount);
}
