/*
 * Keeps a pool of records for free-standing models, each led from creation to its end by triggers
 * of the view trigger queue. The create calls meet in Make, which starts a sequence and arms the
 * lifetime trigger; OnTrigger then lets the effects run out and releases the record. A record
 * stands in the active, released or free list, and AvGhostDraw frees the released ones before it
 * places and draws the active ones. Following and facing are worked out from the agents' views at
 * each draw, so attaching or aiming a ghost moves nothing until then.
 */
#include "Engine/AgentView/AvGhost.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

using IAgentView::CTrigger;

struct AvGhost {
    uint32_t      anchor = 0;
    // Taken from the ghost's own model by AvGhostAttach and looked up on the anchor's model; 0
    // means no attach point is tried.
    uint32_t      linkKey = 0;
    // Called when the lifetime trigger fires, before the effects run out; AvGhostRelease does not
    // call it.
    AvGhostExpiry expiry = nullptr;
    Vec2          facing{1, 0};
    uint32_t      flags = 0;
    HModel        model = nullptr;
    // Shared by the beam target and the agent to face: the later setter decides for both.
    uint32_t      otherAgent = 0;
    Vec3          position{0, 0, 0};
    List          triggers;  // of CTrigger, through their owner link
    uint32_t      teamTint = 0;
    // Bookkeeping of the module: the record's index (the triggers carry it),
    // its use count (a trigger of an earlier use never reaches a later one)
    // and where it stands.
    uint32_t      index = 0;
    uint32_t      generation = 0;
    enum State { FREE, ACTIVE, RELEASED } state = FREE;
};

