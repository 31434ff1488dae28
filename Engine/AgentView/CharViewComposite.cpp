/*
 * Builds and tears down the body model of a character view, dresses it and copies it for
 * portraits. A view with an appearance word or a player number gets a composite player and its
 * model; any other gets a model made from its definition, so composite can be set while
 * compositePlayer is null. CharViewBuildComposite drops the old links, animation set and model
 * before it makes the new ones. The rebuild, refresh and portrait functions work on what it left
 * and test compositePlayer to tell the two cases apart. While transformId is set the composite is
 * built but not shown.
 */
#include "Engine/AgentView/CharViewComposite.h"

#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewPlay.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Pr.h"

namespace {

constexpr uint32_t kPortraitSequence = 0x8985FC38;
constexpr uint32_t kPrefOwnLookOnly = 82;  // show other players in their town look
constexpr int32_t  kRefreshAction = 6;
constexpr uint32_t kEffectNone = 2077;  // effect ids run from 0 to 2076

// The slot can be empty, so each use of the character client below sits behind this test.
bool Chars() { return PropGetSlot(CHARCLI_SLOT) != nullptr; }
bool Items() { return PropGetSlot(ITEMCLI_SLOT) != nullptr; }

// The appearance word of the player record, 0 when the character client
// does not hold the player.
uint32_t PlayerAppearance(uint32_t player) {
    // The order of the tests matters: the record is read only for a number that is in range and
    // that the client holds.
    if (!Chars() || player == 0 || player > CHARCLI_MAX_PLAYER || !CharCliGet()->players.Find(player)) return 0;
    return CharCliPlayerGetInfo(player)[3];
}

// A result of 0 makes the build fall back on the player number.
uint32_t AgentAppearance(const CharView* v) {
    if (!Chars() || !CharCliGet()->agents.Find(v->agentId)) return 0;
    return CharCliCharacterGetAppearance(v->agentId);
}

// The profession word of a character record (word 5 of a definition or
// player record), 0 while the character client has not sent it.
uint32_t RecordProfession(uint32_t characterId) {
    if (!Chars()) return 0;
    CharCliContext* c = CharCliGet();
    // The top four bits of the id choose the table: 0x20000005 has 2 there and is looked up among
    // the definitions, an id with 3 there among the players. The lower bound on player ids keeps
    // the unsigned subtraction from wrapping.
    if (characterId >> 28 == 2) {
        if (CharCliNpcDef* d = c->npcs.Find(characterId - CHARCLI_NPC_ID_BASE)) return d->info[5];
    } else if (characterId >= CHARCLI_PLAYER_ID_BASE && characterId >> 28 == 3) {
        if (CharCliPlayerRecord* p = c->players.Find(characterId - CHARCLI_PLAYER_ID_BASE)) return p->info[5];
    }
    return 0;
}

// The names of the kind-3 objects not being removed (other than `keep`).
std::vector<uint32_t> MarkerNames(CharView* v, bool skipKeep, uint32_t keep) {
    // Names are copied out first, so callers hold no pointer into the link list while
    // CharViewDetach runs.
    std::vector<uint32_t> names;
    for (auto* o = static_cast<IAgentView::LinkObject*>(ListHead(&v->linkObjects)); o;
         o = static_cast<IAgentView::LinkObject*>(ListNext(&v->linkObjects, o)))
        if (o->kind == 3 && !o->removing && !(skipKeep && o->name == keep)) names.push_back(o->name);
    return names;
}

bool Local(const CharView* v) { return (v->viewFlags & CVF_LOCAL_PLAYER) != 0; }

// Slot 2 of the equipment may name a model of its own (the whole word as a
// file id): when that model is loaded it hangs at its own link key and the
// composite does not take the item.
bool AttachPlainModel(CharView* v, HModel body, uint32_t word) {
    char16_t name[4];
    FileNameFromId(word, name);
    if (!ModelPreload(name)) return false;
    HModel m = ModelCreate(name, v->position, 2);
    if (!m) return false;
    const bool ready = ModelIsReady(m) != 0;
    if (ready) ModelLinkChild(body, ModelGetLinkKey(m), m, 2);
    // The handle made here is closed whether or not the model was linked. False sends the word on
    // to the composite as an ordinary item.
    ModelClose(m);
    return ready;
}

void EquipVisible(CharView* v, HCompositePlayer composite, HModel body) {
    if (!Chars() || !CharCliGet()->agents.Find(v->agentId)) return;
    for (uint32_t slot = 0; slot <= 4; ++slot) {
        const uint32_t word = CharCliCharacterGetEquipment(v->agentId, slot);
        if (word == 0) continue;
        if (slot == 2 && AttachPlainModel(v, body, word)) continue;
        const uint32_t* dye = CharCliCharacterGetEquipmentDye(v->agentId, slot);
        // The high half of the word is the class and the low half the item; an empty high half
        // takes class 43. So 0x00050012 is item 0x12 of class 5, and 0x00000012 is item 0x12 of
        // class 43.
        const uint32_t cls = word >> 16 ? word >> 16 : 43;
        CpsPlayerSetItem(composite, word & 0xFFFF, dye ? *dye : 0, cls);
    }
}

// The current composite is shared state: it is cleared before the handle closes, or it would keep
// naming a closed one. Nulling the field makes a second call do nothing.
void CloseComposite(CharView* v) {
    if (!v->compositePlayer) return;
    if (CpsGetCurrent() == v->compositePlayer) CpsSetCurrent(nullptr);
    HandleClose(v->compositePlayer);
    v->compositePlayer = nullptr;
}

}  // namespace

