// The quarter-second time texts (and the activation groups' labels made of
// them) against a Python model of the rule (Tools/Refs/Ui/Controls/skill-seconds-model, run
// by CTest first; VY_SKILL_SECONDS names its table).
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Client/Const/ConstSkill.h"

using namespace skilllisttest;

namespace {

class GmSkFormatSecondsTest : public SkListTest {};

TEST_F(GmSkFormatSecondsTest, CTEST_TimesFormatAsThePythonModel) {
    const char* path = std::getenv("VY_SKILL_SECONDS");
    ASSERT_NE(path, nullptr);
    std::ifstream in(path);
    ASSERT_TRUE(in);
    uint32_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::istringstream row(line);
        double   seconds = 0;
        uint32_t q = 0, id = 0, frac = 0;
        int32_t  number = 0;
        row >> seconds >> q >> id >> number >> frac;
        ASSERT_TRUE(row) << line;
        SCOPED_TRACE(line);
        const uint16_t* whole = number < 0 ? TextEncodeId(id)
                                           : TextEncodeIdArgs(id, TEXT_PARAM_NUM1, uint32_t(number), TEXT_PARAM_END);
        std::u16string want = Words(whole);
        if (frac) {
            const char16_t c[2] = {char16_t(frac), 0};
            want = Words(TextConcatIdArgs(whole, 8, TEXT_PARAM_STR1, c, TEXT_PARAM_END));
        }
        EXPECT_EQ(Words(GmSkFormatSeconds(float(seconds))), want);
        // The activation grouping labels its groups with the same text.
        SkillDef d;
        d.activationTime = float(seconds);
        Skill(9, u"T", d);
        const GmSkListGroupInfo g = GmSkListGroupOf(GM_SKLIST_BY_ACTIVATION, 9, 0);
        if (g.key)
            EXPECT_EQ(Words(g.label), Words(TextEncodeIdArgs(58921, TEXT_PARAM_SEG1, GmSkFormatSeconds(float(seconds)),
                                                             TEXT_PARAM_END)));
        else
            EXPECT_EQ(Words(g.label), Words(TextEncodeId(58920)));
    }
    EXPECT_GE(lines, 20u);
}

}  // namespace
