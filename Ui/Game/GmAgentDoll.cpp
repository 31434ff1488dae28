// The agent doll (see GmAgentDoll.h).
#include "Ui/Game/GmAgentDoll.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmItemHelpers.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

// Private message behind GmAgentDollGetView, with the GmAgentDollView to fill in wparam.
constexpr uint32_t kQueryView = FRAME_MSG_FIRST_USER + 32;
constexpr uint32_t kCharacterChanged = 0x10000007u, kCharacterChanged2 = 0x1000003Eu, kVisibility = 0x1000006Bu,
                   kEmblem1 = 0x100000C8u, kEmblem2 = 0x100000C9u, kEmblem3 = 0x100000DDu, kItemPlaced = 0x100000ECu,
                   kItemLeft = 0x100000EFu;
// Creation registers this list and the end of GmAgentDollProc matches against it, so a broadcast
// handled in OnBroadcast must also stand here to reach it.
constexpr uint32_t kSubscribed[] = {kCharacterChanged, kCharacterChanged2, kVisibility, kEmblem1,
                                    kEmblem2,          kEmblem3,           kItemPlaced, kItemLeft};
constexpr uint32_t kHeroFixedView = 16;
constexpr uint32_t kVisibleEquipment = 5;

// State of one doll frame: allocated on create, held through the frame's user data and deleted on
// destroy. `agent` is 0 while nobody is shown, and `emblem` counts only while `hasEmblem` is set.
struct AgentDoll {
    FrameId      frame = 0, inner = 0;
    uint32_t     agent = 0, overlay = 0;
    bool         hasEmblem = false;
    GmDollEmblem emblem{};
};

AgentDoll* Get(FrameMsgRecord* rec) { return reinterpret_cast<AgentDoll*>(*rec->userData); }

// Agent 0 is ruled out first, so an empty doll never passes for the player's character when there
// is no controlled agent.
bool Controlled(uint32_t agent) { return agent && agent == CharCliGetControlledAgent(); }

// Passes the address of the handle parameter, which is gone once Show returns, or 0 when there is
// no composite.
void Show(AgentDoll* d, uint32_t msg, HCompositePlayer composite) {
    FrameSendMessage(d->inner, msg, composite ? reinterpret_cast<uintptr_t>(&composite) : 0, 0);
}

// Picks the first source that applies: the player's own composite description, then a character
// appearance with its equipment, then the portrait of the agent's view. The order matters because
// the first two return early.
void ChooseModel(AgentDoll* d) {
    const uint32_t agent = d->agent;
    if (Controlled(agent)) {
        CpsDescription desc{};
        CpsGetDescription(nullptr, &desc);
        Show(d, GM_DOLL_MSG_SHOW, nullptr);
        FrameSendMessage(d->inner, GM_DOLL_MSG_APPEARANCE, desc.words[0], 0);
        return;
    }
    if (const uint32_t appearance = CharCliCharacterGetAppearance(agent)) {
        Show(d, GM_DOLL_MSG_SHOW, nullptr);
        FrameSendMessage(d->inner, GM_DOLL_MSG_APPEARANCE, appearance, 0);
        // An entry packs two 16-bit values: 0x00030012 is sent as 0x12 and 3, with the slot's dye
        // beside them. Empty slots send nothing.
        for (uint32_t slot = 0; slot < kVisibleEquipment; ++slot) {
            const uint32_t entry = CharCliCharacterGetEquipment(agent, slot);
            if (!entry) continue;
            const GmDollItemRecord r{entry & 0xFFFF, entry >> 16, CharCliCharacterGetEquipmentDye(agent, slot)};
            FrameSendMessage(d->inner, GM_DOLL_MSG_COMPOSITE_ITEM, reinterpret_cast<uintptr_t>(&r), 0);
        }
        return;
    }
    // Heroes, pets and every other agent show the look of their character
    // view; the hero of the fixed view is shown with it.
    HModel        model = nullptr;
    HandleRecord* composite = nullptr;
    // Both handles are released here: the model at once, since only the composite is used, and the
    // composite after it has been sent. With no composite nothing is sent, so the inner doll keeps
    // what it had.
    AvCharMakePortrait(agent, &model, &composite);
    if (model) ModelClose(model);
    if (!composite) return;
    const CharCliHeroRecord* hero = CharCliHeroFindByAgent(agent);
    Show(d, hero && hero->hero == kHeroFixedView ? GM_DOLL_MSG_SHOW_FIXED : GM_DOLL_MSG_SHOW, composite);
    HandleClose(composite);
}

