/*
 * Tests the terrain from its grid size up to its chunk records and preferences. Most tests build a
 * small terrain, write samples or change records directly, and then read the result back through
 * another route, such as an iterator, a copy or the chunk bounds. Calls that break a precondition
 * are expected to end the process with the module's name in the message. The preferences are
 * shared by the whole process, so the tests that change them reset them before and after.
 */
#include "Engine/Terrain/Trn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Engine/Terrain/TrnPrefs.h"

namespace {

// Owns a terrain for the length of a test, so it is destroyed even when a failed ASSERT returns
// early. TrnDestroy treats null as fatal, so the pointer must be a real terrain.
struct TerrainPtr {
    Terrain* t;
    explicit TerrainPtr(Terrain* terrain) : t(terrain) {}
    ~TerrainPtr() { TrnDestroy(t); }
    Terrain* operator->() const { return t; }
};

TEST(TrnGrid, SizeFromTheMapRectangle) {
    struct Case {
        TrnRect rect;
        uint32_t w, h;
    };
    // A side is divided by 96, rounded to the nearest whole cell and raised to a multiple of 32. A
    // side that rounds to 0 cells gets 64 instead.
    const Case cases[] = {
        {{0, 0, 100, 6144}, 32, 64},              // round(1.04) = 1, up to 32
        {{5, 5, 5, 5}, 64, 64},                   // empty sides
        {{-3072, -3072, 6144, 3072}, 96, 64},     // exact multiples stay
        {{0, 0, 33 * 96, 47.9f}, 64, 64},         // 33 up to 64; 0.499 rounds to 0
        {{0, 0, 4096 * 96, 4095.6f * 96}, 4096, 4096},
    };
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        TrnRect out{};
        TrnCalcGridSize(c.rect, &w, &h, &out);
        EXPECT_EQ(w, c.w) << c.rect.x1 - c.rect.x0;
        EXPECT_EQ(h, c.h) << c.rect.y1 - c.rect.y0;
        EXPECT_EQ(out.x0, c.rect.x0);
        EXPECT_EQ(out.y1, c.rect.y1);
        // The corner (x0, y1) stays fixed and the rectangle is refitted to the grid from there.
        // For the empty case at 5 with 64 cells, x1 becomes 5 + 6144 = 6149 and y0 becomes 5 -
        // 6144 = -6139.
        EXPECT_EQ(out.x1, c.rect.x0 + 96.0f * float(w));
        EXPECT_EQ(out.y0, c.rect.y1 - 96.0f * float(h));
    }
    uint32_t w, h;
    TrnRect out;
    // 4096 cells is the largest side accepted, and a rectangle whose x1 is below its x0 is refused
    // rather than treated as empty.
    EXPECT_DEATH(TrnCalcGridSize({0, 0, 4097 * 96, 96}, &w, &h, &out), "TrnCreate");
    EXPECT_DEATH(TrnCalcGridSize({10, 0, 0, 96}, &w, &h, &out), "TrnCreate");
}

