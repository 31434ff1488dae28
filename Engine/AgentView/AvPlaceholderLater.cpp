#include "Engine/AgentView/AvPlaceholderLater.h"

#include <cstdio>
#include <cstring>

#include "Client/State/MsCli.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"

void* AvSelectionMakeMarker(AgentView*, uint32_t) { return nullptr; }
void  AvSelectionMoveMarker(AgentView*, void*) {}
void  AvSelectionRemoveMarker(void*) {}

void AvMapContextInit() {}
void AvFootprintInit() {}
void AvShadowInit() {}
void AvSelectInit() {}
void AvItemViewsRefreshLabels() {}
void AvSelectSuspend() {}
void AvSelectResume() {}
void AvSoundInit() {}
void AvMusicInit() {}
void PendingGhostUpdate() {}
void AvMusicUpdate(float) {}
void AvSelectUpdate(float) {}
void AvShadowUpdate(float) {}
void AvGhostShutdown() {}
void AvStreakShutdown() {}
void AvProjectileShutdown() {}
void AvMusicShutdown() {}
void AvSoundShutdown() {}
void AvSelectShutdown() {}
void AvFlagShutdown() {}
void AvItemListsShutdown() {}
void MannequinShutdown() {}
void AnimSetCacheShutdown() {}
void AvGadgetReleasesShutdown() {}
void AvShadowShutdown() {}
void AvFootprintShutdown() {}
void AvPoolsRelease() {}

namespace {
// A standing box the size of a character, drawn in one colour.
constexpr char kCharBox[] =
    "bounds 1 30 100 0\n"
    "box -20 -20 -100 20 20 0 0xFF3070C0\n";
}  // namespace

void CharViewBuildComposite(CharView* v) {
    if (!GrDeviceIsCreated()) return;
    HModel m = ModelCreateFromDescription(kCharBox, uint32_t(std::strlen(kCharBox)));
    if (!m) return;
    AgentViewSetModel(v, m);
    ModelClose(m);
}
uint32_t CharViewNameColour(CharView*) { return 0xFF00FF00u; }
void     CharViewScheduleFidget(CharView*) {}
void     CharViewPlayIdle(CharView*) {}
void     CharViewShowPose(CharView*) {}
void     CharViewSetLying(CharView*) {}
int      CharViewRefreshPartyFlag(CharView*) { return 0; }
void     CharViewStepQueues(CharView*, float) {}
void     CharViewFlush(CharView*) {}
void     CharViewFreeQueues(CharView*) {}
void     CharViewReleaseSounds(CharView*) {}
void     CharViewRestartSequence(CharView*) {}
void     CharViewReleaseShadow(CharView*) {}
void     CharViewApplyColours(CharView*) {}
void     CharViewHandleTimedEvent(CharView*, IAgentView::CTrigger*) {}
void     CharViewBarCreateShared() {}
void     CharViewBarFreeShared() {}
uint32_t AvMapContextMissionFlags() { return 0; }

namespace {
uint32_t g_shadowQuality = 3;
}  // namespace
uint32_t AvShadowGetQuality() { return g_shadowQuality; }
void     AvShadowSetQuality(uint32_t level) { g_shadowQuality = level; }
void     CharViewStopScripted(CharView*) {}

void AvShadowAssign(uint32_t) {}
void AvFootprintDraw(Array<HandleRecord*>*) {}
void AvGhostDraw(Array<HandleRecord*>*) {}
void AvProjectileUpdate(Array<HandleRecord*>*, float) {}
void AvStreakDraw(Array<HandleRecord*>*) {}
void CharBarAdvancePhase(float) {}
void MannequinDraw(Array<HandleRecord*>*) {}
int  CharViewsCongested() { return 0; }

uint32_t CharViewGetProfession(CharView* v, uint32_t which) {
    return which == 0 ? v->charCopy.primaryProfession : v->charCopy.secondaryProfession;
}
void CharViewMakePortrait(CharView*, HModelRec**, HModelRec**) {}
void CharViewSetGlow(CharView*, uint32_t) {}
void CharViewSetTeam(CharView* v, uint32_t team) {
    v->charCopy.teamIndex = uint8_t(team);
    if (v->charData) v->charData->teamIndex = uint8_t(team);
}
void CharViewTransform(CharView* v, uint32_t characterId) { v->transformId = characterId; }
void CharViewUntransform(CharView* v) { v->transformId = 0; }
void CharViewRebuildEquipment(CharView*) {}
void CharViewShowQuestMarker(CharView* v) { v->viewFlags |= CVF_QUEST_MARKER; }
void CharViewHideQuestMarker(CharView* v) { v->viewFlags &= ~CVF_QUEST_MARKER; }
int  CharViewFade(CharView*, float, uint32_t) { return 0; }
int  CharViewPlaySound(CharView*, const char16_t*, uint32_t) { return 0; }
void CharViewSetLoopSound(CharView*, HandleRecord*) {}
void CharViewStopLoopSound(CharView*) {}
void AvSelectOnCharacterView(uint32_t) {}

