// A session of the views against a live character client on a recording
// graphics device: 500 characters arrive from the server's messages, walk,
// get timed events, half of them leave, and the views shut down.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Engine/AgentView/AvVisibility.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"

namespace {

// The test's own triggers are of a kind the character views do not use
// themselves (they keep timed events of their own beside them).
constexpr uint32_t kTestKind = 11;
std::set<uint32_t> g_delivered;
std::set<uint32_t> g_deliveredWithoutView;
uint32_t g_testDeliveries = 0;
void Deliver(uint32_t agent, IAgentView::CTrigger* trigger) {
    AgentView* v = AvViewGet(agent);
    if (trigger->type != kTestKind) {
        if (v) v->HandleEvent(trigger);
        return;
    }
    ++g_testDeliveries;
    if (!v) {
        g_deliveredWithoutView.insert(agent);
        return;
    }
    g_delivered.insert(agent);
    v->HandleEvent(trigger);
}

// The middle of the box a graphics model of the scene covers, from its
// vertices.
Vec3 CentreOf(HandleRecord* graphics) {
    const GrGeoset* g = GrModelFromHandle(graphics)->parts[0]->geoset;
    const auto* v = reinterpret_cast<const GrBuildVertex*>(g->vertexData->bytes);
    Vec3 lo{v[0].x, v[0].y, v[0].z}, hi = lo;
    for (uint32_t i = 1; i < g->vertexCount; ++i) {
        lo = {std::min(lo.x, v[i].x), std::min(lo.y, v[i].y), std::min(lo.z, v[i].z)};
        hi = {std::max(hi.x, v[i].x), std::max(hi.y, v[i].y), std::max(hi.z, v[i].z)};
    }
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
}

class AvSession : public CharCliStores {
protected:
    grtest::TestDevice device;
    void SetUp() override {
        CharCliStores::SetUp();
        AvInit();
        AvTriggerSetAgentDelivery(Deliver);
        g_delivered.clear();
        g_deliveredWithoutView.clear();
        g_testDeliveries = 0;
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        AvShutdown();
        CharCliStores::TearDown();
    }
    void Frame(float seconds) {
        AvUpdate(seconds);
        AgDeliverEvents();
        avtest::SeeFromCamera();
        ArrayTruncate(&scene, 0);
        AvDraw(&scene, &first, seconds, &count);
    }
    Array<HandleRecord*> scene;
    uint32_t first = 0, count = 0;
};

constexpr AgentId kFirst = 100;
constexpr uint32_t kCount = 500;

TEST_F(AvSession, FiveHundredCharactersComeWalkGetEventsAndHalfOfThemLeave) {
    // A 25 x 20 grid of characters, 400 units apart, around the camera.
    for (uint32_t i = 0; i < kCount; ++i)
        AddAgent(kFirst + i, CHARCLI_NPC_ID_BASE + 1, -5000.0f + float(i % 25) * 400.0f,
                 -4000.0f + float(i / 25) * 400.0f);
    AgDeliverEvents();
    AvSetCamera({-6000, 0, -800}, {0, 0, 0});
    for (uint32_t i = 0; i < kCount; ++i) {
        auto* v = dynamic_cast<CharView*>(AvCharViewGet(kFirst + i));
        ASSERT_NE(v, nullptr) << kFirst + i;
        ASSERT_NE(v->model, nullptr);  // the placeholder body
    }

    // They walk 300 units along +y; the views follow their agents.
    for (uint32_t i = 0; i < kCount; ++i) {
        const PathPoint p = AgGetAgentPosition(kFirst + i);
        AgMoveAgent(kFirst + i, PathPoint{p.x, p.y + 300.0f, 0, 0}, 1.0f, 0, 0);
    }
    for (int f = 0; f < 40; ++f) Frame(0.05f);
    uint32_t moved = 0;
    for (uint32_t i = 0; i < kCount; ++i) {
        const AgentView* v = AvViewGet(kFirst + i);
        const PathPoint p = AgGetAgentPosition(kFirst + i);
        EXPECT_FLOAT_EQ(v->position.x, p.x);
        EXPECT_FLOAT_EQ(v->position.y, p.y);
        if (p.y > -4000.0f + float(i / 25) * 400.0f + 1.0f) ++moved;
    }
    EXPECT_EQ(moved, kCount);

    // The scene holds the bodies of the characters in sight, each standing
    // at its character's place, and none of the rest.
    uint32_t visible = 0, drawn = 0;
    for (uint32_t i = 0; i < kCount; ++i) {
        const AgentView* v = AvViewGet(kFirst + i);
        if (AvViewWasVisible(v)) {
            ++visible;
            ASSERT_EQ(v->drawCount, 1u);
            const Vec3 c = CentreOf(scene.data[first + v->drawFirst]);
            EXPECT_NEAR(c.x, v->position.x, 0.01f) << kFirst + i;
            EXPECT_NEAR(c.y, v->position.y, 0.01f) << kFirst + i;
        } else {
            EXPECT_EQ(v->drawCount, 0u);
        }
        drawn += v->drawCount;
    }
    EXPECT_GT(visible, 0u);
    EXPECT_LT(visible, kCount);  // the ones behind and beyond the range are culled
    EXPECT_EQ(count, drawn);

    // A timed event for every character; then the even ones leave.
    const uint32_t pendingBefore = AvTriggerPending();
    for (uint32_t i = 0; i < kCount; ++i)
        AvTriggerAddForAgent(kTestKind, kFirst + i, 0.5f + 0.001f * float(i), i, 0);
    EXPECT_EQ(AvTriggerPending(), pendingBefore + kCount);
    for (uint32_t i = 0; i < kCount; i += 2) AgRemoveAgent(kFirst + i);
    AgDeliverEvents();
    for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(AvViewGet(kFirst + i) != nullptr, i % 2 == 1) << kFirst + i;
    for (int f = 0; f < 100 && g_testDeliveries < kCount; ++f) Frame(0.05f);
    EXPECT_EQ(g_testDeliveries, kCount);
    EXPECT_EQ(g_delivered.size(), kCount / 2);
    for (uint32_t a : g_delivered) EXPECT_EQ((a - kFirst) % 2, 1u) << a;
    EXPECT_EQ(g_deliveredWithoutView.size(), kCount / 2);  // dropped at the door
    drawn = 0;
    for (uint32_t i = 1; i < kCount; i += 2) drawn += AvViewGet(kFirst + i)->drawCount;
    EXPECT_EQ(count, drawn);
}

}  // namespace
