// The item client's context (slot 16): its tables, the reset between game
// sessions, the file table through which items fetch their data files, and
// the operations on item, bag and inventory records that the server
// messages and the requests share.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ItemCli.h"
#include "Client/State/ItemCliViewHooks.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderCps.h"

using ItemClient::CBag;
using ItemClient::CItem;

namespace {

// Keeps the client's item state in one context object, reached through ItemCliGet, and registers
// its create and destroy functions during static initialisation. Items sit in a table indexed by
// item id, bags in a table whose holes are reused, and inventories in a map keyed by agent. These
// tables own the records, while links between records are plain pointers, so code that links or
// unlinks two records must update both ends. Inventory operations check first, then change the
// records, then broadcast notes, so that listeners read the finished state. Those that can refuse
// return a reason text, with null meaning success.
struct SlotRegistration {
    SlotRegistration() {
        PropRegisterCreate(ITEMCLI_SLOT, ItemCliCreate);
        PropRegisterDestroy(ITEMCLI_SLOT, ItemCliDestroy);
    }
} s_slotRegistration;

ItemCliTextHooks     s_text{};
// Starts with no hooks set. The file table tests each hook before calling it, so it also runs
// without a download system and then only records the files.
ItemCliDownloadHooks s_dn{};

template <class P>
void Broadcast(uint32_t code, const P& payload) {
    // The payload is a local of the caller, so the pointer it passes is good only until the
    // broadcast returns. A receiver that needs the words later must copy them.
    FrameBroadcast(code, reinterpret_cast<uintptr_t>(&payload), 0);
}

void NoteInventory(const ItemCliInventory* inv, uint32_t index) {
    // A null inventory is allowed here and is reported as agent 0.
    const uint32_t payload[2] = {inv ? inv->agent : 0, index};
    Broadcast(ITEMCLI_NOTE_INVENTORY, payload);
}

// The item windows' bag notifications {agent, bag index, word}: carried
// bags (0 to 4) added (word the bag item) and removed, any bag's contents
// replaced and its slot count changed (word the count).
void NoteBag(const ItemCliInventory* inv, uint32_t code, uint32_t index, uint32_t word = 0) {
    if (!inv) return;
    // The limit applies to the added and removed notes alone. A bag at index 6 is added without
    // this note, yet still reports its contents replaced or its slot count changed.
    if ((code == ITEMCLI_NOTE_BAG_ADDED || code == ITEMCLI_NOTE_BAG_REMOVED) && index > 4) return;
    const uint32_t payload[3] = {inv->agent, index, word};
    Broadcast(code, payload);
}

// The item windows' slot notifications: an item placed in or taken out of
// a bag slot {agent, item, bag index, slot} or an equipment slot {agent,
// item, equipment slot, state 0}.
void NoteSlot(const ItemCliInventory* inv, const CItem* item, const CBag* bag, uint32_t slot, bool placed) {
    if (!inv) return;
    // The slot is passed in rather than read from the item, because a swap has already given the
    // item its new slot when the note for the old one goes out.
    if (bag == inv->equipment) {
        const uint32_t payload[4] = {inv->agent, item->id, slot, 0};
        Broadcast(placed ? ITEMCLI_NOTE_EQUIP_PLACED : ITEMCLI_NOTE_EQUIP_LEFT, payload);
        return;
    }
    const uint32_t payload[4] = {inv->agent, item->id, bag->index, slot};
    Broadcast(placed ? ITEMCLI_NOTE_SLOT_PLACED : ITEMCLI_NOTE_SLOT_LEFT, payload);
}

// An item agent's coming and going is shown by its item view.
void AgentListener(const AgEvent& e) {
    auto* record = reinterpret_cast<ItemCliAgentRecord*>(e.recordA);
    if (e.kind == AG_NOTIFY_ADDED) {
        ItemCliViews().AvItemCreate(record->agent, record->item);
        return;
    }
    if (e.kind != AG_NOTIFY_REMOVED) return;
    ItemCliViews().AvItemDestroy(record->agent);
    // Agents can be removed when no context is current, so the slot is read directly here.
    // ItemCliGet would assert, and ItemCliFindItem goes through it.
    if (auto* ctx = static_cast<ItemCliContext*>(PropGetSlot(ITEMCLI_SLOT))) {
        ctx->itemAgents.erase(record->agent);
        // The item's link is cleared only if it still names this agent. If a newer agent has taken
        // over the same item, its link must survive the removal of the older one.
        if (CItem* item = ItemCliFindItem(record->item); item && item->agent == record->agent) item->agent = 0;
    }
    // Comes last, because the lines above still read the agent and item ids from the record.
    delete record;
}

// An item agent's key is its item id.
void AgentFactory(AgentId id, AgClientKey key, uint32_t, AgListener* listener, uintptr_t* record, float*,
                  uint32_t*) {
    auto* r = new ItemCliAgentRecord;
    r->agent = id;
    r->item = key;
    *listener = AgentListener;
    *record = reinterpret_cast<uintptr_t>(r);
    if (auto* ctx = static_cast<ItemCliContext*>(PropGetSlot(ITEMCLI_SLOT))) {
        ctx->itemAgents[id] = r;
        // Covers an item that is known before its agent appears. For the opposite order,
        // ItemCliItemSetInfo searches itemAgents when it creates the item.
        if (CItem* item = ItemCliFindItem(key)) item->agent = id;
    }
}

// Cuts each link between a bag and its items, its forming item and its inventory, without freeing
// anything or sending notes. It must run before a bag is deleted, or those records would keep
// pointers to freed memory.
void UnlinkBag(CBag* bag) {
    for (CItem*& it : bag->slots)
        if (it) {
            it->holdingBag = nullptr;
            // An item that itself forms a bag stays marked as placed, since that bag still
            // occupies a place in an inventory. The same rule holds in ItemCliInvClearBag and
            // ItemCliInvTakeItem.
            if (!it->providedBag) it->clientFlags &= ~ITEMCLI_CF_PLACED;
            it = nullptr;
        }
    bag->count = 0;
    if (bag->item && bag->item->providedBag == bag) bag->item->providedBag = nullptr;
    bag->item = nullptr;
    if (ItemCliInventory* inv = bag->inventory) {
        if (inv->equipment == bag) inv->equipment = nullptr;
        for (CBag*& b : inv->bags)
            if (b == bag) b = nullptr;
        // Undoes the increment made by ItemCliInvAddBag. The test for zero keeps the unsigned
        // counter from wrapping round.
        if (bag->kind == ITEMCLI_BAG_KIND_COUNTED && inv->kind4Count) --inv->kind4Count;
        bag->inventory = nullptr;
    }
}

// Weapon sets and weaponRef point at items without owning them, so a deleted item must be taken
// out of both, in each inventory that might name it.
void DropWeaponRefs(ItemCliInventory* inv, const CItem* item) {
    for (auto& set : inv->weaponSets)
        for (CItem*& s : set)
            if (s == item) s = nullptr;
    for (CItem*& r : inv->weaponRef)
        if (r == item) r = nullptr;
}

// Refreshes the weapon-set bits of the items of every set.
void RefreshWeaponBits(ItemCliInventory* inv) {
    ItemCliContext* ctx = ItemCliGet();
    // The bits are rebuilt from nothing, so an item that has left a set loses its old bit. Only
    // items held in this inventory's bags are cleared.
    for (CItem* it : ctx->items)
        if (it && it->holdingBag && it->holdingBag->inventory == inv) it->weaponSetBits = 0;
    // Bit s stands for set s, so an item found in sets 0 and 2 gets 1 | 4 = 5.
    for (uint32_t s = 0; s < 4; ++s)
        for (CItem* it : inv->weaponSets[s])
            if (it) it->weaponSetBits |= (uint8_t)(1u << s);
}

void RefreshEquippedWeapons(ItemCliInventory* inv) {
    if (!inv->equipment) return;
    // weaponRef mirrors equipment slots 0 and 1. A bag with fewer slots gives null for the missing
    // ones instead of a read past its end.
    for (uint32_t i = 0; i < 2; ++i)
        inv->weaponRef[i] = i < inv->equipment->slots.size() ? inv->equipment->slots[i] : nullptr;
}

void FreeInventoryRecord(ItemCliInventory* inv) {
    delete inv->equipSet;
    delete inv;
}

// Empties every table of the context; used by the reset and the destroyer,
// which may run while another context is current.
void ResetContext(ItemCliContext* c) {
    // Bags go first, since UnlinkBag writes into both their items and their inventories.
    // Inventories and items can be deleted only after that. No notes are sent on the way, so
    // windows hear nothing of a reset from here.
    for (CBag* b : c->bags)
        if (b) {
            UnlinkBag(b);
            delete b;
        }
    c->bags.clear();
    c->freeBagSlots.clear();
    for (auto& [agent, inv] : c->inventories) FreeInventoryRecord(inv);
    c->inventories.clear();
    c->controlled = nullptr;
    for (ItemClient::CItem* it : c->items)
        if (it) {
            ItemCliAssignRelease(it);
            delete it;
        }
    c->items.clear();
    c->files.Clear();
    c->market.clear();
    c->marketBytes[0] = c->marketBytes[1] = 0;
}

}  // namespace

