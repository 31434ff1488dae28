// Size answers shared by the controls.
#pragma once

struct FrameSizeQuery;

// Answers a size query with the size offered (the control takes the room
// it is given).
void UiCtlSizeAccept(FrameSizeQuery* query);
