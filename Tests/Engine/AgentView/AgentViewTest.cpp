/*
 * Checks the base behaviour of a view: construction from an agent, turning, fading, altitude on
 * the ground, scale, the label rule and ray hits. Views over a real agent take position and facing
 * from the test world, while those built with id 0 need no agent. Camera, mode flags and hide
 * counter sit in the shared view manager, which is reset around each test, and the ground is flat
 * at -20 unless a test replaces it. Turning and fading are compared with tables of model cases,
 * the rest with values worked out by hand. Up is -z, so a higher point has a smaller z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Map/Map.h"
#include "Tests/Support/GroundFixture.h"
#include "Tests/Support/LogLines.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "ViewModelFixture.h"

namespace {

// Animate runs nothing but the fade, so a test can step the fade alone by calling it.
class TestView : public AgentView {
public:
    using AgentView::AgentView;
    int Animate(int, float, void*) override {
        AgentViewUpdateFade(this);
        return 1;
    }
};

// Views are destroyed through Delete(1), not a plain delete. A ViewPtr local to a test body ends
// before TearDown, so the view goes while the world and the manager still exist.
struct ViewDeleter {
    void operator()(AgentView* v) const { v->Delete(1); }
};
using ViewPtr = std::unique_ptr<AgentView, ViewDeleter>;

HModel MakeModel(const char* text) { return ModelCreateFromDescription(text, uint32_t(std::strlen(text))); }

class AgentViewTest : public agtest::AgWorldFixture {
protected:
    AgentViewTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        AvManagerReset();
        TestSetFlatGround(-20.0f);
    }
    void TearDown() override {
        // The manager is emptied before the world beneath it is destroyed, the reverse of SetUp.
        AvManagerReset();
        AgWorldFixture::TearDown();
    }
    static void Add(AgentId id, float x, float y, uint32_t plane, float fx, float fy) {
        AgAddInfo i{};
        i.id = id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 30;
        i.innerRadius = 10;
        i.facingX = fx;
        i.facingY = fy;
        i.position = PathPoint{x, y, plane, 0};
        AgAddAgent(i);
    }
};

TEST_F(AgentViewTest, ConstructionReadsTheAgent) {
    Add(5, 100, 200, 0, 0, 0);
    Add(6, 0, 0, 0, 0, -1);
    ViewPtr a(new TestView(5, AV_TYPE_CHAR));
    EXPECT_EQ(a->position.x, 100.0f);
    EXPECT_EQ(a->facingDir.x, 1.0f);  // no direction: along +x
    EXPECT_EQ(a->facingAngle, 0.0f);
    EXPECT_EQ(a->flags, 0u);
    // The suppression flag is already set when construction ends, so the counter has to be below 0
    // before the second view is built.
    AvGetManager()->hideDepth = -1;  // built while hidden: interface suppressed
    ViewPtr b(new TestView(6, AV_TYPE_GADGET));
    EXPECT_EQ(b->flags, uint32_t(AVF_UI_SUPPRESSED));
    // The agent faces (0, -1), and atan2(-1, 0) is -pi/2.
    EXPECT_FLOAT_EQ(b->facingAngle, -1.5707964f);
    EXPECT_EQ(b->up.z, -1.0f);
    EXPECT_EQ(b->groundNormal.z, -1.0f);
    // Starts at 1 so that the 0 written by Match can be told from an untouched value.
    float penalty = 1;
    EXPECT_EQ(b->Match(0xFFFF, &penalty), uint32_t(AV_TYPE_GADGET));
    EXPECT_EQ(penalty, 0.0f);
    AvGetManager()->hideDepth = 0;
}

// Against the stepped numpy model of Tools/Refs/Engine/AgentView/av-view-model.
TEST_F(AgentViewTest, TurnStepMatchesTheModel) {
    auto cases = avtest::ViewModelCases("turn");
    // Without this a missing or short table would let the loop pass while checking little or
    // nothing.
    ASSERT_GE(cases.size(), 300u);
    ViewPtr v(new TestView(0, AV_TYPE_CHAR));
    for (const auto& c : cases) {
        // The columns are start angle, target angle, time step, number of steps and expected final
        // angle.
        float a0 = float(c[0]), ta = float(c[1]), dt = float(c[2]);
        int steps = int(c[3]);
        v->facingAngle = a0;
        // Angle and direction describe the same facing, so both are set; otherwise the step would
        // start from a contradictory state.
        v->facingDir = {std::cos(a0), std::sin(a0)};
        Vec2 target{std::cos(ta), std::sin(ta)};
        for (int k = 0; k < steps; ++k) v->FacingStep(target, dt);
        float diff = v->facingAngle - float(c[4]);
        // Angles that differ by a full turn are equal. For example 3.1415 against -3.1416 gives
        // 6.2831, which wraps to about -0.0001 and passes.
        if (diff > 3.14159265f) diff -= 6.2831853f;
        if (diff < -3.14159265f) diff += 6.2831853f;
        ASSERT_NEAR(diff, 0.0f, 2e-4f) << a0 << " -> " << ta << " dt " << dt << " steps " << steps;
    }
}

TEST_F(AgentViewTest, TurnStepRatesFlagsAndSnap) {
    ViewPtr v(new TestView(0, AV_TYPE_CHAR));
    // A half turn starts at 20 rad/s.
    EXPECT_EQ(v->FacingStep({-1, 0.0001f}, 0.01f), 1);
    // 20 rad/s for 0.01 s is 0.2 rad. The small positive y of the target puts it just under half a
    // turn, which makes the positive direction the shorter one.
    EXPECT_NEAR(v->facingAngle, 0.2f, 1e-4f);
    EXPECT_TRUE(v->flags & AVF_TURN_POSITIVE);
    // Below one degree: snaps at once, and the negative flag joins.
    v->facingAngle = 0;
    v->facingDir = {1, 0};
    // 0.01 rad is about 0.57 degrees, so the facing lands exactly on the target's angle.
    EXPECT_EQ(v->FacingStep({std::cos(-0.01f), std::sin(-0.01f)}, 0.001f), 1);
    EXPECT_EQ(v->facingAngle, std::atan2(std::sin(-0.01f), std::cos(-0.01f)));
    EXPECT_TRUE(v->flags & AVF_TURN_NEGATIVE);
    // Facing the target: both flags go, nothing turns.
    EXPECT_EQ(v->FacingStep(v->facingDir, 0.1f), 0);
    EXPECT_EQ(v->flags & (AVF_TURN_POSITIVE | AVF_TURN_NEGATIVE), 0u);
}

TEST_F(AgentViewTest, FadeMatchesTheModelAndHidesOnce) {
    for (const auto& c : avtest::ViewModelCases("fade"))
        ASSERT_EQ(AgentViewFadeAlpha(float(c[0]), uint32_t(c[1])), uint32_t(c[2])) << c[0] << " " << c[1];
    EXPECT_EQ(AgentViewFadeAlpha(4750.0f, 255), 255u);
    // The fade is linear from full at 4750 to nothing at 5000, so 4875 lies half way: 255 * 125 /
    // 250 = 127.5.
    EXPECT_NEAR(AgentViewFadeAlpha(4875.0f, 255), 127.5, 0.5);

    Add(5, 0, 0, 0, 1, 0);
    ViewPtr v(new TestView(5, AV_TYPE_CHAR));
    HModel m = MakeModel("bounds 1 20 100 0\n");
    AgentViewSetModel(v.get(), m);
    // The view holds its own reference, so the test can give up its handle here and still use
    // v->model.
    ModelClose(m);
    AvGetManager()->cameraPosition = {6000, 0, 0};
    v->Animate(0, 0.016f, nullptr);
    EXPECT_EQ(v->alpha, 0u);
    EXPECT_EQ(ModelGetOpacity(v->model), 0u);
    // A marker value: if the second Animate wrote the opacity again, 99 would turn back into 0.
    ModelSetOpacity(v->model, 99);  // opacity 0 is not applied again
    v->Animate(0, 0.016f, nullptr);
    EXPECT_EQ(ModelGetOpacity(v->model), 99u);
    // During a cinematic a view without the exemption fades to full opacity.
    AgentViewSetMaxAlpha(v.get(), 100);
    AvGetManager()->cameraPosition = {0, 0, 0};
    AvGetManager()->modeFlags = AV_MODE_CINEMATIC;
    v->Animate(0, 0.016f, nullptr);
    EXPECT_EQ(v->alpha, 255u);
    // With the exemption the maximum alpha of 100 applies again even though the cinematic mode is
    // still on.
    v->flags |= AVF_FADE_EXEMPT;
    v->Animate(0, 0.016f, nullptr);
    EXPECT_EQ(v->alpha, 100u);
}

TEST_F(AgentViewTest, GroundQueryRunsOnlyWhenThePointChanges) {
    Add(5, 10, 20, 0, 1, 0);
    ViewPtr v(new TestView(5, AV_TYPE_CHAR));
    HModel m = MakeModel("bounds 1 40 100 10\n");
    // Ground rising toward -x: the lowest z of the disc lies a radius away
    // from the point, so the query's radius (a quarter of 40) shows.
    TestSetGround([](float x, float) { return -20.0f + 0.1f * (x - 10.0f); });
    AgentViewSetModel(v.get(), m);
    ModelClose(m);
    // The query radius is 40 / 4 = 10, so the disc reaches x = 0, where the ground is -20 + 0.1 *
    // (0 - 10) = -21. The view stands 1 above that, at -22. A query of the point alone would give
    // -21.
    EXPECT_NEAR(v->position.z, -22.0f, 1e-3f);
    // The height is the difference of the last two bounds values, 100 - 10.
    EXPECT_EQ(v->Height(), 90.0f);
    // The ground changes but the point does not: nothing asks again.
    TestSetFlatGround(-50.0f);
    for (int i = 0; i < 3; ++i) v->Update(0.016f);
    Vec3 pos, fwd, up;
    ModelGetPlacement(v->model, &pos, &fwd, &up);
    EXPECT_NEAR(pos.z, -22.0f, 1e-3f);
}

TEST_F(AgentViewTest, FailedGroundQueryOnAPlaneIsRetriedEveryFrame) {
    // The open map has no plane 4: the path layer logs each query of it
    // once, which counts them.
    Add(5, 10, 20, 4, 1, 0);
    MapObject* map = MapGetInstalled();
    Terrain* ground = map->terrain;
    map->terrain = nullptr;  // no surface answers
    ViewPtr v(new TestView(5, AV_TYPE_CHAR));
    // Counting starts after construction, so only queries made by the updates are included.
    const LogLines lines;
    for (int i = 0; i < 3; ++i) v->Update(0.016f);
    // One query per update: a failure leaves the point marked as unanswered instead of remembered.
    EXPECT_EQ(lines.Count("PathGetProp: Map=4 "), 3);
    EXPECT_TRUE(v->flags & AVF_GROUND_FAILED);
    EXPECT_EQ(v->position.z, 0.0f);  // the old altitude stays
    map->terrain = ground;
    v->Update(0.016f);
    EXPECT_FALSE(v->flags & AVF_GROUND_FAILED);
    EXPECT_EQ(v->position.z, -21.0f);
    for (int i = 0; i < 3; ++i) v->Update(0.016f);
    // Only the update that succeeded added a line; the three after it found the point unchanged
    // and asked nothing.
    EXPECT_EQ(lines.Count("PathGetProp: Map=4 "), 4);
}

TEST_F(AgentViewTest, ScaleZeroIsOneAndExtentsFollowTheScale) {
    ViewPtr v(new TestView(0, AV_TYPE_ITEM));
    HModel m = MakeModel("bounds 0 2 3 1\nbounds 1 20 100 0\nbounds 2 5 5 5\n");
    AgentViewSetModel(v.get(), m);
    AgentViewSetScale(v.get(), 2.0f, 1);
    // Radius comes from the second bounds line, 20 * 2, and the extent below from the first one, 2
    // * 2.
    EXPECT_EQ(v->Radius(), 40.0f);
    EXPECT_EQ(v->extents[0][1], 4.0f);
    EXPECT_EQ(ModelGetScale(m), 2.0f);
    AgentViewSetScale(v.get(), 0.0f, 1);
    EXPECT_EQ(v->scale, 1.0f);
    EXPECT_EQ(v->Radius(), 20.0f);
    EXPECT_EQ(ModelGetScale(m), 1.0f);
    // Detaching keeps the model alive until the manager's release.
    AgentViewDetachModel(v.get());
    EXPECT_EQ(v->model, nullptr);
    // One reference is the test's own, the other is held until the manager releases its models.
    EXPECT_EQ(ModelRefCount(m), 2u);
    AvReleaseModels();
    EXPECT_EQ(ModelRefCount(m), 1u);
    ModelClose(m);
}

// Each of the five main flags shows the label by itself, and only AVF_UI_SUPPRESSED stops it. The
// near label needs both near flags and is also stopped by AVF_LABEL_SUPPRESSED, which leaves the
// main flags alone.
TEST(AgentViewLabel, RuleOverTheFlags) {
    struct Case { uint32_t flags; int shown; } cases[] = {
        {0, 0},
        {AVF_HOVER_LIST, 1}, {AVF_HOVERED, 1}, {AVF_SELECTED, 1}, {AVF_SECONDARY, 1}, {AVF_SHOW_QUERY, 1},
        {AVF_SELECTED | AVF_UI_SUPPRESSED, 0},
        {AVF_NEAR_FOCUS, 0}, {AVF_NEAR_SHOW_QUERY, 0}, {AVF_NEAR_FOCUS | AVF_NEAR_SHOW_QUERY, 1},
        {AVF_NEAR_FOCUS | AVF_NEAR_SHOW_QUERY | AVF_LABEL_SUPPRESSED, 0},
        {AVF_HOVERED | AVF_LABEL_SUPPRESSED, 1},
        {AVF_NEAR_FOCUS | AVF_NEAR_SHOW_QUERY | AVF_UI_SUPPRESSED, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AgentViewLabelRule(c.flags), c.shown) << std::hex << c.flags;
}

TEST_F(AgentViewTest, IntersectAndRayTestUseTheBodyColumn) {
    Add(5, 0, 0, 0, 1, 0);
    ViewPtr v(new TestView(5, AV_TYPE_CHAR));
    HModel m = MakeModel("bounds 1 10 100 0\n");
    AgentViewSetModel(v.get(), m);
    ModelClose(m);
    // Feet at z = -21, head at -121 (up is -z).
    float t = 1000;
    EXPECT_EQ(v->Intersect({-100, 0, -50}, {1, 0, 0}, &t), 1);
    // The ray starts at x = -100 and meets the column of radius 10 at x = -10.
    EXPECT_FLOAT_EQ(t, 90.0f);
    // The hit above changed t, so it is set back before the next ray.
    t = 1000;
    EXPECT_EQ(v->Intersect({-100, 0, -150}, {1, 0, 0}, &t), 0);  // above the head
    EXPECT_EQ(AgentViewRayTest(v.get(), {-100, 15, -50}, {1, 0, 0}, 1000, 0.0f), 0);
    EXPECT_EQ(AgentViewRayTest(v.get(), {-100, 15, -50}, {1, 0, 0}, 1000, 0.1f), 1);  // widened by 10
    EXPECT_EQ(AgentViewRayTest(v.get(), {-100, 0, -50}, {1, 0, 0}, 50, 0.0f), 0);    // stops short
    // The start is about 4.2 from the axis, inside the radius of 10, so the ray enters through the
    // head.
    EXPECT_EQ(AgentViewRayTest(v.get(), {3, 3, -500}, {0, 0, 1}, 1000, 0.0f), 1);   // straight down
    // The same ray as the first hit now misses, because a fully faded view cannot be picked.
    v->alpha = 0;
    t = 1000;
    EXPECT_EQ(v->Intersect({-100, 0, -50}, {1, 0, 0}, &t), 0);
}

}  // namespace
