// Population through the streaming grid on the generator's population
// fixture over a flat terrain: repeatability when cells leave and come back,
// the same cells whether the view jumps or walks, and a dump of every placed
// instance and collect record that the independent numpy model
// (Tools/Data/MkMapFixtures/zn_population_model.py) checks bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryAlt.h"
#include "Engine/Terrain/TrnQueryBasic.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Zones/ZnInternal.h"

namespace {

const float kRect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

std::vector<uint8_t> Data(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Zones/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Archive-style names (two units from 0x100): the models placeholder treats
// them as files not yet downloaded.
std::u16string Names(uint32_t n) {
    std::u16string s;
    for (uint32_t i = 0; i < n; ++i) {
        s.push_back(char16_t(0x100 + i));
        s.push_back(char16_t(0x100));
        s.push_back(0);
    }
    s.push_back(0);
    return s;
}

struct PopWorld {
    Terrain* terrain = nullptr;
    ZnZones* zn = nullptr;
    std::u16string names = Names(16);
    PopWorld() {
        terrain = TrnCreateDefault(TrnRect{kRect[0], kRect[1], kRect[2], kRect[3]}, 0);
        const auto bytes = Data("pop-stored.bin");
        zn = ZnImport(kRect, 0, uint32_t(bytes.size()), bytes.data(), names.c_str());
        if (zn) ZnSetTerrain(zn, terrain);
    }
    ~PopWorld() {
        if (zn) ZnDestroy(zn);
        TrnDestroy(terrain);
    }
};

using CellKey = std::tuple<uint32_t, int32_t, int32_t>;
using Cells = std::map<CellKey, std::vector<uint8_t>>;

// The instances of every populated cell of every window, as bytes.
Cells Snapshot(const ZnZones* zn) {
    Cells cells;
    for (uint32_t L = 0; L < kZnLevels; ++L) {
        const ZnGridLevel& lv = zn->grid.levels[L];
        for (int32_t y = lv.winY0; y < lv.winY1; ++y)
            for (int32_t x = lv.winX0; x < lv.winX1; ++x) {
                uint32_t n = 0;
                const ZnInstance* inst = ZnGridCellInstances(&zn->grid, L, x, y, &n);
                if (!inst) continue;
                std::vector<uint8_t>& out = cells[{L, x, y}];
                const uint32_t word = ZnGridCellWord(&zn->grid, L, x, y);
                out.push_back(uint8_t(n));
                out.push_back(uint8_t((word >> 24) & 31));
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t model = L == 0 ? uint32_t(inst[i].model) : 0;
                    const float* parts[3] = {inst[i].pos, inst[i].forward, inst[i].up};
                    auto put = [&](const void* p, size_t k) {
                        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + k);
                    };
                    put(&model, 4);
                    for (const float* p : parts) put(p, 12);
                    put(&inst[i].fadeTimer, 4);
                }
            }
    }
    return cells;
}

TEST(ZnPop, TheFlatFixtureTerrainIsWhatTheModelAssumes) {
    PopWorld w;
    ASSERT_TRUE(w.zn);
    float alt = 0;
    ASSERT_TRUE(TrnQueryAltitude(w.terrain, TrnDisc{123.4f, -567.8f, 0.0f}, &alt, nullptr));
    EXPECT_EQ(alt, -100.0f);
    // The normal is the same everywhere (its z the terrain's normalisation of
    // (0, 0, -1)); the dump hands that z to the model.
    Vec3 n0{};
    TrnQueryNormal(w.terrain, Vec2{0, 0}, &n0);
    for (const Vec2 p : {Vec2{123.4f, -567.8f}, Vec2{-2999, 2999}, Vec2{5000, -3000}}) {
        Vec3 n{};
        TrnQueryNormal(w.terrain, p, &n);
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 0.0f);
        EXPECT_EQ(n.z, n0.z);
    }
    EXPECT_NEAR(n0.z, -1.0f, 0.01f);
    EXPECT_FALSE(TrnIsPointLit(w.terrain, Vec2{0, 0}));
    uint32_t count = 0;
    const uint32_t* surfaces = TrnGetTypeSurfaces(w.terrain, &count);
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(surfaces[i] & 0x42u, 0u);
}

// A cell that leaves the view and comes back gets exactly its models again,
// and walking the view there gives the cells a jump gives.
TEST(ZnPop, CellsComeBackTheSameAndWalkingEqualsJumping) {
    PopWorld jump, walk;
    ASSERT_TRUE(jump.zn && walk.zn);
    const Vec3 target{0, 500, 0};
    ZnUpdate(jump.zn, Vec3{130, -70, -200}, target);
    const Cells first = Snapshot(jump.zn);
    ASSERT_GT(first.size(), 100u);
    uint32_t levels = 0;
    for (const auto& [key, bytes] : first) levels |= 1u << std::get<0>(key);
    EXPECT_EQ(levels, 31u);  // every level places something
    // Away (far enough for level 0's window to leave) and back.
    ZnUpdate(jump.zn, Vec3{2900, 2900, -200}, target);
    ZnUpdate(jump.zn, Vec3{130, -70, -200}, target);
    EXPECT_EQ(Snapshot(jump.zn), first);
    // Walk from the map's corner in steps of 40 units (single strips).
    ZnUpdate(walk.zn, Vec3{-2000, -2000, -200}, target);
    for (int i = 1; i <= 100; ++i) {
        const float t = float(i) / 100.0f;
        ZnUpdate(walk.zn, Vec3{-2000 + t * 2130, -2000 + t * 1930, -200}, target);
    }
    // The walk's instances were made with other views, so only the fade
    // differs; the placement bytes (and the timers) are the same.
    EXPECT_EQ(Snapshot(walk.zn), first);
}

