// 64 positional voices mixed into 60 s of 44.1 kHz 16-bit stereo output:
// the mixer of Platform/Audio against OpenAL Soft's loopback device
// (ALC_SOFT_loopback) rendering the same sources: mono 16-bit noise at
// 11,025 to 44,100 Hz, looping, placed around the listener at 5 to 50 units
// with the same clamped inverse-distance rule (reference 1, maximum 1000,
// rolloff 1). Ours resamples with its band-limited resampler; the peer runs
// once with its best band-limited resampler (its highest-order sinc), the
// like of ours, and once with its linear one for scale.
//
// The resampler alone, against libsamplerate (the Debian-packaged
// library made for this) on the same 10 s of mono noise from 22,050 to
// 44,100 Hz: ours, and the library's fastest and medium sinc converters.
//
// "ratio" below the table is our speed over the peer's (> 1: ours is
// faster); the goal is at most 1.5 times the peer's time, a ratio of 0.67
// or more.
#include "Bench/BenchRatio.h"
#include "Base/rtl/RtlMath.h"
#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatAudioResample.h"

#include <samplerate.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The number of sources in both mixers. Being a multiple of four, it gives every rate in
// kSourceRates 16 voices.
constexpr uint32_t kVoices = 64;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 60;
// Frames per mixing call. 60 s are 2,646,000 frames, which is not a whole number of blocks, so
// both mixers render 2584 blocks, 16 frames more than are counted.
constexpr uint32_t kBlock = 1024;
// The last rate equals the output rate, and the others have to be raised to it.
constexpr uint32_t kSourceRates[] = {11025, 22050, 32000, 44100};

// One voice's input, shared by both mixers so that they work on identical samples and positions.
struct Source {
    uint32_t             rate;
    Vec3                 position;
    std::vector<int16_t> samples;  // one second
};

// Built once from a fixed seed. Both benchmarks call it during setup, before their timed loops.
const std::vector<Source>& Sources() {
    static const std::vector<Source> sources = [] {
        std::vector<Source> s(kVoices);
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < kVoices; ++i) {
            s[i].rate = kSourceRates[i % 4];
            // Steps of 0.7 radians around the listener, with distances that repeat every ten
            // voices: voice 13 sits at 5 + 3 x 5 = 20 units.
            float angle = float(i) * 0.7f, distance = 5.0f + float(i % 10) * 5.0f;
            s[i].position = {distance * std::cos(angle), distance * std::sin(angle), 0.0f};
            s[i].samples.resize(s[i].rate);
            for (int16_t& v : s[i].samples) {
                // A linear congruential generator that relies on unsigned wrap-around. The upper
                // 16 bits are used because the low bits of such a generator repeat quickly.
                seed = seed * 1103515245u + 12345u;
                // The cast applies before the division: 0 to 65535 becomes -32768 to 32767, then
                // -8192 to 8191. The quarter level leaves headroom when many voices add up.
                v = int16_t(int32_t(seed >> 16) - 32768) / 4;
            }
        }
        return s;
    }();
    return sources;
}

