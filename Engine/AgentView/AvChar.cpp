/*
 * Calls that name a character by agent number are turned into work on that agent's character view,
 * or on its plain character record when no view exists. The view is looked up through AvCharFind;
 * getters then tend to read the view's own copy of the record, while setters hand the change to
 * the view, which may queue it. Where there is a fallback it goes straight to the CharData
 * functions; calls about looks and effects mostly have none and do nothing without a view, and
 * those going through Required demand one. Two pieces of state are shared between calls: the
 * pending cause, which the cause calls leave behind for effects queued later, and the test log
 * filled by FORWARD and NoteForward.
 */
#include "Engine/AgentView/AvChar.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>
#include <cstdio>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/CharViewQueue.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Path/PathPoint.h"
#include "Client/Const/ConstSkill.h"

using IAgentView::CCharData;
using IAgentView::CMeter;


// What the facade hands on to the views' queues, for tests: one line per
// call while recording ("CharViewQueueSwing 5 6 0": the name, the view's
// agent, the arguments; floats as %g, points as x y plane).
namespace {
// Off by default, so NoteForward returns before it builds any string and normal play pays for one
// test per call.
bool                     g_forwardRecording = false;
std::vector<std::string> g_forwards;

// A null view is written as agent 0 instead of being dereferenced.
std::string ForwardArg(const CharView* v) { return std::to_string(v ? v->agentId : 0); }
// The overloads cover the argument types that are forwarded now. A signed int32_t would be
// ambiguous between this one and the float one, so forwarding such a value needs a new overload or
// a cast.
std::string ForwardArg(uint32_t x) { return std::to_string(x); }
// %g keeps six significant digits, so 1.5 is logged as "1.5" and 1234567 as "1.23457e+06";
// expected lines in tests have to be written in that form.
std::string ForwardArg(float x) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(x));
    return b;
}
std::string ForwardArg(const PathPoint& p) { return ForwardArg(p.x) + " " + ForwardArg(p.y) + " " + ForwardArg(p.plane); }

// Joins the name and the arguments with single spaces, in call order, by a fold over ForwardArg.
// It only records; the real call is made by the FORWARD macro or by the caller.
template <class... A>
void NoteForward(const char* name, const A&... args) {
    if (!g_forwardRecording) return;
    std::string line = name;
    ((line += " " + ForwardArg(args)), ...);
    // The log holds at most 4096 lines. When it is full the oldest line is dropped before the new
    // one is added, so a long recording keeps its latest calls.
    if (g_forwards.size() >= 4096) g_forwards.erase(g_forwards.begin());
    g_forwards.push_back(std::move(line));
}
}  // namespace
// The comma operator notes the call first and then makes it, so the line is in the log before
// anything the call itself records, and the expression has the type and value of the real call.
// The arguments are expanded twice: pass nothing with a side effect, and expect Required(agent) to
// look the view up two times.
#define FORWARD(fn, ...) (NoteForward(#fn, __VA_ARGS__), fn(__VA_ARGS__))

// Clears the log when recording stops as well as when it starts, so the lines must be read before
// switching off.
void AvCharForwardRecord(bool on) {
    g_forwardRecording = on;
    g_forwards.clear();
}
// Hands out the live list, not a copy: later recorded calls change it, and a caller may empty it
// between steps.
std::vector<std::string>& AvCharForwardCalls() { return g_forwards; }

