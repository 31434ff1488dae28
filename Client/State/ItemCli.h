// The item client: every item the game server describes, by item id, the
// inventories of agents with their bags, gold and weapon sets, item agents
// lying in the world, the item files the items need, and the texts derived
// from item modifiers. One context per event context (slot 16). Server
// messages 312 to 369 change it; the windows read it through the queries and
// send the player's item actions through the requests (messages 107 to 140).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Agent/Agent.h"

struct MsgRecvEntry;
struct MsgSendEntry;
struct MsgConn;
using ItemCliText16 = uint16_t;  // a word of an encoded string

constexpr uint32_t ITEMCLI_SLOT = 16;

enum : uint32_t {
    // Item ids index a table grown on demand; a server id above this bound is
    // refused, so one message cannot make a table of gigabytes.
    ITEMCLI_MAX_ITEM_ID = 0xFFFFF,
    // Book ids and columns of the book texts (message 315).
    ITEMCLI_MAX_BOOK_ID = 1023,
    ITEMCLI_MODEL_NONE = 1498,
    ITEMCLI_PROFESSION_NONE = 11,
    ITEMCLI_BAG_NONE = 21,
    ITEMCLI_BAG_COUNT = 21,
    ITEMCLI_EQUIP_NONE = 9,
    ITEMCLI_TYPE_COUNT = 46,
    ITEMCLI_PVP_ITEM_COUNT = 340,
    ITEMCLI_PVP_UPGRADE_COUNT = 390,
    ITEMCLI_MODIFIER_END = 0xC0000000,
    ITEMCLI_MAX_MODIFIERS = 64,

    ITEMCLI_CF_ASSIGNED = 1,
    ITEMCLI_CF_COMPLETE = 2,
    ITEMCLI_CF_PLACED = 4,

    ITEMCLI_BAG_KIND_EQUIPMENT = 2,
    ITEMCLI_BAG_KIND_COUNTED = 4,

    // UI notifications.
    ITEMCLI_NOTE_ITEM_CHANGED = 0x10000103,  // {item id}
    ITEMCLI_NOTE_FILES = 0x10000104,         // {item id}
    // The inventory notifications the item records send on every bag, item
    // placement and weapon-set change, and on gold changes.
    ITEMCLI_NOTE_INVENTORY = 0x10000101,     // {agent, bag index (21: none)}
    ITEMCLI_NOTE_GOLD = 0x10000102,          // {agent, gold, storage gold}
    // The money windows' own gold notifications, sent right before it.
    ITEMCLI_NOTE_CARRIED_GOLD = 0x100000e9,  // {agent, carried gold}
    ITEMCLI_NOTE_STORED_GOLD = 0x100000ea,   // {agent, stored gold}
    // Sent after ITEMCLI_NOTE_INVENTORY for each item placed in or taken out
    // of a slot: {agent, item, bag index, slot} and, for the equipment,
    // {agent, item, equipment slot, state}.
    ITEMCLI_NOTE_SLOT_PLACED = 0x100000eb,
    // Bag notifications, after ITEMCLI_NOTE_INVENTORY: a carried bag (0 to 4)
    // added {agent, bag index, bag item} or removed {agent, bag index}; two
    // carried bags swapped {agent, a, b}; a bag's contents replaced {agent,
    // bag index}; a bag's slot count changed {agent, bag index, count}.
    ITEMCLI_NOTE_BAG_ADDED = 0x100000e0,
    ITEMCLI_NOTE_BAG_REPLACED = 0x100000e1,
    ITEMCLI_NOTE_BAGS_SWAPPED = 0x100000e2,
    ITEMCLI_NOTE_BAG_REMOVED = 0x100000e3,
    ITEMCLI_NOTE_BAG_REBUILT = 0x100000e4,
    ITEMCLI_NOTE_EQUIP_PLACED = 0x100000ec,
    ITEMCLI_NOTE_SLOT_LEFT = 0x100000ee,
    ITEMCLI_NOTE_EQUIP_LEFT = 0x100000ef,
    ITEMCLI_NOTE_EQUIPSET_READY = 0x100000f7,  // {agent}
    ITEMCLI_NOTE_WEAPON_SET_ACTIVE = 0x100000e6,   // {inventory agent, set}: the server made the set active
    ITEMCLI_NOTE_WEAPON_SET_CONTENTS = 0x100000e8,  // {inventory agent, set}: the set's items changed

