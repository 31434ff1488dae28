// The mixer: voices of 16-bit PCM mixed into one 16-bit stereo output that
// goes to a sink (SDL2 audio, a WAV file, or nowhere).
//
// Voices hold their own copy of the data (duplicates share it) at any rate
// and with one or two channels. Each has a level in hundredths of a decibel
// (0 full, -10000 silent, clamped to that range), a pan (-1 left .. +1
// right: the far side's gain falls linearly to 0, the near side stays 1), a
// playback rate in frames per second, looping, and optionally a 3D position.
// A positional voice ignores its pan: its gain is
//     min / (min + rolloff * (d - min))   with d clamped to [min, max]
// (d the distance to the listener, full gain inside min), silent beyond max
// when the voice asks to be muted there, and its pan is the cosine between
// the listener's right (forward turned a quarter to the right about the
// vertical axis; z is vertical) and the direction to the voice.
// A ring voice loops over a buffer that its writer keeps refilling (streams).
// A voice at another rate than the output goes through a band-limited
// resampler (a 48-tap windowed sinc at 0.49 of the lower rate): images and
// aliases of tones up to 0.45 of the lower rate stay 80 dB down. The taps
// reach 24 frames ahead of the position (a ring's writer keeps that far
// ahead).
//
// Every change of a voice's gains (level, pan, 3D place, a start) ramps
// linearly over PLAT_AUDIO_RAMP_MS; a voice stopped, restarted or destroyed
// while it sounds stops at once for its caller (it is no longer playing, its
// position stays) and its sound fades out over the same time. The final mix
// goes through a peak limiter: it passes unchanged below 32,000 and is
// turned down at once above, coming back within about 100 ms, so a full mix
// is never clipped.
//
// Sink choice: the environment variable VY_AUDIO_SINK ("sdl", "wav" or
// "silence"), when set, overrides the setting of PlatAudioConfig. VY_AUDIO_WAV
// names the WAV file when the setting names none. An SDL sink that cannot
// open (no audio device) falls back to silence with a log line.
//
// WAV file format (stable; other tools read it): the 44-byte canonical
// RIFF header (RIFF size, "WAVE", a 16-byte "fmt " chunk: format 1 PCM,
// 2 channels, the output rate, rate*4 bytes per second, block 4, 16 bits),
// then one "data" chunk of interleaved little-endian signed 16-bit frames,
// left first. Both sizes are brought up to date after every render, so the
// file is a valid WAV whenever the mixer is not inside a render.
//
// The SDL sink renders on SDL's audio thread; the other two render only
// when asked: PlatAudioRender renders a given number of frames,
// PlatAudioPump the frames due by the monotonic clock since the last pump
// (at most one second). Every call takes the mixer's lock.
#pragma once
#include <cstdint>

struct Vec3;
struct PlatAudioVoice;

enum PlatAudioSink : uint32_t {
    PLAT_AUDIO_SINK_SILENCE = 0,
    PLAT_AUDIO_SINK_SDL     = 1,
    PLAT_AUDIO_SINK_WAV     = 2,
};

struct PlatAudioConfig {
    PlatAudioSink sink;
    const char*   wavPath;     // WAV sink: the file (null: VY_AUDIO_WAV)
    uint32_t      rate;        // output frames per second (0: 44100)
};

// Voice flags.
constexpr uint32_t PLAT_AUDIO_VOICE_3D          = 0x1;  // positional
constexpr uint32_t PLAT_AUDIO_VOICE_RING        = 0x2;  // stream ring: always loops
constexpr uint32_t PLAT_AUDIO_VOICE_MUTE_AT_MAX = 0x4;  // silent beyond max distance

// Voices that play at once, and voices (playing or holding data) that exist.
constexpr uint32_t PLAT_AUDIO_MAX_VOICES = 64;
constexpr uint32_t PLAT_AUDIO_MAX_BUFFERS = 4096;
constexpr uint32_t PLAT_AUDIO_RAMP_MS = 5;  // the ramp of every gain change

