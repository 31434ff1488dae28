// The image control and the image list cell control in a started frame
// system: the four fitting modes, mapping points between the frame and the
// picture after a draw, the size query, the texture transforms on the drawn
// quad, the mouse notifications and the handles each control owns.
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Img/ImgFmt.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Rect = std::vector<float>;
// Comparing two such vectors is exact, with no tolerance, so the expected rectangles in the table
// have to come out of the arithmetic without rounding.
Rect R(const FrameRect& r) { return {r.left, r.bottom, r.right, r.top}; }

TEST(CtlImgFit, EachModePlacesTheQuadTheTexturePartAndThePicture) {
    // A texture part of extent (0.8, 0.4) from (0.1, 0.2).
    const auto image = [](float w, float h) { return CtlImgImage{nullptr, {0.8f, 0.4f}, {0.1f, 0.2f}, w, h}; };
    const struct {
        const char* what;
        uint32_t    style;
        // fw and fh are the frame's size, pw and ph the picture's natural size; only the ratio
        // between the two pairs decides how a fitting mode scales.
        float       fw, fh, pw, ph;
        Rect        quad;
        // The part of the texture that is drawn. Cover centre shows the middle half of a 200 wide
        // picture in a 100 wide frame, so the extent is 0.8 * 0.5 = 0.4 and the origin moves a
        // quarter in, 0.1 + 0.8 * 0.25 = 0.3.
        float       extent[2], origin[2];
        // Where the whole picture would lie, cut parts included, so it may reach outside the
        // frame: -50 to 150 for cover centre. With y upwards, a tall picture hung from the top of
        // a 100 high frame runs from -100 to 100.
        Rect        picture;
    } cases[] = {
        {"stretch", 0, 100, 100, 200, 100, {0, 0, 100, 100}, {0.8f, 0.4f}, {0.1f, 0.2f}, {0, 0, 100, 100}},
        // A wide picture in a square: 100 by 50, centred vertically.
        {"contain wide", CTL_IMG_CONTAIN, 100, 100, 200, 100, {0, 25, 100, 75}, {0.8f, 0.4f}, {0.1f, 0.2f},
         {0, 25, 100, 75}},
        {"contain tall", CTL_IMG_CONTAIN, 100, 50, 100, 100, {25, 0, 75, 50}, {0.8f, 0.4f}, {0.1f, 0.2f},
         {25, 0, 75, 50}},
        // The middle half of the width, cut evenly on both sides.
        {"cover centre", CTL_IMG_COVER_CENTRE, 100, 100, 200, 100, {0, 0, 100, 100}, {0.4f, 0.4f}, {0.3f, 0.2f},
         {-50, 0, 150, 100}},
        {"cover centre tall", CTL_IMG_COVER_CENTRE, 100, 100, 100, 200, {0, 0, 100, 100}, {0.8f, 0.2f},
         {0.1f, 0.3f}, {0, -50, 100, 150}},
        // Cut on the far sides: the picture hangs from the top left corner.
        {"cover origin", CTL_IMG_COVER_ORIGIN, 100, 100, 200, 100, {0, 0, 100, 100}, {0.4f, 0.4f},
         {0.1f, 0.2f}, {0, 0, 200, 100}},
        {"cover origin tall", CTL_IMG_COVER_ORIGIN, 100, 100, 100, 200, {0, 0, 100, 100}, {0.8f, 0.2f},
         {0.1f, 0.2f}, {0, -100, 100, 100}},
        // Without a natural size a fitting mode has no aspect: stretched.
        {"contain no size", CTL_IMG_CONTAIN, 100, 100, 0, 0, {0, 0, 100, 100}, {0.8f, 0.4f}, {0.1f, 0.2f},
         {0, 0, 100, 100}},
        {"cover empty frame", CTL_IMG_COVER_CENTRE, 0, 100, 200, 100, {0, 0, 0, 100}, {0.8f, 0.4f},
         {0.1f, 0.2f}, {0, 0, 0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CtlImgFit f = CtlImgFitPicture(c.style, c.fw, c.fh, image(c.pw, c.ph));
        EXPECT_EQ(R(f.quad), c.quad);
        EXPECT_FLOAT_EQ(f.extent.x, c.extent[0]);
        EXPECT_FLOAT_EQ(f.extent.y, c.extent[1]);
        EXPECT_FLOAT_EQ(f.origin.x, c.origin[0]);
        EXPECT_FLOAT_EQ(f.origin.y, c.origin[1]);
        EXPECT_EQ(R(f.picture), c.picture);
    }
}

struct Told {
    uint32_t  code;
    // The notification's wparam as a plain number. Where it is a pointer it may be stale by the
    // time a test looks, so compare it with zero but don't follow it.
    uintptr_t value;
    bool operator==(const Told&) const = default;
};

class CtlImgControl : public CycleTest {
protected:
    // Must match the id that Image() and the image list tests create their frames with, or their
    // notifications are not recorded.
    static constexpr uint32_t kChild = 3;
    FrameId owner = 0;
    std::vector<Told> told;  // the control notifications of the children with id 3
    HGrMaterial material = nullptr;
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        owner = Box("owner", root, 0, 0, 600, 600);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Codes below 6 are left out, so an empty `told` does not mean that the owner got no
            // notifications at all. Recorded or not, the message still goes on to the next
            // procedure.
            if (n->childId == kChild && n->code >= 6) told.push_back({n->code, n->wparam});
            return FrameCallNext(r, w, l);
        });
        material = GrBuildColorMaterial(0xFF00FF00u, 0x3E0, 0);
    }
    void TearDown() override {
        // This closes the fixture's own handle. The controls hold duplicates, so it may go while
        // their frames still exist.
        HandleClose(material);
        CycleTest::TearDown();
    }
    // `at` gives four edges while FrameSetRect takes a position and a size, hence the
    // subtractions: {300, 100, 400, 200} becomes a 100 by 100 frame at (300, 100). The texture
    // part is the whole texture.
    FrameId Image(uint32_t style, FrameSize natural, FrameRect at = {100, 100, 200, 200}) {
        const FrameId f = FrameCreate(owner, style, 3, CtlImgProc, 0, nullptr);
        CtlImgSetImage(f, material, natural, {1, 1}, {0, 0});
        FrameSetRect(f, {at.left, at.bottom}, {at.right - at.left, at.top - at.bottom});
        return f;
    }
    static FramePoint ToFrame(FrameId f, FramePoint uv) {
        // Starting from -1 tells an unanswered message apart from a real answer of 0, which
        // several tests expect.
        FramePoint out{-1, -1};
        FrameSendMessage(f, CTL_IMG_MSG_TO_FRAME, reinterpret_cast<uintptr_t>(&uv), reinterpret_cast<uintptr_t>(&out));
        return out;
    }
    // The inverse of ToFrame(): from a point in the frame, y upwards from its lower left corner,
    // to picture coordinates with v downwards from the top.
    static FramePoint ToPicture(FrameId f, FramePoint xy) {
        FramePoint out{-1, -1};
        FrameSendMessage(f, CTL_IMG_MSG_TO_PICTURE, reinterpret_cast<uintptr_t>(&xy),
                         reinterpret_cast<uintptr_t>(&out));
        return out;
    }
    // The drawn models that carry texture transforms.
    static std::vector<const GrModel*> Transformed() {
        uint32_t n = 0;
        HandleRecord* const* models = FrameCacheGetModels(&n);
        std::vector<const GrModel*> out;
        for (uint32_t i = 0; i < n; ++i) {
            // The models stay the cache's: no handle is taken here, so the tests finish reading
            // them before the next Tick().
            const auto* m = static_cast<const GrModel*>(models[i]->object);
            if (m->texTransforms.count) out.push_back(m);
        }
        return out;
    }
};

