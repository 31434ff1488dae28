// The overlay base over the game view: the projection of an agent (edges
// of the view count as on screen, behind the eye hides, coming back shows
// again in the same pass), the rectangle kept inside the view horizontally
// only, the anchors by flag, and the mouse: clicks and hovers only for a
// clickable overlay of a valid agent, and the hit band of a name line.
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Overlay/AtAvoid.h"

namespace {

using namespace attest;

uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }

class AtBaseTest : public OverlayFixture {
protected:
    AtBase* Overlay(uint32_t agent) {
        auto* o = new AtAvoid;  // deleted by the overlays' shut-down with the view
        o->agent = agent;
        AtBaseAttach(FrameCreate(view, 0, GM_VIEW_OVERLAY_NAME + agent, Plain, 0, nullptr), o);
        return o;
    }
};

// An anchor at world (x, y, z) lands at normalised (x / z, y / z): the
// default anchor is 2 below the position's z (the vertical axis points
// down), the head anchors lift it by the height plus 12 or three quarters
// of it plus 12.
TEST_F(AtBaseTest, AnAgentOnTheEdgeOfTheViewIsOnScreenAndOneBehindTheEyeIsNot) {
    const struct {
        const char* what;
        Vec3        at;
        float       height;
        uint32_t    flags;
        bool        onScreen;
        FramePoint  normalised;
    } cases[] = {
        {"the centre", {0, 0, -1}, 0, 0, true, {0, 0}},
        {"the right and lower edges exactly", {1, -1, -1}, 0, 0, true, {1, -1}},
        {"the left and upper edges exactly", {-1, 1, -1}, 0, 0, true, {-1, 1}},
        {"just past the right edge", {1.01f, 0, -1}, 0, 0, false, {}},
        {"behind the eye", {0, 0, -5}, 0, 0, false, {}},
        {"above the head", {2, 1, 34}, 20, AT_FLAG_ABOVE_HEAD, true, {1, 0.5f}},
        {"the upper body", {1, 0, 20}, 8, AT_FLAG_UPPER_BODY, true, {0.5f, 0}},
    };
    uint32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Agent(id, c.at, c.height);
        AtBase* o = Overlay(id++);
        o->flags = c.flags;
        Identity();
        EXPECT_EQ(AtBaseProject(o), c.onScreen);
        EXPECT_EQ((o->flags & AT_FLAG_HIDDEN) == 0, c.onScreen);
        EXPECT_EQ(FrameIsEnabled(o->frame), c.onScreen);
        if (!c.onScreen) continue;
        const FrameSize s = ViewSize();
        EXPECT_FLOAT_EQ(o->projected.x, (c.normalised.x + 1) / 2 * s.width);
        EXPECT_FLOAT_EQ(o->projected.y, (c.normalised.y + 1) / 2 * s.height);
    }
}

// Behind the camera the overlay hides and leaves the pass; back in view it
// shows again at its new place in the same pass. An agent that is gone
// hides its overlay but does not destroy it.
TEST_F(AtBaseTest, AnOverlayHidesBehindTheCameraAndReappearsInTheSamePass) {
    AgentView* v = Agent(5, {0, 0, -5});
    AtBase* o = Overlay(5);
    Identity();
    AtAvoidUpdate();
    EXPECT_TRUE(o->flags & AT_FLAG_HIDDEN);
    EXPECT_EQ(AtAvoidSortedFirst(), nullptr);
    v->position = {0.5f, 0, -1};
    AtAvoidUpdate();
    EXPECT_FALSE(o->flags & AT_FLAG_HIDDEN);
    EXPECT_TRUE(FrameIsEnabled(o->frame));
    EXPECT_EQ(AtAvoidSortedFirst(), o);
    FramePlacement at;
    FrameGetPlacement(o->frame, &at);
    EXPECT_FLOAT_EQ(at.left, o->rect.left);
    EXPECT_FLOAT_EQ(o->projected.x, 0.75f * ViewSize().width);
    AgRemoveAgent(5);
    AtAvoidUpdate();
    EXPECT_TRUE(o->flags & AT_FLAG_HIDDEN);
    EXPECT_EQ(AtBaseFromFrame(o->frame), o);
}

