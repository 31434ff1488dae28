// The mixer and its sinks (see PlatAudio.h).
#include "Platform/Audio/PlatAudio.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Platform/Audio/PlatAudioResample.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using plataudio::kGuard;

// SDL's ALSA back end reports every step of a failed open (no card, no
// "default" device) on stderr through the ALSA library's error handler:
// a page of noise for what the mixer says in one line. The library SDL
// loads is the one loaded here, so its handler is ours: the reports go to
// the log as detail.
void AlsaReport(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    LogMsgA(LOG_LEVEL_DEBUG, "Audio: ALSA %s:%d (%s): %s%s%s", file ? file : "?", line, function ? function : "?", text,
            err ? ": " : "", err ? std::strerror(err < 0 ? -err : err) : "");
}

void QuietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept loaded: SDL's own load of the library finds this one.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return;  // SDL finds no ALSA either
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(AlsaReport);
    });
}

// A voice's data: the bytes as written, and the same frames as float per
// channel with kGuard frames on both sides for the resampler's taps (the
// other end of the data for a voice that wraps, zeros for one that ends).
struct VoiceData {
    std::vector<uint8_t> bytes;
    std::vector<float>   planar[2];
    uint32_t             channels = 1, frames = 0;
    int                  guards = -1;  // what the guards hold: -1 nothing yet, 0 zeros, 1 the wrapped data

    VoiceData(uint32_t size, uint32_t ch) : bytes(size, 0), channels(ch), frames(size / (2 * ch)) {
        for (uint32_t c = 0; c < ch; ++c) planar[c].assign(size_t(frames) + 2 * kGuard, 0.0f);
    }
    const float* Channel(uint32_t c) const { return planar[c].data() + kGuard; }
    // Brings the float frames holding bytes [from, to) up to date.
    void Convert(size_t from, size_t to) {
        const size_t fb = 2 * channels;
        const size_t last = std::min<size_t>(frames, (to + fb - 1) / fb);
        for (size_t f = from / fb; f < last; ++f)
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t* q = bytes.data() + (f * channels + c) * 2;
                planar[c][kGuard + f] = float(int16_t(uint16_t(q[0] | (q[1] << 8))));
            }
        if (guards == 1) guards = -1;  // the wrapped copies may be stale
    }
    void Guards(bool wrap) {
        if (guards == int(wrap)) return;
        guards = int(wrap);
        for (uint32_t c = 0; c < channels; ++c) {
            float* d = planar[c].data() + kGuard;
            for (int64_t i = 1; i <= int64_t(kGuard); ++i) {
                d[-i] = wrap && frames ? d[(frames - uint64_t(i) % frames) % frames] : 0.0f;
                d[int64_t(frames) + i - 1] = wrap && frames ? d[uint64_t(i - 1) % frames] : 0.0f;
            }
        }
    }
};

}  // namespace

struct PlatAudioVoice {
    std::shared_ptr<VoiceData> data;
    uint32_t channels = 1;
    uint32_t frames = 0;       // frames in data
    uint32_t flags = 0;
    uint32_t rate = 44100;     // playback frames per second
    uint64_t pos = 0;          // 32.32 fixed-point frame position
    bool     playing = false;
    bool     loop = false;
    int32_t  level = 0;
    float    pan = 0.0f;
    Vec3     position{0, 0, 0};
    float    minDistance = 1.0f;
    float    maxDistance = 1.0e9f;
    int32_t  roomSend = -10000;
    int32_t  occlusion = 0;
    // The channel gains as last mixed, the gains they ramp to and the step
    // per frame while frames of the ramp are left.
    float    gain[2] = {0, 0}, target[2] = {0, 0}, delta[2] = {0, 0};
    uint32_t rampLeft = 0;
};

