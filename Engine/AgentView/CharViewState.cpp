// The character view's state switches: the state flag word turned into
// presentation (death and resurrection, poses, postures, weapon display and
// extra models), the lying state, knock-down, the hit flash, the fade of the
// whole character and the party-member flag.
#include "Engine/AgentView/CharViewState.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr uint32_t kHeldBits = 0x7FFF0000u;  // state flag bits 16..30
// Entry 0 is a filler: CharViewShowPose accepts only indices 1 to 5.
constexpr uint32_t kPoseSequence[6] = {0, 0xB0C99972, 0xD5AA4667, 0x592F606E, 0x3597DD74, 0x34EEBC0B};

// Actions outside 0..62 get priority 0, so they never block a knock-down or getting up.
uint32_t Priority(int32_t action) { return action >= 0 && action <= 62 ? g_animActions[action].priority : 0; }
bool IsPlayer(const CharView* v) { return v->playerNumber != 0; }

uint32_t RecordFlags(const CharView* v) { return CharViewRecordFlags(v->characterId); }

// The base view takes a change of the dead flag into its marker rule.
void MarkersChanged(CharView* v) { AgentViewFlagsChanged(v, v->flags, v->flags, 1); }

// Ends the effect attached to the agent, which is also the one CharViewCheckWater starts on
// entering water.
void StopAnchoredGhost(CharView* v) {
    if (AvGhost* g = AvGhostFindAttached(v->agentId)) AvGhostSetLifetime(g, 0.0f);
}

// Does the immediate part of dying only. The death action, the dead view flag and the lying state
// wait for CharViewPlayPendingDeath, which CVF_DEATH_PENDING asks for.
void Die(CharView* v) {
    for (IAgentView::CMeter& m : v->charCopy.meters) m.valueB = m.rateB = 0.0f;
    if (v->relation != 1) AvSelectOnViewRemoved(v->agentId, 0);
    CharViewDetachAllBut(v, 0, 1);
    CharViewSetHitFlash(v, 0);
    if (!IsPlayer(v)) {
        CharViewHideWeapon(v, 0);
        CharViewHideWeapon(v, 1);
    }
    CarriedItemsDrop(v->agentId);
    v->animState &= ~ANIM_STATE_BLOCKED;
    v->viewFlags |= CVF_DEATH_PENDING;
    StopAnchoredGhost(v);
    CharViewRefreshHeldModes(v);
}

void Resurrect(CharView* v) {
    const IAgentView::CMeter& health = v->charCopy.meters[1];
    // Health left over is only logged; the resurrection goes on regardless.
    if (std::min(health.valueA, health.valueB) != 0.0f) {
        // The character's name is outside text: it goes as an argument.
        LogMsgA(LOG_LEVEL_ERROR, "Health non-zero on resurrect (agent %u)", v->agentId);
    }
    // Counterpart of the weapon hiding in Die: a character that is not a player gets back what the
    // client state says it holds in each hand, if that state exists.
    if (!IsPlayer(v) && PropGetSlot(CHARCLI_SLOT)) {
        for (uint32_t hand = 0; hand < 2; ++hand)
            if (uint32_t item = CharCliGetHeldItem(v->agentId, hand)) CharViewEquip(v, hand, item);
    }
    CharViewApplyMapMarker(v);
    // Both flags go, since the character may be resurrected before its pending death was played.
    // This must precede CharViewSetLying, which reads CVF_DEAD.
    v->viewFlags &= ~(CVF_DEAD | CVF_DEATH_PENDING);
    CharViewSetLying(v);
    MarkersChanged(v);
    CharBarSetColour(&v->bar, CharViewNameColour(v));
    CharViewShadowFade(v, 0.0f);
    CharViewPlayAction(v, 34);
    if (v->viewFlags & CVF_CONTROLLED) FrameBroadcast(0x1000008B, v->agentId, 0);
    MarkersChanged(v);
    AvSelectRefreshAgent(v->agentId);
    CharViewRefreshHeldModes(v);
}

