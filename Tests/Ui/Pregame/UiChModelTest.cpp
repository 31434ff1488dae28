// The character preview model: its composite across appearance changes,
// the opacity fade, the default outfit, the attached model, the idle rows
// and the height range, over the model stand-ins.
#include "Ui/Pregame/UiChModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Client/Const/PlaceholderConstItem.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Support/ArchiveArt.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

namespace {

constexpr uint32_t kIdleId = 0x8985FC38u;  // row 1's first id
constexpr uint32_t kRowA = 0x11110001u, kRowB = 0x11110002u;

// The figure: a body box, two sequences of kRowA (indices 0, 1), one of
// kRowB (2), one of a key of its own (3), two of row 1's id (4, 5), and a
// link point of key 5. Sequences are indexed in the order of their ids.
constexpr char kFigure[] =
    "box -12 -8 -72 12 8 0 0x8899AA\n"
    "seq 2147483648 0 9\n"  // a key of its own at index 0
    "seq 2307259448 0 2.0\n"
    "seq 2307259448 0 3.0\n"
    "seq 286326785 0 1.0\n"
    "seq 286326785 0 2.0\n"
    "seq 286326786 0 4.0\n"
    "link 5 0 0 -60\n";

uint32_t Appearance(uint32_t profession, int32_t size, uint32_t face = 3) {
    return CharCliAppearanceMakeField(3, profession) | CharCliAppearanceMakeField(5, uint32_t(size)) |
           CharCliAppearanceMakeField(0, face);
}

// One preview model, released when the test's scope ends (or before).
struct Held {
    CUiChModel* m = UiChModelCreate();
    ~Held() { Release(); }
    void Release() {
        if (m) HandleObjectRelease(m);
        m = nullptr;
    }
};

class UiChModelTest : public ::testing::Test {
protected:
    grtest::TestDevice device;
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    TestScratch scratch{"chmodel"};
    HArchive archive = nullptr;
    uint32_t handlesAtStart = 0;

    void SetUp() override {
        // The default archive is set outside any context.
        archive = FileOpenArchive(scratch.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        ExeSetContext(block);
        CpsPlaceholderSetPlayerModel(kFigure);
        ConstItemPlaceholderClear();
        handlesAtStart = HandleLiveCount();
    }
    void TearDown() override {
        EXPECT_EQ(CpsPlaceholderLiveCount(), 0u);
        EXPECT_EQ(HandleLiveCount(), handlesAtStart);
        CpsPlaceholderSetPlayerModel("");
        ConstItemPlaceholderClear();
        ExeSetContext(nullptr);
        PropDestroy(block);
        FileSetDefaultArchive(nullptr);
        if (archive) HandleClose(archive);
    }
    void Put(uint32_t id, const std::string& text) { PutArchiveFile(id, text); }
    static uint32_t PlayFlags(CUiChModel* m) {
        uint32_t flags = 0;
        ModelGetPlaying(m->main, &flags, nullptr);
        return flags;
    }
};

TEST_F(UiChModelTest, TheSameAppearanceKeepsTheFigureAndANewOneRebuildsItAsTheCurrentComposite) {
    Held held;
    CUiChModel* m = held.m;
    UiChModelSetPosition(m, Vec3{3, 4, 0}, Vec3{1, 0, 0});
    UiChModelSetAppearance(m, Appearance(2, 1));
    ASSERT_TRUE(m->composite && m->main);
    HandleRecord* first = m->composite;
    HModelRec* firstMain = m->main;
    const int32_t playing = ModelGetPlaying(m->main, nullptr, nullptr);
    EXPECT_TRUE(playing == 4 || playing == 5) << playing;  // a sequence of row 1's id
    EXPECT_EQ(PlayFlags(m), 0u);                            // no figure before
    Vec3 at, forward, up;
    ModelGetPlacement(m->main, &at, &forward, &up);
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(forward.x, 1.0f);

    UiChModelUpdate(m, 0.5f, nullptr);
    UiChModelSetAppearance(m, Appearance(2, 1));
    EXPECT_EQ(m->composite, first);
    EXPECT_EQ(m->main, firstMain);
    float time = 0;
    EXPECT_EQ(ModelGetPlaying(m->main, nullptr, &time), playing);
    EXPECT_FLOAT_EQ(time, 0.5f);  // the animation went on
    EXPECT_EQ(m->graphics.count, 1u);

    UiChModelMakeCurrent(m);
    EXPECT_EQ(CpsGetCurrent(), first);
    UiChModelSetAppearance(m, Appearance(2, -3));
    EXPECT_NE(m->composite, nullptr);
    EXPECT_EQ(CpsPlaceholderLiveCount(), 1u);  // the old composite is gone
    EXPECT_EQ(CpsGetCurrent(), m->composite);
    EXPECT_EQ(CpsPlaceholderGetAppearance(m->composite), Appearance(2, -3));
    EXPECT_EQ(PlayFlags(m), 2u);
    EXPECT_EQ(m->graphics.count, 0u);  // last frame's graphics went with the old figure
    ModelGetPlacement(m->main, &at, &forward, &up);
    EXPECT_EQ(at.y, 4.0f);

    // Link points and the variant reach the main model.
    const Vec3* points = nullptr;
    uint32_t count = 0;
    UiChModelGetLinkPoints(m, 5, &points, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].z, -60.0f);
    m->variant = 1;
    UiChModelSetVariant(m);
    EXPECT_EQ(ModelVariantEnabled(m->main, UI_CH_MODEL_VARIANT), 1);
    m->variant = 0;
    UiChModelSetVariant(m);
    EXPECT_EQ(ModelVariantEnabled(m->main, UI_CH_MODEL_VARIANT), 0);