// ------------------------------------------------------------ hooks

void ItemCliSetTextHooks(const ItemCliTextHooks* hooks) { s_text = hooks ? *hooks : ItemCliTextHooks{}; }
const ItemCliTextHooks& ItemCliTextHooksGet() { return s_text; }
void ItemCliSetDownloadHooks(const ItemCliDownloadHooks* hooks) { s_dn = hooks ? *hooks : ItemCliDownloadHooks{}; }

// ------------------------------------------------------------ file table

namespace ItemClient {

CFileTable::CFileTable() { ASSERT(defs.empty()); }
CFileTable::~CFileTable() { Clear(); }

void CFileTable::AddItemFiles(uint32_t item, uint32_t count, const uint32_t* ids) {
    bool fresh = false;
    // Only ids not yet in the table count as fresh. If all are known, the call ends without a
    // request or a note. With one fresh id among three, the whole list of three is requested.
    for (uint32_t i = 0; i < count; ++i)
        if (defs.find(ids[i]) == defs.end()) {
            defs.emplace(ids[i], FileDef{ids[i], ids[i] * 0x9E3779B1u, 0});
            fresh = true;
        }
    if (!fresh) return;
    if (s_dn.requestFiles) s_dn.requestFiles(count, ids, ITEMCLI_DN_PRIORITY_ITEM);
    if (!notifyMode) return;
    // One callback serves all waiting items, so it is registered with the first of them, and
    // callbackRegistered keeps later items from adding it again.
    if (!callbackRegistered && s_dn.addCompletionCallback) {
        s_dn.addCompletionCallback(OnFilesDone, 1);
        callbackRegistered = 1;
    }
    notifyItems.push_back(item);
}

void CFileTable::RequestManifestFiles(uint32_t modelFileId) {
    manifest.clear();
    CpsCollectManifestFiles(1, &modelFileId, &manifest);
    if (!manifest.empty() && s_dn.requestFiles)
        s_dn.requestFiles((uint32_t)manifest.size(), manifest.data(), ITEMCLI_DN_PRIORITY_MANIFEST);
}

// Runs when the download system reports completion. It carries no item or file id, so it treats
// each file in the table as loaded and tells the windows about each waiting item.
void CFileTable::OnFilesDone() {
    auto* ctx = static_cast<ItemCliContext*>(PropGetSlot(ITEMCLI_SLOT));
    if (!ctx) return;
    CFileTable& t = ctx->files;
    // The loop walks a copy, because a receiver of the note may add files, which appends to
    // notifyItems and could move its storage during the walk.
    if (t.notifyMode)
        for (uint32_t item : std::vector<uint32_t>(t.notifyItems)) {
            const uint32_t payload[1] = {item};
            Broadcast(ITEMCLI_NOTE_FILES, payload);
        }
    for (auto& [id, def] : t.defs) def.loaded = 1;
    t.notifyItems.clear();
    // With the mark cleared, the next fresh file in notify mode registers the callback again.
    t.callbackRegistered = 0;
}

void CFileTable::Clear() {
    defs.clear();
    // Notification is switched off along with the table, so after a reset ItemCliEnableFileNotify
    // must be called again before items are reported.
    notifyMode = 0;
    // The completion callback is withdrawn while the mark still tells that it was registered.
    if (callbackRegistered) {
        if (s_dn.removeCompletionCallback) s_dn.removeCompletionCallback(OnFilesDone);
        callbackRegistered = 0;
    }
    notifyItems.clear();
    notifyItems.shrink_to_fit();
}

}  // namespace ItemClient