namespace {

// The pending cause of the queues: the agent and action kind that effects
// queued from now on wait for (agent 0: none).
AvCharCause g_cause{0, 0};

void SetCause(uint32_t agent, uint32_t kind) { g_cause = {agent, kind}; }
// Agent 0 alone means that nothing is waited for, so the old kind may stay in place;
// AvCharResetPendingCause zeroes both.
void ClearCause() { g_cause.agent = 0; }

// For calls that make no sense without a view. The callers use the result without testing it, so
// the agent must have a character view at that moment.
CharView* Required(uint32_t agent) {
    CharView* v = AvCharFind(agent);
    ASSERT(v != nullptr);
    return v;
}

// The client character state is asked only when its property slot is filled; otherwise the
// relation is 0. Answers above 6 also become 0, so 6 stays 6 and 7 turns into 0.
uint8_t RelationOf(uint32_t agent) {
    const uint32_t r = PropGetSlot(CHARCLI_SLOT) ? CharCliAgentGetRelation(agent) : 0;
    return uint8_t(r <= 6 ? r : 0);
}

// The selection code is told only after the view was really created; a refused creation ends here
// without a trace in it.
void Create(uint32_t agent, uint32_t characterId, uint32_t playerNumber) {
    if (!CharViewCreate({agent, AV_TYPE_CHAR, characterId, RelationOf(agent), playerNumber})) return;
    AvSelectOnCharacterView(agent);
}

// A meter as the views show it, from a view's copy of the record.
void MeterInfo(const CCharData& d, uint32_t meter, CharDataMeterInfo* out) {
    // The callers pass meter 1 for health and 0 for energy.
    const CMeter& m = d.meters[meter];
    // A dead character shows an empty meter that does not move, whatever the stored values are.
    // The maximum and the state flags are still handed out, and the fourth value is fixed at 1.
    if (d.stateFlags & AV_CHAR_STATE_DEAD) {
        *out = {0.0f, m.maximum, 0.0f, 1.0f, d.stateFlags};
        return;
    }
    *out = {std::clamp(std::min(m.valueA, m.valueB), 0.0f, 1.0f), m.maximum, m.rateB, std::max(m.valueA, 0.0f),
            d.stateFlags};
}

// Packs the guild into the low 16 bits, the primary profession into bits 16 to 23 and the
// secondary into bits 24 to 31. Guild 5 with professions 3 and 7 gives 0x07030005. SetIdentityOf
// is the exact inverse, so the two layouts must change together.
uint32_t IdentityOf(const CCharData& d) {
    return uint32_t(d.guildIndex) | uint32_t(d.primaryProfession) << 16 | uint32_t(d.secondaryProfession) << 24;
}
void SetIdentityOf(CCharData* d, uint32_t word) {
    d->guildIndex = uint16_t(word);
    d->primaryProfession = uint8_t(word >> 16);
    d->secondaryProfession = uint8_t(word >> 24);
}

// Both numbers must be non-zero before a swing may be queued. A refusal is logged with the two
// values, and the caller then drops the swing.
bool SwingTimingSet(const CharView* v, const char* what) {
    if (v->attackDelay != 0.0f && v->attackSpeed != 0.0f) return true;
    LogMsgA(LOG_LEVEL_ERROR, "Agent views: %s of agent %u refused: attack timing %g x %g", what, v->agentId,
            double(v->attackDelay), double(v->attackSpeed));
    return false;
}

// The action catalogue has actions 0..62; 63 stands for none.
bool SkillActionsKnown(const CharView* v, uint32_t skill, const char* what) {
    // The whole skill is refused if one entry of its weaponSequence is above 63, even when that
    // entry belongs to a weapon the character does not hold. 63 itself passes, as it is
    // ANIM_ACTION_NONE; 64 would lie beyond the 63 entries of g_animActions.
    const SkillDef* def = ConstSkillGet(skill);
    for (uint8_t action : def->weaponSequence)
        if (action > 63) {
            LogMsgA(LOG_LEVEL_ERROR, "Agent views: %s of agent %u refused: skill %u names action %u", what,
                    v->agentId, skill, uint32_t(action));
            return false;
        }
    return true;
}

}  // namespace

// Gives null both for an agent without a view and for one whose view is not a character, since
// dynamic_cast fails softly on pointers. Callers therefore need one null test for both cases.
CharView* AvCharFind(uint32_t agent) { return dynamic_cast<CharView*>(AvCharViewGet(agent)); }

// ---------------------------------------------------------------- creation
void AvCharCreateNpc(uint32_t agent, uint32_t characterId) { Create(agent, characterId, 0); }
void AvCharCreatePlayer(uint32_t agent, uint32_t characterId, uint32_t playerNumber) {
    Create(agent, characterId, playerNumber);
}
// The message goes out even if there was no view to destroy, so listeners must accept it for an
// agent they never saw. It is sent after the destruction, when the view can no longer be used.
void AvCharDestroy(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) AvViewDestroy(v);
    FrameBroadcast(AV_MSG_CHAR_VIEW_GONE, agent, 0);
}
// Works on the record alone; a view that exists keeps its own copy as far as this call goes.
void AvCharResetData(uint32_t agent) { CharDataReset(agent); }

