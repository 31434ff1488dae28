// The overhead health bar: its geometry for a fraction, when it rebuilds,
// when and how it is drawn over a character, and which way it faces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Base/rtl/File.h"
#include "Client/State/MsCli.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharBar.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

namespace {

// The atlas and the marker in a scratch data archive, the default one
// while it lives (the bars' textures are read from it at the views' start).
class BarArchive {
public:
    // Opens a writable archive in the scratch directory and makes it the default before the two
    // Put calls, because Put opens its files by name alone and names no archive. A constructor
    // cannot use the fatal gtest asserts, so a failed open is recorded with EXPECT and the early
    // return leaves archive_ null.
    BarArchive() : scratch_("charbar") {
        archive_ = FileOpenArchive(scratch_.WPath("data.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr, nullptr);
        EXPECT_NE(archive_, nullptr);
        if (!archive_) return;
        FileSetDefaultArchive(archive_);
        Put(CHAR_BAR_ATLAS_FILE, 256, 128);
        Put(CHAR_BAR_MARKER_FILE, 16, 16);
    }
    // Clears the default before closing, so the file layer is never left with a closed handle as
    // its default archive. The body runs before scratch_ is destroyed, so the archive is closed
    // while its directory object still lives.
    ~BarArchive() {
        FileSetDefaultArchive(nullptr);
        if (archive_) HandleClose(archive_);
    }

private:
    // Writes a solid image with every pixel byte 0xFF. Width and height go in low byte first, so
    // 256 becomes 0, 1. The 256 by 128 atlas comes to 18 + 256 * 128 * 4 = 131090 bytes.
    static void Put(uint32_t id, uint32_t w, uint32_t h) {
        std::vector<uint8_t> tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h),
                                 uint8_t(h >> 8), 32, 0x28};
        tga.resize(tga.size() + size_t(w) * h * 4, 0xFF);
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        // A fatal assert returns from Put only; the constructor carries on with the next file.
        ASSERT_NE(f, nullptr);
        FileWrite(f, tga.data(), uint32_t(tga.size()));
        HandleClose(f);
    }
    TestScratch scratch_;
    HArchive    archive_ = nullptr;
};

// Maps 0..1 across the bar to a texture coordinate inset by 2 texels on each side of a 256 texel
// width: 0 gives 2/256 and 1 gives 254/256.
float U(float t) { return (252.0f * t + 2.0f) / 256.0f; }

TEST(CharBarGeometry, QuadsFollowTheFractionWithTheirEndCaps) {
    // The expected cap is the smaller of 1/63 and half the fraction, so the two caps never
    // overlap: 0.5 keeps 1/63, 0.01 gives 0.005 and 0 gives none.
    struct Case {
        float    f;
        uint32_t row;
        float    cap;
    } cases[] = {{1.0f, 0, 1.0f / 63.0f}, {0.5f, 1, 1.0f / 63.0f}, {0.01f, 0, 0.005f}, {0.0f, 1, 0.0f}};
    for (const Case& c : cases) {
        CharBarVertex v[CHAR_BAR_VERTICES];
        CharBarBuildVertices(c.f, c.row, v);
        // Span across the bar, frame-stage texture span and frame row of each quad.
        const float spans[4][5] = {{0, c.cap, 0, c.cap, 2},
                                   {c.cap, c.f - c.cap, c.cap, c.f - c.cap, 2},
                                   {c.f - c.cap, c.f, 1 - c.cap, 1, 2},
                                   {c.f, 1, c.f, 1, 3}};
        // The quads run left cap, middle, right cap, then the unfilled rest. Corners run top left,
        // top right, bottom left, bottom right: bit 0 of k is right, bit 1 is bottom.
        for (uint32_t q = 0; q < 4; ++q)
            for (uint32_t k = 0; k < 4; ++k) {
                const CharBarVertex& x = v[4 * q + k];
                const bool right = k & 1, bottom = k & 2;
                // a is the place on the bar, b the place in the frame texture. They part in the
                // right cap: at fraction 0.5 it starts at a = 0.484 but samples from b = 0.984, so
                // the cap art stays at the end of the filled part.
                const float a = spans[q][right ? 1 : 0], b = spans[q][right ? 3 : 2];
                SCOPED_TRACE(testing::Message() << "f " << c.f << " quad " << q << " corner " << k);
                EXPECT_FLOAT_EQ(x.x, 0.0f);
                EXPECT_FLOAT_EQ(x.y, -13.5f + 27.0f * a);
                EXPECT_FLOAT_EQ(x.z, bottom ? -1.5f : 1.5f);
                EXPECT_FLOAT_EQ(x.u1, U(b));
                // Atlas rows are 32 texels high, with 28 used after an inset of 2: row 2 spans
                // 66/128 to 94/128.
                EXPECT_FLOAT_EQ(x.v1, (32.0f * spans[q][4] + 2.0f + (bottom ? 28.0f : 0.0f)) / 128.0f);
                EXPECT_FLOAT_EQ(x.u2, U(a));
                EXPECT_FLOAT_EQ(x.v2, (32.0f * float(c.row) + 2.0f + (bottom ? 28.0f : 0.0f)) / 128.0f);
            }
    }
    // A fraction of 0.01: caps of 0.005 each and an empty middle.
    CharBarVertex v[CHAR_BAR_VERTICES];
    CharBarBuildVertices(0.01f, 0, v);
    EXPECT_FLOAT_EQ(v[4].y, v[5].y);
}

TEST(CharBarGeometry, ThePlacementFacesTheCamerasRightAndStandsUpright) {
    // A left-handed look-at with up -z, as the game camera: the bar's -13.5
    // end lies left of its +13.5 end on screen, its top above its bottom.
    for (Vec2 d : {Vec2{1, 0}, Vec2{0, 1}, Vec2{-0.6f, 0.8f}}) {
        // The eye sits 500 units behind the point along d and 100 above it, since up is -z.
        const Vec3 at{100, 200, -50}, eye{at.x - 500 * d.x, at.y - 500 * d.y, -150};
        GrTransResetAll();
        GrTransLookAt(GR_STACK_VIEW, eye, at, {0, 0, -1});
        float rows[3][4];
        CharBarPlacement(at, d, 2.0f, rows);
        // Applies the 3x4 placement to a point of the bar. The bar is flat at x = 0, so column 0
        // drops out; column 3 is the translation.
        auto world = [&](float y, float z) {
            return Vec3{rows[0][1] * y + rows[0][2] * z + rows[0][3], rows[1][1] * y + rows[1][2] * z + rows[1][3],
                        rows[2][1] * y + rows[2][2] * z + rows[2][3]};
        };
        Vec3 p[4] = {world(-13.5f, 0), world(13.5f, 0), world(0, 1.5f), world(0, -1.5f)};
        GrTransTransformPoints(GR_STACK_VIEW, false, 4, p);
        EXPECT_LT(p[0].x, p[1].x) << d.x << "," << d.y;
        EXPECT_GT(p[2].y, p[3].y) << d.x << "," << d.y;
        EXPECT_NEAR(p[1].x - p[0].x, 54.0f, 0.01f);  // 27 units at scale 2
    }
    // The transform stacks are shared state, so the view matrix must not leak into later tests.
    GrTransResetAll();
}

// A change of 0.004 is ignored and one of 0.006 is taken, but reaching 0 counts even from 0.003,
// so an empty bar never keeps a sliver. Values outside 0..1 are clamped, and NAN shows as 0.
TEST(CharBarGeometry, SmallMovesOfTheFractionDoNotRebuild) {
    CharBar bar;  // no geometry made: the shown fraction tells what a rebuild would show
    const struct {
        float from, to, shown;
    } cases[] = {{0.5f, 0.504f, 0.5f}, {0.5f, 0.506f, 0.506f}, {0.003f, 0.0f, 0.0f},
                 {0.5f, 1.7f, 1.0f},   {0.5f, -2.0f, 0.0f},    {0.5f, NAN, 0.0f}};
    for (const auto& c : cases) {
        bar.shown = c.from;
        CharBarSetFraction(&bar, c.to);
        EXPECT_FLOAT_EQ(bar.shown, c.shown) << c.from << " -> " << c.to;
    }
}

TEST(CharBarGeometry, ThePhaseBobsWithinOneTurn) {
    CharBarAdvancePhase(0.5f);
    // The phase is global and may already have moved, so the check is relative to p. It advances 8
    // radians a second, wrapped at a full turn: from 4, one second gives 12 - 6.283 = 5.717.
    const float p = CharBarPhase();
    CharBarAdvancePhase(1.0f);
    EXPECT_NEAR(CharBarPhase(), std::fmod(p + 8.0f, 2.0f * 3.14159265f), 1e-4f);
    CharBarAdvancePhase(1e9f);
    EXPECT_GE(CharBarPhase(), 0.0f);
    EXPECT_LT(CharBarPhase(), 6.2832f);
}

class CharBarViews : public agtest::AgWorldFixture {
protected:
    BarArchive         archive_;  // before the event context: the default archive is set outside one
    AvTestContext      context_;
    grtest::TestDevice device_;  // the bars bind to the view
    CharBarViews() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        MsCliTestSetInstanceType(1);
        AvInit();
        AvSetCamera({-1000, 0, -200}, {0, 0, 0});
    }
    void TearDown() override {
        AvShutdown();
        MsCliTestSetInstanceType(0);
        AgWorldFixture::TearDown();
    }
    CharView* Add(uint32_t id, float x) {
        agtest::AddCharacterAgent(id, x, 0);
        CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, 3, 0});
        EXPECT_NE(v, nullptr);
        v->position = {x, 0, 0};
        // Both health values start full, so a new view does not count as hurt.
        v->charCopy.meters[1].valueA = v->charCopy.meters[1].valueB = 1.0f;
        return v;
    }
};

