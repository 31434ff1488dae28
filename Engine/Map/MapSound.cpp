/*
 * Holds one shared, replaceable table of sound functions, filled at start-up and refilled on
 * request.
 */
#include "Engine/Map/MapSound.h"

#include "Engine/Sound/Snd.h"

namespace {

MapSoundCalls Defaults() { return {SndStopAll, SndSetListener, SndUpdate}; }

MapSoundCalls g_calls = Defaults();

}  // namespace

MapSoundCalls& MapSound() { return g_calls; }

void MapSoundRestoreDefaults() { g_calls = Defaults(); }
