// The detail tile cache over files the test controls (data that arrives
// late, pictures that do not decode) and a device that may refuse the tile
// material: one load per tick in request order past a slow file, fades,
// synchronous first loads, eviction at exactly 10 s, bucket growth, and the
// tile layer switching off on a refused material and coming back when the
// view builds a new cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstWorld.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Map/GmMapTileCache.h"

namespace {

struct FakeFile {
    std::vector<uint8_t> bytes;
    bool                 available = true;
    int                  opens = 0, closes = 0;
};
std::map<std::u16string, FakeFile> g_files;
uint32_t                          g_prepare = 1;
int                               g_prepared = 0;
std::vector<std::string>          g_log;

FakeFile* FileOf(HFile f) { return reinterpret_cast<FakeFile*>(f); }
HFile     Open(const char16_t* name, uint32_t, uint32_t*) {
    auto it = g_files.find(name);
    if (it == g_files.end()) return nullptr;
    ++it->second.opens;
    return reinterpret_cast<HFile>(&it->second);
}
int   Available(HFile f) { return FileOf(f)->available; }
void* ReadAll(HFile f, uint32_t* size) {
    *size = uint32_t(FileOf(f)->bytes.size());
    void* copy = malloc(*size ? *size : 1);
    memcpy(copy, FileOf(f)->bytes.data(), *size);
    return copy;
}
void     FreeData(HFile, void* data) { free(data); }
void     Close(HFile f) { ++FileOf(f)->closes; }
uint32_t Prepare(HGrMaterial) {
    ++g_prepared;
    return g_prepare;
}
const GmMapTileIo kIo = {Open, Available, ReadAll, FreeData, Close, Prepare};

void Sink(int32_t, const char16_t* text) {
    std::string s;
    for (const char16_t* p = text; *p; ++p) s += char(*p);
    g_log.push_back(s);
}

std::u16string TileName(uint32_t row, uint32_t x, uint32_t y) {
    char16_t name[4];
    EXPECT_TRUE(ConstWorldMapGetTileFile(row, x, y, name));
    return std::u16string(name, name + 3).c_str();
}

class GmMapTileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(archive.archive, nullptr);
        g_files.clear();
        g_prepare = 1;
        g_prepared = 0;
        g_log.clear();
        LogAddSink(Sink);
        GmMapTileCacheInit(&cache, 0, &kIo);
    }
    void TearDown() override {
        GmMapTileCacheRelease(&cache);
        LogRemoveSink(Sink);
    }
    FakeFile& Tile(uint32_t x, uint32_t y) {
        FakeFile& f = g_files[TileName(0, x, y)];
        f.bytes = maptest::GreyDds(16, 16);
        return f;
    }
    bool Loaded(uint32_t x, uint32_t y) {
        const MapTile* t = GmMapTileFind(&cache, x, y);
        return t && t->model;
    }
    maptest::Archive archive;
    CMapTileCache    cache;
};

}  // namespace

TEST_F(GmMapTileCacheTest, OneTileLoadsPerTickInRequestOrderPastASlowFile) {
    FakeFile& slow = Tile(1, 0);
    slow.available = false;
    Tile(2, 0);
    Tile(3, 0);
    for (uint32_t x : {1u, 2u, 3u}) GmMapTileRequest(&cache, x, 0, 0, false);
    GmMapTileRequest(&cache, 2, 0, 0.5f, false);  // the same tile again: one tile
    EXPECT_EQ(cache.tiles.size(), 3u);
    EXPECT_EQ(g_files[TileName(0, 2, 0)].opens, 1);
    EXPECT_EQ(GmMapTileFind(&cache, 2, 0)->lastUsed, 0.5f);
    EXPECT_EQ(cache.pending.size(), 3u);

    GmMapTileCacheTick(&cache, 0.1f);
    EXPECT_FALSE(Loaded(1, 0));  // still downloading, tried again next tick
    EXPECT_TRUE(Loaded(2, 0));
    EXPECT_FALSE(Loaded(3, 0));
    // Loaded in a tick of 0.1 s: drawn at 0.1 / 0.25 of its alpha.
    EXPECT_NEAR(double(GmMapTileAlpha(*GmMapTileFind(&cache, 2, 0), 1)), 0.4 * 255, 1.0);
    GmMapTileCacheTick(&cache, 0.1f);
    EXPECT_TRUE(Loaded(3, 0));
    slow.available = true;
    GmMapTileCacheTick(&cache, 0.1f);
    EXPECT_TRUE(Loaded(1, 0));
    EXPECT_TRUE(cache.pending.empty());
    // 0.25 s after it completed a tile is at full alpha and off the fade list.
    EXPECT_EQ(GmMapTileAlpha(*GmMapTileFind(&cache, 2, 0), 1), 255u);
    EXPECT_EQ(cache.fading.size(), 2u);
    GmMapTileCacheTick(&cache, 0.2f);
    EXPECT_TRUE(cache.fading.empty());
    // The device was asked once, for the first material.
    EXPECT_EQ(g_prepared, 1);
    EXPECT_EQ(cache.state, uint32_t(GM_MAP_TILE_CACHE_PREPARED));

    std::vector<HGrModel> models;
    GmMapTileCollect(&cache, 2, 0, &models, 0.5f);
    GmMapTileCollect(&cache, 9, 9, &models, 0.5f);  // never asked for
    EXPECT_EQ(models.size(), 1u);
}