// ---------------------------------------------------------------- queries
int AvCharExists(uint32_t agent) { return AvCharFind(agent) ? 1 : CharDataExists(agent); }
// The player number tells players from others: AvCharCreateNpc passes 0, so a player created with
// number 0 would be reported as no player.
int AvCharIsPlayer(uint32_t agent) {
    const CharView* v = AvCharFind(agent);
    return v && v->playerNumber != 0;
}
uint32_t AvCharGetPlayerNumber(uint32_t agent) {
    const CharView* v = AvCharFind(agent);
    return v ? v->playerNumber : 0;
}
uint32_t AvCharGetLevel(uint32_t agent) {
    const CharView* v = AvCharFind(agent);
    return v ? v->charCopy.level : CharDataGetLevel(agent);
}
// Index 0 is the primary and 1 the secondary profession. Both outputs are written on either path
// and must not be null.
void AvCharGetProfessions(uint32_t agent, uint32_t* primary, uint32_t* secondary) {
    if (CharView* v = AvCharFind(agent)) {
        *primary = CharViewGetProfession(v, 0);
        *secondary = CharViewGetProfession(v, 1);
        return;
    }
    *primary = CharDataGetProfession(agent, 0);
    *secondary = CharDataGetProfession(agent, 1);
}
uint32_t AvCharGetStateFlags(uint32_t agent) {
    const CharView* v = AvCharFind(agent);
    return v ? v->charCopy.stateFlags : CharDataGetStateFlags(agent);
}
// An agent without a view gets a code of its own instead of a relation, so callers must check for
// AV_CHAR_RELATION_NO_VIEW before using the result as one.
uint32_t AvCharGetRelation(uint32_t agent) {
    const CharView* v = AvCharFind(agent);
    return v ? uint32_t(v->relation) : uint32_t(AV_CHAR_RELATION_NO_VIEW);
}
// The view's copy comes first because changes to a viewed character are queued there, so the meter
// shown follows the view rather than the record.
void AvCharGetHealth(uint32_t agent, CharDataMeterInfo* out) {
    ASSERT(out != nullptr);
    if (const CharView* v = AvCharFind(agent)) return MeterInfo(v->charCopy, 1, out);
    CharDataGetMeter(agent, 1, out);
}
void AvCharGetEnergy(uint32_t agent, CharDataMeterInfo* out) {
    ASSERT(out != nullptr);
    if (const CharView* v = AvCharFind(agent)) return MeterInfo(v->charCopy, 0, out);
    CharDataGetMeter(agent, 0, out);
}
uint32_t AvCharGetTeamIndex(uint32_t agent) {
    const CharView* v = Required(agent);
    // Here the attached record wins over the view's copy, the other way round from the level and
    // state flag getters. The copy serves only while charData is null.
    return v->charData ? v->charData->teamIndex : v->charCopy.teamIndex;
}
uint32_t AvCharGetStatusCode(uint32_t agent) { return Required(agent)->effectMark; }
uint32_t* AvCharGetNameColour(uint32_t* out, uint32_t agent, uint32_t kind) {
    // Kind 0 asks for the party colours of teams, any other the team colours.
    *out = CharViewNameColourOf(Required(agent), kind != 0);
    return out;
}
int AvCharHasDefFlag10(uint32_t agent) {
    const CharView* v = AvCharFind(agent);
    return v && (CharViewRecordFlags(v->characterId) & 0x10) ? 1 : 0;
}
// Both outputs are cleared before the lookup, so a caller reads null rather than old values when
// there is no view.
void AvCharMakePortrait(uint32_t agent, HModel* model, HandleRecord** composite) {
    *model = nullptr;
    *composite = nullptr;
    if (CharView* v = AvCharFind(agent)) CharViewMakePortrait(v, model, composite);
}
// With instance type 0 nothing is refreshed and the result is 0, which is also the result for an
// agent without a view.
int AvCharRefreshPartyFlag(uint32_t agent) {
    if (AvMapGetInstanceType() == 0) return 0;
    CharView* v = AvCharFind(agent);
    return v ? CharViewRefreshPartyFlag(v) : 0;
}
void AvCharRefreshAllPartyFlags() {
    if (AvMapGetInstanceType() == 0) return;
    Array<uint32_t> agents{64};
    AvFindAgents(AV_TYPE_CHAR, &agents);
    // The list holds agent numbers, not views, so each one is looked up again and skipped if it
    // gives no character view.
    for (uint32_t i = 0; i < agents.count; ++i)
        if (CharView* v = AvCharFind(agents.data[i])) CharViewRefreshPartyFlag(v);
    // The list is released by hand, so an early exit added after it is filled has to release it
    // too.
    ArrayDestroy(&agents);
}

