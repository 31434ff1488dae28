// Template codes: skill builds and equipment sets as short Base64 texts.
//
// A code is a bit stream, least significant bit first (BitIo), carried by
// the standard Base64 alphabet: each character is worth 6 bits, the value's
// bit 0 coming first in the stream; the last character is filled with zero
// bits and there is no '=' padding. Decoding stops at the first character
// outside the alphabet. Bit layout (widths in bits):
//
//   tag 6 (14 skills, 15 equipment), version 4 (0), then
//   skills:    primary 4 (1..10), secondary 4 (0..10), attribute count 4
//              (0..12), per attribute {id 6 (0..50), rank 4 (0..12)},
//              8 skill ids of 12 bits (0..3421, 0 = empty slot);
//   equipment: item count 3 (0..7), per item {slot 4 (0..8), item id 9
//              (0..339), upgrade count 2 (0..3), that many upgrade ids of
//              9 bits (0..389), dye 4 (0..13)}.
//
// This layout is the client's own; Tools/Data/tplcode is an independent
// encoder and decoder of it used to check this one.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct SkillTemplate {
    uint32_t primary;
    uint32_t secondary;
    uint32_t attributeCount;
    uint32_t attributeIds[12];
    uint32_t attributeRanks[12];
    uint32_t skills[8];
};
static_assert(sizeof(SkillTemplate) == 140);

struct EquipTemplateItem {
    uint32_t slot;
    uint32_t itemId;
    uint32_t upgradeCount;
    uint32_t upgrades[3];
    uint32_t dye;
};
struct EquipTemplate {
    uint32_t          itemCount;
    EquipTemplateItem items[7];
};
static_assert(sizeof(EquipTemplate) == 200);

enum : uint32_t {
    ACCT_TEMPLATE_SKILLS = 0,
    ACCT_TEMPLATE_EQUIPMENT = 1,
    ACCT_TEMPLATE_INVALID = 2,
};

// Decoders over 8-bit text (file contents) of `length` characters; 1 with
// the record, or 0 with the record zeroed when the text is not a valid code
// of the kind.
int AcctTemplateDecodeSkills(const char* text, uint32_t length, SkillTemplate* out);
int AcctTemplateDecodeEquipment(const char* text, uint32_t length, EquipTemplate* out);
// The kind of a code given as UTF-16 text (terminated).
uint32_t AcctTemplateCodeKind(const char16_t* text);
// Encoders: 1 with the code (8-bit, not terminated) in `out`, 0 when the
// record holds a value outside its field's range (nothing is written).
int AcctTemplateEncodeSkills(const SkillTemplate* record, Array<char>* out);
int AcctTemplateEncodeEquipment(const EquipTemplate* record, Array<char>* out);
