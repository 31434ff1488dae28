/*
 * Keeps which agents are the target, the candidate and the hovered one, and shows this on their
 * views. Changes go through AvSelectSet and AvSelectSetHover, which switch the views' flags; the
 * first also broadcasts what changed. The update proposes a candidate by facing or by distance,
 * while target and hover come from callers. The same state holds the ring textures for selection
 * markers, so AvSelectInit must run before markers are made. The walk marker and the map flags are
 * ghosts placed on the ground.
 */
#include "Engine/AgentView/AvSelect.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Path/PathPoint.h"

namespace {

constexpr uint32_t kRingA = 9089, kRingB = 9091;
constexpr float    kPi = 3.14159265358979f;

struct SelectState {
    // Each is an agent id, 0 for none. The pending id is a target whose view went away and which
    // is targeted again when its character view returns.
    uint32_t   target = 0, candidate = 0, hover = 0, pending = 0;
    bool       facingMode = false, nearestMode = false;
    // Seconds for which the current candidate is still favoured, set to 0.2 when a new one is
    // picked.
    float      timer = 0.0f;
    int32_t    countdown = 0;
    uint32_t   savedTarget = 0, savedHover = 0;
    HGrTexture ringA = nullptr, ringB = nullptr;
    AvGhost*   walkMarker = nullptr;
};
SelectState g_sel;

// The map flags by slot (null: empty); grown as slots are used.
std::vector<AvGhost*> g_flags;

constexpr uint32_t kWalkMarkerModel = 9097;
// Indexed by slot; slots 4 to 7 share the model of slot 1.
constexpr uint32_t kFlagModels[AV_FLAG_SLOTS] = {254690, 254695, 254696, 254697, 254695, 254695, 254695, 254695};

// A ghost of the model file on the ground of the point's plane.
AvGhost* GroundGhost(uint32_t file, const PathPoint& p, float lifetime) {
    Vec3 at;
    AvGroundPoint(&at, p.x, p.y, p.plane);
    char16_t name[4];
    FileNameFromId(file, name);
    return AvGhostCreate(name, 0, lifetime, at, AV_GHOST_LOADED);
}

void WalkMarkerExpired(AvGhost* ghost) {
    // Forgetting the ghost here keeps AvShowWalkMarker from releasing one that has already
    // expired.
    ASSERT(ghost == g_sel.walkMarker);
    g_sel.walkMarker = nullptr;
}

// The rings are textures of the graphics device read from the archive;
// without either (a headless tool, a test) the markers take a plain white
// texture, since an overlay layer needs one.
HGrTexture LoadRing(uint32_t id) {
    if (!GrDeviceIsCreated() || !FileHasDefaultArchive()) return GrTexCreateSolid(0xFFFFFFFFu);
    char16_t name[4];
    FileNameFromId(id, name);
    return GrTextureCreateFromFile(name, 0x20);
}

// An id that is not 0 must name a view; the ids come from the server and
// from windows, so a stranger is refused here rather than trusted.
bool Known(const char* what, uint32_t agent) {
    if (agent == 0 || AvViewGet(agent)) return true;
    LogMsgA(LOG_LEVEL_ERROR, "Agent views: %s %u refused: no view", what, agent);
    return false;
}

// The candidate counts as secondary only beside a different target. Without a target it is shown
// as selected instead, and a character target of relation 3 suppresses it.
uint32_t Secondary(uint32_t target, uint32_t candidate) {
    if (target == 0 || candidate == 0 || target == candidate) return 0;
    if (AvCharViewGet(target) && AvCharGetRelation(target) == 3) return 0;
    return candidate;
}

void SwitchFlag(uint32_t agent, void (*set)(AgentView*, int), int on) {
    if (agent == 0) return;
    AgentView* v = AvViewGet(agent);
    // The view must still be registered even when its flag is being switched off, so a selection
    // has to be cleared before its view disappears.
    ASSERT(v != nullptr);
    set(v, on);
}

bool Selectable(uint32_t agent) {
    if (!AvGetManager()->partition || !AvViewGet(agent)) return false;
    // A character whose definition marks it as gone (flag 0x10000) is not.
    const CharView* c = AvCharFind(agent);
    // Agents that have a view but are not characters pass this test.
    return !c || !(CharViewRecordFlags(c->characterId) & 0x10000);
}

// The facing search: agents near the focus and in front of the camera score
// highest; a candidate that just changed keeps its place for a moment.
uint32_t FacingSearch() {
    Array<uint32_t> found{16};
    AvFindAgents(0x1F808, &found);
    const Vec3 focus = AvGetFocusPosition();
    const Vec2 look = AvGetCameraDirection2d();
    // The bias is 1.1 right after a change and falls to 1.0 as the timer runs out.
    const float bias = 1.0f + g_sel.timer * 5.0f * 0.1f;
    uint32_t best = 0;
    float    bestScore = 0.0f;
    for (uint32_t i = 0; i < found.count; ++i) {
        AgentView* v = AvViewGet(found.data[i]);
        if (!v) continue;
        const float dx = v->position.x - focus.x, dy = v->position.y - focus.y;
        const float dd = dx * dx + dy * dy;
        // This is 1250 units squared, compared before the square root is taken.
        if (dd > 1562500.0f) continue;
        const float d = std::sqrt(dd);
        const float near = std::max(0.0f, (168.0f - d) / 168.0f);
        const float far = std::max(0.0f, (12499.997f - d) * 0.00008000002f);
        const float c = d > 0.0f ? (look.x * dx + look.y * dy) / d : 1.0f;
        // Weight for being in view: 1 straight ahead, falling with the cube to 0 at 60 degrees
        // from the camera direction.
        const float w = c > 0.5f ? std::pow((c - 0.5f) * 2.0f, 3.0f) : 0.0f;
        const float one = 1.0f - near;
        // The factor scales the top score to about 1. At 84 units an agent straight ahead scores
        // about 0.95 and one at right angles 0.54. Beyond 168 units, an agent outside the 60
        // degrees scores 0 and is never chosen.
        const float score = (0.2f * (1.0f - one * one) + near + w * (far - near)) * 0.8333333f;
        float against = bestScore;
        // The current candidate wins with a slightly lower score and a challenger needs a higher
        // one. Both cases are needed because the candidate may come before or after its rivals in
        // the list.
        if (found.data[i] == g_sel.candidate) against = bestScore / bias;
        else if (best != 0 && best == g_sel.candidate) against = bestScore * bias;
        if (score > against) {
            best = found.data[i];
            bestScore = score;
        }
    }
    ASSERT((best == 0) == (bestScore == 0.0f));
    return best;
}

uint32_t NearestSearch() {
    Array<uint32_t> found{16};
    AvFindAgents(0x301FE80, &found);
    const Vec3 focus = AvGetFocusPosition();
    uint32_t best = 0;
    float    bestSq = 40000.0f;
    bool     any = false;
    for (uint32_t i = 0; i < found.count; ++i) {
        AgentView* v = AvViewGet(found.data[i]);
        if (!v) continue;
        const float dx = v->position.x - focus.x, dy = v->position.y - focus.y, dz = v->position.z - focus.z;
        const float sq = dx * dx + dy * dy + dz * dz;
        // The reach is 200 units in three dimensions. The any flag lets an agent at exactly 200
        // count, and on a tie the first one found stays.
        if (sq > 40000.0f || (any && sq >= bestSq)) continue;
        best = found.data[i];
        bestSq = sq;
        any = true;
    }
    return best;
}

void PickCandidate() {
    uint32_t result = 0;
    if (AvViewsShown() && g_sel.facingMode) result = FacingSearch();
    // Distance is only the fallback when the facing search is off or finds nobody. With both modes
    // off the result is 0, which drops the candidate.
    if (result == 0 && g_sel.nearestMode) result = NearestSearch();
    if (result != g_sel.candidate) {
        g_sel.timer = 0.2f;
        AvSelectSet(g_sel.target, result);
    }
}

}  // namespace

