// The item helpers (see GmItemHelpers.h).
#include "Ui/Game/GmItemHelpers.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Ui/Controls/UiSound.h"

namespace {

constexpr const char* kSource = "GmItemHelpers";

// Plays the file as a one-shot sound. The handle is closed at once because nothing here stops or
// follows the sound, and a zero handle is skipped.
void Sound(uint32_t file) {
    char16_t name[4];
    FileNameFromId(file, name);
    if (HSound h = UiSoundPlay(name, 0)) HandleClose(h);
}

// The controlled character's inventory agent id, 0 before its inventory arrived.
uint32_t ControlledInventory() { return ItemCliHasControlledInventory() ? ItemCliGetInventoryAgent() : 0; }

bool IsControlled(uint32_t agent) { return agent && agent == CharCliGetControlledAgent(); }
bool IsActiveHero(uint32_t agent) { return agent && CharCliHeroFindByAgent(agent) != nullptr; }

}  // namespace

// Armour is bits 2 to 8 and weapons are bits 0 and 1, so the mask 0x5 answers true here and in
// GmItemMaskHasWeapon.
bool GmItemMaskHasArmor(uint32_t mask) {
    ASSERT(mask <= GM_ITEM_MASK_ALL);
    return (mask & GM_ITEM_MASK_ARMOR) != 0;
}

bool GmItemMaskHasWeapon(uint32_t mask) {
    ASSERT(mask <= GM_ITEM_MASK_ALL);
    return (mask & GM_ITEM_MASK_WEAPONS) != 0;
}

uint32_t GmItemGetEquipmentOwner(uint32_t inventoryAgent) {
    ASSERT(inventoryAgent != 0);
    // ControlledInventory gives 0 before the inventory arrives, which cannot match because the
    // argument is non-zero.
    if (inventoryAgent == ControlledInventory()) return CharCliGetControlledAgent();
    uint32_t cursor = 0;
    while (const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor))
        if (h->inventory == inventoryAgent) return h->agent;
    return 0;
}

// The inverse of GmItemGetEquipmentOwner. A result of 0 also means that the controlled agent's
// inventory has not arrived yet.
uint32_t GmItemGetAgentEquipment(uint32_t agent) {
    ASSERT(agent != 0);
    if (agent == CharCliGetControlledAgent()) return ControlledInventory();
    if (const CharCliHeroRecord* h = CharCliHeroFindByAgent(agent)) return h->inventory;
    return 0;
}

void GmItemEquip(uint32_t item, uint32_t agent) {
    ASSERT(item != 0 && agent != 0);
    ASSERT(IsControlled(agent) || IsActiveHero(agent));
    // The sound answers the gesture, so it plays before the request is sent and whatever comes of
    // it.
    Sound(GM_ITEM_SOUND_EQUIP);
    if (IsControlled(agent)) CharCliSendEquip(item);
    else CharCliSendHeroEquip(agent, item);
}

void GmItemUnequipToBag(uint32_t agent, uint32_t equipSlot, int32_t bagIndex, uint32_t slot) {
    ASSERT(agent != 0);
    ASSERT(IsControlled(agent) || IsActiveHero(agent));
    Sound(GM_ITEM_SOUND_UNEQUIP);
    // The unequip requests carry a bag id, while the move requests in GmItemMove take the bag
    // index as it is.
    const uint32_t bagId = ItemCliBagGetId(bagIndex);
    if (IsControlled(agent)) CharCliSendItemMsg85(equipSlot, bagId, slot);
    else CharCliSendItemMsg86(agent, equipSlot, bagId, slot);
}

// The order of the cases matters: an item that forms a bag is looked at first, then a worn item,
// then an unworn bag, and a plain stack last.
void GmItemMove(uint32_t item, uint32_t quantity, int32_t bagIndex, uint32_t slot) {
    ASSERT(item != 0 && quantity != 0);
    ASSERT(bagIndex >= GM_ITEM_ANY_BAG && bagIndex <= 20);
    // The drop that asked for the move came before the server's news.
    if (!ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: item %u is gone; it is not moved", kSource, item);
        return;
    }
    uint32_t provided = ITEMCLI_BAG_NONE, count = 0;
    ItemCliItemGetProvidedBag(item, &provided, &count);
    const bool formsBag = provided != ITEMCLI_BAG_NONE;
    // A bag item with a non-zero count stays where it is, with no request and no log line.
    if (formsBag && count != 0) return;
    const uint32_t equipSlot = ItemCliItemGetEquipSlot(item), n = ItemCliItemGetQuantity(item);
    if (equipSlot != ITEMCLI_EQUIP_NONE) {
        // Worn items come off whole, so a partial quantity is a caller's error.
        ASSERT(quantity == n);
        const uint32_t owner = GmItemGetEquipmentOwner(ItemCliItemGetInventoryAgent(item));
        if (!owner) {
            LogMsgA(LOG_LEVEL_ERROR, "%s: equipped item %u has no owner among the controlled agent and the heroes",
                    kSource, item);
            return;
        }
        GmItemUnequipToBag(owner, equipSlot, bagIndex, slot);
        return;
    }
    if (formsBag) {
        ItemCliSendMsg131(item, bagIndex, slot);
        return;
    }
    // With a stack of 20, a quantity of 20 moves the stack and a quantity of 5 splits it.
    if (quantity == n) ItemCliSendMoveToBag(item, bagIndex, slot);
    else ItemCliSendSplitToBag(item, quantity, bagIndex, slot);
}