void MixerVoices(benchmark::State& state, plataudio::ResampleForm form) {
    // The form is a setting shared by the whole process, so it is put back to the best one at the
    // end for the benchmarks that follow.
    plataudio::ResampleForceForm(form);
    // A silent sink at the output rate. The benchmark asks for the blocks itself through
    // PlatAudioMix.
    PlatAudioConfig config{PLAT_AUDIO_SINK_SILENCE, nullptr, kRate};
    if (!PlatAudioOpen(&config)) {
        state.SkipWithError("the mixer did not open");
        return;
    }
    PlatAudioSetListener({0, 0, 0}, {0, 1, 0});
    PlatAudioSetRolloff(1.0f);
    std::vector<PlatAudioVoice*> voices;
    for (const Source& s : Sources()) {
        // Sizes are in bytes, hence two per 16-bit mono sample.
        PlatAudioVoice* v = PlatAudioVoiceCreate(s.rate, 1, uint32_t(s.samples.size() * 2), PLAT_AUDIO_VOICE_3D);
        PlatAudioVoiceWrite(v, 0, s.samples.data(), uint32_t(s.samples.size() * 2));
        PlatAudioVoiceSetDistances(v, 1.0f, 1000.0f);
        PlatAudioVoiceSetPosition(v, s.position);
        PlatAudioVoicePlay(v, 1);
        voices.push_back(v);
    }
    // Two samples per frame for stereo.
    std::vector<int16_t> out(kBlock * 2);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate * kSeconds; done += kBlock) {
            PlatAudioMix(out.data(), kBlock);
            // Reads one sample of each block, at index 0 and 1024 in turn, so that the output is
            // used at next to no cost.
            checksum += out[done % (kBlock * 2)];
        }
    }
    benchmark::DoNotOptimize(checksum);
    // Counts output frames, not frames times voices, the same as in OpenAlVoices, so the two rates
    // can be divided.
    state.SetItemsProcessed(int64_t(state.iterations()) * kRate * kSeconds);
    // The voices go before the mixer that owns the output is closed.
    for (PlatAudioVoice* v : voices) PlatAudioVoiceDestroy(v);
    PlatAudioClose();
    plataudio::ResampleForceForm(plataudio::ResampleBestForm());
}

// Ten seconds at 22,050 Hz: 220,500 frames in, 441,000 out.
constexpr uint32_t kConvertIn = 22050 * 10;

const std::vector<float>& ConvertInput() {
    static const std::vector<float> in = [] {
        // Zeros of kGuard frames on either side of the noise, so that a filter reaching before the
        // first frame or past the last reads silence inside the vector.
        std::vector<float> v(kConvertIn + 2 * plataudio::kGuard, 0.0f);
        uint32_t seed = 777;
        for (uint32_t i = 0; i < kConvertIn; ++i) {
            seed = seed * 1103515245u + 12345u;
            v[plataudio::kGuard + i] = float(int32_t(seed >> 16) - 32768) / 4;
        }
        return v;
    }();
    return in;
}