    held.Release();
    EXPECT_EQ(CpsGetCurrent(), nullptr);
    EXPECT_EQ(UiChModelGetCurrent(), nullptr);
}

TEST_F(UiChModelTest, AFadeToZeroStopsDrawingTheFigureAsSoonAsTheOpacityReachesZero) {
    Held held;
    CUiChModel* m = held.m;
    UiChModelSetAppearance(m, Appearance(1, 0));
    struct Step {
        float    target, dt, opacity;
        uint32_t modelOpacity, drawn;
    };
    const Step steps[] = {
        {0.0f, 0.1f, 0.6f, 153, 1}, {0.0f, 0.1f, 0.2f, 51, 1}, {0.0f, 0.1f, 0.0f, 0, 0},
        {0.0f, 0.1f, 0.0f, 0, 0},   {1.0f, 0.1f, 0.4f, 102, 1}, {1.0f, 1.0f, 1.0f, 255, 1},
    };
    Array<HandleRecord*> mine;
    uint32_t steady = 0;  // the handles alive while the figure is drawn
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "towards " << s.target << ", now " << s.opacity);
        m->targetOpacity = s.target;
        ArrayTruncate(&mine, 0);
        UiChModelUpdate(m, s.dt, &mine);
        if (!steady) steady = HandleLiveCount();
        EXPECT_NEAR(m->opacity, s.opacity, 1e-6f);
        EXPECT_EQ(ModelGetOpacity(m->main), s.modelOpacity);
        EXPECT_EQ(m->graphics.count, s.drawn);
        ASSERT_EQ(mine.count, s.drawn);
        if (s.drawn) {
            EXPECT_EQ(mine[0], m->graphics[0]);
        }
        // The preview holds one handle per graphics of this frame only.
        EXPECT_EQ(HandleLiveCount(), steady - 1 + s.drawn);
    }
    Array<HandleRecord*> asked;
    UiChModelGetGraphics(m, &asked);
    EXPECT_EQ(asked.count, 1u);
}

