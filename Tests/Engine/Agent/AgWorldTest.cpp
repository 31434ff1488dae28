/*
 * Checks how agents enter and leave the world, what their listeners are told, and which input is
 * refused. Adding an agent fills a slot in both the server and the client table; removing it hides
 * it from validity queries at once, but the slots are emptied only when events are delivered. The
 * creation callback gives every agent the same listener, which appends each event to a shared list
 * that the tests compare with an expected order. A test can also set a hook to call back into the
 * world from inside a delivery.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"

namespace {

struct Seen {
    uint32_t kind;
    AgentId  a;
    uintptr_t recordA;
    AgentId  b;
    uint32_t value;
    // Lets a test compare the whole event list with a literal one, so order, count and every field
    // are checked together.
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;
// Runs after the event is recorded. It is a plain function pointer, so a lambda assigned to it
// cannot capture anything.
void (*g_hook)(const AgEvent&) = nullptr;

void Listener(const AgEvent& e) {
    // The record is still readable while the removal is delivered.
    if (e.kind == AG_NOTIFY_REMOVED) {
        uint32_t kind;
        uintptr_t record;
        EXPECT_EQ(AgGetAgentData(e.idA, &kind, &record), 1);
        EXPECT_EQ(record, e.recordA);
    }
    g_seen.push_back({e.kind, e.idA, e.recordA, e.idB, e.value});
    if (g_hook) g_hook(e);
}

// Makes a record value that identifies its agent: id 5 with key 1 gives 0x1000 + 80 + 1, so a
// mixed-up id or key shows in the listener's check.
void Create(AgentId id, AgClientKey key, uint32_t, AgListener* listener, uintptr_t* record, float*, uint32_t*) {
    *listener = Listener;
    *record = 0x1000 + id * 16 + key;
}

class AgWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, Create);
        float map[4] = {-5000, -5000, 5000, 5000};
        AgSetMapBounds(map);
        g_seen.clear();
        g_hook = nullptr;
    }
    void TearDown() override {
        // The world is read back from the slot, so it has to be destroyed before the slot is
        // cleared.
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        g_hook = nullptr;
    }
    static AgAddInfo Info(AgentId id, float x = 10, float y = 20) {
        AgAddInfo i{};
        i.id = id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.flags = AGF_SOLID | 0xFF00;  // bits above the server's are dropped
        i.radius = 30;
        i.innerRadius = 10;
        i.facingX = 0;
        i.facingY = 1;
        i.position = PathPoint{x, y, 4, 9};
        return i;
    }
};

TEST_F(AgWorldTest, AddedAgentIsInBothTablesAndItsRemovalIsDeliveredOnce) {
    AgAddAgent(Info(5));
    EXPECT_EQ(AgFind(AG_TABLE_SERVER, 5)->flags, AGF_SOLID | AGF_POSITIONED);
    EXPECT_NE(AgFind(AG_TABLE_CLIENT, 5), AgFind(AG_TABLE_SERVER, 5));
    uint32_t kind;
    uintptr_t record;
    ASSERT_EQ(AgGetAgentData(5, &kind, &record), 1);
    EXPECT_EQ(kind, AG_CLIENT_CHARACTER);
    EXPECT_EQ(record, 0x1000u + 5 * 16 + 1);
    PathPoint p = AgGetAgentPosition(5);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(p.plane, 4u);
    // The trapezoid was given as 9 but reads back as 0, while the plane is kept.
    EXPECT_EQ(p.trapezoid, 0u);
    float fx, fy;
    AgGetAgentFacing(5, &fx, &fy);
    EXPECT_EQ(fy, 1.0f);

    AgDeliverEvents();
    AgRemoveAgent(5);
    EXPECT_EQ(AgIsAgentValid(5), 0);  // dead to queries at once
    AgRemoveAgent(5);                 // a second removal is skipped
    AgDeliverEvents();
    EXPECT_EQ(g_seen, (std::vector<Seen>{{AG_NOTIFY_ADDED, 5, record, 0, 0},
                                         {AG_NOTIFY_REMOVED, 5, record, 0, 0}}));
    EXPECT_EQ(AgFind(AG_TABLE_SERVER, 5), nullptr);
    EXPECT_EQ(AgFind(AG_TABLE_CLIENT, 5), nullptr);
    EXPECT_EQ(AgGetAgentData(5, &kind, &record), 0);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(record, 0u);
    AgAddAgent(Info(5));  // the id is free again after deletion
    EXPECT_EQ(AgIsAgentValid(5), 1);
}

TEST_F(AgWorldTest, ValidityAnswersAbsenceWithoutAsserting) {
    AgAddAgent(Info(3));
    AgAddAgent(Info(6));
    AgDeliverEvents();
    AgRemoveAgent(6);
    struct Case { AgentId id; int valid; };
    const Case cases[] = {{0, 0}, {3, 1}, {4, 0} /* empty slot */, {6, 0} /* removed */, {7, 0}, {100000, 0}};
    for (const Case& c : cases) EXPECT_EQ(AgIsAgentValid(c.id), c.valid) << c.id;
}