TEST_F(CharBarViews, ShownWhenHurtSelectedOrHoveredAndNotOverTheWrongCharacters) {
    ASSERT_NE(CharBarResourcesGet().material, nullptr);
    CharView* v = Add(5, 0);
    EXPECT_FALSE(CharViewShowsBar(v)) << "a healthy enemy nobody points at";
    v->flags |= AVF_HOVERED;
    EXPECT_TRUE(CharViewShowsBar(v));
    v->flags &= ~AVF_HOVERED;
    // Stays at 0.7 for the rest of the test, so each later refusal comes from the one condition
    // changed there, which is then undone.
    v->charCopy.meters[1].valueB = 0.7f;
    EXPECT_TRUE(CharViewShowsBar(v)) << "hurt";
    v->viewFlags |= CVF_DEAD;
    EXPECT_FALSE(CharViewShowsBar(v)) << "dead";
    v->viewFlags &= ~CVF_DEAD;
    v->viewFlags |= CVF_LOCAL_PLAYER;
    EXPECT_FALSE(CharViewShowsBar(v)) << "the player's own";
    v->viewFlags &= ~CVF_LOCAL_PLAYER;
    // 50 units from the camera that SetUp places at {-1000, 0, -200}.
    v->position = {-950, 0, -200};
    EXPECT_FALSE(CharViewShowsBar(v)) << "nearer the camera than 100";
    v->position = {2500, 0, 0};
    EXPECT_FALSE(CharViewShowsBar(v)) << "farther than 3000";
    v->position = {0, 0, 0};
    AvHideViewsPush();
    EXPECT_FALSE(CharViewShowsBar(v)) << "views hidden";
    AvHideViewsPop();
    EXPECT_TRUE(CharViewShowsBar(v));
}

