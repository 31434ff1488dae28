// The skill table: what a lookup returns across sets, resets and
// ids on both sides of the id range.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "Client/Const/ConstSkill.h"

namespace {

SkillDef Def(uint32_t nameText, uint8_t attribute) {
    SkillDef d;
    d.nameText = nameText;
    d.attribute = attribute;
    return d;
}

struct SkillTable : testing::Test {
    void SetUp() override { ConstSkillReset(); }
    void TearDown() override { ConstSkillReset(); }
};

// A set skill reads back at every id kind: the first and last of the range,
// one inside it, and one past it; its neighbours stay undefined.
TEST_F(SkillTable, SetSkillsReadBackAtEveryKindOfId) {
    const SkillDef plain;
    const uint32_t ids[] = {0, 1, 1234, CONST_SKILL_MAX_ID, CONST_SKILL_MAX_ID + 1, 70000};
    for (uint32_t i = 0; i < std::size(ids); ++i) ConstSkillSet(ids[i], Def(500 + i, uint8_t(i)));
    for (uint32_t i = 0; i < std::size(ids); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(ConstSkillGet(ids[i])->nameText, 500 + i);
        EXPECT_EQ(ConstSkillGet(ids[i])->attribute, i);
    }
    for (uint32_t id : {2u, 1233u, 1235u, CONST_SKILL_MAX_ID - 1, CONST_SKILL_MAX_ID + 2}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ConstSkillGet(id)->nameText, plain.nameText);
        EXPECT_EQ(ConstSkillGet(id)->attribute, plain.attribute);
    }
}

// A skill set again takes the new definition where the old one was read (a
// list holding the definition sees the change), and a reset forgets every
// skill: none reads the definitions of before (the sanitised build catches
// a lookup left pointing into the freed table).
TEST_F(SkillTable, ASetReplacesInPlaceAndAResetForgetsEverySkill) {
    ConstSkillSet(7, Def(11, 3));
    ConstSkillSet(CONST_SKILL_MAX_ID + 5, Def(12, 4));
    const SkillDef* held = ConstSkillGet(7);
    ConstSkillSet(7, Def(21, 9));
    EXPECT_EQ(ConstSkillGet(7), held);
    EXPECT_EQ(held->nameText, 21u);

    ConstSkillReset();
    const SkillDef plain;
    for (uint32_t id : {7u, CONST_SKILL_MAX_ID + 5}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ConstSkillGet(id)->nameText, plain.nameText);
        EXPECT_EQ(ConstSkillGet(id)->attribute, plain.attribute);
    }
    ConstSkillSet(7, Def(31, 5));
    EXPECT_EQ(ConstSkillGet(7)->nameText, 31u);
    EXPECT_EQ(ConstSkillGet(CONST_SKILL_MAX_ID + 5)->nameText, plain.nameText);
}

}  // namespace