// Events a listener raises wait for the next round of the same flush; events
// of an agent already marked removed are dropped.
TEST_F(AgWorldTest, ListenerEventsGoToTheNextRoundAndRemovedAgentsStaySilent) {
    // The sums below are kind * 10 + id. Round one delivers the three ADDED events as 1, 2, 3;
    // agent 3 still gets its own because it was queued before the removal. Round two delivers what
    // the hook raised: 13 is the removal of agent 3 and 52 the arrival of agent 2. The arrival
    // queued for agent 3 after its removal would have been 53.
    for (AgentId id : {1u, 2u, 3u}) AgAddAgent(Info(id));
    g_hook = [](const AgEvent& e) {
        if (e.kind == AG_NOTIFY_ADDED && e.idA == 1) {
            AgRemoveAgent(3);  // its ADDED is still queued in this round
            AgQueueEvent(AG_NOTIFY_ARRIVED, AgFind(AG_TABLE_CLIENT, 3), nullptr, 9);  // dropped
            AgQueueEvent(AG_NOTIFY_ARRIVED, AgFind(AG_TABLE_CLIENT, 2), AgFind(AG_TABLE_CLIENT, 1), 8);
        }
    };
    AgDeliverEvents();
    std::vector<uint32_t> order;
    for (const Seen& s : g_seen) order.push_back(s.kind * 10 + s.a);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 13, 52}));
    EXPECT_EQ(g_seen.back().b, 1u);
    EXPECT_EQ(g_seen.back().value, 8u);
    EXPECT_EQ(AgFind(AG_TABLE_SERVER, 3), nullptr);
}

TEST_F(AgWorldTest, RemoveAllGoesFromTheHighestIdDown) {
    for (AgentId id : {4u, 9u, 2u}) AgAddAgent(Info(id));
    // With 1 the call delivers events itself: first the ADDED events still waiting, in the order
    // of adding (4, 9, 2), then the removals by falling id (19, 14, 12).
    AgRemoveAllAgents(1);
    std::vector<uint32_t> order;
    for (const Seen& s : g_seen) order.push_back(s.kind * 10 + s.a);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 9, 2, 19, 14, 12}));
    for (AgentId id : {4u, 9u, 2u}) EXPECT_EQ(AgFind(AG_TABLE_CLIENT, id), nullptr);
    EXPECT_EQ(AgWorldGet()->removalNesting, 0u);

    // Without the advance the removals wait for the next delivery.
    AgAddAgent(Info(7));
    AgDeliverEvents();
    // Drops the ADDED event of agent 7, so the list can show that the removal call alone delivers
    // nothing.
    g_seen.clear();
    AgRemoveAllAgents(0);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_NE(AgFind(AG_TABLE_SERVER, 7), nullptr);
    AgDeliverEvents();
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(AgFind(AG_TABLE_SERVER, 7), nullptr);
}