// Every sample of a layer, edge strips included, has a place of its own,
// and the map cell iterator walks them in row order.
TEST(TrnGrid, EverySampleHasItsOwnPlaceAndTheIteratorWalksThem) {
    for (const auto& [w, h] : {std::pair{32u, 32u}, {64u, 1024u}, {1024u, 64u}, {96u, 160u}}) {
        TerrainPtr t(TrnCreateEmpty({0, 0, 0, 0}, 0, w, h));
        SampleBlockGrid<float>* grid = &t->map.heights;
        // Each sample gets its own row-order number, so two samples sharing storage would show up
        // as a wrong value. The largest grid here has 65 x 1025 = 66625 samples, which a float
        // holds exactly.
        for (uint32_t j = 0; j <= h; ++j)
            for (uint32_t i = 0; i <= w; ++i) *SampleBlockGridAt(grid, i, j) = float(j * (w + 1) + i);
        Array<float> rows;
        uint32_t across = 0, down = 0;
        TrnCopyHeights(t.t, &rows, &across, &down);
        ASSERT_EQ(across, w + 1);
        ASSERT_EQ(down, h + 1);
        for (uint32_t k = 0; k < across * down; ++k) ASSERT_EQ(rows[k], float(k)) << w << "x" << h << " sample " << k;

        MapIter<float> it{};
        // The rectangle's end is exclusive, so w + 1 and h + 1 are needed to take in the last
        // column and row.
        TrnHeightIterBegin(t.t, &it, {0, 0, w + 1, h + 1});
        for (uint32_t k = 0; k < across * down; ++k) {
            ASSERT_EQ(*it.cur, float(k)) << w << "x" << h << " step " << k;
            MapIterStep(&it);
        }
        // An inner rectangle that crosses the edge strips.
        TrnHeightIterBegin(t.t, &it, {w - 1, h - 2, w + 1, h + 1});
        std::vector<float> seen;
        // Two columns by three rows give six samples; the iterator must jump to the next row after
        // every second one.
        for (int k = 0; k < 6; ++k, MapIterStep(&it)) seen.push_back(*it.cur);
        const float a = float(w + 1);
        EXPECT_EQ(seen, (std::vector<float>{(h - 2) * a + w - 1, (h - 2) * a + w, (h - 1) * a + w - 1,
                                            (h - 1) * a + w, h * a + w - 1, h * a + w}));
    }
}

// Filling a layer sets every sample, the edge column and row included, on
// grids whose edge strips span one or several shared areas.
TEST(TrnGrid, FillSetsEverySampleOfEveryShape) {
    for (const auto& [w, h] : {std::pair{32u, 32u}, {1056u, 64u}, {64u, 1056u}, {1024u, 1024u}, {96u, 160u}}) {
        TerrainPtr t(TrnCreateEmpty({0, 0, 0, 0}, 0, w, h));
        // Heights of i + j are never negative, so a sample that the fill missed cannot pass for
        // -100.
        for (uint32_t j = 0; j <= h; ++j)
            for (uint32_t i = 0; i <= w; ++i) {
                *SampleBlockGridAt(&t->map.heights, i, j) = float(i + j);
                *SampleBlockGridAt(&t->map.intensities, i, j) = uint8_t(i ^ j);
            }
        SampleBlockGridFill(&t->map.heights, -100.0f);
        // Naming uint8_t keeps the int literal 201 from taking part in choosing the template type.
        SampleBlockGridFill<uint8_t>(&t->map.intensities, 201);
        for (uint32_t j = 0; j <= h; ++j)
            for (uint32_t i = 0; i <= w; ++i) {
                ASSERT_EQ(SampleBlockGridGet(&t->map.heights, i, j), -100.0f) << w << "x" << h << " " << i << "," << j;
                ASSERT_EQ(SampleBlockGridGet(&t->map.intensities, i, j), 201) << w << "x" << h << " " << i << "," << j;
            }
        // The other layers are untouched.
        EXPECT_EQ(SampleBlockGridGet(&t->map.types, w, h), 0);
    }
}

TEST(TrnGrid, IteratorRectangleIsChecked) {
    TerrainPtr t(TrnCreateDefault({0, 0, 3072, 3072}, 0));
    MapIter<float> it{};
    MapIter<uint8_t> types{};
    // 3072 units make 32 cells and so 33 samples a side; an end of 34 is one too many. The last
    // case has its start past its end.
    EXPECT_DEATH(TrnHeightIterBegin(t.t, &it, {0, 0, 34, 33}), "TrnCreate");
    EXPECT_DEATH(TrnTypeIterBegin(t.t, &types, {0, 0, 33, 34}), "TrnCreate");
    EXPECT_DEATH(TrnHeightIterBegin(t.t, &it, {5, 0, 4, 33}), "TrnCreate");
}

