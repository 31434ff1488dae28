// Gadgets through the client: a gadget agent arrives with the server's agent
// message (client kind 2, its key the gadget kind), the gadget client asks
// the views for its gadget view, which stands closed where its agent is and
// answers the gadget queries; the agent's leaving takes the view away. A
// kind the gadget client does not know is refused with a logged line and
// the session goes on.
#include <gtest/gtest.h>

#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Engine/AgentView/AvVisibility.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/GadgetView.h"

namespace {

class AvGadgetSession : public CharCliStores {
protected:
    grtest::TestDevice device;
    void SetUp() override {
        CharCliStores::SetUp();
        AvInit();
        GdCliPlaceholderSetKind(0, GdCliKindDef{0, 0x2, 100, 0});    // a chest: can be targeted
        GdCliPlaceholderSetKind(2, GdCliKindDef{0, 0x1, 150, 0});    // a siege device: cannot
    }
    void TearDown() override {
        AvShutdown();
        CharCliStores::TearDown();
    }
    void Frame(float seconds) {
        AvUpdate(seconds);
        AgDeliverEvents();
    }
    // The server's agent message for a gadget of a kind at (x, y).
    void AddGadgetAgent(AgentId id, uint32_t kind, float x, float y) {
        R r(33);
        r.U(id).U(kind).U(AG_CLIENT_GADGET).U(AGF_SOLID).F(x).F(y).U(0).F(1).F(0).U(0).F(0).F(1).F(30).U(0).F(10)
            .U(0).U(0).U(0).U(0).F(0).F(0);
        r.F(kInf).F(kInf).U(0).U(0).F(kInf).F(kInf).U(0);
        Send(r);
    }
    static size_t Logged(const std::string& part) {
        return size_t(std::count_if(g_log.begin(), g_log.end(),
                                    [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

TEST_F(AvGadgetSession, AGadgetAgentStandsAsItsKindsGadgetUntilItLeaves) {
    struct Case {
        AgentId  agent;
        uint32_t kind, flags;
        uint32_t matches;  // a query for gadgets
    } cases[] = {{40, 0, 0x2, 1}, {41, 2, 0x1, 0}};
    for (const Case& c : cases) {
        AddGadgetAgent(c.agent, c.kind, 200.0f + float(c.agent), -50);
        Frame(0.02f);
        auto* g = dynamic_cast<GadgetView*>(AvGadgetViewGet(c.agent));
        ASSERT_NE(g, nullptr) << c.agent;
        EXPECT_EQ(g->kind, c.kind);
        EXPECT_EQ(g->kindFlags, c.flags);
        EXPECT_EQ(AvGadgetGetKindFlags(c.agent), c.flags);
        EXPECT_FALSE(g->flags & GVF_OPENED);
        EXPECT_EQ(AvGetAgentViewType(c.agent), uint32_t(AV_TYPE_GADGET));
        EXPECT_EQ(uint32_t(AvAgentMatches(c.agent, AV_TYPE_GADGET)), c.matches) << c.agent;
        EXPECT_FLOAT_EQ(g->position.x, 200.0f + float(c.agent));
        EXPECT_FLOAT_EQ(g->position.y, -50.0f);
    }
    // Opening and closing reach the view the client made.
    AvGadgetOpen(40, 0);
    EXPECT_TRUE(AvGadgetViewGet(40)->flags & GVF_OPENED);
    AvGadgetClose(40, 0);
    EXPECT_FALSE(AvGadgetViewGet(40)->flags & GVF_OPENED);

    Send(R(34).U(40));  // the chest's agent leaves
    Frame(0.02f);
    EXPECT_EQ(AvViewGet(40), nullptr);
    EXPECT_NE(AvGadgetViewGet(41), nullptr);
    EXPECT_EQ(Logged("Agent views"), 0u);
}

TEST_F(AvGadgetSession, AGadgetOfAnUnknownKindIsRefusedAndTheSessionGoesOn) {
    AddGadgetAgent(50, 9, 100, 100);  // no kind 9
    Frame(0.02f);
    EXPECT_EQ(AvViewGet(50), nullptr);
    EXPECT_EQ(Logged("gadget view for agent 50 refused: no gadget kind 9"), 1u);
    EXPECT_TRUE(AgIsAgentValid(50));

    AddGadgetAgent(51, 0, 150, 100);
    Frame(0.02f);
    EXPECT_NE(AvGadgetViewGet(51), nullptr);
    Send(R(34).U(50));  // the refused gadget's agent leaves: nothing to take away
    Send(R(34).U(51));
    Frame(0.02f);
    EXPECT_EQ(AvViewGet(51), nullptr);
    EXPECT_FALSE(AgIsAgentValid(50));
}

}  // namespace
