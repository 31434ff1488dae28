// Gadget views: the visible form of a gadget agent of the world (a chest, a
// door, a lever, a siege device, a shrine). The gadget client creates and
// destroys them through the operations below and has them open, close and
// launch, colours them for a team and fires projectiles from them. A gadget
// also holds back the items that come out of it until its open animation
// reaches its moment.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"
#include "Engine/AgentView/AgentView.h"

struct PathPoint;

// Bits of the base flags word a gadget view uses.
enum : uint32_t {
    GVF_OPENED = 0x8000,
    GVF_CLEARED_AT_START = 0x10000,
    GVF_DISABLED = 0x20000,
};

// Its action records' kinds and its view triggers' kinds.
enum : uint32_t {
    GV_ACT_LAUNCH = 11,
    GV_ACT_IMPACT = 12,
    GV_EVENT_OPEN = 0,
    GV_EVENT_ARRIVAL = 14,
    GV_EVENT_LAUNCH = 15,
};

// Sequence name keys of the gadget models.
enum : uint32_t {
    GV_SEQ_OPEN = 0x35E6AE29,
    GV_SEQ_CLOSED = 0x36F05E31,
    GV_SEQ_LAUNCH = 0x6EBF21C4,
};

// The attach point projectiles leave a gadget from.
constexpr uint32_t GV_POINT_LAUNCH = 0x884E;

class GadgetView : public AgentView {
public:
    GadgetView(uint32_t agentId, uint32_t kind);

    void     GetMarker(uint32_t selected, AvMarkerInfo* out) override;
    void     GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) override;
    void     Refresh() override;
    int      Animate(int culled, float elapsed, void* drawList) override;
    uint32_t Match(uint32_t query, float* penalty) override;
    void     HandleEvent(IAgentView::CTrigger* trigger) override;

    List     actions;  // IAgentView::ActionChar through viewLink
    uint32_t kind = 0;
    uint32_t kindFlags = 0;
    List     triggers;  // IAgentView::CTrigger through ownerLink

protected:
    ~GadgetView() override;
};

// The facade of the gadget client. The server's messages name the agents
// and the kinds, colours and teams, so what does not fit (a second view for
// an agent, an unknown kind, colour index or team key, an agent without a
// gadget view) is refused with a logged line.
void     AvGadgetCreate(uint32_t agent, uint32_t kind);
void     AvGadgetDestroy(uint32_t agent);
// Flag 0x8: play without blending in; 0x2 (open) or 0x4 (close): play once.
void     AvGadgetOpen(uint32_t agent, uint32_t flags);
void     AvGadgetClose(uint32_t agent, uint32_t flags);
void     AvGadgetLaunch(uint32_t agent);
void     AvGadgetQueueLaunch(uint32_t agent, const PathPoint& target, float flightTime, uint32_t effectId,
                             uint32_t word);
void     AvGadgetQueueImpact(uint32_t agent, uint32_t missileId, uint32_t soundClass);
// Colour index 1..7 of the team tints; 0 untinted.
void     AvGadgetSetColour(uint32_t agent, uint32_t colourIndex);
void     AvGadgetSetTeam(uint32_t agent, uint32_t teamKey);
void     AvGadgetSetDisabled(uint32_t agent, int on);
uint32_t AvGadgetGetKindFlags(uint32_t agent);

// The items waiting for a gadget's open moment: {item agent, gadget agent}.
void     GadgetViewHoldItem(uint32_t itemAgent, uint32_t gadgetAgent);
uint32_t GadgetViewHeldItems();
// Frees the list (at the views' shutdown).
void     AvGadgetReleasesShutdown();
// Binds the gadget client's view calls to these operations while the views
// run (1), or unbinds them (0).
void     GadgetViewInstallHooks(int on);