TEST(TrnGrid, RestartReseatsOnTheCurrentSample) {
    TerrainPtr t(TrnCreateEmpty({0, 0, 0, 0}, 0, 64, 64));
    for (uint32_t j = 0; j <= 64; ++j)
        for (uint32_t i = 0; i <= 64; ++i) *SampleBlockGridAt(&t->map.heights, i, j) = float(1000 * j + i);
    MapIter<float> it{};
    TrnHeightIterBegin(t.t, &it, {20, 3, 50, 6});
    // Row 3 starts at column 20, so 15 steps lead to column 35, past the block boundary at 32,
    // where the height is 1000 * 3 + 35.
    for (int k = 0; k < 15; ++k) MapIterStep(&it);  // into the second block of row 3
    ASSERT_EQ(*it.cur, 3035.0f);
    // Restarting must keep the position, not go back to the rectangle's start, and the next step
    // must carry on from there.
    TrnHeightIterRestart(&it);
    EXPECT_EQ(*it.cur, 3035.0f);
    MapIterStep(&it);
    EXPECT_EQ(*it.cur, 3036.0f);
}

TEST(TrnDefault, FlatAtMinus100WithOneTypeAndClearShadows) {
    // Values set by an earlier test would otherwise still be in force when the terrain is created.
    TrnPrefsReset();
    TerrainPtr t(TrnCreateDefault({-3072, -3072, 6144, 3072}, 0x20));
    EXPECT_EQ(t->kind, 0u);
    // 9216 / 96 = 96 cells across and 6144 / 96 = 64 down, which makes 3 x 2 chunks of 32 cells.
    EXPECT_EQ(t->width, 96u);
    EXPECT_EQ(t->height, 64u);
    EXPECT_EQ(t->columns, 3u);
    EXPECT_EQ(t->rows, 2u);
    EXPECT_EQ(t->tex.option, 1u);
    for (uint32_t j = 0; j <= t->height; ++j)
        for (uint32_t i = 0; i <= t->width; ++i) {
            ASSERT_EQ(SampleBlockGridGet(&t->map.heights, i, j), -100.0f) << i << "," << j;
            ASSERT_EQ(SampleBlockGridGet(&t->map.types, i, j), 0) << i << "," << j;
            // sin(40 degrees) x 0.7 + 0.55 is 1 within a float's rounding
            ASSERT_EQ(SampleBlockGridGet(&t->map.intensities, i, j), 255) << i << "," << j;
        }
    uint32_t count = 9;
    const uint32_t* surfaces = TrnGetTypeSurfaces(t.t, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(surfaces[0], 0u);
    EXPECT_EQ(TrnGetSurfaceAt(t.t, 96, 64), 0u);
    EXPECT_EQ(t->map.bounds.count, 6u);
    // Creation leaves the bounds at 0 although the heights are -100; they mean nothing until an
    // update computes them.
    for (const TrnHeightBounds& b : t->map.bounds) {
        EXPECT_EQ(b.minimum, 0.0f);
        EXPECT_EQ(b.maximum, 0.0f);
    }
    // All chunks share one encoding of the clear bitmap.
    EXPECT_EQ(t->map.shadows.blobs.count, 544u);
    std::vector<uint8_t> shadow(kTrnShadowBytes, 0xEE);
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c) {
            // The buffer is filled with a nonzero byte before each call, so zeros left by the
            // previous chunk cannot hide bytes that were not written.
            std::fill(shadow.begin(), shadow.end(), 0xEE);
            ASSERT_TRUE(TrnGetChunkShadow(&t->map.shadows, c, r, shadow.data()));
            EXPECT_EQ(shadow, std::vector<uint8_t>(kTrnShadowBytes, 0));
            for (uint32_t k = 0; k < kTrnCellMaskBytes; ++k) ASSERT_EQ(t->map.shadows.records[r * 3 + c].cellMask[k], 0);
        }
    EXPECT_EQ(t->map.variants.count, 96u * 64 / 4);
    // Bounds follow the heights once asked for.
    *SampleBlockGridAt(&t->map.heights, 64, 32) = 7.0f;  // the corner shared by four chunks
    TrnUpdateAllBounds(t.t);
    // Row 0 is at the top of the map. Chunk (1, 0) starts at x = -3072 + 3072 = 0 and spans y from
    // 3072 down to 0.
    const TrnBox box = TrnGetChunkBox(t.t, 1, 0);
    EXPECT_EQ(box.x0, 0.0f);
    EXPECT_EQ(box.x1, 3072.0f);
    EXPECT_EQ(box.y1, 3072.0f);
    EXPECT_EQ(box.y0, 0.0f);
    EXPECT_EQ(box.z0, -100.0f);
    EXPECT_EQ(box.z1, 7.0f);
    // Chunks include the samples on their far edges, so (64, 32) belongs to columns 1 and 2 in
    // both rows: indices 1, 2, 4 and 5 at three chunks a row.
    for (uint32_t k : {1u, 2u, 4u, 5u}) EXPECT_EQ(t->map.bounds[k].maximum, 7.0f) << k;
    for (uint32_t k : {0u, 3u}) EXPECT_EQ(t->map.bounds[k].maximum, -100.0f) << k;  // not holding (64, 32)
}

