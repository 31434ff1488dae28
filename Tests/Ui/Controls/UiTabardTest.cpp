// The tabard registry: shared ids of equal keys, the free-id stack, the
// hash table's growth, and the counts and ids against a Python model over
// random acquires and releases.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrProc.h"
#include "Ui/Controls/UiTabard.h"

namespace {

// Key k of a test: every third one the default tabard, the others a design
// made of k; the scheme word keeps the keys apart across runs.
UiTabardKey Key(uint32_t k, uint32_t run) {
    UiTabardKey key{};
    key.words[0] = run;
    // For k = 1, words 2 to 8 are 9 to 15; word 2 is k * 7 + 2, so no two designs agree. For k = 3
    // the flag is set and only word 3 tells the key from the other defaults.
    key.words[1] = k % 3 == 0 ? UI_TABARD_KEY_DEFAULT : 0;
    if (k % 3 != 0)
        for (uint32_t j = 2; j < 9; ++j) key.words[j] = k * 7 + j;
    else
        key.words[2] = 0, key.words[3] = k;  // still distinct per k in this test
    return key;
}

TEST(UiTabard, EqualKeysShareAnIdAndTheLastReleaseFreesItForTheNextKey) {
    UiTabardKey guild = Key(1, 100), styled = guild;
    styled.words[1] |= UI_TABARD_KEY_STYLE_2000;
    const uint32_t a = UiTabardAcquire(guild), b = UiTabardAcquire(guild), c = UiTabardAcquire(styled);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(UiTabardCount(a), 2u);
    EXPECT_EQ(UiTabardGetKey(c).words[1], UI_TABARD_KEY_STYLE_2000);
    UiTabardRelease(a);
    EXPECT_EQ(UiTabardCount(a), 1u);
    UiTabardRelease(b);
    EXPECT_EQ(UiTabardCount(a), 0u);
    // Death tests run the call in a child process, so the registry here keeps its state.
    EXPECT_DEATH(UiTabardGetKey(a), "") << "a free id";
    EXPECT_DEATH(UiTabardRelease(a), "");
    EXPECT_DEATH(UiTabardGetKey(0), "");
    const uint32_t d = UiTabardAcquire(Key(2, 100));
    EXPECT_EQ(d, a) << "the most recently freed id comes back first";
    UiTabardRelease(d);
    UiTabardRelease(c);
}

TEST(UiTabard, TheMaterialIsKeptWithItsIdAndGoesWithTheLastRelease) {
    const uint32_t id = UiTabardAcquire(Key(4, 101));
    EXPECT_EQ(UiTabardGetMaterial(id), nullptr);
    HandleRecord* m = GrBuildColorMaterial(0xFF102030u, 0x3E0, 0);
    // The registry holds a reference of its own beside m, and UiTabardGetMaterial adds another for
    // got; the test closes both m and got itself.
    UiTabardSetMaterial(id, m);
    HandleRecord* got = UiTabardGetMaterial(id);
    ASSERT_NE(got, nullptr);
    HandleClose(got);
    EXPECT_DEATH(UiTabardSetMaterial(id, nullptr), "");
    UiTabardRelease(id);
    HandleClose(m);  // the last reference: a leak here would be the registry's
}

TEST(UiTabard, TheHashTableGrowsFromEightBucketsToAtMost1024AndKeepsEveryKey) {
    // Earlier tests in the same process may have grown the table already, so only the lower bound
    // is sure here.
    EXPECT_GE(UiTabardBucketCount(), 8u);
    std::vector<uint32_t> ids;
    // 6000 keys in at most 1024 buckets put almost 6 in a bucket on average, so lookups have to
    // tell apart keys that share one.
    for (uint32_t k = 0; k < 6000; ++k) ids.push_back(UiTabardAcquire(Key(k, 102)));
    EXPECT_GT(UiTabardBucketCount(), 8u);
    EXPECT_LE(UiTabardBucketCount(), 1024u);
    for (uint32_t k = 0; k < 6000; ++k) ASSERT_EQ(UiTabardAcquire(Key(k, 102)), ids[k]) << k;
    for (uint32_t id : ids) {
        UiTabardRelease(id);
        UiTabardRelease(id);
    }
    EXPECT_EQ(UiTabardLiveCount(), 0u);
}

#ifdef VY_UI_PYTHON
TEST(UiTabard, AgreesWithAPythonModelOfCountsAndIdsOverRandomOperations) {
    struct Case {
        uint32_t keys, seed;
    };
    uint32_t run = 200;
    for (const Case c : {Case{12, 5}, Case{300, 17}, Case{2, 99}}) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keys);
        ASSERT_EQ(UiTabardLiveCount(), 0u) << "every run starts from an empty registry";
        const uint32_t ops = 10000;
        // The model starts from the ids the earlier tests left free.
        std::vector<uint32_t> freeIds;
        uint32_t              table = 0;
        // Freed ids are reused last first, so the model needs the order of the free ids as well as
        // the table size; both are read before the first operation.
        UiTabardIdState(&freeIds, &table);
        std::string cmd = std::string(VY_UI_PYTHON) + " " + VY_SOURCE_DIR +
                          "/Tests/Ui/Controls/tabard-registry-model.py " + std::to_string(c.keys) + " " +
                          std::to_string(c.seed) + " " + std::to_string(ops) + " " + std::to_string(table);
        for (uint32_t id : freeIds) cmd += " " + std::to_string(id);
        // One entry per acquire still open, so an id shared by equal keys can stand here several
        // times.
        std::vector<uint32_t> held;
        uint32_t state = c.seed, fnv = 0x811C9DC5u;
        for (uint32_t i = 0; i < ops; ++i) {
            state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
            // About one step in three releases, and the first always acquires. The choice uses
            // higher bits, as the lowest bits of such a generator repeat after few steps.
            if (!held.empty() && (state >> 16) % 3 == 0) {
                const size_t at = (state >> 4) % held.size();
                const uint32_t id = held[at];
                // The last entry fills the gap. The model has to remove in the same way, or later
                // picks would hit other ids.
                held[at] = held.back();
                held.pop_back();
                UiTabardRelease(id);
                continue;
            }
            const uint32_t id = UiTabardAcquire(Key((state >> 4) % c.keys, run));
            held.push_back(id);
            // FNV-1a over the id's four bytes, lowest first: the hash depends on the order in
            // which ids were handed out, not just on their set.
            for (int b = 0; b < 4; ++b) fnv = (fnv ^ ((id >> (8 * b)) & 0xFF)) * 0x01000193u;
        }
        std::vector<uint32_t> unused;
        UiTabardIdState(&unused, &table);
        const std::string mine =
            std::to_string(fnv) + " " + std::to_string(UiTabardLiveCount()) + " " + std::to_string(table);
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char        buf[256];
        size_t      n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_EQ(mine, out);
        // Empties the registry for the next case, which asserts a live count of 0.
        for (uint32_t id : held) UiTabardRelease(id);
        ++run;
    }
}
#endif

}  // namespace