// ---- queues of the action and effect issue
namespace {
constexpr size_t kLaterKept = 4096;
bool             g_laterRecording = false;

std::string Arg(CharView* v) { return std::to_string(v ? v->agentId : 0); }
std::string Arg(uint32_t x) { return std::to_string(x); }
std::string Arg(int32_t x) { return std::to_string(x); }
std::string Arg(float x) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(x));
    return b;
}
std::string Arg(const PathPoint& p) { return Arg(p.x) + " " + Arg(p.y) + " " + Arg(p.plane); }

template <class... A>
void Later(const char* name, const A&... args) {
    if (!g_laterRecording) return;
    std::string line = name;
    ((line += " " + Arg(args)), ...);
    std::vector<std::string>& calls = AvPlaceholderLaterCalls();
    if (calls.size() >= kLaterKept) calls.erase(calls.begin());
    calls.push_back(std::move(line));
}
}  // namespace

void AvPlaceholderLaterRecord(bool on) {
    g_laterRecording = on;
    AvPlaceholderLaterCalls().clear();
}
std::vector<std::string>& AvPlaceholderLaterCalls() {
    static std::vector<std::string> calls;
    return calls;
}

uint32_t AvMapGetInstanceType() { return MsCliGetInstanceType(); }
void CharViewQueueStrikeCause(CharView* v) { Later("CharViewQueueStrikeCause", v); }
void CharViewQueueReleaseCause(CharView* v) { Later("CharViewQueueReleaseCause", v); }
void CharViewQueueStop(CharView* v) { Later("CharViewQueueStop", v); }
void CharViewQueueSwing(CharView* v, uint32_t target, uint32_t value) { Later("CharViewQueueSwing", v, target, value); }
void CharViewQueueSkillCause(CharView* v) { Later("CharViewQueueSkillCause", v); }
void CharViewQueueSkillReleaseCause(CharView* v) { Later("CharViewQueueSkillReleaseCause", v); }
void CharViewQueueSkillStop(CharView* v) { Later("CharViewQueueSkillStop", v); }
void CharViewQueueSkillSwing(CharView* v, uint32_t target, uint32_t skill) {
    Later("CharViewQueueSkillSwing", v, target, skill);
}
void CharViewQueueSkillHitCause(CharView* v) { Later("CharViewQueueSkillHitCause", v); }
void CharViewQueueSkillInterrupt(CharView* v) { Later("CharViewQueueSkillInterrupt", v); }
void CharViewQueueActivationTime(CharView* v, float seconds) { Later("CharViewQueueActivationTime", v, seconds); }
void CharViewQueueSkillActivation(CharView* v, uint32_t target, uint32_t skill) {
    Later("CharViewQueueSkillActivation", v, target, skill);
}
void CharViewQueueEmote(CharView* v, uint32_t sequenceId, uint32_t variant, uint32_t flags) {
    Later("CharViewQueueEmote", v, sequenceId, variant, flags);
}
void CharViewQueueCheer(CharView* v, uint32_t style, uint32_t count) { Later("CharViewQueueCheer", v, style, count); }
void CharViewQueueNamedSequenceA(CharView* v, uint32_t sequenceId, uint32_t level) {
    Later("CharViewQueueNamedSequenceA", v, sequenceId, level);
}
void CharViewQueueNamedSequenceB(CharView* v, uint32_t sequenceId, uint32_t rank) {
    Later("CharViewQueueNamedSequenceB", v, sequenceId, rank);
}
void CharViewQueueEquip(CharView* v, uint32_t slot, uint32_t item) { Later("CharViewQueueEquip", v, slot, item); }
void CharViewQueuePickUp(CharView* v, uint32_t item) { Later("CharViewQueuePickUp", v, item); }
void CharViewQueueCompositeRefresh(CharView* v) { Later("CharViewQueueCompositeRefresh", v); }
void CharViewQueueMissile(CharView* v, const PathPoint& target, float flightTime, uint32_t effect, uint32_t missile) {
    Later("CharViewQueueMissile", v, target, flightTime, effect, missile);
}
void CharViewQueueMissileHit(CharView* v, uint32_t missile, uint32_t soundClass) {
    Later("CharViewQueueMissileHit", v, missile, soundClass);
}
void CharViewQueueHideWeapon(CharView* v, uint32_t hand) { Later("CharViewQueueHideWeapon", v, hand); }
void CharViewMarkSecondSwing(CharView* v) { Later("CharViewMarkSecondSwing", v); }
void CharViewQueueAura(CharView* v, uint32_t aura, uint32_t on) { Later("CharViewQueueAura", v, aura, on); }
void CharViewQueueShake(CharView* v) { Later("CharViewQueueShake", v); }
void CharViewQueueHealthChange(CharView* v, uint32_t source, float delta, uint32_t skill, uint32_t flags) {
    Later("CharViewQueueHealthChange", v, source, delta, skill, flags);
}
void CharViewSetMark(CharView* v, uint32_t value) { Later("CharViewSetMark", v, value); }
void CharViewQueueFloatGain(CharView* v, int32_t amount) { Later("CharViewQueueFloatGain", v, amount); }
void CharViewQueueFloatValue(CharView* v, uint32_t style, int32_t amount) {
    Later("CharViewQueueFloatValue", v, style, amount);
}
void CharViewSetLevel(CharView* v, uint32_t level) { Later("CharViewSetLevel", v, level); }
void CharViewQueueAvoid(CharView* v, uint32_t attacker, uint32_t reason) { Later("CharViewQueueAvoid", v, attacker, reason); }
void CharViewQueueRelation(CharView* v, uint32_t relation) { Later("CharViewQueueRelation", v, relation); }
void CharViewQueueSkillEffect(CharView* v, uint32_t parameter, uint32_t effect) {
    Later("CharViewQueueSkillEffect", v, parameter, effect);
}
void CharViewQueueGroundEffect(CharView* v, const PathPoint& point, uint32_t value, uint32_t effect, uint32_t time,
                               uint32_t flags) {
    Later("CharViewQueueGroundEffect", v, point, value, effect, time, flags);
}
void CharViewQueueMeterChange(CharView* v, uint32_t source, uint32_t meter, float delta, uint32_t skill,
                              uint32_t flags) {
    Later("CharViewQueueMeterChange", v, source, meter, delta, skill, flags);
}
void CharViewQueueMeterA(CharView* v, uint32_t meter, float value, float rate) {
    Later("CharViewQueueMeterA", v, meter, value, rate);
}
void CharViewQueueFloatNumber(CharView* v, int32_t value, uint32_t kind) { Later("CharViewQueueFloatNumber", v, value, kind); }
void CharViewQueueMeterMax(CharView* v, uint32_t meter, uint32_t maximum) {
    Later("CharViewQueueMeterMax", v, meter, maximum);
}
void CharViewQueueMeterRate(CharView* v, uint32_t meter, float rate) { Later("CharViewQueueMeterRate", v, meter, rate); }
void CharViewQueueEnergyChange(CharView* v, float delta) { Later("CharViewQueueEnergyChange", v, delta); }
void CharViewSetStateFlags(CharView* v, uint32_t flags) { Later("CharViewSetStateFlags", v, flags); }
void CharViewUpdateStateFlags(CharView* v, uint32_t flags) { Later("CharViewUpdateStateFlags", v, flags); }
void CharViewQueueKnockDown(CharView* v, float seconds) { Later("CharViewQueueKnockDown", v, seconds); }
int  CharViewPlayScripted(CharView* v, uint32_t nameKey, uint32_t loop, uint32_t variant) {
    Later("CharViewPlayScripted", v, nameKey, loop, variant);
    return -1;
}
void CharViewDeformerPlay(CharView* v, uint32_t sequenceId, uint32_t flag) {
    Later("CharViewDeformerPlay", v, sequenceId, flag);
}
void CharViewDeformerStop(CharView* v, uint32_t sequenceId) { Later("CharViewDeformerStop", v, sequenceId); }
void CharViewDeformerSetWeight(CharView* v, uint32_t sequenceId, float weight) {
    Later("CharViewDeformerSetWeight", v, sequenceId, weight);
}
int  CharViewsAnyActionQueued() { return 0; }
void CharViewQueueIdleCallback(void (*callback)()) {
    Later("CharViewQueueIdleCallback");
    if (callback) callback();
}