void ItemCliFilesAdd(uint32_t item, uint32_t count, const uint32_t* ids) {
    ItemCliGet()->files.AddItemFiles(item, count, ids);
}

void ItemCliEnableFileNotify() { ItemCliGet()->files.notifyMode = 1; }

// ------------------------------------------------------------ context

ItemCliContext::ItemCliContext() {
    bags.reserve(64);
    items.reserve(64);
    // From here on the agent world calls AgentFactory for item agents, which fills itemAgents and
    // links each agent to its item.
    AgRegisterClient(AG_CLIENT_ITEM, AgentFactory);
}

// The item agents' records belong to the agent world, which hands each back
// to the listener (and so to its deletion) when it removes the agent.
ItemCliContext::~ItemCliContext() = default;

ItemCliContext* ItemCliGet() {
    auto* ctx = static_cast<ItemCliContext*>(PropGetSlot(ITEMCLI_SLOT));
    ASSERT(ctx != nullptr);
    return ctx;
}

int ItemCliHasControlledInventory() {
    // Reads the slot directly, so this question may be asked when no context exists and then gets
    // 0, where ItemCliGet would assert.
    const auto* ctx = static_cast<const ItemCliContext*>(PropGetSlot(ITEMCLI_SLOT));
    return ctx && ctx->controlled ? 1 : 0;
}

void* ItemCliCreate() {
    auto* ctx = new ItemCliContext();
    ResetContext(ctx);
    return ctx;
}

void ItemCliDestroy(void* context) {
    auto* ctx = static_cast<ItemCliContext*>(context);
    // The context is passed in because the tables to empty are those of the object being
    // destroyed, whichever context the slot holds at that moment.
    ResetContext(ctx);
    delete ctx;
}

void ItemCliReset() { ResetContext(ItemCliGet()); }

// ------------------------------------------------------------ records

CItem* ItemCliFindItem(uint32_t item) {
    ItemCliContext* c = ItemCliGet();
    // The id is the index into the table, so the lookup takes one step. Gaps between known ids
    // hold null, and callers must expect null for those as well as for ids past the end.
    return item < c->items.size() ? c->items[item] : nullptr;
}