// A stored emblem record wins over the player's guild tabard. Other agents without a record get
// null, which is still sent so that the previous agent's emblem does not linger.
void ApplyEmblem(AgentDoll* d) {
    const void* emblem = d->hasEmblem ? &d->emblem : nullptr;
    if (!emblem && Controlled(d->agent)) emblem = GuildCliGetTabard(GuCliGetMyGuildId());
    FrameSendMessage(d->inner, GM_DOLL_MSG_EMBLEM, reinterpret_cast<uintptr_t>(emblem), 0);
}

void ApplyOptions(AgentDoll* d) {
    uint32_t options = 0;
    if (Controlled(d->agent)) {
        options = GmAgentDollDisplayOptions(CharCliGetEquipVisibility(), MsCliGetInstanceType(), MsCliGetMapFlags(),
                                            d->hasEmblem);
    } else if (d->hasEmblem) {
        // Instance type 2 skips the visibility word and the map rule, leaving just the emblem
        // rule: the emblem shown and both costume options hidden.
        options = GmAgentDollDisplayOptions(0, 2, 0, true);
    }
    const GmDollOptionsRecord r{0xFFFFFFFFu, options};
    FrameSendMessage(d->inner, GM_DOLL_MSG_OPTIONS, reinterpret_cast<uintptr_t>(&r), 0);
}

void SetSlot(AgentDoll* d, uint32_t item, uint32_t slot) {
    const GmDollSlotRecord r{item, slot, 0};
    FrameSendMessage(d->inner, GM_DOLL_MSG_SLOT, reinterpret_cast<uintptr_t>(&r), 0);
}

// Sends the slots as they stand now; later changes arrive through the item broadcasts. An item
// whose state is 0 counts as an empty slot.
void FillEquipment(AgentDoll* d) {
    const uint32_t owner = GmItemGetAgentEquipment(d->agent);
    if (!owner) return;
    // A character appearance brings its own armour: only the weapons.
    const uint32_t slots = CharCliCharacterGetAppearance(d->agent) ? 2 : GM_DOLL_SLOTS;
    for (uint32_t slot = 0; slot < slots; ++slot) {
        uint32_t state = 0;
        const uint32_t item = ItemCliAgentGetEquipped(owner, slot, &state);
        SetSlot(d, state ? item : 0, slot);
    }
}

// Giving the same agent again does nothing, so it cannot serve as a refresh. Agent 0 disables the
// inner doll and drops its tooltip, but leaves the slots to be cleared when the next agent comes.
void ShowAgent(AgentDoll* d, uint32_t agent) {
    if (agent == d->agent) return;
    d->agent = agent;
    FrameEnable(d->inner, agent != 0);
    if (!agent) {
        FrameClearTooltip(d->inner);
        return;
    }
    // Clears every slot first, because FillEquipment may fill only two of them, or none when the
    // agent has no equipment inventory, and the former agent's items would stay.
    for (uint32_t slot = 0; slot < GM_DOLL_SLOTS; ++slot) SetSlot(d, 0, slot);
    ChooseModel(d);
    ApplyEmblem(d);
    ApplyOptions(d);
    FillEquipment(d);
    if (FrameTestStyle(d->frame, GM_AGENT_DOLL_STYLE_TIP)) {
        if (const CharCliText16* name = CharCliCharacterGetName(agent)) {
            UiTipSetText(d->inner, 0, name);
            FrameSetTooltipPlacement(d->inner, 4, 2, {0, 0});
        }
    }
}

// Judges a drag for both the query and the drop itself. Stored gold is accepted only on the
// player's own doll and only when some amount can be withdrawn; an item must exist, be equippable
// and have an agent with an equipment inventory to go to.
uint32_t DropAnswer(const AgentDoll* d, const FrameDragRecord& drag) {
    if (drag.value == INV_DRAG_GOLD_STORED) {
        const uint32_t carried = uint32_t(ItemCliGetGold()), stored = uint32_t(ItemCliGetStorageGold());
        if (Controlled(d->agent) && GmGoldEditMaximumFor(GM_GOLD_EDIT_WITHDRAW, carried, stored, 0) != 0)
            return INV_DROP_SWALLOW;
        return INV_DROP_REFUSE;
    }
    if (drag.value != INV_DRAG_ITEM || !drag.data) return INV_DROP_REFUSE;
    const uint32_t item = *static_cast<const uint32_t*>(drag.data);
    if (!GmItemGetAgentEquipment(d->agent) || !ItemCliItemExists(item) || !ItemCliItemIsEquippable(item))
        return INV_DROP_REFUSE;
    // Slots 2-8 are armour, which an activated hero does not change here.
    if ((ItemCliItemGetEquipSlotMask(item) & 0x1FCu) && CharCliHeroFindByAgent(d->agent)) return INV_DROP_REFUSE;
    return INV_DROP_EQUIP;
}