// ---------------------------------------------------------------- setters
void AvCharSetLevel(uint32_t agent, uint32_t level) {
    if (CharView* v = AvCharFind(agent)) return FORWARD(CharViewSetLevel, v, level);
    CharDataSetLevel(agent, level);
}
// The view's copy and the record both take the new values before the composite is rebuilt; keep
// the rebuild last. Each profession is cut to 8 bits in the copy, so 256 would be stored as 0.
void CharViewSetProfessions(CharView* v, uint32_t primary, uint32_t secondary) {
    v->charCopy.primaryProfession = uint8_t(primary);
    v->charCopy.secondaryProfession = uint8_t(secondary);
    // The record's setter makes the broadcast the pending form makes.
    CharDataSetProfessions(v->agentId, primary, secondary);
    CharViewBuildComposite(v);
}
void AvCharSetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewSetProfessions(v, primary, secondary);
    CharDataSetProfessions(agent, primary, secondary);
}
void AvCharSetIdentity(uint32_t agent, uint32_t word) {
    CharView* v = AvCharFind(agent);
    if (!v) {
        // Without a view there is no composite to rebuild, and an agent without a record is
        // skipped silently.
        if (CCharData* d = CharDataGet(agent)) SetIdentityOf(d, word);
        return;
    }
    // The word is compared with the attached record if there is one, else with the copy. An equal
    // word returns before the rebuild, so repeated messages cost little. With no record, d is the
    // copy itself and the second write below merely repeats the first.
    CCharData* d = v->charData ? v->charData : &v->charCopy;
    if (IdentityOf(*d) == word) return;
    SetIdentityOf(d, word);
    SetIdentityOf(&v->charCopy, word);
    CharViewBuildComposite(v);
}
// Unlike AvCharSetIdentity, this rebuilds the composite even when the guild is unchanged, and it
// does nothing for an agent without a view. The guild is cut to 16 bits.
void AvCharSetGuild(uint32_t agent, uint32_t guild) {
    CharView* v = AvCharFind(agent);
    if (!v) return;
    v->charCopy.guildIndex = uint16_t(guild);
    if (v->charData) v->charData->guildIndex = uint16_t(guild);
    CharViewBuildComposite(v);
}
void AvCharSetTeam(uint32_t agent, uint32_t team) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewSetTeam(v, team);
    CharDataSetTeam(agent, team);
}
void AvCharSetPose(uint32_t agent, uint32_t pose) {
    ASSERT(agent != 0);
    // No early return here: the pose is written to the view's copy and to the record at once, with
    // no queue between them.
    if (CharView* v = AvCharFind(agent)) v->charCopy.poseIndex = uint8_t(pose);
    CharDataSetPose(agent, pose);
}
void AvCharSetStateFlags(uint32_t agent, uint32_t flags) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewSetStateFlags(v, flags);
    CharDataSetStateFlags(agent, flags);
}
void AvCharUpdateStateFlags(uint32_t agent, uint32_t flags) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewUpdateStateFlags(v, flags);
    CharDataUpdateStateFlags(agent, flags);
}
// With a view the change is queued together with its source and skill. Without one the record
// changes immediately, and source and skill are dropped because the record's function has no place
// for them.
void AvCharChangeHealth(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewQueueHealthChange(v, source, delta, skill, flags);
    CharDataChangeHealth(agent, delta, flags);
}
void AvCharChangeMeter(uint32_t agent, uint32_t source, uint32_t meter, float delta, uint32_t skill,
                       uint32_t flags) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewQueueMeterChange(v, source, meter, delta, skill, flags);
    CharDataChangeMeter(agent, meter, delta, flags);
}
void AvCharChangeEnergy(uint32_t agent, uint32_t meter, float delta) {
    // Energy is meter 0, the same index AvCharGetEnergy reads. The number is only checked and
    // never passed on.
    ASSERT(meter == 0);
    if (CharView* v = AvCharFind(agent)) return CharViewQueueEnergyChange(v, delta);
    CharDataChangeEnergy(agent, delta);
}
void AvCharSetMeterA(uint32_t agent, uint32_t meter, float value, float rate) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewQueueMeterA(v, meter, value, rate);
    CharDataSetMeterA(agent, meter, value, rate);
}
void AvCharSetMeterB(uint32_t agent, uint32_t meter, float value) {
    ASSERT(agent != 0);
    // Protects the index into the copy's meters, which is used directly two lines below; 0 is
    // energy and 1 health.
    ASSERT(meter < 2);
    if (CharView* v = AvCharFind(agent)) v->charCopy.meters[meter].valueB = value;
    CharDataSetMeterB(agent, meter, value);
}
void AvCharSetMeterMax(uint32_t agent, uint32_t meter, uint32_t maximum) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewQueueMeterMax(v, meter, maximum);
    CharDataSetMeterMax(agent, meter, maximum);
}
void AvCharSetMeterRate(uint32_t agent, uint32_t meter, float rate) {
    ASSERT(agent != 0);
    if (CharView* v = AvCharFind(agent)) return CharViewQueueMeterRate(v, meter, rate);
    CharDataSetMeterRate(agent, meter, rate);
}
// Needs a view. AvCharQueueSwing and AvCharQueueSkillSwing refuse to work while the view's
// attackDelay or attackSpeed is 0, so the timing has to be in place before the first swing.
void AvCharSetAttackTiming(uint32_t agent, float delay, float speedFactor) {
    CharViewSetAttackTiming(Required(agent), delay, speedFactor);
}
void AvCharSetTeamColourShown(uint32_t agent, uint32_t on) {
    if (CharView* v = AvCharFind(agent)) CharViewSetTeamColourShown(v, on != 0);
}
void AvCharSetGlow(uint32_t agent, uint32_t value) {
    if (CharView* v = AvCharFind(agent)) CharViewSetGlow(v, value);
}
int AvCharFade(uint32_t agent, uint32_t durationMs, float targetAlpha) {
    CharView* v = AvCharFind(agent);
    // The two values change places on the way: this call takes the duration first, CharViewFade
    // takes the alpha first.
    return v ? CharViewFade(v, targetAlpha, durationMs) : 0;
}
void AvCharTransform(uint32_t agent, uint32_t characterId) { CharViewTransform(Required(agent), characterId); }
void AvCharUntransform(uint32_t agent) { CharViewUntransform(Required(agent)); }
void AvCharShowQuestMarker(uint32_t agent, uint32_t marker) {
    if (CharView* v = AvCharFind(agent)) CharViewShowQuestMarker(v, marker);
}
void AvCharHideQuestMarker(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) CharViewHideQuestMarker(v);
}
void AvCharSetMark(uint32_t agent, uint32_t value) {
    if (CharView* v = AvCharFind(agent)) FORWARD(CharViewSetMark, v, value);
}

