// The facade's queries about any view, by agent id.
#include <gtest/gtest.h>

#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

// A minimal view for the fixture: Animate ignores its arguments and returns a constant, so the
// tests depend only on the fields that Add fills in.
class PlainView : public AgentView {
public:
    PlainView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 1; }
};

class AvFacadeTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    AvFacadeTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    // The agent world comes up before the views and goes down after them, so the views never run
    // without it.
    void SetUp() override {
        AgWorldFixture::SetUp();
        AvInit();
    }
    void TearDown() override {
        AvShutdown();
        AgWorldFixture::TearDown();
    }
    // Creates the agent first, then its view, with x and y derived from the id so a test can work
    // out what to expect: id 7 stands at (7, 14, -3). The view is allocated here and not deleted
    // by the fixture.
    static AgentView* Add(uint32_t id, uint32_t type) {
        agtest::AddCharacterAgent(id, float(id), 2.0f * float(id));
        auto* v = new PlainView(id, type);
        v->position = {float(id), 2.0f * float(id), -3.0f};
        v->facingDir = {0.6f, 0.8f};
        v->extents[1][1] = 70.0f;
        AvViewRegister(v);
        return v;
    }
};

TEST_F(AvFacadeTest, TypesMatchesAndValidityByAgent) {
    Add(3, AV_TYPE_CHAR);
    Add(4, AV_TYPE_GADGET);
    Add(5, AV_TYPE_ITEM);
    struct {
        uint32_t agent, type;
        int      matchesChar, valid;
    } cases[] = {{3, 219, 1, 1}, {4, 512, 0, 1}, {5, 1024, 0, 1}, {6, 0, 0, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(AvGetAgentViewType(c.agent), c.type) << c.agent;
        EXPECT_EQ(AvAgentMatches(c.agent, AV_TYPE_CHAR), c.matchesChar) << c.agent;
        EXPECT_EQ(AvIsAgentValid(c.agent), c.valid) << c.agent;
    }
    // A view whose agent the world has already removed is not valid.
    AgRemoveAgent(4);
    EXPECT_EQ(AvIsAgentValid(4), 0);
    // The view outlives its agent here, so its type is still answered; a registered view alone
    // does not make an agent valid.
    EXPECT_EQ(AvGetAgentViewType(4), 512u);
}

TEST_F(AvFacadeTest, PlacesAndSettingsOfAView) {
    Add(7, AV_TYPE_CHAR);
    Vec3 p;
    AvGetAgentPosition(7, &p);
    EXPECT_FLOAT_EQ(p.y, 14.0f);
    EXPECT_FLOAT_EQ(p.z, -3.0f);
    float facing[2];
    AvGetAgentFacingDir(7, facing);
    EXPECT_FLOAT_EQ(facing[1], 0.8f);
    // The height comes back as the 70 that Add stored in extents[1][1].
    EXPECT_FLOAT_EQ(AvGetAgentHeight(7), 70.0f);
    AvSetAgentAlpha(7, 40);
    EXPECT_EQ(AvViewGet(7)->maxAlpha, 40);
    EXPECT_EQ(AvPrefsGetShadowDetail(nullptr), AvShadowGetQuality());
}

TEST_F(AvFacadeTest, APlaceAskedOfAnAgentWithoutAViewIsAFault) {
    // The threadsafe style runs each death statement in a freshly started test process, which
    // repeats the fixture's setup.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Vec3 p;
    EXPECT_DEATH(AvGetAgentPosition(99, &p), "");
    EXPECT_DEATH(AvGetAgentHeight(99), "");
}

}  // namespace
