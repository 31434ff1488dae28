// The game-side skill rules every skill-showing part of the in-game screen
// shares: using a bar slot of the controlled character with an automatic
// choice of target, whether a skill may be used on the current map, the
// rank of the attribute or title track that governs a skill, and the texts
// that describe a skill (type name, governing attribute, description with
// value ranges, activation time). Keeps no state; UI thread only. Encoded
// texts live in the text system's scratch buffers until they are freed.
#pragma once
#include <cstdint>

template <class T> struct Array;

// Preference flag 50: concise skill descriptions. Preference value 34: the
// seed of the sealed deck.
enum : uint32_t {
    GM_SK_PREF_FLAG_CONCISE = 50,
    GM_SK_PREF_VALUE_SEALED_SEED = 34,
};

// Uses slot 0..7 of the controlled agent (anything else is a caller error)
// on the chosen target: the character client's result, 0 when nothing was
// requested (an empty slot).
uint32_t GmSkUseSkill(uint32_t agent, uint32_t slot);
// 1 when the skill may be used on the current map (skill 0 always).
uint32_t GmSkIsSkillAvailable(uint32_t skill);
// Rank 0..15 of the attribute or title track that governs the skill for
// the agent.
uint32_t GmSkGetAttributeRank(uint32_t skill, uint32_t agent);
float    GmSkGetActivationTime(uint32_t skill);

// Encoded texts.
const uint16_t* GmSkGetAttributeText(uint32_t skill);  // text 1 without attribute
const uint16_t* GmSkGetTypeText(uint32_t skill);       // the plain type name
uint32_t        GmSkGetTypeTextId(uint32_t skill, uint32_t plain);
// The description over ranks 0..12 (0..15 for title skills), concise while
// preference flag 50 is set / as asked / at one rank.
const uint16_t* GmSkGetDescription(uint32_t skill);
const uint16_t* GmSkGetDescriptionRange(uint32_t skill, uint32_t concise);
const uint16_t* GmSkGetDescriptionAtRank(uint32_t skill, uint32_t rank);
const uint16_t* GmSkBuildDescription(uint32_t skill, uint32_t lowRank, uint32_t highRank, uint32_t concise);
// Appends the text of one value pair between two ranks to `out` (grown to at
// least 64 words): a plain number when the values are the same at every
// rank, else a green number or range. Returns the array's data.
const uint16_t* GmSkAppendValueRange(Array<uint16_t>* out, int32_t value0, int32_t value15, uint32_t lowRank,
                                     uint32_t highRank);
// A duration in quarters of a second (seconds >= 0; a negative value is a
// caller error): the whole seconds, then a quarter, half or three-quarter
// sign; the empty text for 0.
const uint16_t* GmSkFormatSeconds(float seconds);

// The skill description the game frame hands to the pre-game screens:
// concise (1) or full (0), over the skill's rank range.
const uint16_t* GmSkillGetDescription(uint32_t skill, uint32_t concise);

// Binds the helpers (and the skill tooltip) to the skill controls, which
// sit below the game view (Ui/Controls/GmCtlSkServices.h).
void GmSkBindControlServices();
