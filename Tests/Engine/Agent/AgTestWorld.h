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
