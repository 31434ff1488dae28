// The carousel's springs against a numpy integration (Tools/Refs/Ui/Pregame/ui-spring-model),
// its track maths, and the carousel card: the shared frame mesh, the glow
// and border geometry, captions and the models a card draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiCard.h"
#include "Ui/Pregame/UiCardSelect.h"

namespace {

// Runs the spring model script with the given argument and returns what it printed. An empty
// string stands for each kind of failure: no Python configured at build time, a pipe that would
// not open, or a non-zero exit. Callers therefore assert that the result is not empty before
// parsing it.
std::string RunModel(const char* args) {
#ifndef VY_GM_PYTHON
    (void)args;
    // Without a configured interpreter the spring tests fail at their first assertion instead of
    // passing with nothing compared.
    return {};
#else
    // VY_SOURCE_DIR has to be a string literal, because the compiler joins it to the literals on
    // either side of it.
    const std::string cmd = std::string(VY_GM_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/ui-spring-model " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The exit status is known only once the pipe is closed. Output from a run that ended in error
    // is thrown away, so a partial table is not mistaken for a reference.
    return pclose(p) == 0 ? out : std::string();
#endif
}

// ---------------------------------------------------------------- springs

TEST(UiSpring, DecayStaysWithinTheTaylorRemainderOfExp) {
    const std::string out = RunModel("decay");
    ASSERT_FALSE(out.empty()) << "Tools/Refs/Ui/Pregame/ui-spring-model did not run";
    std::istringstream in(out);
    double x, e;
    int    lines = 0;
    // Each line holds x and the reference exponential. A malformed number ends this loop just as
    // the end of the text does, which is why the lines are counted and checked afterwards.
    while (in >> x >> e) {
        ++lines;
        // 1/T3(x) - exp(-x) = R/(T3 exp(x)) with the Taylor remainder R <= x^4 e^x / 24.
        const double bound = x * x * x * x / 24.0 + 5e-7;  // and float rounding
        // The allowance grows with x: at 0 only the rounding term is left, while at 0.5 it is
        // 0.0625 / 24, about 0.0026.
        EXPECT_NEAR(UiSpringDecay(float(x)), e, bound) << "x = " << x;
    }
    EXPECT_EQ(lines, 151);
}

TEST(UiSpring, FollowsTheIntegratedSpringWithinAThousandthOfItsRange) {
    const std::string out = RunModel("run");
    ASSERT_FALSE(out.empty()) << "Tools/Refs/Ui/Pregame/ui-spring-model did not run";
    std::istringstream in(out);
    std::string tag;
    int blocks = 0;
    // A block is the word "case", six parameters and then one reference position per frame.
    // Checking the word catches a reader that has drifted out of step with the numbers.
    while (in >> tag) {
        ASSERT_EQ(tag, "case");
        float T, p0, v0, g;
        int   rate, frames;
        in >> T >> p0 >> v0 >> g >> rate >> frames;
        std::vector<double> ref(static_cast<size_t>(frames));
        for (double& r : ref) in >> r;
        // The last number may be followed directly by the end of the text, which sets eof although
        // the read succeeded.
        ASSERT_TRUE(in.good() || in.eof());
        // Errors are judged against the larger of two lengths: the way from start to goal, and the
        // span the motion covers. The span matters for a spring that starts on its goal with some
        // velocity, where the first length is zero and would allow no error at all.
        const double range = std::max({std::fabs(double(g - p0)),
                                       *std::max_element(ref.begin(), ref.end()) - std::min(double(p0), *std::min_element(ref.begin(), ref.end()))});
        // The spring takes its goal before its velocity, while the script prints the velocity
        // first.
        UiSpring s{T, p0, g, v0};
        double worst = 0;
        int    at = 0;
        for (int f = 0; f < frames; ++f) {
            // The step comes before the comparison, so ref[0] is the position after one frame, and
            // the worst frame is reported counting from 1.
            UiSpringStep(&s, 1.0f / float(rate));
            const double d = std::fabs(double(s.current) - ref[size_t(f)]);
            if (d > worst) worst = d, at = f + 1;
        }
        // Within a thousandth while a frame's x = omega dt stays at most 1/3
        // (every spring at 144 fps, the 0.2 s and slower ones at 30 fps).
        // The card's 0.1 s scale spring at 30 fps (x = 2/3) is where the
        // cubic decay parts from exp(-x) by a quarter percent a step: about
        // 0.6% of the range at worst, settling all the same.
        const double x = 2.0 / double(T) / double(rate);
        // 0.2f is stored slightly above 0.2, so at 30 fps x lands just below 1/3 and the tight
        // share applies. A 0.1 s spring at 30 fps gives 2/3 and gets the wider one.
        const double share = x <= 1.0 / 3.0 ? 1e-3 : 1e-2;
        EXPECT_LE(worst, share * range) << "smooth time " << T << " at " << rate << " fps, frame " << at;
        EXPECT_NEAR(s.current, g, 1e-4 * range) << "settled after 10 s";
        ++blocks;
    }
    EXPECT_EQ(blocks, 10);
}

// ---------------------------------------------------------------- track

TEST(UiCardPath, KnotsLieOnHalfAnEllipseAndTangentsAtKnotsLookBack) {
    // A path has one knot fewer than it has slots, spread evenly over the parameter 0..1. With 8
    // slots there are 7 knots at k/6; knot 3 sits at a quarter turn, so for the first case x is 0
    // and z is 0 + 1.2 * (1 - 0) = 1.2.
    struct Case {
        uint32_t slots;
        float    endDepth, middleDepth, halfWidth;
    };
    for (const Case& c : {Case{8, 0.0f, 1.0f, 1.2f}, Case{5, 0.2f, 0.6f, 1.25f}, Case{10, -0.1f, 1.0f, 1.3f}}) {
        UiCardPath path;
        UiCardPathBuild(&path, c.slots, c.halfWidth, c.endDepth, c.middleDepth);
        const uint32_t N = c.slots - 1;
        ASSERT_EQ(path.points.count, N);
        for (uint32_t k = 0; k < N; ++k) {
            // Dividing by N - 1 needs at least three slots, which each case here has; the two-slot
            // path has a test of its own.
            const float th = 3.14159265f * float(k) / float(N - 1);
            Vec3 p, t;
            UiCardPathEval(path, float(k) / float(N - 1), &p, &t);
            EXPECT_NEAR(p.x, -c.halfWidth * std::cos(th), 1e-5f) << c.slots << " slots, knot " << k;
            EXPECT_NEAR(p.z, c.endDepth + c.halfWidth * (c.middleDepth - c.endDepth) * std::sin(th), 1e-5f);
            EXPECT_EQ(p.y, 0.0f);
            // At a knot i2 = i1: the tangent is (P1 - P0) / 2, zero at the first.
            const Vec3& P1 = path.points.data[k];
            const Vec3& P0 = path.points.data[k == 0 ? 0 : k - 1];
            EXPECT_NEAR(t.x, (P1.x - P0.x) / 2, 1e-5f) << c.slots << " slots, knot " << k;
            EXPECT_NEAR(t.z, (P1.z - P0.z) / 2, 1e-5f);
        }
    }
}

TEST(UiCardPath, BetweenKnotsTheCurveIsTheUniformCatmullRomSpline) {
    UiCardPath path;
    UiCardPathBuild(&path, 8, 1.2f, 0.0f, 1.0f);
    // Segment 2..3 of 6 at u = 0.25 from the basis form of the spline.
    const Vec3* P = path.points.data;
    const float u = 0.25f;
    // Reference form of the spline, written independently of the path code. It yields p1 at u = 0
    // and p2 at u = 1, so p0 and p3 shape the curve without lying on the segment.
    auto basis = [u](float p0, float p1, float p2, float p3) {
        return 0.5f * (2 * p1 + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                       (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u);
    };
    Vec3 p, t;
    // Seven knots make six segments, so the parameter is (segment + u) / 6; here 2.25 / 6 = 0.375.
    UiCardPathEval(path, (2.0f + u) / 6.0f, &p, &t);
    EXPECT_NEAR(p.x, basis(P[1].x, P[2].x, P[3].x, P[4].x), 1e-5f);
    EXPECT_NEAR(p.z, basis(P[1].z, P[2].z, P[3].z, P[4].z), 1e-5f);
    // The last segment repeats its end point.
    UiCardPathEval(path, (5.0f + u) / 6.0f, &p, &t);
    // Segment 5 runs from knot 5 to knot 6. There is no knot 7, so knot 6 serves as both the end
    // and the point after it.
    EXPECT_NEAR(p.x, basis(P[4].x, P[5].x, P[6].x, P[6].x), 1e-5f);
}

// With two slots there is a single knot, and the usual spacing of k / (N - 1) would be 0 / 0. The
// path has to answer the ellipse's starting point, x = -1.2, for every parameter tried instead of
// a NaN.
TEST(UiCardPath, TwoSlotsGiveOneFinitePoint) {
    UiCardPath path;
    UiCardPathBuild(&path, 2, 1.2f, 0.0f, 1.0f);
    ASSERT_EQ(path.points.count, 1u);
    Vec3 p, t;
    for (float at : {0.0f, 0.5f, 1.0f}) {
        UiCardPathEval(path, at, &p, &t);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << at;
        EXPECT_FLOAT_EQ(p.x, -1.2f);
    }
}

// The arguments are card count, slots, card index and scroll offset. The expected values follow
// 0.5 + (index - (count - 1) / 2) / (slots - 1) + offset, so card 0 of 9 in 8 slots lies 4/7 left
// of the middle before scrolling.
TEST(UiCardParam, SpacingCentringAndScrollRange) {
    // Cards 1/(S-1) apart, centred on 0.5.
    EXPECT_FLOAT_EQ(UiCardParam(5, 8, 2, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(UiCardParam(4, 8, 0, 0.0f) + UiCardParam(4, 8, 3, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(UiCardParam(9, 8, 1, 0.0f) - UiCardParam(9, 8, 0, 0.0f), 1.0f / 7.0f);
    EXPECT_FLOAT_EQ(UiCardParam(9, 8, 0, 0.25f), 0.5f - 8.0f / 14.0f + 0.25f);
    struct Range {
        uint32_t n, S;
        float    limit;  // below 0: no scrolling
    };
    for (const Range& r : {Range{9, 8, 2.0f / 7.0f}, Range{6, 8, -1}, Range{5, 8, -1}, Range{7, 8, 1.0f / 7.0f},
                           Range{12, 10, 2.5f / 9.0f}, Range{3, 4, 1.0f / 3.0f}, Range{2, 4, -1}}) {
        // The positive limits listed fit (n - S + 3) / (2(S - 1)), and apply once n exceeds S - 2.
        // 9 cards in 8 slots give 4/14 = 2/7. 6 cards in 8 slots would give 1/14 by the same
        // formula, yet must answer a negative value.
        const float L = UiCardScrollLimit(r.n, r.S);
        // For a row that does not scroll just the sign is checked; the size of the negative value
        // carries no meaning here.
        if (r.limit < 0) EXPECT_LT(L, 0.0f) << r.n << " cards, " << r.S << " slots";
        else EXPECT_NEAR(L, r.limit, 1e-6f) << r.n << " cards, " << r.S << " slots";
    }
}

// ---------------------------------------------------------------- frame mesh and glow

TEST(UiCardFrame, FourCornerPiecesInTheirSquaresJoinedOnlyAlongTheSides) {
    // Signs of x and y for each corner slot, with y pointing up: 0 is top left, 1 top right, 2
    // bottom left, 3 bottom right.
    const int32_t quadrant[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    uint32_t last = 0, perSlot[4] = {};
    float uMin = 1, uMax = 0, vMin = 1, vMax = 0;
    for (const UiCardFrameVertex& v : UiCardFrameVertices) {
        ASSERT_LT(v.slot, 4u);
        EXPECT_GE(v.slot, last) << "vertices ordered by slot";
        last = v.slot;
        ++perSlot[v.slot];
        EXPECT_GT(v.x * float(quadrant[v.slot][0]), 0.0f) << "slot " << v.slot;
        EXPECT_GT(v.y * float(quadrant[v.slot][1]), 0.0f) << "slot " << v.slot;
        // Both coordinates keep at least 0.091 away from the axes, so the pieces leave a gap
        // between them that only the stretching triangles checked below can bridge.
        for (float c : {std::fabs(v.x), std::fabs(v.y)}) {
            EXPECT_GE(c, 0.091f - 1e-6f);
            EXPECT_LE(c, 0.195f + 1e-6f);
        }
        EXPECT_GE(v.z, -0.0191f - 1e-6f);
        EXPECT_LE(v.z, 0.0159f + 1e-6f);
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-4f);
        uMin = std::min(uMin, v.u), uMax = std::max(uMax, v.u), vMin = std::min(vMin, v.v), vMax = std::max(vMax, v.v);
    }
    for (uint32_t n : perSlot) EXPECT_GT(n, 0u);
    EXPECT_NEAR(uMin, 0.0005f, 1e-6f);
    EXPECT_NEAR(uMax, 0.9995f, 1e-6f);
    EXPECT_NEAR(vMin, 0.0005f, 1e-6f);
    EXPECT_NEAR(vMax, 0.9995f, 1e-6f);

    // Triangles within one piece, or stretching between side neighbours
    // (0-1 top, 2-3 bottom, 0-2 left, 1-3 right); never across a diagonal.
    uint32_t stretching = 0;
    for (uint32_t i = 0; i < UI_CARD_FRAME_INDEX_COUNT; i += 3) {
        uint32_t mask = 0;
        for (uint32_t k = 0; k < 3; ++k) {
            ASSERT_LT(UiCardFrameIndices[i + k], UI_CARD_FRAME_VERTEX_COUNT);
            mask |= 1u << UiCardFrameVertices[UiCardFrameIndices[i + k]].slot;
        }
        // Clearing the lowest set bit leaves zero when the triangle uses one slot. Slots 0 and 1
        // give 0x3, an allowed side; slots 0 and 3 give 0x9, a diagonal, and three slots such as
        // 0x7 match no side either.
        const bool single = (mask & (mask - 1)) == 0;
        if (!single) {
            ++stretching;
            EXPECT_TRUE(mask == 0x3 || mask == 0xC || mask == 0x5 || mask == 0xA) << "triangle " << i / 3;
        }
    }
    // Without this the side check above would also pass for a mesh whose four corners are not
    // joined at all.
    EXPECT_GT(stretching, 0u);
}

TEST(UiCardFrame, GlowFallsOffFromTheCentre) {
    std::vector<uint32_t> px(UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE);
    UiCardGlowPixels(px.data());
    struct Probe {
        uint32_t i, j, grey;
    };
    // a = b = 0 at (16, 16); d = 1 - sqrt(2) * 0.5 at (8, 8): floor(200 * 0.0858) = 17.
    for (const Probe& p : {Probe{16, 16, 200}, Probe{0, 0, 0}, Probe{8, 8, 17}, Probe{16, 0, 0}, Probe{16, 24, 50}}) {
        // Pixels are stored row by row as opaque grey. The probes fit 200 * d * d with d clamped
        // at zero: (16, 24) has d = 0.5 and gives 50. At (0, 0) d is 1 - sqrt(2), and squaring it
        // unclamped would give about 34 instead of 0.
        const uint32_t v = px[p.i * UI_CARD_GLOW_SIZE + p.j];
        EXPECT_EQ(v, 0xFF000000u | p.grey << 16 | p.grey << 8 | p.grey) << p.i << "," << p.j;
    }
}

TEST(UiCardBorder, TwoBandsOfTenVerticesInsideTheCard) {
    const float r[4] = {-0.175f, -0.175f, 0.175f, 0.175f};
    const float w = UI_CARD_BORDER_WIDTH;
    // Both parts have the same positions and differ only in v: part 0 spans 0.5 to 1, part 1 spans
    // 0 to 0.5.
    for (uint32_t part = 0; part < 2; ++part) {
        UiCardBorderVertex v[10];
        UiCardBorderVerticesFor(r, part, v);
        const float outerV = part == 0 ? 0.5f : 0.0f, innerV = part == 0 ? 1.0f : 0.5f;
        // The rectangle is left, bottom, right, top. The ring starts at the top left, goes
        // clockwise and repeats its first corner, so that u can reach 1 there instead of jumping
        // back to 0.
        const float ox[5] = {r[0], r[2], r[2], r[0], r[0]}, oy[5] = {r[3], r[3], r[1], r[1], r[3]};
        for (uint32_t k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(v[k].x, ox[k]);
            EXPECT_FLOAT_EQ(v[k].y, oy[k]);
            EXPECT_FLOAT_EQ(v[k].u, 0.25f * float(k));
            EXPECT_FLOAT_EQ(v[k].v, outerV);
            // The inner ring, vertices 5 to 9, moves each corner towards the centre by the border
            // width. The sign test finds that direction because the card's rectangle straddles the
            // origin.
            EXPECT_FLOAT_EQ(v[5 + k].x, ox[k] + (ox[k] < 0 ? w : -w));
            EXPECT_FLOAT_EQ(v[5 + k].y, oy[k] + (oy[k] < 0 ? w : -w));
            EXPECT_FLOAT_EQ(v[5 + k].u, v[k].u);
            EXPECT_FLOAT_EQ(v[5 + k].v, innerV);
            EXPECT_FLOAT_EQ(v[k].z, -0.015f);
        }
    }
    for (uint16_t i : UiCardBorderIndices) EXPECT_LT(i, 10u);
}

// ---------------------------------------------------------------- the card

class UiCardTest : public pregametest::DialogTest {
protected:
    UiCardTest() : DialogTest("uicard") {}
    // The texture handle is closed as soon as the material exists, which leaves the picture handle
    // as the one this fixture has to close.
    void SetUp() override {
        DialogTest::SetUp();
        HGrTexture t = GrTexCreateSolid(0xFF3060C0u);
        const int32_t op = 0;
        picture = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, 0x380, 0);
        HandleClose(t);
        host = Box("host", root, 0, 0, 400, 300);
    }
    // Runs after the test body, so cards on the body's stack are already destroyed when the
    // picture handle is closed.
    void TearDown() override {
        HandleClose(picture);
        DialogTest::TearDown();
    }
    HGrMaterial picture = nullptr;
    FrameId     host = 0;
    // Left, bottom, right, top in the card's own space, centred on the origin.
    const float rect[4] = {-0.175f, -0.175f, 0.175f, 0.175f};
    const float tex[4] = {0, 0, 1, 1};
};

TEST_F(UiCardTest, SharedFrameModelLivesFromTheFirstCardToTheLast) {
    // Counts are compared with this starting value, so the test does not depend on the counter
    // being zero when it begins.
    const uint32_t before = CUiCard::LiveCount();
    // The cards are on the heap so that the test chooses when each one goes. The older card is
    // deleted first, which leaves the second one alive after the card that came first is gone.
    auto* a = new CUiCard(rect, picture, tex);
    auto* b = new CUiCard(rect, picture, tex);
    EXPECT_EQ(CUiCard::LiveCount(), before + 2);
    // Both frames are clones of one mesh: the same geoset, four slots.
    GrModel* fa = GrModelFromHandle(a->frameModel);
    GrModel* fb = GrModelFromHandle(b->frameModel);
    ASSERT_EQ(fa->parts.count, 1u);
    // Comparing the pointers shows that the geometry is shared, not merely equal. Both model
    // pointers are used only while their cards are alive.
    EXPECT_EQ(fa->parts.data[0]->geoset, fb->parts.data[0]->geoset);
    EXPECT_EQ(fa->parts.data[0]->geoset->slotCount, 4u);
    EXPECT_EQ(fa->parts.data[0]->geoset->vertexCount, UI_CARD_FRAME_VERTEX_COUNT);
    delete a;
    EXPECT_EQ(CUiCard::LiveCount(), before + 1);
    delete b;
    EXPECT_EQ(CUiCard::LiveCount(), before);
    // A new first card builds the mesh again.
    auto* c = new CUiCard(rect, picture, tex);
    EXPECT_EQ(GrModelFromHandle(c->frameModel)->parts.data[0]->geoset->indexCount, UI_CARD_FRAME_INDEX_COUNT);
    delete c;
}

TEST_F(UiCardTest, CaptionBufferHoldsTheEncodedTextThenTheDecodedOne) {
    CUiCard card(rect, picture, tex);
    // Three encoded words and a terminator, which is why the buffer counts 4 whenever no decoded
    // text follows.
    const TextWord encoded[] = {0x10A, 0x22, 0x1, 0};
    card.SetCaption(encoded, true);
    EXPECT_EQ(card.flags & UI_CARD_VERTICAL, uint32_t(UI_CARD_VERTICAL));
    EXPECT_EQ(std::u16string(card.Encoded()), std::u16string(u"\u010A\u0022\u0001"));
    EXPECT_EQ(card.Decoded(), nullptr);
    card.AddDecodedCaption(u"Aria");
    ASSERT_NE(card.Decoded(), nullptr);
    EXPECT_EQ(std::u16string(card.Decoded()), u"Aria");
    EXPECT_EQ(std::u16string(card.Encoded()), std::u16string(u"\u010A\u0022\u0001"));
    // A second decoding replaces the first instead of piling up.
    card.AddDecodedCaption(u"Bo");
    EXPECT_EQ(std::u16string(card.Decoded()), u"Bo");
    // Four encoded words plus "Bo" and its terminator make 7. Had "Aria" and its terminator stayed
    // in the buffer, the count would be 12.
    EXPECT_EQ(card.caption.count, 4u + 3u);
    card.DropDecodedCaption();
    EXPECT_EQ(card.Decoded(), nullptr);
    EXPECT_EQ(card.caption.count, 4u);
    // A new caption drops the decoded one and the vertical flag follows it.
    card.AddDecodedCaption(u"Aria");
    const TextWord other[] = {0x10B, 0};
    card.SetCaption(other, false);
    EXPECT_EQ(card.Decoded(), nullptr);
    EXPECT_EQ(card.flags & UI_CARD_VERTICAL, 0u);
}

TEST_F(UiCardTest, DrawListHoldsGlyphsOnlyOnceLaidOutAndTheBorderOnlyWhenSelected) {
    CUiCard card(rect, picture, tex);
    card.flags |= UI_CARD_ENABLED;
    // Returns the models in drawing order. Selection is passed as an argument, so the border
    // appears here although the card's selected flag is not set.
    auto listed = [&](bool selected) {
        Array<HGrModel> list{8};
        card.AddToDrawList(&list, selected);
        return std::vector<HGrModel>(list.data, list.data + list.count);
    };
    // No decoded caption: picture, border when selected, frame.
    EXPECT_EQ(listed(false), (std::vector<HGrModel>{card.pictureModel, card.frameModel}));
    EXPECT_EQ(listed(true), (std::vector<HGrModel>{card.pictureModel, card.border.model, card.frameModel}));
    // Laid out with a zero pixel size: still nothing.
    card.AddDecodedCaption(u"Aria");
    // A decoded caption alone adds nothing to the list; it takes a layout with a usable pixel size
    // to make glyph models.
    card.LayOutCaption(host, 0.0f, 40.0f);
    EXPECT_EQ(listed(false).size(), 2u);
    card.LayOutCaption(host, 120.0f, 120.0f);
    ASSERT_GT(card.glyphModels.count, 0u);
    const std::vector<HGrModel> full = listed(true);
    // The three others are picture, border and frame. With the picture first, the border next to
    // last and the frame last, the glyphs must lie between picture and border.
    EXPECT_EQ(full.size(), 3u + card.glyphModels.count);
    EXPECT_EQ(full.front(), card.pictureModel);
    EXPECT_EQ(full.back(), card.frameModel);
    EXPECT_EQ(full[full.size() - 2], card.border.model);
}

TEST_F(UiCardTest, CaptionColourFollowsTheEnabledFlag) {
    CUiCard card(rect, picture, tex);
    card.AddDecodedCaption(u"Aria");
    struct Case {
        bool     enabled;
        uint32_t colour;
    };
    // The last case enables the card again, to show that the disabled colour does not stick.
    for (const Case& c : {Case{true, UI_CARD_TEXT_ENABLED}, Case{false, UI_CARD_TEXT_DISABLED},
                          Case{true, UI_CARD_TEXT_ENABLED}}) {
        if (c.enabled) card.flags |= UI_CARD_ENABLED;
        else card.flags &= ~UI_CARD_ENABLED;
        // The colour is read after a new layout, so nothing is claimed about a flag change on its
        // own.
        card.LayOutCaption(host, 120.0f, 120.0f);
        ASSERT_GT(card.glyphModels.count, 0u);
        EXPECT_EQ(card.captionColour, c.colour) << (c.enabled ? "enabled" : "disabled");
    }
}

TEST_F(UiCardTest, FrameCornersMoveOntoTheCardsCornersAndScaleWithTheCard) {
    // A wider card than the frame was drawn for: each corner slot moves
    // by its card corner minus the designed one, all of it scaled.
    const float wide[4] = {-0.3f, -0.175f, 0.3f, 0.175f};
    CUiCard card(wide, picture, tex);
    // The designed corner of slot 0 is (-c, c), so moving it onto the card's corner at (-0.3,
    // 0.175) takes (-0.3 + c, 0.175 - c). The other slots follow with their own signs.
    const float c = UI_CARD_FRAME_CORNER;
    const float expect[4][2] = {{wide[0] + c, wide[3] - c}, {wide[2] - c, wide[3] - c},
                                {wide[0] + c, wide[1] + c}, {wide[2] - c, wide[1] + c}};
    for (float scale : {1.0f, 1.2f}) {
        // Setting the spring's current value directly skips the animation, so Place sees exactly
        // this scale.
        card.scale.current = scale;
        // The push and the pop around Place keep the model stack balanced from one scale to the
        // next, and the identity makes the expected positions independent of what was on the
        // stack.
        GrTransPush(GR_STACK_MODEL);
        GrTransIdentity(GR_STACK_MODEL);
        GrTransTranslate(GR_STACK_MODEL, Vec3{0.5f, 0.25f, 1.0f});  // the card's place on the track
        card.Place(Vec3{1, 1, 1});
        GrTransPop(GR_STACK_MODEL, 1);
        GrModel* frame = GrModelFromHandle(card.frameModel);
        for (uint32_t k = 0; k < 4; ++k) {
            const GrTransMatrix* m = GrModelGetBoneMatrix(frame, k);
            // The scale multiplies the corner's shift but not the card's place on the track, which
            // was put on the stack before Place was called.
            EXPECT_NEAR(m->m[0][3], 0.5f + scale * expect[k][0], 1e-6f) << "slot " << k << ", scale " << scale;
            EXPECT_NEAR(m->m[1][3], 0.25f + scale * expect[k][1], 1e-6f) << "slot " << k << ", scale " << scale;
            EXPECT_NEAR(m->m[2][3], 1.0f, 1e-6f);
            EXPECT_NEAR(m->m[0][0], scale, 1e-6f);
        }
        const GrTransMatrix* pic = GrModelGetBoneMatrix(GrModelFromHandle(card.pictureModel), 0);
        // The picture is centred on the card, so it stays at the track position at either scale
        // and only grows.
        EXPECT_NEAR(pic->m[0][3], 0.5f, 1e-6f);
        EXPECT_NEAR(pic->m[1][1], scale, 1e-6f);
    }
}

TEST_F(UiCardTest, ScaleSpringsTowardItsStateAndTheBorderLightWraps) {
    CUiCard card(rect, picture, tex);
    struct Case {
        uint32_t flags;
        float    target;
    };
    // One card goes through all the states, so each spring starts where the last one settled and
    // is tested both growing and shrinking. When both flags are set, selection wins over the
    // highlight.
    for (const Case& c : {Case{0, 1.0f}, Case{UI_CARD_HIGHLIGHTED, 1.1f}, Case{UI_CARD_SELECTED | UI_CARD_HIGHLIGHTED, 1.2f},
                          Case{UI_CARD_SELECTED, 1.2f}, Case{0, 1.0f}}) {
        card.flags = c.flags;
        // Two seconds of steps leave the spring time to settle within the tolerance.
        for (int k = 0; k < 120; ++k) card.Step(1.0f / 60.0f);
        EXPECT_NEAR(card.scale.current, c.target, 1e-3f) << "flags " << c.flags;
    }
    // 600 steps of 1/60 s move the light 5 times around; it stays in 0..1.
    EXPECT_GE(card.border.offset, 0.0f);
    EXPECT_LT(card.border.offset, 1.0f);
    // The light moves half a turn a second: 0.9 + 0.5 * 0.5 = 1.15, which has to wrap to 0.15.
    // Starting from a set value makes the wrap certain within a single step.
    card.border.offset = 0.9f;
    card.Step(0.5f);
    EXPECT_NEAR(card.border.offset, 0.15f, 1e-5f);
}

}  // namespace
