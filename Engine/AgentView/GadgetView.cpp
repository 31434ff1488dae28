/*
 * Makes the visible form of gadget agents, plays their open, close and launch sequences, tints
 * their models and fires projectiles from them. Work tied to a moment of an animation goes through
 * triggers: a facade call plays a sequence and adds a trigger at the time of its event 1, and
 * HandleEvent does the rest. A launch trigger starts the projectile and adds an arrival trigger,
 * which releases the missile's hit. Queued actions hang on these triggers and carry the arguments.
 * The list g_releases is shared by all gadgets; one gadget's items leave it when it opens or is
 * destroyed.
 */
#include "Engine/AgentView/GadgetView.h"

#include <bit>
#include <cmath>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderCpsItem.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;

namespace {

// {item agent, gadget agent}: items waiting for the gadget's open moment.
std::vector<std::pair<uint32_t, uint32_t>> g_releases;

GadgetView* Gadget(uint32_t agent) { return static_cast<GadgetView*>(AvGadgetViewGet(agent)); }

// The gadget view an operation of the gadget client needs; none (and a
// logged line naming the operation) when the agent has no gadget view.
GadgetView* Required(uint32_t agent, const char* operation) {
    GadgetView* v = Gadget(agent);
    if (!v) LogMsgA(LOG_LEVEL_ERROR, "Agent views: %s of agent %u refused: no gadget view", operation, agent);
    return v;
}

// The time of event 1 of a sequence of the model; 0 when it has none
// (the second result tells which).
float EventOneTime(HModel model, int32_t index, bool* found) {
    *found = false;
    // AvSeqPick's -1 for "no such sequence" ends here too, so callers can pass its result on
    // unchecked.
    if (!model || index < 0 || uint32_t(index) >= ModelGetSequenceIds(model, nullptr, 0)) return 0.0f;
    const float t = AvSeqEventTime(model, index, 1);
    // A time that is not finite counts as no event 1, and *found stays false.
    if (!std::isfinite(t)) return 0.0f;
    *found = true;
    return t;
}

// Sees only the triggers linked into this view's own list, which is why the launch and arrival
// triggers are inserted there after they are made.
CTrigger* FirstTrigger(GadgetView* v, uint32_t kind) {
    for (auto* t = static_cast<CTrigger*>(ListHead(&v->triggers)); t;
         t = static_cast<CTrigger*>(ListNext(&v->triggers, t)))
        if (t->type == kind) return t;
    return nullptr;
}

ActionChar* FirstAttached(CTrigger* t) { return static_cast<ActionChar*>(ListHead(CharViewEventActions(t))); }

// A queued action waits for the first pending trigger of its kind, or for
// one of its own due at the next trigger update.
void Queue(GadgetView* v, uint32_t triggerKind, uint32_t actionKind, std::initializer_list<uint32_t> args) {
    // An action queued while its launch or flight is under way joins that trigger. Otherwise a
    // trigger of time 0 is made, so the action is not left without one.
    CTrigger* t = FirstTrigger(v, triggerKind);
    if (!t) t = AvTriggerAddForAgent(triggerKind, v->agentId, 0.0f, 0, 0);
    ActionChar* a = AvActionNew();
    a->kind = actionKind;
    a->agentId = v->agentId;
    a->time = float(AvTriggerClock());
    uint32_t i = 0;
    // The order of the words is a contract with the reader of the action. A launch has p[0] the
    // caller's word, p[1] the flight time, p[2] the effect, p[3] and p[4] the target's x and y,
    // p[5] its plane; an impact has only p[0], the missile. Floats travel as their bits, so 1.5 is
    // stored as 0x3FC00000 and must be read back with bit_cast.
    for (uint32_t w : args) a->p[i++] = w;
    // The action sits in two lists at once: the view's, through which Refresh finds and frees it,
    // and the trigger's, through which HandleEvent finds it.
    ListInsert(&v->actions, a, LIST_BEFORE, nullptr);
    ListInsert(CharViewEventActions(t), a, LIST_BEFORE, nullptr);
}

void Launch(GadgetView* v, ActionChar* a) {
    const float flight = std::bit_cast<float>(a->p[1]);
    const uint32_t file = ConstEffectGet(a->p[2])->words[1];
    // An effect without a file shows no projectile, but the arrival below is still timed, so a
    // queued impact keeps its moment.
    if (file) {
        char16_t name[4];
        FileNameFromId(file, name);
        Vec3 start;
        AgentViewGetPoint(v, GV_POINT_LAUNCH, &start);
        const float tx = std::bit_cast<float>(a->p[3]), ty = std::bit_cast<float>(a->p[4]);
        // The action carries no height for the target; it is looked up from the map at the
        // target's x, y and plane.
        const Vec3 target{tx, ty, MapGetAltitude(PathPoint{tx, ty, a->p[5], 0}, 5.0f)};
        AvProjectileLaunch(name, start, target, flight, 0);
    }
    // Linked into the view's list so that an impact queued during the flight finds it and waits
    // for the landing.
    CTrigger* arrival = AvTriggerAddForAgent(GV_EVENT_ARRIVAL, v->agentId, flight, 0, 0);
    ListInsert(&v->triggers, arrival, LIST_BEFORE, nullptr);
    AvActionFree(a);
}

// Items held back by the gadget come out now.
void ReleaseItems(uint32_t gadget) {
    std::vector<uint32_t> items;
    // The index stays put after an erase, because the next pair has moved into its place. The
    // items are gathered first and shown only after the scan, so no item view code runs while
    // g_releases is being walked.
    for (size_t i = 0; i < g_releases.size();) {
        if (g_releases[i].second == gadget) {
            items.push_back(g_releases[i].first);
            g_releases.erase(g_releases.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    for (uint32_t item : items) ItemViewAppearFromSource(item);
}

// The texture slot a tint goes to: blit slot 2, else 1; -1 without either.
int TintSlot(HModel model) {
    // The texture is fetched only to see whether the slot has one, so its handle is closed again
    // at once. A model with both slots is tinted in slot 2 alone.
    if (!model) return -1;
    for (uint32_t slot : {2u, 1u}) {
        HandleRecord* instance = nullptr;
        ModelGetTexture(model, slot, &instance, nullptr);
        if (instance) {
            HandleClose(instance);
            return int(slot);
        }
    }
    return -1;
}

void ApplyColour(GadgetView* v, uint32_t colour) {
    const int slot = TintSlot(v->model);
    if (slot < 0) return;
    // The reset comes first so that tints do not add up: colour 3 followed by colour 5 shows 5
    // alone. It is also how colour 0 removes a tint, and the texture is fetched only after it.
    ModelResetTexture(v->model, uint32_t(slot));
    if (colour == 0) return;
    HandleRecord* instance = nullptr;
    ModelGetTexture(v->model, uint32_t(slot), &instance, nullptr);
    if (!instance) return;
    const ConstColorTint* t = ConstColorGetTeamTint(colour);
    GrTextureAdjustColors(instance, t->brightness, t->contrast, t->hue, t->saturation, t->value);
    HandleClose(instance);
}

}  // namespace

// The link offsets must be set before anything enters the lists, since both lists reach their
// records through a link inside the record. The kind must already be within the gadget client's
// table, which AvGadgetCreate checks, because the definition is used without a test. A kind
// without a model file leaves the view without a model, so the other methods test for one.
GadgetView::GadgetView(uint32_t agentId, uint32_t gadgetKind) : AgentView(agentId, AV_TYPE_GADGET) {
    ListSetLinkOffset(&actions, AvActionViewLinkOffset());
    ListSetLinkOffset(&triggers, AvTriggerOwnerLinkOffset());
    kind = gadgetKind;
    const GdCliKindDef* def = GdCliGetKind(gadgetKind);
    kindFlags = def->flags;
    flags &= ~(GVF_OPENED | GVF_CLEARED_AT_START);
    if (def->modelFile == 0) return;
    char16_t name[4];
    FileNameFromId(def->modelFile, name);
    HModel m = ModelCreate(name, position, 2);
    AgentViewSetModel(this, m);
    ModelSetRenderGroup(m, 3);
    ModelClose(m);
    // The table holds percent: 150 becomes a scale of 1.5, and 100 needs no call.
    if (def->scalePercent != 100) AgentViewSetScale(this, float(def->scalePercent) * 0.01f, 1);
    ModelPlaySequenceId(model, GV_SEQ_CLOSED, 7);  // a new gadget stands closed
}

GadgetView::~GadgetView() {
    ListUnlinkAll(&triggers);
    ListUnlinkAll(&actions);
    // Items still waiting for this gadget's moment would never appear: they
    // come out with the gadget's going.
    if (agentId != 0) ReleaseItems(agentId);
}

void GadgetView::GetMarker(uint32_t selected, AvMarkerInfo* out) {
    out->colour = selected == 1 ? 0xFF00FF00u : 0x6000FF00u;
    out->kind = 1;
}

void GadgetView::GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) {
    if (display) {
        // The second colour is the first with its top byte replaced: 0xFFFFFF00 becomes
        // 0xC0FFFF00.
        const uint32_t colour = 0xFFFFFF00u;
        *display = {{reinterpret_cast<uintptr_t>(GdCliGetName(agentId)), 0, colour, (colour & 0x00FFFFFFu) | 0xC0000000u,
                     0}};
    }
    if (selection) *selection = {};
}

void GadgetView::Refresh() {
    // The triggers pending now finish: those of kinds that fire on a flush
    // fire, the others go. What firing adds is not waited for.
    uint32_t n = ListCount(&triggers);
    // The count is taken before the loop. If a launch trigger fires here, the arrival it adds is
    // not fired in this loop but cancelled by the last one.
    while (n-- > 0) {
        auto* t = static_cast<CTrigger*>(ListHead(&triggers));
        // Firing a trigger can run code that takes others off the list, so the list may end before
        // the count does.
        if (!t) break;
        if (g_cvEventKinds[t->type].fireOnFlush)
            AvTriggerFireNow(t);
        else
            AvTriggerCancel(t);
    }
    while (auto* a = static_cast<ActionChar*>(ListHead(&actions))) AvActionFree(a);
    while (auto* t = static_cast<CTrigger*>(ListHead(&triggers))) AvTriggerCancel(t);
}

int GadgetView::Animate(int culled, float elapsed, void* drawList) {
    if (culled) return 0;
    // The fade is brought up to date before alpha is read, so a gadget that has just begun to fade
    // in is judged by its new alpha. Culled gadgets skip this as well as the drawing.
    AgentViewUpdateFade(this);
    if (alpha == 0 || !model) return 0;
    ModelDraw(model, static_cast<Array<HandleRecord*>*>(drawList), elapsed);
    flags |= AVF_DRAWN;
    return 1;
}

uint32_t GadgetView::Match(uint32_t query, float* penalty) {
    if (penalty) *penalty = 0.0f;
    // Either of the two kind bits is enough: kind flags 0x2 or 0x4 match, 0x1 alone does not. A
    // disabled gadget is not found at all.
    return (query & AV_TYPE_GADGET) && (kindFlags & 0x6) && !(flags & GVF_DISABLED) ? 1 : 0;
}

void GadgetView::HandleEvent(CTrigger* t) {
    switch (t->type) {
    case GV_EVENT_OPEN:
        // Only a trigger carrying the open sequence's key lets the items out.
        if (t->data1 == GV_SEQ_OPEN) ReleaseItems(agentId);
        break;
    case GV_EVENT_LAUNCH:
        if (ActionChar* a = FirstAttached(t)) Launch(this, a);
        break;
    case GV_EVENT_ARRIVAL:
        if (ActionChar* a = FirstAttached(t)) {
            // The missile id is read out first, because the action is gone after AvActionFree.
            const uint32_t missile = a->p[0];
            AvActionFree(a);
            CharViewReleaseMissileHit(missile);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- the facade

void AvGadgetCreate(uint32_t agent, uint32_t kind) {
    // Both come with the server's messages: a second view for an agent is
    // refused (the first stays, unlike an item, which replaces), and so is
    // a kind outside the gadget client's table.
    if (agent == 0 || !AgIsAgentValid(agent)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: no gadget view for agent %u: no such agent", agent);
        return;
    }
    // A view of any type blocks the new one, not only a gadget view.
    if (AgentView* old = AvViewGet(agent)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: gadget view for agent %u refused: it has a view of type %u", agent,
                old->type);
        return;
    }
    // The constructor relies on this check when it reads the kind's definition.
    if (kind >= GdCliGetKindCount()) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: gadget view for agent %u refused: no gadget kind %u", agent, kind);
        return;
    }
    AvViewRegister(new GadgetView(agent, kind));
}

void AvGadgetDestroy(uint32_t agent) {
    if (GadgetView* v = Required(agent, "AvGadgetDestroy")) AvViewDestroy(v);
}

void AvGadgetOpen(uint32_t agent, uint32_t openFlags) {
    GadgetView* v = Required(agent, "AvGadgetOpen");
    if (!v) return;
    // The flags take parts away from the full value 7: flags 0 play with 7, 0x2 with 4, 0x8 with
    // 3, and 0xA with 0.
    const uint32_t play = ((openFlags & 0x8) ? 0 : 4) + ((openFlags & 0x2) ? 0 : 3);
    float t = 0.0f;
    const int32_t index = v->model ? AvSeqPick(v->model, GV_SEQ_OPEN, 0) : -1;
    if (index >= 0) {
        ModelPlaySequence(v->model, uint32_t(index), play);
        bool found;
        t = EventOneTime(v->model, index, &found);
    }
    // Added even without a model or an open sequence; the time is then 0, so held items still come
    // out.
    AvTriggerAddForAgent(GV_EVENT_OPEN, agent, t, GV_SEQ_OPEN, 0);
    v->flags |= GVF_OPENED;
}

void AvGadgetClose(uint32_t agent, uint32_t closeFlags) {
    GadgetView* v = Required(agent, "AvGadgetClose");
    if (!v) return;
    // As for opening, except that bit 0x4 takes the 3 away: flags 0x4 play with 4, while 0x2 has
    // no effect here and leaves 7.
    const uint32_t play = ((closeFlags & 0x8) ? 0 : 4) + ((closeFlags & 0x4) ? 0 : 3);
    if (v->model) {
        int32_t index = AvSeqPick(v->model, GV_SEQ_CLOSED, 0);
        // A model without a closed sequence falls back to what key 0 picks. Closing adds no
        // trigger, so items still held are not let out by it.
        if (index < 0) index = AvSeqPick(v->model, 0, 0);
        if (index >= 0) ModelPlaySequence(v->model, uint32_t(index), play);
    }
    v->flags &= ~GVF_OPENED;
}

void AvGadgetLaunch(uint32_t agent) {
    GadgetView* v = Gadget(agent);
    if (!v) return;
    int32_t index = v->model ? AvSeqPick(v->model, GV_SEQ_LAUNCH, 0) : -1;
    // Without a launch sequence the first one is played, and without an event 1 the time is 0.
    // Either way the launch trigger is added, so a queued projectile still leaves.
    if (index < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Gadget lacks launch animation");
        index = 0;
    }
    if (v->model) ModelPlaySequence(v->model, uint32_t(index), 4);
    bool found;
    const float t = EventOneTime(v->model, index, &found);
    if (!found) LogMsgA(LOG_LEVEL_ERROR, "Gadget launch animation lacks execute trigger");
    CTrigger* launch = AvTriggerAddForAgent(GV_EVENT_LAUNCH, agent, t, 0, 0);
    ListInsert(&v->triggers, launch, LIST_BEFORE, nullptr);
}

void AvGadgetQueueLaunch(uint32_t agent, const PathPoint& target, float flightTime, uint32_t effectId,
                         uint32_t word) {
    GadgetView* v = Gadget(agent);
    if (!v) return;
    Queue(v, GV_EVENT_LAUNCH, GV_ACT_LAUNCH,
          {word, std::bit_cast<uint32_t>(flightTime), effectId, std::bit_cast<uint32_t>(target.x),
           std::bit_cast<uint32_t>(target.y), target.plane});
}

void AvGadgetQueueImpact(uint32_t agent, uint32_t missileId, uint32_t soundClass) {
    GadgetView* v = Gadget(agent);
    if (!v) return;
    Queue(v, GV_EVENT_ARRIVAL, GV_ACT_IMPACT, {missileId});
    // The hit itself waits with a character view under the same missile id. The arrival event
    // releases it by that id, so both queue calls must be given the same one.
    if (CharView* spare = CharViewGetDefault()) CharViewQueueMissileHit(spare, missileId, soundClass);
}

void AvGadgetSetColour(uint32_t agent, uint32_t colourIndex) {
    GadgetView* v = Required(agent, "AvGadgetSetColour");
    if (!v) return;
    if (colourIndex > 7) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: colour %u of gadget %u refused: no such team tint", colourIndex, agent);
        return;
    }
    ApplyColour(v, colourIndex);
}

void AvGadgetSetTeam(uint32_t agent, uint32_t teamKey) {
    GadgetView* v = Required(agent, "AvGadgetSetTeam");
    if (!v) return;
    void* team = MsCliFindTeam(teamKey, 0);
    if (!team) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: team %u of gadget %u refused: no such match team", teamKey, agent);
        return;
    }
    uint32_t colour = MsCliTeamGetColor(team);
    // Unlike AvGadgetSetColour, a colour out of range does not end the call: colour 9 is logged
    // and handled as 0, so a cape can still be shown.
    if (colour > 7) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: team colour %u of gadget %u refused: no such team tint", colour, agent);
        colour = 0;
    }
    HandleRecord* instance = nullptr;
    if (v->model) ModelGetTexture(v->model, 2, &instance, nullptr);
    // The emblem goes only on slot 2. A model without that slot gets the plain team tint, which
    // ApplyColour can put on slot 1.
    if (!instance) {
        ApplyColour(v, colour);
        return;
    }
    HandleClose(instance);
    ModelResetTexture(v->model, 2);
    const MsCliTeamCape* cape = MsCliTeamGetCape(team);
    if (!cape) {
        ApplyColour(v, colour);
        return;
    }
    // Fetched anew because the handle taken before the reset was only a test and is already
    // closed.
    ModelGetTexture(v->model, 2, &instance, nullptr);
    CpsBlitEmblem(instance, 0, cape, colour);
    if (instance) HandleClose(instance);
}