void CharViewReleaseComposite(CharView* v) { CloseComposite(v); }

void CharViewBuildComposite(CharView* v) {
    CharViewDetachAllBut(v, 1, CV_LINK_ALL);
    AnimSetRelease(v->animSet);
    v->animSet = nullptr;
    // Under a transformation the view shows another form, so the new composite is only stored; the
    // view's model and scale stay as they are.
    const bool shown = v->transformId == 0;
    // The view's model is the composite itself here, so the view lets go of it before the handle
    // is closed.
    if (shown && v->model && v->model == v->composite) AgentViewDetachModel(v);
    ModelClose(v->composite);
    v->composite = nullptr;
    CloseComposite(v);

    HModel model = nullptr;
    float  scale = 1.0f;
    const uint32_t appearance = AgentAppearance(v);
    // Without an appearance word of the agent, the player record gives the body. EquipVisible is
    // then skipped.
    if (appearance || v->playerNumber != 0) {
        const bool local = Local(v);
        const uint32_t word = appearance ? appearance : PlayerAppearance(v->playerNumber);
        // True only for another player outside instance type 1 with the preference clear;
        // preferences that are not loaded count as clear.
        const bool look = !local && AvMapGetInstanceType() != 1 && !(PrIsLoaded() && PrGetFlag(kPrefOwnLookOnly));
        v->compositePlayer = CpsCreatePlayer(local ? 2 : 0, look ? 1 : 0, word, v->position, &model, nullptr);
        if (v->compositePlayer && model && appearance) EquipVisible(v, v->compositePlayer, model);
        if (model) scale = ModelGetScale(model);
    } else {
        model = CpsCreateForCharacter(v->agentId, v->characterId, v->position, &scale);
    }
    // The old look is already gone at this point, so without a model composite and animSet stay
    // null until another build.
    if (!model) return;
    v->composite = model;
    if (shown) AgentViewSetModel(v, model);
    v->animSet = AnimSetAcquire(model, (CharViewRecordFlags(v->characterId) & 0x200) != 0);
    CharViewApplyMapMarker(v);
    // CloseComposite takes this back when the local player's composite goes.
    if (Local(v) && v->compositePlayer) CpsSetCurrent(v->compositePlayer);
    if (shown) AgentViewSetScale(v, CharViewClampScale(v, scale), 1);
}

// The record is asked only when the copy has no primary, so a known profession is never replaced.
// The secondary has no such fallback.
uint32_t CharViewGetProfession(CharView* v, uint32_t which) {
    if (which != 0) return v->charCopy.secondaryProfession;
    uint32_t primary = v->charCopy.primaryProfession;
    if (primary == 0 && (CharViewRecordFlags(v->characterId) & 0x2030)) primary = RecordProfession(v->characterId);
    return primary;
}