// Opens the mixer with a sink; 0 when the mixer is already open or the WAV
// file cannot be made (logged). PlatAudioClose closes the sink and destroys
// the voices left.
int           PlatAudioOpen(const PlatAudioConfig* config);
void          PlatAudioClose();
int           PlatAudioIsOpen();
PlatAudioSink PlatAudioGetSink();
uint32_t      PlatAudioGetRate();
// The sink's device name: SDL's device, the WAV file's path, "Silence";
// and its maker: "SDL", "Velmora WAV writer", "Velmora".
const char*   PlatAudioGetDeviceName();
const char*   PlatAudioGetVendorName();

uint32_t PlatAudioRender(uint32_t frames);  // WAV and silence sinks; frames rendered
uint32_t PlatAudioPump();
// Renders into a caller's buffer of frames*2 samples, sink or not (tests).
void     PlatAudioMix(int16_t* out, uint32_t frames);
uint32_t PlatAudioActiveVoices();

void PlatAudioSetListener(const Vec3& position, const Vec3& forward);
void PlatAudioSetRolloff(float rolloff);

// A voice of `bytes` bytes of frames (`channels` 1 or 2), zero-filled; null
// when the arguments are not a 16-bit format the mixer plays, or when
// PLAT_AUDIO_MAX_BUFFERS voices exist (logged). Play answers 0 and leaves
// the voice stopped while PLAT_AUDIO_MAX_VOICES others play.
PlatAudioVoice* PlatAudioVoiceCreate(uint32_t rate, uint32_t channels, uint32_t bytes, uint32_t flags);
PlatAudioVoice* PlatAudioVoiceDuplicate(PlatAudioVoice* voice);  // same data, own state
void            PlatAudioVoiceDestroy(PlatAudioVoice* voice);
// Copies bytes into the voice's data at a byte offset, wrapping at the end.
void     PlatAudioVoiceWrite(PlatAudioVoice* voice, uint32_t offset, const void* data, uint32_t bytes);
int      PlatAudioVoicePlay(PlatAudioVoice* voice, int loop);
void     PlatAudioVoiceStop(PlatAudioVoice* voice);
void     PlatAudioVoiceStopLooping(PlatAudioVoice* voice);
int      PlatAudioVoiceIsPlaying(PlatAudioVoice* voice);
uint32_t PlatAudioVoiceGetPosition(PlatAudioVoice* voice);  // bytes
void     PlatAudioVoiceSetLevel(PlatAudioVoice* voice, int32_t level);
void     PlatAudioVoiceSetPan(PlatAudioVoice* voice, float pan);
void     PlatAudioVoiceSetRate(PlatAudioVoice* voice, uint32_t rate);
void     PlatAudioVoiceSetPosition(PlatAudioVoice* voice, const Vec3& position);
// Replaces the voice's flags (PLAT_AUDIO_VOICE_*).
void     PlatAudioVoiceSetFlags(PlatAudioVoice* voice, uint32_t flags);
void     PlatAudioVoiceSetDistances(PlatAudioVoice* voice, float minDistance, float maxDistance);
// The voice's send to the reverb (hundredths of a decibel, -10000 = none,
// the default) and the attenuation of its direct sound by occlusion (0 =
// none).
void     PlatAudioVoiceSetRoomSend(PlatAudioVoice* voice, int32_t level);
void     PlatAudioVoiceSetOcclusion(PlatAudioVoice* voice, int32_t level);

// The mixer's reverb, fed by the voices' room sends: the level of its
// output (hundredths of a decibel, -10000 = off), the decay time to -60 dB
// in seconds (0.1 .. 20) and the high-frequency decay ratio (0.1 .. 2).
struct PlatAudioReverb {
    int32_t level;
    float   decayTime;
    float   decayHfRatio;
};
void PlatAudioSetReverb(const PlatAudioReverb& reverb);
