// Placeholder of the adaptive-music add-on (see PlaceholderSndAddon.h); its
// own code replaces this file.
#include "Engine/Sound/PlaceholderSndAddon.h"

HandleRecord* SndAddonOfferStream(const uint32_t*, int32_t*) { return nullptr; }
uint32_t      SndGetAddonMusicStatus() { return 0; }
