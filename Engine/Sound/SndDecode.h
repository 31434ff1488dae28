// The decode thread, "DsDecodeThread": decodes compressed sound files into
// device buffers, keeps the rings of streamed sounds filled and fades voices
// out. Work is handed to it as decode tasks, which it runs again and again
// until they say they are done; the main thread learns the result by polling
// the task's handle and destroys finished tasks in SndThreadPrune.
//
// Sound data are MPEG audio, optionally preceded by an 11-byte trim header
// ("AMP", then the delay and the padding in frames, both unsigned 32-bit
// little-endian). 16-bit PCM WAV data are taken as they are.
#pragma once
#include <cstdint>

struct HandleRecord;
using HDecodeTask = HandleRecord*;  // type name "HDecodeTask", access key 'sdec'
using HFile = HandleRecord*;
struct SndDeviceSound;
struct SndWaveFormat;
class CSndFilter;

// Starting the thread loads the adaptive-music add-on; stopping it releases
// it.
int         SndThreadStart();
void        SndThreadStop();
void        SndThreadPrune();
// 1 when the data should be streamed: MPEG data above 262,144 bytes that
// either carry no trim values or do not loop.
int         SndDecodeShouldStream(const void* data, uint32_t size, uint32_t flags);
// A queued task over a copy of the data: with SND_FLAG_STREAMED a stream,
// otherwise a decode of the whole file. `meter` (or null) gets a reference
// of the task's; `name` is for log lines.
HDecodeTask SndDecodeStart(HFile file, const void* data, uint32_t size, uint32_t flags, CSndFilter* meter,
                           const char16_t* name);
// A queued stream task over the adaptive-music add-on's stream `serial`.
HDecodeTask SndDecodeStartAddon(uint32_t serial);
void        SndDecodeFadeOut(SndDeviceSound* voice, uint32_t ms, int32_t startLevel);
// Done state; when done, the voice (with a reference of its own, or null),
// its bytes and format; the handle is closed and cleared unless the task is
// a stream that has a voice.
int         SndDecodePoll(HDecodeTask* task, SndDeviceSound** voice, uint32_t* bytes, SndWaveFormat* format);
// A completion callback, called when the task is destroyed; at once when the
// task is already gone.
void        SndDecodeSetCallback(HDecodeTask task, void (*callback)(void* user), void* user);
// Fade-out tasks not yet destroyed.
uint32_t    SndDecodeFadeCount();

// The trim header: 1 with its delay and padding (frames), else 0 with both 0.
int SndDecodeReadTrim(const void* data, uint32_t size, uint32_t* delay, uint32_t* padding);
// The format and PCM bytes (a whole number of frames, inside the data) of
// 16-bit PCM WAV data; 0 for anything else.
int SndDecodeParseWav(const void* data, uint32_t size, SndWaveFormat* format, const uint8_t** pcm,
                      uint32_t* bytes);

// Test access: returns once the thread has run a whole pass that began after
// the call (at once when the thread is stopped); the reopen count of the
// stream tasks that ended because their looping data gave no PCM.
void     SndThreadSyncForTests();
uint32_t SndDecodeBarrenLoopsForTests();