TEST_F(GmMapTileCacheTest, ASynchronousRequestDrawsAtOnceAndTilesGoAfterTenUnusedSeconds) {
    FakeFile& f = Tile(4, 5);
    GmMapTileRequest(&cache, 4, 5, 5.0f, true);
    ASSERT_TRUE(Loaded(4, 5));
    EXPECT_TRUE(cache.pending.empty());
    EXPECT_EQ(GmMapTileAlpha(*GmMapTileFind(&cache, 4, 5), 1), 255u);
    Tile(6, 5).available = false;
    GmMapTileRequest(&cache, 6, 5, 5.5f, false);  // pending when evicted
    GmMapTileCacheEvict(&cache, 14.9f);
    EXPECT_EQ(cache.tiles.size(), 2u);
    GmMapTileCacheEvict(&cache, 15.0f);  // exactly 10 s
    EXPECT_EQ(cache.tiles.size(), 1u);
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(GmMapTileFind(&cache, 4, 5), nullptr);
    GmMapTileCacheEvict(&cache, 15.5f);
    EXPECT_TRUE(cache.tiles.empty());
    EXPECT_TRUE(cache.pending.empty());
    EXPECT_EQ(g_files[TileName(0, 6, 5)].closes, 1);
}

TEST_F(GmMapTileCacheTest, TilesWithoutAPictureStayEmptyUntilEvicted) {
    // Garbage instead of a picture, and a picture the device cannot take
    // (not a power of two): refused with a log, the file closed.
    g_files[TileName(0, 0, 1)].bytes = {1, 2, 3, 4, 5};
    g_files[TileName(0, 1, 1)].bytes = maptest::GreyDds(12, 12);
    GmMapTileRequest(&cache, 0, 1, 0, false);
    GmMapTileRequest(&cache, 1, 1, 0, false);
    GmMapTileRequest(&cache, 2, 1, 0, false);  // no file in the archive
    GmMapTileCacheTick(&cache, 0.1f);
    GmMapTileCacheTick(&cache, 0.1f);
    EXPECT_TRUE(cache.pending.empty());
    EXPECT_FALSE(Loaded(0, 1));
    EXPECT_FALSE(Loaded(1, 1));
    EXPECT_EQ(g_files[TileName(0, 0, 1)].closes, 1);
    EXPECT_EQ(g_files[TileName(0, 1, 1)].closes, 1);
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(),
                            [](const std::string& l) { return l.find("is no readable picture") != std::string::npos; }),
              2);
    EXPECT_EQ(cache.state, uint32_t(GM_MAP_TILE_CACHE_ENABLED));  // no material was made
    // Asked again before eviction: not retried.
    GmMapTileRequest(&cache, 0, 1, 1, false);
    EXPECT_EQ(g_files[TileName(0, 0, 1)].opens, 1);
    // After eviction the next request tries again.
    GmMapTileCacheEvict(&cache, 11);
    GmMapTileRequest(&cache, 0, 1, 11, false);
    EXPECT_EQ(g_files[TileName(0, 0, 1)].opens, 2);
    // A row without tile files never opens anything.
    CMapTileCache empty;
    GmMapTileCacheInit(&empty, 7, &kIo);
    GmMapTileRequest(&empty, 0, 0, 0, true);
    GmMapTileCacheTick(&empty, 0.1f);
    EXPECT_EQ(empty.tiles.size(), 1u);
    EXPECT_TRUE(empty.pending.empty());
    EXPECT_EQ(empty.tiles[0]->model, nullptr);
    GmMapTileCacheRelease(&empty);
}

TEST_F(GmMapTileCacheTest, ARefusedMaterialTurnsTheTilesOffUntilTheViewIsRebuilt) {
    g_prepare = 0;
    Tile(0, 0);
    Tile(1, 0);
    GmMapTileRequest(&cache, 0, 0, 0, false);
    GmMapTileRequest(&cache, 1, 0, 0, false);
    GmMapTileCacheTick(&cache, 0.1f);
    EXPECT_EQ(cache.state, uint32_t(GM_MAP_TILE_CACHE_DISABLED));
    EXPECT_FALSE(Loaded(0, 0));
    ASSERT_EQ(g_log.size(), 1u);
    // Off: no further loads, no new tiles.
    GmMapTileCacheTick(&cache, 0.1f);
    EXPECT_FALSE(Loaded(1, 0));
    Tile(2, 0);
    GmMapTileRequest(&cache, 2, 0, 0, true);
    EXPECT_EQ(GmMapTileFind(&cache, 2, 0), nullptr);
    EXPECT_EQ(g_prepared, 1);
    // The device came back (reset) and the view builds a new cache: tiles
    // load again.
    g_prepare = 1;
    GmMapTileCacheRelease(&cache);
    EXPECT_EQ(g_files[TileName(0, 1, 0)].closes, 1);
    GmMapTileCacheInit(&cache, 0, &kIo);
    GmMapTileRequest(&cache, 0, 0, 0, true);
    EXPECT_TRUE(Loaded(0, 0));
    EXPECT_EQ(cache.state, uint32_t(GM_MAP_TILE_CACHE_PREPARED));
}