TEST_F(UiChModelTest, TheDefaultOutfitTakesACreationDyeAndTheStartingItemsOfSlotsZeroToThree) {
    const std::set<uint32_t> choices = {9, 2, 3, 4, 5, 6, 7, 8};
    ConstItemPlaceholderSetStartingItem(2, 6, 0, 7001, 1);
    ConstItemPlaceholderSetStartingItem(2, 6, 2, 7003, 0);
    ConstItemPlaceholderSetStartingItem(2, 6, 4, 7005, 0);  // beyond the slots dressed
    ConstItemPlaceholderSetStartingItem(3, 6, 1, 7102, 0);  // another campaign
    struct Case {
        uint32_t dye;
        bool     kept;
    };
    for (const Case c : {Case{5, true}, Case{9, true}, Case{1, false}, Case{0, false}, Case{10, false}}) {
        SCOPED_TRACE(testing::Message() << "dye " << c.dye);
        Held held;
        CUiChModel* m = held.m;
        UiChModelSetAppearance(m, Appearance(6, 0));
        UiChModelSetItem(m, 4242, 1, 0);  // cleared first
        UiChModelDressDefault(m, 2, c.dye);
        const std::vector<CpsPlaceholderItem>& items = CpsPlaceholderGetItems(m->composite);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].item, 7001u);
        EXPECT_EQ(items[0].flags, 1u);
        EXPECT_EQ(items[1].item, 7003u);
        EXPECT_EQ(items[1].flags, 0u);
        EXPECT_EQ(items[0].dye, items[1].dye);
        if (c.kept) {
            EXPECT_EQ(items[0].dye, c.dye);
        } else {
            EXPECT_EQ(choices.count(items[0].dye), 1u) << items[0].dye;
        }
    }
    // A profession or campaign beyond the table (from a character's summary)
    // is logged and leaves the figure undressed.
    struct Bad {
        uint32_t profession, campaign;
    };
    for (const Bad b : {Bad{12, 2}, Bad{15, 2}, Bad{6, 0}, Bad{6, 6}}) {
        SCOPED_TRACE(testing::Message() << "profession " << b.profession << ", campaign " << b.campaign);
        Held held;
        CUiChModel* m = held.m;
        UiChModelSetAppearance(m, Appearance(b.profession, 0));
        UiChModelSetItem(m, 4242, 1, 0);
        LogReader* logs = LogReaderOpen(0);
        UiChModelDressDefault(m, b.campaign, 5);
        EXPECT_TRUE(CpsPlaceholderGetItems(m->composite).empty());
        int32_t level;
        bool logged = false;
        while (LogReaderNext(logs, &level)) logged |= level == LOG_LEVEL_ERROR;
        EXPECT_TRUE(logged);
        LogReaderClose(logs);
    }
}

TEST_F(UiChModelTest, AnAttachedModelIsLinkedOnlyOnceLoadedAndStaysWithTheFigure) {
    Held held;
    CUiChModel* m = held.m;
    UiChModelSetAppearance(m, Appearance(1, 0));
    UiChModelAttach(m, 9100);  // not in the archive yet
    EXPECT_EQ(m->attached, nullptr);
    EXPECT_EQ(ModelGetChildCount(m->main), 0u);

    Put(9100, "box 0 0 -4 2 2 0 0x00FF00\nlinkkey 5\n");
    UiChModelAttach(m, 9100);
    ASSERT_NE(m->attached, nullptr);
    EXPECT_EQ(ModelGetChildCount(m->main), 1u);
    UiChModelUpdate(m, 0.1f, nullptr);
    EXPECT_EQ(m->graphics.count, 2u);  // the body and, at the link point, the attached model

    // A new body keeps the attached model on it.
    UiChModelSetAppearance(m, Appearance(1, 4));
    EXPECT_EQ(ModelGetChildCount(m->main), 1u);
    UiChModelUpdate(m, 0.1f, nullptr);
    EXPECT_EQ(m->graphics.count, 2u);
}

