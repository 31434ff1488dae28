// The icon caches: least-recently-used release order (also against an
// OrderedDict model of the same operations), counts, and references that
// outlive an eviction.
#include "Ui/Controls/UiIcon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ItemCli.h"
#include "Engine/Agent/agint.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Frame/FrImgList.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/PlaceholderUiTexture.h"

namespace {

// A texture stand-in that notes its key in the shared log when its last
// reference goes.
struct KeyObject : HandleObject {
    KeyObject(uint32_t k, std::vector<uint32_t>* log) : key(k), released(log) {}
    ~KeyObject() override { released->push_back(key); }
    uint32_t               key;
    std::vector<uint32_t>* released;
};

class TestCache : public CIconCache {
public:
    explicit TestCache(uint32_t maximum) : CIconCache(maximum) {}
    ~TestCache() override { Clear(); }  // while the release log still exists
    std::vector<uint32_t> released;
    std::vector<uint32_t> created;

protected:
    HGrTexture CreateHandle(uint32_t key) override {
        created.push_back(key);
        return HandleCreate(new KeyObject(key, &released), "HTestIcon", 0);
    }
    HGrTexture CreateHandle2(uint32_t first, uint32_t second) override {
        created.push_back(second + 340 * first);
        return HandleCreate(new KeyObject(second + 340 * first, &released), "HTestIcon", 0);
    }
};

TEST(IconCache, ReleasesTheLeastRecentlyUsedEntryOfAFullCache) {
    struct Case {
        const char*           name;
        std::vector<uint32_t> touches;  // after filling keys 1..54, before key 55
        uint32_t              released;
    };
    const Case cases[] = {
        {"untouched: the first key goes", {}, 1},
        {"first key touched: the second goes", {1}, 2},
        {"first three touched in turn: the fourth goes", {1, 2, 3}, 4},
        {"last key touched: still the first goes", {54}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCache cache(54);
        for (uint32_t k = 1; k <= 54; ++k) cache.Get(k);
        for (uint32_t k : c.touches) cache.Get(k);
        EXPECT_TRUE(cache.released.empty());
        EXPECT_EQ(cache.created.size(), 54u);  // touches are hits
        cache.Get(55);
        ASSERT_EQ(cache.released, std::vector<uint32_t>{c.released});
        EXPECT_FALSE(cache.Holds(c.released));
        EXPECT_TRUE(cache.Holds(55));
        EXPECT_EQ(cache.Count(), 54u);
    }
}

TEST(IconCache, HitsReturnTheSameHandleAndCreateNothing) {
    TestCache  cache(4);
    HGrTexture a = cache.Get(9);
    EXPECT_EQ(cache.Get(9), a);
    EXPECT_EQ(cache.Get2(2, 5), cache.Get(5 + 340 * 2));  // one key space for both forms
    EXPECT_EQ(cache.created, (std::vector<uint32_t>{9, 685}));
}

TEST(IconCache, RemoveAndClearKeepTheCountEqualToTheEntriesHeld) {
    TestCache cache(3);
    cache.Remove(7);  // not cached: nothing happens
    EXPECT_EQ(cache.Count(), 0u);
    for (uint32_t k : {1u, 2u, 3u}) cache.Get(k);
    cache.Remove(2);
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(cache.released, std::vector<uint32_t>{2});
    cache.Get(4);  // room again: nothing released
    EXPECT_EQ(cache.released.size(), 1u);

    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.released.size(), 4u);
    // After a clear the cache fills to its maximum before releasing anything.
    for (uint32_t k : {5u, 6u, 7u}) cache.Get(k);
    EXPECT_EQ(cache.released.size(), 4u);
    cache.Get(8);
    EXPECT_EQ(cache.released.back(), 5u);
}

TEST(IconCache, AReferenceTakenFromTheCacheOutlivesEvictionAndRemoval) {
    TestCache  cache(1);
    HGrTexture held = HandleDuplicate(cache.Get(1));
    cache.Get(2);  // evicts key 1: the cache lets go of its own reference
    EXPECT_TRUE(cache.released.empty());
    EXPECT_NE(HandleGet(held, 0), nullptr);
    HGrTexture second = HandleDuplicate(cache.Get(2));
    cache.Remove(2);
    EXPECT_TRUE(cache.released.empty());
    HandleClose(held);
    HandleClose(second);
    EXPECT_EQ(cache.released, (std::vector<uint32_t>{1, 2}));
}

#ifdef VY_UI_PYTHON
std::string RunModel(uint32_t capacity, uint32_t keys, uint32_t seed, uint32_t ops) {
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd, "%s %s/Tests/Ui/Pregame/icon-lru-model.py %u %u %u %u", VY_UI_PYTHON,
                  VY_SOURCE_DIR, capacity, keys, seed, ops);
    FILE* p = popen(cmd, "r");
    if (!p) return {};
    std::string out;
    char        buf[256];
    size_t      n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(IconCache, AgreesWithAnOrderedDictModelOnRandomGetsAndRemovals) {
    struct Case {
        uint32_t capacity, keys, seed;
    };
    for (const Case& c : {Case{54, 80, 7}, Case{64, 66, 11}, Case{5, 200, 3}}) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " keys " << c.keys);
        const uint32_t ops = 100000;
        TestCache      cache(c.capacity);
        uint32_t       state = c.seed, hits = 0, misses = 0, removals = 0;
        for (uint32_t i = 0; i < ops; ++i) {
            state          = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
            uint32_t key   = 1 + (state >> 4) % c.keys;
            if ((state >> 20) % 10 == 0) {
                if (cache.Holds(key)) ++removals;
                cache.Remove(key);
                continue;
            }
            size_t before = cache.created.size();
            cache.Get(key);
            (cache.created.size() == before ? hits : misses) += 1;
            ASSERT_LE(cache.Count(), c.capacity);
        }
        uint32_t fnv = 0x811C9DC5u;
        for (uint32_t k : cache.released)
            for (int b = 0; b < 4; ++b) fnv = (fnv ^ ((k >> (8 * b)) & 0xFF)) * 0x01000193u;
        const std::string mine = std::to_string(hits) + " " + std::to_string(misses) + " " +
                                 std::to_string(cache.released.size() - removals) + " " +
                                 std::to_string(removals) + " " + std::to_string(fnv);
        EXPECT_EQ(mine, RunModel(c.capacity, c.keys, c.seed, ops));
    }
}
#endif

