/*
 * Implements the view of one character, from its creation out of the client's records to its
 * removal. Update settles the action, sounds, fades and meters for a frame; Animate then advances
 * and draws the model and decides on the health bar. Match and Intersect answer targeting queries
 * from the same state. The view holds a pointer to the character's shared record and its own copy,
 * and what is shown comes from the copy. The default view, with agent id 0, has to be made first
 * because the bars' shared resources come with it.
 */
#include "Engine/AgentView/CharView.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

CharView* g_default = nullptr;

// The character client's record of a character id (word 4 its flag word,
// word 2 its appearance word); null while the server has not sent it. The
// ids come from the server, so an unknown one is not an error here.
const uint32_t* CharRecord(uint32_t characterId) {
    if (characterId == 0 || !PropGetSlot(CHARCLI_SLOT)) return nullptr;
    CharCliContext* c = CharCliGet();
    // The top four bits choose the table, 2 for NPCs and 3 for players; the rest, less the base,
    // is the index. The player test also compares with the base, so that the subtraction cannot
    // wrap.
    if (characterId >> 28 == 2) {
        if (CharCliNpcDef* d = c->npcs.Find(characterId - CHARCLI_NPC_ID_BASE)) return d->info;
    } else if (characterId >= CHARCLI_PLAYER_ID_BASE && characterId >> 28 == 3) {
        if (CharCliPlayerRecord* p = c->players.Find(characterId - CHARCLI_PLAYER_ID_BASE)) return p->info;
    }
    return nullptr;
}

bool IsPlayer(const CharView* v) { return v->playerNumber != 0; }

// Relation 1..6 and the query bit each needs (index 0 unused).
constexpr uint32_t kRelationBit[7] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80};
// Query bits that turn away a dead character, and in the next table a living one, by relation. For
// relation 3 they are 0x2000 and 0x100000. Together the tables fill the masks 0x1F800 and 0xFC0000
// that Match tests first.
constexpr uint32_t kDeadExclude[7] = {0, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000};
constexpr uint32_t kLiveExclude[7] = {0, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000};

bool RelationValid(uint8_t r) { return r >= 1 && r <= 6; }

// Selected, hovered or a candidate: the bar shows however healthy.
constexpr uint32_t kBarWide = AVF_HOVERED | AVF_SELECTED | AVF_SECONDARY;

// The lower of the meter's two values counts: 0.8 and 0.6 show as 0.6.
float ShownHealth(const CharView* v) { return std::fmin(v->charCopy.meters[1].valueA, v->charCopy.meters[1].valueB); }

}  // namespace

// An unknown id gives 0, which callers cannot tell from a record without flags.
uint32_t CharViewRecordFlags(uint32_t characterId) {
    const uint32_t* r = CharRecord(characterId);
    return r ? r[4] : 0;
}

CharView::CharView(const CharViewCreateInfo& info) : AgentView(info.agentId, AV_TYPE_CHAR) {
    ASSERT(info.type == AV_TYPE_CHAR);
    // Each list finds its links through an offset inside the element, so the offsets must be in
    // place before anything is added.
    ListSetLinkOffset(&actions, AvActionViewLinkOffset());
    ListSetLinkOffset(&inProgress, AvActionViewLinkOffset());
    ListSetLinkOffset(&releasedEffects, AvEffectCauseLinkOffset());
    ListSetLinkOffset(&effects, AvEffectViewLinkOffset());
    ListSetLinkOffset(&triggers, AvTriggerOwnerLinkOffset());
    CharViewLinkInit(this);
    characterId = info.characterId;
    relation = info.relation;
    playerNumber = info.playerNumber;
    charCopy.level = 255;
    // The default view stops here with working lists but no bar, model or record.
    if (agentId == 0) return;  // the default view
    CharBarCreate(&bar);
    if (playerNumber != 0 && playerNumber == MsCliGetPlayerNumber()) viewFlags |= CVF_LOCAL_PLAYER;
    CharViewBuildComposite(this);
    if (const uint32_t* r = CharRecord(characterId); r && CharCliAppearanceGetField(6, r[2]) == 1)
        viewFlags |= CVF_SEX_FIELD;
    charData = CharDataGet(agentId);
    if (charData) {
        // A level of 255 stands for not known yet. It is filled in before the record is copied
        // below, so that both hold it, and an answer of 255 or more is not stored, as it would not
        // fit or would read as unknown.
        if (charData->level == 255 && PropGetSlot(CHARCLI_SLOT)) {
            const uint32_t level = CharCliCharacterGetLevel(agentId);
            if (level < 255) charData->level = uint8_t(level);
        }
        charCopy = *charData;
    }
    castingSkill = 0;
    attackDamageType = 0;
    CharViewScheduleFidget(this);
    CharBarSetColour(&bar, CharViewNameColour(this));
    const uint32_t state = charCopy.stateFlags;
    if ((state & 0x4) && model) ModelEnableVariant(model, 3);
    if (state & AV_CHAR_STATE_DEAD) {
        viewFlags |= CVF_DEAD;
        CharViewSetLying(this);
    }
    // The 0x1000 pose goes before the idle animation, even for the dead; a dead character without
    // it keeps lying and gets no idle.
    if (state & 0x1000)
        CharViewShowPose(this);
    else if (!(state & AV_CHAR_STATE_DEAD))
        CharViewPlayIdle(this);
    CharViewRefreshPartyFlag(this);
}

