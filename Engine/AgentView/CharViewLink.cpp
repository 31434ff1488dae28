/*
 * Puts extra models on a character view in two ways. Link objects stay on the view's own list
 * until they are detached, at once or after a fade that ends through a timed event. One-shot
 * requests wait on a shared list until their file is loaded, then turn into children of the
 * owner's model or into ghosts. Both are allocated from pools in g_ln, which also holds the
 * profession effect index and the list of carried items. CharViewLinkInit comes before any attach,
 * PendingGhostUpdate has to be called repeatedly to move waiting requests on, and
 * CharViewLinksRelease must run before a view goes.
 */
#include "Engine/AgentView/CharViewLink.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AnimSet.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

using IAgentView::LinkObject;
using IAgentView::PendingGhost;

namespace {

// Measures a member's byte offset as the distance between two addresses in a live object. The
// intrusive lists need this number to get from an object to its link.
template <class T, class M>
uint32_t OffsetOf(const T& probe, const M& member) {
    return uint32_t(reinterpret_cast<uintptr_t>(&member) - reinterpret_cast<uintptr_t>(&probe));
}
// The probe object is built once, on the first call; later calls return the stored offset.
uint32_t LinkOffset() {
    static const uint32_t offset = [] {
        static const LinkObject probe{};
        return OffsetOf(probe, probe.viewLink);
    }();
    return offset;
}
uint32_t PendingOffset() {
    static const uint32_t offset = [] {
        static const PendingGhost probe{};
        return OffsetOf(probe, probe.link);
    }();
    return offset;
}

struct LinkState {
    Pool links, requests;
    List waiting;  // of PendingGhost
    // Set once the waiting list knows its link offset.
    bool waitingReady = false;
    std::vector<std::pair<uint32_t, AvGhost*>> professionEffects;  // sorted by agent
    // Unsorted, and nothing checks for duplicates; CarriedItemsDrop changes the order.
    std::vector<std::pair<uint32_t, uint32_t>> carried;            // {item agent, character agent}
};
LinkState g_ln;

// Every access to the waiting list goes through here, so that its link offset is set before the
// first insert or walk.
List* Waiting() {
    if (!g_ln.waitingReady) {
        ListSetLinkOffset(&g_ln.waiting, PendingOffset());
        g_ln.waitingReady = true;
    }
    return &g_ln.waiting;
}

std::u16string NameOf(uint32_t fileId) {
    char16_t n[4];
    FileNameFromId(fileId, n);
    return n;
}

// Kinds 4, 5 and 7 are pairs, matching the two keys CharViewLinkKey gives them. The result must
// not exceed 2, the size of the arrays in LinkObject.
uint32_t ModelCount(uint32_t kind) { return (kind == 4 || kind == 5 || kind == 7) ? 2 : 1; }

// The key a model of the object sits at; a key that is 0 or not among the
// character's attach points is the overhead point.
uint32_t KeyFor(CharView* v, uint32_t kind, uint32_t index, HModel model) {
    uint32_t key = CharViewLinkKey(kind, index);
    if (key == 0) key = ModelGetLinkKey(model);
    AnimSet* set = CharViewCurrentSet(v);
    // Without an animation set there is nothing to check against, so a key other than 0 is taken
    // as it is.
    if (key == 0 || (set && !AnimSetHasLinkKey(set, key))) key = 0x8EBF;
    return key;
}

// Undoes CharViewAttach: takes each model off the character, closes the handle the object held,
// then unlinks and frees the object. The pointer is dead afterwards, so loops must fetch the next
// object first.
void FreeObject(CharView* v, LinkObject* o) {
    for (uint32_t i = 0; i < 2; ++i) {
        HModel m = o->models[i];
        if (!m) continue;
        const uint32_t key = o->keys[i];
        // The object's models are linked to the model current when they were
        // attached; a model change since has dropped them there already.
        if (v->model) {
            HModel found[8];
            // Other children may sit on the same key, so the object's own model is looked for
            // among them and only that one is unlinked.
            const uint32_t n = ModelGetChildOn(v->model, key, found, 8);
            for (uint32_t j = 0; j < n && j < 8; ++j)
                if (found[j] == m) {
                    ModelUnlinkChild(v->model, key, m);
                    break;
                }
        }
        ModelClose(m);
    }
    ListUnlink(&v->linkObjects, o);
    // The object was built with placement new in pool memory, so its destructor is called by hand
    // before the memory goes back.
    o->~LinkObject();
    PoolFree(&g_ln.links, o);
}

float FinishTime(const LinkObject* o) {
    float t = 0.0f;
    for (HModel m : o->models)
        if (m) t = std::max(t, ModelFinish(m, 1));
    return t;
}

// Removes one object, after its fade unless at once.
void Remove(CharView* v, LinkObject* o, bool atOnce) {
    // An object already fading has its event scheduled; a second request must not add another.
    // Removal at once still goes through.
    if (o->removing && !atOnce) return;
    if (!atOnce) {
        const float t = FinishTime(o);
        if (t > 0.0f) {
            o->removing = 1;
            // The event carries kind and name instead of a pointer, so an object freed before the
            // fade ends leaves no stale pointer behind. CharViewDetachFaded looks it up again.
            CharViewAddEvent(v, t, CV_EVENT_LINK_FADE, o->kind, o->name);
            return;
        }
    }
    FreeObject(v, o);
}

// Turns a request whose file is loaded into a linked model or a ghost. It does not free the
// request; both callers do that straight after.
void Realise(PendingGhost* r) {
    CharView* owner = r->owner;
    uint32_t createFlags = r->modelFlags | 2;
    // Ghost flag 0x4 adds model flag 8 as well: model flags 0 become 2 above and 0xA here.
    if (r->ghostFlags & 0x4) createFlags |= 0xA;
    HModel m = ModelCreate(r->fileName, r->position, createFlags);
    ModelSetRenderGroup(m, 2);
    const uint32_t key = ModelGetLinkKey(m);
    const uint32_t fileFlags = ModelGetFileFlags(m);
    // All four conditions must hold for a link. If one fails, for instance because the owner has
    // no model, the request falls through to a ghost.
    if ((r->placement & PG_PLACE_LINK) && key != 0 && !(fileFlags & 0x200) && owner->model) {
        if (key == 0x1D0CF4FE) {
            // An effect for both hands: a second copy in the main hand.
            HModel second = ModelCreate(r->fileName, r->position, createFlags);
            ModelSetRenderGroup(second, 2);
            ModelLinkChild(owner->model, 0x5F19EA9B, second, 2);
            ModelClose(second);
            ModelLinkChild(owner->model, 0x932B878, m, 2);
        } else {
            ModelLinkChild(owner->model, key, m, 2);
        }
        ModelClose(m);
        // A linked model ends here: team tint, scale and target below apply to ghosts only.
        return;
    }
    AvGhost* g;
    if (r->placement & PG_PLACE_WORLD) {
        g = AvGhostCreateFromModel(m, r->sequenceId, r->time, r->position, r->ghostFlags | AV_GHOST_LOADED);
    } else {
        g = AvGhostCreateOnAgent(m, r->sequenceId, r->time, owner->agentId, r->ghostFlags | AV_GHOST_LOADED);
        // Any one of these four is enough to attach the ghost to the owner's agent.
        if ((r->placement & PG_PLACE_ANCHOR) || (ModelGetFlags(m) & 0x10) || (r->ghostFlags & AV_GHOST_WATER) ||
            (fileFlags & 0x200))
            AvGhostAttach(g, owner->agentId);
        // The target may have lost its view while the request waited, so it is looked up now. File
        // flag 0x200 makes it the end of a beam; otherwise model flag 0x20 turns the ghost towards
        // it.
        if (r->targetAgent && AvViewGet(r->targetAgent)) {
            if (fileFlags & 0x200)
                AvGhostSetBeamTarget(g, r->targetAgent);
            else if (ModelGetFlags(m) & 0x20)
                AvGhostFaceAgent(g, r->targetAgent);
        }
    }
    if (r->teamTint) AvGhostSetTeamTint(g, r->teamTint);
    // Radius 14 is the size at which a model keeps its scale; a radius of 21 gives 1.5.
    if (r->placement & PG_PLACE_SCALE) AvGhostSetScale(g, owner->Radius() / 14.0f);
    ModelClose(m);
}

// Also called for requests that never waited, whose link has only been reset by
// PendingGhostCreate.
void FreeRequest(PendingGhost* r) {
    ListLinkUnlink(&r->link);
    r->~PendingGhost();
    PoolFree(&g_ln.requests, r);
}

bool IsControlled(const CharView* v) { return (v->viewFlags & CVF_CONTROLLED) != 0; }

}  // namespace