TEST(TrnDefault, ATypeIndexPastTheListIsFatal) {
    TerrainPtr t(TrnCreateDefault({0, 0, 3072, 3072}, 0));
    *SampleBlockGridAt(&t->map.types, 32, 32) = 1;
    // Only the looked-up sample's own type is checked against the list, so the neighbour at column
    // 31 still answers.
    EXPECT_EQ(TrnGetSurfaceAt(t.t, 31, 32), 0u);
    EXPECT_DEATH(TrnGetSurfaceAt(t.t, 32, 32), "TrnCreate");
    EXPECT_DEATH(TrnDestroy(nullptr), "TrnCreate");
}

TEST(TrnChunks, RecordsAreKeptPerCellAndReusedFromTheFreeList) {
    TerrainPtr t(TrnCreateDefault({100, 0, 100 + 3 * 3072, 2 * 3072}, 0));
    TerrainChunkTable* table = &t->chunks;
    EXPECT_EQ(table->chain.nodes.count, 1u);  // node 0, "none"
    TerrainChunk* a = TrnChunkAcquire(table, 2, 1);
    // Acquiring a cell that already has a record returns that record instead of making another.
    EXPECT_EQ(TrnChunkAcquire(table, 2, 1), a);
    EXPECT_EQ(a->flags, 0xA00u);
    EXPECT_EQ(a->lodTextureLevel, -1);
    EXPECT_EQ(a->textureLevel, -1);
    EXPECT_EQ(a->drawTree, &a->trees[0]);
    EXPECT_EQ(a->trees[1].bits[0], 255);
    // The errors pointer leads into errorBlock, so it is not a separate allocation to free.
    EXPECT_EQ(a->errors, a->errorBlock + 682);
    TrnChunkSetCell(a, 2, 1, t->rect.x0, t->rect.y1);
    // The origin is the chunk's corner with the smallest x and largest y: x = 100 + 2 * 3072, y =
    // 6144 - 1 * 3072.
    EXPECT_EQ(a->originX, 100.0f + 6144.0f);
    EXPECT_EQ(a->originY, 0.0f + 3072.0f);

    // Dirty the record, give its tree a chain, then free it.
    uint8_t* errorBlock = a->errorBlock;
    const uint16_t n1 = TrnChainAlloc(&table->chain), n2 = TrnChainAlloc(&table->chain);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    table->chain.nodes[n1].next = n2;
    // Hooking the two linked nodes to a tree makes the record responsible for them, so freeing it
    // has to return both to the pool.
    a->trees[0].chain = n1;
    a->flags |= 0x1010;
    a->triangles = 77;
    a->edgeMask = 5;
    TrnChunkFree(table, 2, 1);
    // Slots run row by row: 1 * 3 + 2 = 5.
    EXPECT_EQ(table->slots[5], nullptr);
    // The record moves to the free list and its memory stays valid, so its flag can still be read
    // through the old pointer.
    EXPECT_TRUE(a->flags & 0x100);
    EXPECT_DEATH(TrnChunkSetCell(a, 0, 0, 0, 0), "TrnChunk");
    EXPECT_DEATH(TrnChunkFree(table, 2, 1), "TrnChunk");
    // The chain went back to the pool.
    const std::set<uint16_t> back = {TrnChainAlloc(&table->chain), TrnChainAlloc(&table->chain)};
    EXPECT_EQ(back, (std::set<uint16_t>{n1, n2}));
    EXPECT_EQ(TrnChainAlloc(&table->chain), 3);

    TerrainChunk* b = TrnChunkAcquire(table, 0, 0);
    // The freed record serves a different cell now, with its state reset but its error block kept,
    // which saves a new allocation.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->flags, 0xA00u);
    EXPECT_EQ(b->triangles, 0u);
    EXPECT_EQ(b->edgeMask, 0);
    EXPECT_EQ(b->trees[0].chain, 0);
    EXPECT_EQ(b->errorBlock, errorBlock);
    EXPECT_NE(TrnChunkAcquire(table, 1, 0), b);
    // A record on the free list at destruction is freed with the table
    // (the leak check of the sanitizer build sees it otherwise).
    TrnChunkFree(table, 1, 0);
    EXPECT_DEATH(TrnChunkAcquire(table, 3, 0), "TrnChunk");
    EXPECT_DEATH(TrnChunkAcquire(table, 0, 2), "TrnChunk");
}