// Both results are nulled first, so the early return leaves them null. A transformation comes
// before the composite player, so the portrait shows the form in force.
void CharViewMakePortrait(CharView* v, HModel* model, HandleRecord** composite) {
    *model = nullptr;
    *composite = nullptr;
    float scale = 1.0f;
    if (v->transformId) {
        *model = CpsCreateForCharacter(v->agentId, v->transformId, v->position, &scale);
    } else if (v->compositePlayer) {
        HCompositePlayer c = CpsCreatePlayer(0, 0, PlayerAppearance(v->playerNumber), v->position, model, nullptr);
        if (!c) return;
        // The nine items come from the live composite, not from the equipment record, so the
        // portrait wears what the composite has on.
        for (uint32_t slot = 0; slot < 9; ++slot)
            CpsSetComponent(c, slot, CpsGetComponentItem(v->compositePlayer, slot), 0);
        *composite = c;
    } else {
        *model = CpsCreateForCharacter(v->agentId, v->characterId, v->position, &scale);
    }
    if (*model) ModelPlaySequenceId(*model, kPortraitSequence, 0);
}

void CharViewRebuildEquipment(CharView* v) {
    if (!v->compositePlayer) {
        CharViewApplyColours(v);
        return;
    }
    uint32_t items[9];
    // The items must be read before the clear, since the composite is the only place they are
    // taken from.
    for (uint32_t slot = 0; slot < 9; ++slot) items[slot] = CpsGetComponentItem(v->compositePlayer, slot);
    CpsPlayerClearItems(v->compositePlayer);
    for (uint32_t slot = 0; slot < 9; ++slot) CharViewSetComponent(v, slot, items[slot]);
    if (const uint32_t appearance = AgentAppearance(v))
        CpsPlayerUpdateAppearance(v->compositePlayer, appearance, nullptr);
    CharViewApplyColours(v);
    AnimSet* set = CharViewCurrentSet(v);
    uint32_t id = 0;
    int32_t  index = -1;
    // When the stance has no sequence for this action nothing is played, but the rebuilt equipment
    // stays.
    if (set && AnimSetResolve(set, v->stance, kRefreshAction, &id, &index))
        CharViewPlay(v, kRefreshAction, id, index, CV_NATURAL_SPEED);
}

void CharViewRefreshComponents(CharView* v) {
    if (v->compositePlayer)
        CpsRefreshForAgent(v->compositePlayer, v->agentId);
    else if (v->composite)
        CpsRefreshForAgent(v->composite, v->agentId);
}

// Null under a transformation too, because the composite is then not the body on show.
HModel CharViewMainHandModel(CharView* v) {
    return v->compositePlayer && !v->transformId ? CpsGetComponentModel(v->compositePlayer, 0) : nullptr;
}

void CharViewShowQuestMarker(CharView* v, uint32_t marker) {
    // A marker already up under the same name is left alone; the others go first.
    for (uint32_t name : MarkerNames(v, true, marker)) CharViewDetach(v, 3, name);
    const ConstNpcMarkerDef* m = ConstNpcMarkerGet(marker);
    const uint32_t flags = CharViewRecordFlags(v->characterId);
    // 0x40 is tested first, so a record with both flags takes words[2]; with neither it takes
    // words[1].
    const uint32_t file = (flags & 0x40) ? m->words[2] : (flags & 0x80) ? m->words[3] : m->words[1];
    // The marker shows once its file arrives, however late.
    if (file) CharViewAttach(v, 3, marker, file, 1.0f, CV_ATTACH_UNIQUE | CV_ATTACH_NO_WAIT);
    v->viewFlags |= CVF_QUEST_MARKER;
    AgentViewFlagsChanged(v, v->flags, v->flags, 1);
}

void CharViewHideQuestMarker(CharView* v) {
    for (uint32_t name : MarkerNames(v, false, 0)) CharViewDetach(v, 3, name);
    v->viewFlags &= ~CVF_QUEST_MARKER;
    AgentViewFlagsChanged(v, v->flags, v->flags, 1);
}

void CharViewMissileFile(CharView* v, uint32_t item, uint32_t effect, char16_t out[4]) {
    out[0] = 0;
    uint32_t file = 0;
    if (item != 0) {
        // The item comes with the character's equipment: one the item
        // client does not know flies nothing.
        if (Items() && ItemCliItemExists(item)) file = ItemCliItemGetInfo(item)->fileId;
    } else if (effect < kEffectNone) {
        // The last effect looked up is 2076; from 2077 on the name stays empty. An unknown item
        // also leaves it empty and does not fall back on the effect.
        file = CharViewEffectFile(effect);
    }
    (void)v;
    if (file) FileNameFromId(file, out);
}
