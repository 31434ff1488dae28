/*
 * Shows items lying in the world and takes them away when they are picked up. An item either
 * appears as soon as its view is made or is held back by the character or gadget it comes from;
 * then its agent waits in g_items until ItemViewAppearFromSource plays the drop effect. When that
 * effect ends, its trigger reaches HandleEvent, which puts the item down and calls Show for the
 * glow, sound and label. A pick-up by a character with a view is only noted at first: the item
 * view stays, frozen, until AvItemReleasePickUps destroys it.
 */
#include "Engine/AgentView/ItemView.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/ItemCliViewHooks.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/GadgetView.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/PlaceholderCpsItem.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Text.h"

namespace {

// Both lists hold agent ids rather than views, because an item can be waiting before its view
// exists and a view can go before its pair is used.
struct ItemLists {
    std::vector<uint32_t>                      waitingItems;    // item agents held back by a source
    std::vector<std::pair<uint32_t, uint32_t>> pendingPickUps;  // {item agent, picker agent}
};
ItemLists g_items;

// The lists grow by chunks: 64 waiting items, 32 pick-ups.
template <class T>
void Append(std::vector<T>& list, const T& value, size_t chunk) {
    // Reserving only when the list is full sets the step of growth: a full list of 64 waiting
    // items gets room for at least 128 before the next is added.
    if (list.size() == list.capacity()) list.reserve(list.size() + chunk);
    list.push_back(value);
}

ItemView* Item(uint32_t agent) { return static_cast<ItemView*>(AvItemViewGet(agent)); }

// The item client's record of the item; none when it does not know the item
// (or has not had all of it yet).
const ItemClient::CItem* Known(uint32_t item) {
    // The item client is asked only while its slot is set. A record that is not complete counts as
    // unknown, so callers never read a half-filled one.
    if (!PropGetSlot(ITEMCLI_SLOT)) return nullptr;
    const ItemClient::CItem* it = ItemCliFindItem(item);
    return it && (it->clientFlags & ITEMCLI_CF_COMPLETE) ? it : nullptr;
}
const ItemClient::ItemInfo* Info(uint32_t item) {
    const ItemClient::CItem* it = Known(item);
    return it ? &it->info : nullptr;
}
uint32_t InfoFlags(uint32_t item) {
    const ItemClient::ItemInfo* info = Info(item);
    return info ? info->itemFlags : 0;
}

struct ClassSounds {
    uint8_t  itemClass;
    uint32_t drop, pickUp;
};
constexpr ClassSounds kClassSounds[] = {
    {0, 91602, 91603},  {2, 91612, 91613},  {4, 91617, 91618},  {5, 91626, 91627},  {7, 91604, 91605},
    {10, 91619, 91620}, {13, 91617, 91618}, {15, 91612, 91613}, {16, 91612, 91613}, {19, 91602, 91603},
    {20, 91606, 91611}, {24, 91612, 91613}, {26, 91626, 91627}, {27, 91617, 91618}, {32, 91617, 91618},
};
constexpr uint32_t kOtherDrop = 91607, kOtherPickUp = 91614;

uint32_t ClassOf(uint32_t item) {
    const ItemClient::ItemInfo* info = Info(item);
    // The value for an unknown item cannot equal a table entry, whose class is one byte, so such
    // an item gets the default sounds.
    return info ? info->type : 0xFFFFFFFFu;
}

void PlayAt(uint32_t file, const Vec3& position) {
    char16_t name[4];
    FileNameFromId(file, name);
    AvPlaySoundAt(name, position, 0);
}

// A reservation counts only while its owner's agent still exists, so an item whose owner is gone
// is free for everyone.
bool ReservedForOther(const ItemView* v) {
    return v->ownerAgent != 0 && AgIsAgentValid(v->ownerAgent) && v->ownerAgent != AvGetFocusAgent();
}

void UpdateLabel(ItemView* v) {
    // The owner's existence is not asked here, unlike in ReservedForOther. The flag is also only a
    // stored result: whatever changes the owner or the focus agent must have this run again.
    const bool suppressed = (Known(v->itemId) && (InfoFlags(v->itemId) & 0x8)) ||
                            (v->ownerAgent != 0 && v->ownerAgent != AvGetFocusAgent());
    AgentViewSetFlags(v, AVF_LABEL_SUPPRESSED, suppressed);
}

void Show(ItemView* v) {
    // The glow is made once and kept, so a second Show does not make another. Item flag 0x2000
    // means no glow; for an unknown item the flags read as 0 and it gets one.
    if (!v->glowModel && !(InfoFlags(v->itemId) & 0x2000)) {
        char16_t name[4];
        FileNameFromId(IV_FILE_GLOW, name);
        v->glowModel = ModelCreate(name, v->position, 2);
    }
    uint32_t drop, pickUp;
    ItemViewSoundsOfClass(ClassOf(v->itemId), &drop, &pickUp);
    PlayAt(drop, v->position);
    UpdateLabel(v);
}

void BuildModel(ItemView* v) {
    const ItemClient::ItemInfo* info = Info(v->itemId);
    // The view goes on without a model; AvItemRefreshModel can build it once the item is known.
    if (!info) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: item view of agent %u without a model: item %u is not known",
                v->agentId, v->itemId);
        return;
    }
    HModel m = nullptr;
    // Flag 0x4 chooses a composed model, and the dye step below is only for models loaded from the
    // item's own file. With neither the flag nor a file the view has no model.
    if (info->itemFlags & 0x4) {
        m = CpsCreateItemModel(v->itemId, v->position);
    } else if (info->fileId != 0) {
        char16_t name[4];
        FileNameFromId(info->fileId, name);
        m = ModelCreate(name, v->position, 2);
        if (m && !ConstItemColorIsUndyed(info->word16, info->itemFlags)) {
            ConstColorTint tint;
            ConstItemColorGetTint(info->word16, info->itemFlags, info->byte, &tint);
            HandleRecord* instance = nullptr;
            ModelGetTexture(m, 1, &instance, nullptr);
            if (instance) {
                GrTextureAdjustColors(instance, tint.brightness, tint.contrast, tint.hue, tint.saturation, tint.value);
                HandleClose(instance);
            }
        }
    }
    if (!m) return;
    AgentViewSetModel(v, m);
    ModelClose(m);
    ModelPlaySequenceId(v->model, IV_SEQ_LYING, 3);
    // The facing's z is set to 0 so that the item is turned but not tilted.
    ModelSetPosition(v->model, v->position, Vec3{v->facingDir.x, v->facingDir.y, 0});
}

