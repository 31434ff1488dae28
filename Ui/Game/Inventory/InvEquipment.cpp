// The equipment pane (see InvEquipment.h).
#include "Ui/Game/Inventory/InvEquipment.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/GuCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmAgentDoll.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmItemHelpers.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvEquipVisibility.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Skills/PlaceholderGmDeckParts.h"

namespace {

// Shows one agent's equipment as nine item slots with a doll, a cape slot and the player's own
// controls. The pane starts without an agent; a message carrying an agent id makes Show look up
// the equipment record, change the background, enable or grey the controls and refresh every slot.
// After that, item broadcasts refresh the slots they touch and guild broadcasts the cape. An equip
// request from a slot is only passed on as a broadcast; the display changes when the item client
// reports the result. Live panes are listed so that InvEquipmentGetView can find one by its frame.
constexpr const char* kSource = "InvEquipment";
constexpr uint32_t kActivated = 6;  // a push button's code when pressed
constexpr uint32_t kButtonStyle = 0x20000, kGoldStyle = 0x9000, kMaterialFlags = 0x3E0;
// Indexed by slot number like kSlotNames, so both tables must keep the same order: slot 4, "Helm",
// shows cell 0 while empty.
constexpr uint32_t kEmptyCell[EQUIP_SLOT_COUNT] = {6, 7, 1, 3, 0, 5, 2, 14, 9};
constexpr const char16_t* kSlotNames[EQUIP_SLOT_COUNT] = {u"PrimaryHand", u"SecondaryHand", u"ChestArmor",
                                                           u"LegArmor",    u"Helm",          u"Boots",
                                                           u"Gloves",      u"Costume1",      u"Costume2"};
// OnCreate registers and OnDestroy unregisters from this one list, and each entry has its case in
// Handle. INV_EQUIP_MSG_AGENT is absent because it is sent to the pane directly.
constexpr uint32_t kNotes[] = {INV_NOTIFY_EQUIP_AGENT,      INV_EQUIP_NOTE_GUILD_A,   INV_EQUIP_NOTE_GUILD_B,
                               INV_EQUIP_NOTE_GUILD_CHANGED, ITEMCLI_NOTE_ITEM_CHANGED, ITEMCLI_NOTE_EQUIP_PLACED,
                               ITEMCLI_NOTE_EQUIP_LEFT};
// The player's own controls, greyed out while a hero is shown: the set
// button, the gold, the cape slot, the visibility selectors and the
// costume slots.
constexpr uint32_t kOwnOnly[] = {INV_EQUIP_CHILD_SETS,          INV_EQUIP_CHILD_GOLD,
                                 INV_EQUIP_CHILD_CAPE,          INV_EQUIP_CHILD_VIS_FIRST,
                                 INV_EQUIP_CHILD_VIS_FIRST + 1, INV_EQUIP_CHILD_SLOT_FIRST + EQUIP_SLOT_COSTUME1,
                                 INV_EQUIP_CHILD_SLOT_FIRST + EQUIP_SLOT_COSTUME2, INV_EQUIP_CHILD_VIS_FIRST + 2,
                                 INV_EQUIP_CHILD_VIS_FIRST + 3};

// A one-texture material of an archive picture; null (logged) without a
// device or when the picture cannot be loaded.
HGrMaterial PictureMaterial(uint32_t file) {
    if (!GrDeviceIsCreated() || GrDeviceGetDefaultId() == 0xFFFFFFFFu) return nullptr;
    char16_t name[4];
    FileNameFromId(file, name);
    HGrTexture texture = GrTextureCreateFromFile(name, 0);
    if (!texture) {
        LogMsgA(LOG_LEVEL_ERROR, "%s: picture %u could not be made into a texture; no background", kSource, file);
        return nullptr;
    }
    const int32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kMaterialFlags, 0);
    // The texture handle is closed whether or not the material was made. The returned material
    // belongs to the caller, which has to close it.
    HandleClose(texture);
    if (!material) LogMsgA(LOG_LEVEL_ERROR, "%s: the device refused the material of picture %u", kSource, file);
    return material;
}

class CInvEquipment;
// The live panes, for InvEquipmentGetView.
std::vector<const CInvEquipment*> s_panes;

class CInvEquipment : public CUiFrame {
public:
    // An agent of 0 means none is shown. The equipment value is looked up when the agent changes,
    // so Record checks it again before each use.
    uint32_t agent = 0, equipment = 0;
    // The item last put into each slot, 0 for an empty one. It lets RefreshItem find the slot an
    // item has just left.
    uint32_t shown[EQUIP_SLOT_COUNT] = {};