void OnBroadcast(AgentDoll* d, uint32_t msg, uintptr_t w) {
    const auto* words = reinterpret_cast<const uint32_t*>(w);
    switch (msg) {
    case kCharacterChanged:
    case kCharacterChanged2:
        // The two messages keep the agent in different words: the first in word 0, the second in
        // word 1.
        if (words && d->agent && words[msg == kCharacterChanged ? 0 : 1] == d->agent) ChooseModel(d);
        break;
    case kVisibility:
        if (Controlled(d->agent)) ApplyOptions(d);
        break;
    case kEmblem1:
    case kEmblem2:
    case kEmblem3:
        if (d->agent) ApplyEmblem(d);
        break;
    case kItemPlaced:  // {inventory, item, slot, state}
        // The broadcast concerns any inventory, so it must match this agent's equipment. The slot
        // is checked against GM_DOLL_SLOTS before it is sent on, and state 0 empties it.
        if (words && d->agent && words[0] == GmItemGetAgentEquipment(d->agent) && words[2] < GM_DOLL_SLOTS)
            SetSlot(d, words[3] ? words[1] : 0, words[2]);
        break;
    case kItemLeft:  // {inventory, item, slot}
        if (words && d->agent && words[0] == GmItemGetAgentEquipment(d->agent) && words[2] < GM_DOLL_SLOTS)
            SetSlot(d, 0, words[2]);
        break;
    default: break;
    }
}

}  // namespace

// A set bit in v means shown, so the option is added when the bit is clear. With t 1 and v 0x05,
// bits 0 and 2 leave emblem and helm visible and both costumes are hidden; with t 0 the same v has
// none of bits 1, 3, 5, 7 and hides all four.
uint32_t GmAgentDollDisplayOptions(uint32_t v, uint32_t t, uint32_t mapFlags, bool emblem) {
    uint32_t o = 0;
    if (t == 1 || t == 0) {
        const uint32_t shift = t == 1 ? 0 : 1;  // explorable: bits 0, 2, 4, 6; towns and outposts: 1, 3, 5, 7
        const uint32_t bits[4] = {GM_DOLL_OPT_HIDE_EMBLEM, GM_DOLL_OPT_HIDE_HELM, GM_DOLL_OPT_HIDE_COSTUME1,
                                  GM_DOLL_OPT_HIDE_COSTUME2};
        for (uint32_t i = 0; i < 4; ++i)
            if (!(v & (1u << (2 * i + shift)))) o |= bits[i];
    }
    // On type 1 maps with flag 0x40000 and without 0x40000000, costumes are hidden whatever v
    // says.
    if (t == 1 && (mapFlags & 0x40000u) && !(mapFlags & 0x40000000u))
        o |= GM_DOLL_OPT_HIDE_COSTUME1 | GM_DOLL_OPT_HIDE_COSTUME2;
    // Applied last so that a stored emblem overrides the player's choice to hide it; costumes are
    // hidden along with it.
    if (emblem) {
        o &= ~GM_DOLL_OPT_HIDE_EMBLEM;
        o |= GM_DOLL_OPT_HIDE_COSTUME1 | GM_DOLL_OPT_HIDE_COSTUME2;
    }
    return o;
}

