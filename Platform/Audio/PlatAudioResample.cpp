// The mixer's band-limited resampler (see PlatAudioResample.h).
#include "Platform/Audio/PlatAudioResample.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace plataudio {
namespace {

// Slightly below half the lower rate, so the window's roll-off has room before the band edge.
constexpr double kCutoff = 0.49;  // of the lower rate
constexpr double kBeta   = 9.0;
// 24 * 256 + 2 = 6146 entries: index 6144 is the kernel's end, where it is 0, and one more zero
// lets RunWide read entry a + 1 there.
constexpr uint32_t kProtoSize = kHalfTaps * kPhases + 2;

// A row of 48 floats takes 192 bytes, a multiple of 32, so the taps and the differences behind
// them both start on the boundary that the aligned loads need. Changing kTaps must keep that, and
// must keep it a multiple of 8 for the AVX2 loop.
struct Tables {
    // Per phase p (t = p / kPhases): the taps at t and the difference to
    // the next phase's, for frames f - 23 .. f + 24.
    alignas(32) float row[kPhases][2][kTaps];
    // The kernel from 0 to kHalfTaps lobes in steps of 1 / kPhases.
    float proto[kProtoSize];
};

// Sums the power series of the modified Bessel function I0, each term made from the one before;
// for arguments up to kBeta the 39 steps leave a negligible rest.
double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The windowed sinc at x input frames from its centre. The early return also keeps the square
// root's argument positive.
double Kernel(double x) {
    const double w = x / kHalfTaps;
    if (w <= -1.0 || w >= 1.0) return 0.0;
    const double pi = 3.14159265358979323846, a = 2 * kCutoff * x;
    const double sinc = a == 0 ? 1.0 : std::sin(pi * a) / (pi * a);
    return 2 * kCutoff * sinc * BesselI0(kBeta * std::sqrt(1 - w * w)) / BesselI0(kBeta);
}

// Built once, on first use, under the language's guard for function statics, and never freed, so
// the reference stays valid on whichever thread renders.
const Tables& T() {
    static const Tables* t = [] {
        auto* tb = new Tables;
        double taps[kPhases + 1][kTaps];
        // One phase more than is stored: phase 255 needs the taps of phase 256 for its difference.
        for (uint32_t p = 0; p <= kPhases; ++p) {
            double sum = 0;
            for (uint32_t j = 0; j < kTaps; ++j) sum += taps[p][j] = Kernel(double(j) - (kHalfTaps - 1) - double(p) / kPhases);
            // Each row sums to 1, so the differences sum to 0 and interpolated taps keep unity
            // gain too.
            for (uint32_t j = 0; j < kTaps; ++j) taps[p][j] /= sum;  // unity gain at every phase
        }
        for (uint32_t p = 0; p < kPhases; ++p)
            for (uint32_t j = 0; j < kTaps; ++j) {
                tb->row[p][0][j] = float(taps[p][j]);
                tb->row[p][1][j] = float(taps[p + 1][j] - taps[p][j]);
            }
        for (uint32_t i = 0; i < kProtoSize; ++i) tb->proto[i] = float(Kernel(double(i) / kPhases));
        return tb;
    }();
    return *t;
}

std::atomic<int> gForm{-1};

// The top 8 bits of the fraction pick the phase, the low 24 the place between two phases, which a
// float holds exactly: 0x80400000 gives phase 128 and u = 0.25.
inline const float* Row(uint32_t frac, float* u) {
    *u = float(frac & 0xFFFFFF) * (1.0f / 16777216.0f);
    return T().row[frac >> 24][0];
}

inline float Sum4(__m128 s) {
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

// The low half of pos is the fraction, the high half the frame. At half the output rate step is
// 0x80000000, so a start on a whole frame alternates between phases 0 and 128.
template <uint32_t Channels>
void RunSse2(const float* const* x, uint64_t pos, uint64_t step, uint32_t n, float* out) {
    for (uint32_t i = 0; i < n; ++i, pos += step) {
        float u;
        const float* r = Row(uint32_t(pos), &u);
        const __m128 uu = _mm_set1_ps(u);
        // Signed, because the first tap may lie before frame 0: position 10 starts at frame -13,
        // inside the caller's guard.
        const int64_t f = int64_t(pos >> 32) - int64_t(kHalfTaps - 1);
        const float* d0 = x[0] + f;
        // With one channel this is x[0] again, so x[1] is not read.
        const float* d1 = x[Channels - 1] + f;
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
        for (uint32_t j = 0; j < kTaps; j += 4) {
            const __m128 c = _mm_add_ps(_mm_load_ps(r + j), _mm_mul_ps(uu, _mm_load_ps(r + kTaps + j)));
            s0 = _mm_add_ps(s0, _mm_mul_ps(c, _mm_loadu_ps(d0 + j)));
            if (Channels == 2) s1 = _mm_add_ps(s1, _mm_mul_ps(c, _mm_loadu_ps(d1 + j)));
        }
        out[Channels * i] = Sum4(s0);
        if (Channels == 2) out[2 * i + 1] = Sum4(s1);
    }
}

__attribute__((target("avx2"))) inline float Sum8(__m256 v) {
    return Sum4(_mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1)));
}