// Overwrites the whole state without closing anything, so rings from an earlier call must have
// gone through AvSelectShutdown first.
void AvSelectInit() {
    g_sel = SelectState{};
    g_sel.ringA = LoadRing(kRingA);
    g_sel.ringB = LoadRing(kRingB);
}

void AvShowWalkMarker(const PathPoint& point) {
    // The old marker goes even when views are hidden and no new one is made.
    if (g_sel.walkMarker) AvGhostRelease(g_sel.walkMarker);
    g_sel.walkMarker = nullptr;
    if (!AvViewsShown()) return;
    g_sel.walkMarker = GroundGhost(kWalkMarkerModel, point, 0.0f);
    if (g_sel.walkMarker) AvGhostSetExpiryCallback(g_sel.walkMarker, WalkMarkerExpired);
}

void AvFlagSet(uint32_t slot, const PathPoint& point) {
    // Slots come from the compass window: one past the eight is refused.
    if (slot >= AV_FLAG_SLOTS) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: map flag slot %u refused", slot);
        return;
    }
    AvFlagClear(slot);
    if (!AvViewsShown()) return;
    if (g_flags.size() <= slot) g_flags.resize(slot + 1, nullptr);
    g_flags[slot] = GroundGhost(kFlagModels[slot], point, AV_GHOST_FOREVER);
    // The flag models are game data: one the archive lacks shows no flag.
    if (!g_flags[slot]) LogMsgA(LOG_LEVEL_ERROR, "Agent views: map flag %u has no model", slot);
}

