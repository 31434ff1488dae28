// The game view's salvage, upgrade and show-item notifications (see
// GmViewNotifyItems.h).
#include "Ui/Game/GmViewNotifyItems.h"

#include <cstring>

#include "Base/rtl/Log.h"
#include "Client/State/CtChat.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Inventory/Inventory.h"
#include "Ui/Game/Inventory/InvSalvage.h"
#include "Ui/Game/Inventory/InvUpgrade.h"

namespace {

// Answers from the message boxes are not in this list: they arrive as FRAME_MSG_NOTIFY, which the
// message function handles separately.
constexpr uint32_t kMsgs[] = {
    GM_VIEW_NOTE_SHOW_ITEM,          GM_VIEW_NOTE_SALVAGE_OFFER,  GM_VIEW_NOTE_SALVAGE_CLOSE,
    GM_VIEW_NOTE_SALVAGE_MATERIALS,  GM_VIEW_NOTE_SALVAGE_MATERIALS_B, GM_VIEW_NOTE_SALVAGE_PAIR,
    GM_VIEW_NOTE_UPGRADE_VALUE,      GM_VIEW_NOTE_UPGRADE_OPEN,   GM_VIEW_NOTE_UPGRADE_START,
};

// An item's flags as they bear on its salvage.
constexpr uint32_t kFlagSpecialA = 0x100, kFlagSpecialB = 0x1000;  // a special item
constexpr uint32_t kFlagSalvageable = 0x4110000;  // a special item the server still lets salvage
constexpr uint32_t kFlagAskFirst = 0x800000;      // ask before salvaging it
constexpr uint32_t kFlagMaterials = 0x420000;     // it yields materials worth asking about
constexpr uint32_t kModelSpecial = 1498;
constexpr uint32_t kKindMaterialsKit = 3;
constexpr uint32_t kErrorChannel = 7;
constexpr uint32_t kDescFlags = 255;
constexpr uint32_t kMissionTypeShowItemAlone = 1;
constexpr uint32_t kCategoryLeftAlone[] = {6, 20};

void Refuse(uint32_t msg, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "Game view: notification 0x%08x %s; refused", unsigned(msg), why);
}

// Puts up a question box naming the item. An older box with the same child id is destroyed first,
// so a repeated offer replaces its question. The answer comes back through BoxAnswered, which
// tells the boxes apart by child id alone, so each kind of question needs its own id.
void Ask(FrameId view, uint32_t childId, uint32_t textId, uint32_t item) {
    if (const FrameId old = FrameGetChild(view, childId)) FrameDestroy(old);
    const uint16_t* prompt =
        TextEncodeIdArgs(textId, TEXT_PARAM_SEG1, ItemCliItemGetDescription(item, kDescFlags, 0), TEXT_PARAM_END);
    UiCtlMsgBoxCreate(view, GM_VIEW_SALVAGE_BOX_STYLE, childId, prompt);
}

