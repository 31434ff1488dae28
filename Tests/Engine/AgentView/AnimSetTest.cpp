// Animation sets: the groups of a model's sequences, resolution of
// (stance, action) against an independent resolver over generated models,
// the resolution cache, refused models, fidgets, link keys, weapon skill
// sequences and the cache's sharing and idle purge.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

std::vector<std::string> g_log;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == LOG_LEVEL_ERROR) g_log.push_back(s);
}

uint32_t g_nowMs = 0;
uint32_t TestClock() { return g_nowMs; }

class AnimSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = PropCreate(PROP_FLAG_INTERACTIVE);  // the random generator's context
        ExeSetContext(context);
        g_nowMs = 100000;
        AnimSetCacheSetClock(TestClock);
        g_log.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        for (AnimSet* s : held) AnimSetRelease(s);
        AnimSetCacheShutdown();
        EXPECT_EQ(AnimSetCacheCount(), 0u);
        AnimSetCacheSetClock(nullptr);
        LogRemoveSink(Sink);
        ExeSetContext(nullptr);
        PropDestroy(context);
    }
    PropBlock* context = nullptr;
    AnimSet* Acquire(const char16_t* name, std::vector<uint32_t> ids, std::vector<uint32_t> attach = {},
                     int fidgets = 0) {
        AnimSet* s = AnimSetAcquireLists(name, ids.data(), uint32_t(ids.size()), attach.data(),
                                         uint32_t(attach.size()), fidgets);
        if (s) held.push_back(s);
        return s;
    }
    std::vector<AnimSet*> held;
};

uint32_t Id(uint32_t base, char letter) { return AvSeqStanceId(base, letter); }
constexpr uint32_t kIdle = 0x33E46F23, kCombatIdle = 0x3712868A;

TEST_F(AnimSetTest, EqualIdsFormOneGroupAndAGroupOfSeveralPicksEachOfItsSequences) {
    // Ids [3, 5, 5, 5] with the idle sequence as 5: groups {3, 0, 1}, {5, 1, 3}.
    const uint32_t five = Id(kIdle, 'u');
    const uint32_t three = five - 2;
    AnimSet* s = Acquire(u"groups.dat", {three, five, five, five});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(AnimSetGroupCount(s), 2u);
    const AnimSetGroup* g = AnimSetFindGroup(s, five);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->first, 1u);
    EXPECT_EQ(g->count, 3u);
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        uint32_t id = 0;
        int32_t index = -5;
        ASSERT_TRUE(AnimSetResolve(s, 0, 2, &id, &index));
        EXPECT_EQ(id, five);
        seen.insert(index);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3}));
}