    CInvEquipment() { s_panes.push_back(this); }
    // The constructor enters each pane once, so the search succeeds here; erasing at end() would
    // be undefined behaviour.
    ~CInvEquipment() override { s_panes.erase(std::find(s_panes.begin(), s_panes.end(), this)); }

    void OnCreate(uintptr_t) override {
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        for (uint32_t m : kNotes) FrameRegisterBroadcast(frame, m);
        FrameCreate(frame, 0, INV_EQUIP_CHILD_BACKGROUND, CtlImgProc, 0, u"Background");
        if (const FrameId sets = FrameCreate(frame, kButtonStyle, INV_EQUIP_CHILD_SETS, UiCtlBtnProc, 0,
                                             u"ConfigEquipSets")) {
            FrameSetHandlerFlags(sets, UiCtlBtnProc, UI_BTN_FLAT, UI_BTN_FLAT);
            // The children are stacked by layer: doll 1, slots and cape 2, visibility selectors,
            // template menu and PvP button 3, this button 4, gold 5.
            FrameSetLayer(sets, 4);
            CtlBtnSetText(sets, TextEncodeId(INV_EQUIP_TEXT_SETS));
        }
        if (const FrameId doll = FrameCreate(frame, 0, INV_EQUIP_CHILD_DOLL, GmAgentDollProc, 0, u"Doll"))
            FrameSetLayer(doll, 1);
        for (uint32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
            const FrameId slot = FrameCreate(frame, 0, INV_EQUIP_CHILD_SLOT_FIRST + s, InvSlotFrameProc, 0, kSlotNames[s]);
            // A child that could not be made is skipped; later code fetches children by id and
            // tests them in the same way.
            if (!slot) continue;
            FrameSetLayer(slot, 2);
            // The slot's mask has just its own bit, so slot 4 gets 0x10.
            FrameSendMessage(slot, INV_SLOT_MSG_SET_MASK, 1u << s, 0);
            // No agent is set yet, so this gives the slot item 0 and its empty cell.
            Refresh(s);
        }
        if (const FrameId gold = FrameCreate(frame, kGoldStyle, INV_EQUIP_CHILD_GOLD, GmGoldProc, 0, u"Gold"))
            FrameSetLayer(gold, 5);
        if (const FrameId cape = FrameCreate(frame, 0, INV_EQUIP_CHILD_CAPE, InvSlotFrameProc, 0, u"Cape"))
            FrameSetLayer(cape, 2);
        static const char16_t* const kVisNames[INV_VIS_PART_COUNT] = {u"VisCape", u"VisHelm", u"VisCostume1",
                                                                      u"VisCostume2"};
        for (uint32_t p = 0; p < INV_VIS_PART_COUNT; ++p)
            if (const FrameId v =
                    FrameCreate(frame, 0, INV_EQUIP_CHILD_VIS_FIRST + p, InvVisibilityStatusProc, p, kVisNames[p]))
                FrameSetLayer(v, 3);
        // The window can stand before the character client does (no PvP item then).
        const bool pvp = PropGetSlot(CHARCLI_SLOT) && CharCliIsPvpCharacter() != 0;
        if (const FrameId menu =
                FrameCreate(frame, pvp ? 0 : 1, INV_EQUIP_CHILD_SAVE_LOAD, PlaceholderTemplatesMenuProc, 0, u"SaveLoad")) {
            FrameSetLayer(menu, 3);
            FrameSendMessage(menu, GM_DECK_PART_MSG_SET_MODE, 1, 0);
            UiTipSetText(menu, 0, TextEncodeId(INV_EQUIP_TEXT_SAVE_LOAD_TIP));
        }
        // Decided once, at creation: a later change of instance type neither adds nor removes the
        // button.
        if (pvp && MsCliGetInstanceType() == 0)
            if (const FrameId b = FrameCreate(frame, kButtonStyle, INV_EQUIP_CHILD_PVP, UiCtlBtnProc, 0,
                                              u"PvpItem")) {
                FrameSetHandlerFlags(b, UiCtlBtnProc, UI_BTN_FLAT, UI_BTN_FLAT);
                FrameSetLayer(b, 3);
                CtlBtnSetText(b, TextEncodeId(INV_EQUIP_TEXT_PVP));
            }
        FrameApplyForm(frame, u"Inventory-Equipment");
        // Needs the cape slot and the first visibility selector, which it finds by id, so it has
        // to come after their creation.
        RefreshCape();
    }
    void OnDestroy() override {
        for (uint32_t m : kNotes) FrameUnregisterBroadcast(frame, m);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        const uint32_t id = n->childId;
        if (id >= INV_EQUIP_CHILD_SLOT_FIRST && id < INV_EQUIP_CHILD_SLOT_FIRST + EQUIP_SLOT_COUNT &&
            n->code == INV_SLOT_NOTIFY_EQUIP) {
            const uint32_t item = uint32_t(n->wparam);
            // Nothing is sent without an item or an agent, or when the slot already shows that
            // item. The child id less INV_EQUIP_CHILD_SLOT_FIRST is the slot number.
            if (!item || !agent || item == shown[id - INV_EQUIP_CHILD_SLOT_FIRST]) return;
            const uint32_t words[2] = {item, agent};
            FrameBroadcast(INV_NOTIFY_EQUIP, reinterpret_cast<uintptr_t>(words), 0);
        } else if (id == INV_EQUIP_CHILD_SETS && n->code == kActivated) {
            FrameNotifyParent(frame, INV_EQUIP_NOTIFY_SETS, 0, 0);
        } else if (id == INV_EQUIP_CHILD_PVP && n->code == kActivated) {
            FrameNotifyParent(frame, INV_EQUIP_NOTIFY_PVP, 0, 0);
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (q && q->answer) q->answer[0] = INV_EQUIP_WIDTH, q->answer[1] = INV_EQUIP_HEIGHT;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
        case INV_EQUIP_MSG_AGENT: Show(uint32_t(w)); break;
        case INV_NOTIFY_EQUIP_AGENT:
            // The answer goes into the sender's own word; it is 0 while no agent is shown.
            if (w) *reinterpret_cast<uint32_t*>(w) = agent;
            break;
        case INV_EQUIP_NOTE_GUILD_A:
        case INV_EQUIP_NOTE_GUILD_B: RefreshCape(); break;
        case INV_EQUIP_NOTE_GUILD_CHANGED:
            // The broadcast names the guild that changed, and guilds other than the player's own
            // are ignored.
            if (words && words[0] == GuCliGetMyGuildId()) RefreshCape();
            break;
        case ITEMCLI_NOTE_EQUIP_PLACED:
        case ITEMCLI_NOTE_EQUIP_LEFT:
            // The item is the second word of the two equip broadcasts but the first word of
            // ITEMCLI_NOTE_ITEM_CHANGED.
            if (words) RefreshItem(words[1]);
            break;
        case ITEMCLI_NOTE_ITEM_CHANGED:
            if (words) RefreshItem(words[0]);
            break;
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    // The equipment record, when the item client still holds it (a hero
    // that left takes its inventory with it).
    uint32_t Record() const { return equipment && ItemCliFindInventory(equipment) ? equipment : 0; }
    uint32_t Equipped(uint32_t s, uint32_t* state) const {
        *state = 0;
        // The state is cleared beforehand so that a caller reads 0, not a leftover, when there is
        // no record.
        const uint32_t record = Record();
        return record ? ItemCliAgentGetEquipped(record, s, state) : 0;
    }
    void Refresh(uint32_t s) {
        const FrameId slot = FrameGetChild(frame, INV_EQUIP_CHILD_SLOT_FIRST + s);
        uint32_t state = 0;
        const uint32_t item = Equipped(s, &state);
        // Stored before the slot frame is tested, so the record of shown items is kept up even
        // where the frame could not be made.
        shown[s] = item;
        if (!slot) return;
        // The agent is tested first, so the refreshes during creation, when the agent is 0, do not
        // ask the character client, which may not exist yet. A hero here is an agent other than
        // the controlled one that has equipment.
        const bool hero = agent && agent != CharCliGetControlledAgent() && GmItemGetAgentEquipment(agent) != 0;
        FrameSendMessage(slot, INV_SLOT_MSG_SET_ITEM, item, 0);
        FrameSendMessage(slot, INV_SLOT_MSG_SET_FLAGS, InvEquipSlotFlags(s, item, state, hero), 0);
        FrameSendMessage(slot, INV_SLOT_MSG_SET_CELL, InvEquipSlotCell(s, item), 0);
    }
    void RefreshItem(uint32_t item) {
        // Without a record the slots keep what they show; only Show refreshes them regardless.
        if (!item || !Record()) return;
        for (uint32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
            uint32_t state = 0;
            // The two tests catch both ends of a move. If item 70 goes from slot 0 to slot 1, slot
            // 0 matches by what it still shows and slot 1 by what the item client now reports, so
            // both are refreshed.
            if (shown[s] == item || Equipped(s, &state) == item) Refresh(s);
        }
    }
    void RefreshCape() {
        const uint32_t hall = GuCliGetGuildHallMapId(GuCliGetMyGuildId());
        // Whether there is a cape is judged from the map id of the guild's hall alone. Below the
        // limit the slot gets the no-cape cell and tip, and the cape's visibility selector is
        // disabled.
        const bool cape = hall >= INV_EQUIP_CAPE_HALL_MIN;
        if (const FrameId vis = FrameGetChild(frame, INV_EQUIP_CHILD_VIS_FIRST)) FrameEnable(vis, cape);
        const FrameId slot = FrameGetChild(frame, INV_EQUIP_CHILD_CAPE);
        if (!slot) return;
        FrameSendMessage(slot, INV_SLOT_MSG_SET_CELL, cape ? INV_EQUIP_CELL_CAPE : INV_EQUIP_CELL_CAPE_NONE, 0);
        UiTipSetText(slot, 0, TextEncodeId(cape ? INV_EQUIP_TEXT_CAPE : INV_EQUIP_TEXT_CAPE_NONE));
    }
    void Show(uint32_t x) {
        // Sending the same agent again does nothing, not even a refresh of the slots.
        if (x == agent) return;
        agent = x;
        // Agent and equipment must both be set before the slots are refreshed, since Refresh reads
        // them. Agent 0 clears the equipment, which empties every slot.
        equipment = x ? GmItemGetAgentEquipment(x) : 0;
        // False for agent 0 as well, so a pane without an agent gets the hero background and
        // greyed controls.
        const bool own = x && x == CharCliGetControlledAgent();
        // If no material can be made, the background keeps its former picture.
        if (const FrameId bg = FrameGetChild(frame, INV_EQUIP_CHILD_BACKGROUND))
            if (HGrMaterial m = PictureMaterial(own ? INV_EQUIP_FILE_OWN : INV_EQUIP_FILE_HERO)) {
                CtlImgSetImage(bg, m, {256, 256}, {1, 1}, {0, 0});
                // Gives up the handle that PictureMaterial returned to this method as its owner.
                HandleClose(m);
            }
        for (uint32_t id : kOwnOnly)
            if (const FrameId c = FrameGetChild(frame, id)) FrameEnable(c, own);
        for (uint32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) Refresh(s);
        if (const FrameId doll = FrameGetChild(frame, INV_EQUIP_CHILD_DOLL))
            FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, x, 0);
        if (const FrameId menu = FrameGetChild(frame, INV_EQUIP_CHILD_SAVE_LOAD))
            FrameSendMessage(menu, GM_DECK_PART_MSG_SET_AGENT, x, 0);
    }
};

}  // namespace

