#include "Engine/AgentView/AvCharClientAdapter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Base/rtl/Log.h"
#include "Client/State/CharCliViewHooks.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/Mannequin.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Path/PathPoint.h"

namespace {

// ---------------------------------------------------------------- recording
constexpr size_t kKept = 4096;
bool             g_recording = false;

std::string Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return std::to_string(v);
}
std::string Point(const PathPoint& p) {
    return " " + Bits(p.x) + " " + Bits(p.y) + " " + std::to_string(p.plane) + " " + std::to_string(p.trapezoid);
}
void Record(std::string line) {
    if (!g_recording) return;
    std::vector<std::string>& calls = AvCharAdapterCalls();
    if (calls.size() >= kKept) calls.erase(calls.begin());
    calls.push_back(std::move(line));
}
void Record(const char* name, std::initializer_list<int64_t> words) {
    if (!g_recording) return;
    std::string line = name;
    for (int64_t w : words)
        if (w >= 0) line += " " + std::to_string(w);
    Record(std::move(line));
}

// ---------------------------------------------------------------- checked forms
// A message for agent 0, or for an agent without a character view where the
// facade needs one, is the server's fault: it is dropped and logged.
bool Checked(const char* operation, uint32_t agent, bool needsView) {
    if (agent != 0 && (!needsView || AvCharFind(agent))) return true;
    LogMsgA(LOG_LEVEL_ERROR, "Agent views: %s for agent %u dropped: %s", operation, agent,
            agent == 0 ? "agent 0" : "no character view");
    return false;
}

void SetProfessions(uint32_t agent, uint32_t primary, uint32_t secondary) {
    if (Checked("AvCharSetProfessions", agent, false)) AvCharSetProfessions(agent, primary, secondary);
}
void SetStateFlags(uint32_t agent, uint32_t flags) {
    if (Checked("AvCharSetStateFlags", agent, false)) AvCharSetStateFlags(agent, flags);
}
void UpdateStateFlags(uint32_t agent, uint32_t flags) {
    if (Checked("AvCharUpdateStateFlags", agent, false)) AvCharUpdateStateFlags(agent, flags);
}
void SetMeterA(uint32_t agent, uint32_t meter, float value, float rate) {
    if (Checked("AvCharSetMeterA", agent, false)) AvCharSetMeterA(agent, meter, value, rate);
}
void SetMeterB(uint32_t agent, uint32_t meter, float value) {
    if (Checked("AvCharSetMeterB", agent, false)) AvCharSetMeterB(agent, meter, value);
}
void SetMeterRate(uint32_t agent, uint32_t meter, float rate) {
    if (Checked("AvCharSetMeterRate", agent, false)) AvCharSetMeterRate(agent, meter, rate);
}
void ChangeHealth(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags) {
    if (Checked("AvCharChangeHealth", agent, false)) AvCharChangeHealth(agent, source, delta, skill, flags);
}
void ChangeMeter(uint32_t agent, uint32_t source, uint32_t meter, float delta, uint32_t skill, uint32_t flags) {
    if (Checked("AvCharChangeMeter", agent, false)) AvCharChangeMeter(agent, source, meter, delta, skill, flags);
}
void Transform(uint32_t agent, uint32_t characterId) {
    if (Checked("AvCharTransform", agent, true)) AvCharTransform(agent, characterId);
}
void Untransform(uint32_t agent) {
    if (Checked("AvCharUntransform", agent, true)) AvCharUntransform(agent);
}
void QueueEquip(uint32_t agent, uint32_t slot, uint32_t item) {
    if (Checked("AvCharQueueEquip", agent, true)) AvCharQueueEquip(agent, slot, item);
}
int PlaySound(uint32_t agent, const char16_t* fileName, uint32_t flags) {
    return AvCharPlaySound(agent, fileName, flags);
}
void SetLevel(uint32_t agent, uint32_t level) { AvCharSetLevel(agent, level); }