uint32_t CharViewLinkKey(uint32_t kind, uint32_t model) {
    switch (kind) {
    case 0: return 0x5F19EA9B;
    case 2: return 0x9A20;
    case 3: return 0x8EBF;
    case 4:
    case 5:
    // Only these paired kinds look at the model index: 0 takes the first key, any other index the
    // second.
    case 7: return model == 0 ? 0x932B878 : 0x5F19EA9B;
    case 8: return 0x932B878;
    case 9: return 0x5F19EA9B;
    case 10: return 0x2AE38F;
    default: return 0;  // 1 and 6: the model's own key
    }
}

// Must run before anything is attached to the view. CharViewLinksRelease recognises a view that
// never got this far by its unset offset.
void CharViewLinkInit(CharView* v) { ListSetLinkOffset(&v->linkObjects, LinkOffset()); }

// Returns 0 without changing the view when it is dead, has no model, waits for the file or already
// has the unique object. A file that is not loaded yet is not queued here, so the caller has to
// ask again.
uint32_t CharViewAttach(CharView* v, uint32_t kind, uint32_t name, uint32_t fileId, float scale, uint32_t flags) {
    if (v->viewFlags & CVF_DEAD) return 0;
    if (!v->model) return 0;  // nothing to link to
    const std::u16string file = NameOf(fileId);
    if (!(flags & CV_ATTACH_NO_WAIT) && !ModelPreload(file.c_str())) return 0;
    if ((flags & CV_ATTACH_UNIQUE)) {
        LinkObject* o = CharViewFindLink(v, kind, name);
        if (o && !o->removing) return 0;
    }
    const float attachScale = ModelGetAttachScale(v->model);
    // A model's own attach scale replaces the caller's and is not multiplied with it: 1.5 asked
    // for with an attach scale of 0.8 gives 0.8.
    if (attachScale != 1.0f) scale = attachScale;
    void* mem = PoolAlloc(&g_ln.links, sizeof(LinkObject), "IAgentView::LinkObject");
    auto* o = new (mem) LinkObject{};
    o->kind = kind;
    o->name = name;
    ListInsert(&v->linkObjects, o, LIST_BEFORE, nullptr);
    for (uint32_t i = 0; i < ModelCount(kind); ++i) {
        HModel m = ModelCreate(file.c_str(), Vec3{0, 0, 0}, 2);
        // A scale of 0 counts as not given and leaves the model at its own size.
        if (scale != 0.0f && scale != 1.0f) ModelSetScale(m, scale);
        ModelSetRenderGroup(m, 2);
        // The key is stored because FreeObject needs the same one to find the child again, even if
        // the animation set has changed by then.
        o->keys[i] = KeyFor(v, kind, i, m);
        ModelLinkChild(v->model, o->keys[i], m, 2);
        // The handle stays open for as long as the object lives; FreeObject closes it.
        o->models[i] = m;
    }
    return 1;
}

