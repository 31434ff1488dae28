// The divider line on a started frame system: the thickness it answers in
// each form, its insets, the image each form draws, the thick bar's reach
// beyond its frame, the vertical form standing in its frame, and its
// transparency to the mouse.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Base/rtl/File.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlTextShy.h"

using namespace skintest;

namespace {

class Divider : public SkinTest {
protected:
    FrameId owner = 0;
    void SetUp() override {
        SkinTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        for (uint32_t id : {UI_DIVIDER_ART_THICK, UI_DIVIDER_ART_ALT, UI_DIVIDER_ART_THIN}) {
            char16_t name[4];
            FileNameFromId(id, name);
            HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr);
            const std::vector<uint8_t> tga = SolidTga(32, id == UI_DIVIDER_ART_THICK ? 16 : 4, id & 0xFFFFFF);
            FileWrite(f, tga.data(), uint32_t(tga.size()));
            HandleClose(f);
        }
    }
    FrameId Make(uint32_t style, float x, float y, float w, float h) {
        const FrameId f = FrameCreate(owner, style, 1 + count_++, UiCtlDividerProc, 0, nullptr);
        FrameSetRect(f, {x, y}, {w, h});
        return f;
    }
    static FrameSize Answer(FrameId f, float w, float h) {
        float answer[2] = {0, 0};
        FrameSizeQuery q{w, h, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
    static bool Shows(HandleRecord* m, uint32_t art) {
        char16_t name[4];
        FileNameFromId(art, name);
        return GrTextureRefFromHandle(FrameImageFileCache(name)) == TextureOf(m);
    }
    // A model's corners where the frame places them, in the frame's client
    // coordinates (its slot-0 transform less the frame's own move).
    static FrameRect Placed(FrameId f, HandleRecord* m) {
        const GrTransMatrix& t = *GrModelGetBoneMatrix(GrModelFromHandle(m), 0);
        const FramePoint o = Origin(f, m);
        FrameRect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Vertex& v : VerticesOf(m)) {
            const float x = t.m[0][0] * v.x + t.m[0][1] * v.y + t.m[0][2] * v.z + t.m[0][3] - o.x;
            const float y = t.m[1][0] * v.x + t.m[1][1] * v.y + t.m[1][2] * v.z + t.m[1][3] - o.y;
            r = {std::min(r.left, x), std::min(r.bottom, y), std::max(r.right, x), std::max(r.top, y)};
        }
        return r;
    }
    // The frame's own move: its client corner on the pixel grid.
    static FramePoint Origin(FrameId f, HandleRecord*) {
        const float* a = IFrame::FrameFromId(f)->rect.client;
        const float p = FrameGetPixelSize();
        return {std::round(a[0] / p) * p, std::round(a[1] / p) * p};
    }
    // Whether the texture's u grows along the placed y (else along x).
    static bool UAlongY(FrameId f, HandleRecord* m) {
        const GrTransMatrix& t = *GrModelGetBoneMatrix(GrModelFromHandle(m), 0);
        (void)f;
        const std::vector<Vertex> vs = VerticesOf(m);
        const auto hi = std::max_element(vs.begin(), vs.end(), [](const Vertex& a, const Vertex& b) { return a.u < b.u; });
        const auto lo = std::min_element(vs.begin(), vs.end(), [](const Vertex& a, const Vertex& b) { return a.u < b.u; });
        const float dy = t.m[1][0] * (hi->x - lo->x) + t.m[1][1] * (hi->y - lo->y);
        const float dx = t.m[0][0] * (hi->x - lo->x) + t.m[0][1] * (hi->y - lo->y);
        return std::fabs(dy) > std::fabs(dx);
    }
    uint32_t count_ = 0;
};

TEST_F(Divider, EachFormAnswersItsThicknessAndInsets) {
    const float p = FrameGetPixelSize();
    struct Case {
        uint32_t  style;
        float     w, h;
        FrameSize answer;
        FrameRect insets;  // left, bottom, right, top
    };
    const Case cases[] = {
        {0, 200, 50, {200, p}, {0, 4 * p, 0, 3 * p}},
        {UI_DIVIDER_STYLE_ALT, 200, 50, {200, p}, {0, 4 * p, 0, 3 * p}},
        {UI_DIVIDER_STYLE_VERTICAL, 50, 200, {p, 200}, {3 * p, 0, 3 * p, 0}},
        {UI_DIVIDER_STYLE_THICK, 200, 50, {200, 12 * p}, {0, 0, 0, 0}},
        {UI_DIVIDER_STYLE_THICK | UI_DIVIDER_STYLE_VERTICAL, 50, 200, {12 * p, 200}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const FrameId f = Make(c.style, 10, 10, 100, 20);
        const FrameSize s = Answer(f, c.w, c.h);
        EXPECT_FLOAT_EQ(s.width, c.answer.width) << std::hex << c.style;
        EXPECT_FLOAT_EQ(s.height, c.answer.height) << std::hex << c.style;
        const FrameRect in = Insets(f);
        EXPECT_FLOAT_EQ(in.left, c.insets.left) << std::hex << c.style;
        EXPECT_FLOAT_EQ(in.bottom, c.insets.bottom) << std::hex << c.style;
        EXPECT_FLOAT_EQ(in.right, c.insets.right) << std::hex << c.style;
        EXPECT_FLOAT_EQ(in.top, c.insets.top) << std::hex << c.style;
    }
}

TEST_F(Divider, EachFormDrawsItsImageAndTheThickBarReachesBeyondItsFrame) {
    const FrameId thin = Make(0, 10, 100, 200, 8);
    const FrameId alt = Make(UI_DIVIDER_STYLE_ALT, 10, 200, 200, 8);
    const FrameId thick = Make(UI_DIVIDER_STYLE_THICK, 10, 300, 200, 12);
    Tick();
    ASSERT_EQ(Models(thin, 0).size(), 1u);
    ASSERT_EQ(Models(alt, 0).size(), 1u);
    ASSERT_FALSE(Models(thick, 0).empty());
    EXPECT_TRUE(Shows(Models(thin, 0)[0], UI_DIVIDER_ART_THIN));
    EXPECT_TRUE(Shows(Models(alt, 0)[0], UI_DIVIDER_ART_ALT));
    EXPECT_TRUE(Shows(Models(thick, 0)[0], UI_DIVIDER_ART_THICK));
    // The thick bar: 7 units beyond the left edge, 8 beyond the right.
    const FrameRect b = BoundsOf(Models(thick, 0)[0]);
    EXPECT_FLOAT_EQ(b.left, -7.0f);
    EXPECT_FLOAT_EQ(b.right, 208.0f);
    // The thin line stays inside its frame.
    const FrameRect t = BoundsOf(Models(thin, 0)[0]);
    EXPECT_GE(t.left, 0.0f);
    EXPECT_LE(t.right, 200.0f);
}

TEST_F(Divider, AVerticalLineIsTheHorizontalOneTurnedIntoItsFrame) {
    const float p = FrameGetPixelSize();
    for (uint32_t style : {uint32_t(UI_DIVIDER_STYLE_VERTICAL), uint32_t(UI_DIVIDER_STYLE_VERTICAL | UI_DIVIDER_STYLE_ALT)}) {
        SCOPED_TRACE(style);
        const FrameId v = Make(style, 100, 100, 8, 300);
        const FrameId h = Make(0, 100, 500, 300, 8);
        Tick();
        ASSERT_EQ(Models(v, 0).size(), 1u);
        ASSERT_EQ(Models(h, 0).size(), 1u);
        // Drawn lying (300 long, as thin as the frame's client), then placed
        // upright through x and y exchanged and half a unit on.
        const FrameRect in = Insets(v);
        const float w = 8.0f - in.left - in.right;
        ExpectRect(BoundsOf(Models(v, 0)[0]), {0, 0, 300, w}, "drawn");
        const FrameRect r = Placed(v, Models(v, 0)[0]);
        ExpectRect(r, {0.5f, 0.5f, w + 0.5f, 300.5f}, "placed");
        // The image runs along the line: its u grows with the placed y.
        EXPECT_TRUE(UAlongY(v, Models(v, 0)[0]));
        EXPECT_FALSE(UAlongY(h, Models(h, 0)[0]));
        ExpectRect(Placed(h, Models(h, 0)[0]), BoundsOf(Models(h, 0)[0]), "horizontal");
        // Moved: placed again through the same rows.
        FrameSetRect(v, {40, 60}, {8, 300});
        Tick();
        ASSERT_EQ(Models(v, 0).size(), 1u);
        ExpectRect(Placed(v, Models(v, 0)[0]), r, "moved");
        // The thick vertical bar reaches 7 units below and 8 above its frame.
        const FrameId t = Make(style | UI_DIVIDER_STYLE_THICK, 300, 100, 12 * p, 300);
        Tick();
        ASSERT_FALSE(Models(t, 0).empty());
        const FrameRect b = Placed(t, Models(t, 0)[0]);
        EXPECT_NEAR(b.bottom, -7.0f + 0.5f, 0.01);
        EXPECT_NEAR(b.top, 308.0f + 0.5f, 0.01);
        for (FrameId f : {v, h, t}) FrameDestroy(f);
        Tick();
    }
}

TEST_F(Divider, ItTakesNoMouseButtons) {
    const FrameId d = Make(0, 100, 100, 300, 8);
    EXPECT_EQ(FrameSetMouseMask(d, 0, 0), 0u);
}

}  // namespace
