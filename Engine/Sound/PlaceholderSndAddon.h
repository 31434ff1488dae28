// Placeholder of the adaptive-music add-on, until it is built; its own code
// replaces this file. No add-on is present: every stream is refused, so
// music plays from its files.
#pragma once
#include <cstdint>

struct HandleRecord;

// Offers a music stream with the add-on parameter block (six words); an
// add-on that accepts returns its stream task and sets its level.
HandleRecord* SndAddonOfferStream(const uint32_t* block, int32_t* level);
uint32_t      SndGetAddonMusicStatus();