    ITEMCLI_DN_PRIORITY_ITEM = 20,
    ITEMCLI_DN_PRIORITY_MANIFEST = 16,
};

struct ItemCliInventory;

namespace ItemClient {

struct CBag;

// The item's public part, as the queries hand it out.
struct ItemInfo {
    uint32_t fileId;  // bit 31 cleared
    uint8_t  type;
    uint8_t  byte;
    uint16_t word16;
    uint32_t word32;
    uint32_t itemFlags;
    uint32_t value;
};

struct CItem {
    uint32_t              id = 0;
    AgentId               agent = 0;          // while the item lies in the world
    CBag*                 providedBag = nullptr;
    CBag*                 holdingBag = nullptr;
    std::vector<uint32_t> modifiers;          // without the end word
    bool                  customized = false;
    std::u16string        customText;
    ItemInfo              info{};
    std::u16string        name;               // cached, encoded
    std::u16string        nameData;           // the server's encoded name
    std::u16string        descWith;           // cached, composer flag 2
    std::u16string        descWithout;        // cached, without flag 2
    uint32_t              clientFlags = 0;
    uint32_t              composerWord = 0;
    uint16_t              modelId = ITEMCLI_MODEL_NONE;
    uint8_t               modelVariant = 0;
    uint16_t              quantity = 1;
    uint8_t               weaponSetBits = 0;
    uint8_t               profession = ITEMCLI_PROFESSION_NONE;
    uint8_t               slot = 0;
    // Assignment to an agent (client flag bit 0): the agent and the server
    // time at which it ends.
    AgentId               assignedAgent = 0;
    uint32_t              assignedUntil = 0;
};

struct CBag {
    uint32_t           kind = 0;
    uint32_t           index = ITEMCLI_BAG_NONE;
    uint32_t           serverId = 0;
    CItem*             item = nullptr;  // the item forming it
    uint32_t           count = 0;       // items in it
    std::vector<CItem*> slots;
    ItemCliInventory*  inventory = nullptr;
};

class CFileTable {
public:
    struct FileDef {
        uint32_t fileId;
        uint32_t hash;
        uint32_t loaded = 0;
    };
    CFileTable();
    ~CFileTable();
    void AddItemFiles(uint32_t item, uint32_t count, const uint32_t* ids);
    void RequestManifestFiles(uint32_t modelFileId);
    static void OnFilesDone();
    void Clear();

    std::unordered_map<uint32_t, FileDef> defs{8};
    std::vector<uint32_t>                 manifest;
    std::vector<uint32_t>                 notifyItems;
    uint32_t                              callbackRegistered = 0;
    uint32_t                              notifyMode = 0;
};

}  // namespace ItemClient

struct ItemCliEquipSet {
    uint8_t  data[200];
    uint32_t ready;
};

struct ItemCliInventory {
    AgentId             agent = 0;
    ItemClient::CBag*   bags[ITEMCLI_BAG_COUNT] = {};
    ItemClient::CBag*   equipment = nullptr;
    ItemClient::CItem*  weaponRef[2] = {};
    uint32_t            kind4Count = 0;
    ItemClient::CItem*  weaponSets[4][2] = {};
    uint32_t            activeWeaponSet = 0;
    ItemCliEquipSet*    equipSet = nullptr;
    uint32_t            ignoreWeaponSets = 0;  // created with a non-zero word
    int32_t             gold = 0;
    int32_t             storageGold = 0;
};

// The item client's per-agent record of an item agent (agent client 4).
struct ItemCliAgentRecord {
    virtual ~ItemCliAgentRecord() = default;
    AgentId  agent = 0;
    uint32_t item = 0;
};

struct ItemCliBookTexts {
    std::u16string text[4];
};

struct ItemCliMarketEntry {
    uint32_t words[4];
};