CharView::~CharView() {
    CharViewReleaseSounds(this);
    CharViewReleaseShadow(this);
    CharViewLinksRelease(this);
    // Items the character held back come out with its view, dead or alive:
    // left waiting they would never be shown.
    if (agentId != 0) CarriedItemsDrop(agentId);
    // A party member's record is left alone when its view goes; other characters' records are
    // reset.
    if (!(viewFlags & CVF_PARTY) && agentId != 0) CharDataReset(agentId);
    CharViewFreeQueues(this);
    if (viewFlags & CVF_COMBAT) {
        viewFlags &= ~CVF_COMBAT;
        // The active count is lowered only for party members in combat, so whatever raises it must
        // keep to the same condition.
        if (viewFlags & CVF_PARTY) AvActiveCountLower();
    }
    AnimSetRelease(animSet);
    animSet = nullptr;
    AnimSetRelease(transformAnimSet);
    transformAnimSet = nullptr;
    ModelClose(composite);
    composite = nullptr;
    ModelClose(transformComposite);
    transformComposite = nullptr;
    CharViewReleaseComposite(this);
    CharBarDestroy(&bar);
}

void CharView::GetMarker(uint32_t selected, AvMarkerInfo* out) {
    // The name colour keeps its red, green and blue; alpha is 192 when the argument is exactly 1
    // and 96 for other values.
    const uint32_t colour = (CharViewNameColour(this) & 0x00FFFFFFu) | ((selected == 1 ? 192u : 96u) << 24);
    out->colour = colour;
    out->kind = (AvMapGetFlags() & 0x40000) && relation == 3 ? 0 : 1;
}

void CharView::GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) {
    const uint32_t colour = CharViewNameColour(this);
    // Words: name text (none until the names are built), 0, the name colour,
    // that colour at alpha 192, 0.
    if (display) *display = {{0, 0, colour, (colour & 0x00FFFFFFu) | 0xC0000000u, 0}};
    if (selection) *selection = {{0, 0, 0, 0, 0}};
}

// Effects and the queue run before the movement action is chosen, so what they change already
// counts in this frame. The emote clean-up comes after that choice, since it looks at the action
// now playing.
void CharView::Update(float elapsed) {
    AgentView::Update(elapsed);
    if (viewFlags & CVF_CONTROLLED) AvSetFocusPosition(position);
    CharViewCheckWater(this);
    CharViewApplyEffects(this);
    CharViewRunQueue(this);
    CharViewUpdateSounds(this);
    const int32_t move = CharViewMovementAction(this);
    // Without a movement action, idle starts only if the animation was still moving; other actions
    // are left to play out.
    if (move == CV_ACTION_NONE) {
        if (animState & ANIM_STATE_MOVING) {
            if (playerNumber != 0) CharViewScheduleFidget(this);
            CharViewPlayIdle(this);
            // The ripples change form when the character stops (asking for
            // the same form every frame would restart it every frame).
            CharViewWaterFollowMovement(this, 0);
        }
    } else if (move != currentAction &&
               (currentAction == CV_ACTION_NONE || g_animActions[move].priority >= g_animActions[currentAction].priority)) {
        // Reached only when the movement action differs from the current one and its priority is
        // at least as high, so a walk does not restart each frame and does not cut off a more
        // important action.
        CharViewPlayAction(this, move);
        CharViewWaterFollowMovement(this, 1);
    }
    if ((viewFlags & CVF_LOCAL_PLAYER) && !MsCliIsObserving()) AvFootprintMarkTrail(position);
    CharViewAdvanceFade(this, elapsed);
    // An emote's props and profession looks last only while an emote plays.
    if ((viewFlags & (CVF_EMOTE_PROP | CVF_GHOST_INDEXED)) && currentAction != 12 && currentAction != 13) {
        if (viewFlags & CVF_EMOTE_PROP) {
            CharViewDetach(this, 5, 0);
            CharViewDetach(this, 1, 0);
        }
        if (viewFlags & CVF_GHOST_INDEXED) ProfessionEffectRemove(agentId);
        viewFlags &= ~(CVF_EMOTE_PROP | CVF_GHOST_INDEXED);
    }
    if (viewFlags & CVF_DEAD) return;
    // The record (which the manager's step leaves to the view) and the copy
    // advance side by side: the copy shows its own values between the
    // effects that change it.
    if (charData)
        for (IAgentView::CMeter& m : charData->meters) CharDataMeterAdvance(&m, elapsed);
    for (IAgentView::CMeter& m : charCopy.meters) CharDataMeterAdvance(&m, elapsed);
    const float health = ShownHealth(this);
    // The same condition as in CharViewShowsBar: a healthy character that is not marked shows no
    // bar, so its geometry need not follow.
    if ((flags & kBarWide) || health < 1.0f) CharBarSetFraction(&bar, health);
}

