// Operations of the agent-view companions that later work builds (the
// selection's ground markers, and the rest of the manager's fixed orders).
// Each does nothing here; each is removed by the code that builds it.
#pragma once
#include <cstdint>

class AgentView;

// Selection: a ground marker of the view in a style (1 selected, 0 hover),
// shown at the view's point in the colour of its GetMarker; none here.
void* AvSelectionMakeMarker(AgentView* view, uint32_t style);
void  AvSelectionMoveMarker(AgentView* view, void* marker);
void  AvSelectionRemoveMarker(void* marker);