CItem* ItemCliMustItem(uint32_t item) {
    CItem* it = ItemCliFindItem(item);
    ASSERT(it != nullptr);
    return it;
}

ItemCliInventory* ItemCliFindInventory(AgentId agent) {
    ItemCliContext* c = ItemCliGet();
    auto it = c->inventories.find(agent);
    return it == c->inventories.end() ? nullptr : it->second;
}

CBag* ItemCliBagFindByServerId(uint32_t serverId) {
    // Freed bags leave null holes in the table, hence the test before the id is compared.
    for (CBag* b : ItemCliGet()->bags)
        if (b && b->serverId == serverId) return b;
    return nullptr;
}

CBag* ItemCliBagNew() {
    ItemCliContext* c = ItemCliGet();
    auto* bag = new CBag;
    // Takes the hole freed last before growing the table. The new bag has no kind, id or slots of
    // use until ItemCliBagInit has run.
    if (!c->freeBagSlots.empty()) {
        c->bags[c->freeBagSlots.back()] = bag;
        c->freeBagSlots.pop_back();
    } else {
        c->bags.push_back(bag);
    }
    return bag;
}

void ItemCliBagFree(CBag* bag) {
    ItemCliContext* c = ItemCliGet();
    // Unlinking comes before the delete, and the bag's entry becomes a hole listed in freeBagSlots
    // for ItemCliBagNew to fill.
    UnlinkBag(bag);
    for (uint32_t i = 0; i < c->bags.size(); ++i)
        if (c->bags[i] == bag) {
            c->bags[i] = nullptr;
            c->freeBagSlots.push_back(i);
        }
    delete bag;
}

// Sets the bag's own side only. The caller must still set the item's providedBag and link the bag
// to an inventory, as ItemCliInvAddBag and ItemCliInvAttachProvidedBag do for the latter.
void ItemCliBagInit(CBag* bag, uint32_t kind, uint32_t index, uint32_t bagId, uint32_t slotCount, CItem* item) {
    bag->kind = kind;
    bag->index = index;
    bag->serverId = bagId;
    bag->item = item;
    bag->count = 0;
    bag->slots.assign(slotCount, nullptr);
}

uint32_t ItemCliModifierGetArg(const CItem* item, uint32_t id, uint32_t def) {
    // Bits 20 to 29 hold the modifier id and bits 8 to 17 the argument. The word 0x12345678 has id
    // 0x123 and argument 0x56. The first match wins, and def is returned if there is none.
    for (uint32_t w : item->modifiers)
        if (((w >> 20) & 0x3FF) == id) return (w >> 8) & 0x3FF;
    return def;
}

uint32_t ItemCliModifierGetValue(const CItem* item, uint32_t id, uint32_t def) {
    for (uint32_t w : item->modifiers)
        if (((w >> 20) & 0x3FF) == id) return w & 0x3FFFF;
    return def;
}

void ItemCliAssignItem(CItem* item, AgentId agent, uint32_t ms) {
    item->assignedAgent = agent;
    // Stores the end of the assignment as a server time, not a duration, so it must be compared
    // with AgGetServerTime.
    item->assignedUntil = AgGetServerTime() + ms;
    item->clientFlags |= ITEMCLI_CF_ASSIGNED;
}

void ItemCliAssignRelease(CItem* item) {
    item->assignedAgent = 0;
    item->assignedUntil = 0;
    item->clientFlags &= ~ITEMCLI_CF_ASSIGNED;
}

CItem* ItemCliItemSetInfo(uint32_t id, uint32_t fileId, uint32_t type, uint32_t byte, uint32_t word16,
                          uint32_t modelPlusOne, uint32_t variant, uint32_t itemFlags, uint32_t word32,
                          bool* existed) {
    if (id > ITEMCLI_MAX_ITEM_ID) return nullptr;
    ItemCliContext* c = ItemCliGet();
    // Grows in steps of 64, or further if the id demands it. From 64 entries, id 70 gives 128,
    // while id 500 gives 501. Items are held by pointer, so growing the table does not move them.
    if (id >= c->items.size()) c->items.resize(std::max<size_t>(id + 1, (c->items.size() + 64) & ~size_t(63)));
    CItem* it = c->items[id];
    *existed = it != nullptr;
    if (!it) {
        it = c->items[id] = new CItem;
        it->id = id;
        // The agent may have arrived before the item did. Its record is then already in itemAgents
        // and is linked here.
        for (auto& [agent, r] : c->itemAgents)
            if (r->item == id) it->agent = agent;
    }
    it->info.fileId = fileId & 0x7FFFFFFF;
    it->info.type = (uint8_t)type;
    it->info.byte = (uint8_t)byte;
    it->info.word16 = (uint16_t)word16;
    it->info.itemFlags = itemFlags;
    it->info.word32 = word32;
    // The message sends the model number plus one so that 0 can mean no model: 12 is stored as 11,
    // and 0 as ITEMCLI_MODEL_NONE.
    it->modelId = modelPlusOne ? (uint16_t)(modelPlusOne - 1) : (uint16_t)ITEMCLI_MODEL_NONE;
    it->modelVariant = (uint8_t)variant;
    // The top bit of the file id asks for the file to be fetched and is not part of the id, so
    // 0x80001234 requests file 0x1234. Items with flag 4 are passed over here; Put321 requests
    // their manifest files when they enter a bag.
    if ((fileId & 0x80000000u) && !(itemFlags & 4)) {
        const uint32_t file = fileId & 0x7FFFFFFF;
        c->files.AddItemFiles(id, 1, &file);
    }
    return it;
}