// ---------------------------------------------------------------- calls without a facade operation
// The view's action entry 3 is its effect mark (0 clears it at once).
void SetAction3(uint32_t agent, uint32_t value) { AvCharSetMark(agent, value); }

// The client's stance numbers are the action kinds of the queue.
void SetStance(uint32_t agent, uint32_t stance) {
    switch (stance) {
    case 0: return AvCharQueueStrikeCause(agent);
    case 1: return AvCharQueueReleaseCause(agent);
    case 2: return AvCharQueueStop(agent);
    case 15: return AvCharQueueCompositeRefresh(agent);
    case 17: return AvCharQueueSkillCause(agent);
    case 18: return AvCharQueueSkillReleaseCause(agent);
    case 19: return AvCharQueueSkillStop(agent);
    case 22: return AvCharQueueSkillHitCause(agent);
    case 23: return AvCharQueueSkillInterrupt(agent);
    default: Record("SetStance", {agent, stance});
    }
}
// A hero's level is the character's level.
void SetHeroLevel(uint32_t agent, uint32_t level) { AvCharSetLevel(agent, level); }
// An emptied view slot is the slot equipped with no item.
void ClearSlot(uint32_t agent, uint32_t viewSlot) {
    if (Checked("AvCharClearSlot", agent, true)) AvCharQueueEquip(agent, viewSlot, 0);
}
// A prepared animation of words A and B is an emote: the value its
// sequence, B its variant, A its flags (bit 0x10: held).
void AnimAB(uint32_t agent, uint32_t value, uint32_t b, uint32_t a) { AvCharQueueEmote(agent, value, b, a); }
void AnimC(uint32_t agent, uint32_t value, uint32_t word) { Record("AnimC", {agent, value, word}); }
void AnimD(uint32_t agent, uint32_t value, uint32_t word) { Record("AnimD", {agent, value, word}); }
void AnimE(uint32_t agent, uint32_t value, uint32_t word) { Record("AnimE", {agent, value, word}); }
void ValueKind(uint32_t kind, uint32_t agent, int64_t a, int64_t b) {
    Record(("ValueKind" + std::to_string(kind)).c_str(), {agent, a, b});
}
void ValueKind11(uint32_t agent, const uint16_t* text) {
    if (!g_recording) return;
    std::string line = "ValueKind11 " + std::to_string(agent);
    for (; text && *text; ++text) line += " " + std::to_string(*text);
    Record(std::move(line));
}
void SetSizeFactors(uint32_t agent, float a, float b) {
    Record("SetSizeFactors " + std::to_string(agent) + " " + Bits(a) + " " + Bits(b));
}
// View flag 0x1000 (team colouring off) while hidden; the colours are
// applied again on a change.
void SetShown(uint32_t agent, uint32_t shown) { AvCharSetTeamColourShown(agent, shown); }
// A character's missile: the message's values after the target point are
// the flight time (the bits of a float, in seconds), the effect id and the
// missile id, in the order the queue takes them; the last byte has no use
// in the views. The flight time comes from the server: one that is not a
// number, or below 0, would time the arrival nowhere, so the missile is
// dropped with a log line.
void MoveEffect(uint32_t agent, const PathPoint& point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    (void)d;
    float flight;
    std::memcpy(&flight, &a, 4);
    if (!(flight >= 0.0f) || !std::isfinite(flight)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: missile %u of agent %u dropped: flight time %g", c, agent,
                double(flight));
        return;
    }
    if (Checked("AvCharQueueMissile", agent, true)) AvCharQueueMissile(agent, point, flight, b, c);
}
// The arrival of a character's missile: the missile id and its sound class.
void MissileHit(uint32_t agent, uint32_t missile, uint32_t soundClass) {
    if (Checked("AvCharQueueMissileHit", agent, true)) AvCharQueueMissileHit(agent, missile, soundClass);
}
// The gadgets' counterparts of the two are recorded.
void GadgetMoveEffect(uint32_t agent, const PathPoint& point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (!g_recording) return;
    std::string line = "GadgetMoveEffect " + std::to_string(agent) + Point(point);
    for (uint32_t w : {a, b, c, d}) line += " " + std::to_string(w);
    Record(std::move(line));
}
void GadgetValue168(uint32_t agent, uint32_t a, uint32_t b) { Record("GadgetValue168", {agent, a, b}); }
void EffectAtPoint(const PathPoint& point, uint32_t agent, uint32_t a, uint32_t b, uint32_t c) {
    if (!g_recording) return;
    std::string line = "EffectAtPoint" + Point(point);
    for (uint32_t w : {agent, a, b, c}) line += " " + std::to_string(w);
    Record(std::move(line));
}
// The views never take the controlled character's facing over.
int TakeFacing(uint32_t agent) {
    Record("TakeFacing", {agent});
    return 0;
}