// Counts living Thing objects, which shows when the last handle to one has been closed.
int gThingsAlive = 0;
class Thing : public HandleObject {
public:
    Thing() { ++gThingsAlive; }
    ~Thing() override { --gThingsAlive; }
};

// A chunk keeps duplicates of the handles it is given and closes them when
// replaced and when released; the pending flags copy the high-detail flag.
TEST(TrnChunks, KeptHandlesAreDuplicatesClosedOnRelease) {
    TerrainPtr t(TrnCreateDefault({0, 0, 3072, 3072}, 0));
    // Taken after the terrain exists, so handles it may hold itself cancel out in the final
    // comparison.
    const uint32_t before = HandleLiveCount();
    TerrainChunk* c = TrnChunkAcquire(&t->chunks, 0, 0);
    Handle geoset = HandleCreate(new Thing, "HGeoset", 0), material = HandleCreate(new Thing, "HMaterial", 0),
           light = HandleCreate(new Thing, "HTexture", 0);
    // The flag is on while the geoset is handed over and off for the material, so only the
    // geoset's pending flag may end up set.
    c->flags |= kTrnChunkHighDetail;
    TrnChunkSetPendingGeoset(c, geoset);
    c->flags &= ~kTrnChunkHighDetail;
    TrnChunkSetPendingMaterial(c, material);
    TrnChunkSetLightMap(c, light);
    EXPECT_EQ(c->flags & (kTrnChunkPendingGeosetHigh | kTrnChunkPendingMaterialHigh), kTrnChunkPendingGeosetHigh);
    EXPECT_NE(c->pendingGeoset, geoset);
    HandleClose(geoset);
    HandleClose(material);
    HandleClose(light);
    EXPECT_EQ(gThingsAlive, 3);  // the chunk's duplicates keep them
    // Passing null closes the kept duplicate and clears its pending flag too. That leaves the
    // material and light map for TrnChunkFree to close.
    TrnChunkSetPendingGeoset(c, nullptr);
    EXPECT_EQ(gThingsAlive, 2);
    EXPECT_EQ(c->flags & kTrnChunkPendingGeosetHigh, 0u);
    TrnChunkFree(&t->chunks, 0, 0);
    EXPECT_EQ(gThingsAlive, 0);
    EXPECT_EQ(HandleLiveCount(), before);
}