void ResampleOurs(benchmark::State& state) {
    // Points at the first real frame, past the leading guard. The array has one entry, for the one
    // channel.
    const float* x[1] = {ConvertInput().data() + plataudio::kGuard};
    std::vector<float> out(2 * kConvertIn);
    for (auto _ : state) {
        // The step is half of 2^32, so each output frame moves on by half an input frame: 441,000
        // x 0.5 = 220,500, the whole input.
        plataudio::ResampleRun(x, 1, 0, uint64_t(1) << 31, uint32_t(out.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void ResampleLibsamplerate(benchmark::State& state, int converter) {
    const float* in = ConvertInput().data() + plataudio::kGuard;
    // 64 frames of room beyond the expected 441,000.
    std::vector<float> out(2 * kConvertIn + 64);
    for (auto _ : state) {
        SRC_DATA d{};
        d.data_in = in;
        d.input_frames = kConvertIn;
        d.data_out = out.data();
        d.output_frames = long(out.size());
        // The library takes output rate over input rate, 44,100 / 22,050, the inverse of the step
        // in ResampleOurs.
        d.src_ratio = 2.0;
        d.end_of_input = 1;
        // src_simple sets up and frees a converter on every call, so that is part of the peer's
        // time.
        if (src_simple(&d, converter, 1) != 0) {
            state.SkipWithError("libsamplerate refused the conversion");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kConvertIn);
}

// The peer's resampler: "sinc" the last (highest order) named "...Sinc",
// "linear" the one named "Linear"; -1 when it has none such.
ALint PeerResampler(const std::string& kind) {
    ALint found = -1;
    // Without the extension the queries below are not valid, so this comes first. It asks the
    // current context, which the caller must have set.
    if (!alIsExtensionPresent("AL_SOFT_source_resampler")) return found;
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    for (ALint i = 0; i < count; ++i) {
        const std::string name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
        // The loop does not stop at a match, so the last one wins, which for "sinc" is the highest
        // index. "Linear" must match in full.
        if (kind == "linear" ? name == "Linear" : name.find("Sinc") != std::string::npos) found = i;
    }
    return found;
}

// Mirrors MixerVoices step by step: the same sources, listener, distances and block size, rendered
// on demand by a loopback device instead of a sound card.
void OpenAlVoices(benchmark::State& state, const std::string& kind) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // Pairs of name and value, ended by 0. HRTF is switched off to get plain stereo mixing, and
    // room for all 64 mono sources is requested.
    const ALCint attrs[] = {ALC_FREQUENCY,     int(kRate), ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_HRTF_SOFT, ALC_FALSE,
                            ALC_MONO_SOURCES,  int(kVoices), 0};
    ALCcontext* context = device ? alcCreateContext(device, attrs) : nullptr;
    if (!context) {
        if (device) alcCloseDevice(device);
        state.SkipWithError("OpenAL Soft's loopback context did not open");
        return;
    }
    // The al calls act on the current context, so this precedes them all, PeerResampler included.
    alcMakeContextCurrent(context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // The first three values are the facing direction, the last three the up vector. The direction
    // is the one MixerVoices gives its listener.
    const ALfloat orientation[] = {0, 1, 0, 0, 0, 1};
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
    const ALint resampler = PeerResampler(kind);
    // There is no return here: a skipped state leaves the timed loop unentered, and the function
    // goes on to its cleanup.
    if (resampler < 0) state.SkipWithError(("OpenAL Soft has no " + kind + " resampler").c_str());
    else state.SetLabel(alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, resampler));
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
        if (resampler >= 0) alSourcei(sources[i], AL_SOURCE_RESAMPLER_SOFT, resampler);
        alSourcePlay(sources[i]);
    }
    // OpenAL keeps the first error until it is asked, so one check covers the whole setup above.
    if (alGetError() != AL_NO_ERROR) state.SkipWithError("OpenAL Soft refused the sources");
    std::vector<int16_t> out(kBlock * 2);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate * kSeconds; done += kBlock) {
            // Takes a count of frames, not samples: 1024 frames fill the 2048 entries of out.
            alcRenderSamplesSOFT(device, out.data(), ALCsizei(kBlock));
            checksum += out[done % (kBlock * 2)];
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRate * kSeconds);
    // Sources go first, since a buffer still attached to a source cannot be deleted. Then the
    // context is released before it is destroyed, and the device is closed last.
    alDeleteSources(ALsizei(kVoices), sources.data());
    alDeleteBuffers(ALsizei(kVoices), buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// The capture name and the real-time suffix form the full name, here MixerVoices/best/real_time,
// which main looks up. Renaming one means changing the other.
BENCHMARK_CAPTURE(MixerVoices, best, plataudio::ResampleBestForm())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(MixerVoices, sse2, plataudio::RESAMPLE_SSE2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenAlVoices, sinc, std::string("sinc"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenAlVoices, linear, std::string("linear"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ResampleOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ResampleLibsamplerate, fastest, SRC_SINC_FASTEST)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ResampleLibsamplerate, medium, SRC_SINC_MEDIUM_QUALITY)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Each row holds a label, our benchmark and the peer's. Our best mixer run and our resampler
    // run each appear in two rows, against different peers.
    return BenchRatioMain(argc, argv,
                          {{"64 positional voices, 60 s, against the peer's sinc", "MixerVoices/best/real_time", "OpenAlVoices/sinc/real_time"},
                           {"the same, our SSE2 form", "MixerVoices/sse2/real_time", "OpenAlVoices/sinc/real_time"},
                           {"the same, against the peer's linear", "MixerVoices/best/real_time", "OpenAlVoices/linear/real_time"},
                           {"10 s mono 22,050 to 44,100, libsamplerate fastest", "ResampleOurs/real_time",
                            "ResampleLibsamplerate/fastest/real_time"},
                           {"10 s mono 22,050 to 44,100, libsamplerate medium", "ResampleOurs/real_time",
                            "ResampleLibsamplerate/medium/real_time"}});
}
