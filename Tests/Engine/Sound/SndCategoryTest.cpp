// Sound categories: name keys, the category file, budgets, solo and mute.
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndInternal.h"
#include "Base/rtl/Log.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> g_log;
void Capture(int32_t level, const char16_t* text) {
    if (level == 2) g_log.emplace_back(text);
}

// The category table and the headroom are process-wide, so they are reset before and after each
// test; full headroom is the starting point of the expected budgets.
class SndCategoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SndCategoryResetForTests();
        SndSetVoiceHeadroomForTests(1.0f);
        g_log.clear();
        LogAddSink(Capture);
    }
    void TearDown() override {
        LogRemoveSink(Capture);
        SndCategoryResetForTests();
        SndSetVoiceHeadroomForTests(1.0f);
    }
    // Writes a category file (UTF-16 with its byte-order mark) and loads it.
    void Load(const std::u16string& text) {
        std::u16string name = scratch.WPath("cat.ini");
        std::ofstream f(scratch.Path("cat.ini"), std::ios::binary);
        std::u16string all = u"\uFEFF" + text;
        // Low byte first gives UTF-16LE: the mark becomes FF FE, and V becomes 56 00.
        for (char16_t c : all) f.put(char(c & 0xFF)).put(char(c >> 8));
        // Closing flushes the text; the loader opens the file by name and could otherwise find it
        // incomplete.
        f.close();
        SndCategoryLoadFile(name.c_str());
    }
    bool Logged(const std::u16string& part) {
        for (const std::u16string& l : g_log)
            if (l.find(part) != std::u16string::npos) return true;
        return false;
    }
    TestScratch scratch{"sndcat"};
};

// The expected keys fit a base-23 number on top of 0x30000000, first letter lowest, with a as 0:
// bc is 1 + 2 x 23 = 47 = 0x2F, and abc is 0 + 1 x 23 + 2 x 529 = 1081 = 0x439. Abc equals bc
// because the capital drops out.
TEST(SndNameKey, PacksWithTheLetterTable) {
    struct Case { const char* name; uint32_t key; } cases[] = {
        {"abc", 0x30000439}, {"Abc", 0x3000002F}, {"bc", 0x3000002F}, {"", 0x30000000}, {"a", 0x30000000},
        {"y", 0x30000016}, {"ba", 0x30000001}, {"a1b", 0x30000017},  // '1' drops out: b counts in place of it
        {"abcdefgh", SndNameKey("abcdefg")},                         // seven letters at most
    };
    for (const Case& c : cases) EXPECT_EQ(SndNameKey(c.name), c.key) << c.name;
    // Letters that share a value make different names collide, so two such sections would have one
    // key.
    const char* same[][2] = {{"j", "k"}, {"qa", "va"}, {"abx", "abz"}};
    for (auto& s : same) EXPECT_EQ(SndNameKey(s[0]), SndNameKey(s[1])) << s[0];
    EXPECT_NE(SndNameKey("ab"), SndNameKey("ba"));
}

TEST_F(SndCategoryTest, FileValuesAndDefaultsAreStored) {
    Load(u"[abc]\nVolume=-300\nEffects=-2000\nMinSounds=2\nMaxSounds=10\nSoundType=3\n3DMode=2\n"
         u"[walk]\n");
    CSndCategory* c = SndCategoryGet(0x30000439);
    EXPECT_EQ(c->GetVolume(), -300);
    EXPECT_EQ(c->GetEffects(), -2000);
    EXPECT_EQ(c->GetAllowed(), 10);
    EXPECT_EQ(c->GetSoundType(), 3u);
    EXPECT_EQ(c->Get3dMode(), 2u);
    EXPECT_STREQ(c->GetName(), "abc");
    CSndCategory* w = SndCategoryGet(SndNameKey("walk"));
    EXPECT_NE(w, c);
    // A section that names no value still takes the defaults of a loaded file, Effects -10000
    // among them, unlike the 0 used when no file could be read.
    EXPECT_EQ(w->GetEffects(), -10000);
    EXPECT_EQ(w->GetAllowed(), 8);
    // A key without a section: the default category, made with the all-zero
    // defaults of a loaded file.
    CSndCategory* d = SndCategoryGet(0x12345678);
    EXPECT_EQ(d, SndCategoryGet(SndCategoryGetDefaultKey()));
    EXPECT_EQ(d, SndCategoryGet(SndCategoryGetMusicKey()));
    EXPECT_EQ(d->GetAllowed(), 0);
    EXPECT_EQ(SndCategoryGetDefaultKey(), 0x300A2B5Bu);
}

TEST_F(SndCategoryTest, MissingFileGivesNoFileDefaults) {
    SndCategoryLoadFile(scratch.WPath("none.ini").c_str());
    EXPECT_TRUE(Logged(u"Sound: Failed to load category init file " + scratch.WPath("none.ini")));
    CSndCategory* c = SndCategoryFindOrCreate(SndNameKey("foot"));
    EXPECT_EQ(c->GetAllowed(), 8);
    EXPECT_EQ(c->GetVolume(), 0);
    EXPECT_EQ(c->GetEffects(), 0);
    // A new category starts at 8; the update then applies the formula: 4 + (12 - 4) x 1.0 = 12.
    SndCategoryUpdateAll();
    EXPECT_EQ(c->GetAllowed(), 12);  // min 4, max 12 at full headroom
    SndCategoryResetForTests();
    SndCategoryLoadFile(nullptr);
    EXPECT_EQ(SndCategoryFindOrCreate(1)->GetAllowed(), 8);
}