namespace {

// A sequence waiting on a trigger of type 17 (record kind 28).
struct SeqRecord : IAgentView::CTriggerAttached {
    uint32_t kind = 28;
    uint32_t sequenceId = 0;
};

struct Attached {
    uint32_t agent;
    AvGhost* ghost;
};

// `records` owns the ghosts until shutdown and never shrinks before it, so a trigger can carry an
// index; the other lists only point at the same records.
struct GhostState {
    std::vector<AvGhost*> records;  // every record made, by index
    std::vector<AvGhost*> active, released, free;
    std::vector<Attached> attached;
};
GhostState g_gh;

// `flags`, `model` and `position` keep their old values here and are set by Make; `triggers` is
// already empty, as AvGhostRelease drained it.
AvGhost* NewRecord() {
    AvGhost* g;
    if (!g_gh.free.empty()) {
        g = g_gh.free.back();
        g_gh.free.pop_back();
    } else {
        g = new AvGhost;
        g->index = uint32_t(g_gh.records.size());
        ListSetLinkOffset(&g->triggers, AvTriggerOwnerLinkOffset());
        g_gh.records.push_back(g);
        if (g_gh.attached.capacity() < 32) g_gh.attached.reserve(32);
    }
    ++g->generation;
    g->anchor = g->linkKey = g->otherAgent = g->teamTint = 0;
    g->expiry = nullptr;
    g->facing = {1, 0};
    g->state = AvGhost::ACTIVE;
    return g;
}

AvGhost* GhostOf(const CTrigger* t) {
    ASSERT(t->data1 < g_gh.records.size());
    AvGhost* g = g_gh.records[t->data1];
    ASSERT(g->generation == t->data2 && g->state == AvGhost::ACTIVE);
    return g;
}

void OnTrigger(CTrigger* t);

CTrigger* AddTrigger(AvGhost* g, uint32_t type, float delay) {
    CTrigger* t = AvTriggerAddCallback(type, OnTrigger, delay, g->index, g->generation);
    ListInsert(&g->triggers, t, LIST_BEFORE, nullptr);
    return t;
}

void RemoveAttached(AvGhost* g) {
    for (size_t i = 0; i < g_gh.attached.size();) {
        if (g_gh.attached[i].ghost == g) {
            // The last entry fills the gap and `i` stays, since the entry moved in has not been
            // looked at yet.
            g_gh.attached[i] = g_gh.attached.back();
            g_gh.attached.pop_back();
        } else {
            ++i;
        }
    }
}

void OnTrigger(CTrigger* t) {
    AvGhost* g = GhostOf(t);
    switch (t->type) {
    case AV_GHOST_EVENT_LIFETIME: {
        if (g->expiry) {
            // Taken before the call, because an ACTIVE state alone could belong to a later use of
            // the same record.
            const uint32_t generation = g->generation;
            g->expiry(g);
            // The callback may end the ghost itself.
            if (g->state != AvGhost::ACTIVE || g->generation != generation) return;
        }
        // The running trigger leaves the ghost's list first, so that AvGhostRelease below does not
        // cancel the trigger it is called from.
        ListLinkUnlink(&t->ownerLink);
        // The result serves as the delay of the second trigger: 1.5 releases the ghost 1.5 seconds
        // later, 0 or less releases it now.
        const float rest = ModelFinish(g->model, 1);
        if (rest <= 0.0f) {
            AvGhostRelease(g);
        } else {
            AddTrigger(g, AV_GHOST_EVENT_EFFECTS_DONE, rest);
            g->flags |= AV_GHOST_FINISHING;
        }
        break;
    }
    case AV_GHOST_EVENT_EFFECTS_DONE:
        AvGhostRelease(g);
        break;
    case AV_GHOST_EVENT_SEQUENCES:
        while (auto* r = static_cast<IAgentView::CTriggerAttached*>(ListHead(&t->attached))) {
            ListUnlink(&t->attached, r);
            auto* seq = static_cast<SeqRecord*>(r);
            ModelPlaySequenceId(g->model, seq->sequenceId, 0);
            delete seq;
        }
        break;
    default:
        ASSERT(!"ghost trigger of an unknown type");
    }
}

// A lifetime of 0 becomes the sequence's duration, a negative one a delay of 0, and infinity arms
// no trigger at all. An id the model lacks falls back to index 0.
void StartSequence(AvGhost* g, uint32_t sequenceId, float lifetime) {
    int32_t first = 0;
    uint32_t count = 0;
    ModelFindSequences(g->model, sequenceId, &first, &count);
    if (count == 0) first = 0;
    uint32_t playFlags = 2;
    if (lifetime == 0.0f) {
        float duration = 0.0f;
        // Guards the read of the sequence: a model with none keeps a duration of 0 and gets a
        // trigger without delay.
        if (ModelGetSequenceIds(g->model, nullptr, 0) > uint32_t(first)) {
            ModelSequenceInfo info{};
            ModelGetSequence(g->model, uint32_t(first), &info);
            duration = info.duration;
        }
        lifetime = duration;
        playFlags = 6;
    }
    ModelPlaySequence(g->model, uint32_t(first), playFlags);
    if (std::isfinite(lifetime)) AddTrigger(g, AV_GHOST_EVENT_LIFETIME, lifetime > 0.0f ? lifetime : 0.0f);
}

// Takes over one reference to the model, which AvGhostRelease later hands to AvReleaseModelLater.
// Chest and water exclude each other because both settle the height.
AvGhost* Make(HModel model, uint32_t sequenceId, float lifetime, const Vec3& position, uint32_t flags) {
    ASSERT((flags & (AV_GHOST_CHEST | AV_GHOST_WATER)) != (AV_GHOST_CHEST | AV_GHOST_WATER));
    AvGhost* g = NewRecord();
    // Placed at its first draw: a model the caller held may stand anywhere.
    g->flags = flags | AV_GHOST_MOVED;
    g->model = model;
    g->position = position;
    ModelSetRenderGroup(model, 2);
    StartSequence(g, sequenceId, lifetime);
    g_gh.active.push_back(g);
    return g;
}

Vec3 RaisedPosition(const AgentView* v, bool chest) {
    Vec3 p = v->position;
    if (chest) p.z -= 0.5f * v->Height();  // z grows downward
    return p;
}

// The attach point of the key on a drawn view's model, else its position
// raised by half its height.
Vec3 EndPoint(const AgentView* v, uint32_t linkKey) {
    Vec3 p;
    if (linkKey && v->model && (v->flags & AVF_DRAWN) && AvGetAttachPoint(v->model, linkKey, &p)) return p;
    return RaisedPosition(v, true);
}

// {3, 4} becomes {0.6, 0.8}; a zero or non-finite length gives {1, 0}, so the model gets a usable
// direction.
Vec2 Normalised(Vec2 f) {
    const float len = std::sqrt(f.x * f.x + f.y * f.y);
    if (!(len > 0.0f) || !std::isfinite(len)) return {1, 0};
    return {f.x / len, f.y / len};
}

// Position comes before facing, because the direction to another agent is measured from the
// ghost's new position. Once the anchor's view is gone, the ghost stays where it last stood.
void Place(AvGhost* g) {
    AgentView* anchor = AvViewGet(g->anchor);
    if (g->flags & AV_GHOST_FOLLOW) {
        if (anchor) {
            g->flags |= AV_GHOST_MOVED;
            // A beam is stretched only on a following ghost, so AvGhostSetBeamTarget needs
            // AvGhostAttach too. While either view is not drawn, the ghost is placed like a plain
            // follower.
            AgentView* other = (g->flags & AV_GHOST_BEAM) ? AvViewGet(g->otherAgent) : nullptr;
            if (other && (anchor->flags & AVF_DRAWN) && (other->flags & AVF_DRAWN)) {
                const Vec3 a = EndPoint(anchor, g->linkKey), b = EndPoint(other, g->linkKey);
                const float va[4] = {a.x, a.y, a.z, 1.0f}, vb[4] = {b.x, b.y, b.z, 1.0f};
                ModelSetMaterialVector(g->model, 1, va);
                ModelSetMaterialVector(g->model, 2, vb);
                g->position = anchor->position;
            } else if (Vec3 p; g->linkKey && anchor->model && (anchor->flags & AVF_DRAWN) &&
                                AvGetAttachPoint(anchor->model, g->linkKey, &p)) {
                g->position = p;
            } else {
                g->position = RaisedPosition(anchor, (g->flags & AV_GHOST_CHEST) != 0);
            }
            // Replaces the height from whichever branch ran: with z growing downward, water at 10
            // puts the ghost at 9.5, half a unit above the surface.
            if (g->flags & AV_GHOST_WATER) g->position.z = MapGetWaterHeight() - 0.5f;
        }
    }
    if (g->flags & AV_GHOST_FACE) {
        // The other agent wins over the anchor's direction, which steps in while the other has no
        // view.
        if (AgentView* other = AvViewGet(g->otherAgent)) {
            g->facing = Normalised({other->position.x - g->position.x, other->position.y - g->position.y});
            g->flags |= AV_GHOST_MOVED;
        } else if ((g->flags & AV_GHOST_FOLLOW) && anchor) {
            g->facing = anchor->facingDir;
            g->flags |= AV_GHOST_MOVED;
        }
    } else if ((g->flags & AV_GHOST_FOLLOW) && anchor) {
        g->facing = anchor->facingDir;
        g->flags |= AV_GHOST_MOVED;
    }
    if (g->facing.x == 0.0f && g->facing.y == 0.0f) g->facing = {1, 0};
}

}  // namespace