TEST_F(CtlImgControl, PointsMapBetweenTheFrameAndThePictureOfTheLastDraw) {
    // Before the first draw the picture rectangle is empty.
    const FrameId f = Image(CTL_IMG_CONTAIN, {200, 100});
    // There is no picture to divide by yet, and the answer has to be (0, 0), written over the -1
    // that ToPicture() starts with.
    FramePoint p = ToPicture(f, {50, 50});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    Tick();
    // Contained: the picture is 100 by 50 from y 25; v counts from the top.
    p = ToFrame(f, {0, 0});
    // 200 by 100 shrinks by half to 100 by 50, which leaves 25 above and below: v = 0 is the
    // picture's top at y 75, v = 1 its bottom at y 25.
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 75);
    p = ToFrame(f, {1, 1});
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 25);
    // Every mode maps a picture point back onto itself; a cover-origin
    // frame's top left corner is the picture's first texel.
    for (uint32_t style : {0u, CTL_IMG_CONTAIN, CTL_IMG_COVER_CENTRE, CTL_IMG_COVER_ORIGIN}) {
        SCOPED_TRACE(style);
        // A 100 by 300 picture in a 100 by 100 frame overhangs in the cover modes. With cover
        // origin it spans y -200 to 100, so (0.25, 0.75) maps to (25, -125), below the frame. The
        // way back works only if neither direction clamps to the frame.
        const FrameId g = Image(style, {100, 300}, {300, 100, 400, 200});
        Tick();
        for (FramePoint uv : {FramePoint{0.25f, 0.75f}, FramePoint{0.9f, 0.1f}, FramePoint{0.5f, 0.5f}}) {
            const FramePoint back = ToPicture(g, ToFrame(g, uv));
            EXPECT_NEAR(back.x, uv.x, 1e-5);
            EXPECT_NEAR(back.y, uv.y, 1e-5);
        }
        if (style == CTL_IMG_COVER_ORIGIN) {
            // With y upwards, (0, 100) is the top left corner of the 100 high frame.
            const FramePoint corner = ToPicture(g, {0, 100});
            EXPECT_FLOAT_EQ(corner.x, 0);
            EXPECT_FLOAT_EQ(corner.y, 0);
        }
    }
}