// Fading objects are found too, so a caller that cares must check removing.
LinkObject* CharViewFindLink(CharView* v, uint32_t kind, uint32_t name) {
    for (auto* o = static_cast<LinkObject*>(ListHead(&v->linkObjects)); o;
         o = static_cast<LinkObject*>(ListNext(&v->linkObjects, o)))
        if (o->kind == kind && o->name == name) return o;
    return nullptr;
}

// Counts fading objects as well, until they are freed.
uint32_t CharViewLinkCount(CharView* v, uint32_t kind) {
    uint32_t n = 0;
    for (auto* o = static_cast<LinkObject*>(ListHead(&v->linkObjects)); o;
         o = static_cast<LinkObject*>(ListNext(&v->linkObjects, o)))
        n += kind == CV_LINK_ALL || o->kind == kind;
    return n;
}

void CharViewDetach(CharView* v, uint32_t kind, uint32_t name) {
    for (auto* o = static_cast<LinkObject*>(ListHead(&v->linkObjects)); o;) {
        // Taken before Remove, which may free the current object.
        auto* next = static_cast<LinkObject*>(ListNext(&v->linkObjects, o));
        if (o->kind == kind && o->name == name && !o->removing) Remove(v, o, false);
        o = next;
    }
}

void CharViewDetachAllBut(CharView* v, int atOnce, uint32_t kind) {
    for (auto* o = static_cast<LinkObject*>(ListHead(&v->linkObjects)); o;) {
        auto* next = static_cast<LinkObject*>(ListNext(&v->linkObjects, o));
        if (kind == CV_LINK_ALL || o->kind != kind) Remove(v, o, atOnce != 0);
        o = next;
    }
}

