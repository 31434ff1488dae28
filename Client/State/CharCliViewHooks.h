// The agent views as the character client reaches them: the views sit above
// the client in the library graph, so they install this table when they
// start (and take it away when they stop). The members carry the names of
// the character view facade's operations; the last group are the client's
// own view calls that the facade has no operation for, which the views'
// adapter takes. While no table is installed every call does what an agent
// without a view gets: nothing, 0, and a deferred callback runs at once.
#pragma once
#include <cstdint>

struct PathPoint;
struct Vec2;
struct Vec3;

// X(return type, name, (parameters), (arguments))
#define CHARCLI_VIEW_HOOKS(X)                                                                                      \
    X(void, AvCharCreateNpc, (uint32_t agent, uint32_t characterId), (agent, characterId))                          \
    X(void, AvCharCreatePlayer, (uint32_t agent, uint32_t characterId, uint32_t playerNumber),                      \
      (agent, characterId, playerNumber))                                                                          \
    X(void, AvCharDestroy, (uint32_t agent), (agent))                                                               \
    X(void, AvCharResetData, (uint32_t agent), (agent))                                                             \
    X(void, AvCharSetProfessions, (uint32_t agent, uint32_t primary, uint32_t secondary),                           \
      (agent, primary, secondary))                                                                                 \
    X(void, AvCharSetLevel, (uint32_t agent, uint32_t level), (agent, level))                                       \
    X(void, AvCharSetStateFlags, (uint32_t agent, uint32_t flags), (agent, flags))                                  \
    X(void, AvCharUpdateStateFlags, (uint32_t agent, uint32_t flags), (agent, flags))                               \
    X(void, AvCharSetMeterA, (uint32_t agent, uint32_t meter, float value, float rate), (agent, meter, value, rate)) \
    X(void, AvCharSetMeterB, (uint32_t agent, uint32_t meter, float value), (agent, meter, value))                  \
    X(void, AvCharSetMeterRate, (uint32_t agent, uint32_t meter, float rate), (agent, meter, rate))                 \
    X(void, AvCharChangeHealth, (uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags),      \
      (agent, source, delta, skill, flags))                                                                        \
    X(void, AvCharChangeMeter,                                                                                     \
      (uint32_t agent, uint32_t source, uint32_t meter, float delta, uint32_t skill, uint32_t flags),               \
      (agent, source, meter, delta, skill, flags))                                                                 \
    X(void, AvCharTransform, (uint32_t agent, uint32_t characterId), (agent, characterId))                          \
    X(void, AvCharUntransform, (uint32_t agent), (agent))                                                           \
    X(void, AvCharRebuildEquipment, (uint32_t agent), (agent))                                                      \
    X(void, AvCharQueueRelation, (uint32_t agent, uint32_t relation), (agent, relation))                            \
    X(void, AvCharQueueAura, (uint32_t agent, uint32_t aura, uint32_t on), (agent, aura, on))                       \
    X(void, AvCharQueueEquip, (uint32_t agent, uint32_t slot, uint32_t item), (agent, slot, item))                  \
    X(void, AvCharQueueFloatGain, (uint32_t agent, int32_t amount), (agent, amount))                                \
    X(void, AvCharQueueFloatValue, (uint32_t agent, uint32_t style, int32_t amount), (agent, style, amount))        \
    X(int, AvCharPlaySound, (uint32_t agent, const char16_t* fileName, uint32_t flags), (agent, fileName, flags))   \
    X(void, AvCharRunWhenIdle, (void (*callback)()), (callback))                                                    \
    /* mannequins: five items, dye records and item classes each */                                              \
    X(void, MannequinSet,                                                                                          \
      (uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t* items, const uint32_t* dyes,             \
       const uint32_t* classes),                                                                                   \
      (slot, appearance, count, items, dyes, classes))                                                             \
    X(void, MannequinClear, (uint32_t slot), (slot))                                                               \
    X(void, MannequinPlace, (uint32_t slot, const Vec3& position, const Vec2& facing), (slot, position, facing))    \
    /* the observer's focus on a marker */                                                                         \
    X(void, AvSetFocusMarker, (uint32_t marker), (marker))                                                         \
    /* the client's view calls without a facade operation */                                                      \
    X(void, AvCharSetAction3, (uint32_t agent, uint32_t value), (agent, value))                                     \
    X(void, AvCharSetStance, (uint32_t agent, uint32_t stance), (agent, stance))                                    \
    X(void, AvCharSetHeroLevel, (uint32_t agent, uint32_t level), (agent, level))                                   \
    X(void, AvCharClearSlot, (uint32_t agent, uint32_t viewSlot), (agent, viewSlot))                                \
    X(void, AvCharAnimAB, (uint32_t agent, uint32_t value, uint32_t b, uint32_t a), (agent, value, b, a))           \
    X(void, AvCharAnimC, (uint32_t agent, uint32_t value, uint32_t word), (agent, value, word))                     \
    X(void, AvCharAnimD, (uint32_t agent, uint32_t value, uint32_t word), (agent, value, word))                     \
    X(void, AvCharAnimE, (uint32_t agent, uint32_t value, uint32_t word), (agent, value, word))                     \
    X(void, AvCharValueKind, (uint32_t kind, uint32_t agent, int64_t a, int64_t b), (kind, agent, a, b))            \
    X(void, AvCharValueKind11, (uint32_t agent, const uint16_t* text), (agent, text))                               \
    X(void, AvCharSetSizeFactors, (uint32_t agent, float a, float b), (agent, a, b))                                \
    X(void, AvCharSetShown, (uint32_t agent, uint32_t shown), (agent, shown))                                       \
    X(void, AvCharMoveEffect,                                                                                      \
      (uint32_t agent, const PathPoint& point, uint32_t a, uint32_t b, uint32_t c, uint32_t d),                    \
      (agent, point, a, b, c, d))                                                                                  \
    X(void, AvCharValue168, (uint32_t agent, uint32_t a, uint32_t b), (agent, a, b))                                \
    X(void, AvGadgetMoveEffect,                                                                                    \
      (uint32_t agent, const PathPoint& point, uint32_t a, uint32_t b, uint32_t c, uint32_t d),                    \
      (agent, point, a, b, c, d))                                                                                  \
    X(void, AvGadgetValue168, (uint32_t agent, uint32_t a, uint32_t b), (agent, a, b))                              \
    X(void, AvEffectAtPoint, (const PathPoint& point, uint32_t agent, uint32_t a, uint32_t b, uint32_t c),          \
      (point, agent, a, b, c))                                                                                     \
    X(int, AvCharTakeFacing, (uint32_t agent), (agent))                                                            \
    /* the selection's target (0 = none) */                                                                       \
    X(uint32_t, AvGetTargetAgent, (), ())                                                                          \
    X(void, AvSetTargetAgent, (uint32_t agent), (agent))

struct CharCliViewHooks {
#define CHARCLI_VIEW_HOOK_MEMBER(ret, name, params, args) ret(*name) params;
    CHARCLI_VIEW_HOOKS(CHARCLI_VIEW_HOOK_MEMBER)
#undef CHARCLI_VIEW_HOOK_MEMBER
};

// Installs a table; its null members (and every member, for a null table)
// take the unbound behaviour above.
void CharCliSetViewHooks(const CharCliViewHooks* hooks);
// The installed table; every member is callable.
const CharCliViewHooks& CharCliViewHooksGet();
// 1 while a table is installed.
int CharCliViewHooksBound();
// What the client calls: CharCliViews().AvCharSetLevel(agent, level).
inline const CharCliViewHooks& CharCliViews() { return CharCliViewHooksGet(); }