// The server's salvage offer {word, item, a, b, c} with the item and kit the
// slot remembered: finish at once, ask first, or open the salvage window.
void SalvageOffer(FrameId view, const GmViewState& st, const uint32_t* p) {
    if (!p) return Refuse(GM_VIEW_NOTE_SALVAGE_OFFER, "has no record");
    const uint32_t item = p[1];
    if (!ItemCliItemExists(item)) return Refuse(GM_VIEW_NOTE_SALVAGE_OFFER, "offers an unknown item");
    const uint32_t f = ItemCliItemGetInfo(item)->itemFlags;
    // mark is 0 for a special item and 1 for an ordinary one. A special item goes on only if at
    // least one bit of kFlagSalvageable is set: flags 0x100 are refused below, while 0x10100 pass.
    // An ordinary item is not held to that test.
    const uint32_t mark = (ItemCliItemGetModelId(item) == kModelSpecial || (f & (kFlagSpecialA | kFlagSpecialB))) ? 0 : 1;
    if (mark == 0 && !(f & kFlagSalvageable)) {
        const ChatLineRecord line{kErrorChannel, TextEncodeId(GM_VIEW_TEXT_SALVAGE_REFUSED)};
        FrameBroadcast(CT_UI_CHAT_TEXT, reinterpret_cast<uintptr_t>(&line), 0);
        // Even the refusal answers the server, with the same message that the second button of
        // either box sends.
        ItemCliSendSalvageConfirm();
        return;
    }
    const uint32_t kit = st.lastSalvage[1];
    const ItemClient::CItem* k = ItemCliFindItem(kit);
    // An unknown kit, or one whose data is not complete yet, counts as kind 0 and so takes the
    // general path below, not the materials one.
    const uint32_t kind = k && (k->clientFlags & ITEMCLI_CF_COMPLETE) ? ItemCliItemGetSalvageKind(kit) : 0;
    if (kind == kKindMaterialsKit) {
        if (!(f & kFlagMaterials)) ItemCliSendSalvageEnd();
        else Ask(view, GM_VIEW_CHILD_SALVAGE_MATERIALS, GM_VIEW_TEXT_SALVAGE_MATERIALS, item);
        return;
    }
    // Every special item that got this far enters here, an ordinary one only with one of these
    // flags. The ask-first flag wins over the window: for an ordinary item, flags 0x800000 bring
    // the box, 0x20000 the salvage window, and 0 falls through to the immediate end.
    if (mark == 0 || (f & (kFlagSalvageable | kFlagAskFirst | kFlagMaterials))) {
        if (f & kFlagAskFirst) return Ask(view, GM_VIEW_CHILD_SALVAGE_RARE, GM_VIEW_TEXT_SALVAGE_RARE, item);
        // Combines the offer's item and three choices with the pair remembered from
        // GM_VIEW_NOTE_SALVAGE_PAIR. The record is a local, so the address passed on is valid only
        // until this call returns.
        const InvSalvageRecord r{item, {p[2], p[3], p[4]}, st.lastSalvage[0], kit, mark};
        GmViewToggleWindow(view, GM_WINDOW_SALVAGE, true, reinterpret_cast<uintptr_t>(&r));
        return;
    }
    ItemCliSendSalvageEnd();
}

// The two salvage boxes' answers.
bool BoxAnswered(const FrameNotifyRecord* n) {
    if (n->childId != GM_VIEW_CHILD_SALVAGE_MATERIALS && n->childId != GM_VIEW_CHILD_SALVAGE_RARE) return false;
    if (n->code == UI_MSG_BOX_RESULT_FIRST) {
        // The first button means something different in each box: the materials box ends the
        // salvage, the other sends message 127, as the two materials notifications do. The second
        // button sends the same confirm for both.
        if (n->childId == GM_VIEW_CHILD_SALVAGE_MATERIALS) ItemCliSendSalvageEnd();
        else ItemCliSendMsg127();
    } else if (n->code == UI_MSG_BOX_RESULT_SECOND) {
        ItemCliSendSalvageConfirm();
    } else {
        // Other codes from these boxes are left unhandled, so the caller can offer them elsewhere.
        return false;
    }
    return true;
}

// The slot's upgrade {unused, slot, item, component}: the view keeps it as
// the upgrade window's record and asks the server to start.
void UpgradeStart(GmViewState& st, const uint32_t* p) {
    if (!p) return Refuse(GM_VIEW_NOTE_UPGRADE_START, "has no record");
    const uint32_t slot = p[1], item = p[2], component = p[3];
    // Everything is checked before the state is touched, so a refused start leaves an earlier
    // upgrade record as it was.
    if (slot > 3 || !ItemCliItemExists(item) || !ItemCliItemExists(component))
        return Refuse(GM_VIEW_NOTE_UPGRADE_START, "names an unknown item or a slot above 3");
    const AgentId agent = ItemCliItemGetInventoryAgent(item);
    if (!agent) return Refuse(GM_VIEW_NOTE_UPGRADE_START, "names an item in no inventory");
    const InvUpgradeRecord r{item, slot, 0, component};
    static_assert(sizeof r == sizeof st.lastUpgrade);
    // Stored before the request goes out, because the value and open notifications read the
    // upgrade back from here and not from their own payload.
    std::memcpy(st.lastUpgrade, &r, sizeof r);
    ItemCliSendMsg134(agent, component);
}

// Returns a copy of the stored words as a record. A caller that changes it must copy it back, as
// the value notification does.
InvUpgradeRecord Upgrade(const GmViewState& st) {
    InvUpgradeRecord r;
    std::memcpy(&r, st.lastUpgrade, sizeof r);
    return r;
}

