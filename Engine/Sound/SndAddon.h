// The adaptive-music add-on: an outside music engine that can serve the
// game's music in place of its files. The machine-wide registry value
// "MusicPath" of "Software\Sonaris" names its folder, which holds the
// library "sn_Velmora" with eight operations. The library is loaded when the
// decode thread starts and released when it stops; the music module asks it
// for a stream, and the decode thread pulls PCM from it.
//
// Only the machine hive is read, and the library is loaded only when it and
// its folder are root's and writable by nobody else: the client must not run
// code any program of the user could plant.
#pragma once
#include <cstdint>

struct SndWaveFormat;

enum SndAddonStatus : uint32_t {
    SND_ADDON_NONE = 0,     // no add-on is configured
    SND_ADDON_FAILED = 1,   // configured, but it could not be used
    SND_ADDON_READY = 2,
    SND_ADDON_PLAYING = 3,
};

// 1 when the add-on is ready (the decode thread's start).
int      SndAddonInit();
void     SndAddonUnload();
// A new stream for the parameter block (six words); its serial number, or 0
// when there is no add-on or it refuses.
uint32_t SndAddonStart(const uint32_t* block);
// The calls below act only for the current stream's number, else do nothing
// and return 0.
void     SndAddonStop(uint32_t serial);
int      SndAddonGetFormat(uint32_t serial, SndWaveFormat* format);
// Bytes delivered, asking until the count is reached or the add-on gives 0.
uint32_t SndAddonGetData(uint32_t serial, void* buffer, uint32_t count);
int32_t  SndAddonGetVolume(uint32_t serial);
uint32_t SndAddonGetStatus();

// For tests: the owner a library and its folder must have (root by default).
void SndAddonSetTrustedOwnerForTests(uint32_t uid);
// The copy of the parameter block the add-on was given at its last start.
const uint32_t* SndAddonHandedBlockForTests();