// A slot never used or already empty is ignored, so AvFlagSet can call this without a test.
void AvFlagClear(uint32_t slot) {
    if (slot >= g_flags.size() || !g_flags[slot]) return;
    AvGhostRelease(g_flags[slot]);
    g_flags[slot] = nullptr;
}

// The ghosts themselves went with the ghosts' shutdown.
void AvFlagShutdown() { std::vector<AvGhost*>().swap(g_flags); }

AvGhost* AvFlagGet(uint32_t slot) { return slot < g_flags.size() ? g_flags[slot] : nullptr; }
uint32_t AvFlagSlotCount() { return uint32_t(g_flags.size()); }
AvGhost* AvWalkMarkerGet() { return g_sel.walkMarker; }

// Only the textures are closed. No view flags are switched and no message is sent, and the walk
// marker is merely forgotten.
void AvSelectShutdown() {
    if (g_sel.ringA) HandleClose(g_sel.ringA);
    if (g_sel.ringB) HandleClose(g_sel.ringB);
    g_sel = SelectState{};
}

void AvSelectSet(uint32_t t, uint32_t c) {
    if (!Known("target", t) || !Known("candidate", c)) return;
    // Any new target replaces the wish to return to the lost one, even while views are hidden.
    // Clearing the target keeps it.
    if (t != 0) g_sel.pending = 0;
    if (!AvViewsShown()) return;
    if (t == g_sel.target && c == g_sel.candidate) return;
    // The selected flag goes to the target, or to the candidate when there is no target. With
    // candidate 7 alone, 7 is selected; adding target 5 moves the flag to 5 and makes 7 secondary,
    // unless relation 3 rules that out.
    const uint32_t oldShown = g_sel.target ? g_sel.target : g_sel.candidate;
    const uint32_t newShown = t ? t : c;
    if (oldShown != newShown) {
        SwitchFlag(oldShown, AgentViewSetSelected, 0);
        SwitchFlag(newShown, AgentViewSetSelected, 1);
    }
    const uint32_t oldSecondary = Secondary(g_sel.target, g_sel.candidate), newSecondary = Secondary(t, c);
    if (oldSecondary != newSecondary) {
        SwitchFlag(oldSecondary, AgentViewSetSecondary, 0);
        SwitchFlag(newSecondary, AgentViewSetSecondary, 1);
    }
    const uint32_t oldCandidate = g_sel.candidate, oldTarget = g_sel.target;
    // Stored before the broadcast, so a receiver that asks for the target or candidate gets the
    // new one.
    g_sel.target = t;
    g_sel.candidate = c;
    // Each id is followed by 1 if it changed. Going from candidate 7 alone to target 5 sends 5, 1,
    // 7, 0, 5, 1.
    AvBroadcastWords(UiMsgAgentView, {newShown, uint32_t(oldShown != newShown), c, uint32_t(oldCandidate != c), t,
                                         uint32_t(oldTarget != t)});
}

void     AvSetTargetAgent(uint32_t agent) { AvSelectSet(agent, g_sel.candidate); }
uint32_t AvGetTargetAgent() { return g_sel.target; }
uint32_t AvGetTargetOrCandidate() { return g_sel.target ? g_sel.target : g_sel.candidate; }
uint32_t AvSelectGetCandidate() { return g_sel.candidate; }
uint32_t AvSelectGetHover() { return g_sel.hover; }
uint32_t AvSelectGetPendingTarget() { return g_sel.pending; }
float    AvSelectGetTimer() { return g_sel.timer; }

void AvSelectSetHover(uint32_t h) {
    if (!Known("hover", h)) return;
    if (!AvViewsShown() || h == g_sel.hover) return;
    SwitchFlag(g_sel.hover, AgentViewSetHovered, 0);
    SwitchFlag(h, AgentViewSetHovered, 1);
    g_sel.hover = h;
}

void AvSelectSetFacingMode(int on) {
    if (bool(on) == g_sel.facingMode) return;
    g_sel.facingMode = on != 0;
    // Picks at once instead of waiting for the next update that searches.
    PickCandidate();
}

void AvSelectSetNearestMode(int on) {
    if (bool(on) == g_sel.nearestMode) return;
    g_sel.nearestMode = on != 0;
    PickCandidate();
}

void AvSelectUpdate(float dt) {
    g_sel.timer = g_sel.timer > dt ? g_sel.timer - dt : 0.0f;
    // Searches on every second call: the first picks and sets 2, the next counts down to 1 and
    // returns, the third reaches 0 and picks again. The timer above runs on every call.
    if (g_sel.countdown != 0 && --g_sel.countdown != 0) return;
    PickCandidate();
    g_sel.countdown = 2;
}

