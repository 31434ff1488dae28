// The streaming grid: level sizes, windows around a moving view, the
// visible lists of both passes, drawing and the distance fade.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Terrain/Trn.h"
#include "Engine/Zones/ZnInternal.h"

namespace {

const float kRect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

TEST(ZnGrid, LevelRadiiWindowsAndRangesFollowTheQuality) {
    struct Case {
        uint32_t q, level;
        int32_t  radius;
        float    range;
    } cases[] = {
        {1, 0, 24, 2208}, {1, 1, 24, 4416}, {1, 2, 20, 7296},  {1, 3, 17, 12288}, {1, 4, 11, 15360},
        {2, 0, 84, 7968}, {2, 1, 47, 8832}, {2, 2, 39, 14592}, {2, 3, 33, 24576}, {2, 4, 21, 30720},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZnGridRadius(c.q, c.level), c.radius) << c.q << " " << c.level;
        EXPECT_EQ(ZnGridRange(c.q, c.level), c.range) << c.q << " " << c.level;
    }
    // The global quality: 0 stores 1; a layer copies it when it is created.
    ZnSetQuality(0);
    EXPECT_EQ(ZnGetQuality(), 1u);
    ZnSetQuality(2);
    ZnZones* fine = ZnCreate(kRect, 0);
    ZnSetQuality(1);
    EXPECT_EQ(fine->grid.quality, 2u);
    EXPECT_EQ(fine->grid.levels[0].width, 168);
    ZnDestroy(fine);
}

TEST(ZnGrid, WindowsFollowTheViewInsideTheMap) {
    ZnZones* zn = ZnCreate(kRect, 0);
    const ZnGrid& g = zn->grid;
    // At the start the view lies outside the map: every window is empty.
    for (const ZnGridLevel& lv : g.levels) EXPECT_GE(lv.winX0, lv.winX1);
    // Near the map's corner the windows are clipped to the map's cells.
    ZnUpdate(zn, Vec3{-3000, 3000, 0}, Vec3{0, 0, 0});
    for (uint32_t L = 0; L < kZnLevels; ++L) {
        const ZnGridLevel& lv = g.levels[L];
        EXPECT_EQ(lv.winX0, lv.mapX0) << L;
        EXPECT_EQ(lv.winY1, lv.mapY1) << L;
        EXPECT_LE(lv.winX1, lv.mapX1) << L;
        EXPECT_GE(lv.winY0, lv.mapY0) << L;
    }
    // Level 0 moves in blocks of 4 cells, rounding down at negative cells:
    // cells -1 to -4 share a block position, -5 starts the next.
    struct Step {
        float   x;
        int32_t centre;  // the level-0 window's centre cell
    } steps[] = {{-95, -4}, {-384, -4}, {-385, -8}, {-768, -8}, {10, 0}};
    for (const Step& s : steps) {
        ZnUpdate(zn, Vec3{s.x, 0, 0}, Vec3{0, 0, 0});
        EXPECT_EQ(g.levels[0].winX0, s.centre - 24) << s.x;
    }
    // The view standing still while the target moves rebuilds the lists; a
    // moving view leaves the stored target as it was.
    ZnUpdate(zn, Vec3{10, 0, 0}, Vec3{500, 0, 0});
    EXPECT_EQ(g.target.x, 500.0f);
    EXPECT_NEAR(g.dir.x, 1.0f, 0.01f);
    ZnUpdate(zn, Vec3{20, 0, 0}, Vec3{900, 0, 0});
    EXPECT_EQ(g.target.x, 500.0f);
    EXPECT_FALSE(g.dirty);
    ZnDestroy(zn);
}

const uint32_t* AllVisible(uint32_t plane, uint32_t) {
    static std::vector<uint32_t> bits(400 * 13, ~0u), none(400 * 13, 0u);
    return plane == 0 ? bits.data() : none.data();
}