TEST_F(SndCategoryTest, OverlongSectionIsSkipped) {
    Load(u"[eightchr]\nVolume=-5\n[seven]\nVolume=-7\n");
    EXPECT_TRUE(Logged(u"Sound: Category name 'eightchr' is longer than seven characters"));
    EXPECT_EQ(SndCategoryGet(SndNameKey("eightch"))->GetVolume(), 0);  // the default category
    EXPECT_EQ(SndCategoryGet(SndNameKey("seven"))->GetVolume(), -7);
}

TEST_F(SndCategoryTest, BudgetFollowsHeadroomWithAStepOfMoreThanOne) {
    Load(u"[eight]\nMinSounds=4\nMaxSounds=8\n[seven]\nMinSounds=4\nMaxSounds=7\n");
    CSndCategory* eight = SndCategoryGet(SndNameKey("eight"));
    CSndCategory* seven = SndCategoryGet(SndNameKey("seven"));
    SndSetVoiceHeadroomForTests(0.5f);
    SndCategoryUpdateAll();
    EXPECT_EQ(eight->GetAllowed(), 6);  // 4 + 4 x 0.5
    EXPECT_EQ(seven->GetAllowed(), 7);  // 5.5 rounds to 6: one off, kept
    // Without headroom the target is the minimum of 4, which is 2 and 3 below the current budgets,
    // more than one off, and so is applied.
    SndSetVoiceHeadroomForTests(0.0f);
    SndCategoryUpdateAll();
    EXPECT_EQ(eight->GetAllowed(), 4);
    EXPECT_EQ(seven->GetAllowed(), 4);
}

// A solo section sets the budget of categories without Solo to 0. Mute outranks it: quiet has both
// and still gets 0, while lead keeps 8.
TEST_F(SndCategoryTest, SoloSilencesTheOthersAndMuteAlwaysSilences) {
    Load(u"[lead]\nSolo=1\n[quiet]\nMute=1\nSolo=1\n[other]\n");
    EXPECT_EQ(SndCategoryGet(SndNameKey("lead"))->GetAllowed(), 8);
    EXPECT_EQ(SndCategoryGet(SndNameKey("quiet"))->GetAllowed(), 0);
    CSndCategory* other = SndCategoryGet(SndNameKey("other"));
    EXPECT_EQ(other->GetAllowed(), 0);
    Load(u"[other]\n");  // solo stays active for later loads
    EXPECT_EQ(other->GetAllowed(), 0);
}

TEST_F(SndCategoryTest, BadCountsGiveNoNegativeBudgetAndCountsDoNotWrap) {
    // A negative limit counts as 0, and a maximum below the minimum wins, so 9 and 2 give 2 at
    // both headrooms tested. The last row probes overflow: 2147483647 turned into a float becomes
    // 2147483648, one more than int32_t holds.
    struct Case { const char16_t* text; int32_t full, none; } cases[] = {
        {u"[bad]\nMinSounds=-8\nMaxSounds=-4\n", 0, 0},
        {u"[bad]\nMinSounds=9\nMaxSounds=2\n", 2, 2},
        {u"[bad]\nMinSounds=-3\nMaxSounds=6\n", 6, 0},
        {u"[bad]\nMinSounds=0\nMaxSounds=2147483647\n", INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SndCategoryResetForTests();
        g_log.clear();
        Load(c.text);
        CSndCategory* cat = SndCategoryGet(SndNameKey("bad"));
        // The message shows the first 30 characters, the length of the shortest row, so the range
        // stays within each text.
        EXPECT_EQ(cat->GetAllowed(), c.full) << std::string(c.text, c.text + 30);
        SndSetVoiceHeadroomForTests(0.0f);
        SndCategoryUpdateAll();
        EXPECT_EQ(cat->GetAllowed(), c.none);
        EXPECT_GE(cat->GetAllowed(), 0);
        SndSetVoiceHeadroomForTests(1.0f);
    }
    CSndCategory* cat = SndCategoryGet(SndNameKey("bad"));
    // Removing from an empty count must leave 0; a plain unsigned decrement would wrap to
    // 4294967295.
    EXPECT_EQ(cat->RemoveCount(), 0u);
    EXPECT_EQ(cat->GetCount(), 0u);
    EXPECT_EQ(cat->AddCount(), 1u);
}

TEST_F(SndCategoryTest, ASoundTypeThatIsNoMixerCategoryBecomes0) {
    // The sound type becomes the mixer category of the sounds that name
    // none; only 0 to 4 are categories.
    struct Case { const char16_t* value; uint32_t type; bool logged; } cases[] = {
        {u"4", 4, false}, {u"5", 0, true}, {u"-1", 0, true}, {u"2147483647", 0, true}};
    for (const Case& c : cases) {
        g_log.clear();
        Load(u"[typed]\nSoundType=" + std::u16string(c.value) + u"\n");
        // The first row stores 4, so the 0 of the second shows that a bad value is written as 0,
        // not ignored.
        EXPECT_EQ(SndCategoryGet(SndNameKey("typed"))->GetSoundType(), c.type) << int(c.type);
        EXPECT_EQ(Logged(u"Category 'typed' has SoundType"), c.logged);
    }
}

TEST_F(SndCategoryTest, LoadingAgainKeepsWhatItDoesNotNameAndDestroyAllForgets) {
    Load(u"[one]\nVolume=-1\n[two]\nVolume=-2\n");
    Load(u"[two]\nVolume=-20\n");
    EXPECT_EQ(SndCategoryGet(SndNameKey("one"))->GetVolume(), -1);
    EXPECT_EQ(SndCategoryGet(SndNameKey("two"))->GetVolume(), -20);
    SndCategoryDestroyAll();
    // A fresh category has volume 0; the -1 loaded before would show that the old one survived.
    EXPECT_EQ(SndCategoryFindOrCreate(SndNameKey("one"))->GetVolume(), 0);
}

}  // namespace