// Pose off: a view that shows the creation pose gets up with the pose
// action; a view whose pose came later (action 14) keeps what it plays.
void PoseOff(CharView* v) {
    if (!(v->viewFlags & CVF_POSE)) return;
    v->viewFlags &= ~CVF_POSE;
    CharViewPlayAction(v, 16);
}

}  // namespace

// Compares the new word with the stored one and handles the changed bits group by group, death
// first. When several groups change at once, the action of a later group is requested after that
// of an earlier one.
void CharViewApplyStateFlags(CharView* v, uint32_t n) {
    const uint32_t o = v->charCopy.stateFlags;
    if (n == o) return;
    const uint32_t changed = n ^ o;
    uint32_t& copy = v->charCopy.stateFlags;
    // Copies one group of bits into the stored word before its handler runs, so a handler reading
    // the view sees its own group new and later groups still old. Going from 0x2010 to 0x4010,
    // take(0x2000) leaves 0x0010 and take(0x4000) then gives 0x4010.
    auto take = [&](uint32_t bits) { copy = (copy & ~bits) | (n & bits); };
    if (changed & 0x4) {
        take(0x4);
        if (v->model) {
            if (n & 0x4)
                ModelEnableVariant(v->model, 3);
            else
                ModelDisableVariant(v->model, 3);
        }
    }
    if (changed & AV_CHAR_STATE_DEAD) {
        take(AV_CHAR_STATE_DEAD);
        if (n & AV_CHAR_STATE_DEAD)
            Die(v);
        else
            Resurrect(v);
    }
    if (changed & 0x1000) {
        take(0x1000);
        if (n & 0x1000)
            CharViewPlayAction(v, 14);
        else
            PoseOff(v);
    }
    if (changed & 0x2000) {
        take(0x2000);
        CharViewPlayAction(v, (n & 0x2000) ? 10 : 11);
    }
    if (changed & 0x4000) {
        take(0x4000);
        CharViewPlayAction(v, (n & 0x4000) ? 8 : 9);
    }
    if (changed & kHeldBits) {
        take(kHeldBits);
        CharViewRefreshHeldModes(v);
        CharViewRefreshSheathed(v);
    }
    if (changed & 0x8000) {
        take(0x8000);
        CharViewRefreshSheathed(v);
    }
    if (changed & 0x200) {
        take(0x200);
        if (n & 0x200)
            CharViewAttach(v, 6, 0, 195371, 1.0f, 0);
        else
            CharViewDetach(v, 6, 0);
    }
    // Stores the bits that have no handler above; without this they would count as changed again
    // on the next call.
    copy = n;
    // Listeners hear only of changes within the shown mask, and get both the new bits and which of
    // them changed.
    if (changed & AV_CHAR_STATE_SHOWN_MASK)
        AvBroadcastWords(AV_MSG_CHAR_STATE, {v->agentId, n & AV_CHAR_STATE_SHOWN_MASK, changed & AV_CHAR_STATE_SHOWN_MASK});
}

// Sets the dead state directly, without the actions, marker updates and weapon handling of Die and
// Resurrect.
void CharViewSetDeadNow(CharView* v, int dead) {
    if (dead)
        v->viewFlags |= CVF_DEAD;
    else
        v->viewFlags &= ~CVF_DEAD;
    CharViewSetLying(v);
}

// Derived from CVF_DEAD, so callers change that flag first.
void CharViewSetLying(CharView* v) { AgentViewSetGroundAligned(v, (v->viewFlags & CVF_DEAD) != 0); }

// Completes what Die began. The dead flag is set before the marker update and CharViewSetLying,
// which comes after it for that reason.
void CharViewPlayPendingDeath(CharView* v) {
    v->animState &= ~ANIM_STATE_BLOCKED;
    v->viewFlags &= ~CVF_DEATH_PENDING;
    CharViewLeaveCombat(v);
    v->viewFlags |= CVF_DEAD;
    MarkersChanged(v);
    // Flushed before action 62 is requested, so that anything the flush plays comes before the
    // death action and not after it.
    CharViewFlush(v);
    CharViewSetLying(v);
    CharViewPlayAction(v, 62);
    MarkersChanged(v);
    AvSelectRefreshAgent(v->agentId);
}

