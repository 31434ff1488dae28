// The equipment pane (child 7 of the Inventory window): one character's nine
// equipment slots around an agent doll of that character, the carried gold,
// the guild cape slot, the four costume visibility selectors, the template
// menu, and the buttons of the equipment set window and, for a PvP-only
// character in an outpost, the PvP item window. The character shown is the
// controlled one or an active hero (message 70 from the Inventory window);
// a hero's armour slots are fixed and the player's own controls greyed out.
// Equipping goes through the game view (broadcast 0x1000019c). UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Equipment slots 0 to 8 (9: not equipped).
enum EquipSlot : uint32_t {
    EQUIP_SLOT_PRIMARY_HAND = 0, EQUIP_SLOT_SECONDARY_HAND = 1, EQUIP_SLOT_CHEST = 2, EQUIP_SLOT_LEGS = 3,
    EQUIP_SLOT_HELM = 4, EQUIP_SLOT_BOOTS = 5, EQUIP_SLOT_GLOVES = 6, EQUIP_SLOT_COSTUME1 = 7,
    EQUIP_SLOT_COSTUME2 = 8, EQUIP_SLOT_COUNT = 9, EQUIP_SLOT_NONE = 9,
};

// Children.
constexpr uint32_t INV_EQUIP_CHILD_BACKGROUND = 0, INV_EQUIP_CHILD_SETS = 1, INV_EQUIP_CHILD_DOLL = 2,
                   INV_EQUIP_CHILD_SLOT_FIRST = 3,  // 3 + s for equipment slot s
                   INV_EQUIP_CHILD_GOLD = 13, INV_EQUIP_CHILD_PVP = 14, INV_EQUIP_CHILD_CAPE = 15,
                   INV_EQUIP_CHILD_SAVE_LOAD = 16,
                   INV_EQUIP_CHILD_VIS_FIRST = 17;  // 17 + part: cape, helm, costume 1, costume 2
enum : uint32_t {
    INV_EQUIP_MSG_AGENT = 70,            // wparam: the agent to show
    INV_EQUIP_NOTIFY_SETS = 6,           // the equipment set button was pressed
    INV_EQUIP_NOTIFY_PVP = 7,            // the PvP item button was pressed
};
// Guild notifications after which the cape slot is shown again.
constexpr uint32_t INV_EQUIP_NOTE_GUILD_A = 0x100000c8, INV_EQUIP_NOTE_GUILD_B = 0x100000c9,
                   INV_EQUIP_NOTE_GUILD_CHANGED = 0x100000d4;  // {guild id, ...}
// A guild hall map id from this on means the guild owns a hall and its cape shows.
constexpr uint32_t INV_EQUIP_CAPE_HALL_MIN = 20;

constexpr uint32_t INV_EQUIP_TEXT_SETS = 1160, INV_EQUIP_TEXT_SAVE_LOAD_TIP = 54245, INV_EQUIP_TEXT_PVP = 50515,
                   INV_EQUIP_TEXT_CAPE_NONE = 805, INV_EQUIP_TEXT_CAPE = 804;
// Background pictures: the own character's and a hero's.
constexpr uint32_t INV_EQUIP_FILE_OWN = 134757, INV_EQUIP_FILE_HERO = 229440;
// Cell kinds of the cape slot: without and with a guild hall.
constexpr uint32_t INV_EQUIP_CELL_CAPE_NONE = 17, INV_EQUIP_CELL_CAPE = 18, INV_EQUIP_CELL_FILLED = 16;
constexpr float INV_EQUIP_WIDTH = 211, INV_EQUIP_HEIGHT = 300;

// The slot names the pane gives its slot children.
const char16_t* InvEquipSlotName(uint32_t slot);
// What an equipment slot shows: its flags (dimmed for an item not in effect,
// the alternate tooltip for the weapon slots, fixed for a hero's armour) and
// its empty cell kind, or INV_EQUIP_CELL_FILLED when it holds an item.
uint32_t InvEquipSlotFlags(uint32_t slot, uint32_t item, uint32_t state, bool hero);
uint32_t InvEquipSlotCell(uint32_t slot, uint32_t item);

uint32_t InvEquipmentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// What a pane shows, for inspection (false for a frame that is no pane).
struct InvEquipmentView {
    uint32_t agent, equipment;
    uint32_t shown[EQUIP_SLOT_COUNT];
};
bool InvEquipmentGetView(FrameId pane, InvEquipmentView* out);