// Objects of the same kind and name that are not fading stay. An aura switched off and on again
// during its fade thus keeps its new object when the old one's event fires.
void CharViewDetachFaded(CharView* v, uint32_t kind, uint32_t name) {
    for (auto* o = static_cast<LinkObject*>(ListHead(&v->linkObjects)); o;) {
        auto* next = static_cast<LinkObject*>(ListNext(&v->linkObjects, o));
        if (o->kind == kind && o->name == name && o->removing) FreeObject(v, o);
        o = next;
    }
}

// ---------------------------------------------------------------- effects

PendingGhost* PendingGhostCreate(CharView* owner, uint32_t fileId, uint32_t sequenceId, float time,
                                 uint32_t placement) {
    // File ids come from the effect tables: a request without one is dropped.
    if (fileId == 0) {
        // The owner may still be null here, since this comes before the assertion.
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: effect request of agent %u without a model file dropped",
                owner ? owner->agentId : 0);
        return nullptr;
    }
    ASSERT(owner != nullptr);
    void* mem = PoolAlloc(&g_ln.requests, sizeof(PendingGhost), "IAgentView::PendingGhost");
    auto* r = new (mem) PendingGhost{};
    ListLinkReset(&r->link, PendingOffset());
    r->owner = owner;
    r->fileId = fileId;
    FileNameFromId(fileId, r->fileName);
    r->sequenceId = sequenceId;
    r->time = time;
    r->placement = placement;
    // Only a default; callers that place the effect in the world overwrite it before the start.
    r->position = owner->position;
    // The request is on no list yet and belongs to the caller until PendingGhostStart takes it.
    return r;
}

// Takes over the request, which may be freed before this returns, so all fields must be set
// beforehand and the pointer not used afterwards. Null is accepted.
void PendingGhostStart(PendingGhost* r) {
    if (!r) return;
    if (!ModelPreload(r->fileName)) {
        ListInsert(Waiting(), r, LIST_BEFORE, nullptr);
        return;
    }
    Realise(r);
    FreeRequest(r);
}

// Starts every waiting request whose file is now loaded. One slow file does not hold up the
// requests behind it.
void PendingGhostUpdate() {
    List* w = Waiting();
    for (auto* r = static_cast<PendingGhost*>(ListHead(w)); r;) {
        auto* next = static_cast<PendingGhost*>(ListNext(w, r));
        if (ModelPreload(r->fileName)) {
            Realise(r);
            FreeRequest(r);
        }
        r = next;
    }
}

// A null owner or a file id of 0 matches everything.
uint32_t PendingGhostCount(const CharView* owner, uint32_t fileId) {
    List* w = Waiting();
    uint32_t n = 0;
    for (auto* r = static_cast<PendingGhost*>(ListHead(w)); r; r = static_cast<PendingGhost*>(ListNext(w, r)))
        n += (!owner || r->owner == owner) && (!fileId || r->fileId == fileId);
    return n;
}

const PendingGhost* PendingGhostFind(const CharView* owner, uint32_t fileId) {
    List* w = Waiting();
    for (auto* r = static_cast<PendingGhost*>(ListHead(w)); r; r = static_cast<PendingGhost*>(ListNext(w, r)))
        if (r->owner == owner && r->fileId == fileId) return r;
    return nullptr;
}

// Requests keep a plain pointer to their owner, and Realise reads through it, so this has to
// happen before the view is destroyed.
void PendingGhostDropOwner(CharView* owner) {
    List* w = Waiting();
    for (auto* r = static_cast<PendingGhost*>(ListHead(w)); r;) {
        auto* next = static_cast<PendingGhost*>(ListNext(w, r));
        if (r->owner == owner) FreeRequest(r);
        r = next;
    }
}

void CharViewShowEffect(CharView* v, uint32_t fileId, uint32_t parameter) {
    PendingGhost* r = PendingGhostCreate(v, fileId, 0, 0.0f, PG_PLACE_LINK);
    if (!r) return;
    // Flag 8 marks effects of the controlled character; Realise adds 2 in either case.
    r->modelFlags = IsControlled(v) ? 8 : 0;
    // The parameter of a skill effect comes from the server: a water flag
    // beside the chest flag would be a combination no ghost may have.
    r->ghostFlags = parameter & (AV_GHOST_CHEST | AV_GHOST_FLAGS10);
    PendingGhostStart(r);
}

