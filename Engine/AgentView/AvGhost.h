// Ghosts: models shown in the world that belong to no agent view (walk
// markers, map flags, spell effects on the ground or riding on an agent,
// beams between two agents, ripples on the water). A ghost plays one
// sequence, lives for a set time or until released, may follow or face an
// agent, and ends by letting its model's effects run out. This module keeps
// them, moves and draws them once a frame and recycles their records.
#pragma once
#include <cstdint>
#include <limits>

#include "Base/rtl/RtlMath.h"

struct HModelRec;
using HModel = HModelRec*;
struct HandleRecord;
template <class T> struct Array;

enum : uint32_t {
    AV_GHOST_CHEST = 0x1,      // placed on an agent: raised by half the agent's height
    AV_GHOST_LOADED = 0x2,     // the model is known to be loaded: no preload check
    AV_GHOST_FLAGS10 = 0x4,    // the model is created with creation flags 10 (else 2)
    AV_GHOST_WATER = 0x8,      // floats on the water; listed by its anchor in the attached table
    AV_GHOST_FINISHING = 0x10, // drawn with draw flag 0x10 while its effects run out
    AV_GHOST_BEAM = 0x20,      // stretched from the anchor to the other agent
    AV_GHOST_MOVED = 0x40,     // position or facing changed: placed at the next draw
    AV_GHOST_FOLLOW = 0x80,    // follows the anchor every frame
    AV_GHOST_FACE = 0x100,     // faces the other agent every frame
};

// Trigger types on a ghost (callback triggers of the view trigger queue).
enum : uint32_t {
    AV_GHOST_EVENT_EFFECTS_DONE = 11,
    AV_GHOST_EVENT_LIFETIME = 12,
    AV_GHOST_EVENT_SEQUENCES = 17,
};

constexpr float AV_GHOST_FOREVER = std::numeric_limits<float>::infinity();

struct AvGhost;
using AvGhostExpiry = void (*)(AvGhost* ghost);

// A ghost of the model file at the position, or null when flag 0x2 is clear
// and the file is not available yet. A lifetime of 0 is the sequence's own
// duration; AV_GHOST_FOREVER never ends by itself.
AvGhost* AvGhostCreate(const char16_t* fileName, uint32_t sequenceId, float lifetime, const Vec3& position,
                       uint32_t flags);
// The same for a model the caller holds (the ghost takes its own reference).
AvGhost* AvGhostCreateFromModel(HModel model, uint32_t sequenceId, float lifetime, const Vec3& position,
                                uint32_t flags);
// At the agent's view (the origin for an agent without one).
AvGhost* AvGhostCreateOnAgent(HModel model, uint32_t sequenceId, float lifetime, uint32_t agent, uint32_t flags);
// Ends the ghost at once; its record is reused after the next draw.
void     AvGhostRelease(AvGhost* ghost);
void     AvGhostAttach(AvGhost* ghost, uint32_t agent);
AvGhost* AvGhostFindAttached(uint32_t agent);
void     AvGhostSetBeamTarget(AvGhost* ghost, uint32_t agent);
void     AvGhostFaceAgent(AvGhost* ghost, uint32_t agent);
void     AvGhostSetFacing(AvGhost* ghost, const Vec2& facing);
void     AvGhostSetScale(AvGhost* ghost, float scale);
void     AvGhostSetTeamTint(AvGhost* ghost, uint32_t team);
void     AvGhostPlaySequence(AvGhost* ghost, uint32_t sequenceId);
// Out of the attached table; the ghost ends after `seconds` (0: at the next
// trigger update).
void     AvGhostSetLifetime(AvGhost* ghost, float seconds);
void     AvGhostSetExpiryCallback(AvGhost* ghost, AvGhostExpiry callback);
// Plays the sequence on the ghost's model after `delay` seconds.
void     AvGhostQueueSequence(AvGhost* ghost, float delay, uint32_t sequenceId);
// Once a frame: places and draws every active ghost; true when anything was
// added to the list.
bool     AvGhostDraw(Array<HandleRecord*>* list, float elapsed);
void     AvGhostShutdown();

struct AvGhostInfo {
    uint32_t anchor, linkKey, flags, otherAgent;
    Vec3     position;
    Vec2     facing;
    HModel   model;
};
void     AvGhostGetInfo(const AvGhost* ghost, AvGhostInfo* out);
uint32_t AvGhostActiveCount();
// The active ghosts in creation order.
AvGhost* AvGhostAt(uint32_t index);
uint32_t AvGhostTeamTint(const AvGhost* ghost);
