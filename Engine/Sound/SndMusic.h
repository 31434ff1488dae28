// Music streams: one voice per music file, fed by a stream task of the
// decode thread (or, where configured, by the adaptive-music add-on). The
// music script reaches them through HMusic handles. At most one stream plays:
// the first of the music list is the current one; later ones wait, and when
// the current one ends only the most recently requested one survives.
//
// Main event context's thread only.
#pragma once
#include <cstdint>

struct HandleRecord;
struct SndPlayDesc;
using HMusic = HandleRecord*;  // type name "HMusic", access key 'amus'

// Music flags besides the play flags: not stopped when another music is
// requested; never offered to the add-on.
constexpr uint32_t SND_MUSIC_FLAG_KEEP = 0x8000;
constexpr uint32_t SND_MUSIC_FLAG_NO_ADDON = 0x10000000;

// A new stream of the file with a copy of the description; the current
// music stops unless it carries SND_MUSIC_FLAG_KEEP. While the null device is
// current the handle is valid but has no stream. Closing the handle's last
// reference stops its stream.
HMusic SndMusicPlay(const char16_t* fileName, const SndPlayDesc& desc);
void   SndMusicSetVolume(HMusic music, float volume);
// 1 while the handle is valid and has a stream.
int    SndMusicIsPlaying(HMusic music);
// Destroys every stream but the current one, then stops it (over its fade
// time; a fade given here, at most 3,500 ms, replaces every stream's).
void   SndMusicStopAll();
void   SndMusicStopAllFade(uint32_t ms);
// Per frame: one step of the current stream.
void   SndMusicUpdate();
// Re-applies the current stream's level for a change of mixer category 3
// (SndMusicOnCategoryVolume) or of the application's activation.
void   SndMusicOnCategoryVolume(uint32_t category);
void   SndMusicReapplyLevel();
// Destroys every stream (shutdown and device restart).
void   SndMusicDestroyAll();

// The add-on parameter block (six words, {1, 0, 0, 0, 0, 0} at start-up):
// word 1 is the music mode and word 2 the map identifier the game sets
// (SndSetMusic, SndSetMusicMap); words 3 to 5 come from the music script's
// music instruction.
void            SndMusicSetAddonMode(uint32_t mode);
void            SndMusicSetAddonMap(uint32_t map);
void            SndMusicSetAddonWords(uint32_t w3, uint32_t w4, uint32_t w5);
const uint32_t* SndMusicAddonBlock();

// For tests: the streams in the list, and the current one's state (0
// opening, 1 loading, 2 playing, 3 stopping, 4 stopped; -1 without one) and
// fade time.
uint32_t SndMusicStreamCountForTests();
int      SndMusicCurrentStateForTests();
uint32_t SndMusicCurrentFadeForTests();