void CharViewShowEffectSeq(CharView* v, uint32_t fileId, uint32_t targetAgent, uint32_t sequenceId, float time,
                           uint32_t ghostFlags) {
    // Placement 0 rules out both linking and a world position, so this becomes a ghost on the
    // owner's agent.
    PendingGhost* r = PendingGhostCreate(v, fileId, sequenceId, time, 0);
    if (!r) return;
    r->modelFlags = IsControlled(v) ? 10 : 2;
    r->targetAgent = targetAgent;
    r->ghostFlags = ghostFlags;
    PendingGhostStart(r);
}

// The variant in words[2] is used only when it is switched on and not 0; otherwise words[1] is
// returned, which may itself be 0.
uint32_t CharViewEffectFile(uint32_t effect) {
    const ConstEffectDef* e = ConstEffectGet(effect);
    return MsCliUseTerritoryVariant() && e->words[2] ? e->words[2] : e->words[1];
}

void CharViewShowGroundEffect(CharView* v, uint32_t effect, const Vec3& point, uint32_t time, uint32_t flags) {
    const uint32_t file = CharViewEffectFile(effect);
    if (!file) return;  // an effect without a model shows nothing
    IAgentView::PendingGhost* r = PendingGhostCreate(v, file, 0, float(time), PG_PLACE_WORLD);
    if (!r) return;
    r->position = point;
    // The flags come with a server message: a ghost may not both sit at
    // chest height and float on the water.
    if ((flags & (AV_GHOST_CHEST | AV_GHOST_WATER)) == (AV_GHOST_CHEST | AV_GHOST_WATER)) flags &= ~AV_GHOST_CHEST;
    r->ghostFlags = flags & 0xFF;
    PendingGhostStart(r);
}

// Auras are link objects of kind 1 named by the aura id. Switching one off goes through the normal
// detach, so its models may finish first.
void CharViewAttachAura(CharView* v, uint32_t aura, uint32_t on) {
    if (!on) {
        CharViewDetach(v, 1, aura);
        return;
    }
    if (const uint32_t file = ConstAuraGet(aura)->words[1]) CharViewAttach(v, 1, aura, file, v->Radius() / 14.0f, 0);
}

void CharViewShowBlood(CharView* target, CharView* attacker, uint32_t fileId) {
    PendingGhost* r = PendingGhostCreate(target, fileId, 0, 0.0f, PG_PLACE_WORLD);
    if (!r) return;
    // The direction used without an attacker, or when both stand on the same spot and no direction
    // can be computed.
    Vec2 d{1, 0};
    if (attacker) {
        const float dx = attacker->position.x - target->position.x, dy = attacker->position.y - target->position.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.0f && std::isfinite(len)) d = {dx / len, dy / len};
    }
    // The point lies half a radius from the target's centre. With the target at (100, 100), radius
    // 20 and the attacker at (100, 200), the direction is (0, 1) and the point (100, 110).
    const float half = 0.5f * target->Radius();
    r->position = {target->position.x + d.x * half, target->position.y + d.y * half,
                   target->position.z - 0.45f * target->Height()};
    if (IsControlled(target) || (attacker && IsControlled(attacker))) r->ghostFlags = AV_GHOST_FLAGS10;
    PendingGhostStart(r);
}

// ---------------------------------------------------------------- indexes

void ProfessionEffectAdd(uint32_t agent, AvGhost* ghost) {
    // The vector stays sorted by agent so that it can be searched by halves. An agent has at most
    // one entry; a second add replaces the ghost pointer.
    auto& e = g_ln.professionEffects;
    auto it = std::lower_bound(e.begin(), e.end(), agent, [](auto& p, uint32_t a) { return p.first < a; });
    if (it != e.end() && it->first == agent)
        it->second = ghost;
    else
        e.insert(it, {agent, ghost});
}

AvGhost* ProfessionEffectFind(uint32_t agent) {
    auto& e = g_ln.professionEffects;
    auto it = std::lower_bound(e.begin(), e.end(), agent, [](auto& p, uint32_t a) { return p.first < a; });
    return it != e.end() && it->first == agent ? it->second : nullptr;
}

void ProfessionEffectRemove(uint32_t agent) {
    auto& e = g_ln.professionEffects;
    auto it = std::lower_bound(e.begin(), e.end(), agent, [](auto& p, uint32_t a) { return p.first < a; });
    if (it == e.end() || it->first != agent) return;
    // Copied out before erase destroys the entry. The ghost is released last, when the index no
    // longer names it.
    AvGhost* g = it->second;
    e.erase(it);
    if (g) AvGhostRelease(g);
}