// The selection text: the item's name, and for an item reserved for a
// character the reservation line with the character's name. A reservation
// for an agent that is gone is forgotten here.
const TextWord* SelectionText(ItemView* v, bool reserved) {
    const TextWord* t = ItemCliItemGetName(v->itemId, 255, 0);
    if (!reserved) {
        // Asking for the text changes the view: the owner is forgotten here, so later checks treat
        // the item as free.
        v->ownerAgent = 0;
        return t;
    }
    uint32_t kind = 0;
    uintptr_t record = 0;
    // Only a character has a name to show, and only while the character client is there; otherwise
    // the item's name stands alone.
    if (!AgGetAgentData(v->ownerAgent, &kind, &record) || kind != AG_CLIENT_CHARACTER || !PropGetSlot(CHARCLI_SLOT))
        return t;
    const TextWord* name = CharCliCharacterGetName(v->ownerAgent);
    if (!name || !name[0]) return t;
    if (!t || !t[0]) return TextEncodeIdArgs(IV_TEXT_RESERVED_FOR, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
    // Text 2 is the line break between the name and the reservation.
    return TextConcatIdArgs(TextConcatId(t, 2), IV_TEXT_RESERVED_FOR, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
}

void RemoveWaiting(uint32_t agent) {
    auto& w = g_items.waitingItems;
    // Takes out every copy of the agent, since AvItemDropFrom adds without looking for an earlier
    // entry.
    w.erase(std::remove(w.begin(), w.end(), agent), w.end());
}

void SetOwnerHook(uint32_t agent, uint32_t owner) { AvItemSetOwner(agent, owner); }
void CreateHook(uint32_t agent, uint32_t item) { AvItemCreate(agent, item); }
void DestroyHook(uint32_t agent) { AvItemDestroy(agent); }
constexpr ItemCliViewHooks kHooks{SetOwnerHook, CreateHook, DestroyHook};

}  // namespace

// Sets both results in either case. Class 2 gives 91612 and 91613; class 3 is not in the table and
// gets the defaults 91607 and 91614.
void ItemViewSoundsOfClass(uint32_t itemClass, uint32_t* dropFile, uint32_t* pickUpFile) {
    for (const ClassSounds& s : kClassSounds)
        if (s.itemClass == itemClass) {
            *dropFile = s.drop;
            *pickUpFile = s.pickUp;
            return;
        }
    *dropFile = kOtherDrop;
    *pickUpFile = kOtherPickUp;
}

ItemView::ItemView(uint32_t agent, uint32_t item) : AgentView(agent, AV_TYPE_ITEM) {
    itemId = item;
    BuildModel(this);
}

ItemView::~ItemView() {
    // At most one pair can belong to this view, because AvItemPickUp refuses a second while the
    // flag is set, so removing the first match is enough.
    if (flags & IVF_PICK_UP_PENDING) {
        auto& p = g_items.pendingPickUps;
        auto it = std::find_if(p.begin(), p.end(), [&](auto& e) { return e.first == agentId; });
        if (it != p.end()) p.erase(it);
    }
    ModelClose(glowModel);
    glowModel = nullptr;
    ModelClose(dropEffect);
    dropEffect = nullptr;
}

void ItemView::GetMarker(uint32_t selected, AvMarkerInfo* out) {
    out->colour = selected == 1 ? 0xFF00FF00u : 0x6000FF00u;
    out->kind = 1;
}

void ItemView::GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) {
    // Grey depends on the item being someone else's, while the selection text depends on any
    // living owner. An item reserved for the focus agent therefore keeps the normal colour but
    // still gets the reservation line.
    const bool other = ReservedForOther(this);
    if (!Known(itemId)) {
        if (display) *display = {};
        if (selection) *selection = {};
        return;
    }
    if (display) {
        const uint32_t colour = other ? 0xFF808080u : 0u;  // grey for someone else's
        const TextWord* label = ItemCliItemGetDescription(itemId, other ? 0xFE : 0xFF, 0);
        *display = {{reinterpret_cast<uintptr_t>(label), 1, colour, colour, 0}};
    }
    if (selection) {
        const bool reserved = ownerAgent != 0 && AgIsAgentValid(ownerAgent);
        *selection = {{reinterpret_cast<uintptr_t>(SelectionText(this, reserved)), 0, 0, 0, 0}};
    }
}