// What the server sends is checked before an agent is made of it.
TEST_F(AgWorldTest, AddFieldsFromTheServerAreCheckedFirst) {
    // Occupies id 8 for the duplicate case; the other cases use free or invalid ids, because the
    // check only reports and adds nothing.
    AgAddAgent(Info(8));
    const float nan = std::nanf("");
    struct Case { const char* what; AgAddInfo info; const char* reason; };
    std::vector<Case> cases = {
        {"good", Info(9), nullptr},
        {"unpositioned", Info(9, AG_INF, AG_INF), nullptr},
        {"id 0", Info(0), "agent id 0"},
        {"huge id", Info(AG_MAX_AGENT_ID + 1), "agent id above the table bound"},
        {"duplicate", Info(8), "agent id already in use"},
        {"outside", Info(9, 6100, 0), "position outside the world bounds"},
        {"nan x", Info(9, nan, 0), "position not finite"},
        {"half set", Info(9, 0, AG_INF), "position half set"},
    };
    Case kind{"kind", Info(9), "client kind not registered"};
    kind.info.kind = 2;
    cases.push_back(kind);
    Case kind9{"kind 9", Info(9), "client kind not registered"};
    kind9.info.kind = 9;
    cases.push_back(kind9);
    Case radius{"radius", Info(9), "radius not a finite size"};
    radius.info.radius = nan;
    cases.push_back(radius);
    Case inner{"inner", Info(9), "radius not a finite size"};
    // Info sets a radius of 30, so an inner radius of 40 is finite but larger than the outer one,
    // and gets the same reason as a NaN radius.
    inner.info.innerRadius = 40;
    cases.push_back(inner);
    Case facing{"facing", Info(9), "facing not finite"};
    facing.info.facingX = -AG_INF;
    cases.push_back(facing);
    for (const Case& c : cases) {
        const char* r = AgCheckAddInfo(c.info);
        // A null reason means accepted. It is turned into "ok" because a std::string must not be
        // built from a null pointer.
        EXPECT_EQ(std::string(r ? r : "ok"), std::string(c.reason ? c.reason : "ok")) << c.what;
    }
    // 6024 is inside: the map is widened by 1024.
    EXPECT_EQ(AgCheckAddInfo(Info(9, 6024, -6024)), nullptr);
}

TEST_F(AgWorldTest, UnpositionedAgentHasNoPlaceAndNothingScheduled) {
    // Both coordinates at AG_INF mean no position. Only one of them at AG_INF is refused as half
    // set in the test above.
    AgAddAgent(Info(4, AG_INF, AG_INF));
    AgAgent* a = AgFind(AG_TABLE_CLIENT, 4);
    EXPECT_EQ(a->flags & AGF_POSITIONED, 0u);
    EXPECT_EQ(a->Queue(), nullptr);
    EXPECT_EQ(AgIsAgentValid(4), 1);
}

TEST_F(AgWorldTest, OwnInconsistenciesAreFatal) {
    AgAddAgent(Info(2));
    // AgAddAgent dies on the duplicate id that AgCheckAddInfo merely reports, so data from outside
    // has to pass the check first. Each death statement runs in a child process, which leaves the
    // world of this test unchanged for the next line.
    EXPECT_DEATH(AgAddAgent(Info(2)), "");
    EXPECT_DEATH(AgGetAgentPosition(3), "");
    EXPECT_DEATH(AgRegisterClient(9, Create), "");
    EXPECT_DEATH(AgRegisterClient(0, Create), "");
    AgAddInfo noKind = Info(3);
    noKind.kind = 5;
    EXPECT_DEATH(AgAddAgent(noKind), "");
    EXPECT_DEATH(AgGetAgentPosition(AgFind(AG_TABLE_CLIENT, 3) ? 3 : 4), "");
}

}  // namespace