// Builds the item's three texts from its name data, quantity and modifiers in two composer passes.
// It must run again whenever one of those inputs changes.
void ItemCliItemRecompose(CItem* it) {
    ItemCliComposeArgs a{reinterpret_cast<const ItemCliText16*>(it->nameData.c_str()),
                         it->quantity,
                         it->info.type,
                         0,
                         0xFF,
                         it->info.itemFlags,
                         it->info.word32,
                         it->composerWord,
                         (uint32_t)it->modifiers.size(),
                         it->modifiers.data()};
    const ItemCliText16 *first = nullptr, *name = nullptr, *second = nullptr;
    ItemCliCompose(a, &first, nullptr, &name);
    auto copy = [](std::u16string* to, const ItemCliText16* t) {
        to->clear();
        if (t)
            for (; *t; ++t) to->push_back((char16_t)*t);
    };
    // The results are copied into the item before the next pass, so they do not depend on how long
    // the composer keeps its buffers.
    copy(&it->descWith, first);
    copy(&it->name, name);
    // The second pass leaves out flag bit 2 (0xFF becomes 0xFD) and yields descWithout, while
    // descWith and name keep the full result.
    a.flags = 0xFD;
    ItemCliCompose(a, nullptr, &second, nullptr);
    copy(&it->descWithout, second);
}

void ItemCliItemSetName(CItem* it, uint32_t value, uint32_t quantity, const std::u16string& name,
                        const std::vector<uint32_t>& modifiers) {
    it->info.value = value;
    it->quantity = (uint16_t)quantity;
    it->nameData = name;
    it->modifiers = modifiers;
    // The name data, quantity and modifiers are all stored by now, as the composer reads them from
    // the item. Only then is the item marked complete.
    ItemCliItemRecompose(it);
    it->clientFlags |= ITEMCLI_CF_COMPLETE;
}

void ItemCliItemSetComposerWord(CItem* it, uint32_t word) {
    it->composerWord = word;
    // Before the name arrives there is nothing to compose. The word is kept, and
    // ItemCliItemSetName picks it up when it composes the texts.
    if (it->clientFlags & ITEMCLI_CF_COMPLETE) ItemCliItemRecompose(it);
}

void ItemCliItemNotifyChanged(CItem* it) {
    const uint32_t payload[1] = {it->id};
    Broadcast(ITEMCLI_NOTE_ITEM_CHANGED, payload);
}

void ItemCliItemDestroy(CItem* it) {
    ItemCliContext* c = ItemCliGet();
    ItemCliAssignRelease(it);
    // The item leaves its bag through the usual path, so the bag's count and the windows are
    // brought up to date while the item still exists.
    if (it->holdingBag) ItemCliInvTakeItem(it->holdingBag->inventory, it);
    if (it->providedBag) {
        // The bag formed by the item is not freed here. It only loses its link to the item.
        it->providedBag->item = nullptr;
        it->providedBag = nullptr;
    }
    // Looks through all inventories, since a weapon set may name an item that no bag of that
    // inventory holds.
    for (auto& [agent, inv] : c->inventories) DropWeaponRefs(inv, it);
    c->items[it->id] = nullptr;
    delete it;
}

// ------------------------------------------------------------ inventories

ItemCliInventory* ItemCliInvCreate(AgentId agent, uint32_t word) {
    ItemCliContext* c = ItemCliGet();
    auto* inv = new ItemCliInventory;
    inv->agent = agent;
    inv->ignoreWeaponSets = word != 0;
    // Replaces the map entry without looking at it, so the caller must make sure that the agent
    // has no inventory yet, as Create327 does.
    c->inventories[agent] = inv;
    // Word 0 marks the inventory the player controls. Other inventories ignore the weapon set
    // operations.
    if (word == 0) c->controlled = inv;
    NoteInventory(inv, ITEMCLI_BAG_NONE);
    return inv;
}

void ItemCliInvRemove(AgentId agent) {
    ItemCliContext* c = ItemCliGet();
    auto it = c->inventories.find(agent);
    if (it == c->inventories.end()) return;
    ItemCliInventory* inv = it->second;
    // The entry leaves the map first, so a receiver of the closing note finds no inventory for the
    // agent. The record itself lives on until its bags are freed, because UnlinkBag writes into
    // it.
    c->inventories.erase(it);
    if (c->controlled == inv) c->controlled = nullptr;
    // Every bag of the inventory goes with it, also those in no bag slot.
    for (CBag* b : std::vector<CBag*>(c->bags))
        if (b && b->inventory == inv) ItemCliBagFree(b);
    FreeInventoryRecord(inv);
    const uint32_t payload[2] = {agent, ITEMCLI_BAG_NONE};
    Broadcast(ITEMCLI_NOTE_INVENTORY, payload);
}

