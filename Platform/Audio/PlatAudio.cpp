// The mixer and its sinks (see PlatAudio.h).
#include "Platform/Audio/PlatAudio.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PlatAudioVoice {
    std::shared_ptr<std::vector<uint8_t>> data;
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
};

namespace {

struct Mixer {
    std::mutex                   lock;
    bool                         open = false;
    PlatAudioSink                sink = PLAT_AUDIO_SINK_SILENCE;
    uint32_t                     rate = 44100;
    std::string                  deviceName;
    std::vector<PlatAudioVoice*> voices;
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

int16_t Sample(const PlatAudioVoice* v, uint32_t frame, uint32_t ch) {
    const uint8_t* p = v->data->data() + (size_t(frame) * v->channels + ch) * 2;
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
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

// Frames [i, i + n) of a voice whose position stays below its last frame,
// so that every frame read has its next one in the data.
template <uint32_t Channels>
void MixRun(PlatAudioVoice* v, const int16_t* d, float gl, float gr, uint64_t step, float* acc, uint32_t n) {
    uint64_t pos = v->pos;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t f = uint32_t(pos >> 32);
        const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
        const int16_t* p = d + size_t(f) * Channels;
        const float l0 = p[0], l1 = p[Channels];
        const float r0 = Channels == 2 ? p[1] : l0, r1 = Channels == 2 ? p[Channels + 1] : l1;
        acc[2 * i] += gl * (l0 + (l1 - l0) * t);
        acc[2 * i + 1] += gr * (r0 + (r1 - r0) * t);
        pos += step;
    }
    v->pos = pos;
}

void MixVoice(const Mixer& m, PlatAudioVoice* v, float* acc, uint32_t frames) {
    if (!v->frames) { v->playing = false; return; }
    float gl, gr;
    VoiceGains(m, v, &gl, &gr);
    const uint64_t step = (uint64_t(v->rate) << 32) / m.rate;
    const uint64_t end = uint64_t(v->frames) << 32;
    const uint64_t lastFrame = uint64_t(v->frames - 1) << 32;
    const bool wraps = v->loop || (v->flags & PLAT_AUDIO_VOICE_RING);
    const auto* d = reinterpret_cast<const int16_t*>(v->data->data());
    for (uint32_t i = 0; i < frames;) {
        if (v->pos >= end) {
            if (wraps) v->pos %= end;
            else { v->playing = false; v->pos = end; return; }
        }
        if (v->pos < lastFrame) {
            // The run of frames before the last one, without checks.
            uint64_t n = (lastFrame - v->pos + step - 1) / step;
            n = std::min<uint64_t>(n, frames - i);
            if (v->channels == 2) MixRun<2>(v, d, gl, gr, step, acc + 2 * i, uint32_t(n));
            else MixRun<1>(v, d, gl, gr, step, acc + 2 * i, uint32_t(n));
            i += uint32_t(n);
            continue;
        }
        // The last frame: its next one is the first (looping) or itself.
        uint32_t f = uint32_t(v->pos >> 32);
        float t = float(uint32_t(v->pos)) * (1.0f / 4294967296.0f);
        uint32_t g = wraps ? 0 : f;
        float l0 = Sample(v, f, 0), r0 = v->channels == 2 ? Sample(v, f, 1) : l0;
        float l1 = Sample(v, g, 0), r1 = v->channels == 2 ? Sample(v, g, 1) : l1;
        acc[2 * i] += gl * (l0 + (l1 - l0) * t);
        acc[2 * i + 1] += gr * (r0 + (r1 - r0) * t);
        v->pos += step;
        ++i;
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

// Mixes frames into out; the caller holds the lock.
void MixLocked(Mixer& m, int16_t* out, uint32_t frames) {
    m.acc.assign(size_t(frames) * 2, 0.0f);
    if (!m.reverb.on) {
        for (PlatAudioVoice* v : m.voices)
            if (v->playing) MixVoice(m, v, m.acc.data(), frames);
    } else {
        // Each voice is mixed on its own: its direct sound (less its
        // occlusion) goes to the output, its room send to the reverb.
        m.wet.assign(frames, 0.0f);
        for (PlatAudioVoice* v : m.voices) {
            if (!v->playing) continue;
            m.dry.assign(size_t(frames) * 2, 0.0f);
            MixVoice(m, v, m.dry.data(), frames);
            const float direct = LevelGain(v->occlusion), send = LevelGain(v->roomSend) * 0.5f;
            for (uint32_t i = 0; i < frames; ++i) {
                m.acc[2 * i] += m.dry[2 * i] * direct;
                m.acc[2 * i + 1] += m.dry[2 * i + 1] * direct;
                m.wet[i] += (m.dry[2 * i] + m.dry[2 * i + 1]) * send;
            }
        }
        ReverbRun(m, frames);
    }
    for (size_t i = 0; i < m.acc.size(); ++i)
        out[i] = int16_t(std::lrint(std::clamp(m.acc[i], -32768.0f, 32767.0f)));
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
    LogMsgA(2, "Audio: unknown sink '%s' in VY_AUDIO_SINK, using the setting", name);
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
    if (m.sink == PLAT_AUDIO_SINK_WAV) {
        const char* path = config->wavPath ? config->wavPath : std::getenv("VY_AUDIO_WAV");
        if (!path || !*path) {
            LogMsgA(2, "Audio: the WAV sink needs a file name (VY_AUDIO_WAV)");
            return 0;
        }
        m.wav = std::fopen(path, "wb");
        if (!m.wav) {
            LogMsgA(2, "Audio: cannot create the WAV file '%s'", path);
            return 0;
        }
        m.wavBytes = 0;
        WavHeader(m);
        m.deviceName = path;
    } else if (m.sink == PLAT_AUDIO_SINK_SDL) {
        hold.unlock();  // SDL's audio thread may call back at once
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
            LogMsgA(2, "Audio: no SDL audio output (%s), the mixer renders silence", SDL_GetError());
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
        LogMsgA(2, "Audio: voice format refused (%u channels at %u Hz)", channels, rate);
        return nullptr;
    }
    if (m.voices.size() >= PLAT_AUDIO_MAX_BUFFERS) {
        LogMsgA(2, "Audio: all %u voices are in use", PLAT_AUDIO_MAX_BUFFERS);
        return nullptr;
    }
    auto* v = new PlatAudioVoice;
    v->data = std::make_shared<std::vector<uint8_t>>(bytes, 0);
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
        LogMsgA(2, "Audio: all %u voices are in use", PLAT_AUDIO_MAX_BUFFERS);
        return nullptr;
    }
    auto* v = new PlatAudioVoice(*voice);
    v->playing = false;
    v->pos = 0;
    m.voices.push_back(v);
    return v;
}

void PlatAudioVoiceDestroy(PlatAudioVoice* voice) {
    Mixer& m = M();
    std::lock_guard<std::mutex> hold(m.lock);
    auto it = std::find(m.voices.begin(), m.voices.end(), voice);
    ASSERT(it != m.voices.end());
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
        std::vector<uint8_t>& d = *voice->data;
        if (d.empty()) return;
        const auto* src = static_cast<const uint8_t*>(data);
        size_t at = offset % d.size();
        while (bytes) {
            size_t n = std::min<size_t>(bytes, d.size() - at);
            std::memcpy(d.data() + at, src, n);
            src += n;
            bytes -= uint32_t(n);
            at = 0;
        })
}

uint32_t PlatAudioVoiceGetBytes(PlatAudioVoice* voice) { VOICE_OP(return uint32_t(voice->data->size());) }

int PlatAudioVoicePlay(PlatAudioVoice* voice, int loop) {
    VOICE_OP(
        uint32_t playing = 0;
        for (PlatAudioVoice* v : m.voices) playing += v->playing && v != voice;
        voice->pos = 0;
        voice->loop = loop != 0;
        voice->playing = playing < PLAT_AUDIO_MAX_VOICES;
        return voice->playing ? 1 : 0;)
}

void PlatAudioVoiceSetFlags(PlatAudioVoice* voice, uint32_t flags) { VOICE_OP(voice->flags = flags;) }

void PlatAudioVoiceStop(PlatAudioVoice* voice) { VOICE_OP(voice->playing = false;) }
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
