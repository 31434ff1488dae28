// Animation sets: a character view asks for one of 63 animation actions in
// a weapon stance, never for a sequence. The set of a model file groups the
// model's sequences by id and resolves (stance, action) to a group through
// the action catalogue, the stance table and each stance's fallback order.
// Sets are shared by every character of one model file and kept in a cache
// that frees them a minute after their last user let go.
#pragma once
#include <cstdint>

struct HModelRec;
using HModel = HModelRec*;

constexpr uint32_t ANIM_STANCE_COUNT = 12;
constexpr uint32_t ANIM_ACTION_COUNT = 63;
constexpr int32_t  ANIM_ACTION_NONE = 63;

// Base numbers of actions whose sequence the caller supplies.
constexpr uint32_t ANIM_BASE_NAMED = 0xFFFFFFFDu;     // -3: a named sequence
constexpr uint32_t ANIM_BASE_SCRIPTED = 0xFFFFFFFEu;  // -2: a scripted sequence
constexpr uint32_t ANIM_BASE_WEAPON = 0xFFFFFFFCu;    // -4: a weapon-specific skill sequence
constexpr uint32_t ANIM_BASE_NONE = 0xFFFFFFFFu;

// Animation state bits the actions own (the view's `animState`).
enum : uint32_t {
    ANIM_STATE_SKILL = 0x1,
    ANIM_STATE_EMOTE = 0x2,
    ANIM_STATE_LOOPING = 0x4,
    ANIM_STATE_MOVING = 0x8,
    ANIM_STATE_KNOCKED_DOWN = 0x10,
    ANIM_STATE_ATTACKING = 0x20,
    ANIM_STATE_BLOCKED = 0x400,
};

struct AnimAction {
    uint32_t base;        // ANIM_BASE_* for caller-supplied sequences
    uint32_t alternative; // ANIM_BASE_NONE: none
    uint32_t priority;
    uint8_t  singleStance;
    uint32_t ownBits;     // set while the action plays
    uint32_t extraBits;   // set when it starts and left set
    uint8_t  keepsAttacking;  // starting it leaves bit 0x20 alone
    uint32_t playFlags;   // handed to the model with its sequence
};
extern const AnimAction g_animActions[ANIM_ACTION_COUNT];

struct AnimStance {
    char    letter;
    uint8_t fallback[8];  // its own number first
};
extern const AnimStance g_animStances[ANIM_STANCE_COUNT];

constexpr uint32_t ANIM_FIDGET_COUNT = 6;
extern const uint32_t g_animFidgetIds[ANIM_FIDGET_COUNT];
// The cheap test before the fidget table is searched.
bool AnimIsFidgetCandidate(uint32_t id);

struct AnimSetGroup {
    uint32_t id;
    uint32_t first;  // sequence index of the group's first sequence
    uint32_t count;
};

struct AnimSet;

// The set of the model's file, one reference more for the caller; null
// (logged) for a model the set cannot be built from. `fidgets` is the
// character record's flag 0x200.
AnimSet* AnimSetAcquire(HModel model, int fidgets);
// Builds or finds the set of a named file from its lists (what
// AnimSetAcquire reads from the model): sequence ids in index order and
// attach point kinds in any order.
AnimSet* AnimSetAcquireLists(const char16_t* fileName, const uint32_t* sequenceIds, uint32_t sequenceCount,
                             const uint32_t* attachPoints, uint32_t attachCount, int fidgets);
void     AnimSetRelease(AnimSet* set);
// The group of (stance, action): its id and its first sequence index, or a
// random one of a group of several. Not found: id 0xFFFFFFFF, index 0, 0.
int      AnimSetResolve(AnimSet* set, uint32_t stance, uint32_t action, uint32_t* sequenceId, int32_t* sequenceIndex);
int      AnimSetHasLinkKey(const AnimSet* set, uint32_t linkKey);
int      AnimSetFindWeaponSkill(const AnimSet* set, uint32_t stance, uint32_t base, int32_t* sequenceIndex);
// A random id of the fidget list, 0xFFFFFFFF when it is empty.
uint32_t AnimSetRandomFidget(const AnimSet* set);
// The group with the id, or null.
const AnimSetGroup* AnimSetFindGroup(const AnimSet* set, uint32_t id);

uint32_t AnimSetGroupCount(const AnimSet* set);
uint32_t AnimSetRefCount(const AnimSet* set);
uint32_t AnimSetFidgetCount(const AnimSet* set);
// Cache entry of (stance, action): 0 not resolved, 0xFFFF none, else group + 1.
uint16_t AnimSetCacheEntry(const AnimSet* set, uint32_t stance, uint32_t action);

// Frees every set; each must hold only the cache's reference.
void     AnimSetCacheShutdown();
uint32_t AnimSetCacheCount();
uint32_t AnimSetCacheIdleCount();
// The millisecond clock of the idle purge (null: the context clock).
void     AnimSetCacheSetClock(uint32_t (*now)());