void ShowItem(FrameId view, uint32_t item) {
    // The preference makes this a one-time action. Item 0 and an unknown item return before it is
    // cleared, so a later notification can still use it.
    if (!PrGetFlag(GM_VIEW_PREF_SHOW_ITEM) || !item) return;
    if (!ItemCliItemExists(item)) return Refuse(GM_VIEW_NOTE_SHOW_ITEM, "names an unknown item");
    const uint32_t map = MsCliGetMapId();
    // The map id is checked against the table size first, since it can lie outside the table when
    // no map is loaded.
    const bool alone = map < MISSION_MAP_COUNT && ConstMissionGet(map)->mapType == kMissionTypeShowItemAlone;
    const uint32_t category = ItemCliItemGetInfo(item)->type;
    bool leave = false;
    for (uint32_t c : kCategoryLeftAlone) leave |= alone && category == c;
    if (!leave) {
        if (const FrameId inv = GmViewToggleWindow(view, GM_WINDOW_INVENTORY, true, 0))
            FrameSendMessage(inv, INVENTORY_MSG_SHOW_BAG, 0, 0);  // its first bag
    }
    // Cleared even when the inventory was left shut: category 6 on a map of type 1 opens nothing,
    // yet uses up the one time.
    PrSetFlag(GM_VIEW_PREF_SHOW_ITEM, 0);
}

}  // namespace

void GmViewNotifyItemsSubscribe(FrameId view, bool on) { GmSubscribe(view, kMsgs, on); }

bool GmViewNotifyItemsMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    const FrameId view = rec->frame;
    // Handled before the state is fetched, as the box answers need none. A notify without a
    // record, or from another child, returns false.
    if (rec->msg == FRAME_MSG_NOTIFY) return w && BoxAnswered(reinterpret_cast<const FrameNotifyRecord*>(w));
    // The state may be null. The cases that need it then do nothing but still return true, so the
    // message counts as handled.
    GmViewState* st = GmViewGetState();
    const auto* p = reinterpret_cast<const uint32_t*>(w);
    switch (rec->msg) {
    case GM_VIEW_NOTE_SHOW_ITEM: ShowItem(view, uint32_t(w)); return true;
    case GM_VIEW_NOTE_SALVAGE_OFFER:
        if (st) SalvageOffer(view, *st, p);
        return true;
    case GM_VIEW_NOTE_SALVAGE_CLOSE: {
        const uint32_t child = GmWindowChildId(GM_WINDOW_SALVAGE);
        if (GmViewIsChildEnabled(child))
            if (const FrameId f = FrameGetChild(view, child)) FrameDestroy(f);
        return true;
    }
    case GM_VIEW_NOTE_SALVAGE_MATERIALS:
    case GM_VIEW_NOTE_SALVAGE_MATERIALS_B: ItemCliSendMsg127(); return true;
    case GM_VIEW_NOTE_SALVAGE_PAIR:
        if (!p) Refuse(rec->msg, "has no record");
        else if (st) st->lastSalvage[0] = p[0], st->lastSalvage[1] = p[1];
        return true;
    case GM_VIEW_NOTE_UPGRADE_START:
        if (st) UpgradeStart(*st, p);
        return true;
    case GM_VIEW_NOTE_UPGRADE_VALUE: {
        if (!p) {
            Refuse(rec->msg, "has no record");
            return true;
        }
        if (!st) return true;
        InvUpgradeRecord r = Upgrade(*st);
        // Checked again although UpgradeStart did so, since the item may be gone by the time the
        // server answers.
        if (!ItemCliItemExists(r.target)) {
            Refuse(rec->msg, "answers no upgrade begun here");
            return true;
        }
        r.result = p[1];
        // Written back so that the open notification hands the window a record that includes this
        // result.
        std::memcpy(st->lastUpgrade, &r, sizeof r);
        ItemCliSendUpgrade(r.target, r.code, r.result);
        return true;
    }
    case GM_VIEW_NOTE_UPGRADE_OPEN: {
        if (!st) return true;
        const InvUpgradeRecord r = Upgrade(*st);
        // The payload is not used; a zero target in the stored record means there is no upgrade to
        // show.
        if (!r.target) {
            Refuse(rec->msg, "answers no upgrade begun here");
            return true;
        }
        GmViewToggleWindow(view, GM_WINDOW_INV_UPGRADE, true, reinterpret_cast<uintptr_t>(&r));
        return true;
    }
    default: return false;
    }
}