// ---------------------------------------------------------------- actions and effects
AvCharCause AvCharGetPendingCause() { return g_cause; }
void        AvCharResetPendingCause() { g_cause = {0, 0}; }

// Defines one call per cause. AV_CHAR_CAUSE_OP(QueueSkillCause, 17) makes AvCharQueueSkillCause,
// which runs CharViewQueueSkillCause and then leaves {agent, 17} pending. The cause is set after
// the queue call, so it applies to what is queued next and not to that entry. An agent without a
// view leaves the earlier cause standing.
#define AV_CHAR_CAUSE_OP(name, kind)                  \
    void AvChar##name(uint32_t agent) {               \
        CharView* v = AvCharFind(agent);              \
        if (!v) return;                               \
        NoteForward("CharView" #name, v);             \
        CharView##name(v);                            \
        SetCause(agent, kind);                        \
    }
AV_CHAR_CAUSE_OP(QueueStrikeCause, 0)
AV_CHAR_CAUSE_OP(QueueReleaseCause, 1)
AV_CHAR_CAUSE_OP(QueueSkillCause, 17)
AV_CHAR_CAUSE_OP(QueueSkillReleaseCause, 18)
AV_CHAR_CAUSE_OP(QueueSkillHitCause, 22)
#undef AV_CHAR_CAUSE_OP