AvGhost* AvGhostCreate(const char16_t* fileName, uint32_t sequenceId, float lifetime, const Vec3& position,
                       uint32_t flags) {
    if (!fileName || !*fileName) return nullptr;
    if (!(flags & AV_GHOST_LOADED) && !ModelPreload(fileName)) return nullptr;
    HModel model = ModelCreate(fileName, position, (flags & AV_GHOST_FLAGS10) ? 10 : 2);
    return Make(model, sequenceId, lifetime, position, flags);
}

AvGhost* AvGhostCreateFromModel(HModel model, uint32_t sequenceId, float lifetime, const Vec3& position,
                                uint32_t flags) {
    ASSERT(model != nullptr);
    return Make(ModelAddRef(model), sequenceId, lifetime, position, flags);
}

// The agent only gives the starting place; following it takes AvGhostAttach. The model is shared
// with the caller, so the move shows on the caller's handle too.
AvGhost* AvGhostCreateOnAgent(HModel model, uint32_t sequenceId, float lifetime, uint32_t agent, uint32_t flags) {
    ASSERT(model != nullptr);
    Vec3 p{0, 0, 0};
    if (AgentView* v = AvViewGet(agent)) p = RaisedPosition(v, (flags & AV_GHOST_CHEST) != 0);
    ModelSetPosition(model, p, Vec3{1, 0, 0});
    return Make(ModelAddRef(model), sequenceId, lifetime, p, flags);
}

void AvGhostRelease(AvGhost* g) {
    ASSERT(g && g->state == AvGhost::ACTIVE);
    // The graphics of the model may still be in this frame's scene list: the
    // model goes with the next frame's release.
    AvReleaseModelLater(g->model);
    g->model = nullptr;
    while (auto* t = static_cast<CTrigger*>(ListHead(&g->triggers))) {
        // The records belong to the trigger and are deleted before the cancel, since it will no
        // longer fire and do so itself.
        while (auto* r = static_cast<IAgentView::CTriggerAttached*>(ListHead(&t->attached))) {
            ListUnlink(&t->attached, r);
            delete r;
        }
        AvTriggerCancel(t);  // also unlinks it from the ghost's list
    }
    if (g->flags & AV_GHOST_WATER) RemoveAttached(g);
    // Shifting rather than swapping keeps the creation order that AvGhostAt promises.
    g_gh.active.erase(std::find(g_gh.active.begin(), g_gh.active.end(), g));
    g->state = AvGhost::RELEASED;
    g_gh.released.push_back(g);
}

void AvGhostAttach(AvGhost* g, uint32_t agent) {
    g->anchor = agent;
    g->linkKey = ModelGetLinkKey(g->model);
    g->flags |= AV_GHOST_FOLLOW | AV_GHOST_MOVED;
    if (g->flags & AV_GHOST_WATER) g_gh.attached.push_back({agent, g});
}

