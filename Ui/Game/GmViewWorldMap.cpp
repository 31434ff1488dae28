/*
 * Keeps the world map procedure, never null: binding null puts the placeholder back.
 */
#include "Ui/Game/GmViewWorldMap.h"

#include "Ui/Game/PlaceholderGmMapWorld.h"

namespace {
FrameProc s_proc = GmMapWorldPlaceholderProc;
}  // namespace

void GmViewBindWorldMapProc(FrameProc proc) { s_proc = proc ? proc : GmMapWorldPlaceholderProc; }
FrameProc GmViewWorldMapProc() { return s_proc; }
