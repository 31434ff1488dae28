// The texture manager: format choice and placeholders, uploads, opcode 33's
// id bits, sub-rectangle updates, render-target twins, and the per-frame
// budget that drops at most four levels and restores one after 600 frames.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include "Engine/Dx9/Dx9Tex.h"

namespace {

class Dx9TexTest : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        ASSERT_EQ(Create(), 0u);
    }
};

TEST_F(Dx9TexTest, FormatChoiceTakesTheFirstSupportedCandidate) {
    struct Case {
        std::vector<uint32_t> formats;
        uint32_t              flags;
        uint32_t              compat;
        uint32_t              chosen;
        D3DFORMAT             d3d;
    };
    const Case cases[] = {
        {{0}, 0, 0, 0, D3DFMT_A8R8G8B8},
        {{13, 5}, 0, 0, 5, D3DFMT_R5G6B5},               // P 8 has no Direct3D format
        {{15, 2}, DX9_TEX_REAL_ALPHA, 0x200000, 2, D3DFMT_A4R4G4B4},  // DXT1 avoided for real alpha
        {{15, 2}, DX9_TEX_REAL_ALPHA, 0, 15, D3DFMT_DXT1},
        {{0, 5}, 0, 0x8000, 5, D3DFMT_R5G6B5},           // no 32-bit RGB textures
        {{13, 10, 20}, 0, 0, 2, D3DFMT_A4R4G4B4},        // none: the placeholder
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        dev->adapter.compatFlags = (dev->adapter.compatFlags & ~0x208000u) | c.compat;
        Dx9TexBuildFormatMasks(dev);
        engine.textures[id] = Dx9FakeTexture{32, 32, 3, c.flags};
        engine.textures[id].formats = c.formats;
        Dx9TexRecord* r = Dx9TexGet(dev, id);
        ASSERT_NE(r->texture, nullptr) << id;
        EXPECT_EQ(r->format, c.chosen) << id;
        EXPECT_EQ(r->texture->Format(), c.d3d) << id;
        const bool placeholder = c.chosen == 2 && c.formats[0] == 13;
        EXPECT_EQ(engine.textures[id].blts, placeholder ? 0u : 3u) << id;
        if (placeholder) {
            EXPECT_EQ(r->texture->Width(), 4u);
        }
        ++id;
    }
    EXPECT_EQ(engine.loaded.back(), (std::pair<uint32_t, uint32_t>{11, id - 1}));
}

TEST_F(Dx9TexTest, LoadCommandNamesIdsByWordAndBit) {
    engine.textures[35] = Dx9FakeTexture{8, 8, 1, DX9_TEX_DISCARD_PIXELS};
    engine.textures[2] = Dx9FakeTexture{8, 8, 1, 0};
    ASSERT_EQ(Exec(Dx9Rec(DDI_TEXTURE_REQUESTS, {2, 1u << 2, 1u << 3})), 0u);
    EXPECT_NE(Dx9TexFind(dev, 35), nullptr);
    EXPECT_NE(Dx9TexFind(dev, 2), nullptr);
    EXPECT_EQ(Dx9TexFind(dev, 3), nullptr);
    EXPECT_EQ(engine.textures[35].discards, 1u);
    EXPECT_EQ(dev->mruFirst, Dx9TexFind(dev, 35));  // the last one used is at the front
    ASSERT_EQ(Exec(Dx9Rec(DDI_RELEASE_ID, {11, 35})), 0u);
    EXPECT_EQ(Dx9TexFind(dev, 35), nullptr);
}

