// An agent of a kind no client of a test makes views for, standing at a
// point, with a view that matches only the query word it is given: the
// agents whose kind a radar or a map asks its views about.
#pragma once
#include <cstdint>

#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Tests/Engine/Agent/AgTestWorld.h"

namespace avtest {

class KindView : public AgentView {
public:
    KindView(uint32_t id, uint32_t bits) : AgentView(id, 512), bits(bits) {}
    int      Animate(int, float, void*) override { return 1; }
    uint32_t Match(uint32_t query, float*) override { return query == bits ? 1 : 0; }
    uint32_t bits;
};

inline void AddKindAgent(uint32_t id, float x, float y, uint32_t query) {
    AgRegisterClient(AG_CLIENT_CINEMATIC, agtest::RecordingClient);
    AgAddInfo i{};
    i.id = id;
    i.key = 1;
    i.kind = AG_CLIENT_CINEMATIC;
    i.radius = 30;
    i.facingX = 1;
    i.position = PathPoint{x, y, 0, 0};
    AgAddAgent(i);
    AvViewRegister(new KindView(id, query));
}

}  // namespace avtest
