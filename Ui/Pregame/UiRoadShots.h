// Road shots: a test aid of the client program. When the environment
// variable VELMORA_ROAD_SHOTS names an existing folder, the client writes,
// for each screen of the player's road it settles on (the login screen,
// character select, each step of the character creation screen: "create",
// "create-profession", "create-sex", "create-appearance", "create-body",
// "create-name"; the load screen, the map), the picture of the default
// graphics device as a binary PPM ("STEP.ppm", once a step) and the frame
// tree below the UI's root as text ("STEP.txt"): after a line with the
// screen query's answer and the screen's size in pixels and in UI units,
// one line a frame with its depth, child
// id, state (shown, hidden, or disabled: shown but, with its subtree,
// neither drawn nor hit), outer rectangle in pixels (x y width height, top row
// 0) and, for text controls, the shown text. Edit boxes are listed without
// their contents, so no password reaches a file. A driver outside gets the
// tree as it stands at any moment by making the file "tree.request" there:
// the next frame drawn writes "tree-N.txt" (N = 1, 2, ...) and removes the
// request. Without the variable nothing of this runs.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Called once the UI's root frame exists; does nothing without the variable.
void UiRoadShotsStart(FrameId root);