void AvGadgetSetDisabled(uint32_t agent, int on) {
    GadgetView* v = Required(agent, "AvGadgetSetDisabled");
    if (!v) return;
    if (on) {
        v->flags |= GVF_DISABLED;
        // Match keeps a disabled gadget from being found again, but a selection already made has
        // to be cleared here. Enabling does not bring it back.
        AgentViewSetSelected(v, 0);
        AgentViewSetSecondary(v, 0);
    } else {
        v->flags &= ~GVF_DISABLED;
    }
}

uint32_t AvGadgetGetKindFlags(uint32_t agent) {
    GadgetView* v = Required(agent, "AvGadgetGetKindFlags");
    return v ? GdCliGetKind(v->kind)->flags : 0;
}

void GadgetViewHoldItem(uint32_t itemAgent, uint32_t gadgetAgent) {
    // The list grows in chunks of 32 pairs.
    if (g_releases.size() == g_releases.capacity()) g_releases.reserve(g_releases.size() + 32);
    g_releases.push_back({itemAgent, gadgetAgent});
}

uint32_t GadgetViewHeldItems() { return uint32_t(g_releases.size()); }

// Swapping with an empty vector gives the memory back, which clear() would not do. Items still
// listed are dropped without being shown.
void AvGadgetReleasesShutdown() { std::vector<std::pair<uint32_t, uint32_t>>().swap(g_releases); }

void GadgetViewInstallHooks(int on) {
    // Static, so the table outlives this call while the gadget client holds its address.
    static const GdCliViewHooks hooks{AvGadgetCreate, AvGadgetDestroy};
    GdCliSetViewHooks(on ? &hooks : nullptr);
}