void ItemView::Update(float elapsed) {
    // A view waiting for its pick-up stays as it is until AvItemReleasePickUps destroys it.
    if (flags & IVF_PICK_UP_PENDING) return;
    AgentView::Update(elapsed);
}

void ItemView::Refresh() {}

int ItemView::Intersect(const Vec3& origin, const Vec3& dir, float* distance) {
    if (alpha == 0) return 0;
    // Up is -z: the cylinder reaches from the ground to at least 25 above it.
    const float top = position.z - std::max(Height(), 25.0f);
    // The caller's distance goes in with the ray and is overwritten only on a hit, so it keeps its
    // value after a miss.
    AvCylinderRay r{Radius() * IV_PICK_RADIUS_SCALE, top, position.z, dir, *distance};
    if (!AvIntersectCylinder({position.x, position.y}, origin, &r)) return 0;
    *distance = r.distance;
    return 1;
}

int ItemView::Animate(int culled, float elapsed, void* drawList) {
    if (culled) return 0;
    if (AvTestModeFlags(AV_MODE_CINEMATIC)) {
        // A cinematic shows only the item classes it uses.
        const uint32_t c = ClassOf(itemId);
        // An unknown item has neither class, so it is hidden too.
        if (c != 6 && c != 21) return 0;
    }
    AgentViewUpdateFade(this);
    // The shown flag keeps an item undrawn while its source still holds it back.
    if (!(flags & IVF_SHOWN) || alpha == 0) return 0;
    auto* list = static_cast<Array<HandleRecord*>*>(drawList);
    // While the drop effect runs, the item's model hangs on it as a child, so the effect is drawn
    // in the model's place.
    if (HModel shown = dropEffect ? dropEffect : model) ModelDraw(shown, list, elapsed);
    if (glowModel) ModelDraw(glowModel, list, elapsed);
    flags |= AVF_DRAWN;
    return 1;
}