ItemCliWhy ItemCliInvPutItem(ItemCliInventory* inv, CItem* item, CBag* bag, uint32_t slot) {
    // The slot comes from the server: it must lie inside the bag.
    if (slot >= bag->slots.size()) return "slot outside the bag";
    // Finding the item itself in the slot is no conflict, so putting it where it already lies
    // succeeds.
    if (bag->slots[slot] && bag->slots[slot] != item) return "slot not empty";
    if (bag->inventory != inv) return "bag belongs to another inventory";
    // The item leaves its old slot only after all checks have passed, so a refusal changes
    // nothing. In the same bag the count goes down by one and up again, ending as it was.
    if (item->holdingBag) ItemCliInvTakeItem(item->holdingBag->inventory, item);
    bag->slots[slot] = item;
    ++bag->count;
    item->holdingBag = bag;
    item->slot = (uint8_t)slot;
    item->clientFlags |= ITEMCLI_CF_PLACED;
    // Slots 0 and 1 of the equipment bag are the ones mirrored in weaponRef.
    if (inv && bag == inv->equipment && slot <= 1) RefreshEquippedWeapons(inv);
    NoteInventory(inv, bag->index);
    NoteSlot(inv, item, bag, slot, true);
    return nullptr;
}

// Hangs a prepared bag into the inventory. On refusal the bag is linked nowhere and remains the
// caller's to free. An index of ITEMCLI_BAG_COUNT or more takes no bag slot, yet the bag still
// belongs to the inventory.
ItemCliWhy ItemCliInvAddBag(ItemCliInventory* inv, CBag* bag) {
    if (bag->kind == ITEMCLI_BAG_KIND_EQUIPMENT) {
        if (inv->equipment) return "the inventory has an equipment bag";
        inv->equipment = bag;
    } else if (bag->index < ITEMCLI_BAG_COUNT) {
        if (inv->bags[bag->index]) return "the bag slot is taken";
        inv->bags[bag->index] = bag;
    }
    bag->inventory = inv;
    if (bag->kind == ITEMCLI_BAG_KIND_COUNTED) ++inv->kind4Count;
    for (CItem* it : bag->slots)
        if (it) it->clientFlags |= ITEMCLI_CF_PLACED;
    NoteInventory(inv, bag->index);
    if (bag->kind != ITEMCLI_BAG_KIND_EQUIPMENT) NoteBag(inv, ITEMCLI_NOTE_BAG_ADDED, bag->index, bag->item ? bag->item->id : 0);
    return nullptr;
}

void ItemCliInvAddGold(ItemCliInventory* inv, int32_t amount) {
    // The sum is formed in unsigned arithmetic, because signed overflow is undefined in C++. A
    // negative amount takes gold away: 100 with -30 gives 70.
    inv->gold = (int32_t)((uint32_t)inv->gold + (uint32_t)amount);
    const uint32_t carried[2] = {inv->agent, (uint32_t)inv->gold};
    Broadcast(ITEMCLI_NOTE_CARRIED_GOLD, carried);
    const uint32_t payload[3] = {inv->agent, (uint32_t)inv->gold, (uint32_t)inv->storageGold};
    Broadcast(ITEMCLI_NOTE_GOLD, payload);
}

void ItemCliInvAddStorageGold(ItemCliInventory* inv, int32_t amount) {
    inv->storageGold = (int32_t)((uint32_t)inv->storageGold + (uint32_t)amount);
    const uint32_t stored[2] = {inv->agent, (uint32_t)inv->storageGold};
    Broadcast(ITEMCLI_NOTE_STORED_GOLD, stored);
    const uint32_t payload[3] = {inv->agent, (uint32_t)inv->gold, (uint32_t)inv->storageGold};
    Broadcast(ITEMCLI_NOTE_GOLD, payload);
}

void ItemCliInvClearBag(ItemCliInventory* inv, CBag* bag) {
    for (CItem*& it : bag->slots)
        if (it) {
            it->holdingBag = nullptr;
            if (!it->providedBag) it->clientFlags &= ~ITEMCLI_CF_PLACED;
            // Weapon sets of this inventory lose the item as well, unlike in ItemCliInvTakeItem,
            // which leaves them alone.
            DropWeaponRefs(inv, it);
            it = nullptr;
        }
    bag->count = 0;
    NoteInventory(inv, bag->index);
    NoteBag(inv, ITEMCLI_NOTE_BAG_REPLACED, bag->index);
}