struct ItemCliContext {
    std::unordered_map<AgentId, ItemCliAgentRecord*>       itemAgents;
    std::vector<ItemClient::CBag*>                         bags;
    std::vector<uint32_t>                                  freeBagSlots;
    std::vector<std::vector<ItemCliBookTexts>>             books;
    ItemClient::CFileTable                                 files;
    std::vector<ItemClient::CItem*>                        items;
    std::unordered_map<AgentId, ItemCliInventory*>         inventories;
    ItemCliInventory*                                      controlled = nullptr;
    std::vector<ItemCliMarketEntry>                        market;
    uint8_t                                                marketBytes[2] = {};

    ItemCliContext();
    ~ItemCliContext();
    ItemCliContext(const ItemCliContext&) = delete;
    ItemCliContext& operator=(const ItemCliContext&) = delete;
};

ItemCliContext* ItemCliGet();
void*           ItemCliCreate();
void            ItemCliDestroy(void* context);
void            ItemCliReset();
void            ItemCliEnableFileNotify();

// What the item client needs of the text system and of the downloader, both
// above it; bound at start-up by the layers that own them. Unbound, no text
// is built and no file is asked for.
struct ItemCliTextHooks {
    const ItemCliText16* (*encodeId)(uint32_t id);
    // A text id with one or two number arguments of the given kinds.
    const ItemCliText16* (*encodeIdNum)(uint32_t id, uint32_t kind, uint32_t n);
    const ItemCliText16* (*encodeIdNum2)(uint32_t id, uint32_t k1, uint32_t n1, uint32_t k2, uint32_t n2);
    const ItemCliText16* (*encodeIdStr)(uint32_t id, const char16_t* literal);
    const ItemCliText16* (*concatId)(const ItemCliText16* text, uint32_t id);
    const ItemCliText16* (*concatIdStr)(const ItemCliText16* text, uint32_t id, const char16_t* literal);
    // 1 when a text from the server is a well-formed encoded text. Unbound,
    // no item name from the server is accepted (an empty name always is).
    int (*isValid)(const ItemCliText16* text);
};
void ItemCliSetTextHooks(const ItemCliTextHooks* hooks);
const ItemCliTextHooks& ItemCliTextHooksGet();

struct ItemCliDownloadHooks {
    void (*requestFiles)(uint32_t count, const uint32_t* ids, uint32_t flags);
    void (*addCompletionCallback)(void (*fn)(), uint32_t set);
    void (*removeCompletionCallback)(void (*fn)());
};
void ItemCliSetDownloadHooks(const ItemCliDownloadHooks* hooks);

// ------------------------------------------------------------ records
ItemClient::CItem* ItemCliFindItem(uint32_t item);  // null when unknown
ItemClient::CItem* ItemCliMustItem(uint32_t item);  // fatal when unknown
ItemCliInventory*  ItemCliFindInventory(AgentId agent);
ItemClient::CBag*  ItemCliBagFindByServerId(uint32_t serverId);
ItemClient::CBag*  ItemCliBagNew();
void               ItemCliBagFree(ItemClient::CBag* bag);
void               ItemCliBagInit(ItemClient::CBag* bag, uint32_t kind, uint32_t index, uint32_t bagId,
                                  uint32_t slotCount, ItemClient::CItem* item);
uint32_t ItemCliModifierGetArg(const ItemClient::CItem* item, uint32_t id, uint32_t def);
uint32_t ItemCliModifierGetValue(const ItemClient::CItem* item, uint32_t id, uint32_t def);
void ItemCliAssignItem(ItemClient::CItem* item, AgentId agent, uint32_t ms);
void ItemCliAssignRelease(ItemClient::CItem* item);
// Null when the id is above the table bound (the caller logs), else the item;
// *existed tells whether it was known before.
ItemClient::CItem* ItemCliItemSetInfo(uint32_t item, uint32_t fileId, uint32_t type, uint32_t byte,
                                      uint32_t word16, uint32_t modelPlusOne, uint32_t variant,
                                      uint32_t itemFlags, uint32_t word32, bool* existed);
void ItemCliItemSetName(ItemClient::CItem* item, uint32_t value, uint32_t quantity, const std::u16string& name,
                        const std::vector<uint32_t>& modifiers);