void CharViewShowPose(CharView* v) {
    v->viewFlags |= CVF_POSE;
    const uint32_t pose = v->charCopy.poseIndex;
    // Pose 0, an index of 6 or more, a view without a model, or a model lacking the sequence falls
    // through to the ordinary action 16.
    if (pose != 0 && pose < 6 && v->model) {
        const int32_t index = AvSeqPick(v->model, kPoseSequence[pose], 0);
        if (index >= 0) {
            // Set by hand because CharViewSetSequence leaves the current action as it was.
            v->currentAction = 16;
            CharViewSetSequence(v, kPoseSequence[pose], index, CV_NATURAL_SPEED);
            return;
        }
    }
    CharViewPlayAction(v, 16);
}

void CharViewSetHitFlash(CharView* v, int on) {
    if (on) {
        // A flash already running is neither restarted nor prolonged, so one flash schedules one
        // end event.
        if (!AvViewsShown() || (v->viewFlags & CVF_HIT_FLASH)) return;
        v->viewFlags |= CVF_HIT_FLASH;
        if (v->model) ModelEnableVariant(v->model, 8);
        CharViewAddEvent(v, 0.15f, CV_EVENT_HIT_FLASH_END, 0, 0);
    } else {
        v->viewFlags &= ~CVF_HIT_FLASH;
        if (v->model) ModelDisableVariant(v->model, 8);
    }
}

namespace {
void TakeAlpha(CharView* v) {
    const float a = std::clamp(v->charAlpha, 0.0f, 1.0f);
    // Truncates: 0.5 becomes 127, and only a full 1.0 gives 255, the one value that clears the
    // fade exemption below.
    const uint8_t byte = uint8_t(a * 255.0f);
    AgentViewSetMaxAlpha(v, byte);
    AgentViewSetFadeExempt(v, byte < 255);
}
}  // namespace

int CharViewFade(CharView* v, float target, uint32_t durationMs) {
    // The target comes with server messages: one that is not a number is
    // refused rather than carried into every later frame.
    if (!std::isfinite(target)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: fade of agent %u to %g refused", v->agentId, double(target));
        return 0;
    }
    target = std::clamp(target, 0.0f, 1.0f);
    if (durationMs > 0) {
        v->alphaTarget = target;
        // The rate is alpha per second and carries the sign of the change: from 1.0 to 0.25 in
        // 1500 ms gives -0.5. A new fade starts from the alpha reached so far, so interrupting one
        // causes no jump.
        v->alphaRate = (target - v->charAlpha) / (float(durationMs) * 0.001f);
    } else {
        v->charAlpha = v->alphaTarget = target;
        v->alphaRate = 0.0f;
    }
    TakeAlpha(v);
    return 1;
}

void CharViewAdvanceFade(CharView* v, float elapsed) {
    if (v->charAlpha == v->alphaTarget) return;
    const float next = v->charAlpha + elapsed * v->alphaRate;
    const bool passed = v->alphaRate > 0.0f ? next >= v->alphaTarget : next <= v->alphaTarget;
    // Lands exactly on the target, which is what makes the equality test at the top end the fade.
    // With alpha 0.30, rate -0.5 and 0.2 s elapsed, next is 0.20, past a target of 0.25, so 0.25
    // is stored. A zero rate could never arrive and jumps there at once.
    v->charAlpha = (passed || v->alphaRate == 0.0f) ? v->alphaTarget : next;
    TakeAlpha(v);
}

