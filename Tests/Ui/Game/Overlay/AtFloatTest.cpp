// Floating texts, numbers and model texts: the key curves and their sets,
// the glyphs and materials of a number, the scale of a model float, the
// fade of a floating text; and through the game view's notifications: a
// float rises and destroys itself when its travel is done, two floats over
// one agent spread sideways by turns, a number runs out its curve set, and
// the agent's removal takes every float with it; a number with its skill's
// icon beside it holds an icon cell while it lives.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Controls/UiIcon.h"
#include "Ui/Game/Overlay/AtFloat.h"

namespace {

using namespace attest;

TEST(AtCurve, CurvesHoldTheirEndsAndPassThroughTheirKeys) {
    const AtCurveSet& s1 = AtCurveSetGet(1);
    const AtCurveSet& s2 = AtCurveSetGet(2);
    const struct {
        const char*    what;
        const AtCurve& curve;
        float          t, value;
    } cases[] = {
        {"linear, half way", s2.size, 0.1093455f, (0.432134f + 0.757401f) / 2},
        {"linear, after the last key", s2.size, 1.0f, 0.757401f},
        {"before the first key", s2.size, -1.0f, 0.432134f},
        {"one key", s2.height, 0.7f, 22.102146f},
        {"smooth, on a key", s1.size, 0.07879f, 1.230104f},
        {"smooth, on the last key", s1.size, 0.248886f, 0.88414f},
        // Catmull-Rom between keys 1 and 2 of set 1's size, u = 0.5, with
        // the last key standing for its missing neighbour:
        // p1 + 0.5 (0.5 (p2 - p0) + 0.5 (p0 - 2.5 p1 + 2 p2 - 0.5 p3 + 0.5 * 0.5 (3 p1 - p0 - 3 p2 + p3)))
        {"smooth, half way", s1.size, (0.07879f + 0.248886f) / 2,
         1.230104f + 0.5f * (0.5f * (0.88414f - 0.757401f) +
                             0.5f * (0.757401f - 2.5f * 1.230104f + 2 * 0.88414f - 0.5f * 0.88414f +
                                     0.5f * 0.5f * (3 * 1.230104f - 0.757401f - 3 * 0.88414f + 0.88414f)))},
    };
    for (const auto& c : cases) EXPECT_NEAR(AtCurveEval(c.curve, c.t), c.value, 1e-6) << c.what;
}

TEST(AtCurve, EverySetLastsOneAndAQuarterSecondsAndAnIndexOf3IsRefused) {
    AtModelInit();
    for (uint32_t i = 0; i < AT_CURVE_SETS; ++i) EXPECT_FLOAT_EQ(AtCurveSetGet(i).duration, 1.25f) << i;
    frtest::LogCapture log;
    EXPECT_TRUE(AtCurveSetCheck(2, "test"));
    EXPECT_FALSE(AtCurveSetCheck(3, "test"));
    EXPECT_FALSE(AtCurveSetCheck(0xFFFFFFFFu, "test"));
    EXPECT_TRUE(log.Has("curve set 3 does not exist"));
}

TEST(AtModelNumber, TheGlyphsAreTheSignAndAtMostTheFiveLowestDigits) {
    const struct {
        int32_t               number;
        std::vector<uint32_t> cells;
    } cases[] = {
        {0, {0}},           {-7, {10, 7}},          {7, {11, 7}},         {10, {11, 1, 0}},
        {-9999, {10, 9, 9, 9, 9}}, {12345, {11, 1, 2, 3, 4, 5}}, {1234567, {11, 3, 4, 5, 6, 7}},
        {-100000, {10, 0, 0, 0, 0, 0}}, {INT32_MIN, {10, 8, 3, 6, 4, 8}},
    };
    for (const auto& c : cases) {
        uint32_t cells[6];
        const uint32_t n = AtModelNumberGlyphs(c.number, cells);
        EXPECT_EQ(std::vector<uint32_t>(cells, cells + n), c.cells) << c.number;
    }
}

TEST(AtModelNumber, TheMaterialFollowsKindSignAndTheSourcesStanding) {
    const struct {
        int32_t  kind, number;
        bool     hostile;
        uint32_t material;  // A..E
    } cases[] = {{0, 5, false, 0}, {0, 5, true, 0}, {0, 0, false, 3}, {0, -5, true, 4},
                 {2, 5, false, 1}, {1, -5, true, 2}, {7, 5, false, 2}, {-1, 5, false, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(AtModelNumberMaterialIndex(c.kind, c.number, c.hostile), c.material) << c.kind << " " << c.number;
}

TEST(AtModelFloat, TheScaleFollowsThePreferenceAndTheDistanceAndNeverDropsBelowAHalf) {
    const struct {
        float    textScale;
        uint32_t pref;
        float    distance;  // negative: no valid agent
        float    scale;
    } cases[] = {{1, 100, 1000, 1.5f},  {1, 100, 2000, 1.05f}, {1, 100, 5000, 0.5f},
                 {2, 100, 1000, 0.75f}, {0.5f, 0, -1, 0.7f},   {1, 0, 0, 0.77f}};
    for (const auto& c : cases)
        EXPECT_NEAR(AtModelScale(c.textScale, c.pref, c.distance < 0 ? -1 : c.distance * c.distance), c.scale, 1e-5)
            << c.textScale << " " << c.pref << " " << c.distance;
}

TEST(AtFloat, AFloatFadesInAndOutOverItsTravel) {
    const struct {
        uint32_t kind;
        float    offsetY;
        uint8_t  alpha;
    } cases[] = {{0, -15, 0},  {0, -14, 102}, {0, 0, 255},   {0, 10, 255},
                 {0, 25, 102}, {1, -2.5f, 255}, {1, -10, 102}, {1, 25, 204}, {1, 35, 0}};
    for (const auto& c : cases) EXPECT_EQ(AtFloatFade(c.kind, c.offsetY), c.alpha) << c.kind << " " << c.offsetY;
}

class AtFloatView : public OverlayFixture {
protected:
    FrameId FloatFrame(uint32_t agent) const { return FrameGetChild(view, GM_VIEW_OVERLAY_FLOAT + agent); }
    // One per-frame step of the float on the frame (as message 60 runs it).
    static void Step(FrameId f, float seconds) { static_cast<AtFloat*>(AtBaseFromFrame(f))->Tick(seconds); }
};

// A fast float rises 40 units a second from -15 and is gone on the first
// step after it has risen past 50 units; it starts hidden.
TEST_F(AtFloatView, AFloatingTextRisesAndDestroysItselfWhenItsTravelIsDone) {
    Agent(5, {0, 0, 40}, 20);
    Identity();
    const AtFloatRecord rec{5, 0, TextEncodeId(1), 0xFFFF0000u, 0, 1};
    FrameBroadcast(AT_MSG_FLOAT_TEXT, reinterpret_cast<uintptr_t>(&rec), 0);
    const FrameId f = FloatFrame(5);
    ASSERT_NE(f, 0u);
    auto* o = static_cast<AtFloat*>(AtBaseFromFrame(f));
    EXPECT_EQ(o->floatKind, 0u);
    EXPECT_FLOAT_EQ(o->offset.y, -15);
    EXPECT_FALSE(FrameIsShown(f));
    EXPECT_EQ(AtFloatListCount(), 1u);
    for (int i = 0; i < 31; ++i) {
        Identity();
        Step(f, 0.04f);
    }
    ASSERT_TRUE(FrameIsValid(f));
    EXPECT_EQ(o->colour >> 24, AtFloatFade(0, o->offset.y));
    Step(f, 0.04f);
    EXPECT_FALSE(FrameIsValid(f));
    EXPECT_EQ(AtFloatListCount(), 0u);
}

// Floats with the same rectangle over one agent: each new one moves
// sideways by its width plus 4, to one side and then the other by turns
// (the side changes on every spread, so the third goes the other way).
TEST_F(AtFloatView, FloatsOverOneAgentSpreadSidewaysByTurns) {
    Agent(5, {0, 0, 40}, 20);
    const AtFloatRecord rec{5, 0, TextEncodeId(1), 0xFFFFFFFFu, 0, 1};
    for (int i = 0; i < 3; ++i) {
        Identity();
        FrameBroadcast(AT_MSG_FLOAT_TEXT, reinterpret_cast<uintptr_t>(&rec), 0);
    }
    ASSERT_EQ(AtFloatListCount(), 3u);
    AtFloat* first = AtFloatListFirst();
    AtFloat* second = AtFloatListNext(first);
    AtFloat* third = AtFloatListNext(second);
    const float width = first->rect.right - first->rect.left;
    ASSERT_GT(width, 0);
    const float a = second->offset.x - first->offset.x, b = third->offset.x - first->offset.x;
    EXPECT_FLOAT_EQ(std::fabs(a), width + 4);
    EXPECT_FLOAT_EQ(std::fabs(b), width + 4);
    EXPECT_LT(a * b, 0);  // the other side
    EXPECT_FALSE(AtRectOverlap(first->rect, second->rect));
    EXPECT_FALSE(AtRectOverlap(first->rect, third->rect));
    EXPECT_FALSE(AtRectOverlap(second->rect, third->rect));
    const uint32_t agent = 5;
    FrameBroadcast(0x1000000Eu, agent, 0);  // the agent's floats go
    EXPECT_EQ(FloatFrame(5), 0u);
    EXPECT_EQ(AtFloatListCount(), 0u);
}

// A number of 0 or below runs curve set 1 and one above 0 set 0; either is
// destroyed on the first step past 1.25 s.
TEST_F(AtFloatView, ANumberRunsItsCurveSetAndEndsAfterIt) {
    Agent(5, {0, 0, 40}, 20);
    const struct {
        int32_t  number;
        uint32_t set;
    } cases[] = {{0, 1}, {-7, 1}, {250, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Identity();
        const AtNumberRecord rec{5, 0, nullptr, 0, 0, 0, 0, 0, 0, c.number};
        FrameBroadcast(AT_MSG_FLOAT_NUMBER, reinterpret_cast<uintptr_t>(&rec), 0);
        const FrameId f = FloatFrame(5);
        ASSERT_NE(f, 0u);
        auto* o = static_cast<AtModelFloat*>(AtBaseFromFrame(f));
        EXPECT_EQ(o->curveSet, c.set);
        EXPECT_NE(o->model, nullptr);
        uint32_t cells[6];
        EXPECT_FLOAT_EQ(o->modelSize.width, 16.0f * float(AtModelNumberGlyphs(c.number, cells)));
        for (int i = 0; i < 25; ++i) {
            Identity();
            Step(f, 0.05f);
        }
        ASSERT_TRUE(FrameIsValid(f));
        Identity();
        Step(f, 0.01f);
        EXPECT_FALSE(FrameIsValid(f));
    }
}

// A part's quads as {x0, y0, x1, y1, u0, v0, u1, v1} bounds of its vertices.
std::vector<float> PartBounds(HandleRecord* m, uint32_t part) {
    GrModel* gm = GrModelFromHandle(m);
    if (part >= gm->parts.count) return {};
    uint32_t gid = 0, vid = 0;
    GrGeosetGetIds(gm->parts.data[part]->geoset, &gid, &vid);
    uint32_t count = 0;
    const uint8_t* bytes = nullptr;
    Fvf fvf = 0;
    DdiGeosetGetVertices(vid, &count, &bytes, &fvf);
    struct V {
        float x, y, z, u, v;
    };
    std::vector<float> b{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f};
    for (uint32_t i = 0; i < count; ++i) {
        V v{};
        std::memcpy(&v, bytes + i * sizeof(V), sizeof(V));
        b[0] = std::min(b[0], v.x), b[1] = std::min(b[1], v.y), b[2] = std::max(b[2], v.x), b[3] = std::max(b[3], v.y);
        b[4] = std::min(b[4], v.u), b[5] = std::min(b[5], v.v), b[6] = std::max(b[6], v.u), b[7] = std::max(b[7], v.v);
    }
    return b;
}

// Icon mode 1 with a skill draws the skill's icon in a 32 x 32 quad 10 units
// right of the digits, in a cell of the icon list taken for the number's
// life; without a skill, or in the other modes, the number has its digits
// only. The game view has no icon atlas (that is the creation screen's):
// the icon is drawn without its frame.
TEST_F(AtFloatView, IconModeOneDrawsTheSkillsIconBesideTheNumber) {
    ASSERT_EQ(UiIconGetAtlas(), nullptr);
    Agent(5, {0, 0, 40}, 20);
    const struct {
        const char* what;
        uint32_t    icon, mode;
        int32_t     number;
        uint32_t    parts;
    } cases[] = {
        {"mode 1 with a skill", 401, 1, 250, 2},
        {"a negative number", 401, 1, -7, 2},
        {"mode 1 without a skill", 0, 1, 250, 1},
        {"mode 0", 401, 0, 250, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Identity();
        const AtNumberRecord rec{5, 0, nullptr, 0, 0, 0, c.icon, c.mode, 0, c.number};
        FrameBroadcast(AT_MSG_FLOAT_NUMBER, reinterpret_cast<uintptr_t>(&rec), 0);
        const FrameId f = FloatFrame(5);
        ASSERT_NE(f, 0u);
        auto* o = static_cast<AtModelNumber*>(AtBaseFromFrame(f));
        ASSERT_NE(o->model, nullptr);
        EXPECT_EQ(GrModelFromHandle(o->model)->parts.count, c.parts);
        uint32_t cells[6];
        const float digits = 16.0f * float(AtModelNumberGlyphs(c.number, cells));
        EXPECT_FLOAT_EQ(o->modelSize.width, digits + (c.parts == 2 ? 42.0f : 0.0f));
        EXPECT_EQ(o->iconCell >= 0, c.parts == 2);
        if (c.parts == 2) {
            EXPECT_TRUE(UiIconCache(UiIconCacheKind::Skills).Holds(c.icon)) << "the skill's icon was drawn";
            const std::vector<float> b = PartBounds(o->model, 1);
            const float x = -digits / 2 + digits + 10;
            EXPECT_FLOAT_EQ(b[0], x);
            EXPECT_FLOAT_EQ(b[2], x + 32);
            EXPECT_FLOAT_EQ(b[1], 0);
            EXPECT_FLOAT_EQ(b[3], 32);
            EXPECT_GT(b[6], b[4]) << "the cell's texture window";
            EXPECT_GT(b[7], b[5]);
            const std::vector<float> d = PartBounds(o->model, 0);
            EXPECT_LE(d[2], x - 10 + 16) << "the digits end before the gap (their quads overlap by half)";
        }
        FrameBroadcast(0x1000000Eu, 5, 0);  // the agent's floats go
        ASSERT_EQ(FloatFrame(5), 0u);
    }
}

// A number holds its icon cell while it lives and gives it back when it
// goes: two live numbers use two cells, and a later one reuses a freed one.
TEST_F(AtFloatView, ANumbersIconCellIsHeldWhileItLives) {
    Agent(5, {0, 0, 40}, 20);
    Agent(6, {10, 0, 40}, 20);
    Identity();
    const AtNumberRecord a{5, 0, nullptr, 0, 0, 0, 401, 1, 0, 12}, b{6, 0, nullptr, 0, 0, 0, 402, 1, 0, 12};
    FrameBroadcast(AT_MSG_FLOAT_NUMBER, reinterpret_cast<uintptr_t>(&a), 0);
    FrameBroadcast(AT_MSG_FLOAT_NUMBER, reinterpret_cast<uintptr_t>(&b), 0);
    const int32_t first = static_cast<AtModelNumber*>(AtBaseFromFrame(FloatFrame(5)))->iconCell;
    const int32_t second = static_cast<AtModelNumber*>(AtBaseFromFrame(FloatFrame(6)))->iconCell;
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    FrameBroadcast(0x1000000Eu, 5, 0);
    FrameBroadcast(AT_MSG_FLOAT_NUMBER, reinterpret_cast<uintptr_t>(&a), 0);
    EXPECT_EQ(static_cast<AtModelNumber*>(AtBaseFromFrame(FloatFrame(5)))->iconCell, first);
}

}  // namespace