namespace {

struct Mixer {
    std::mutex                   lock;
    bool                         open = false;
    PlatAudioSink                sink = PLAT_AUDIO_SINK_SILENCE;
    uint32_t                     rate = 44100;
    std::string                  deviceName;
    std::vector<PlatAudioVoice*> voices;
    // Voices stopped, restarted or destroyed while sounding: copies that
    // fade out over the ramp, then go.
    std::vector<std::unique_ptr<PlatAudioVoice>> tails;
    uint32_t                     rampFrames = 1;
    float                        limiterEnv = 0.0f, limiterRelease = 0.0f;
    Vec3                         listener{0, 0, 0};
    Vec3                         forward{0, 1, 0};
    float                        rolloff = 1.0f;
    // WAV sink
    FILE*                        wav = nullptr;
    uint64_t                     wavBytes = 0;
    // SDL sink
    SDL_AudioDeviceID            sdlDevice = 0;
    // Pump clock
    std::chrono::steady_clock::time_point lastPump;
    double                       pumpCarry = 0.0;
    std::vector<float>           acc;
    std::vector<float>           dry;  // one voice's frames while the reverb runs
    std::vector<float>           wet;  // the reverb's mono input
    std::vector<int16_t>         out;
    std::vector<float>           voiceFrames;  // one voice's resampled frames
    struct Reverb {
        // Four parallel feedback combs with a damped loop, then two
        // all-pass diffusers, per channel (the right channel's delays are
        // spread a little for width).
        std::vector<float> comb[2][4], pass[2][2];
        uint32_t combAt[2][4] = {}, passAt[2][2] = {};
        float    combStore[2][4] = {};
        float    feedback[4] = {};
        float    damp = 0.2f, gain = 0.0f;
        bool     on = false;
    } reverb;
};

Mixer& M() {
    static Mixer m;
    return m;
}

void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

void WavHeader(Mixer& m) {
    uint8_t h[44];
    uint32_t data = m.wavBytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : uint32_t(m.wavBytes);
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 2);
    Put32(h + 24, m.rate);
    Put32(h + 28, m.rate * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    std::fseek(m.wav, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, m.wav);
    std::fseek(m.wav, 0, SEEK_END);
}

float LevelGain(int32_t level) {
    level = std::clamp(level, -10000, 0);
    if (level <= -10000) return 0.0f;
    return float(std::pow(10.0, level / 2000.0));
}

// Gains of the left and right channel of a voice, from its level, pan and
// (positional voices) place against the listener.
void VoiceGains(const Mixer& m, const PlatAudioVoice* v, float* left, float* right) {
    float gain = LevelGain(v->level);
    float pan = v->pan;
    if (v->flags & PLAT_AUDIO_VOICE_3D) {
        float dx = v->position.x - m.listener.x, dy = v->position.y - m.listener.y, dz = v->position.z - m.listener.z;
        float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        float lo = std::max(v->minDistance, 1e-6f), hi = std::max(v->maxDistance, lo);
        if (d > hi && (v->flags & PLAT_AUDIO_VOICE_MUTE_AT_MAX)) gain = 0.0f;
        float dc = std::clamp(d, lo, hi);
        gain *= lo / (lo + m.rolloff * (dc - lo));
        // Right of the forward vector, turned about the vertical (z) axis.
        float rx = m.forward.y, ry = -m.forward.x;
        float rl = std::sqrt(rx * rx + ry * ry);
        pan = (d > 1e-6f && rl > 1e-6f) ? (dx * rx + dy * ry) / (d * rl) : 0.0f;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    *left = gain * (pan > 0 ? 1.0f - pan : 1.0f);
    *right = gain * (pan < 0 ? 1.0f + pan : 1.0f);
}

// Adds n resampled frames of a voice to acc with its gains, moving them
// along their ramp.
void AddFrames(PlatAudioVoice* v, const float* in, uint32_t channels, float* acc, uint32_t n) {
    uint32_t i = 0;
    for (; i < n && v->rampLeft; ++i) {
        v->gain[0] += v->delta[0];
        v->gain[1] += v->delta[1];
        if (--v->rampLeft == 0) v->gain[0] = v->target[0], v->gain[1] = v->target[1];
        const float l = in[channels * i], r = in[channels * i + channels - 1];
        acc[2 * i] += v->gain[0] * l;
        acc[2 * i + 1] += v->gain[1] * r;
    }
    const float gl = v->gain[0], gr = v->gain[1];
    if (gl == 0.0f && gr == 0.0f) return;
    if (channels == 2)
        for (; i < n; ++i) acc[2 * i] += gl * in[2 * i], acc[2 * i + 1] += gr * in[2 * i + 1];
    else
        for (; i < n; ++i) acc[2 * i] += gl * in[i], acc[2 * i + 1] += gr * in[i];
}

// Mixes a voice's next frames into acc. Every change of its gains ramps
// over the mixer's ramp; a fading tail ramps to silence.
void MixVoice(Mixer& m, PlatAudioVoice* v, float* acc, uint32_t frames, bool tail = false) {
    if (!v->frames) { v->playing = false; return; }
    float target[2] = {0, 0};
    if (!tail) VoiceGains(m, v, &target[0], &target[1]);
    if (target[0] != v->target[0] || target[1] != v->target[1]) {
        for (int c = 0; c < 2; ++c) {
            v->target[c] = target[c];
            v->delta[c] = (target[c] - v->gain[c]) / float(m.rampFrames);
        }
        v->rampLeft = m.rampFrames;
    }
    const uint64_t step = (uint64_t(v->rate) << 32) / m.rate;
    const uint64_t end = uint64_t(v->frames) << 32;
    const bool wraps = v->loop || (v->flags & PLAT_AUDIO_VOICE_RING);
    VoiceData& d = *v->data;
    d.Guards(wraps);
    const float* x[2] = {d.Channel(0), d.Channel(v->channels - 1)};
    m.voiceFrames.resize(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames;) {
        if (v->pos >= end) {
            if (wraps) v->pos %= end;
            else { v->playing = false; v->pos = end; return; }
        }
        const uint32_t n = uint32_t(std::min<uint64_t>(frames - i, (end - v->pos + step - 1) / step));
        plataudio::ResampleRun(x, v->channels, v->pos, step, n, m.voiceFrames.data());
        AddFrames(v, m.voiceFrames.data(), v->channels, acc + 2 * i, n);
        v->pos += n * step;
        i += n;
    }
    if (v->pos >= end) {
        if (wraps) v->pos %= end;
        else { v->playing = false; v->pos = end; }
    }
}

constexpr uint32_t kCombDelay[4] = {1116, 1188, 1277, 1356};  // frames at 44.1 kHz
constexpr uint32_t kPassDelay[2] = {556, 441};
constexpr uint32_t kSpread = 23;

uint32_t Scaled(uint32_t frames44k, uint32_t rate) { return std::max<uint32_t>(1, uint32_t(uint64_t(frames44k) * rate / 44100)); }

void ReverbSetUp(Mixer& m, const PlatAudioReverb& r) {
    Mixer::Reverb& rv = m.reverb;
    rv.gain = LevelGain(std::min(r.level, 0));
    rv.on = rv.gain > 0.0f;
    const float decay = std::clamp(r.decayTime, 0.1f, 20.0f);
    rv.damp = std::clamp(0.5f - 0.4f * (std::clamp(r.decayHfRatio, 0.1f, 2.0f) - 0.1f) / 1.9f, 0.05f, 0.5f);
    for (uint32_t c = 0; c < 4; ++c) {
        // Each pass round the loop lowers the sound by its share of 60 dB.
        const float seconds = float(Scaled(kCombDelay[c], m.rate)) / float(m.rate);
        rv.feedback[c] = float(std::pow(10.0, -3.0 * seconds / decay));
    }
    for (uint32_t ch = 0; ch < 2; ++ch) {
        for (uint32_t c = 0; c < 4; ++c) {
            const size_t n = Scaled(kCombDelay[c] + ch * kSpread, m.rate);
            if (rv.comb[ch][c].size() != n) rv.comb[ch][c].assign(n, 0.0f), rv.combAt[ch][c] = 0;
        }
        for (uint32_t a = 0; a < 2; ++a) {
            const size_t n = Scaled(kPassDelay[a] + ch * kSpread, m.rate);
            if (rv.pass[ch][a].size() != n) rv.pass[ch][a].assign(n, 0.0f), rv.passAt[ch][a] = 0;
        }
    }
}

// Adds the reverb of the wet input to acc.
void ReverbRun(Mixer& m, uint32_t frames) {
    Mixer::Reverb& rv = m.reverb;
    for (uint32_t ch = 0; ch < 2; ++ch) {
        for (uint32_t i = 0; i < frames; ++i) {
            const float in = m.wet[i] * 0.015f;
            float out = 0;
            for (uint32_t c = 0; c < 4; ++c) {
                std::vector<float>& line = rv.comb[ch][c];
                uint32_t& at = rv.combAt[ch][c];
                const float y = line[at];
                rv.combStore[ch][c] = y * (1.0f - rv.damp) + rv.combStore[ch][c] * rv.damp;
                line[at] = in + rv.combStore[ch][c] * rv.feedback[c];
                at = at + 1 == line.size() ? 0 : at + 1;
                out += y;
            }
            for (uint32_t a = 0; a < 2; ++a) {
                std::vector<float>& line = rv.pass[ch][a];
                uint32_t& at = rv.passAt[ch][a];
                const float b = line[at];
                line[at] = out + b * 0.5f;
                at = at + 1 == line.size() ? 0 : at + 1;
                out = b - out;
            }
            m.acc[2 * i + ch] += out * rv.gain;
        }
    }
}

// The limiter on the final mix: a peak follower that rises at once and
// falls back with a 100 ms time constant; while it stands above kLimit the
// mix is scaled down to kLimit, so a full mix is turned down in place of
// being clipped. Below kLimit the mix passes unchanged.
constexpr float kLimit = 32000.0f;
constexpr float kLimiterRelease = 0.1f;  // seconds

void Limit(Mixer& m, int16_t* out, uint32_t frames) {
    float env = m.limiterEnv;
    for (uint32_t i = 0; i < frames; ++i) {
        const float l = m.acc[2 * i], r = m.acc[2 * i + 1];
        env = std::max({std::fabs(l), std::fabs(r), env * m.limiterRelease});
        const float g = env > kLimit ? kLimit / env : 1.0f;
        out[2 * i] = int16_t(std::lrint(std::clamp(l * g, -32768.0f, 32767.0f)));
        out[2 * i + 1] = int16_t(std::lrint(std::clamp(r * g, -32768.0f, 32767.0f)));
    }
    m.limiterEnv = env;
}

// Copies a voice that sounds into the tails, to fade out from where it is.
void FadeOut(Mixer& m, const PlatAudioVoice* v) {
    constexpr size_t kMaxTails = 64;
    if (!v->playing || (v->gain[0] == 0.0f && v->gain[1] == 0.0f && v->target[0] == 0.0f && v->target[1] == 0.0f))
        return;
    if (m.tails.size() >= kMaxTails) m.tails.erase(m.tails.begin());
    m.tails.push_back(std::make_unique<PlatAudioVoice>(*v));
}

// Mixes frames into out; the caller holds the lock.
void MixLocked(Mixer& m, int16_t* out, uint32_t frames) {
    m.acc.assign(size_t(frames) * 2, 0.0f);
    if (!m.reverb.on) {
        for (PlatAudioVoice* v : m.voices)
            if (v->playing) MixVoice(m, v, m.acc.data(), frames);
        for (auto& t : m.tails) MixVoice(m, t.get(), m.acc.data(), frames, true);
    } else {
        // Each voice is mixed on its own: its direct sound (less its
        // occlusion) goes to the output, its room send to the reverb.
        m.wet.assign(frames, 0.0f);
        auto mixWet = [&](PlatAudioVoice* v, bool tail) {
            m.dry.assign(size_t(frames) * 2, 0.0f);
            MixVoice(m, v, m.dry.data(), frames, tail);
            const float direct = LevelGain(v->occlusion), send = LevelGain(v->roomSend) * 0.5f;
            for (uint32_t i = 0; i < frames; ++i) {
                m.acc[2 * i] += m.dry[2 * i] * direct;
                m.acc[2 * i + 1] += m.dry[2 * i + 1] * direct;
                m.wet[i] += (m.dry[2 * i] + m.dry[2 * i + 1]) * send;
            }
        };
        for (PlatAudioVoice* v : m.voices)
            if (v->playing) mixWet(v, false);
        for (auto& t : m.tails) mixWet(t.get(), true);
        ReverbRun(m, frames);
    }
    std::erase_if(m.tails, [](const std::unique_ptr<PlatAudioVoice>& t) { return !t->playing || !t->rampLeft; });
    Limit(m, out, frames);
}

void SdlCallback(void*, Uint8* stream, int len) {
    Mixer& m = M();
    std::lock_guard<std::mutex> hold(m.lock);
    MixLocked(m, reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
}

uint32_t RenderLocked(Mixer& m, uint32_t frames) {
    if (!m.open || m.sink == PLAT_AUDIO_SINK_SDL) return 0;
    m.out.resize(size_t(frames) * 2);
    MixLocked(m, m.out.data(), frames);
    if (m.wav) {
        std::vector<uint8_t> bytes(m.out.size() * 2);
        for (size_t i = 0; i < m.out.size(); ++i) Put16(&bytes[2 * i], uint16_t(m.out[i]));
        std::fwrite(bytes.data(), 1, bytes.size(), m.wav);
        m.wavBytes += bytes.size();
        WavHeader(m);
        std::fflush(m.wav);
    }
    return frames;
}

bool Valid(const Mixer& m, const PlatAudioVoice* v) {
    return std::find(m.voices.begin(), m.voices.end(), v) != m.voices.end();
}

PlatAudioSink SinkFromName(const char* name, PlatAudioSink def) {
    if (!name || !*name) return def;
    if (!std::strcmp(name, "sdl")) return PLAT_AUDIO_SINK_SDL;
    if (!std::strcmp(name, "wav")) return PLAT_AUDIO_SINK_WAV;
    if (!std::strcmp(name, "silence")) return PLAT_AUDIO_SINK_SILENCE;
    LogMsgA(LOG_LEVEL_ERROR, "Audio: unknown sink '%s' in VY_AUDIO_SINK, using the setting", name);
    return def;
}

}  // namespace

int PlatAudioOpen(const PlatAudioConfig* config) {
    ASSERT(config);
    Mixer& m = M();
    std::unique_lock<std::mutex> hold(m.lock);
    if (m.open) return 0;
    m.rate = config->rate ? config->rate : 44100;
    m.sink = SinkFromName(std::getenv("VY_AUDIO_SINK"), config->sink);
    m.listener = {0, 0, 0};
    m.forward = {0, 1, 0};
    m.rolloff = 1.0f;
    m.rampFrames = std::max<uint32_t>(1, uint32_t(uint64_t(m.rate) * PLAT_AUDIO_RAMP_MS / 1000));
    m.limiterEnv = 0.0f;
    m.limiterRelease = float(std::exp(-1.0 / (kLimiterRelease * m.rate)));
    if (m.sink == PLAT_AUDIO_SINK_WAV) {
        const char* path = config->wavPath ? config->wavPath : std::getenv("VY_AUDIO_WAV");
        if (!path || !*path) {
            LogMsgA(LOG_LEVEL_ERROR, "Audio: the WAV sink needs a file name (VY_AUDIO_WAV)");
            return 0;
        }
        m.wav = std::fopen(path, "wb");
        if (!m.wav) {
            LogMsgA(LOG_LEVEL_ERROR, "Audio: cannot create the WAV file '%s'", path);
            return 0;
        }
        m.wavBytes = 0;
        WavHeader(m);
        m.deviceName = path;
    } else if (m.sink == PLAT_AUDIO_SINK_SDL) {
        hold.unlock();  // SDL's audio thread may call back at once
        QuietAlsa();
        bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        SDL_AudioSpec want{}, have{};
        want.freq = int(m.rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = SdlCallback;
        SDL_AudioDeviceID dev = ok ? SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) : 0;
        hold.lock();
        if (!dev) {
            // One line on the terminal for the player; SDL's reason in the log.
            LogMsgA(LOG_LEVEL_ERROR, "Audio: no sound device; sound is off (%s)", SDL_GetError());
            std::fprintf(stderr, "no sound device; sound is off\n");
            if (ok) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            // SDL keeps the error text in storage of this thread, which is
            // lost when a thread of ours ends.
            SDL_TLSCleanup();
            m.sink = PLAT_AUDIO_SINK_SILENCE;
        } else {
            m.sdlDevice = dev;
            const char* name = SDL_GetCurrentAudioDriver();
            m.deviceName = std::string("SDL ") + (name ? name : "audio");
        }
    }
    if (m.sink == PLAT_AUDIO_SINK_SILENCE) m.deviceName = "Silence";
    m.lastPump = std::chrono::steady_clock::now();
    m.pumpCarry = 0.0;
    m.open = true;
    SDL_AudioDeviceID start = m.sdlDevice;
    hold.unlock();  // SDL's callback holds the device's lock and then takes ours
    if (start) SDL_PauseAudioDevice(start, 0);
    return 1;
}

void PlatAudioClose() {
    Mixer& m = M();
    SDL_AudioDeviceID dev;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        if (!m.open) return;
        dev = m.sdlDevice;
        m.sdlDevice = 0;
        m.reverb = Mixer::Reverb{};  // the next device starts without reverb
    }
    if (dev) {  // outside the lock: closing waits for the callback
        SDL_CloseAudioDevice(dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> hold(m.lock);
    if (m.wav) {
        WavHeader(m);
        std::fclose(m.wav);
        m.wav = nullptr;
    }
    for (PlatAudioVoice* v : m.voices) delete v;
    m.voices.clear();
    m.tails.clear();
    m.open = false;
    m.sink = PLAT_AUDIO_SINK_SILENCE;
}

int PlatAudioIsOpen() {
    std::lock_guard<std::mutex> hold(M().lock);
    return M().open;
}

PlatAudioSink PlatAudioGetSink() {
    std::lock_guard<std::mutex> hold(M().lock);
    return M().sink;
}

uint32_t PlatAudioGetRate() {
    std::lock_guard<std::mutex> hold(M().lock);
    return M().rate;
}

const char* PlatAudioGetDeviceName() {
    std::lock_guard<std::mutex> hold(M().lock);
    return M().open ? M().deviceName.c_str() : "Unknown Device";
}

const char* PlatAudioGetVendorName() {
    std::lock_guard<std::mutex> hold(M().lock);
    if (!M().open) return "Unknown Vendor";
    switch (M().sink) {
        case PLAT_AUDIO_SINK_SDL: return "SDL";
        case PLAT_AUDIO_SINK_WAV: return "Velmora WAV writer";
        default: return "Velmora";
    }
}

uint32_t PlatAudioRender(uint32_t frames) {
    std::lock_guard<std::mutex> hold(M().lock);
    return RenderLocked(M(), frames);
}

uint32_t PlatAudioPump() {
    Mixer& m = M();
    std::lock_guard<std::mutex> hold(m.lock);
    auto now = std::chrono::steady_clock::now();
    double due = std::chrono::duration<double>(now - m.lastPump).count() * m.rate + m.pumpCarry;
    m.lastPump = now;
    due = std::min(due, double(m.rate));
    uint32_t frames = uint32_t(due);
    m.pumpCarry = due - frames;
    return frames ? RenderLocked(m, frames) : 0;
}

void PlatAudioMix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> hold(M().lock);
    MixLocked(M(), out, frames);
}

uint32_t PlatAudioActiveVoices() {
    std::lock_guard<std::mutex> hold(M().lock);
    uint32_t n = 0;
    for (PlatAudioVoice* v : M().voices) n += v->playing;
    return n;
}

void PlatAudioSetListener(const Vec3& position, const Vec3& forward) {
    std::lock_guard<std::mutex> hold(M().lock);
    M().listener = position;
    M().forward = forward;
}

void PlatAudioSetRolloff(float rolloff) {
    std::lock_guard<std::mutex> hold(M().lock);
    M().rolloff = std::clamp(rolloff, 0.0f, 10.0f);
}

PlatAudioVoice* PlatAudioVoiceCreate(uint32_t rate, uint32_t channels, uint32_t bytes, uint32_t flags) {
    Mixer& m = M();
    std::lock_guard<std::mutex> hold(m.lock);
    if ((channels != 1 && channels != 2) || rate == 0 || rate > 384000) {
        LogMsgA(LOG_LEVEL_ERROR, "Audio: voice format refused (%u channels at %u Hz)", channels, rate);
        return nullptr;
    }
    if (m.voices.size() >= PLAT_AUDIO_MAX_BUFFERS) {
        LogMsgA(LOG_LEVEL_ERROR, "Audio: all %u voices are in use", PLAT_AUDIO_MAX_BUFFERS);
        return nullptr;
    }
    auto* v = new PlatAudioVoice;
    v->data = std::make_shared<VoiceData>(bytes, channels);
    v->channels = channels;
    v->frames = bytes / (2 * channels);
    v->flags = flags;
    v->rate = rate;
    m.voices.push_back(v);
    return v;
}

PlatAudioVoice* PlatAudioVoiceDuplicate(PlatAudioVoice* voice) {
    Mixer& m = M();
    std::lock_guard<std::mutex> hold(m.lock);
    ASSERT(Valid(m, voice));
    if (m.voices.size() >= PLAT_AUDIO_MAX_BUFFERS) {
        LogMsgA(LOG_LEVEL_ERROR, "Audio: all %u voices are in use", PLAT_AUDIO_MAX_BUFFERS);
        return nullptr;
    }
    auto* v = new PlatAudioVoice(*voice);
    v->playing = false;
    v->pos = 0;
    v->rampLeft = 0;
    for (int c = 0; c < 2; ++c) v->gain[c] = v->target[c] = 0.0f;
    m.voices.push_back(v);
    return v;
}

void PlatAudioVoiceDestroy(PlatAudioVoice* voice) {
    Mixer& m = M();
    std::lock_guard<std::mutex> hold(m.lock);
    auto it = std::find(m.voices.begin(), m.voices.end(), voice);
    ASSERT(it != m.voices.end());
    FadeOut(m, voice);
    m.voices.erase(it);
    delete voice;
}

#define VOICE_OP(body)                            \
    Mixer& m = M();                               \
    std::lock_guard<std::mutex> hold(m.lock);     \
    ASSERT(Valid(m, voice));                      \
    body

void PlatAudioVoiceWrite(PlatAudioVoice* voice, uint32_t offset, const void* data, uint32_t bytes) {
    VOICE_OP(
        VoiceData& vd = *voice->data;
        std::vector<uint8_t>& d = vd.bytes;
        if (d.empty()) return;
        const auto* src = static_cast<const uint8_t*>(data);
        size_t at = offset % d.size();
        while (bytes) {
            size_t n = std::min<size_t>(bytes, d.size() - at);
            std::memcpy(d.data() + at, src, n);
            vd.Convert(at, at + n);
            src += n;
            bytes -= uint32_t(n);
            at = 0;
        })
}

int PlatAudioVoicePlay(PlatAudioVoice* voice, int loop) {
    VOICE_OP(
        uint32_t playing = 0;
        for (PlatAudioVoice* v : m.voices) playing += v->playing && v != voice;
        FadeOut(m, voice);  // a restart fades the sound out while the new start fades in
        voice->pos = 0;
        voice->rampLeft = 0;
        for (int c = 0; c < 2; ++c) voice->gain[c] = voice->target[c] = 0.0f;
        voice->loop = loop != 0;
        voice->playing = playing < PLAT_AUDIO_MAX_VOICES;
        return voice->playing ? 1 : 0;)
}

void PlatAudioVoiceSetFlags(PlatAudioVoice* voice, uint32_t flags) { VOICE_OP(voice->flags = flags;) }

void PlatAudioVoiceStop(PlatAudioVoice* voice) { VOICE_OP(FadeOut(m, voice); voice->playing = false;) }
void PlatAudioVoiceStopLooping(PlatAudioVoice* voice) { VOICE_OP(voice->loop = false; voice->flags &= ~PLAT_AUDIO_VOICE_RING;) }
int  PlatAudioVoiceIsPlaying(PlatAudioVoice* voice) { VOICE_OP(return voice->playing;) }

uint32_t PlatAudioVoiceGetPosition(PlatAudioVoice* voice) {
    VOICE_OP(
        uint32_t f = uint32_t(voice->pos >> 32);
        if (voice->frames && f >= voice->frames) f = voice->frames - 1;
        return f * voice->channels * 2;)
}

void PlatAudioVoiceSetLevel(PlatAudioVoice* voice, int32_t level) { VOICE_OP(voice->level = std::clamp(level, -10000, 0);) }
void PlatAudioVoiceSetPan(PlatAudioVoice* voice, float pan) { VOICE_OP(voice->pan = std::clamp(pan, -1.0f, 1.0f);) }
void PlatAudioVoiceSetRate(PlatAudioVoice* voice, uint32_t rate) { VOICE_OP(voice->rate = std::clamp<uint32_t>(rate, 1, 384000);) }
void PlatAudioVoiceSetPosition(PlatAudioVoice* voice, const Vec3& position) { VOICE_OP(voice->position = position;) }

void PlatAudioVoiceSetRoomSend(PlatAudioVoice* voice, int32_t level) { VOICE_OP(voice->roomSend = std::clamp(level, -10000, 0);) }
void PlatAudioVoiceSetOcclusion(PlatAudioVoice* voice, int32_t level) { VOICE_OP(voice->occlusion = std::clamp(level, -10000, 0);) }

void PlatAudioSetReverb(const PlatAudioReverb& reverb) {
    std::lock_guard<std::mutex> hold(M().lock);
    ReverbSetUp(M(), reverb);
}

void PlatAudioVoiceSetDistances(PlatAudioVoice* voice, float minDistance, float maxDistance) {
    VOICE_OP(voice->minDistance = minDistance; voice->maxDistance = maxDistance;)
}
