// 64 positional voices mixed into 60 s of 44.1 kHz 16-bit stereo output:
// the mixer of Platform/Audio against OpenAL Soft's loopback device
// (ALC_SOFT_loopback) rendering the same sources: mono 16-bit noise at
// 11,025 to 44,100 Hz, looping, placed around the listener at 5 to 50 units
// with the same clamped inverse-distance rule (reference 1, maximum 1000,
// rolloff 1) and linear resampling on both sides.
//
// "ratio" below the table is our speed over the peer's (> 1: ours is
// faster); the goal is at most 1.5 times the peer's time, a ratio of 0.67
// or more.
#include "Bench/BenchRatio.h"
#include "Base/rtl/RtlMath.h"
#include "Platform/Audio/PlatAudio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Renders the same 64 looping noise sources through our mixer and through OpenAL Soft, and
// compares the real time each takes. Sources builds the shared set once; each benchmark then sets
// up its listener and voices outside the timed loop and pulls the output block by block inside it.
// Both add one output sample per block to a checksum that is handed to the benchmark library, so
// the rendered data counts as used.
constexpr uint32_t kVoices = 64;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 60;
// Sample frames per call. 60 s is 2,646,000 frames, which takes 2,584 blocks, so either side
// renders 16 frames more than it reports.
constexpr uint32_t kBlock = 1024;
constexpr uint32_t kSourceRates[] = {11025, 22050, 32000, 44100};

struct Source {
    uint32_t             rate;
    Vec3                 position;
    std::vector<int16_t> samples;  // one second
};

const std::vector<Source>& Sources() {
    static const std::vector<Source> sources = [] {
        std::vector<Source> s(kVoices);
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < kVoices; ++i) {
            s[i].rate = kSourceRates[i % 4];
            // Successive voices turn by 0.7 radians, and the distance runs through ten steps:
            // voice 13 stands at 5 + 3 * 5 = 20 units. All lie in the listener's horizontal plane.
            float angle = float(i) * 0.7f, distance = 5.0f + float(i % 10) * 5.0f;
            s[i].position = {distance * std::cos(angle), distance * std::sin(angle), 0.0f};
            s[i].samples.resize(s[i].rate);
            for (int16_t& v : s[i].samples) {
                // The unsigned arithmetic wraps by definition, so the fixed seed yields the same
                // noise in every run.
                seed = seed * 1103515245u + 12345u;
                // The upper half of the seed, 0 to 65535, is shifted to -32768 to 32767 and
                // divided by 4, which leaves samples from -8192 to 8191.
                v = int16_t(int32_t(seed >> 16) - 32768) / 4;
            }
        }
        return s;
    }();
    return sources;
}

void MixerVoices(benchmark::State& state) {
    PlatAudioConfig config{PLAT_AUDIO_SINK_SILENCE, nullptr, kRate};
    if (!PlatAudioOpen(&config)) {
        state.SkipWithError("the mixer did not open");
        return;
    }
    // At the origin, facing +y; the OpenAL listener below gets the same position and direction, so
    // a source has the same bearing on both sides.
    PlatAudioSetListener({0, 0, 0}, {0, 1, 0});
    PlatAudioSetRolloff(1.0f);
    std::vector<PlatAudioVoice*> voices;
    for (const Source& s : Sources()) {
        PlatAudioVoice* v = PlatAudioVoiceCreate(s.rate, 1, uint32_t(s.samples.size() * 2), PLAT_AUDIO_VOICE_3D);
        PlatAudioVoiceWrite(v, 0, s.samples.data(), uint32_t(s.samples.size() * 2));
        PlatAudioVoiceSetDistances(v, 1.0f, 1000.0f);
        PlatAudioVoiceSetPosition(v, s.position);
        PlatAudioVoicePlay(v, 1);
        voices.push_back(v);
    }
    std::vector<int16_t> out(kBlock * 2);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate * kSeconds; done += kBlock) {
            PlatAudioMix(out.data(), kBlock);
            // The index alternates between 0 and 1024, as done grows by 1024 and wraps at the
            // 2,048 samples of the buffer.
            checksum += out[done % (kBlock * 2)];
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRate * kSeconds);
    // The voices are destroyed while the mixer is still open.
    for (PlatAudioVoice* v : voices) PlatAudioVoiceDestroy(v);
    PlatAudioClose();
}

void OpenAlVoices(benchmark::State& state) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // Pairs of name and value ended by 0. HRTF is turned off so that the peer does plain stereo
    // panning, and 64 mono sources are requested so that every voice can have one.
    const ALCint attrs[] = {ALC_FREQUENCY,     int(kRate), ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_HRTF_SOFT, ALC_FALSE,
                            ALC_MONO_SOURCES,  int(kVoices), 0};
    ALCcontext* context = device ? alcCreateContext(device, attrs) : nullptr;
    if (!context) {
        if (device) alcCloseDevice(device);
        state.SkipWithError("OpenAL Soft's loopback context did not open");
        return;
    }
    // The al calls that follow act on the current context, so this has to come before them.
    alcMakeContextCurrent(context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    const ALfloat orientation[] = {0, 1, 0, 0, 0, 1};
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
    // Stays -1 when the extension or a resampler named "Linear" is absent. The sources then keep
    // OpenAL's default resampler, and the "linear" counter reports 0 to show that the two sides
    // differ.
    ALint linear = -1;
    if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
        ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; i < count; ++i)
            if (!std::strcmp(alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i), "Linear")) linear = i;
    }
    std::vector<ALuint> buffers(kVoices), sources(kVoices);
    alGenBuffers(ALsizei(kVoices), buffers.data());
    alGenSources(ALsizei(kVoices), sources.data());
    for (uint32_t i = 0; i < kVoices; ++i) {
        const Source& s = Sources()[i];
        alBufferData(buffers[i], AL_FORMAT_MONO16, s.samples.data(), ALsizei(s.samples.size() * 2), ALsizei(s.rate));
        alSourcei(sources[i], AL_BUFFER, ALint(buffers[i]));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcef(sources[i], AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(sources[i], AL_MAX_DISTANCE, 1000.0f);
        alSourcef(sources[i], AL_ROLLOFF_FACTOR, 1.0f);
        alSource3f(sources[i], AL_POSITION, s.position.x, s.position.y, s.position.z);
        if (linear >= 0) alSourcei(sources[i], AL_SOURCE_RESAMPLER_SOFT, linear);
        alSourcePlay(sources[i]);
    }
    // OpenAL holds on to the first error until it is read, so one check covers the whole set-up.
    // After SkipWithError the timed loop does not run, but the clean-up below still does.
    if (alGetError() != AL_NO_ERROR) state.SkipWithError("OpenAL Soft refused the sources");
    std::vector<int16_t> out(kBlock * 2);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate * kSeconds; done += kBlock) {
            alcRenderSamplesSOFT(device, out.data(), ALCsizei(kBlock));
            checksum += out[done % (kBlock * 2)];
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRate * kSeconds);
    state.counters["linear"] = linear >= 0 ? 1 : 0;
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is attached to a
    // source. The context is likewise released before it is destroyed, and the device is closed
    // last.
    alDeleteSources(ALsizei(kVoices), sources.data());
    alDeleteBuffers(ALsizei(kVoices), buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// UseRealTime adds "/real_time" to the reported names, which main has to spell out in full.
BENCHMARK(MixerVoices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenAlVoices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"64 positional voices, 60 s", "MixerVoices/real_time", "OpenAlVoices/real_time"}});
}