uint32_t ItemView::Match(uint32_t query, float* penalty) {
    if (penalty) *penalty = 0.0f;
    // An item being picked up can no longer be found, although its view still exists.
    if (!(query & AV_TYPE_ITEM) || (flags & IVF_PICK_UP_PENDING)) return 0;
    if ((query & IV_QUERY_FREE_FOR_FOCUS) && ReservedForOther(this)) return 0;
    return 1;
}

void ItemView::HandleEvent(IAgentView::CTrigger* t) {
    // Without an effect there is nothing to finish, so a trigger that comes after the effect is
    // gone does not run Show again.
    if (t->type != IV_EVENT_DROPPED || !dropEffect) return;
    if (model) {
        // Off the effect's link point, the item lies where its agent is.
        ModelUnlinkChild(dropEffect, IV_POINT_DROP, model);
        PlaceModel();
    }
    ModelClose(dropEffect);
    dropEffect = nullptr;
    Show(this);
}

void ItemViewAppear(ItemView* v, int withDrop) {
    // Set before the effect starts, because Animate draws nothing without it.
    v->flags |= IVF_SHOWN;
    if (!withDrop) {
        Show(v);
        return;
    }
    char16_t name[4];
    FileNameFromId(IV_FILE_DROP_EFFECT, name);
    HModel effect = ModelCreate(name, v->position, 2);
    const int32_t index = effect ? AvSeqPick(effect, 0, 0) : -1;
    // Without a sequence there is no duration to time the end by, so the item is shown at once
    // without the effect.
    if (index < 0) {
        ModelClose(effect);
        Show(v);
        return;
    }
    // An effect still running from an earlier appearance is closed before its pointer is
    // overwritten.
    ModelClose(v->dropEffect);
    v->dropEffect = effect;
    ModelPlaySequence(effect, uint32_t(index), 16);
    if (v->model) ModelLinkChild(effect, IV_POINT_DROP, v->model, 0);
    // Show waits for the whole effect: with a duration of 1.2 the glow, drop sound and label come
    // 1.2 later.
    AvTriggerAddForAgent(IV_EVENT_DROPPED, v->agentId, AvSeqDuration(effect, index), 0, 0);
}

void ItemViewAppearFromSource(uint32_t itemAgent) {
    // Nothing holds the item back any more: when its view comes later, it
    // appears as soon as it is made.
    RemoveWaiting(itemAgent);
    if (ItemView* v = Item(itemAgent)) ItemViewAppear(v, 1);
}

void AvItemViewsRefreshLabels() {
    AvManager* m = AvGetManager();
    for (uint32_t i = 0; i < m->views.count; ++i)
        if (AgentView* v = m->views.data[i]; v && v->type == AV_TYPE_ITEM) UpdateLabel(static_cast<ItemView*>(v));
}

// ---------------------------------------------------------------- the facade

void AvItemCreate(uint32_t agent, uint32_t item) {
    if (agent == 0 || !AgIsAgentValid(agent)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: no item view for agent %u: no such agent", agent);
        return;
    }
    // An old view of any type makes way, whereas AvGadgetCreate refuses and keeps the old one.
    if (AgentView* old = AvViewGet(agent)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agentview type %d replaced by item", int(old->type));
        AvViewDestroy(old);
    }
    auto* v = new ItemView(agent, item);
    auto& w = g_items.waitingItems;
    // Works in either order of events. If the source has not let the item go, the new view stays
    // hidden until it does; if it already has, the agent is off the list and the view appears now.
    if (std::find(w.begin(), w.end(), agent) != w.end())
        RemoveWaiting(agent);  // its source shows it
    else
        ItemViewAppear(v, 0);
    AvViewRegister(v);
}

void AvItemDropFrom(uint32_t itemAgent, uint32_t sourceAgent) {
    AgentView* source = AvViewGet(sourceAgent);
    // Without a source view nobody would let the item go later, so it is not held and appears when
    // its view is made. To hold an item back, this must run before AvItemCreate.
    if (!source || itemAgent == 0) return;
    if (source->type != AV_TYPE_CHAR && source->type != AV_TYPE_GADGET) return;
    Append(g_items.waitingItems, itemAgent, 64);
    if (source->type == AV_TYPE_CHAR)
        CarriedItemAdd(itemAgent, sourceAgent);
    else
        GadgetViewHoldItem(itemAgent, sourceAgent);
}

