// The texts that describe a skill: the type name's text id for every kind
// of skill and qualifier, the description built from its value ranges and
// governing attribute or title, the durations in quarters of a second, and
// the value scaling by rank against a numpy model of the rule
// (Tools/Refs/Ui/Game/Skills/skill-scale-model).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/Exe/ExeTime.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/PlaceholderChNames.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Engine/Controls/CtlServices.h"
#include "Shell/Text.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

namespace {

std::map<uint32_t, uint32_t> g_flags;
uint32_t Flag(uint32_t i) { return g_flags.count(i) ? g_flags[i] : 0; }
std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == 2) g_log.push_back(s);
}

std::u16string Words(const uint16_t* t) {
    std::u16string s;
    for (; *t; ++t) s.push_back(char16_t(*t));
    return s;
}

class GmSkTexts : public ::testing::Test {
protected:
    PropBlock* block = nullptr;
    void SetUp() override {
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        g_flags.clear();
        static const CtlServices ctl{nullptr, nullptr, nullptr, nullptr, nullptr, Flag, nullptr};
        CtlSetServices(&ctl);
        ConstSkillReset();
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        ConstSkillReset();
        MsCliPlaceholderSetChapter5Map(0);
        CtlSetServices(nullptr);
        TextFreeTempBuffers();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    static uint32_t Define(uint32_t type, uint32_t flags, uint32_t attackCompat = 0, uint8_t combo = 0,
                           uint8_t profession = 0, uint8_t title = 48) {
        SkillDef d;
        d.type = type;
        d.flags = flags;
        d.attackCompat = attackCompat;
        d.comboState = combo;
        d.profession = profession;
        d.titleTrack = title;
        ConstSkillSet(900, d);
        return 900;
    }
};

// The type names (concise descriptions on, so that no qualifier is cleared
// unless the plain form is asked for).
TEST_F(GmSkTexts, EachKindOfSkillNamesItsTypeAsTheTablesSay) {
    g_flags[GM_SK_PREF_FLAG_CONCISE] = 1;
    struct Case {
        uint32_t type, flags, attackCompat;
        uint8_t  combo, profession, title;
        uint32_t id;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 48, 34036},       {1, 0x4, 0, 0, 0, 48, 34036},    {2, 0, 0, 0, 0, 48, 931},
        {3, 0, 0, 0, 0, 48, 956},         {3, 0x4, 0, 0, 0, 48, 957},      {9, 0x4, 0, 0, 0, 48, 32225},
        {13, 0x4, 0, 0, 0, 48, 52243},    {28, 0x4, 0, 0, 0, 48, 18451},   {29, 0, 0, 0, 0, 48, 51773},
        {4, 0, 0, 0, 0, 48, 948},         {4, 0x4, 0, 0, 0, 48, 949},      {4, 0x8, 0, 0, 0, 48, 64890},
        {4, 0xC, 0, 0, 0, 48, 71977},     {4, 0x2, 0, 0, 0, 48, 64891},    {4, 0x6, 0, 0, 0, 48, 64889},
        {5, 0x2, 0, 0, 0, 48, 64888},     {5, 0x6, 0, 0, 0, 48, 64886},    {7, 0x8, 0, 0, 0, 48, 82819},
        {7, 0x2, 0, 0, 0, 48, 64885},     {10, 0xC, 0, 0, 0, 48, 71978},   {10, 0x2, 0, 0, 0, 48, 64895},
        {6, 0, 0, 0, 0, 48, 950},         {6, 0x4, 0, 0, 0, 48, 951},      {6, 0x800000, 0, 0, 0, 48, 92313},
        {6, 0x800004, 0, 0, 0, 48, 92312}, {26, 0, 0, 0, 0, 48, 38863},    {26, 0x4, 0, 0, 0, 48, 39729},
        {17, 0x4, 0, 0, 0, 48, 1},        {18, 0, 0, 0, 0, 48, 1},
        // Attack skills by weapon bits and combo state.
        {14, 0, 1, 0, 0, 48, 913},        {14, 0x4, 1, 0, 0, 48, 914},     {14, 0x4, 255, 0, 0, 48, 912},
        {14, 0x4, 70, 0, 0, 48, 40706},   {14, 0, 2, 0, 0, 48, 915},       {14, 0x8, 2, 0, 0, 48, 64883},
        {14, 0xC, 2, 0, 0, 48, 71973},    {14, 0x4, 2, 0, 0, 48, 916},     {14, 0, 64, 0, 0, 48, 36632},
        {14, 0x2, 64, 0, 0, 48, 71975},   {14, 0x6, 64, 0, 0, 48, 71974},  {14, 0, 8, 1, 0, 48, 927},
        {14, 0x4, 8, 2, 0, 48, 930},      {14, 0, 8, 3, 0, 48, 925},       {14, 0x4, 185, 2, 0, 48, 920},
        // Global skills by title track and profession.
        {22, 0x4, 0, 0, 2, 40, 73527},    {22, 0, 0, 0, 2, 48, 932},       {22, 0x4, 0, 0, 8, 48, 935},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags 0x" << std::hex << c.flags << std::dec
                                        << " attack " << c.attackCompat << " combo " << int(c.combo));
        EXPECT_EQ(GmSkGetTypeTextId(Define(c.type, c.flags, c.attackCompat, c.combo, c.profession, c.title), 0),
                  c.id);
    }
    EXPECT_TRUE(g_log.empty());
}