void ItemCliItemSetComposerWord(ItemClient::CItem* item, uint32_t word);
void ItemCliItemNotifyChanged(ItemClient::CItem* item);
void ItemCliItemDestroy(ItemClient::CItem* item);
void ItemCliItemRecompose(ItemClient::CItem* item);

ItemCliInventory* ItemCliInvCreate(AgentId agent, uint32_t word);
void ItemCliInvRemove(AgentId agent);
// The placement operations answer null when they did it, else why not (the
// message handlers log it and drop the message).
using ItemCliWhy = const char*;
ItemCliWhy ItemCliInvPutItem(ItemCliInventory* inv, ItemClient::CItem* item, ItemClient::CBag* bag, uint32_t slot);
ItemCliWhy ItemCliInvAddBag(ItemCliInventory* inv, ItemClient::CBag* bag);
void ItemCliInvAddGold(ItemCliInventory* inv, int32_t amount);
void ItemCliInvAddStorageGold(ItemCliInventory* inv, int32_t amount);
void ItemCliInvClearBag(ItemCliInventory* inv, ItemClient::CBag* bag);
void ItemCliInvResizeBag(ItemCliInventory* inv, ItemClient::CBag* bag, uint32_t slotCount);
void ItemCliInvRemoveBag(ItemCliInventory* inv, ItemClient::CBag* bag);
ItemCliWhy ItemCliInvAttachProvidedBag(ItemCliInventory* inv, ItemClient::CBag* bag, uint32_t index);
void ItemCliInvDetachProvidedBag(ItemCliInventory* inv, ItemClient::CBag* bag);
ItemCliWhy ItemCliInvSwapBags(ItemCliInventory* inv, uint32_t a, uint32_t b);
ItemCliWhy ItemCliInvMoveItem(ItemCliInventory* inv, ItemClient::CItem* item, ItemClient::CBag* bag, uint32_t slot);
void ItemCliInvTakeItem(ItemCliInventory* inv, ItemClient::CItem* item);
ItemCliWhy ItemCliInvSwapItems(ItemCliInventory* inv, ItemClient::CItem* a, ItemClient::CItem* b);
ItemCliWhy ItemCliInvSetWeaponSet(ItemCliInventory* inv, uint32_t set, ItemClient::CItem* a, ItemClient::CItem* b);
ItemCliWhy ItemCliInvSetActiveWeaponSet(ItemCliInventory* inv, uint32_t set);
void ItemCliInvSetWeaponSetItem(ItemCliInventory* inv, ItemClient::CItem* item);
void ItemCliInvEquipSetReady(ItemCliInventory* inv);
uint32_t ItemCliInvFindCarriedBag(const ItemCliInventory* inv);
void ItemCliInvCollectItems(const ItemCliInventory* inv, uint32_t group, uint32_t maximum, uint32_t* ids,
                            uint32_t* count);
