// The model stand-in that draws boxes: loading from the archive (a file
// that arrives later, a malformed one), where its boxes stand, and linked
// children that follow the parent's link point and opacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

namespace {

struct Extent {
    Vec3 low, high;
};

// The box a graphics model covers, from its vertices.
Extent ExtentOf(Handle graphics) {
    const GrGeoset* g = GrModelFromHandle(graphics)->parts[0]->geoset;
    const auto* v = reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes);
    Extent e{{v[0].x, v[0].y, v[0].z}, {v[0].x, v[0].y, v[0].z}};
    for (uint32_t i = 1; i < g->vertexCount; ++i) {
        e.low = {std::min(e.low.x, v[i].x), std::min(e.low.y, v[i].y), std::min(e.low.z, v[i].z)};
        e.high = {std::max(e.high.x, v[i].x), std::max(e.high.y, v[i].y), std::max(e.high.z, v[i].z)};
    }
    return e;
}

void ExpectExtent(Handle graphics, const Extent& want) {
    const Extent e = ExtentOf(graphics);
    EXPECT_FLOAT_EQ(e.low.x, want.low.x);
    EXPECT_FLOAT_EQ(e.low.y, want.low.y);
    EXPECT_FLOAT_EQ(e.low.z, want.low.z);
    EXPECT_FLOAT_EQ(e.high.x, want.high.x);
    EXPECT_FLOAT_EQ(e.high.y, want.high.y);
    EXPECT_FLOAT_EQ(e.high.z, want.high.z);
}

class ModelPlaceholderDraw : public ::testing::Test {
protected:
    grtest::TestDevice device;
    TestScratch scratch{"modeldraw"};
    HArchive archive = nullptr;
    void SetUp() override {
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
    }
    void TearDown() override {
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    static std::u16string Name(uint32_t id) {
        char16_t n[4];
        FileNameFromId(id, n);
        return n;
    }
    void Put(uint32_t id, const std::string& text) {
        HFile f = FileOpen(Name(id).c_str(), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, text.data(), uint32_t(text.size()));
        HandleClose(f);
    }
};

TEST_F(ModelPlaceholderDraw, AModelGetsReadyWhenItsFileIsThereAndAMalformedFileNeverLoads) {
    struct Case {
        const char* what;
        const char* text;  // null: the file arrives only after the first draw
        int         ready;
        uint32_t    drawn;
    };
    const Case cases[] = {
        {"valid", "box -1 -1 -2 1 1 0 0x102030\nbox 0 0 0 1 1 1 0x405060\n", 1, 2},
        {"arrives later", nullptr, 1, 1},
        {"malformed", "box 1 1 1 0 0 0 0x102030\n", 0, 0},  // high below low
        {"not text", "\x01\x02\x03", 0, 0},
    };
    uint32_t id = 7000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        if (c.text) Put(id, c.text);
        LogReader* logs = LogReaderOpen(0);
        HModel m = ModelCreate(Name(id).c_str(), Vec3{0, 0, 0}, 0);
        Array<Handle> list;
        if (!c.text) {
            EXPECT_EQ(ModelIsReady(m), 0);
            ModelDraw(m, &list, 0.1f);
            EXPECT_EQ(list.count, 0u);
            Put(id, "box 0 0 -1 1 1 0 0xFF0000\n");
        }
        EXPECT_EQ(ModelIsReady(m), c.ready);
        ModelDraw(m, &list, 0.1f);
        EXPECT_EQ(list.count, c.drawn);
        int32_t level;
        bool refused = false;
        while (const char16_t* t = LogReaderNext(logs, &level)) refused |= level == LOG_LEVEL_ERROR && t[0];
        EXPECT_EQ(refused, c.ready == 0);
        LogReaderClose(logs);
        ModelClose(m);
    }
}