void AvCharQueueStop(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) FORWARD(CharViewQueueStop, v);
}
void AvCharQueueSwing(uint32_t agent, uint32_t target, uint32_t value) {
    CharView* v = AvCharFind(agent);
    // A refused swing never reaches FORWARD, so it is missing from the test log as well as from
    // the queue.
    if (v && SwingTimingSet(v, "swing")) FORWARD(CharViewQueueSwing, v, target, value);
}
void AvCharQueueSkillStop(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) FORWARD(CharViewQueueSkillStop, v);
}
void AvCharQueueSkillSwing(uint32_t agent, uint32_t target, uint32_t skill) {
    CharView* v = AvCharFind(agent);
    // The order of tests matters: the null test guards the other two, and a failed timing test
    // stops the action test, so a refusal logs one error and not two.
    if (v && SwingTimingSet(v, "skill swing") && SkillActionsKnown(v, skill, "skill swing"))
        FORWARD(CharViewQueueSkillSwing, v, target, skill);
}
void AvCharQueueSkillInterrupt(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) FORWARD(CharViewQueueSkillInterrupt, v);
}
void AvCharQueueActivationTime(uint32_t agent, float seconds) {
    if (CharView* v = AvCharFind(agent)) FORWARD(CharViewQueueActivationTime, v, seconds);
}
void AvCharQueueSkillActivation(uint32_t agent, uint32_t target, uint32_t skill) {
    CharView* v = AvCharFind(agent);
    // The timing is not tested for an activation, only the skill's action numbers.
    if (v && SkillActionsKnown(v, skill, "skill activation")) FORWARD(CharViewQueueSkillActivation, v, target, skill);
}
void AvCharQueueEmote(uint32_t agent, uint32_t sequenceId, uint32_t variant, uint32_t flags) {
    if (CharView* v = AvCharFind(agent)) FORWARD(CharViewQueueEmote, v, sequenceId, variant, flags);
}
void AvCharQueueCheer(uint32_t agent, uint32_t style, uint32_t count) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueCheer(v, style, count);
}
void AvCharQueueNamedSequenceA(uint32_t agent, uint32_t sequenceId, uint32_t level) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueNamedSequenceA(v, sequenceId, level);
}
void AvCharQueueNamedSequenceB(uint32_t agent, uint32_t sequenceId, uint32_t rank) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueNamedSequenceB(v, sequenceId, rank);
}
// Needs a view, unlike most queue calls around it, and so does AvCharHideWeapon.
void AvCharQueueEquip(uint32_t agent, uint32_t slot, uint32_t item) { FORWARD(CharViewQueueEquip, Required(agent), slot, item); }
void AvCharQueuePickUp(uint32_t agent, uint32_t item) {
    if (CharView* v = AvCharFind(agent)) CharViewQueuePickUp(v, item);
}
void AvCharQueueCompositeRefresh(uint32_t agent) {
    CharView* v = AvCharFind(agent);
    if (!v) return;
    FORWARD(CharViewQueueCompositeRefresh, v);
    // Once a refresh is queued, effects that follow wait for no cause. Without a view the function
    // has already returned and the cause stays.
    ClearCause();
}
void AvCharQueueMissile(uint32_t agent, const PathPoint& target, float flightTime, uint32_t effect, uint32_t missile) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueMissile(v, target, flightTime, effect, missile);
}
void AvCharQueueMissileHit(uint32_t agent, uint32_t missile, uint32_t soundClass) {
    // Agent 0 means a hit that belongs to no character; it is queued on the default view.
    if (CharView* v = agent == 0 ? CharViewGetDefault() : AvCharFind(agent))
        CharViewQueueMissileHit(v, missile, soundClass);
}
void AvCharHideWeapon(uint32_t agent, uint32_t hand) { FORWARD(CharViewQueueHideWeapon, Required(agent), hand); }
void AvCharQueueAura(uint32_t agent, uint32_t aura, uint32_t on) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueAura(v, aura, on);
}
void AvCharQueueShake(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueShake(v);
}
void AvCharQueueSkillEffect(uint32_t agent, uint32_t parameter, uint32_t effect) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueSkillEffect(v, parameter, effect);
}
void AvCharQueueGroundEffect(const PathPoint& point, uint32_t value, uint32_t effect, uint32_t time, uint32_t flags) {
    // A ground effect has a point but no agent, so the default view carries it, and the test log
    // shows that view's agent number.
    if (CharView* v = CharViewGetDefault()) FORWARD(CharViewQueueGroundEffect, v, point, value, effect, time, flags);
}
void AvCharQueueFloatGain(uint32_t agent, int32_t amount) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueFloatGain(v, amount);
}
void AvCharQueueFloatValue(uint32_t agent, uint32_t style, int32_t amount) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueFloatValue(v, style, amount);
}
void AvCharQueueFloatNumber(uint32_t agent, int32_t value, uint32_t kind) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueFloatNumber(v, value, kind);
}
void AvCharQueueAvoid(uint32_t agent, uint32_t attacker, uint32_t reason) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueAvoid(v, attacker, reason);
}
void AvCharQueueRelation(uint32_t agent, uint32_t relation) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueRelation(v, relation);
}
void AvCharQueueKnockDown(uint32_t agent, float seconds) {
    if (CharView* v = AvCharFind(agent)) CharViewQueueKnockDown(v, seconds);
}
void AvCharMarkSecondSwing(uint32_t agent) {
    // The mark call takes no view, so the lookup serves only as a condition: an agent without a
    // character view sets no mark.
    if (AvCharFind(agent)) CharViewMarkSecondSwing();
}