TEST_F(CtlImgControl, TheSizeQueryScalesTheNaturalSizeDownKeepingItsProportions) {
    const struct {
        // The width is fitted first and the height after it, both times scaling the two sides
        // together: 400 by 400 into 200 by 100 becomes 200 by 200 and then 100 by 100. A natural
        // size of zero must answer zero.
        FrameSize natural, avail, answer;
    } cases[] = {
        {{256, 128}, {128, 128}, {128, 64}},
        {{100, 400}, {200, 200}, {50, 200}},
        {{400, 400}, {200, 100}, {100, 100}},  // width first, then height
        {{60, 30}, {200, 200}, {60, 30}},      // never scaled up
        {{0, 0}, {200, 200}, {0, 0}},
    };
    for (const auto& c : cases) {
        const FrameId f = Image(0, c.natural);
        const FrameSize s = FrameMeasure(f, c.avail);
        EXPECT_FLOAT_EQ(s.width, c.answer.width) << c.natural.width << "x" << c.natural.height;
        EXPECT_FLOAT_EQ(s.height, c.answer.height) << c.natural.width << "x" << c.natural.height;
        FrameDestroy(f);
    }
}

TEST_F(CtlImgControl, TextureTransformsGoOnTheDrawnQuadOfEachStage) {
    const FrameId f = Image(0, {64, 64});
    // Each entry names a stage and three rows of four numbers, with the shift in the last column.
    // Stage 0 scales u by 2 and v by 3 and shifts them by 0.5 and 0.25; stage 1 only shifts v by
    // 0.75.
    const CtlImgTransform t[2] = {{0, {{2, 0, 0, 0.5f}, {0, 3, 0, 0.25f}, {0, 0, 1, 0}}},
                                  {1, {{1, 0, 0, 0}, {0, 1, 0, 0.75f}, {0, 0, 1, 0}}}};
    const CtlImgTransformList list{2, t};
    FrameSendMessage(f, CTL_IMG_MSG_TRANSFORMS, reinterpret_cast<uintptr_t>(&list), 0);
    Tick();
    const std::vector<const GrModel*> drawn = Transformed();
    // A single quad carries both matrices, indexed by stage, so the size check must hold before
    // the two entries are read.
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0]->texTransforms.count, 2u);
    const GrTransMatrix& m0 = drawn[0]->texTransforms.data[0];
    const GrTransMatrix& m1 = drawn[0]->texTransforms.data[1];
    EXPECT_FLOAT_EQ(m0.m[0][0], 2);
    EXPECT_FLOAT_EQ(m0.m[1][1], 3);
    EXPECT_FLOAT_EQ(m0.m[0][3], 0.5f);
    EXPECT_FLOAT_EQ(m0.m[1][3], 0.25f);
    EXPECT_FLOAT_EQ(m1.m[0][0], 1);
    EXPECT_FLOAT_EQ(m1.m[1][3], 0.75f);
    // Without a texture nothing is drawn.
    CtlImgSetImage(f, nullptr, {64, 64}, {1, 1}, {0, 0});
    Tick();
    EXPECT_TRUE(Transformed().empty());
}

TEST_F(CtlImgControl, MouseInputGoesThroughUntilTheOwnerGivesItBack) {
    const FrameId f = Image(0, {64, 64});
    Tick();
    // (150, 150) is the middle of the default rectangle, so the silence that follows is not a
    // matter of missing the frame.
    Move(150, 150);
    Click(0, 150, 150);
    EXPECT_TRUE(told.empty());
    FrameSetMouseMask(f, 17, 0);
    Tick();
    Move(151, 150);
    Click(0, 151, 150);
    ASSERT_FALSE(told.empty());
    bool pressed = false;
    for (const Told& t : told) {
        // Codes 6, 7 and 8 are the ones allowed here; anything below 6 was already dropped by the
        // owner's handler.
        EXPECT_TRUE(t.code == 6 || t.code == 7 || t.code == 8) << t.code;
        // The value is tested only for being non-zero. If code 7 came more than once, the last one
        // would decide.
        if (t.code == 7) pressed = t.value != 0;  // the mouse record
    }
    EXPECT_TRUE(pressed);
}

