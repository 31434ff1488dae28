/*
 * Queues what happens to a character as effects and plays them out in step with the actions that
 * caused them. Functions that change health, meters, level or state alter the character's record
 * at once, while the queued effect changes the view's copy (charCopy) later, so what is shown
 * trails the record. Push ties an effect to the pending cause's action when there is one.
 * CharViewApplyEffects runs the queue until it meets an effect with a cause, and CharViewApplyUpTo
 * runs it through a given effect. Both take from the head, so effects apply in the order they were
 * queued.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Rand.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMusic.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewPlay.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/CharViewQueue.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Path/PathPoint.h"
#include "Shell/Text.h"
#include "Client/Const/ConstSkill.h"

using IAgentView::ActionChar;
using IAgentView::CMeter;
using IAgentView::EffectChar;

namespace {


// Agent 0 gives the default view, so callers for whom 0 means nobody test for it first. A view of
// another type gives null through the dynamic_cast, and callers check for that.
CharView* ViewOf(uint32_t agent) {
    if (agent == 0) return CharViewGetDefault();
    return dynamic_cast<CharView*>(AvCharViewGet(agent));
}

// A meter shows the lower of its two values: with valueA 0.8 and valueB 0.5 it shows 0.5. Changes
// start from this and are written to valueB.
float Shown(const CMeter& m) { return std::min(m.valueA, m.valueB); }

bool ObserverForm(const CharView* v) { return MsCliIsObserving() && (v->viewFlags & CVF_CONTROLLED); }

// The newest action of the cause's kind in the cause view's queue (then
// among its actions in progress, which still wait for their moment).
ActionChar* CauseAction() {
    uint32_t agent, kind;
    CharViewGetPendingCause(&agent, &kind);
    // No cause is all ones rather than 0, because 0 is the default view.
    if (agent == 0xFFFFFFFFu) return nullptr;
    CharView* cv = ViewOf(agent);
    if (!cv) return nullptr;
    for (List* l : {&cv->actions, &cv->inProgress})
        for (auto* a = static_cast<ActionChar*>(ListTail(l)); a; a = static_cast<ActionChar*>(ListPrev(l, a)))
            if (a->kind == kind) return a;
    return nullptr;
}

// The effect goes to the tail of the view's queue and, with a cause, also into that action's
// caused list. A null cause lets CharViewApplyEffects run it as soon as it reaches the head.
EffectChar* Push(CharView* v, uint32_t kind, std::initializer_list<uint32_t> params = {}) {
    EffectChar* e = AvEffectNew();
    e->kind = kind;
    e->agentId = v->agentId;
    std::copy(params.begin(), params.end(), e->p);
    ListInsert(&v->effects, e, LIST_BEFORE, nullptr);
    if (ActionChar* a = CauseAction()) {
        e->cause = a;
        ListInsert(&a->caused, e, LIST_BEFORE, nullptr);
    }
    return e;
}

void FloatText(CharView* v, uint32_t textId, int32_t value, uint32_t colour, uint32_t kind) {
    AgentViewPostText(v, colour, TextEncodeIdArgs(textId, TEXT_PARAM_NUM1, uint32_t(value), TEXT_PARAM_END), kind);
}

void FloatNumber(CharView* v, int32_t n, uint32_t colour, uint32_t skill) {
    static const uint32_t kNoIcon = 0;
    const uint32_t value = uint32_t(n);
    AgentViewPostNumber(v, colour, skill ? static_cast<const void*>(ConstSkillGet(skill)) : &kNoIcon, &value, skill,
                        0);
}

// 4 when the focus agent is at either end of the effect, else 0.
uint32_t EffectParameter(CharView* v, uint32_t source) {
    const uint32_t controlled = AvGetFocusAgent();
    return (controlled == v->agentId || controlled == source) ? 4 : 0;
}

void ApplyHealth(CharView* v, EffectChar* e) {
    const uint32_t source = e->p[0], skill = e->p[3], flags = e->p[4];
    const float delta = std::bit_cast<float>(e->p[1]), applied = std::bit_cast<float>(e->p[2]);
    // Flag 0x2 leaves out the number, the meter movement and the flash; combat, sound and impact
    // below still follow.
    if (!(flags & 0x2)) {
        CharViewShowHealthChange(v, source, delta, applied, skill, flags);
        CharViewSetHitFlash(v, 1);
    }
    CharViewEnterCombat(v);
    // The chance of a sound grows with the loss: -0.3 compares the random number with 0.6, while a
    // gain compares it with a negative one. The loss also picks the sound: -0.2 gives 2, -0.3
    // gives 3 and -0.5 gives 4.
    if (delta != 0.0f && RandFloat() < -2.0f * delta)
        AvPlayImpactSound(v->model, delta > -0.25f ? 2 : delta > -0.5f ? 3 : 4, v->position,
                          (v->viewFlags & CVF_CONTROLLED) != 0);
    if (!e->cause) return;
    CharView* cv = ViewOf(e->cause->agentId);
    if (!cv) return;
    CharViewEnterCombat(cv);
    // Only a blow between a party member and someone outside the party resets the quiet time.
    if (bool(v->viewFlags & CVF_PARTY) != bool(cv->viewFlags & CVF_PARTY)) AvMusicResetQuietTime();
    if (!(flags & 0x20000)) {
        // The two added bits steer CharViewShowImpact: 0x40000 leaves out the hit sound, and
        // 0x80000 takes the sound class from the missile action's item instead of the attacker's
        // weapon.
        uint32_t f = flags;
        uint32_t soundClass = 0;
        if (e->cause->kind == CV_ACT_SKILL_HIT_CAUSE) f |= 0x40000;
        if (e->cause->kind == CV_ACT_MISSILE_HIT) {
            f |= 0x80000;
            soundClass = e->cause->p[1];
        }
        CharViewShowImpact(cv, v, f, soundClass);
    }
}

void ApplyMeterChange(CharView* v, EffectChar* e) {
    const uint32_t source = e->p[0], meter = e->p[1], skill = e->p[4], flags = e->p[5];
    const float delta = std::bit_cast<float>(e->p[2]), applied = std::bit_cast<float>(e->p[3]);
    if (meter == 1) {
        uint32_t file = 0, colourFlag = 0;
        if (delta > 0) {
            file = 9185;
            colourFlag = 0x2;
        } else if (delta < 0) {
            CharViewEnterCombat(v);
            CharViewSetHitFlash(v, 1);
            file = 9182;
        }
        // CharViewShowHealthChange also moves the shown health, so flag 0x1 holds back both the
        // number and the meter. A gain adds 0x2, which selects the gain colour there.
        if (!(flags & 0x1)) CharViewShowHealthChange(v, source, delta, applied, skill, flags | colourFlag);
        if (file) CharViewShowEffect(v, file, EffectParameter(v, source));
    } else if (meter == 0) {
        if (!(flags & 0x1)) {
            CMeter& m = v->charCopy.meters[0];
            float ignored;
            // The copy moves by the applied amount that was worked out when the effect was queued,
            // not by delta.
            m.valueB = CharDataClampedSum(Shown(m), applied, &ignored);
        }
        CharViewShowEffect(v, 9185, EffectParameter(v, source));
    }
}

void ApplyAvoid(CharView* v, EffectChar* e) {
    const uint32_t attacker = e->p[0], reason = e->p[1];
    CharViewEnterCombat(v);
    if (CharView* av = attacker ? ViewOf(attacker) : nullptr) CharViewEnterCombat(av);
    if (e->cause)
        if (CharView* cv = ViewOf(e->cause->agentId)) {
            // Picks one of the parts 2 to 6 with equal weight, unlike the weighted table in
            // CharViewShowImpact. The weapon class is that of the cause's agent, which is looked
            // up apart from the attacker in p[0].
            AvPlayHitCue(cv->weaponSoundClass, CharViewHitClass(v, 2 + RandGet() % 5), reason, v->position,
                         ((cv->viewFlags | v->viewFlags) & CVF_CONTROLLED) != 0);
            if (reason == 0) CharViewShowBlood(v, cv, 284021);
        }
    if (attacker == AvGetFocusAgent()) {
        static const uint32_t kText[5] = {471, 473, 475, 476, 478};
        // Reasons 0 to 4 have their own text; any higher one takes 480.
        FloatText(v, reason < 5 ? kText[reason] : 480, 0, 0xFFFFFF00u, 0);
    }
}

// Each case reads the words of p in the order in which the matching queue function pushed them, so
// the two must change together. Floats travel as bit patterns and are cast back here.
void Apply(CharView* v, EffectChar* e) {
    CMeter* meters = v->charCopy.meters;
    switch (e->kind) {
    case CV_EFF_AURA:
        CharViewAttachAura(v, e->p[0], e->p[1]);
        break;
    case CV_EFF_SHAKE:
        AvBroadcastWords(0x10000072, {std::bit_cast<uint32_t>(16.0f), std::bit_cast<uint32_t>(0.25f), v->agentId});
        break;
    case CV_EFF_HEALTH:
        ApplyHealth(v, e);
        break;
    case CV_EFF_MARK:
        v->effectMark = uint8_t(e->p[0]);
        FrameBroadcast(0x1000000A, v->agentId, e->p[0]);
        break;
    case CV_EFF_FLOAT_GAIN:
        FloatText(v, 1149, int32_t(e->p[0]), 0xFF00FF00u, 2);
        break;
    case CV_EFF_FLOAT_VALUE: {
        static const uint32_t kColour[4] = {0xFF0000FFu, 0xFFFF0000u, 0xFFFADC46u, 0xFF7D6E96u};
        FloatText(v, 1150, int32_t(e->p[1]), e->p[0] < 4 ? kColour[e->p[0]] : 0xFFFFFFFFu, 0);
        break;
    }
    case CV_EFF_LEVEL:
        v->charCopy.level = uint8_t(e->p[0]);
        CharViewShowEffect(v, 9190, (v->viewFlags & CVF_CONTROLLED) ? 5 : 1);
        FrameBroadcast(AV_MSG_CHAR_LEVEL, v->agentId, e->p[0]);
        break;
    case CV_EFF_AVOID:
        ApplyAvoid(v, e);
        break;
    case CV_EFF_RELATION:
        v->relation = uint8_t(e->p[0]);
        AvSelectRefreshAgent(v->agentId);
        break;
    case CV_EFF_SKILL_EFFECT:
        CharViewShowEffect(v, e->p[1], e->p[0]);
        break;
    case CV_EFF_GROUND_EFFECT: {
        const float x = std::bit_cast<float>(e->p[2]), y = std::bit_cast<float>(e->p[3]);
        // The height is looked up when the effect is applied, not when it is queued; p[4] holds
        // the plane of the point.
        const float z = MapGetAltitude(PathPoint{x, y, e->p[4], 0}, 5.0f);
        CharViewShowGroundEffect(v, e->p[1], Vec3{x, y, z}, e->p[5] >> 8, e->p[5] & 0xFF);
        break;
    }
    case CV_EFF_METER_CHANGE:
        ApplyMeterChange(v, e);
        break;
    case CV_EFF_METER_A:
        meters[e->p[0]].valueA = std::bit_cast<float>(e->p[1]);
        meters[e->p[0]].rateA = std::bit_cast<float>(e->p[2]);
        break;
    case CV_EFF_FLOAT_NUMBER:
        FloatNumber(v, int32_t(e->p[1]), e->p[0], 0);
        break;
    case CV_EFF_METER_MAX:
        CharDataMeterChangeMax(&meters[e->p[0]], e->p[1], v->charCopy.stateFlags);
        break;
    case CV_EFF_METER_RATE:
        meters[e->p[0]].rateB = std::bit_cast<float>(e->p[1]);
        break;
    case CV_EFF_ENERGY_CHANGE: {
        float ignored;
        // Always meter 0; the 0 pushed in p[0] is not read.
        meters[0].valueB = CharDataClampedSum(Shown(meters[0]), std::bit_cast<float>(e->p[1]), &ignored);
        break;
    }
    // Both kinds do the same to the view; they differ only in what their queue functions do to the
    // record.
    case CV_EFF_SET_STATE:
    case CV_EFF_UPDATE_STATE:
        CharViewApplyStateFlags(v, e->p[0]);
        break;
    case CV_EFF_KNOCK_DOWN:
        CharViewKnockDown(v, std::bit_cast<float>(e->p[0]));
        break;
    default:
        ASSERT(!"effect kind without a handler");
        break;
    }
}

// The loops that call this take the list head again each time, so they end only because
// AvEffectFree takes the effect off the queue.
void ApplyAndFree(CharView* v, EffectChar* e) {
    Apply(v, e);
    AvEffectFree(e);
}

}  // namespace

// ---------------------------------------------------------------- queueing
void CharViewQueueAura(CharView* v, uint32_t aura, uint32_t on) { Push(v, CV_EFF_AURA, {aura, on}); }
void CharViewQueueShake(CharView* v) { Push(v, CV_EFF_SHAKE); }

void CharViewQueueHealthChange(CharView* v, uint32_t source, float delta, uint32_t skill, uint32_t flags) {
    // The record changes now, and the part that took effect travels with the effect so that the
    // view can follow later. Agent 0 has no record here, so applied is 0 and its meter stays put
    // although a number may still show.
    const float applied = v->agentId ? CharDataChangeHealth(v->agentId, delta, flags) : 0.0f;
    Push(v, CV_EFF_HEALTH, {source, std::bit_cast<uint32_t>(delta), std::bit_cast<uint32_t>(applied), skill, flags});
}

void CharViewSetMark(CharView* v, uint32_t value) {
    // Removes the pending mark, if any, so that at most one is ever queued. The loop must stop
    // after the free, since its step would read the freed effect.
    for (auto* e = static_cast<EffectChar*>(ListTail(&v->effects)); e;
         e = static_cast<EffectChar*>(ListPrev(&v->effects, e)))
        if (e->kind == CV_EFF_MARK) {
            AvEffectFree(e);
            break;
        }
    // Clearing does not wait for a cause: it takes effect and is broadcast at once.
    if (value == 0) {
        v->effectMark = 0;
        FrameBroadcast(0x1000000A, v->agentId, 0);
        return;
    }
    Push(v, CV_EFF_MARK, {value});
}

void CharViewQueueFloatGain(CharView* v, int32_t amount) { Push(v, CV_EFF_FLOAT_GAIN, {uint32_t(amount)}); }
void CharViewQueueFloatValue(CharView* v, uint32_t style, int32_t amount) {
    Push(v, CV_EFF_FLOAT_VALUE, {style, uint32_t(amount)});
}

void CharViewSetLevel(CharView* v, uint32_t level) {
    // Only the record changes here; the shown level, its effect and the broadcast wait for the
    // queue.
    if (v->charData) v->charData->level = uint8_t(level);
    Push(v, CV_EFF_LEVEL, {level});
}

// For a level that should show at once: record, copy and broadcast together, without the level-up
// effect.
void CharViewSetLevelNow(CharView* v, uint32_t level) {
    if (v->charData) v->charData->level = uint8_t(level);
    v->charCopy.level = uint8_t(level);
    FrameBroadcast(AV_MSG_CHAR_LEVEL, v->agentId, level);
}

void CharViewQueueAvoid(CharView* v, uint32_t attacker, uint32_t reason) { Push(v, CV_EFF_AVOID, {attacker, reason}); }
void CharViewQueueRelation(CharView* v, uint32_t relation) { Push(v, CV_EFF_RELATION, {relation}); }
void CharViewQueueSkillEffect(CharView* v, uint32_t parameter, uint32_t effect) {
    Push(v, CV_EFF_SKILL_EFFECT, {parameter, effect});
}

void CharViewQueueGroundEffect(CharView* v, const PathPoint& point, uint32_t value, uint32_t effect, uint32_t time,
                               uint32_t flags) {
    // Time and flags share one word: a time of 300 is capped at 255, and with flags 3 the word is
    // 0xFF03, which Apply splits again into 255 and 3. Without the cap a longer time would spill
    // past its eight bits.
    const uint32_t packed = (std::min(time, 255u) << 8) | (flags & 0xFF);
    EffectChar* e = Push(v, CV_EFF_GROUND_EFFECT, {value, effect, std::bit_cast<uint32_t>(point.x), std::bit_cast<uint32_t>(point.y), point.plane & 0xFFFF, packed});
    // Applied on the spot only when it has no cause and nothing is queued before it; otherwise it
    // would overtake earlier effects.
    if (!e->cause && ListHead(&v->effects) == e) {
        Apply(v, e);
        AvEffectFree(e);
    }
}

void CharViewQueueMeterChange(CharView* v, uint32_t source, uint32_t meter, float delta, uint32_t skill,
                              uint32_t flags) {
    // Only meters 0 and 1 touch the record; for any other meter applied is 0 and the effect does
    // nothing when it runs.
    const float applied = v->agentId && meter < 2 ? CharDataChangeMeter(v->agentId, meter, delta, flags) : 0.0f;
    Push(v, CV_EFF_METER_CHANGE, {source, meter, std::bit_cast<uint32_t>(delta), std::bit_cast<uint32_t>(applied), skill, flags});
}

void CharViewQueueMeterA(CharView* v, uint32_t meter, float value, float rate) {
    // The number is stored and later used as an index into the copy's two meters, so the range is
    // settled here.
    ASSERT(meter < 2);
    if (v->agentId) CharDataSetMeterA(v->agentId, meter, value, rate);
    Push(v, CV_EFF_METER_A, {meter, std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(rate)});
}

void CharViewQueueFloatNumber(CharView* v, uint32_t value, uint32_t kind) { Push(v, CV_EFF_FLOAT_NUMBER, {value, kind}); }

void CharViewQueueMeterMax(CharView* v, uint32_t meter, uint32_t maximum) {
    ASSERT(meter < 2);
    // The record's meter uses the record's state flags; the copy's meter uses the copy's own flags
    // when the effect runs, as those may still be behind.
    if (v->charData) CharDataMeterChangeMax(&v->charData->meters[meter], maximum, v->charData->stateFlags);
    Push(v, CV_EFF_METER_MAX, {meter, maximum});
}

void CharViewQueueMeterRate(CharView* v, uint32_t meter, float rate) {
    ASSERT(meter < 2);
    if (v->agentId) CharDataSetMeterRate(v->agentId, meter, rate);
    Push(v, CV_EFF_METER_RATE, {meter, std::bit_cast<uint32_t>(rate)});
}

void CharViewQueueEnergyChange(CharView* v, float delta) {
    if (v->agentId) CharDataChangeEnergy(v->agentId, delta);
    Push(v, CV_EFF_ENERGY_CHANGE, {0, std::bit_cast<uint32_t>(delta)});
}

void CharViewSetStateFlags(CharView* v, uint32_t flags) {
    if (v->agentId) CharDataSetStateFlags(v->agentId, flags);
    // Whether the character is dead is passed on at once, ahead of the queued effect that applies
    // the flags to the view.
    CharViewSetDeadNow(v, (flags & AV_CHAR_STATE_DEAD) != 0);
    Push(v, CV_EFF_SET_STATE, {flags});
}

void CharViewUpdateStateFlags(CharView* v, uint32_t flags) {
    if (v->charData) {
        // Only the step from alive to dead empties the meters and stops their rates; a repeated
        // dead flag leaves them alone. The old flags are needed for this test, so they are
        // overwritten afterwards.
        if ((flags & AV_CHAR_STATE_DEAD) && !(v->charData->stateFlags & AV_CHAR_STATE_DEAD))
            for (CMeter& m : v->charData->meters) m.valueB = m.rateB = 0.0f;
        v->charData->stateFlags = flags;
    }
    Push(v, CV_EFF_UPDATE_STATE, {flags});
}

void CharViewQueueKnockDown(CharView* v, float seconds) { Push(v, CV_EFF_KNOCK_DOWN, {std::bit_cast<uint32_t>(seconds)}); }

// ---------------------------------------------------------------- applying
void CharViewApplyEffects(CharView* v) {
    while (auto* e = static_cast<EffectChar*>(ListHead(&v->effects))) {
        // An effect waiting for its cause also holds back those behind it: of A without a cause, B
        // with one and C without, only A runs. Returning here also skips the meter sync below,
        // which would show a loss before its blow lands.
        if (e->cause) return;
        ApplyAndFree(v, e);
    }
    // Nothing pending: the shown meters follow the record again.
    if (v->charData)
        for (uint32_t m = 0; m < 2; ++m)
            v->charCopy.meters[m].valueB = std::min(v->charData->meters[m].valueA, v->charData->meters[m].valueB);
}

// Works in two passes: the first finds upTo and looks at what is about to run, the second applies
// it. Effects with a cause are applied too, unlike in CharViewApplyEffects.
void CharViewApplyUpTo(CharView* v, EffectChar* upTo) {
    EffectChar* lastHealth = nullptr;
    bool fatal = false;
    bool found = false;
    for (auto* e = static_cast<EffectChar*>(ListHead(&v->effects)); e;
         e = static_cast<EffectChar*>(ListNext(&v->effects, e))) {
        if (e->kind == CV_EFF_HEALTH) lastHealth = e;
        // A state update with bit 0x10 or a knock-down anywhere in the run counts, before or after
        // the health change.
        if ((e->kind == CV_EFF_UPDATE_STATE && (e->p[0] & 0x10)) || e->kind == CV_EFF_KNOCK_DOWN) fatal = true;
        if (e == upTo) {
            found = true;
            break;
        }
    }
    // Without this, an effect no longer in the queue would make the second loop apply everything.
    if (!found) return;
    // CharViewShowImpact reads 0x10000 and leaves out the flinch. Only the last health change of
    // the run gets it; earlier blows still flinch.
    if (lastHealth && fatal) lastHealth->p[4] |= 0x10000;
    while (auto* e = static_cast<EffectChar*>(ListHead(&v->effects))) {
        // Compared before the call, because the effect is freed by it.
        const bool last = e == upTo;
        ApplyAndFree(v, e);
        if (last) break;
    }
}

void CharViewShowHealthChange(CharView* v, uint32_t source, float delta, float applied, uint32_t skill,
                              uint32_t flags) {
    const bool observer = ObserverForm(v);
    CharView* src = source ? ViewOf(source) : nullptr;
    // Numbers appear only when the local player is the target or the source, or for the character
    // controlled while observing.
    const bool shown =
        (v->viewFlags & CVF_LOCAL_PLAYER) || observer || (src && (src->viewFlags & CVF_LOCAL_PLAYER));
    if (shown) {
        // Delta is a fraction of the maximum: a maximum of 480 and a delta of -0.1 give -48.
        const int32_t n = int32_t(std::lround(double(v->charCopy.meters[1].maximum) * double(delta)));
        uint32_t colour = 0xFFFF8080u;
        if (flags & 0x2)
            colour = 0xFF00FFFFu;
        else if (v->relation == 3 && !observer)
            colour = 0xFFFFFF00u;
        // A change that rounds to 0 counts as a loss unless flag 0x2 marks it as a gain, so a tiny
        // loss is still broadcast, with 0 as its amount.
        const bool loss = n < 0 || (n == 0 && !(flags & 0x2));
        if (loss && (observer || colour == 0xFFFF8080u)) FrameBroadcast(0x1000000B, uint32_t(-n), skill);
        // A fully transparent view gets no floating number; a broadcast goes out instead, and only
        // for the plain loss colour.
        if (v->alpha == 0) {
            if (!observer && colour == 0xFFFF8080u) AvBroadcastWords(0x1000001F, {colour, 1});
        } else {
            FloatNumber(v, n, colour, skill);
        }
    }
    // A dead character's meter is left alone. The number above came from delta, while the meter
    // moves by applied, so the two can differ.
    if (!(v->charCopy.stateFlags & AV_CHAR_STATE_DEAD)) {
        CMeter& m = v->charCopy.meters[1];
        float ignored;
        m.valueB = CharDataClampedSum(Shown(m), applied, &ignored);
    }
}

void CharViewShowImpact(CharView* attacker, CharView* target, uint32_t flags, uint32_t soundClass) {
    const bool controlled = (attacker->viewFlags & CVF_CONTROLLED) != 0;
    // Nonzero only for a controlled attacker in stance 4, 7 or 8; it goes to the hit sound alone.
    const float distance =
        controlled && (attacker->stance == 4 || attacker->stance == 7 || attacker->stance == 8) ? 2000.0f : 0.0f;
    const uint32_t cls = (flags & 0x80000) ? AvSoundHitClassOfItem(soundClass) : attacker->weaponSoundClass;
    if (!(flags & 0x40000)) {
        // The repeats are weights: part 2 has three chances in eight, part 3 two, and parts 4, 5
        // and 6 one each.
        static const uint32_t kParts[8] = {2, 2, 2, 3, 3, 4, 5, 6};
        const uint32_t part = kParts[RandGet() % 8];
        const bool either = controlled || (target->viewFlags & CVF_CONTROLLED);
        // The target's shown health tells the sound whether it has run out. ApplyHealth moves that
        // meter before it calls this function, so the order there matters.
        AvPlayHitSound(attacker->model, cls, CharViewHitClass(target, part), target->position, distance, flags & 0x1,
                       std::min(target->charCopy.meters[1].valueA, target->charCopy.meters[1].valueB) <= 0.0f,
                       either);
    }
    // Blood is shown even when 0x40000 leaves out the sound; flag 0x1 picks the other effect.
    CharViewShowBlood(target, attacker, (flags & 0x1) ? 80843 : 9172);
    if (!(flags & 0x10000)) CharViewFlinch(target, flags & 0x1);
}