ItemClient::CItem* ItemCliInvGetEquipped(const ItemCliInventory* inv, uint32_t slot);
uint32_t ItemCliInvGetSlotState(const ItemCliInventory* inv, const ItemClient::CItem* item);
void ItemCliMarketMsg347(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void ItemCliMarketMsg348(uint32_t a, uint32_t b);
void ItemCliMarketRemoveItem(const ItemClient::CItem* item);

// The item files of an item (message 318, and items whose file id has bit 31).
void ItemCliFilesAdd(uint32_t item, uint32_t count, const uint32_t* ids);

// ------------------------------------------------------------ queries
int      ItemCliItemExists(uint32_t item);
const ItemClient::ItemInfo* ItemCliItemGetInfo(uint32_t item);
uint32_t ItemCliItemGetQuantity(uint32_t item);
uint32_t ItemCliItemGetModelId(uint32_t item);
uint32_t ItemCliItemGetModelVariant(uint32_t item);
uint32_t ItemCliItemGetProfession(uint32_t item);
uint32_t ItemCliItemGetWeaponSetBits(uint32_t item);
uint32_t ItemCliItemGetSlot(uint32_t item);
int      ItemCliItemIsPlaced(uint32_t item);
int      ItemCliItemIsCustomized(uint32_t item);
int      ItemCliItemCanCustomize(uint32_t item);
int      ItemCliItemGetCollectValue(uint32_t item, uint32_t* value);
int      ItemCliItemGetCollectValueAlt(uint32_t item, uint32_t* value);
uint32_t ItemCliItemGetBagIndex(uint32_t item);
uint32_t ItemCliItemGetEquipSlot(uint32_t item);
void     ItemCliItemGetProvidedBag(uint32_t item, uint32_t* index, uint32_t* count);
AgentId  ItemCliItemGetInventoryAgent(uint32_t item);
int      ItemCliItemIsEquippable(uint32_t item);
uint32_t ItemCliItemGetEquipSlotMask(uint32_t item);
uint32_t ItemCliTypeGetEquipSlot(uint32_t type);
// Bits 0-3: the item is one of the two items of equipment set 1-4 of its
// inventory; 0 for an item in no inventory (or unknown).
uint32_t ItemCliItemGetEquipSetMask(uint32_t item);
int      ItemCliCanApplyUpgrade(uint32_t item, uint32_t upgrade);

uint32_t ItemCliItemGetDyeColor(uint32_t item, uint32_t* out);
uint32_t ItemCliItemGetMaterialType(uint32_t item);
uint32_t ItemCliUpgradeGetItemType(uint32_t item);
uint32_t ItemCliItemGetSalvageKind(uint32_t item);
uint32_t ItemCliItemGetUnlockId(uint32_t item);
uint32_t ItemCliItemGetModifier587(uint32_t item);
uint32_t ItemCliItemGetModifier598(uint32_t item);
// The two modifier queries of the character views, for items named by
// equipment words the server sends: an item the client does not know (or
// knows only in part) answers the default instead of stopping.
// Modifier 598's argument, 0 when absent.
uint32_t ItemCliGetModifierFlag598(uint32_t item);
// Modifier 587's argument, 14 when absent.
uint32_t ItemCliGetModifierValue587(uint32_t item);
uint32_t ItemCliItemGetBookId(uint32_t item);
uint32_t ItemCliItemGetBookPage(uint32_t item);
uint32_t ItemCliItemGetPvpItemId(uint32_t item);
int      ItemCliItemGetBookTexts(uint32_t item, uint32_t column, const char16_t* out[4]);

const ItemCliText16* ItemCliItemGetName(uint32_t item, uint32_t flags, uint32_t quantity);
const ItemCliText16* ItemCliItemGetDescription(uint32_t item, uint32_t flags, uint32_t quantity);
void ItemCliItemGetTexts(uint32_t item, uint32_t flags, uint32_t quantity, uint32_t argument,
                         const ItemCliText16** description, const ItemCliText16** name);
void ItemCliItemGetTextsDefault(uint32_t item, uint32_t flags, uint32_t quantity,
                                const ItemCliText16** description, const ItemCliText16** name);
const ItemCliText16* ItemCliFormatGold(uint32_t amount, uint32_t flag);
const ItemCliText16* ItemCliTypeGetNameText(uint32_t type);
// The encoded name of crafting material type 0..40.
const ItemCliText16* ItemCliMaterialTypeGetName(uint32_t type);
void ItemCliPvpItemGetTexts(uint32_t id, uint32_t flags, const ItemCliText16** description,
                            const ItemCliText16** name);
void ItemCliPvpUpgradeGetTexts(uint32_t id, uint32_t flags, uint32_t count, const uint32_t* words,
                               const ItemCliText16** description, const ItemCliText16** name);
int  ItemCliPvpItemGetAttribute(uint32_t id, uint32_t* attribute, uint32_t* value);

int      ItemCliHasInventory();
// Whether there is an item client with the controlled character's
// inventory; unlike the queries below it may be asked before either
// exists (a window opened before the inventory arrived).
int      ItemCliHasControlledInventory();
AgentId  ItemCliGetInventoryAgent();
int32_t  ItemCliGetGold();
int32_t  ItemCliGetStorageGold();
uint32_t ItemCliGetKind4BagCount();
uint32_t ItemCliGetActiveWeaponSet();
void     ItemCliGetWeaponSet(uint32_t set, uint32_t ids[2]);
int      ItemCliIsCarriedBag(uint32_t index);
uint32_t ItemCliBagGetId(int32_t index);
uint32_t ItemCliBagGetFlags(uint32_t index);
uint32_t ItemCliBagGetItem(uint32_t index);
uint32_t ItemCliBagGetSlotCount(uint32_t index);
// The number of items in the controlled inventory's bag, 0 without the bag.
uint32_t ItemCliBagGetItemCount(uint32_t index);
uint32_t ItemCliBagGetItems(uint32_t index, std::vector<uint32_t>* out);
uint32_t ItemCliFindCarriedItemByValue(uint32_t value, uint32_t after);

uint32_t ItemCliAgentGetEquipped(AgentId agent, uint32_t slot, uint32_t* state);
void     ItemCliAgentCollectItems(AgentId agent, uint32_t maximum, uint32_t* ids, uint32_t* count);
int      ItemCliAgentGetEquipSet(AgentId agent, uint8_t out[200]);
int      ItemCliAgentHasEquipSet(AgentId agent);

// ------------------------------------------------------------ requests
// The connection the requests go to (the game connection); null: nothing
// is sent.
void ItemCliSetConnection(MsgConn* connection);
void ItemCliSendMsg107(uint32_t item);
void ItemCliSendMsg108(uint32_t a, uint32_t b, uint32_t word);
int  ItemCliSendMoveItem(uint32_t item, uint32_t action, int32_t bagIndex, uint32_t slot);
void ItemCliSendDestroyItem(uint32_t item);
void ItemCliSendMsg112(uint32_t item, uint32_t count, const uint32_t* items);
void ItemCliSendEquipBag(uint32_t bagItem, uint32_t slot);
void ItemCliSendMsg114(uint32_t a, uint32_t b);
void ItemCliSendSkillTomeChoice(uint32_t tome, uint32_t value);
void ItemCliSendMsg118(uint32_t item);
int  ItemCliSendMoveToBag(uint32_t item, int32_t bagIndex, uint32_t slot);
int  ItemCliSendSplitToBag(uint32_t item, uint32_t quantity, int32_t bagIndex, uint32_t slot);
void ItemCliSendMsg121(int32_t bagIndex);
void ItemCliSendMsg122(int32_t bagIndex, int32_t word);
void ItemCliSendMsg125(uint32_t a, AgentId agent, uint32_t b);
void ItemCliSendSalvageConfirm();
void ItemCliSendMsg127();
void ItemCliSendSalvageEnd();
void ItemCliSendMsg129(uint32_t word);
void ItemCliSendChangeGold(uint32_t carried, uint32_t storage);
void ItemCliSendMsg131(uint32_t bagItem, int32_t bagIndex, uint32_t slot);
void ItemCliSendMsg132(uint32_t item);
// The upgrade request for an item and upgrade slot 0..3 with the value the
// server answered the upgrade's start with.
void ItemCliSendUpgrade(uint32_t item, uint32_t slot, uint32_t value);
void ItemCliSendMsg134(AgentId agent, uint32_t item);
void ItemCliSendMsg135();
void ItemCliSendMsg136();
void ItemCliSendSlotColor(uint32_t slot, uint32_t color);
// Client message 138 as character creation sends it: {equipment slot, dye}.
inline void ItemCliSendCreationDye(uint32_t equipSlot, uint32_t dye) { ItemCliSendSlotColor(equipSlot, dye); }
void ItemCliAgentRequestEquipSet(AgentId agent);
void ItemCliEquipSetRequest(ItemCliInventory* inv);
void ItemCliSendCreateEquipment(AgentId agent, uint32_t pvpItem, uint32_t count, const uint32_t* upgrades,
                                uint32_t color, uint32_t slot, uint32_t word);

// ------------------------------------------------------------ messages
const MsgSendEntry* ItemCliMsgSendTable(uint32_t* count);
const MsgRecvEntry* ItemCliMsgRecvTable(uint32_t* count);
void                ItemCliMsgRegister(uint32_t channel);