void CharView::Refresh() { CharViewFlush(this); }

// The caller must set the distance beforehand, as it is passed into the test; it is overwritten
// only on a hit. A fully transparent character cannot be hit.
int CharView::Intersect(const Vec3& origin, const Vec3& dir, float* distance) {
    if (alpha == 0) return 0;
    const float h = Height();
    // Up is -z: a living character's cylinder spans 0.2 to 0.8 of its height
    // above the feet, a dead one's the feet to 0.2 of it.
    const bool dead = (viewFlags & CVF_DEAD) != 0;
    // For a height of 100 with the feet at z 0, a living character spans -80 to -20 and a dead one
    // -20 to 0.
    const float zLow = dead ? position.z - 0.2f * h : position.z - 0.8f * h;
    const float zHigh = dead ? position.z : position.z - 0.2f * h;
    AvCylinderRay r{Radius(), zLow, zHigh, dir, *distance};
    if (!AvIntersectCylinder({position.x, position.y}, origin, &r)) return 0;
    *distance = r.distance;
    return 1;
}

// Returns 1 when the model was handed to the draw list, and 0 when it was culled or there is no
// model.
int CharView::Animate(int culled, float elapsed, void* drawList) {
    AgentViewUpdateFade(this);
    // A time scale of 0 counts as 1 and does not freeze the model.
    float scaleUsed = timeScale == 0.0f ? 1.0f : timeScale;
    float effective = elapsed * scaleUsed;
    // Written as a negated range so that NaN, which fails both comparisons, is caught too.
    if (!(effective >= 0.0f && effective < 10000.0f)) {
        LogMsgA(LOG_LEVEL_ERROR, "scale=%g elapsed=%g", double(timeScale), double(elapsed));
        // The model clock only runs forward: a frame it cannot take is not
        // advanced at all.
        effective = 0.0f;
    }
    if (viewFlags & (CVF_RESTART_SEQ | CVF_RESCHEDULE_SEQ)) CharViewRestartSequence(this);
    if (!model) return 0;
    if (culled) {
        CharViewReleaseShadow(this);
        // A culled model still gets its time, with no draw list, so its animation is at the right
        // place when it comes back into view.
        ModelDraw(model, nullptr, effective);
        return 0;
    }
    int advanced = 0;
    CharViewUpdateShadow(this, 0, effective, &advanced);
    // The shadow update may already have advanced the model. It reports that through the flag, and
    // the draw then passes 0 so the frame's time is not counted twice.
    ModelDraw(model, static_cast<Array<HandleRecord*>*>(drawList), advanced ? 0.0f : effective);
    // Colours are applied at the first draw. CharViewSetTeamColourShown relies on this flag and
    // leaves a view not drawn yet to this step.
    if (!(flags & AVF_DRAWN)) {
        flags |= AVF_DRAWN;
        CharViewApplyColours(this);
    }
    if (CharViewShowsBar(this)) {
        const Vec3 anchor{position.x, position.y, position.z - Height()};  // up is -z
        CharBarDraw(&bar, anchor, flags, static_cast<Array<HandleRecord*>*>(drawList));
    }
    return 1;
}

bool CharViewShowsBar(const CharView* v) {
    if (v->viewFlags & (CVF_LOCAL_PLAYER | CVF_DEAD)) return false;
    if (AvMapGetInstanceType() == 0 || !AvViewsShown()) return false;  // not in outposts and towns
    const Vec3  c = AvGetCameraPosition();
    const float dx = v->position.x - c.x, dy = v->position.y - c.y, dz = v->position.z - c.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Only distances from 100 to 3000 show a bar: offsets of 60 and 80 with no height difference
    // give exactly 100 and pass. NaN fails.
    if (!(d >= 100.0f && d <= 3000.0f)) return false;
    return (v->flags & kBarWide) || ShownHealth(v) < 1.0f;
}

