/*
 * Gives a character its sounds, footsteps, water effects and shadow. The view holds two sound
 * handles: a slot for one sound at a time, and a loop handle whose loudness drives the speech
 * deformer; a metered sound started in the slot is handed to the loop as well.
 * CharViewUpdateSounds has to run regularly, because it moves the slot's sound with the character
 * and closes handles whose sound has ended. CharViewCheckWater turns the character's height
 * against the water level into view flags, and the ground code of footsteps and the water effect's
 * sequence depend on those flags.
 */
#include "Engine/AgentView/CharViewSound.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapProps.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"
#include "Engine/Sound/Snd.h"

namespace {

// Returned by reference, so that Release and assignments through it change the view's own field.
HSound& Slot(CharView* v) { return reinterpret_cast<HSound&>(v->soundSlot); }
HSound& Loop(CharView* v) { return reinterpret_cast<HSound&>(v->loopSound); }

// Drops the reference and nulls the handle, so a second call does nothing. It does not stop the
// sound; callers that want silence call SndStop first.
void Release(HSound& h) {
    if (h) HandleClose(h);
    h = nullptr;
}

bool Controlled(const CharView* v) { return (v->viewFlags & CVF_CONTROLLED) != 0; }

// The ground effect a controlled character's step leaves, by ground code.
uint32_t GroundEffectFile(uint32_t code) {
    switch (code) {
    case 4: return 9167;
    case 44: return 51367;
    case 24: return 74041;
    case 48: return 153614;
    default: return 0;
    }
}

struct WaterKind {
    uint32_t splash, effect;
};
// A zero member means there is nothing to show: kind 3 has a lasting effect but no splash.
WaterKind WaterOf(uint32_t kind) {
    switch (kind) {
    case 1: return {43043, 42631};
    case 2: return {74047, 74046};
    case 3: return {0, 143790};
    default: return {0, 0};
    }
}

void StopDeformer(CharView* v) {
    if (v->model) ModelDeformerStop(v->model, CV_DEFORMER_SPEECH);
}

}  // namespace

// The busy test comes before the name test, so a call with a null or empty name still reports a
// playing sound and still closes a finished one.
int CharViewPlaySound(CharView* v, const char16_t* fileName, uint32_t flags) {
    HSound& slot = Slot(v);
    if (slot) {
        if (const int busy = SndIsPlaying(slot)) return busy;
        Release(slot);
    }
    if (!fileName || !*fileName) return 0;
    // The slot keeps the handle to poll and move the sound later, so fire-and-forget is removed
    // whatever the caller passed.
    flags &= ~SND_FLAG_FIRE_FORGET;
    if (v->playerNumber != 0) flags |= SND_FLAG_RAISED;
    slot = SndPlayAt(fileName, flags, v->position, 0.0f);
    if (slot && (flags & SND_FLAG_METER)) CharViewSetLoopSound(v, slot);
    return 0;
}

// The old loop is stopped and its deformer ended before the null test, so passing null simply ends
// the current loop.
void CharViewSetLoopSound(CharView* v, HandleRecord* sound) {
    HSound& loop = Loop(v);
    if (loop) {
        if (SndIsPlaying(loop)) SndStop(loop, 0);
        Release(loop);
        StopDeformer(v);
    }
    if (!sound) return;
    // The duplicate lets the slot and the loop close their handles independently, even when both
    // refer to the same sound.
    loop = HandleDuplicate(sound);
    if (v->model) ModelDeformerPlay(v->model, CV_DEFORMER_SPEECH, 1.0f, 0);
}

void CharViewStopLoopSound(CharView* v) {
    HSound& loop = Loop(v);
    if (!loop) return;
    if (SndIsPlaying(loop)) SndStop(loop, 0);
    Release(loop);
    StopDeformer(v);
}

void CharViewUpdateSounds(CharView* v) {
    HSound& slot = Slot(v);
    if (slot) {
        if (SndIsPlaying(slot))
            SndSetPosition(slot, v->position);
        else
            Release(slot);
    }
    HSound& loop = Loop(v);
    if (loop) {
        if (SndIsPlaying(loop)) {
            // The amplitude is capped at 1, so a level of 1.4 gives the deformer full weight and
            // no more.
            if (v->model) ModelDeformerSetWeight(v->model, CV_DEFORMER_SPEECH, std::min(SndGetAmplitude(loop), 1.0f));
        } else {
            Release(loop);
            StopDeformer(v);
        }
    }
}

// Closes both references only; unlike CharViewStopLoopSound it neither stops the loop nor touches
// the deformer.
void CharViewReleaseSounds(CharView* v) {
    Release(Slot(v));
    Release(Loop(v));
}

uint32_t CharViewGroundCode(CharView* v) {
    // Being in water overrides the map's surface type, except on map 677, where the surface type
    // is used even there.
    if ((v->viewFlags & CVF_UNDER_WATER) && MsCliGetMapId() != 677) return (v->viewFlags & CVF_WADING) ? 36 : 32;
    if (!MapGetInstalled()) return 0;
    return MapGetSurfaceType(PathPoint{v->position.x, v->position.y, v->plane, 0});
}

