// The skill table of the game constants: one definition record per skill id
// with every field the character client, the agent views, the skill
// controls and the game view's skill helpers read, the energy cost table,
// and the scaling of a skill's values by the rank of its attribute. Nothing
// loads the table from the game data yet: it holds what ConstSkillSet was
// given, and a skill nobody set reads as the plain record below.
#pragma once
#include <cstdint>

// Skill ids run from 0 to CONST_SKILL_MAX_ID; CONST_SKILL_NONE (one past
// it) stands for no skill where a record names another skill.
constexpr uint32_t CONST_SKILL_MAX_ID = 3421;
constexpr uint32_t CONST_SKILL_NONE = 3422;
// A recharge time that never ends.
constexpr uint32_t CONST_SKILL_RECHARGE_NONE = 0x7FFFFFFF;

struct SkillDef {
    uint8_t  campaign = 0;  // the chapter the skill belongs to (0: every account)
    uint32_t type = 1;
    uint32_t flags = 0;  // 0x1, 0x2, 0x4, 0x8, 0x10, 0x80000, 0x400000, 0x800000, 0x2000000: see the skill helpers
    uint8_t  byte40 = 0;
    uint8_t  attribute = 51;   // the governing attribute (51 none)
    uint8_t  titleTrack = 48;  // the governing title track (48 none)
    uint8_t  profession = 0;   // 0 none
    uint8_t  byte51 = 0;       // 1: listed by the skill lists
    uint32_t altSkill = CONST_SKILL_NONE;  // the substitute skill (CONST_SKILL_NONE none)
    uint32_t attackCompat = 0;             // weapon compatibility bits of attack skills
    uint8_t  comboState = 0;               // the combo state an attack skill provides
    uint8_t  targetKind = 0;               // the target class (0: takes no target)
    uint32_t nameText = 0;         // text ids of the name and the two descriptions
    uint32_t conciseText = 0;
    uint32_t descriptionText = 0;
    uint32_t iconFile = 0;     // archive file of the skill's icon (0 none)
    uint32_t iconFileAlt = 0;  // its alternative (territory) icon (0 none)
    // What the icon reads: its kind byte, condition word and weapon bits.
    uint8_t  kind = 0;
    uint32_t conditions = 0;
    uint32_t weapons = 0;
    // The costs and times the skill controls and the tooltip show.
    uint8_t  byte52 = 0;          // the first cost byte
    uint8_t  energyCostCode = 0;  // an index of the energy cost table (0..18)
    uint8_t  byte54 = 0;          // the cost byte after the energy cost code
    uint16_t adrenaline = 0;
    float    activationTime = 0;  // seconds
    uint32_t recharge = 0;        // whole seconds (CONST_SKILL_RECHARGE_NONE none)
    // The three value pairs of the description: {value at rank 0, value at
    // rank 15}. The rank-0 value of the third pair is 0x20000 for skills
    // whose cost is an upkeep.
    int32_t  values[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    // What the views play the skill with: two weapon-specific sequence
    // numbers (0 none), the weapon trail kind of a skill swing, effect ids
    // (2077 none).
    uint32_t weaponSequence[2] = {0, 0};
    uint8_t  trail = 0;
    uint32_t effects[5] = {2077, 2077, 2077, 2077, 2077};
};

// The record of a skill; ids outside the table answer the plain record
// unless one was set for them.
const SkillDef* ConstSkillGet(uint32_t skill);
// Sets a skill's record in place (a caller holding the record sees the
// change); ConstSkillReset forgets every record.
void ConstSkillSet(uint32_t skill, const SkillDef& def);
void ConstSkillReset();

// The energy cost table: 19 costs by cost code (0 unless set; a code above
// 18 is a caller error).
constexpr uint32_t CONST_SKILL_ENERGY_COST_CODES = 19;
const uint32_t& ConstSkillGetEnergyCost(uint32_t code);
void            ConstSkillSetEnergyCost(uint32_t code, uint32_t cost);

// A skill value at an attribute rank: the straight line through the value
// at rank 0 and the value at rank 15, rounded to the nearest whole number
// (fifteenths never fall on a half); ranks past 15 continue the line,
// clamped to the signed 32-bit range.
int32_t ConstSkillScaleByRank(uint32_t rank, int32_t value0, int32_t value15);

// The slots of a bar (its eight skill ids) that placing the skill into the
// target slot clears, as a mask: a slot holding the skill again (unless it
// has flag 0x10); with flag 0x4, any other skill of flag 0x4; with flag
// 0x80000, the third and later other skills of that flag counted from slot
// 7 down; and title tracks 5 and 6 against each other. The target slot
// itself is never in the mask.
uint32_t ConstSkillGetConflicts(uint32_t skill, uint32_t targetSlot, const uint32_t bar[8]);