// Binding moves each texture it sets to the front of the recently-used list
// (stages from the last to the first, so the first stage's ends first), keeps
// a texture already first where it is, leaves textures already bound
// untouched, and keeps the nearest distance of a frame.
TEST_F(Dx9TexTest, BindingKeepsTheRecentlyUsedOrderAndTheNearestDistanceOfTheFrame) {
    for (uint32_t id : {1u, 2u, 3u, 4u}) engine.textures[id] = Dx9FakeTexture{8, 8, 1, 0};
    const struct Case {
        std::vector<int32_t> ids;
        float distance;
        bool newFrame;
        std::vector<uint32_t> order;   // the list from its front
        float distanceOf1;
    } cases[] = {
        {{1, 2}, 5, false, {1, 2}, 5},
        {{3, 2}, 4, false, {3, 1, 2}, 5},           // stage 1 is bound already
        {{3, 1}, 3, false, {1, 3, 2}, 3},           // stage 0 is bound already; 1 nearer
        {{1, 4, 2}, 6, false, {1, 4, 2, 3}, 3},     // a farther draw keeps the nearer distance
        {{1}, 2, false, {1, 4, 2, 3}, 3},           // bound: not marked
        {{2, 1}, 7, true, {2, 1, 4, 3}, 7},         // 1 re-bound on stage 1 in a new frame
        {{-1, 3}, 1, false, {3, 2, 1, 4}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case binding " << c.ids.size() << " at " << c.distance);
        if (c.newFrame) ++dev->frame;
        Dx9TexBind(dev, uint32_t(c.ids.size()), c.ids.data(), c.distance);
        std::vector<uint32_t> order;
        for (Dx9TexRecord* r = dev->mruFirst; r; r = r->next) {
            if (r->next) {
                EXPECT_EQ(r->next->prev, r);
            }
            order.push_back(r->id);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(Dx9TexFind(dev, 1)->distance, c.distanceOf1);
        for (size_t st = 0; st < c.ids.size(); ++st) EXPECT_EQ(dev->boundTexture[st], c.ids[st]) << st;
    }
}

TEST_F(Dx9TexTest, SubRectangleUpdatesGoThroughTheTwinOfARenderTarget) {
    engine.textures[5] = Dx9FakeTexture{16, 16, 1, DX9_TEX_RENDER_TARGET};
    engine.textures[6] = Dx9FakeTexture{16, 16, 2, 0};
    Dx9TexGet(dev, 5);
    Dx9TexGet(dev, 6);
    const uint32_t mark = GfxLog().Size();
    ASSERT_EQ(Exec(Dx9Rec(DDI_TEXTURE_RECT, {5, 2, 2, 40, 8})), 0u);  // clipped to 16
    EXPECT_NE(Dx9TexFind(dev, 5)->twin, nullptr);
    EXPECT_GE(GfxLog().Find(GfxMethod::UpdateTexture, mark), 0);
    const uint32_t mark2 = GfxLog().Size();
    ASSERT_EQ(Exec(Dx9Rec(DDI_TEXTURE_RECT, {6, 0, 0, 4, 4})), 0u);
    EXPECT_EQ(Dx9TexFind(dev, 6)->twin, nullptr);
    EXPECT_EQ(GfxLog().Find(GfxMethod::UpdateTexture, mark2), -1);
    const uint32_t blts = engine.textures[6].blts;
    ASSERT_EQ(Exec(Dx9Rec(DDI_TEXTURE_RECT, {6, 8, 8, 8, 12})), 0u);  // empty rectangle
    EXPECT_EQ(engine.textures[6].blts, blts);
}

TEST_F(Dx9TexTest, BudgetDropsAtMostFourLevelsAFrameAndRestoresOneAfter600Frames) {
    for (uint32_t id = 1; id <= 10; ++id) engine.textures[id] = Dx9FakeTexture{256, 256, 9, 0};
    engine.textures[11] = Dx9FakeTexture{4, 4, 3, 0};
    engine.textures[12] = Dx9FakeTexture{256, 256, 9, DX9_TEX_KEEP_LEVELS};
    const uint32_t one = Dx9TexMemorySize(256, 256, 32, 9, 0);
    auto useAll = [&] {
        std::vector<int32_t> ids;
        for (int32_t id = 1; id <= 12; ++id) {
            const int32_t set[1] = {id};
            Dx9TexBind(dev, 1, set, float(id));
        }
    };
    // Budget: the surface estimate plus far less than the textures.
    const uint64_t estimate = 4ull * 1024 * 768;
    dev->videoBudget = estimate + one * 2;
    useAll();  // made in this frame: not counted yet
    Present(1);
    useAll();
    std::vector<uint32_t> before;
    for (uint32_t id = 1; id <= 12; ++id) before.push_back(Dx9TexFind(dev, id)->lod);
    Present(1);
    uint32_t dropped = 0;
    for (uint32_t id = 1; id <= 12; ++id) dropped += Dx9TexFind(dev, id)->lod - before[id - 1];
    EXPECT_EQ(dropped, 4u);
    // The farthest ones go first.
    EXPECT_EQ(Dx9TexFind(dev, 10)->lod, 1u);
    EXPECT_EQ(Dx9TexFind(dev, 1)->lod, 0u);
    EXPECT_EQ(Dx9TexFind(dev, 11)->lod, 0u);  // 4 x 4 never
    EXPECT_EQ(Dx9TexFind(dev, 12)->lod, 0u);  // flag 0x10 never
    // Plenty of memory again: no restore before 600 frames have passed.
    dev->videoBudget = uint64_t(1) << 32;
    uint32_t frames = 0, restoredAt = 0;
    while (frames < 700 && !restoredAt) {
        useAll();
        uint32_t sum = 0;
        for (uint32_t id = 1; id <= 10; ++id) sum += Dx9TexFind(dev, id)->lod;
        Present(1);
        ++frames;
        uint32_t after = 0;
        for (uint32_t id = 1; id <= 10; ++id) after += Dx9TexFind(dev, id)->lod;
        if (after < sum) {
            EXPECT_EQ(sum - after, 1u);
            restoredAt = frames;
        }
    }
    EXPECT_EQ(restoredAt, 601u);
}

TEST_F(Dx9TexTest, DetailSettingDropsLevelsFromManagedTextures) {
    engine.textures[1] = Dx9FakeTexture{64, 64, 7, 0};
    engine.textures[2] = Dx9FakeTexture{64, 64, 7, DX9_TEX_ONE_LESS};
    engine.textures[3] = Dx9FakeTexture{64, 64, 2, 0};
    for (uint32_t id = 1; id <= 3; ++id) Dx9TexGet(dev, id);
    engine.Set(2, 13, 2);
    Exec(Dx9Rec(DDI_APPLY_PROPS, {0x8000}));
    EXPECT_EQ(Dx9TexFind(dev, 1)->lod, 2u);
    EXPECT_EQ(Dx9TexFind(dev, 2)->lod, 1u);
    EXPECT_EQ(Dx9TexFind(dev, 3)->lod, 1u);  // at most levels - 1
    EXPECT_EQ(Dx9TexFind(dev, 1)->texture->GetLOD(), 2u);
}

TEST_F(Dx9TexTest, ReleasingTheCurrentRenderTargetIsFatal) {
    engine.textures[9] = Dx9FakeTexture{16, 16, 1, DX9_TEX_RENDER_TARGET};
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {9, 0})), 0u);
    EXPECT_DEATH(Exec(Dx9Rec(DDI_RELEASE_ID, {11, 9})), "");
    ASSERT_EQ(Exec(Dx9Rec(DDI_RENDER_TARGET, {0xFFFFFFFFu, 0})), 0u);
    EXPECT_EQ(Exec(Dx9Rec(DDI_RELEASE_ID, {11, 9})), 0u);
}

}  // namespace