void CharViewFootstep(CharView* v, uint32_t foot) {
    uint32_t g = CharViewGroundCode(v);
    if (Controlled(v)) {
        if (const uint32_t file = GroundEffectFile(g)) {
            if (IAgentView::PendingGhost* r = PendingGhostCreate(v, file, 0, 0.0f, PG_PLACE_WORLD)) {
                // Placed slightly ahead along the movement, 0.06 of the velocity: at 100 units per
                // second the effect lands 6 units in front.
                r->position = {v->position.x + 0.06f * v->velocity.x, v->position.y + 0.06f * v->velocity.y,
                               v->position.z};
                PendingGhostStart(r);
            }
        }
    }
    // Ground without a code falls back to 4 on plane 0 and 12 on other planes, which become sound
    // classes 1 and 3 below. The ground effect was looked up before this, so the fallback 4 leaves
    // none.
    if (g == 0) g = v->plane != 0 ? 12 : 4;
    if (v->model) AvPlayFootstepSound(v->model, foot, CharViewGetProfession(v, 0), g / 4, v->position, Controlled(v));
    // The armour of the legs and the chest rattles with the step: the step
    // status sound of their hit location classes.
    AvPlayStatusSound(CharViewHitClass(v, 3) | CharViewHitClass(v, 2), v->position, Controlled(v));
    Vec3 at = v->position;
    // The print goes to the foot's attach point only when the model is drawn and has that point;
    // otherwise it stays at the character's position.
    if (v->model && (v->flags & AVF_DRAWN)) {
        Vec3 p;
        if (AvGetAttachPoint(v->model, foot == 1 ? 0x5F19F6F2u : 0x932A411u, &p)) at = p;
    }
    const uint32_t print = (v->viewFlags & CVF_SEX_FIELD) ? (foot == 1 ? 1 : 0) : (foot == 1 ? 3 : 2);
    AvFootprintStamp(Vec3{v->position.x, v->position.y, float(v->plane)}, at, v->facingDir,
                     v->model ? ModelGetScale(v->model) : 1.0f, print);
}

void CharViewCheckWater(CharView* v) {
    if (!MapGetInstalled()) return;
    const float w = MapGetWaterHeight(), z = v->position.z;
    // Larger z is deeper. With the water at 0, z = 10 is in water only (ground code 32), z = 30
    // also sets the wading flag (36), and z = -5 is out of the water.
    if (z > w + 24.0f)
        v->viewFlags |= CVF_WADING;
    else
        v->viewFlags &= ~CVF_WADING;
    if (w >= z) {
        if (v->viewFlags & CVF_UNDER_WATER) {
            v->viewFlags &= ~CVF_UNDER_WATER;
            if (AvGhost* g = AvGhostFindAttached(v->agentId)) AvGhostSetLifetime(g, 0.0f);
        }
        return;
    }
    // Already in the water: the splash and the lasting effect start once per entry, not on each
    // call.
    if (v->viewFlags & CVF_UNDER_WATER) return;
    v->viewFlags |= CVF_UNDER_WATER;
    if (!Controlled(v)) return;
    const WaterKind kind = WaterOf(MapGetWaterKind());
    if (kind.splash) CharViewShowEffect(v, kind.splash, 0);
    // The effect has no end of its own; leaving the water finds it by agent and sets its lifetime
    // to 0.
    if (kind.effect)
        CharViewShowEffectSeq(v, kind.effect, 0, (v->animState & ANIM_STATE_MOVING) ? CV_WATER_MOVING : CV_WATER_STILL,
                              AV_GHOST_FOREVER, AV_GHOST_WATER);
}

void CharViewWaterFollowMovement(CharView* v, int moving) {
    if (!(v->viewFlags & CVF_UNDER_WATER)) return;
    if (AvGhost* g = AvGhostFindAttached(v->agentId)) AvGhostPlaySequence(g, moving ? CV_WATER_MOVING : CV_WATER_STILL);
}

void CharViewUpdateShadow(CharView* v, int culled, float elapsed, int* advanced) {
    *advanced = 0;
    const Vec3  c = AvGetCameraPosition();
    const float dx = v->position.x - c.x, dy = v->position.y - c.y, dz = v->position.z - c.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // All conditions are tested again on each call, so a shadow lost to distance or culling is
    // created anew by the first call that passes.
    const bool  has = !culled && v->model && !(ModelGetFileFlags(v->model) & 0x20) && (v->flags & AVF_DRAWN) &&
                     !(v->charCopy.stateFlags & 0x1000) && distance <= AvShadowFarDistance();
    if (!has) {
        CharViewReleaseShadow(v);
        return;
    }
    if (!v->shadow)
        v->shadow = AvShadowCreate(v->model, v->position, v->agentId != 0 && v->agentId == AvGetFocusAgent());
    AvShadowDraw(static_cast<HShadow>(v->shadow), v->model, v->position, v->plane, elapsed, elapsed, distance,
                 advanced);
}

void CharViewReleaseShadow(CharView* v) {
    if (v->shadow) HandleClose(static_cast<HShadow>(v->shadow));
    v->shadow = nullptr;
}

void CharViewShadowFade(CharView* v, float seconds) {
    if (v->shadow) AvShadowFadeOut(static_cast<HShadow>(v->shadow), seconds);
}