AvGhost* AvGhostFindAttached(uint32_t agent) {
    for (const Attached& a : g_gh.attached)
        if (a.agent == agent) return a.ghost;
    return nullptr;
}

void AvGhostSetBeamTarget(AvGhost* g, uint32_t agent) {
    g->otherAgent = agent;
    g->flags |= AV_GHOST_BEAM | AV_GHOST_MOVED;
}

void AvGhostFaceAgent(AvGhost* g, uint32_t agent) {
    g->otherAgent = agent;
    g->flags |= AV_GHOST_FACE | AV_GHOST_MOVED;
}

// Any length will do, as the draw normalises it. On a following or facing ghost, Place writes over
// it while the agent's view exists.
void AvGhostSetFacing(AvGhost* g, const Vec2& facing) {
    g->facing = facing;
    g->flags |= AV_GHOST_MOVED;
}

void AvGhostSetScale(AvGhost* g, float scale) {
    if (scale != 0.0f) ModelSetScale(g->model, scale);
}

// The models hold no tintable textures yet: the team index is kept for the
// model's first texture.
void     AvGhostSetTeamTint(AvGhost* g, uint32_t team) { g->teamTint = team; }
uint32_t AvGhostTeamTint(const AvGhost* g) { return g->teamTint; }

void AvGhostPlaySequence(AvGhost* g, uint32_t sequenceId) { ModelPlaySequenceId(g->model, sequenceId, 0); }

// Infinity cancels the waiting end and sets none, so the ghost then stays until released. Triggers
// of other types are left alone.
void AvGhostSetLifetime(AvGhost* g, float seconds) {
    ASSERT(g->state == AvGhost::ACTIVE);
    RemoveAttached(g);
    // A new end replaces an earlier one still waiting.
    for (auto* t = static_cast<CTrigger*>(ListHead(&g->triggers)); t;) {
        auto* next = static_cast<CTrigger*>(ListNext(&g->triggers, t));
        if (t->type == AV_GHOST_EVENT_LIFETIME) AvTriggerCancel(t);
        t = next;
    }
    if (std::isfinite(seconds)) AddTrigger(g, AV_GHOST_EVENT_LIFETIME, seconds > 0.0f ? seconds : 0.0f);
}

void AvGhostSetExpiryCallback(AvGhost* g, AvGhostExpiry callback) { g->expiry = callback; }

void AvGhostQueueSequence(AvGhost* g, float delay, uint32_t sequenceId) {
    CTrigger* t = AddTrigger(g, AV_GHOST_EVENT_SEQUENCES, delay);
    auto* r = new SeqRecord;
    r->sequenceId = sequenceId;
    // The trigger's list owns the record: OnTrigger deletes it after playing, or AvGhostRelease if
    // the ghost ends first.
    ListInsert(&t->attached, static_cast<IAgentView::CTriggerAttached*>(r), LIST_BEFORE, nullptr);
}

bool AvGhostDraw(Array<HandleRecord*>* list, float elapsed) {
    // Freed here and not at release, so a pointer held since the last draw meets a RELEASED record
    // rather than another ghost.
    for (AvGhost* g : g_gh.released) {
        g->state = AvGhost::FREE;
        g_gh.free.push_back(g);
    }
    g_gh.released.clear();
    const uint32_t before = list ? list->count : 0;
    for (AvGhost* g : g_gh.active) {
        Place(g);
        if (g->flags & AV_GHOST_MOVED) {
            const Vec2 f = Normalised(g->facing);
            ModelSetPosition(g->model, g->position, Vec3{f.x, f.y, 0.0f});
        }
        ModelDraw(g->model, list, elapsed, g->flags & AV_GHOST_FINISHING);
        // A ghost that neither follows nor faces an agent skips ModelSetPosition from now on,
        // until a setter raises the flag again.
        g->flags &= ~AV_GHOST_MOVED;
    }
    return list && list->count != before;
}

// Must run before the trigger queue shuts down and before the manager's release list is emptied,
// as in AvShutdown: each release cancels triggers and puts a model on that list.
void AvGhostShutdown() {
    while (!g_gh.active.empty()) AvGhostRelease(g_gh.active.back());
    for (AvGhost* g : g_gh.records) delete g;
    g_gh = GhostState{};
}

void AvGhostGetInfo(const AvGhost* g, AvGhostInfo* out) {
    *out = {g->anchor, g->linkKey, g->flags, g->otherAgent, g->position, g->facing, g->model};
}

uint32_t AvGhostActiveCount() { return uint32_t(g_gh.active.size()); }
AvGhost* AvGhostAt(uint32_t index) { return index < g_gh.active.size() ? g_gh.active[index] : nullptr; }