TEST_F(CtlImgControl, TheControlHoldsOneTextureAndReleasesItWhenReplacedAndDestroyed) {
    const uint32_t before = HandleLiveCount();
    HGrMaterial other = GrBuildColorMaterial(0xFFFF0000u, 0x3E0, 0);
    // One material more than `before`, which already includes the fixture's own. These two counts
    // are the marks the rest of the test is held against.
    const uint32_t withOther = HandleLiveCount();
    const FrameId f = Image(0, {64, 64});
    CtlImgSetImage(f, other, {64, 64}, {1, 1}, {0, 0});
    HandleClose(other);  // the control's duplicate keeps the material
    // Setting `other` let go of the control's hold on the first material, and closing the test's
    // handle leaves the control's duplicate as the one that keeps `other` alive, so the count is
    // unchanged.
    EXPECT_EQ(HandleLiveCount(), withOther);
    // Created with a set-image record as the first creation word.
    const CtlImgImage image{material, {1, 1}, {0, 0}, 32, 16};
    // The creation parameter is an array of words whose first is a pointer to the record, not the
    // record itself.
    const CtlImgImage* creation[1] = {&image};
    const FrameId g = FrameCreate(owner, 0, 4, CtlImgProc, reinterpret_cast<uintptr_t>(creation), nullptr);
    // No set-image call was made for this frame, so a width of 32 can come only from the creation
    // record. The 32 by 16 picture fits into 100 by 100 and is not scaled.
    EXPECT_FLOAT_EQ(FrameMeasure(g, {100, 100}).width, 32);
    CtlImgSetImage(f, material, {64, 64}, {1, 1}, {0, 0});
    FrameDestroy(f);
    FrameDestroy(g);
    Tick();
    // The way back to `before` needs both releases: `other` when it was replaced in `f`, and the
    // duplicates of the fixture's material when the two frames were destroyed.
    EXPECT_EQ(HandleLiveCount(), before);
}

// Takes over the owner frame and its helpers, and gives the image list tests a suite name of their
// own.
class CtlImageListControl : public CtlImgControl {};

TEST_F(CtlImageListControl, ShowsTheCellSizedToItAndNothingWithoutOne) {
    const uint32_t before = HandleLiveCount();
    const FrameId f = FrameCreate(owner, 0, 3, CtlImageListProc, 0, nullptr);
    FrameSetRect(f, {10, 10}, {40, 40});
    EXPECT_FLOAT_EQ(FrameMeasure(f, {500, 500}).width, 0);
    Tick();
    uint32_t models = 0;
    FrameCacheGetModels(&models);
    // Nothing else in the scene draws a model, so the single model counted later must be the cell.
    EXPECT_EQ(models, 0u);
    HFrameImageList list = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 32, 16);
    // Three cells make the indices 0 to 2, so the cell set below is the last one.
    for (int i = 0; i < 3; ++i) FrameImageListAllocCell(list);
    const CtlImageListCell set{list, 2};
    FrameSendMessage(f, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&set), 0);
    // From here the control's own hold keeps the list alive; the measuring and drawing that follow
    // would fail if it had merely borrowed the handle.
    HandleClose(list);
    const FrameSize size = FrameMeasure(f, {500, 500});
    // The answer is the cell's size, 32 by 16, not the 40 by 40 the frame was given.
    EXPECT_FLOAT_EQ(size.width, 32);
    EXPECT_FLOAT_EQ(size.height, 16);
    Tick();
    FrameCacheGetModels(&models);
    EXPECT_EQ(models, 1u);
    HFrameImageList got = nullptr;
    uint32_t cell = 0;
    CtlImageListGetImage(f, &got, &cell);
    EXPECT_EQ(cell, 2u);
    ASSERT_NE(got, nullptr);
    // Asking for the list hands out a handle that the caller has to close; left open, it would
    // upset the final count.
    HandleClose(got);
    // Changes the cell index and keeps the list, so a list has to be set beforehand.
    CtlSet72(f, 1);
    EXPECT_EQ(CtlGet71(f), 1u);
    CtlImageListGetImage(f, nullptr, &cell);  // no handle asked for, none left open
    EXPECT_EQ(cell, 1u);
    FrameDestroy(f);
    Tick();
    EXPECT_EQ(HandleLiveCount(), before);
}

TEST_F(CtlImageListControl, SettingACellWithoutAListIsACallerError) {
    const FrameId f = FrameCreate(owner, 0, 3, CtlImageListProc, 0, nullptr);
    // A death test runs its statement in a child process, so the frame here survives and can serve
    // the second check.
    EXPECT_DEATH(CtlSet72(f, 1), "");
    const CtlImageListCell none{nullptr, 0};
    // A null list in the set message is refused as well; it is not a way to clear the control.
    EXPECT_DEATH(FrameSendMessage(f, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&none), 0), "");
}

}  // namespace
