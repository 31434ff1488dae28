// Hints for walks over many frames: they only ask for memory early.
#pragma once
#include "Engine/Frame/Frame.h"

// Asks for the lines of a frame that a message, a handler test and its user
// data read, ahead of a walk over many frames; it changes nothing, and a
// dead or unknown id is let be.
void FramePrefetch(FrameId frame);
