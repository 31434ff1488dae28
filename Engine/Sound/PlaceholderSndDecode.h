// Placeholder of the decode thread and the MPEG audio decoder, until they
// are built; their own code replaces this file. Sound files are decoded at
// once on the calling thread, and only 16-bit PCM WAV data ("RIFF"/"WAVE",
// format 1, one or two channels) give a voice: other data end their task
// without one (logged). Nothing is streamed. Fade-outs step on the main
// thread in SndThreadPrune, which the sound system's update calls every
// frame.
#pragma once
#include <cstdint>

struct HandleRecord;
using HDecodeTask = HandleRecord*;  // type name "HDecodeTask", access key 'sdec'
using HFile = HandleRecord*;
struct SndDeviceSound;
struct SndWaveFormat;

int         SndThreadStart();
void        SndThreadStop();
void        SndThreadPrune();
int         SndDecodeShouldStream(const void* data, uint32_t size, uint32_t flags);
HDecodeTask SndDecodeStart(HFile file, const void* data, uint32_t size, uint32_t flags, const char16_t* name);
void        SndDecodeFadeOut(SndDeviceSound* voice, uint32_t ms, int32_t startLevel);
// Done state; when done, the voice (with a reference of its own, or null),
// its bytes and format, and the handle closed and cleared.
int         SndDecodePoll(HDecodeTask* task, SndDeviceSound** voice, uint32_t* bytes, SndWaveFormat* format);
uint32_t    SndDecodeFadeCount();
// The format and PCM bytes (a whole number of frames, inside the data) of
// 16-bit PCM WAV data; 0 for anything else.
int         SndDecodeParseWav(const void* data, uint32_t size, SndWaveFormat* format, const uint8_t** pcm,
                              uint32_t* bytes);
