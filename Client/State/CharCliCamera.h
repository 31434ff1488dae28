// What the game camera asks of the controlled character beyond its heading:
// whether it moved lately, and the mark that the camera is inside it (the
// camera has faded it out completely).
#pragma once

// 1 when the controlled character's movement stamp is younger than 2500 ms,
// else 0 (also without a controlled character).
int  CharCliRecentlyMoved();
void CharCliSetCameraInside(bool inside);
bool CharCliIsCameraInside();
