// The item helpers the inventory windows, the dolls, the dye window and the
// game view share: the two ids a character is known by (its agent id in the
// world and the inventory agent id under which the item client keeps its
// items), equipment slot masks, and the player's equip, move and unequip
// gestures turned into item and character client requests. Requests are
// sent and forgotten; the item client's notifications bring the result.
// UI thread only.
#pragma once
#include <cstdint>

// Equipment slot masks: 9 bits, bit s for equipment slot s.
constexpr uint32_t GM_ITEM_MASK_ALL = 0x1FF, GM_ITEM_MASK_WEAPONS = 0x3, GM_ITEM_MASK_ARMOR = 0x1FC;
// Sounds of the equip and unequip gestures.
constexpr uint32_t GM_ITEM_SOUND_EQUIP = 91608, GM_ITEM_SOUND_UNEQUIP = 91625;
// A bag index of the move helpers that lets the first carried bag with room
// take the item, and a slot that leaves the choice to the server.
constexpr int32_t  GM_ITEM_ANY_BAG = -1;
constexpr uint32_t GM_ITEM_ANY_SLOT = 255;

bool     GmItemMaskHasArmor(uint32_t mask);
bool     GmItemMaskHasWeapon(uint32_t mask);
// The agent whose inventory agent id this is: the controlled agent, or the
// first active hero (by agent id) keeping it; 0 for none.
uint32_t GmItemGetEquipmentOwner(uint32_t inventoryAgent);
// The inventory agent id of the controlled agent or of an active hero; 0
// for any other agent.
uint32_t GmItemGetAgentEquipment(uint32_t agent);
// Equip the item on the controlled agent or an active hero.
void     GmItemEquip(uint32_t item, uint32_t agent);
// Move `quantity` of the item to the bag index (-1 any carried bag, 0-20)
// and slot (255 the server's choice). An item the item client no longer
// knows (the server took it away since the drop) is logged and left.
void     GmItemMove(uint32_t item, uint32_t quantity, int32_t bagIndex, uint32_t slot);
// Unequip the agent's equipment slot into the bag index and slot.
void     GmItemUnequipToBag(uint32_t agent, uint32_t equipSlot, int32_t bagIndex, uint32_t slot);