// ---------------------------------------------------------------- held items, equipment, sounds
void AvCharRefreshHeldItems(uint32_t agent, uint32_t hide) {
    CharView* v = AvCharFind(agent);
    if (!v) return;
    // Hands 0 and 1 are handled separately. With hide set both weapons are queued for hiding and
    // the client state is not asked. Otherwise an equip is queued only for a hand that holds an
    // item; item 0 queues nothing and hides nothing.
    for (uint32_t hand = 0; hand < 2; ++hand) {
        if (hide) {
            FORWARD(CharViewQueueHideWeapon, v, hand);
            continue;
        }
        const uint32_t item = PropGetSlot(CHARCLI_SLOT) ? CharCliGetHeldItem(agent, hand) : 0;
        if (item) FORWARD(CharViewQueueEquip, v, hand, item);
    }
}
void AvCharRebuildEquipment(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) CharViewRebuildEquipment(v);
}
// If no view has an action queued, the callback runs inside this call, before it returns;
// otherwise it is queued for later. The caller must be ready for either.
void AvCharRunWhenIdle(void (*callback)()) {
    if (!CharViewsAnyActionQueued()) {
        callback();
        return;
    }
    CharViewQueueIdleCallback(callback);
}
int AvCharPlaySound(uint32_t agent, const char16_t* fileName, uint32_t flags) {
    CharView* v = AvCharFind(agent);
    return v ? CharViewPlaySound(v, fileName, flags) : 0;
}
void AvCharSetLoopSound(uint32_t agent, HSound sound) {
    if (CharView* v = AvCharFind(agent)) CharViewSetLoopSound(v, sound);
}
void AvCharStopLoopSound(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) CharViewStopLoopSound(v);
}

// ---------------------------------------------------------------- cinematic scripts
int AvCharPlaySequence(uint32_t agent, uint32_t nameKey, uint32_t loop, uint32_t variant) {
    CharView* v = AvCharFind(agent);
    return v ? CharViewPlayScripted(v, nameKey, loop, variant) : 0;
}
void AvCharResumeStance(uint32_t agent) {
    if (CharView* v = AvCharFind(agent)) CharViewStopScripted(v);
}
void AvCharStartDeformer(uint32_t agent, uint32_t sequenceId, uint32_t flag) {
    if (CharView* v = AvCharFind(agent)) CharViewDeformerPlay(v, sequenceId, flag);
}
void AvCharStopDeformer(uint32_t agent, uint32_t sequenceId) {
    if (CharView* v = AvCharFind(agent)) CharViewDeformerStop(v, sequenceId);
}
void AvCharSetDeformerWeight(uint32_t agent, uint32_t sequenceId, float weight) {
    CharView* v = AvCharFind(agent);
    if (!v) return;
    // Weights are held to 0..1: 1.7 becomes 1 and -0.2 becomes 0. Testing with >= also sends NaN
    // to 0, since every comparison with NaN is false; std::clamp would let it through.
    CharViewDeformerSetWeight(v, sequenceId, weight >= 0.0f ? std::min(weight, 1.0f) : 0.0f);
}

void AvCharNoOp(uint32_t agent) { (void)AvCharFind(agent); }