// Only forgets the entries; unlike ProfessionEffectRemove it releases no ghost.
void ProfessionEffectClear() { g_ln.professionEffects.clear(); }

void CarriedItemAdd(uint32_t itemAgent, uint32_t characterAgent) { g_ln.carried.push_back({itemAgent, characterAgent}); }

void CarriedItemsDrop(uint32_t characterAgent) {
    auto& c = g_ln.carried;
    for (size_t i = 0; i < c.size();) {
        if (c[i].second == characterAgent) {
            const uint32_t item = c[i].first;
            // The last entry fills the gap and i stays, so the moved entry is checked as well.
            // Dropping character 1 from {7,1}, {8,2}, {9,1} releases item 7, then 9, and leaves
            // {8,2}.
            c[i] = c.back();
            c.pop_back();
            ItemViewAppearFromSource(item);
        } else {
            ++i;
        }
    }
}

uint32_t CarriedItemsCount() { return uint32_t(g_ln.carried.size()); }

// ---------------------------------------------------------------- profession looks

void CharViewShowEmoteProp(CharView* v) {
    if (v->transformId || (v->viewFlags & CVF_EMOTE_PROP)) return;
    // Indexed by profession, 0 to 10; a higher number takes the same file as entry 0.
    static const uint32_t kProp[11] = {144780, 144781, 144782, 144780, 144779, 144776,
                                       175338, 175337, 175343, 275022, 275021};
    const uint32_t p = CharViewGetProfession(v, 0);
    CharViewAttach(v, 5, 0, p <= 10 ? kProp[p] : 144780, 1.0f, CV_ATTACH_UNIQUE | CV_ATTACH_NO_WAIT);
    v->viewFlags |= CVF_EMOTE_PROP;
}

// Only for professions 9 and 10. It shares CVF_EMOTE_PROP with CharViewShowEmoteProp, so a
// character shows one or the other, and each at most once while the flag is set.
void CharViewShowProfessionAura(CharView* v) {
    const uint32_t p = CharViewGetProfession(v, 0);
    if ((p != 9 && p != 10) || v->transformId || (v->viewFlags & CVF_EMOTE_PROP)) return;
    CharViewAttach(v, 1, 0, p == 9 ? 272500 : 272495, 1.0f, 0);
    v->viewFlags |= CVF_EMOTE_PROP;
}

void CharViewShowProfessionEffect(CharView* v) {
    const uint32_t p = CharViewGetProfession(v, 0);
    if ((p != 7 && p != 8) || v->transformId || (v->viewFlags & CVF_GHOST_INDEXED)) return;
    const bool sex = (v->viewFlags & CVF_SEX_FIELD) != 0;
    const uint32_t file = p == 7 ? (sex ? 193192 : 193187) : (sex ? 193194 : 193193);
    // Created directly, without a pending request. The index keeps the ghost until
    // ProfessionEffectRemove, and the flag set below tells CharViewLinksRelease that there is one.
    AvGhost* g = AvGhostCreate(NameOf(file).c_str(), 0x43394F1D, AV_GHOST_FOREVER, v->position, 0);
    if (!g) return;
    AvGhostSetFacing(g, v->facingDir);
    ProfessionEffectAdd(v->agentId, g);
    v->viewFlags |= CVF_GHOST_INDEXED;
}

// ---------------------------------------------------------------- life

void CharViewLinksRelease(CharView* v) {
    // A list whose link offset was never set cannot be walked. Removal is at once because no fade
    // may outlast the view.
    if (v->linkObjects.offset != LIST_OFFSET_UNSET) CharViewDetachAllBut(v, 1, CV_LINK_ALL);
    PendingGhostDropOwner(v);
    if (v->viewFlags & CVF_GHOST_INDEXED) ProfessionEffectRemove(v->agentId);
    v->viewFlags &= ~CVF_GHOST_INDEXED;
}

void CharViewLinkShutdown() {
    // The requests live in the pool destroyed below, so they are freed first. The link objects are
    // not walked here; their views release them.
    List* w = Waiting();
    while (auto* r = static_cast<PendingGhost*>(ListHead(w))) FreeRequest(r);
    g_ln.professionEffects.clear();
    g_ln.carried.clear();
    PoolDestroy(&g_ln.links);
    PoolDestroy(&g_ln.requests);
    // Fresh pools let the module be used again after a shutdown.
    g_ln.links = Pool{};
    g_ln.requests = Pool{};
}