// The program-wide caches hand out references of their own: an icon shown
// somewhere stays a live texture when the cache forgets or evicts it.
TEST(UiIcon, AccessorReferencesSurviveForgetEvictionAndShutdown) {
    const uint32_t live = GrTextureLiveCount();
    HGrTexture     upgrade = UiIconGetPvpUpgrade(3);
    CIconCache&    cache   = UiIconCache(UiIconCacheKind::PvpUpgrades);
    EXPECT_TRUE(cache.Holds(3));
    for (uint32_t k = 4; k < 4 + cache.Maximum(); ++k) HandleClose(UiIconGetPvpUpgrade(k));
    EXPECT_FALSE(cache.Holds(3));
    EXPECT_NE(GrTextureFromHandle(upgrade), nullptr);

    HGrTexture pvp = UiIconGetPvpItem(2, 9);
    EXPECT_TRUE(UiIconCache(UiIconCacheKind::PvpItems).Holds(9 + 340 * 2));
    UiIconShutdown();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_NE(GrTextureFromHandle(pvp), nullptr);
    EXPECT_EQ(GrTextureLiveCount(), live + 2);
    HandleClose(upgrade);
    HandleClose(pvp);
    EXPECT_EQ(GrTextureLiveCount(), live);
}

TEST(UiIcon, FeatureGroups) {
    const uint32_t table[][2] = {{2, 3}, {44, 3}, {3, 4}, {45, 4}, {4, 2}, {5, 0}, {36, 1}, {0, 5}, {1, 5}, {46, 5}};
    for (const auto& row : table) EXPECT_EQ(UiFeatureGroup(row[0]), row[1]) << row[0];
}

}  // namespace

namespace {

class UiIconDrawTest : public pregametest::DialogTest {
protected:
    UiIconDrawTest() : DialogTest("uiicon") {}
    void TearDown() override {
        UiIconShutdown();
        DialogTest::TearDown();
    }
};

// An item the server names but never described (a merchant's good, say)
// gets no icon and a log line, and nothing is cached for it; once the item
// is known its icon is made.
TEST_F(UiIconDrawTest, AnItemTheItemClientDoesNotKnowHasNoIcon) {
    static std::vector<std::string> lines;
    const LogSink sink = [](int32_t, const char16_t* text) {
        std::string s;
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        lines.push_back(s);
    };
    PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
    PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
    lines.clear();
    LogAddSink(sink);
    CIconCache& cache = UiIconCache(UiIconCacheKind::Items);
    EXPECT_EQ(UiIconGetItem(70), nullptr);
    LogRemoveSink(sink);
    EXPECT_EQ(lines, std::vector<std::string>{"UiIcon: item 70 is unknown to the item client; it has no icon"});
    EXPECT_FALSE(cache.Holds(70));

    bool existed = false;
    ItemClient::CItem* it = ItemCliItemSetInfo(70, 1, 2, 0, 0, 1, 0, 0, 0, &existed);
    ASSERT_NE(it, nullptr);
    ItemCliItemSetName(it, 5, 1, u"Good", {});
    HGrTexture icon = UiIconGetItem(70);
    EXPECT_TRUE(cache.Holds(70));
    HandleClose(icon);
    ItemCliItemDestroy(it);
    ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
    PropSetSlot(ITEMCLI_SLOT, nullptr);
    AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
    PropSetSlot(AG_WORLD_SLOT, nullptr);
}

// Composing skill cells in every flag combination keeps no texture behind:
// the skill icon reference taken for the copy and the colour-adjusted copy
// of the cell are closed again, and shutdown lets go of the rest.
TEST_F(UiIconDrawTest, ComposingCellsLeavesNoTextureBehind) {
    const uint32_t live = GrTextureLiveCount();
    UiIconCreateAtlas();
    ASSERT_NE(UiIconGetAtlas(), nullptr);
    for (uint32_t listFlags : {0u, 1u}) {
        HFrameImageList list = UiIconCreateImageList(4, listFlags);
        ASSERT_NE(list, nullptr);
        const uint32_t cell = FrameImageListAllocCell(list);
        for (uint32_t skill : {0u, 77u})
            for (uint32_t flags : {0u, uint32_t(UI_ICON_DRAW_DIMMED), uint32_t(UI_ICON_DRAW_SPECIAL), UI_ICON_DRAW_MARK3 | UI_ICON_DRAW_MARK4,
                                   uint32_t(UI_ICON_DRAW_DIMMED | UI_ICON_DRAW_MARK4)})
                UiIconDrawSkill(list, cell, skill, flags);
        HandleClose(list);
    }
    EXPECT_TRUE(UiIconCache(UiIconCacheKind::Skills).Holds(77));
    UiIconShutdown();
    EXPECT_EQ(UiIconGetAtlas(), nullptr);
    EXPECT_EQ(UiIconCache(UiIconCacheKind::Skills).Count(), 0u);
    EXPECT_EQ(GrTextureLiveCount(), live);
    UiIconCreateAtlas();  // a new atlas after the shutdown
    EXPECT_NE(UiIconGetAtlas(), nullptr);
}

}  // namespace
