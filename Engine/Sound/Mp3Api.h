// The MPEG audio Layer III decoder (MPEG-1, MPEG-2 lower sampling
// frequencies and MPEG 2.5) over a stream held in memory, one frame per call,
// to 16-bit PCM interleaved by channel.
//
//   Mp3Init();                                  // once, before any stream
//   Mp3State st;
//   if (Mp3Open(&st, data, size, &format))
//       while ((r = Mp3Read(&st, &out, &freeBytes)) != MP3_READ_END) ...
//
// A stream's output format (channels and sample rate) is locked by its first
// frame: later frames of another rate are passed over by the frame search,
// and a later frame of the other channel mode is decoded into the locked
// channel count (a mono frame fills both channels, a stereo frame is mixed
// down to one).
//
// Damaged data: a header is taken for a frame only when the frame ends at
// another header or at the end of the data (a frame cut by the end is not
// decoded); after bytes passed over, the reservoir starts empty; a frame
// whose side information or main data do not decode gives silence. The
// encoder's information frame (Xing, Info, VBRI) is passed over by Mp3Open.
#pragma once
#include <cstdint>

#include "Engine/Sound/Mp3Decode.h"

struct SndWaveFormat;

// Results of Mp3Read.
constexpr int MP3_READ_PCM     = 1;   // one frame's PCM was copied out
constexpr int MP3_READ_END     = 0;   // no further frame can be found or decoded
constexpr int MP3_READ_SKIPPED = -1;  // a frame gave no PCM (its main data lie before the reservoir); go on
constexpr int MP3_READ_NO_ROOM = -2;  // the frame's PCM does not fit; nothing consumed, call again with more room

// Builds the shared tables on its first call; later calls return at once.
// Returns 1. Safe to call from several threads.
int Mp3Init();

// Starts decoding `size` bytes at `data` (which must stay valid while the
// state is used): 1 when a valid first frame was found within the first
// 4096 bytes, else 0. With `format` it fills the PCM format of the output.
int Mp3Open(Mp3State* st, const void* data, uint32_t size, SndWaveFormat* format);

// Decodes the next frame into *out, advancing *out and shrinking *freeBytes
// by the bytes written. Returns one of the MP3_READ_ results.
int Mp3Read(Mp3State* st, uint8_t** out, uint32_t* freeBytes);

// PCM bytes of one frame at `sampleRate` (576 samples per channel below
// 32000 per second, else 1152). Channels 1 or 2, bytes per sample 2.
uint32_t Mp3GetFrameBytes(uint32_t sampleRate, uint32_t channels, uint32_t bytesPerSample);