// Every stance and action of six generated models, as the resolver written
// in Python from the same rules lists them (Tools/Refs/Engine/AgentView/anim-set-model).
TEST_F(AnimSetTest, ResolutionAgreesWithTheIndependentResolverOverGeneratedModels) {
    const std::string dir = std::string(VY_SOURCE_DIR) + "/Tests/Engine/AgentView/anim-models/";
    std::ifstream list(dir + "resolve.txt");
    ASSERT_TRUE(list.good());
    std::map<std::string, AnimSet*> sets;
    std::vector<HModel> models;
    std::string line;
    uint32_t checked = 0, found = 0;
    while (std::getline(list, line)) {
        std::istringstream w(line);
        std::string file, expect;
        uint32_t stance, action;
        ASSERT_TRUE(bool(w >> file >> stance >> action >> expect)) << line;
        AnimSet*& s = sets[file];
        if (!s) {
            std::ifstream in(dir + file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            HModel m = ModelCreateFromDescription(text.data(), uint32_t(text.size()));
            ASSERT_NE(m, nullptr) << file;
            models.push_back(m);
            s = AnimSetAcquire(m, 0);
            ASSERT_NE(s, nullptr) << file;
            held.push_back(s);
        }
        uint32_t id = 0;
        int32_t index = -1;
        const int ok = AnimSetResolve(s, stance, action, &id, &index);
        if (expect == "none") {
            EXPECT_FALSE(ok) << line;
            EXPECT_EQ(id, 0xFFFFFFFFu) << line;
            EXPECT_EQ(index, 0) << line;
        } else {
            EXPECT_TRUE(ok) << line;
            EXPECT_EQ(id, uint32_t(std::stoul(expect, nullptr, 16))) << line;
            ++found;
        }
        // The cached answer is the same as the first one.
        uint32_t again = 0;
        int32_t index2 = -1;
        EXPECT_EQ(AnimSetResolve(s, stance, action, &again, &index2), ok) << line;
        EXPECT_EQ(again, id) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 6u * 12u * 63u);
    EXPECT_GT(found, checked / 2);  // the models do answer most pairs
    for (HModel m : models) ModelClose(m);
}

// A set of 300 groups: group 255 and group 0 are real groups, not the marks
// of "no sequence" and "not resolved yet".
TEST_F(AnimSetTest, GroupNumbersZeroAnd255ReadBackFromTheCache) {
    std::vector<uint32_t> ids;
    const uint32_t idle = Id(kIdle, 'u'), combat = Id(kCombatIdle, 'u');
    ASSERT_LT(idle, combat);
    ids.push_back(idle);                                               // group 0
    for (uint32_t i = 0; i < 254; ++i) ids.push_back(idle + 1 + i);    // groups 1..254
    ids.push_back(combat);                                             // group 255
    for (uint32_t i = 0; i < 44; ++i) ids.push_back(combat + 1 + i);   // groups 256..299
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    AnimSet* s = Acquire(u"three-hundred.dat", ids);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(AnimSetGroupCount(s), 300u);
    struct Case {
        uint32_t action, id, group;
    } cases[] = {{3, combat, 255}, {2, idle, 0}};
    for (const Case& c : cases)
        for (int round = 0; round < 2; ++round) {  // the first resolves, the second reads the cache
            uint32_t id = 0;
            int32_t index = -1;
            ASSERT_TRUE(AnimSetResolve(s, 0, c.action, &id, &index)) << c.action << " round " << round;
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(index, int32_t(c.group));
            EXPECT_EQ(AnimSetCacheEntry(s, 0, c.action), uint16_t(c.group + 1));
        }
}

TEST_F(AnimSetTest, AnActionWithoutAnySequenceIsMarkedNoneInTheCache) {
    AnimSet* s = Acquire(u"idle-only.dat", {Id(kIdle, 'b')});
    uint32_t id;
    int32_t index;
    EXPECT_EQ(AnimSetCacheEntry(s, 3, 61), 0u);
    EXPECT_FALSE(AnimSetResolve(s, 3, 61, &id, &index));
    EXPECT_EQ(AnimSetCacheEntry(s, 3, 61), 0xFFFFu);
    // The idle of stance b is found from stance u through the stances not
    // in u's fallback order (b is 4: in it; found by the fallback walk).
    EXPECT_TRUE(AnimSetResolve(s, 0, 2, &id, &index));
    EXPECT_EQ(id, Id(kIdle, 'b'));
}

TEST_F(AnimSetTest, ModelsTheSetCannotDescribeAreRefusedWithALogLine) {
    std::vector<uint32_t> tooMany(0xFFFF);
    for (uint32_t i = 0; i < tooMany.size(); ++i) tooMany[i] = i * 2;
    struct Case {
        const char16_t* name;
        std::vector<uint32_t> ids;
        const char* log;
    } cases[] = {
        {u"too-many.dat", tooMany, "distinct sequence ids"},
        {u"unsorted.dat", {10, 5, 20}, "ascending"},
    };
    for (Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(Acquire(c.name, c.ids), nullptr);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find(c.log), std::string::npos) << g_log[0];
    }
    EXPECT_EQ(AnimSetCacheCount(), 0u);
    // The largest set the cache entries can name is accepted.
    tooMany.pop_back();
    AnimSet* s = Acquire(u"largest.dat", tooMany);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(AnimSetGroupCount(s), 0xFFFEu);
}

TEST_F(AnimSetTest, TheSingleStanceSwingTakesItsBaseOnlyFromItsOwnStance) {
    constexpr uint32_t kAttackSwing = 0x34D2901F;  // action 44; variant 1 is 0x337C96C1
    // The base number only in stance s, its first alternative in stance w.
    std::vector<uint32_t> ids = {Id(kAttackSwing, 's'), Id(0x337C96C1, 'w')};
    std::sort(ids.begin(), ids.end());
    AnimSet* s = Acquire(u"single.dat", ids);
    uint32_t id;
    int32_t index;
    ASSERT_TRUE(AnimSetResolve(s, 0, 44, &id, &index));
    EXPECT_EQ(id, Id(0x337C96C1, 'w'));
    ASSERT_TRUE(AnimSetResolve(s, 1, 44, &id, &index));
    EXPECT_EQ(id, Id(kAttackSwing, 's'));
}

TEST_F(AnimSetTest, FidgetsAreListedOnlyWithTheFlagAndOnlyFromTheTable) {
    std::vector<uint32_t> ids(g_animFidgetIds, g_animFidgetIds + ANIM_FIDGET_COUNT);
    // An id that passes the cheap test but is not a fidget, and one that fails it.
    uint32_t candidate = 0x30000000u + 4u + 23u * 1000u;
    ASSERT_TRUE(AnimIsFidgetCandidate(candidate));
    ids.push_back(candidate);
    ids.push_back(candidate + 1);
    std::sort(ids.begin(), ids.end());
    for (uint32_t f : g_animFidgetIds) EXPECT_TRUE(AnimIsFidgetCandidate(f)) << std::hex << f;
    AnimSet* with = Acquire(u"fidgets-on.dat", ids, {}, 1);
    AnimSet* without = Acquire(u"fidgets-off.dat", ids, {}, 0);
    EXPECT_EQ(AnimSetFidgetCount(with), ANIM_FIDGET_COUNT);
    EXPECT_EQ(AnimSetFidgetCount(without), 0u);
    EXPECT_EQ(AnimSetRandomFidget(without), 0xFFFFFFFFu);
    std::set<uint32_t> seen;
    for (int i = 0; i < 300; ++i) seen.insert(AnimSetRandomFidget(with));
    EXPECT_EQ(seen, std::set<uint32_t>(g_animFidgetIds, g_animFidgetIds + ANIM_FIDGET_COUNT));
}

