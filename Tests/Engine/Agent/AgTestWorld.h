// A fresh agent world for each test: character agents whose client records
// every event it is told (g_events), inside the map bounds the fixture names.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Tests/Engine/Agent/AgOpenPlane.h"

namespace agtest {

inline std::vector<AgEvent> g_events;

inline void RecordEvent(const AgEvent& e) { g_events.push_back(e); }

inline void RecordingClient(AgentId, AgClientKey, uint32_t, AgListener* listener, uintptr_t* record, float*,
                            uint32_t*) {
    *listener = RecordEvent;
    *record = 1;
}

// A character agent of the recording client (radius 30, inner radius 10,
// speed 200, facing +x) standing at (x, y) on plane 0.
inline void AddCharacterAgent(AgentId id, float x, float y) {
    AgAddInfo i{};
    i.id = id;
    i.key = 1;
    i.kind = AG_CLIENT_CHARACTER;
    i.radius = 30;
    i.innerRadius = 10;
    i.facingX = 1;
    i.baseSpeed = 200;
    i.position = PathPoint{x, y, 0, 0};
    AgAddAgent(i);
}

class AgWorldFixture : public ::testing::Test {
protected:
    AgWorldFixture(float minX, float minY, float maxX, float maxY) : bounds_{minX, minY, maxX, maxY} {}
    void SetUp() override {
        InstallOpenPlaneMap();
        PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());
        AgRegisterClient(AG_CLIENT_CHARACTER, RecordingClient);
        AgSetMapBounds(bounds_);
        g_events.clear();
    }
    void TearDown() override {
        AgRemoveAllAgents(1);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        MapInstall(nullptr);
    }

private:
    float bounds_[4];
};

}  // namespace agtest