// Fits falling (action 56), lying and rising (action 58) into the duration: the fall plays now and
// a timed event starts the rise so that it finishes as the duration ends.
void CharViewKnockDown(CharView* v, float duration) {
    if (Priority(v->currentAction) > 513) return;
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(duration > 0.0f) || !std::isfinite(duration)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: knock-down of %g s of agent %u refused", double(duration), v->agentId);
        return;
    }
    AnimSet* set = CharViewCurrentSet(v);
    uint32_t id56 = 0, id58 = 0;
    int32_t i56 = -1, i58 = -1;
    const bool has56 = set && AnimSetResolve(set, v->stance, 56, &id56, &i56);
    const bool has58 = set && AnimSetResolve(set, v->stance, 58, &id58, &i58);
    // Without both sequences there is no separate fall and rise: action 58 alone is stretched over
    // the whole duration, or played the ordinary way if it did not resolve. No get-up event is
    // scheduled here.
    if (!has56 || !has58) {
        if (has58)
            CharViewPlay(v, 58, id58, i58, duration);
        else
            CharViewPlayAction(v, 58);
        return;
    }
    float d56 = AvSeqDuration(v->model, i56), d58 = AvSeqDuration(v->model, i58);
    // Too short for both at their own speed, so both shrink by the same factor: 1.5 s and 1.5 s in
    // a 2 s knock-down become 1 s each, with no time lying between them.
    if (d56 + d58 > duration) {
        const float k = duration / (d56 + d58);
        d56 *= k;
        d58 *= k;
    }
    // A character already falling or lying is not thrown down again; its first pending get-up
    // event is replaced by one timed from now, so the new duration counts.
    const bool down = (v->animState & ANIM_STATE_KNOCKED_DOWN) && (v->currentAction == 56 || v->currentAction == 57);
    if (!down)
        CharViewPlay(v, 56, id56, i56, d56);
    else
        CharViewCancelFirstEvent(v, CV_EVENT_GET_UP);
    // With a duration of 3 s and a rise of 0.8 s the event comes after 2.2 s. Event parameters are
    // integers, so the rise time travels as the float's bits and has to be cast back the same way.
    CharViewAddEvent(v, duration - d58, CV_EVENT_GET_UP, std::bit_cast<uint32_t>(d58), 0);
}

// Does nothing if the character is no longer knocked down or a stronger action plays, so a late
// call cannot interrupt that action. Without a sequence for action 58 it goes straight to the idle
// action.
void CharViewGetUp(CharView* v, float riseSeconds) {
    if (!(v->animState & ANIM_STATE_KNOCKED_DOWN) || Priority(v->currentAction) > 513) return;
    AnimSet* set = CharViewCurrentSet(v);
    uint32_t id = 0;
    int32_t index = -1;
    if (set && AnimSetResolve(set, v->stance, 58, &id, &index))
        CharViewPlay(v, 58, id, index, riseSeconds);
    else
        CharViewPlayAction(v, CharViewIdleAction(v));
}

int CharViewRefreshPartyFlag(CharView* v) {
    const uint32_t record = RecordFlags(v);
    bool member;
    // In instance type 1 membership is looked up by player number, by agent, or among the party's
    // followers, depending on the character. Elsewhere players count as members, and others only
    // with record flag 0x10.
    if (AvMapGetInstanceType() == 1) {
        if (IsPlayer(v))
            member = PyCliIsOwnPartyPlayer(v->playerNumber) != 0;
        else if (record & 0x30)
            member = PyCliIsOwnPartyAgent(v->agentId) != 0;
        else
            member = PropGetSlot(CHARCLI_SLOT) && CharCliIsPartyFollower(v->agentId);
    } else {
        member = IsPlayer(v) || (record & 0x10);
    }
    const bool was = (v->viewFlags & CVF_PARTY) != 0;
    if (member)
        v->viewFlags |= CVF_PARTY;
    else
        v->viewFlags &= ~CVF_PARTY;
    // The active count moves only when membership really changed during combat, so repeated
    // refreshes do not count the same view twice.
    if (was != member && (v->viewFlags & CVF_COMBAT)) {
        if (member)
            AvActiveCountRaise();
        else
            AvActiveCountLower();
    }
    return member ? 1 : 0;
}