// The plain form clears every qualifier; full descriptions clear 0x2 and
// 0x8 but keep the one-per-bar variant; type 29 has no name on chapter-5
// maps.
TEST_F(GmSkTexts, ThePlainFormAndFullDescriptionsDropTheirQualifiers) {
    const uint32_t skill = Define(4, 0x6);
    EXPECT_EQ(GmSkGetTypeTextId(skill, 1), 948u);
    EXPECT_EQ(GmSkGetTypeTextId(skill, 0), 949u) << "full descriptions";
    g_flags[GM_SK_PREF_FLAG_CONCISE] = 1;
    EXPECT_EQ(GmSkGetTypeTextId(skill, 0), 64889u);
    EXPECT_EQ(Words(GmSkGetTypeText(skill)), Words(TextEncodeId(948)));
    Define(29, 0);
    MsCliPlaceholderSetChapter5Map(1);
    EXPECT_EQ(GmSkGetTypeTextId(900, 0), 1u);
}

TEST_F(GmSkTexts, ASkillTheTablesDoNotNameIsLoggedAndShowsTextThree) {
    struct Case {
        uint32_t    type, attackCompat;
        uint8_t     combo, profession;
        const char* log;
    };
    const Case cases[] = {
        {31, 0, 0, 0, "There is no string to describe skill 900's type."},
        {14, 4, 0, 0, "There is no string to describe an attack skill with attackCompat flags of 0x0004. (skill 900)"},
        {14, 1, 2, 0,
         "There is no string to describe an attack skill that provides combo state 2 and has attackCompat flags of "
         "0x0001. (skill 900)"},
        {22, 0, 0, 5,
         "There is no string to describe a global skill that is associated with profession 5 and title 48. (skill "
         "900)"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(GmSkGetTypeTextId(Define(c.type, 0, c.attackCompat, c.combo, c.profession), 0), 3u);
        EXPECT_EQ(g_log, std::vector<std::string>{c.log});
    }
}

// A value pair that is the same at every rank shows one plain number; one
// that varies shows green, one number at a single rank or the range. The
// expected texts are appended piece by piece: green start, number (text 4)
// or range (text 859), green end.
TEST_F(GmSkTexts, ValueRangesArePlainOrGreenNumbersOrRanges) {
    struct Case {
        int32_t  v0, v15;
        uint32_t low, high;
        bool     green;
        uint32_t a, b;  // b == a: a single number
    };
    const Case cases[] = {
        {10, 10, 0, 12, false, 10, 10},
        {5, 20, 0, 12, true, 5, 17},
        {5, 20, 9, 9, true, 14, 14},
        {3, 4, 0, 1, true, 3, 3},  // rank 1 rounds to 3: low and high meet
        {40, 10, 0, 15, true, 40, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v0 << ".." << c.v15 << " at " << c.low << ".." << c.high);
        Array<uint16_t> out, want;
        GmSkAppendValueRange(&out, c.v0, c.v15, c.low, c.high);
        EXPECT_GE(out.capacity, 64u);
        if (c.green) TextAppendToArrayArgs(&want, 8, TEXT_PARAM_STR1, u"<c=#8fff8f>", TEXT_PARAM_END);
        if (c.a == c.b) TextAppendToArrayArgs(&want, 4, TEXT_PARAM_NUM1, c.a, TEXT_PARAM_END);
        else TextAppendToArrayArgs(&want, 859, TEXT_PARAM_NUM1, c.a, TEXT_PARAM_NUM2, c.b, TEXT_PARAM_END);
        if (c.green) TextAppendToArrayArgs(&want, 8, TEXT_PARAM_STR1, u"</c>", TEXT_PARAM_END);
        EXPECT_EQ(Words(out.data), Words(want.data));
    }
}

// The description: the body (concise or full text) with the three ranges,
// the governing part (878 with the attribute's name, empty without one or
// for type 8, 97702 with the title's name) and the type name (876), or 877
// for a skill whose type has no name. Title skills range up to rank 15,
// others to 12.
TEST_F(GmSkTexts, TheDescriptionJoinsTypeBodyRangesAndGoverningPart) {
    auto range = [](const SkillDef& d, uint32_t i, uint32_t low, uint32_t high, Array<uint16_t>* a) {
        return GmSkAppendValueRange(a, d.values[i][0], d.values[i][1], low, high);
    };
    struct Case {
        const char* what;
        uint32_t    type;
        uint8_t     attribute, title;
        uint32_t    concise, low, high;  // high 99: the range the skill's governor gives
        uint32_t    typeId;               // 1: none
        uint32_t    governing;            // 0: empty, else 878 or 97702
    };
    const Case cases[] = {
        {"an attribute skill", 3, 7, 48, 0, 0, 99, 956, 878},
        {"concise", 3, 7, 48, 1, 0, 99, 956, 878},
        {"a title skill", 3, 51, 6, 0, 0, 99, 956, 97702},
        {"no attribute", 3, 51, 48, 0, 0, 99, 956, 0},
        {"type 8 names no attribute", 8, 7, 48, 0, 0, 99, 940, 0},
        {"a type without a name", 17, 7, 48, 0, 0, 99, 1, 878},
        {"at one rank", 3, 7, 48, 0, 9, 9, 956, 878},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillDef d;
        d.type = c.type;
        d.attribute = c.attribute;
        d.titleTrack = c.title;
        d.conciseText = 700;
        d.descriptionText = 701;
        d.values[0][0] = 1, d.values[0][1] = 16;
        d.values[1][0] = 8, d.values[1][1] = 8;
        d.values[2][0] = 30, d.values[2][1] = 0;
        ConstSkillSet(901, d);
        const uint32_t high = c.high == 99 ? (c.title != 48 ? 15 : 12) : c.high;
        Array<uint16_t> r0, r1, r2;
        range(d, 0, c.low, high, &r0);
        range(d, 1, c.low, high, &r1);
        range(d, 2, c.low, high, &r2);
        const uint16_t* body = TextEncodeIdArgs(c.concise ? 700 : 701, TEXT_PARAM_SEG1, r0.data, TEXT_PARAM_SEG2,
                                                r1.data, TEXT_PARAM_SEG3, r2.data, TEXT_PARAM_END);
        const uint16_t* governing =
            c.governing == 878     ? TextEncodeIdArgs(878, TEXT_PARAM_SEG1, TextEncodeId(ConstAttribGetNameId(7)),
                                                      TEXT_PARAM_END)
            : c.governing == 97702 ? TextEncodeIdArgs(97702, TEXT_PARAM_SEG1, TextEncodeId(ConstTitleGetNameId(6)),
                                                      TEXT_PARAM_END)
                                   : TextEncodeId(1);
        const uint16_t* want =
            c.typeId == 1 ? TextEncodeIdArgs(877, TEXT_PARAM_SEG1, body, TEXT_PARAM_SEG2, governing, TEXT_PARAM_END)
                          : TextEncodeIdArgs(876, TEXT_PARAM_SEG1, TextEncodeId(c.typeId), TEXT_PARAM_SEG2, body,
                                             TEXT_PARAM_SEG3, governing, TEXT_PARAM_END);
        const uint16_t* got = c.high == 99 ? GmSkGetDescriptionRange(901, c.concise)
                                           : GmSkBuildDescription(901, c.low, c.high, c.concise);
        EXPECT_EQ(Words(got), Words(want));
    }
    // The preference picks the form: concise while flag 50 is set.
    EXPECT_EQ(Words(GmSkGetDescription(901)), Words(GmSkGetDescriptionRange(901, 0)));
    EXPECT_EQ(Words(GmSkGetDescriptionAtRank(901, 4)), Words(GmSkBuildDescription(901, 4, 4, 0)));
    EXPECT_EQ(Words(GmSkillGetDescription(901, 1)), Words(GmSkGetDescriptionRange(901, 1)));
    g_flags[GM_SK_PREF_FLAG_CONCISE] = 1;
    EXPECT_EQ(Words(GmSkGetDescription(901)), Words(GmSkGetDescriptionRange(901, 1)));
    EXPECT_EQ(Words(GmSkGetDescriptionAtRank(901, 4)), Words(GmSkBuildDescription(901, 4, 4, 1)));
}

// Durations in quarters: the whole seconds (text 4) when at least one, then
// the quarter sign; anything above 0 shows at least a quarter.
TEST_F(GmSkTexts, DurationsShowWholeSecondsAndAQuarterSign) {
    auto whole = [](uint32_t n) { return TextEncodeIdArgs(4, TEXT_PARAM_NUM1, n, TEXT_PARAM_END); };
    auto sign = [](const uint16_t* head, char16_t c) {
        const char16_t s[2] = {c, 0};
        return TextConcatIdArgs(head, 8, TEXT_PARAM_STR1, s, TEXT_PARAM_END);
    };
    struct Case {
        float           seconds;
        const uint16_t* want;
    };
    const Case cases[] = {
        {0, TextEncodeId(1)},
        {0.1f, sign(TextEncodeId(1), u'\u00BC')},
        {0.5f, sign(TextEncodeId(1), u'\u00BD')},
        {2.5f, sign(whole(2), u'\u00BD')},
        {0.75f, sign(TextEncodeId(1), u'\u00BE')},
        {3, whole(3)},
        {1.9f, whole(2)},  // 7.6 quarters round to 8
    };
    for (const Case& c : cases) EXPECT_EQ(Words(GmSkFormatSeconds(c.seconds)), Words(c.want)) << c.seconds;
    EXPECT_DEATH(GmSkFormatSeconds(-1), "");
}

TEST_F(GmSkTexts, TheAttributeTextNamesTheAttributeOrIsEmpty) {
    SkillDef d;
    d.attribute = 7;
    ConstSkillSet(902, d);
    d.attribute = 51;
    ConstSkillSet(903, d);
    d.attribute = 60;  // past the attribute table (from the skill table)
    ConstSkillSet(904, d);
    EXPECT_EQ(Words(GmSkGetAttributeText(902)), Words(TextEncodeId(ConstAttribGetNameId(7))));
    EXPECT_EQ(Words(GmSkGetAttributeText(903)), Words(TextEncodeId(1)));
    EXPECT_EQ(Words(GmSkGetAttributeText(904)), Words(TextEncodeId(1)));
    d.activationTime = 1.75f;
    ConstSkillSet(905, d);
    EXPECT_FLOAT_EQ(GmSkGetActivationTime(905), 1.75f);
}

// ConstSkillScaleByRank against the numpy model over ranks 0..20 for pairs
// rising, falling, equal, negative, the upkeep marker and the 32-bit ends.
TEST(GmSkScaleModel, CTEST_ValuesAtEachRankMatchTheNumpyModel) {
#ifndef VY_SKILLS_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    const int32_t pairs[][2] = {{0, 0},        {5, 20},      {20, 5},          {1, 2},        {7, 7},
                                {-10, 35},     {30, -30},    {0x20000, 0},     {0, 100000},   {13, 14},
                                {1, 16},       {2, 17},      {3, 4},           {100, 101},    {-7, -8},
                                {INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    const std::string dir = TestScratchMake("skillscale");
    ASSERT_FALSE(dir.empty());
    const std::string in = dir + "/pairs", out = dir + "/values";
    {
        std::ofstream f(in);
        for (const auto& p : pairs) f << p[0] << " " << p[1] << "\n";
    }
    const std::string cmd = std::string(VY_SKILLS_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Skills/skill-scale-model '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    size_t row = 0;
    for (std::string line; std::getline(model, line); ++row) {
        ASSERT_LT(row, std::size(pairs));
        std::istringstream values(line);
        for (uint32_t rank = 0; rank <= 20; ++rank) {
            int64_t want = 0;
            ASSERT_TRUE(values >> want) << line;
            EXPECT_EQ(ConstSkillScaleByRank(rank, pairs[row][0], pairs[row][1]), want)
                << pairs[row][0] << ".." << pairs[row][1] << " at rank " << rank;
        }
    }
    EXPECT_EQ(row, std::size(pairs));
    TestScratchRemove(dir);
#endif
}

}  // namespace
