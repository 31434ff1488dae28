// Placeholder for the sound system's calls that the map makes: each call is
// recorded, while a test asks for it, and nothing plays. The sound system
// replaces this file.
#pragma once
#include <cstdint>
#include <vector>

struct PlaceholderSndCall {
    char     what;     // 'P' SndPlay, 'V' SndSetVolume, 'A' SndStopAll, 'L' SndSetListener, 'U' SndUpdate
    uint32_t fadeMs;   // SndStopAll; the play flags of SndPlay
    float    volume;   // SndSetVolume
    float    position[3], forward[3];  // SndSetListener
};

struct Vec3;
// A sound handle; nothing plays, so SndPlay hands out none.
using HSound = struct HandleRecord*;
HSound SndPlay(const char16_t* fileName, uint32_t flags);
void SndSetVolume(HSound sound, float volume);
void SndStopAll(uint32_t fadeMs);
void SndSetListener(const Vec3& position, const Vec3& forward);
void SndUpdate();

// Recording for tests: bounded, off until started.
void PlaceholderSndRecordStart();
void PlaceholderSndRecordStop();
const std::vector<PlaceholderSndCall>& PlaceholderSndRecordCalls();
