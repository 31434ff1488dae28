// A manager with plain views placed by hand (position, radius, height, a
// match answer and a penalty), marked as seen in the last draw, for the
// selection, picking and cycling tests. Error log lines are kept.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace avscene {

inline std::vector<std::string> g_errors;
inline void ErrorSink(int32_t level, const char16_t* text) {
    if (level < LOG_LEVEL_ERROR) return;
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    g_errors.push_back(s);
}
inline size_t ErrorsWith(const std::string& part) {
    size_t n = 0;
    for (const std::string& e : g_errors) n += e.find(part) != std::string::npos;
    return n;
}

class SceneView : public AgentView {
public:
    SceneView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int      Animate(int, float, void*) override { return 0; }
    uint32_t Match(uint32_t query, float* penalty) override {
        *penalty = penalty_;
        return matches_ ? (query & type) : 0;
    }
    void GetMarker(uint32_t selected, AvMarkerInfo* out) override {
        *out = {selected ? 0xFF00FF00u : 0x6000FF00u, markerKind};
    }
    float    penalty_ = 0;
    bool     matches_ = true;
    uint32_t markerKind = 1;
};

class SceneFixture : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    SceneFixture() : AgWorldFixture(-20000, -20000, 20000, 20000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        AvInit();
        g_errors.clear();
        LogAddSink(ErrorSink);
        // Every view counts as seen in the last draw.
        AvGetManager()->drawStamp = kStamp;
    }
    void TearDown() override {
        LogRemoveSink(ErrorSink);
        AvShutdown();
        AgWorldFixture::TearDown();
    }
    static constexpr uint32_t kStamp = 0x51;

    static SceneView* Make(uint32_t id, float x, float y, float z = 0, float radius = 20, float height = 80,
                           uint32_t type = AV_TYPE_CHAR) {
        AgAddInfo i{};
        i.id = id;
        i.key = 1;
        i.kind = AG_CLIENT_CHARACTER;
        i.radius = 30;
        i.innerRadius = 10;
        i.facingX = 1;
        i.baseSpeed = 200;
        i.position = PathPoint{x, y, 0, 0};
        if (!AgIsAgentValid(id)) AgAddAgent(i);  // a view made again keeps its agent
        auto* v = new SceneView(id, type);
        v->position = {x, y, z};
        v->extents[1][0] = radius;
        v->extents[1][1] = height;
        AvViewRegister(v);
        v->partitionEntry.stampA = kStamp;
        return v;
    }
};

}  // namespace avscene