std::vector<uint8_t> Data(const std::string& name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Zones/data/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ZnGrid, PassesDrawTheirVisibleListsAndStampTheFrame) {
    Terrain* terrain = TrnCreateDefault(TrnRect{kRect[0], kRect[1], kRect[2], kRect[3]}, 0);
    std::u16string names;
    for (uint32_t i = 0; i < 16; ++i) names += {char16_t(0x100 + i), char16_t(0x100), 0};
    names.push_back(0);
    const auto bytes = Data("pop-stored.bin");
    ZnZones* zn = ZnImport(kRect, 0, uint32_t(bytes.size()), bytes.data(), names.c_str());
    ASSERT_TRUE(zn);
    ZnSetTerrain(zn, terrain);
    // Without visibility tables nothing is listed.
    ZnUpdate(zn, Vec3{130, -70, -200}, Vec3{0, 500, 0});
    EXPECT_EQ(zn->grid.viewList.count, 0u);
    // With the drawing table all set and the reflection table clear.
    ZnSetVisibility(zn, AllVisible);
    ZnUpdate(zn, Vec3{131, -70, -200}, Vec3{0, 500, 0});
    ASSERT_GT(zn->grid.viewList.count, 100u);
    EXPECT_EQ(zn->grid.reflList.count, 0u);
    EXPECT_GT(zn->grid.viewClusters.count, 0u);
    for (const ZnInstance* i : zn->grid.viewList) EXPECT_NE(i->level, 0);
    Array<Handle> list;
    ZnDraw(zn, 1, 0.1f, 1.0f, 7, &list);
    EXPECT_EQ(list.count, 0u);
    ZnDraw(zn, 0, 0.1f, 1.0f, 7, &list);
    // Every in-range instance carries the frame stamp; the clusters in range
    // are appended.
    uint32_t stamped = 0;
    for (const ZnInstance* i : zn->grid.viewList) stamped += i->frame == 7;
    EXPECT_GT(stamped, 100u);
    EXPECT_GT(list.count, 0u);
    EXPECT_NEAR(zn->grid.windPhase, 0.2f, 1e-6f);  // one advance per pass
    // A layer made by ZnCreate has no zones: nothing is listed or drawn.
    ZnZones* empty = ZnCreate(kRect, 0);
    ZnSetVisibility(empty, AllVisible);
    ZnUpdate(empty, Vec3{130, -70, -200}, Vec3{0, 500, 0});
    Array<Handle> none;
    ZnDraw(empty, 0, 0.1f, 1.0f, 1, &none);
    EXPECT_EQ(none.count, 0u);
    ZnDestroy(empty);
    ZnDestroy(zn);
    TrnDestroy(terrain);
}

// No view position, band or time step carries an opacity out of [0, 1] or
// makes it NaN.
TEST(ZnGrid, FadesStayWithinRange) {
    ZnZones* zn = ZnCreate(kRect, 0);
    float impostor[1] = {0};
    ZoneDefEntry e{};
    e.impostor = impostor;
    void* models[1] = {nullptr};
    e.models = models;
    ZnInstance inst{};
    inst.level = 2;
    inst.entry = &e;
    inst.pos[0] = 100;
    inst.pos[1] = 100;
    inst.fadeTimer = 1.5f;
    const float R = ZnGridRange(1, 2);
    struct Case {
        float fade, d, dt;
    } cases[] = {
        {6296, 0, 0.1f},          {6296, 6296, 0.1f},      {6296, 7000, 0.1f},     {6296, R - 0.001f, 0.1f},
        {R, R - 0.5f, 0.1f},      {R + 100, R + 50, 0.1f}, {6296, 6296.01f, -5},   {6296, 100, -100},
        {6296, 100, std::numeric_limits<float>::quiet_NaN()}, {6296, 7000, 1e30f},
    };
    for (const Case& c : cases) {
        e.fadeDistance = c.fade;
        zn->grid.view = Vec3{100 + c.d, 100, 0};
        const float o = ZnInstanceInitFade(&zn->grid, &inst);
        EXPECT_TRUE(o >= 0.0f && o <= 1.0f) << c.d;
        inst.opacity = o;
        ZnInstanceUpdateFade(zn, &inst, c.dt, nullptr, 0);
        EXPECT_TRUE(inst.opacity >= 0.0f && inst.opacity <= 1.0f) << c.d << " " << c.dt;
    }
    ZnDestroy(zn);
}

}  // namespace