const char16_t* InvEquipSlotName(uint32_t slot) {
    ASSERT(slot < EQUIP_SLOT_COUNT);
    return kSlotNames[slot];
}

uint32_t InvEquipSlotFlags(uint32_t slot, uint32_t item, uint32_t state, bool hero) {
    // An item whose state is 0 is dimmed; an empty slot is not, whatever the state. The flags
    // below are added independently, so a hero's armor piece with state 0 is both dimmed and
    // fixed.
    uint32_t flags = item && state == 0 ? uint32_t(INV_SLOT_DIMMED) : 0u;
    if (slot <= EQUIP_SLOT_SECONDARY_HAND) flags |= INV_SLOT_TIP_ALTERNATE;
    // The helper takes a mask of slots, hence the single bit for this one. Only a hero's armor
    // slots become fixed; the hand slots are judged by the same mask test.
    if (hero && GmItemMaskHasArmor(1u << slot)) flags |= INV_SLOT_FIXED;
    return flags;
}

uint32_t InvEquipSlotCell(uint32_t slot, uint32_t item) {
    ASSERT(slot < EQUIP_SLOT_COUNT);
    // A filled slot has the same cell whatever the item; only empty slots differ from each other.
    return item ? INV_EQUIP_CELL_FILLED : kEmptyCell[slot];
}

uint32_t InvEquipmentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvEquipment>::Proc(rec, wparam, lparam);
}

bool InvEquipmentGetView(FrameId pane, InvEquipmentView* out) {
    // Frame id 0 is ruled out inside the test, so it cannot match a pane whose own frame id is
    // still 0.
    const auto at = std::find_if(s_panes.begin(), s_panes.end(), [pane](const CInvEquipment* p) { return pane && p->frame == pane; });
    // On failure *out is left untouched, so the caller must look at the result before reading it.
    if (at == s_panes.end()) return false;
    const CInvEquipment* p = *at;
    out->agent = p->agent;
    out->equipment = p->equipment;
    // Copies what the pane last displayed instead of asking the item client again.
    for (uint32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) out->shown[s] = p->shown[s];
    return true;
}
