// The selection: the agent the player chose (target), the agent proposed
// automatically (candidate) and the agent under the mouse (hover), shown on
// the views by their flags and ground markers, and announced to the UI by
// the broadcast UiMsgAgentView. Targets, candidates and hovers arrive
// from the server and from windows: an id without a view is refused with a
// log line and changes nothing.
#pragma once
#include <cstdint>

struct HandleRecord;
using HMapOverlay = HandleRecord*;
class AgentView;
struct PathPoint;

enum : uint32_t {
    UiMsgAgentView = 0x10000020,  // wparam: six words {shown, changed, candidate, changed, target, changed}
};

void AvSelectInit();
void AvSelectShutdown();
void AvSelectSet(uint32_t target, uint32_t candidate);
void AvSetTargetAgent(uint32_t agent);
uint32_t AvGetTargetAgent();
uint32_t AvGetTargetOrCandidate();
uint32_t AvSelectGetCandidate();
uint32_t AvSelectGetHover();
void AvSelectSetHover(uint32_t agent);
void AvSelectSetFacingMode(int on);
void AvSelectSetNearestMode(int on);
void AvSelectUpdate(float elapsed);
void AvSelectSuspend(int on);
void AvSelectOnViewRemoved(uint32_t agent, int keepPending);
void AvSelectOnCharacterView(uint32_t agent);
void AvSelectRefreshAgent(uint32_t agent);

// The walk marker where a click on the ground sends the player, and the
// compass's map flags in slots 0 to 7; each a ghost on the ground of the
// point's plane, made only while the views are shown.
struct AvGhost;
enum : uint32_t { AV_FLAG_SLOTS = 8 };
void     AvShowWalkMarker(const PathPoint& point);
void     AvFlagSet(uint32_t slot, const PathPoint& point);
void     AvFlagClear(uint32_t slot);
void     AvFlagShutdown();
AvGhost* AvFlagGet(uint32_t slot);
uint32_t AvFlagSlotCount();
AvGhost* AvWalkMarkerGet();
// A ground ring of kind 0 (rotating), 1 (two pulsing layers) or 2 (still)
// of the size; a kind of 3 or more is refused with a log line (null).
HMapOverlay AvSelectCreateMarker(uint32_t kind, float size);

// The base view's ground marker in a style (1 selected, 0 hover): the
// view's GetMarker gives colour and kind; colour 0 shows none.
void* AvSelectionMakeMarker(AgentView* view, uint32_t style);
void  AvSelectionMoveMarker(AgentView* view, void* marker);
void  AvSelectionRemoveMarker(void* marker);

// What the tests read: the pending target and the hysteresis timer.
uint32_t AvSelectGetPendingTarget();
float    AvSelectGetTimer();
