// What the camera's controllers share with its manager inside the camera
// library.
#pragma once

// The first-person state of the follow and walk cameras, which outlives
// their controllers.
void GmCamSetFirstPerson(bool on, float counter);
// The cinematic camera has finished: the manager clears request 0 once the
// controller's update has returned.
void GmCamCinematicFinished();