CharCliViewHooks MakeTable() {
    CharCliViewHooks t{};
    t.AvCharCreateNpc = AvCharCreateNpc;
    t.AvCharCreatePlayer = AvCharCreatePlayer;
    t.AvCharDestroy = AvCharDestroy;
    t.AvCharResetData = AvCharResetData;
    t.AvCharSetProfessions = SetProfessions;
    t.AvCharSetLevel = SetLevel;
    t.AvCharSetStateFlags = SetStateFlags;
    t.AvCharUpdateStateFlags = UpdateStateFlags;
    t.AvCharSetMeterA = SetMeterA;
    t.AvCharSetMeterB = SetMeterB;
    t.AvCharSetMeterRate = SetMeterRate;
    t.AvCharChangeHealth = ChangeHealth;
    t.AvCharChangeMeter = ChangeMeter;
    t.AvCharTransform = Transform;
    t.AvCharUntransform = Untransform;
    t.AvCharRebuildEquipment = AvCharRebuildEquipment;
    t.AvCharQueueRelation = AvCharQueueRelation;
    t.AvCharQueueAura = AvCharQueueAura;
    t.AvCharQueueEquip = QueueEquip;
    t.AvCharQueueFloatGain = AvCharQueueFloatGain;
    t.AvCharQueueFloatValue = AvCharQueueFloatValue;
    t.AvCharPlaySound = PlaySound;
    t.AvCharRunWhenIdle = AvCharRunWhenIdle;
    t.AvCharSetAction3 = SetAction3;
    t.AvCharSetStance = SetStance;
    t.AvCharSetHeroLevel = SetHeroLevel;
    t.AvCharClearSlot = ClearSlot;
    t.AvCharAnimAB = AnimAB;
    t.AvCharAnimC = AnimC;
    t.AvCharAnimD = AnimD;
    t.AvCharAnimE = AnimE;
    t.AvCharValueKind = ValueKind;
    t.AvCharValueKind11 = ValueKind11;
    t.AvCharSetSizeFactors = SetSizeFactors;
    t.AvCharSetShown = SetShown;
    t.AvCharMoveEffect = MoveEffect;
    t.AvCharValue168 = MissileHit;
    t.AvGadgetMoveEffect = GadgetMoveEffect;
    t.AvGadgetValue168 = GadgetValue168;
    t.AvEffectAtPoint = EffectAtPoint;
    t.AvCharTakeFacing = TakeFacing;
    t.MannequinSet = MannequinSet;
    t.MannequinClear = MannequinClear;
    t.MannequinPlace = MannequinPlace;
    t.AvSetFocusMarker = AvSetFocusMarker;
    t.AvGetTargetAgent = AvGetTargetAgent;
    t.AvSetTargetAgent = AvSetTargetAgent;
    return t;
}

}  // namespace

const CharCliViewHooks& AvCharClientHooks() {
    static const CharCliViewHooks table = MakeTable();
    return table;
}

void CharViewInstallHooks(int on) { CharCliSetViewHooks(on ? &AvCharClientHooks() : nullptr); }

void AvCharAdapterRecord(bool on) {
    g_recording = on;
    AvCharAdapterCalls().clear();
}
std::vector<std::string>& AvCharAdapterCalls() {
    static std::vector<std::string> calls;
    return calls;
}
