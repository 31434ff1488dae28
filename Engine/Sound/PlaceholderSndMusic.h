// Placeholder of the music streams and the adaptive-music add-on, until
// they are built; their own code replaces this file. No music stream exists
// yet, so every operation has nothing to act on.
#pragma once
#include <cstdint>

struct HandleRecord;
struct SndPlayDesc;
using HMusic = HandleRecord*;

// Starts a stream of the file with the description: none exists yet, so no
// handle comes back (logged).
HMusic   SndMusicPlay(const char16_t* fileName, const SndPlayDesc& desc);
int      SndMusicIsPlaying(HMusic music);
void     SndMusicSetVolume(HMusic music, float volume);
void     SndMusicStopAllFade(uint32_t ms);
// Words 3 to 5 of the add-on parameter block.
void     SndMusicSetAddonWords(uint32_t w3, uint32_t w4, uint32_t w5);
// What the placeholder was last given, for tests.
uint32_t        SndMusicPlaceholderPlays();
const char16_t* SndMusicPlaceholderLastName();
const uint32_t* SndMusicPlaceholderAddonWords();
uint32_t        SndMusicPlaceholderFade();

void     SndMusicStopAll();
void     SndMusicDestroyAll();
void     SndMusicUpdate();
void     SndMusicReapplyLevel();
uint32_t SndGetAddonMusicStatus();