void ItemCliInvResizeBag(ItemCliInventory* inv, CBag* bag, uint32_t slotCount) {
    // Items in slots that vanish leave the bag rather than linger outside it.
    for (uint32_t s = slotCount; s < bag->slots.size(); ++s)
        if (CItem* it = bag->slots[s]) ItemCliInvTakeItem(inv, it);
    // Shrinking from 20 to 15 has by now removed the items in slots 15 to 19. Growing adds empty
    // slots at the end.
    bag->slots.resize(slotCount, nullptr);
    NoteInventory(inv, bag->index);
    NoteBag(inv, ITEMCLI_NOTE_BAG_REBUILT, bag->index, slotCount);
}

void ItemCliInvRemoveBag(ItemCliInventory* inv, CBag* bag) {
    // Both values are read before the bag is freed, because the notes after it still need them.
    const uint32_t index = bag->index;
    const bool carried = inv && index < ITEMCLI_BAG_COUNT && inv->bags[index] == bag;
    ItemCliBagFree(bag);
    NoteInventory(inv, index);
    if (carried) NoteBag(inv, ITEMCLI_NOTE_BAG_REMOVED, index);
}

ItemCliWhy ItemCliInvAttachProvidedBag(ItemCliInventory* inv, CBag* bag, uint32_t index) {
    if (index >= ITEMCLI_BAG_COUNT) return "bag index out of range";
    if (inv->bags[index]) return "the bag slot is taken";
    bag->index = index;
    bag->inventory = inv;
    inv->bags[index] = bag;
    // A bag formed by an item is linked from both sides here, and the item counts as placed
    // although no bag holds it.
    if (bag->item) {
        bag->item->providedBag = bag;
        bag->item->clientFlags |= ITEMCLI_CF_PLACED;
    }
    NoteInventory(inv, index);
    NoteBag(inv, ITEMCLI_NOTE_BAG_ADDED, index, bag->item ? bag->item->id : 0);
    return nullptr;
}

void ItemCliInvDetachProvidedBag(ItemCliInventory* inv, CBag* bag) {
    if (!bag) return;
    for (CBag*& b : inv->bags)
        if (b == bag) b = nullptr;
    // The bag is only taken out of the inventory. It is not deleted and stays in the context's
    // table under its server id.
    if (bag->item) bag->item->providedBag = nullptr;
    bag->inventory = nullptr;
    NoteInventory(inv, bag->index);
    NoteBag(inv, ITEMCLI_NOTE_BAG_REMOVED, bag->index);
}

ItemCliWhy ItemCliInvSwapBags(ItemCliInventory* inv, uint32_t a, uint32_t b) {
    if (a > 4 || b > 4) return "bag index above 4";
    std::swap(inv->bags[a], inv->bags[b]);
    // Each bag stores its own index, which must match its place after the swap. Either place may
    // be empty, so a bag can also be moved into a free one.
    if (inv->bags[a]) inv->bags[a]->index = a;
    if (inv->bags[b]) inv->bags[b]->index = b;
    NoteInventory(inv, a);
    NoteInventory(inv, b);
    const uint32_t swapped[3] = {inv->agent, a, b};
    Broadcast(ITEMCLI_NOTE_BAGS_SWAPPED, swapped);
    return nullptr;
}

ItemCliWhy ItemCliInvMoveItem(ItemCliInventory* inv, CItem* item, CBag* bag, uint32_t slot) {
    if (slot >= bag->slots.size()) return "slot outside the bag";
    if (bag->slots[slot] && bag->slots[slot] != item) return "slot not empty";
    return ItemCliInvPutItem(inv, item, bag, slot);
}

void ItemCliInvTakeItem(ItemCliInventory* inv, CItem* item) {
    CBag* bag = item->holdingBag;
    if (!bag) return;
    // The slot is cleared and the count lowered only if the slot really holds this item, so the
    // count stays equal to the number of filled slots.
    if (item->slot < bag->slots.size() && bag->slots[item->slot] == item) {
        bag->slots[item->slot] = nullptr;
        --bag->count;
    }
    item->holdingBag = nullptr;
    if (!item->providedBag) item->clientFlags &= ~ITEMCLI_CF_PLACED;
    if (inv) {
        if (bag == inv->equipment) RefreshEquippedWeapons(inv);
        NoteInventory(inv, bag->index);
        // The item keeps its old slot number after leaving, which is what this note reports.
        NoteSlot(inv, item, bag, item->slot, false);
    }
}

ItemCliWhy ItemCliInvSwapItems(ItemCliInventory* inv, CItem* a, CItem* b) {
    if (!a->holdingBag || !b->holdingBag) return "item not in a bag";
    CBag *ba = a->holdingBag, *bb = b->holdingBag;
    const uint32_t sa = a->slot, sb = b->slot;
    // The two items trade places directly, since ItemCliInvPutItem would refuse an occupied slot.
    // The counts stay as they are, and it also works within one bag.
    ba->slots[sa] = b;
    bb->slots[sb] = a;
    a->holdingBag = bb;
    a->slot = (uint8_t)sb;
    b->holdingBag = ba;
    b->slot = (uint8_t)sa;
    if (ba == inv->equipment || bb == inv->equipment) RefreshEquippedWeapons(inv);
    NoteInventory(inv, ba->index);
    NoteInventory(inv, bb->index);
    // Both departures are reported before both arrivals, so a window never has to show two items
    // in one slot.
    NoteSlot(inv, a, ba, sa, false);
    NoteSlot(inv, b, bb, sb, false);
    NoteSlot(inv, a, bb, sb, true);
    NoteSlot(inv, b, ba, sa, true);
    return nullptr;
}