TEST(ZnPop, CollectGivesTheSameRecordsEveryRunAndLeavesTheWindows) {
    PopWorld w;
    ASSERT_TRUE(w.zn);
    ZnUpdate(w.zn, Vec3{130, -70, -200}, Vec3{0, 500, 0});
    const Cells before = Snapshot(w.zn);
    Array<ZnCollectRecord> a, b;
    ZnCollect(w.zn, 1, false, &a);
    ZnCollect(w.zn, 1, false, &b);
    ASSERT_GT(a.count, 100u);
    ASSERT_EQ(a.count, b.count);
    // Field by field: the record has padding after its name pointer's words.
    for (uint32_t i = 0; i < a.count; ++i) {
        const ZnCollectRecord &x = a[i], &y = b[i];
        ASSERT_EQ(x.name, y.name) << i;
        EXPECT_EQ(0, memcmp(x.position, y.position, 44)) << i;  // position to scale, 11 floats
    }
    EXPECT_EQ(Snapshot(w.zn), before);
    // First level 2 reports a subset: nothing of level 1's radius.
    Array<ZnCollectRecord> c;
    ZnCollect(w.zn, 2, false, &c);
    EXPECT_LT(c.count, a.count);
    // With the scaled-radius-only flag nothing is reported: the model files
    // are missing, so every collision radius is 0.
    Array<ZnCollectRecord> d;
    ZnCollect(w.zn, 1, true, &d);
    EXPECT_EQ(d.count, 0u);
    // Drawing after the walk rebuilds the lists first.
    ZnUpdate(w.zn, Vec3{130, -70, -200}, Vec3{0, 500, 0});
    EXPECT_FALSE(w.zn->grid.dirty);
}

// Writes the dump the numpy model checks: the view, every populated cell of
// every level with its instances (opacity included), then the collect
// records of levels 1 to 4.
TEST(ZnPop, CTEST_DumpForTheModel) {
    const char* path = std::getenv("VY_ZN_POP_DUMP");
    ASSERT_TRUE(path);
    PopWorld w;
    ASSERT_TRUE(w.zn);
    const Vec3 view{-2500, 2000, -200};  // near a corner: instances in every fade band
    ZnUpdate(w.zn, view, Vec3{0, 500, 0});
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t k) {
        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + k);
    };
    put("ZNPD", 4);
    put(&view, 12);
    Vec3 normal{};
    TrnQueryNormal(w.terrain, Vec2{0, 0}, &normal);
    put(&normal.z, 4);
    uint32_t cells = 0;
    for (uint32_t L = 0; L < kZnLevels; ++L) {
        const ZnGridLevel& lv = w.zn->grid.levels[L];
        for (int32_t y = lv.winY0; y < lv.winY1; ++y)
            for (int32_t x = lv.winX0; x < lv.winX1; ++x) cells += ZnGridCellWord(&w.zn->grid, L, x, y) != 0;
    }
    put(&cells, 4);
    for (uint32_t L = 0; L < kZnLevels; ++L) {
        const ZnGridLevel& lv = w.zn->grid.levels[L];
        for (int32_t y = lv.winY0; y < lv.winY1; ++y)
            for (int32_t x = lv.winX0; x < lv.winX1; ++x) {
                uint32_t n = 0;
                const ZnInstance* inst = ZnGridCellInstances(&w.zn->grid, L, x, y, &n);
                if (!inst) continue;
                const uint32_t head[4] = {L, uint32_t(x), uint32_t(y), ZnGridCellWord(&w.zn->grid, L, x, y) >> 24};
                put(head, 16);
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t model = L == 0 ? uint32_t(inst[i].model) : 0;
                    put(&model, 4);
                    put(inst[i].pos, 12);
                    put(inst[i].forward, 12);
                    put(inst[i].up, 12);
                    put(&inst[i].opacity, 4);
                }
            }
    }
    Array<ZnCollectRecord> records;
    ZnCollect(w.zn, 1, false, &records);
    put(&records.count, 4);
    for (const ZnCollectRecord& r : records) {
        const uint32_t name = uint32_t(r.name[0]) - 0x100;
        put(&name, 4);
        put(r.position, 12);
        put(r.forward, 12);
        put(r.up, 12);
        put(&r.radius, 4);
        put(&r.scale, 4);
    }
    FILE* f = std::fopen(path, "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
}

}  // namespace