TEST_F(CharBarViews, HoveredIsWideSelectedAlsoShowsTheBobbingMarker) {
    CharView* v = Add(5, 0);
    ASSERT_NE(v->bar.model, nullptr);
    Array<HandleRecord*> list;
    // The length of the bone matrix's column 1, the image of the bar's long axis; rotation leaves
    // it unchanged, so it equals the scale.
    auto scaleOf = [](Handle model) {
        const GrTransMatrix* m = GrModelGetBoneMatrix(GrModelFromHandle(model), 0);
        return std::sqrt(m->m[0][1] * m->m[0][1] + m->m[1][1] * m->m[1][1] + m->m[2][1] * m->m[2][1]);
    };
    const Vec3 anchor{0, 0, -100};
    CharBarDraw(&v->bar, anchor, AVF_HOVERED, &list);
    ASSERT_EQ(list.count, 1u);
    EXPECT_NEAR(scaleOf(v->bar.model), 2.25f, 1e-5f);
    EXPECT_EQ(v->bar.row, 1u);
    // The bar stands 16 above the anchor: -100 - 16.
    EXPECT_FLOAT_EQ(GrModelGetBoneMatrix(GrModelFromHandle(v->bar.model), 0)->m[2][3], -116.0f);
    // Drawing appends to the list, so it is emptied to count each draw alone.
    ArrayTruncate(&list, 0);
    CharBarDraw(&v->bar, anchor, AVF_SELECTED, &list);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.data[1], v->bar.marker);
    EXPECT_NEAR(scaleOf(v->bar.marker), 1.5f, 1e-5f);
    const float bob = GrModelGetBoneMatrix(GrModelFromHandle(v->bar.marker), 0)->m[2][3];
    // Up is -z, so the marker floats between 26.5 and 31.5 above the anchor: a sine of 1 gives
    // -126.5, a sine of -1 gives -131.5.
    EXPECT_NEAR(bob, -100.0f - (29.0f - 2.5f * std::sin(CharBarPhase())), 1e-3f);
    ArrayTruncate(&list, 0);
    CharBarDraw(&v->bar, anchor, 0, &list);
    EXPECT_EQ(list.count, 1u);
    EXPECT_NEAR(scaleOf(v->bar.model), 1.0f, 1e-5f);
    EXPECT_EQ(v->bar.row, 0u);
    ArrayDestroy(&list);
}

TEST_F(CharBarViews, TheUpdateShowsTheLowerHealthOnlyWhenItMatters) {
    CharView* v = Add(5, 0);
    ASSERT_NE(v->charData, nullptr);
    // The view copies its meters from the character's record each frame.
    auto health = [&](float a, float b) {
        // Written to the record and not to charCopy, which Update would overwrite.
        v->charData->meters[1].valueA = a;
        v->charData->meters[1].valueB = b;
        v->Update(0.0f);
    };
    health(0.8f, 0.6f);
    EXPECT_FLOAT_EQ(v->bar.shown, 0.6f);
    // Healthy again and not pointed at: the bar keeps what it showed.
    health(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(v->bar.shown, 0.6f);
    // Selection alone makes the bar matter again, so the same full health now replaces the stale
    // 0.6.
    v->flags |= AVF_SELECTED;
    health(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(v->bar.shown, 1.0f);
}

}  // namespace
