// Combat music: once a second the views weigh the hostile characters near
// the camera against the player's party; with the time since the party last
// exchanged blows this starts and ends the combat state, which reaches the
// music through the sound system's music mode and three script globals.
#pragma once
#include <cstdint>

enum : uint32_t {
    AV_MUSIC_VAR_COMBAT = 0x8F249BB0,      // 0/1, written every frame
    AV_MUSIC_VAR_STRONG_FOE = 0xCCBDD8BD,  // a strong foe was seen in this frame's sample
    AV_MUSIC_VAR_DANGER = 0x44F40CE5,      // danger >= 1.5
    AV_MUSIC_TRIGGER_END = 0x4F262824,     // raised by the music script to end the battle music
    AV_MUSIC_MODE_NORMAL = 0,
    AV_MUSIC_MODE_BATTLE = 2,
    AV_MUSIC_PRESET_COUNT = 23,
};

void AvMusicInit();
void AvMusicShutdown();
void AvMusicUpdate(float elapsed);
// A mission's music preset: rows below AV_MUSIC_PRESET_COUNT set the music
// mode and track; other indexes do nothing.
void AvSetMusicPreset(uint32_t index);
// Blows passed between a party member and a character outside the party.
void AvMusicResetQuietTime();

// The controller's state, for checks.
struct AvMusicState {
    float sampleTimer;
    float quietTime;
    float danger;
    bool  combat;
};
AvMusicState AvMusicGetState();