// Returns 1 if the character fits the query. The weight pointer may be null; it is left unwritten
// when record flag 0x10000 refuses the character at once.
uint32_t CharView::Match(uint32_t query, float* weight) {
    const uint32_t recordFlags = CharViewRecordFlags(characterId);
    if (recordFlags & 0x10000) return 0;
    // A forced match skips the type and relation tests, but the dead, living and controlled
    // exclusions below still apply to it.
    const bool forced = ((query & 0x100) && IsPlayer(this)) || ((query & 0x20) && (recordFlags & 0x10)) ||
                        ((query & 0x4) && (viewFlags & CVF_QUEST_MARKER));
    if (!forced) {
        if (weight) *weight = 0.0f;
        if (!(query & AV_TYPE_CHAR)) return 0;
        if (!RelationValid(relation) || !(query & kRelationBit[relation])) return 0;
    }
    if (weight) *weight = 0.0f;
    if (viewFlags & CVF_DEAD) {
        // A dead character can match only if its record carries flag 0x8, so one without a record
        // never does.
        if (!(recordFlags & 0x8)) return 0;
        if ((query & 0x1F800) && RelationValid(relation) && (query & kDeadExclude[relation])) return 0;
        if ((query & 0x20000) && (charCopy.stateFlags & 0x4)) return 0;
        if ((query & 0x4000000) && weight) *weight = 1.0f;
    } else if ((query & 0xFC0000) && RelationValid(relation) && (query & kLiveExclude[relation])) {
        return 0;
    }
    if ((query & 0x2000000) && (viewFlags & CVF_CONTROLLED)) return 0;
    if ((query & 0x8000000) && relation == 6 && weight) *weight = 1.0f;
    return 1;
}

// The trigger is destroyed once its delivery returns, so the handler must not keep the pointer.
void CharView::HandleEvent(IAgentView::CTrigger* trigger) { CharViewHandleTimedEvent(this, trigger); }

void CharViewCreateDefault() {
    ASSERT(g_default == nullptr);
    // Shared bar resources come first, because a bar created without the material stays without a
    // model for good.
    CharBarResourcesCreate();
    g_default = new CharView(CharViewCreateInfo{0, AV_TYPE_CHAR, 0, 0, 0});
}

CharView* CharViewGetDefault() { return g_default; }

// Refuses an id that is 0, not a valid agent or already has a view. The view is registered before
// the broadcast, so listeners can look it up by the agent id they receive.
CharView* CharViewCreate(const CharViewCreateInfo& info) {
    if (info.agentId == 0 || !AgIsAgentValid(info.agentId)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: no character view for agent %u: no such agent", info.agentId);
        return nullptr;
    }
    if (AvViewGet(info.agentId)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: agent %u already has a view", info.agentId);
        return nullptr;
    }
    auto* v = new CharView(info);
    AvViewRegister(v);
    FrameBroadcast(AV_MSG_CHAR_VIEW_MADE, info.agentId, 0);
    return v;
}

void CharViewDestroyAll() {
    CharBarResourcesFree();
    if (g_default) {
        g_default->Delete(1);
        g_default = nullptr;
    }
}

void CharViewSetControlled(AgentView* view, int on) {
    auto* v = dynamic_cast<CharView*>(view);
    if (!v) return;
    if (on) {
        v->viewFlags |= CVF_CONTROLLED;
        // Sets the focus at once, so that it does not wait for the next Update.
        AvSetFocusPosition(v->position);
    } else {
        v->viewFlags &= ~CVF_CONTROLLED;
    }
}

// The stored flag means off, hence the reversed set and clear. Colours are applied again only when
// it really changed.
void CharViewSetTeamColourShown(CharView* v, int on) {
    const uint32_t old = v->viewFlags;
    if (on)
        v->viewFlags &= ~CVF_TEAM_COLOUR_OFF;
    else
        v->viewFlags |= CVF_TEAM_COLOUR_OFF;
    if (old != v->viewFlags && (v->flags & AVF_DRAWN)) CharViewApplyColours(v);
}

// Both values are replaced together or neither is, so a refused message leaves the earlier timing
// in force.
void CharViewSetAttackTiming(CharView* v, float delay, float speed) {
    // The timing comes with the server's messages: a zero (or not finite)
    // value would make every later swing divide by it, so it is refused.
    if (!(delay != 0.0f && speed != 0.0f && std::isfinite(delay) && std::isfinite(speed))) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: attack timing %g x %g of agent %u refused", double(delay),
                double(speed), v->agentId);
        return;
    }
    v->attackDelay = delay;
    v->attackSpeed = speed;
}