TEST_F(AnimSetTest, LinkKeysAndWeaponSkillSequences) {
    std::vector<uint32_t> attach = {0xAFF10225, 7, 0x5F19EA9B, 3, 0xFFFFFFFF, 0, 99, 3};
    constexpr uint32_t n = 0x31000000;
    // Stance 3 (h): its own letter h, then its 2nd and 3rd fallback stances
    // (4 b, 2 w), then u.
    struct Case {
        std::vector<uint32_t> ids;
        int found;
        uint32_t id;
    } cases[] = {
        {{Id(n, 'h'), Id(n, 'b'), Id(n, 'u')}, 1, Id(n, 'h')},
        {{Id(n, 'w'), Id(n, 'u')}, 1, Id(n, 'w')},
        {{Id(n, 'u'), Id(n, 's')}, 1, Id(n, 'u')},
        {{Id(n, 's'), Id(n, 'd')}, 0, 0},  // s and d are further down h's order
    };
    int k = 0;
    for (Case& c : cases) {
        std::sort(c.ids.begin(), c.ids.end());
        std::u16string name = u"weapon-" + std::u16string(1, char16_t('0' + k++)) + u".dat";
        AnimSet* s = Acquire(name.c_str(), c.ids, attach);
        int32_t index = -1;
        EXPECT_EQ(AnimSetFindWeaponSkill(s, 3, n, &index), c.found) << k;
        if (c.found) {
            EXPECT_EQ(index, int32_t(AnimSetFindGroup(s, c.id)->first)) << k;
        }
        for (uint32_t key : attach) EXPECT_TRUE(AnimSetHasLinkKey(s, key)) << std::hex << key;
        for (uint32_t key : {1u, 8u, 0xAFF10224u}) EXPECT_FALSE(AnimSetHasLinkKey(s, key)) << std::hex << key;
    }
}

TEST_F(AnimSetTest, TheCacheSharesSetsByFileNameAndPurgesTheIdleOnesAfterAMinute) {
    const std::vector<uint32_t> ids = {Id(kIdle, 'u')};
    AnimSet* a = AnimSetAcquireLists(u"Models/Body.dat", ids.data(), 1, nullptr, 0, 0);
    AnimSet* b = AnimSetAcquireLists(u"MODELS/body.DAT", ids.data(), 1, nullptr, 0, 0);
    ASSERT_EQ(a, b);  // one set, the name compared without regard to case
    EXPECT_EQ(AnimSetRefCount(a), 3u);
    AnimSetRelease(b);
    AnimSetRelease(a);
    EXPECT_EQ(AnimSetRefCount(a), 1u);
    EXPECT_EQ(AnimSetCacheIdleCount(), 1u);
    // Taken again within a minute: the same set, out of the idle list.
    g_nowMs += 59000;
    AnimSet* c = AnimSetAcquireLists(u"models/body.dat", ids.data(), 1, nullptr, 0, 0);
    EXPECT_EQ(c, a);
    EXPECT_EQ(AnimSetCacheIdleCount(), 0u);
    AnimSetRelease(c);
    // Idle for more than a minute: freed at the next acquire or release
    // that comes 15 s or more after the last purge.
    g_nowMs += 60001;
    AnimSet* other = AnimSetAcquireLists(u"other.dat", ids.data(), 1, nullptr, 0, 0);
    held.push_back(other);
    EXPECT_EQ(AnimSetCacheCount(), 1u);
    EXPECT_EQ(AnimSetCacheIdleCount(), 0u);
    // A purge comes at most every 15 s: a set idle for more than a minute
    // waits for the next one.
    auto touch = [&] { AnimSetRelease(AnimSetAcquireLists(u"other.dat", ids.data(), 1, nullptr, 0, 0)); };
    AnimSetRelease(AnimSetAcquireLists(u"third.dat", ids.data(), 1, nullptr, 0, 0));  // idle from now (t)
    g_nowMs += 59999;
    touch();  // a purge at t + 59999: third is kept
    EXPECT_EQ(AnimSetCacheCount(), 2u);
    g_nowMs += 14999;
    touch();  // idle 74998 ms, but 14999 ms since the purge: no purge
    EXPECT_EQ(AnimSetCacheCount(), 2u);
    g_nowMs += 1;
    touch();
    EXPECT_EQ(AnimSetCacheCount(), 1u);
}

}  // namespace