void AvItemSetOwner(uint32_t agent, uint32_t owner) {
    ItemView* v = Item(agent);
    if (!v || v->ownerAgent == owner) return;
    v->ownerAgent = owner;
    AvSelectRefreshAgent(agent);
    // A view not yet shown needs no update here, since Show sets the label when its time comes.
    if (v->flags & IVF_SHOWN) UpdateLabel(v);
}

uint32_t AvItemGetItemId(uint32_t agent) {
    ItemView* v = Item(agent);
    return v ? v->itemId : 0;
}

void AvItemRefreshModel(uint32_t agent) {
    ItemView* v = Item(agent);
    if (!v) return;
    if (v->model) {
        // The old model must come off the effect before it is detached. The new one is linked in
        // its place, so a refresh during the drop does not interrupt it.
        if (v->dropEffect) ModelUnlinkChild(v->dropEffect, IV_POINT_DROP, v->model);
        AgentViewDetachModel(v);
    }
    BuildModel(v);
    if (v->dropEffect && v->model) ModelLinkChild(v->dropEffect, IV_POINT_DROP, v->model, 0);
}

void AvItemDestroy(uint32_t agent) {
    ItemView* v = Item(agent);
    // The item's agent can go before the pick-up is finished; the view then stays for
    // AvItemReleasePickUps to destroy.
    if (!v || (v->flags & IVF_PICK_UP_PENDING)) return;
    AvViewDestroy(v);
}

void AvItemPickUp(uint32_t agent, uint32_t picker) {
    ItemView* v = Item(agent);
    if (!v) return;
    // A picker without a character view has no later moment to wait for, so the item goes at once,
    // unless a pick-up by another is already pending.
    if (AvCharViewGet(picker)) {
        if (v->flags & IVF_PICK_UP_PENDING) return;  // one pick-up at a time
        Append(g_items.pendingPickUps, {agent, picker}, 32);
        v->flags |= IVF_PICK_UP_PENDING;
        return;
    }
    if (!(v->flags & IVF_PICK_UP_PENDING)) AvViewDestroy(v);
}

void AvItemReleasePickUps(uint32_t picker) {
    auto& p = g_items.pendingPickUps;
    for (size_t i = 0; i < p.size();) {
        if (p[i].second != picker) {
            ++i;
            continue;
        }
        const uint32_t agent = p[i].first;
        // The last pair fills the gap, so the index is not advanced: removing A from A, B, C
        // leaves C, B, and C is looked at next. The order of the list is not kept.
        p[i] = p.back();
        p.pop_back();
        ItemView* v = Item(agent);
        if (!v) continue;
        // Only the player's own pick-ups are heard and announced. This comes before the view is
        // destroyed, because its item id and position are still needed.
        if (picker == AvGetFocusAgent()) {
            uint32_t drop, pickUp;
            ItemViewSoundsOfClass(ClassOf(v->itemId), &drop, &pickUp);
            PlayAt(pickUp, v->position);
            // The record lives on the stack, so receivers may use its address only during the
            // broadcast.
            const uint32_t record[2] = {v->itemId, picker};
            FrameBroadcast(IV_MSG_PICKED_UP, reinterpret_cast<uintptr_t>(record), 0);
        }
        // The pair is already off the list, so the flag is cleared to spare the destructor a
        // search for it.
        v->flags &= ~IVF_PICK_UP_PENDING;
        AvViewDestroy(v);
    }
}

uint32_t AvItemWaitingCount() { return uint32_t(g_items.waitingItems.size()); }
uint32_t AvItemPendingPickUps() { return uint32_t(g_items.pendingPickUps.size()); }

void AvItemListsShutdown() {
    // The swaps free the memory as well as the entries.
    std::vector<uint32_t>().swap(g_items.waitingItems);
    std::vector<std::pair<uint32_t, uint32_t>>().swap(g_items.pendingPickUps);
}

void ItemViewInstallHooks(int on) { ItemCliSetViewHooks(on ? &kHooks : nullptr); }