// Create and destroy are handled before the state is fetched, as it does not exist yet in one and
// is deleted in the other. The doll's own messages end with 0, while broadcasts and unknown
// messages go on to the next handler.
uint32_t GmAgentDollProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const uint32_t msg = rec->msg;
    // The inner doll's messages are its own: sending one here is a caller error.
    ASSERT(msg < GM_DOLL_MSG_PAUSE || msg > GM_DOLL_MSG_LAST);
    switch (msg) {
    case FRAME_MSG_CREATE: {
        auto* d = new AgentDoll;
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        d->frame = rec->frame;
        const bool glow = FrameTestStyle(rec->frame, GM_AGENT_DOLL_STYLE_GLOW) != 0;
        d->inner = FrameCreate(rec->frame, glow ? 0x5080u : 0x4080u, GM_AGENT_DOLL_CHILD_DOLL, GmDollProc, 0, nullptr);
        // Stays disabled until ShowAgent gets a nonzero agent.
        FrameEnable(d->inner, false);
        FrameSetMouseMask(rec->frame, 8, ~8u);
        for (uint32_t b : kSubscribed) FrameRegisterBroadcast(rec->frame, b);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        delete Get(rec);
        *rec->userData = 0;
        return FrameCallNext(rec, w, l);
    default: break;
    }
    AgentDoll* d = rec->userData ? Get(rec) : nullptr;
    // With the user data at 0, before create or after destroy, the message is just passed on.
    if (!d) return FrameCallNext(rec, w, l);
    switch (msg) {
    case GM_AGENT_DOLL_MSG_AGENT: ShowAgent(d, uint32_t(w)); return 0;
    case GM_AGENT_DOLL_MSG_COLOUR:
        FrameSendMessage(d->inner, GM_DOLL_MSG_GLOW, w, 0);
        // With no agent to take a look from, the doll gets a built appearance with every bit of
        // the part mask set.
        if (!d->agent) {
            FrameSendMessage(d->inner, GM_DOLL_MSG_APPEARANCE, CharCliAppearanceMakeField(3, 1), 0);
            FrameSendMessage(d->inner, GM_DOLL_MSG_HIDE_PARTS, 0xFFFFFFFFu, 0);
        }
        return 0;
    case GM_AGENT_DOLL_MSG_FORWARD:
    case GM_AGENT_DOLL_MSG_SELECTED: {
        const uint32_t bit = msg == GM_AGENT_DOLL_MSG_FORWARD ? 1 : 2;
        // Each message changes its own bit only: overlay 1 becomes 3 when selected, then 2 when
        // the hover flag is cleared.
        d->overlay = w ? d->overlay | bit : d->overlay & ~bit;
        return 0;
    }
    case GM_AGENT_DOLL_MSG_CAMERA: FrameSendMessage(d->inner, GM_DOLL_MSG_INTERACT, w, 0); return 0;
    case GM_AGENT_DOLL_MSG_EMBLEM:
        d->hasEmblem = w != 0;
        // The record is copied, so the sender need not keep it. The options are sent again as
        // well, because they depend on `hasEmblem`.
        if (w) std::memcpy(&d->emblem, reinterpret_cast<const void*>(w), sizeof d->emblem);
        ApplyEmblem(d);
        ApplyOptions(d);
        return 0;
    case GM_AGENT_DOLL_MSG_POSE: {
        if (!w) return 0;
        FrameSendMessage(d->inner, GM_DOLL_MSG_PRESET, w, 0);
        const auto* p = reinterpret_cast<const GmDollPresetRecord*>(w);
        // The mask is sent with each pose, as 0 for anything but a snapped preset 3.
        FrameSendMessage(d->inner, GM_DOLL_MSG_HIDE_PARTS, p->snap && p->preset == 3 ? 0xFFFFFF70u : 0, 0);
        return 0;
    }
    case kQueryView: {
        auto* v = reinterpret_cast<GmAgentDollView*>(w);
        v->agent = d->agent;
        v->overlay = d->overlay;
        v->emblem = d->hasEmblem;
        v->inner = d->inner;
        GmDollGetView(d->inner, &v->doll);
        return 0;
    }
    case FRAME_MSG_DROP_QUERY: {
        const auto* drag = reinterpret_cast<const FrameDragRecord*>(w);
        if (drag && drag->result) *reinterpret_cast<int32_t*>(drag->result) = int32_t(DropAnswer(d, *drag));
        return 0;
    }
    case FRAME_MSG_DROPPED: {
        const auto* drag = reinterpret_cast<const FrameDragRecord*>(w);
        // Asks DropAnswer again, since gear or agent may have changed since the query; its answer
        // also guarantees that `data` is not null below. The doll does not change its slots here,
        // but waits for the item broadcast.
        if (drag && drag->value == INV_DRAG_ITEM && DropAnswer(d, *drag) == INV_DROP_EQUIP) {
            const uint32_t words[2] = {*static_cast<const uint32_t*>(drag->data), d->agent};
            FrameBroadcast(GM_AGENT_DOLL_EQUIP_BROADCAST, reinterpret_cast<uintptr_t>(words), 0);
        }
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Only the inner doll's notifications are translated into this doll's own codes for the
        // parent; others stop here.
        if (n && n->frame == d->inner) {
            if (n->code == GM_DOLL_NOTIFY_MOUSE_DOWN) FrameNotifyParent(d->frame, GM_AGENT_DOLL_NOTIFY_CLICK, n->wparam, 0);
            else if (n->code == GM_DOLL_NOTIFY_HOVER) FrameNotifyParent(d->frame, GM_AGENT_DOLL_NOTIFY_ASK, n->wparam, 0);
        }
        return 0;
    }
    default: break;
    }
    for (uint32_t b : kSubscribed)
        if (msg == b) {
            OnBroadcast(d, msg, w);
            return FrameCallNext(rec, w, l);
        }
    return FrameCallNext(rec, w, l);
}

bool GmAgentDollGetView(FrameId frame, GmAgentDollView* out) {
    *out = GmAgentDollView{};
    // The marker tells whether anyone answered. A doll overwrites it with its agent, so an empty
    // doll answers 0 and still counts as true.
    out->agent = 0xFFFFFFFFu;
    FrameSendMessage(frame, kQueryView, reinterpret_cast<uintptr_t>(out), 0);
    return out->agent != 0xFFFFFFFFu;
}
