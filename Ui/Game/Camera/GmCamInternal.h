// What the camera's controllers share with its manager inside the camera
// library.
#pragma once

// The first-person state of the follow and walk cameras, which outlives
// their controllers.
void GmCamSetFirstPerson(bool on, float counter);
// The cinematic camera has finished: the manager clears request 0 once the
// controller's update has returned.
void GmCamCinematicFinished();
// The camera's process-wide settings, key state and rig back to their
// values at start (first person, free-fly keys and speed scale, the rig's
// wanted view and limits, which a reset keeps), for tests that run
// one after another in one process.
void GmCamResetGlobalsForTest();
