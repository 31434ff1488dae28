#include "Engine/AgentView/AvPlaceholderLater.h"

void* AvSelectionMakeMarker(AgentView*, uint32_t) { return nullptr; }
void  AvSelectionMoveMarker(AgentView*, void*) {}
void  AvSelectionRemoveMarker(void*) {}