TEST_F(UiChModelTest, PlayingARowPicksAmongItsSequencesAndARandomStartSkipsIntoTheIdle) {
    Held held;
    CUiChModel* m = held.m;
    UiChModelSetAppearance(m, Appearance(1, 0));
    const uint32_t ids[2] = {kRowA, kRowB};
    UiChModelSetRow(m, 2, 2, ids);
    std::set<int32_t> seen;
    RandSeed(12345, 678);
    for (uint32_t turn = 0; turn < 40; ++turn) {
        UiChModelPlayRow(m, 2, 18);
        const int32_t index = ModelGetPlaying(m->main, nullptr, nullptr);
        seen.insert(index);
        ModelSequenceInfo info;
        ModelGetSequence(m->main, uint32_t(index), &info);
        EXPECT_EQ(m->duration, info.duration);
        EXPECT_EQ(m->time, 0.0f);
        EXPECT_EQ(PlayFlags(m), 18u);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));  // both of kRowA, the one of kRowB

    struct Case {
        uint32_t row;
        std::vector<uint32_t> row0, row1;
        std::set<int32_t> indices;
        float duration;
    };
    const Case cases[] = {
        {0, {}, {kIdleId}, {4, 5}, -1},         // an empty row plays row 1's first id
        {0, {}, {kRowB, kRowA}, {2}, 4.0f},     // row 1's first, not a random one
        {0, {0x5555u}, {kIdleId}, {0}, 0.0f},   // an id the model lacks: sequence 0
        {0, {}, {}, {0}, 0.0f},                 // nothing in either row
    };
    for (const Case& c : cases) {
        UiChModelSetRow(m, 0, uint32_t(c.row0.size()), c.row0.data());
        UiChModelSetRow(m, 1, uint32_t(c.row1.size()), c.row1.data());
        UiChModelPlayRow(m, c.row, 16);
        const int32_t index = ModelGetPlaying(m->main, nullptr, nullptr);
        EXPECT_EQ(c.indices.count(index), 1u) << index;
        if (c.duration >= 0) {
            EXPECT_EQ(m->duration, c.duration);
        }
    }

    // A random start: the clock jumps to a whole percentage (below 50) of the
    // sequence, and the model advances by that instead of the frame time.
    const uint32_t b[1] = {kRowB};
    UiChModelSetRow(m, 3, 1, b);
    std::set<uint32_t> starts;
    for (uint32_t turn = 0; turn < 20; ++turn) {
        UiChModelPlayRow(m, 3, 16);
        UiChModelRandomizeIdle(m);
        UiChModelUpdate(m, 0.25f, nullptr);
        EXPECT_EQ(m->flags & UI_CH_MODEL_RANDOM_START, 0u);
        const float percent = m->time / (4.0f * 0.01f);
        EXPECT_NEAR(percent, std::round(percent), 1e-3f);
        EXPECT_LT(percent, 49.5f);
        float modelTime = -1;
        ModelGetPlaying(m->main, nullptr, &modelTime);
        EXPECT_FLOAT_EQ(modelTime, m->time);
        starts.insert(uint32_t(std::lround(percent)));
        UiChModelUpdate(m, 0.25f, nullptr);  // once only
        ModelGetPlaying(m->main, nullptr, &modelTime);
        EXPECT_FLOAT_EQ(modelTime, m->time);
    }
    EXPECT_GT(starts.size(), 1u);
}

TEST_F(UiChModelTest, TheHeightRangeSpansTheSmallestAndTallestBodyAndLeavesTheAppearance) {
    Held held;
    CUiChModel* m = held.m;
    float range[2] = {-1, -1}, height = -1;
    UiChModelGetHeightRange(m, range, &height);  // no figure
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 0.0f);
    EXPECT_EQ(height, 0.0f);
    const uint32_t look = Appearance(4, 3, 17);
    UiChModelSetAppearance(m, look);
    UiChModelGetHeightRange(m, range, &height);  // nothing drawn yet
    EXPECT_EQ(range[1], 0.0f);

    UiChModelUpdate(m, 0.0f, nullptr);
    UiChModelGetHeightRange(m, range, &height);
    EXPECT_EQ(CpsPlaceholderGetAppearance(m->composite), look);
    float radius, z[2];
    GrBoundModelsCylinder(m->graphics.count, m->graphics.data, Vec2{0, 0}, &radius, z);
    EXPECT_FLOAT_EQ(height, z[1] - z[0]);
    // The stand-in's size factors of body sizes -8 and 7: 0.8 and 1.175.
    EXPECT_FLOAT_EQ(range[0], 0.8f * height);
    EXPECT_FLOAT_EQ(range[1], 1.175f * height);

    // The range is in the figure's own units: the model's scale cancels.
    ModelSetScale(m->main, 2.0f);
    UiChModelUpdate(m, 0.0f, nullptr);
    float scaled[2];
    UiChModelGetHeightRange(m, scaled, &height);
    EXPECT_NEAR(scaled[0], range[0], 1e-3f * range[0]);
    EXPECT_NEAR(scaled[1], range[1], 1e-3f * range[1]);
    EXPECT_EQ(UiChModelGetScale(m), 2.0f);
}

}  // namespace
