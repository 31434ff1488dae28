// What the client says of the world the game view shows, for the player's
// road and its tests: the number of agents whenever it changes, once per
// agent that has walked from where it was first seen, and where a walked
// agent comes to a stop (still for a second) with how far it walked. It
// sits as a handler on the game view frame and reads the agent world once
// a frame after the view has stepped it.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Puts the watch on a game view frame (it forgets what an earlier view saw).
void UiGameWatchView(FrameId view);