// The same steps as RunSse2, eight taps at a time. The target attribute allows AVX2 in this
// function alone, so it may run only on a processor that has it.
template <uint32_t Channels>
__attribute__((target("avx2"))) void RunAvx2(const float* const* x, uint64_t pos, uint64_t step, uint32_t n, float* out) {
    for (uint32_t i = 0; i < n; ++i, pos += step) {
        float u;
        const float* r = Row(uint32_t(pos), &u);
        const __m256 uu = _mm256_set1_ps(u);
        const int64_t f = int64_t(pos >> 32) - int64_t(kHalfTaps - 1);
        const float* d0 = x[0] + f;
        const float* d1 = x[Channels - 1] + f;
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
        for (uint32_t j = 0; j < kTaps; j += 8) {
            const __m256 c = _mm256_add_ps(_mm256_load_ps(r + j), _mm256_mul_ps(uu, _mm256_load_ps(r + kTaps + j)));
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(c, _mm256_loadu_ps(d0 + j)));
            if (Channels == 2) s1 = _mm256_add_ps(s1, _mm256_mul_ps(c, _mm256_loadu_ps(d1 + j)));
        }
        out[Channels * i] = Sum8(s0);
        if (Channels == 2) out[2 * i + 1] = Sum8(s1);
    }
}

// A voice played faster than the output: the kernel widened by the ratio
// (its cut-off at the output's rate), from the fine table.
void RunWide(const float* const* x, uint32_t channels, uint64_t pos, uint64_t step, uint32_t n, float* out) {
    // Only the kernel's width is capped; pos still advances by the full step.
    const double ratio = std::min(double(step) / 4294967296.0, double(kMaxWiden));
    const float scale = float(kPhases / ratio);
    // At ratio 2, half is 48 and scale 128, so 96 frames are weighed; at the cap half is 384,
    // which kGuard covers.
    const int32_t half = int32_t(std::ceil(kHalfTaps * ratio));
    const Tables& tb = T();
    for (uint32_t i = 0; i < n; ++i, pos += step) {
        const int64_t f = int64_t(pos >> 32);
        const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
        float s[2] = {0, 0}, sum = 0;
        for (int32_t k = 1 - half; k <= half; ++k) {
            const float at = std::fabs(float(k) - t) * scale;
            const uint32_t a = uint32_t(at);
            // Rounding half up can put the outermost frames past the kernel's end, where the table
            // stops.
            if (a + 1 >= kProtoSize) continue;
            const float c = tb.proto[a] + (at - float(a)) * (tb.proto[a + 1] - tb.proto[a]);
            sum += c;
            for (uint32_t ch = 0; ch < channels; ++ch) s[ch] += c * x[ch][f + k];
        }
        // These taps are not normalised beforehand, and their sum shifts with the position, so
        // each frame is divided by its own.
        for (uint32_t ch = 0; ch < channels; ++ch) out[channels * i + ch] = sum > 0 ? s[ch] / sum : 0.0f;
    }
}

}  // namespace

void ResampleForceForm(ResampleForm form) { gForm.store(form, std::memory_order_relaxed); }

ResampleForm ResampleBestForm() { return __builtin_cpu_supports("avx2") ? RESAMPLE_AVX2 : RESAMPLE_SSE2; }

void ResampleRun(const float* const* x, uint32_t channels, uint64_t pos, uint64_t step, uint32_t n, float* out) {
    // A plain copy keeps the samples exact, where the filter would dull the highest tones. At the
    // same step with a fraction, the table is still needed.
    if (step == (uint64_t(1) << 32) && uint32_t(pos) == 0) {
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t c = 0; c < channels; ++c) out[channels * i + c] = x[c][(pos >> 32) + i];
        return;
    }
    // The wide kernel has a single form, so a forced form has no effect here.
    if (step > (uint64_t(1) << 32)) return RunWide(x, channels, pos, step, n, out);
    int form = gForm.load(std::memory_order_relaxed);
    if (form < 0) {
        form = ResampleBestForm();
        gForm.store(form, std::memory_order_relaxed);
    }
    if (form == RESAMPLE_AVX2) {
        if (channels == 2) RunAvx2<2>(x, pos, step, n, out);
        else RunAvx2<1>(x, pos, step, n, out);
    } else {
        if (channels == 2) RunSse2<2>(x, pos, step, n, out);
        else RunSse2<1>(x, pos, step, n, out);
    }
}

}  // namespace plataudio