TEST_F(ModelPlaceholderDraw, BoxesStandAtThePositionScaledAndChildrenFollowTheLinkPoint) {
    const std::string p = "box -1 -2 -3 1 2 0 0x102030\nlink 9 0 1 -2\n", c = "box 0 0 -1 1 1 0 0x405060\nlinkkey 9\n";
    HModel parent = ModelCreateFromDescription(p.data(), uint32_t(p.size()));
    HModel child = ModelCreateFromDescription(c.data(), uint32_t(c.size()));
    ASSERT_TRUE(parent && child);
    ModelSetPosition(parent, Vec3{10, 20, 5}, Vec3{0, 1, 0});
    ModelSetScale(parent, 2.0f);
    ModelLinkChild(parent, ModelGetLinkKey(child), child, 0);
    EXPECT_EQ(ModelRefCount(child), 2u);
    ModelSetOpacity(parent, 100);
    EXPECT_EQ(ModelGetOpacity(child), 100u);

    Array<Handle> list;
    ModelDraw(parent, &list, 0.0f);
    ASSERT_EQ(list.count, 2u);
    ExpectExtent(list[0], {{8, 16, -1}, {12, 24, 5}});
    // The child stands at the parent's link point (scaled with the parent),
    // in its own scale.
    ExpectExtent(list[1], {{10, 22, 0}, {11, 23, 1}});
    for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(GrModelFromHandle(list[i])->parts[0]->colour >> 24, 100u);

    // Moving the parent rebuilds both where they now stand.
    ModelSetPosition(parent, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    ArrayTruncate(&list, 0);
    ModelDraw(parent, &list, 0.0f);
    ASSERT_EQ(list.count, 2u);
    ExpectExtent(list[1], {{0, 2, -5}, {1, 3, -4}});

    ModelUnlinkChild(parent, 9, child);
    EXPECT_EQ(ModelRefCount(child), 1u);
    EXPECT_EQ(ModelGetChildCount(parent), 0u);
    ModelClose(child);
    ModelClose(parent);
}

// A screen may look at a figure's other sizes and put its own back before
// the draw (character select frames its figure so every frame): the
// graphics are built again only when what they are built from differs
// from the last build, so a still figure counts no picture change.
TEST_F(ModelPlaceholderDraw, AChangeUndoneBeforeTheDrawBuildsNothingAndARealOneRebuilds) {
    const std::string d = "box -1 -1 -2 1 1 0 0x102030\n";
    HModel m = ModelCreateFromDescription(d.data(), uint32_t(d.size()));
    ASSERT_NE(m, nullptr);
    ModelSetPosition(m, Vec3{1, 2, 3}, Vec3{0, 1, 0});
    Array<Handle> list;
    ModelDraw(m, &list, 0.0f);
    ASSERT_EQ(list.count, 1u);
    struct Case {
        const char*                 what;
        std::function<void(HModel)> change;
        bool                        rebuilt;
    };
    const Case cases[] = {
        {"size looked at and put back",
         [](HModel h) {
             ModelSetSizeFactor(h, 0.8f);
             ModelSetSizeFactor(h, 1.2f);
             ModelSetSizeFactor(h, 1.0f);
         },
         false},
        {"placed where it stands", [](HModel h) { ModelSetPosition(h, Vec3{1, 2, 3}, Vec3{1, 0, 0}); }, false},
        {"scaled back", [](HModel h) { ModelSetScale(h, 3.0f), ModelSetScale(h, 1.0f); }, false},
        {"hit flash on and off", [](HModel h) { ModelEnableVariant(h, 8), ModelDisableVariant(h, 8); }, false},
        {"moved", [](HModel h) { ModelSetPosition(h, Vec3{1, 2, 4}, Vec3{0, 1, 0}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held, so that a rebuilt model cannot take the old one's place.
        const Handle before = HandleDuplicate(list[0]);
        c.change(m);
        const uint64_t changes = GrPictureChangeCount();
        ArrayTruncate(&list, 0);
        ModelDraw(m, &list, 0.0f);
        ASSERT_EQ(list.count, 1u);
        EXPECT_EQ(GrModelFromHandle(list[0]) != GrModelFromHandle(before), c.rebuilt);
        if (!c.rebuilt) {
            EXPECT_EQ(GrPictureChangeCount(), changes);
        }
        HandleClose(before);
    }
    ExpectExtent(list[0], {{0, 1, 2}, {2, 3, 4}});
    ModelClose(m);
}

TEST_F(ModelPlaceholderDraw, ACompositeAppliesOnlyANewAppearanceKeepsItsItemsBoundedAndLeavesTheDefaultWhenClosed) {
    HModel main = nullptr;
    const uint32_t tall = 7u << 1, small = 8u << 1;  // body sizes 7 and -8
    HCompositePlayer c = CpsCreatePlayer(3, 0, tall, Vec3{0, 0, 0}, &main, nullptr);
    ASSERT_TRUE(c && main);
    EXPECT_EQ(ModelRefCount(main), 2u);  // the caller's and the composite's
    float factor = 0;
    EXPECT_EQ(CpsPlayerUpdateAppearance(c, tall, &factor), 1);
    EXPECT_FLOAT_EQ(factor, 1.175f);
    EXPECT_EQ(CpsPlayerUpdateAppearance(c, small, &factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.8f);
    EXPECT_EQ(CpsPlaceholderGetAppearance(c), small);
    // The body box is 72 tall at size factor 1.
    Array<Handle> list;
    ModelDraw(main, &list, 0);
    ASSERT_EQ(list.count, 1u);
    EXPECT_FLOAT_EQ(ExtentOf(list[0]).low.z, -72.0f * 0.8f);

    for (uint32_t i = 0; i < 40; ++i) CpsPlayerSetItem(c, 100 + i, 1, 0);
    CpsPlayerSetItem(c, 139, 5, 2);  // equipped again: in its place
    const std::vector<CpsPlaceholderItem>& items = CpsPlaceholderGetItems(c);
    ASSERT_EQ(items.size(), 32u);
    EXPECT_EQ(items.front().item, 108u);
    EXPECT_EQ(items.back().item, 139u);
    EXPECT_EQ(items.back().dye, 5u);
    CpsSetCurrent(c);
    CpsPlayerClearItems(nullptr);  // the current default composite
    EXPECT_TRUE(CpsPlaceholderGetItems(c).empty());

    HandleClose(c);
    EXPECT_EQ(CpsGetCurrent(), nullptr);
    EXPECT_EQ(CpsPlaceholderLiveCount(), 0u);
    EXPECT_EQ(ModelRefCount(main), 1u);
    ModelClose(main);
}

}  // namespace