TEST_F(GmMapTileCacheTest, AFullBucketDoublesTheTableUpToItsLimit) {
    // Five keys of one bucket of eight: the fifth doubles the table.
    std::vector<std::pair<uint32_t, uint32_t>> same;
    uint32_t                                   want = ~0u;
    for (uint32_t y = 0; y < 64 && same.size() < 5; ++y)
        for (uint32_t x = 0; x < 64 && same.size() < 5; ++x) {
            const uint32_t key[2] = {x, y};
            const uint32_t b = HashBytes(key, 8) & 7;
            if (want == ~0u) want = b;
            if (b == want) same.push_back({x, y});
        }
    ASSERT_EQ(same.size(), 5u);
    for (int i = 0; i < 4; ++i) GmMapTileRequest(&cache, same[i].first, same[i].second, 0, false);
    EXPECT_EQ(cache.buckets.size(), 8u);
    GmMapTileRequest(&cache, same[4].first, same[4].second, 0, false);
    EXPECT_EQ(cache.buckets.size(), 16u);
    for (auto [x, y] : same) EXPECT_NE(GmMapTileFind(&cache, x, y), nullptr);
    // Many tiles: the table stops at 1024 buckets and finds every tile.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 300; ++x) GmMapTileRequest(&cache, x, y, 0, false);
    EXPECT_LE(cache.buckets.size(), 1024u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 300; ++x) ASSERT_NE(GmMapTileFind(&cache, x, y), nullptr) << x << "," << y;
}

namespace {
std::string StateLine(const CMapTileCache& c) {
    std::vector<std::pair<uint32_t, uint32_t>> loaded;
    for (const auto& t : c.tiles)
        if (t->model) loaded.push_back({t->x, t->y});
    std::sort(loaded.begin(), loaded.end());
    std::string s = "state ";
    for (size_t i = 0; i < loaded.size(); ++i)
        s += (i ? " " : "") + std::to_string(loaded[i].first) + "," + std::to_string(loaded[i].second);
    s += " | ";
    for (size_t i = 0; i < c.pending.size(); ++i)
        s += (i ? " " : "") + std::to_string(c.pending[i]->x) + "," + std::to_string(c.pending[i]->y);
    s += " | " + std::to_string(c.tiles.size()) + " | ";
    for (size_t i = 0; i < loaded.size(); ++i)
        s += (i ? " " : "") +
             std::to_string(GmMapTileAlpha(*GmMapTileFind(&c, loaded[i].first, loaded[i].second), 1));
    return s;
}
}  // namespace

// Random scripts of requests, ticks and arriving data, replayed by a Python
// model of the cache with the same fake clock; the state after every step
// must be the model's.
TEST_F(GmMapTileCacheTest, RequestsTicksAndEvictionsFollowAPythonReplay) {
    for (int seed : {1, 2, 3, 4}) {
        SCOPED_TRACE(seed);
        GmMapTileCacheRelease(&cache);
        GmMapTileCacheInit(&cache, 1, &kIo);
        g_files.clear();
        const maptest::ModelRun run = maptest::RunModel("tile_cache_replay.py", std::to_string(seed));
        ASSERT_EQ(run.status, 0) << run.out;
        std::istringstream lines(run.out);
        std::string        line;
        float              clock = 0;
        int                steps = 0;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string        op;
            in >> op;
            uint32_t x = 0, y = 0;
            if (op == "file") {
                std::string kind;
                int         slow = 0;
                in >> x >> y >> kind >> slow;
                if (kind == "none") continue;
                FakeFile& f = g_files[TileName(1, x, y)];
                f.bytes = kind == "good" ? maptest::GreyDds(16, 16) : std::vector<uint8_t>{9, 9, 9};
                f.available = !slow;
            } else if (op == "request") {
                int sync = 0;
                in >> x >> y >> sync;
                GmMapTileRequest(&cache, x, y, clock, sync != 0);
            } else if (op == "tick") {
                float dt = 0;
                in >> dt;
                clock += dt;
                GmMapTileCacheTick(&cache, dt);
                GmMapTileCacheEvict(&cache, clock);
            } else if (op == "arrive") {
                in >> x >> y;
                auto it = g_files.find(TileName(1, x, y));
                if (it != g_files.end()) it->second.available = true;
            } else if (op == "state") {
                ASSERT_EQ(StateLine(cache), line) << "step " << steps;
                ++steps;
            }
        }
        EXPECT_EQ(steps, 200);
    }
}