TEST(TrnChunks, DirectionsPairWithTheirOpposites) {
    // Opposites differ only in the lowest bit: 0 with 1, 2 with 3.
    const uint32_t opposite[4] = {1, 0, 3, 2};
    for (uint32_t d = 0; d < 4; ++d) EXPECT_EQ(TrnOpposite(d), opposite[d]);
}

// Collects log lines while it is in scope. The sink is a static function with no object to write
// to, so the lines live in a function-local static that the constructor empties.
struct LogCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    LogCapture() {
        Lines().clear();
        LogAddSink(&Sink);
    }
    ~LogCapture() { LogRemoveSink(&Sink); }
    static void Sink(int32_t, const char16_t* text) {
        std::string s;
        // Characters outside ASCII become '?', which is enough here since only the number of lines
        // is checked.
        for (; *text; ++text) s += char(*text < 0x80 ? *text : '?');
        Lines().push_back(s);
    }
};

// The preferences come from the options file and dialog: out-of-range values
// are clamped with a log line, not fatal.
TEST(TrnPrefs, ValuesAreClampedAndLogged) {
    TrnPrefsReset();
    EXPECT_EQ(TrnPrefsGet(2), 2u);
    EXPECT_EQ(TrnPrefsGet(1), 1u);
    struct Case {
        uint32_t which, value, stored;
        bool logged;
    };
    // Preference 2 goes up to 4 and preference 1 up to 3. The limits themselves are stored without
    // a log line, and 0xFFFFFFFF clamps to the top instead of wrapping to a small value.
    const Case cases[] = {{2, 4, 4, false}, {2, 5, 4, true}, {2, 0xFFFFFFFF, 4, true}, {2, 0, 0, false},
                          {1, 3, 3, false}, {1, 4, 3, true}, {1, 0, 0, false}};
    for (const Case& c : cases) {
        // A new capture for each case makes the count cover that one call.
        LogCapture log;
        TrnPrefsSet(c.which, c.value);
        EXPECT_EQ(TrnPrefsGet(c.which), c.stored) << c.which << " " << c.value;
        EXPECT_EQ(LogCapture::Lines().size(), c.logged ? 1u : 0u) << c.which << " " << c.value;
    }
    // Setting an unknown preference changes nothing, so both still hold the 0 from their last
    // cases; reading an unknown one is fatal.
    TrnPrefsSet(7, 1);  // ignored
    EXPECT_EQ(TrnPrefsGet(2), 0u);
    EXPECT_EQ(TrnPrefsGet(1), 0u);
    EXPECT_DEATH(TrnPrefsGet(3), "TrnPrefs");
    TrnPrefsReset();
}

TEST(TrnPrefs, ApplyAsksForWorkOnlyWhenTheQualityChanges) {
    TrnPrefsReset();
    TerrainPtr t(TrnCreateDefault({0, 0, 3072, 3072}, 0));
    EXPECT_EQ(t->tex.quality, 2u);
    // The update state is compared with what creation left behind, so the test does not depend on
    // its starting values.
    const uint32_t generation = t->update.generation, flags = t->update.flags;
    EXPECT_EQ(TrnPrefsApply(t.t), 2u);
    EXPECT_EQ(t->update.generation, generation);
    EXPECT_EQ(t->update.flags, flags);
    // Setting a preference takes no terrain; TrnPrefsApply is the step that carries the new
    // quality over and returns it.
    TrnPrefsSet(2, 3);
    EXPECT_EQ(TrnPrefsApply(t.t), 3u);
    EXPECT_EQ(t->tex.quality, 3u);
    // The whole window is requested again (a new generation) and rescanned.
    EXPECT_EQ(t->update.generation, generation + 1);
    EXPECT_EQ(t->update.flags & 4u, 4u);
    TrnPrefsReset();
}

}  // namespace