ItemCliWhy ItemCliInvSetWeaponSet(ItemCliInventory* inv, uint32_t set, CItem* a, CItem* b) {
    if (set > 3) return "weapon set above 3";
    if (inv->ignoreWeaponSets) return nullptr;
    inv->weaponSets[set][0] = a;
    inv->weaponSets[set][1] = b;
    // Runs after both hands are set, since it derives the bits of the items from the sets.
    RefreshWeaponBits(inv);
    NoteInventory(inv, ITEMCLI_BAG_NONE);
    const uint32_t payload[2] = {inv->agent, set};
    Broadcast(ITEMCLI_NOTE_WEAPON_SET_CONTENTS, payload);
    return nullptr;
}

ItemCliWhy ItemCliInvSetActiveWeaponSet(ItemCliInventory* inv, uint32_t set) {
    if (set > 3) return "weapon set above 3";
    if (inv->ignoreWeaponSets) return nullptr;
    inv->activeWeaponSet = set;
    NoteInventory(inv, ITEMCLI_BAG_NONE);
    // The weapon bar's confirmation of the change it asked for.
    const uint32_t payload[2] = {inv->agent, set};
    Broadcast(ITEMCLI_NOTE_WEAPON_SET_ACTIVE, payload);
    return nullptr;
}

void ItemCliInvSetWeaponSetItem(ItemCliInventory* inv, CItem* item) {
    if (inv->ignoreWeaponSets) return;
    // Changes the first hand of the active set only. The index lies within 0 to 3 because
    // ItemCliInvSetActiveWeaponSet refuses higher ones.
    inv->weaponSets[inv->activeWeaponSet][0] = item;
    RefreshWeaponBits(inv);
    NoteInventory(inv, ITEMCLI_BAG_NONE);
    const uint32_t payload[2] = {inv->agent, inv->activeWeaponSet};
    Broadcast(ITEMCLI_NOTE_WEAPON_SET_CONTENTS, payload);
}

void ItemCliInvEquipSetReady(ItemCliInventory* inv) {
    // Needs the record that ItemCliEquipSetRequest creates. EquipSet352 tests for it before
    // calling.
    ASSERT(inv->equipSet != nullptr);
    inv->equipSet->ready = 1;
    const uint32_t payload[1] = {inv->agent};
    Broadcast(ITEMCLI_NOTE_EQUIPSET_READY, payload);
}

uint32_t ItemCliInvFindCarriedBag(const ItemCliInventory* inv) {
    // Returns the lowest of the bags 0 to 4 with a free slot, going by count, or ITEMCLI_BAG_NONE
    // if all are full or absent.
    for (uint32_t i = 0; i <= 4; ++i)
        if (const CBag* b = inv->bags[i]; b && b->count < b->slots.size()) return i;
    return ITEMCLI_BAG_NONE;
}

void ItemCliInvCollectItems(const ItemCliInventory* inv, uint32_t group, uint32_t maximum, uint32_t* ids,
                            uint32_t* count) {
    // Ids are appended from *count onwards, so the caller must set it first, usually to 0. Items
    // beyond maximum are passed over silently. Empty slots are skipped, so positions in ids are
    // not slot numbers.
    auto walk = [&](const CBag* b) {
        if (!b) return;
        for (const CItem* it : b->slots)
            if (it && *count < maximum) ids[(*count)++] = it->id;
    };
    if (group == 1)
        for (uint32_t i = 0; i <= 4; ++i) walk(inv->bags[i]);
    else if (group == 2)
        walk(inv->equipment);
}

CItem* ItemCliInvGetEquipped(const ItemCliInventory* inv, uint32_t slot) {
    if (!inv->equipment || slot >= inv->equipment->slots.size()) return nullptr;
    return inv->equipment->slots[slot];
}

uint32_t ItemCliInvGetSlotState(const ItemCliInventory*, const CItem* item) {
    return item->clientFlags & ITEMCLI_CF_PLACED ? 1 : 0;
}

void ItemCliMarketMsg347(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    ItemCliGet()->market.push_back(ItemCliMarketEntry{{a, b, c, d}});
}

void ItemCliMarketMsg348(uint32_t a, uint32_t b) {
    ItemCliContext* c = ItemCliGet();
    c->marketBytes[0] = (uint8_t)a;
    c->marketBytes[1] = (uint8_t)b;
}

void ItemCliMarketRemoveItem(const CItem* item) {
    auto& m = ItemCliGet()->market;
    // The first word of an entry is compared with the item id, and all entries with that id go,
    // not just the first.
    m.erase(std::remove_if(m.begin(), m.end(), [&](const ItemCliMarketEntry& e) { return e.words[0] == item->id; }),
            m.end());
}