// Pushed left so that the right edge is at width - 1, right so that the
// left edge is at 1; never clamped vertically. The offset moves the
// rectangle before the clamp.
TEST_F(AtBaseTest, TheRectangleStaysInsideTheViewHorizontallyOnly) {
    Agent(5, {0, 0, -1});
    AtBase* o = Overlay(5);
    const float w = ViewSize().width, h = ViewSize().height;
    const struct {
        const char* what;
        FramePoint  projected, offset;
        AtRect      rect;
    } cases[] = {
        {"inside", {100, 50}, {0, 0}, {80, 40, 120, 60}},
        {"near the right edge", {w - 5, 50}, {0, 0}, {w - 41, 40, w - 1, 60}},
        {"near the left edge", {5, 50}, {0, 0}, {1, 40, 41, 60}},
        {"above the top: no vertical clamp", {100, h + 30}, {0, 0}, {80, h + 20, 120, h + 40}},
        {"below the bottom", {100, -30}, {0, -15}, {80, -55, 120, -35}},
        {"the offset pushes it over the edge", {w - 30, 50}, {20, 0}, {w - 41, 40, w - 1, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        o->projected = c.projected;
        o->offset = c.offset;
        AtBaseSetRect(o, 40, 20);
        EXPECT_FLOAT_EQ(o->rect.left, c.rect.left);
        EXPECT_FLOAT_EQ(o->rect.lower, c.rect.lower);
        EXPECT_FLOAT_EQ(o->rect.right, c.rect.right);
        EXPECT_FLOAT_EQ(o->rect.upper, c.rect.upper);
        EXPECT_FLOAT_EQ(o->pos.x, c.rect.left);
        EXPECT_FLOAT_EQ(o->pos.y, c.rect.lower);
    }
}

// A left press of a clickable overlay asks the view to click its agent
// (kind 3 for a repeated click); hovering tells the view which agent is
// under the pointer. Not clickable, another button, or an agent that is
// gone: nothing.
TEST_F(AtBaseTest, ClicksAndHoversReachTheViewOnlyForAClickableOverlayOfAValidAgent) {
    FrameUnregisterBroadcast(view, 0x100000B0u);  // the listener hears them; the view would act on them
    Agent(5, {0, 0, -1});
    AtBase* o = Overlay(5);
    const struct {
        const char* what;
        uint32_t    flags, button, held, repeat;
        std::vector<uint32_t> click;  // empty: none
    } cases[] = {
        {"a click", AT_FLAG_CLICKABLE, FRAME_BUTTON_LEFT, 1, 0, {2, 5}},
        {"a repeated click", AT_FLAG_CLICKABLE, FRAME_BUTTON_LEFT, 1, 1, {3, 5}},
        {"the right button", AT_FLAG_CLICKABLE, FRAME_BUTTON_RIGHT, 4, 0, {}},
        {"no button held", AT_FLAG_CLICKABLE, FRAME_BUTTON_LEFT, 0, 0, {}},
        {"not clickable", 0, FRAME_BUTTON_LEFT, 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_heard.clear();
        o->flags = c.flags;
        const FrameMouseRecord m{c.button, c.repeat, 0, 0, 1, c.held, 0};
        AtBaseClick(o, &m);
        AtBaseHover(o, true);
        AtBaseHover(o, false);
        std::vector<Heard> want;
        if (!c.click.empty()) want.push_back({0x100000B0u, c.click});
        if (c.flags & AT_FLAG_CLICKABLE) {
            want.push_back({AT_MSG_AGENT_HOVER, {5}});
            want.push_back({AT_MSG_AGENT_HOVER, {0}});
        }
        ASSERT_EQ(g_heard.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(g_heard[i].msg, want[i].msg);
            EXPECT_EQ(g_heard[i].words, want[i].words);
        }
    }
    g_heard.clear();
    o->flags = AT_FLAG_CLICKABLE;
    AgRemoveAgent(5);
    const FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 0, 0, 1, 1, 0};
    AtBaseClick(o, &m);
    AtBaseHover(o, true);
    EXPECT_TRUE(g_heard.empty());
}

// Without a shown second line a clickable overlay hits everywhere; with
// one only the band of the first line does (its measure plus 10).
TEST_F(AtBaseTest, AClickableNameWithADescriptionReactsOnlyOverTheNameLine) {
    Agent(5, {0, 0, -1});
    AtBase* o = Overlay(5);
    const FrameId line = FrameCreate(o->frame, 0, 0, Plain, 0, nullptr);
    FrameSetMinSize(line, {60, 20});
    const FrameSize m = FrameMeasure(line, {0, 0});
    uint32_t answer = 0;
    auto hit = [&](float x, float y) {
        const FrameHitRecord r{x, y, 200, 100, &answer};
        return AtBaseHitTest(o, &r);
    };
    EXPECT_EQ(hit(1, 1), 0u);  // not clickable
    o->flags |= AT_FLAG_CLICKABLE;
    EXPECT_EQ(hit(1, 1), 1u);  // no second line
    const FrameId desc = FrameCreate(o->frame, 0, 1, Plain, 0, nullptr);
    EXPECT_EQ(hit(1, 1), 0u);
    EXPECT_EQ(hit(m.width + 9, 100 - (m.height + 9)), 1u);
    EXPECT_EQ(hit(m.width + 10, 99), 0u);
    EXPECT_EQ(hit(5, 100 - (m.height + 10)), 0u);
    FrameEnable(desc, false);
    EXPECT_EQ(hit(1, 1), 1u);
}

}  // namespace