// Calls must alternate, since a second suspend would save the selection already emptied by the
// first. Views must be shown both times, because the setters do nothing while they are hidden.
void AvSelectSuspend(int on) {
    if (on) {
        g_sel.savedHover = g_sel.hover;
        g_sel.savedTarget = g_sel.target;
        AvSelectSet(0, 0);
        AvSelectSetHover(0);
        return;
    }
    const uint32_t target = g_sel.savedTarget, hover = g_sel.savedHover;
    g_sel.savedTarget = g_sel.savedHover = 0;
    // The saved agent may have become unselectable in the meantime. The candidate is not saved;
    // the next search finds one.
    if (target && Selectable(target)) AvSelectSet(target, 0);
    if (hover && Selectable(hover)) AvSelectSetHover(hover);
}

// Must run while the view can still be found, since switching off its flags looks it up.
void AvSelectOnViewRemoved(uint32_t a, int keep) {
    if (a == 0) return;
    const bool wasTarget = a == g_sel.target;
    if (a == g_sel.candidate) AvSelectSet(g_sel.target, 0);
    if (a == g_sel.target) AvSelectSet(0, g_sel.candidate);
    // Set only after the calls above, because AvSelectSet with a target that is not 0 clears the
    // pending id. wasTarget was read early for the same reason: by now the target is gone.
    if (wasTarget && keep) g_sel.pending = a;
    if (a == g_sel.hover) AvSelectSetHover(0);
    if (a == g_sel.savedTarget) g_sel.savedTarget = 0;
    if (a == g_sel.savedHover) g_sel.savedHover = 0;
}

void AvSelectOnCharacterView(uint32_t a) {
    ASSERT(a != 0);
    if (a == g_sel.pending && Selectable(a)) AvSelectSet(a, g_sel.candidate);
}

// Drops the agent and sets it again in each role it holds, because the setters return early when
// the ids stay the same.
void AvSelectRefreshAgent(uint32_t a) {
    if (a == 0) return;
    if (a == g_sel.candidate) {
        AvSelectSet(g_sel.target, 0);
        AvSelectSet(g_sel.target, a);
    }
    if (a == g_sel.target) {
        AvSelectSet(0, g_sel.candidate);
        AvSelectSet(a, g_sel.candidate);
    }
    if (a == g_sel.hover) {
        AvSelectSetHover(0);
        AvSelectSetHover(a);
    }
}

// Kinds are 0 to 2; 0 uses the second ring and the others the first. Kind 1 stacks two layers of
// the same ring, each with its own parameters.
HMapOverlay AvSelectCreateMarker(uint32_t kind, float size) {
    if (kind >= 3) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: selection marker kind %u refused", kind);
        return nullptr;
    }
    if (kind == 0) {
        const uint32_t flags = 0x12;
        HMapOverlay o = MapOverlayCreate(size, 1, &g_sel.ringB, &flags);
        const MapOverlayParam spin{0, 6, kPi / 4.0f};
        MapOverlaySetLayerParams(o, 1, &spin);
        return o;
    }
    if (kind == 1) {
        const HGrTexture textures[2] = {g_sel.ringA, g_sel.ringA};
        const uint32_t   flags[2] = {6, 6};
        HMapOverlay      o = MapOverlayCreate(size, 2, textures, flags);
        const MapOverlayParam pulse[5] = {
            {0, 3, 0.25f}, {0, 5, 1.0f / 3.0f}, {1, 3, 0.25f}, {1, 5, 1.0f / 3.0f}, {1, 4, 1.5f},
        };
        MapOverlaySetLayerParams(o, 5, pulse);
        return o;
    }
    const uint32_t flags = 2;
    return MapOverlayCreate(size, 1, &g_sel.ringA, &flags);
}

// Returns null when the view asks for no colour. Otherwise the caller keeps the marker and gives
// it back through AvSelectionRemoveMarker.
void* AvSelectionMakeMarker(AgentView* v, uint32_t style) {
    AvMarkerInfo info{0, 2};
    v->GetMarker(style, &info);
    if (info.colour == 0) return nullptr;
    // The size is the radius at this moment; later moves pass only position and facing.
    HMapOverlay o = AvSelectCreateMarker(info.kind, v->Radius());
    if (!o) return nullptr;
    AvSelectionMoveMarker(v, o);
    MapOverlaySetColor(o, info.colour);
    return o;
}

void AvSelectionMoveMarker(AgentView* v, void* marker) {
    if (!marker) return;
    MapOverlayUpdate(static_cast<HMapOverlay>(marker), PathPoint{v->position.x, v->position.y, v->plane, 0},
                     v->facingDir);
}

void AvSelectionRemoveMarker(void* marker) {
    if (marker) HandleClose(static_cast<HMapOverlay>(marker));
}
