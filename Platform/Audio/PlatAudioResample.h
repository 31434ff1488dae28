// The mixer's band-limited resampler: a Kaiser-windowed sinc low-pass at
// 0.49 of the lower of the two rates, 2 x 24 lobes of that rate wide
// (beta 9: images and aliases of tones up to 0.45 of the lower rate fall at
// least 85 dB), read from a table of 256 phases with linear interpolation
// between neighbouring phases.
//
// A voice played at or below the output rate takes 48 taps of its data,
// centred on its position; one played faster widens the kernel by the ratio
// (up to kMaxWiden times; past that the kernel stays that wide). The caller
// keeps kGuard frames of valid data (wrapped or zero) on both sides.
#pragma once
#include <cstdint>

namespace plataudio {

constexpr uint32_t kHalfTaps = 24;                 // taps each side at or below the output rate
constexpr uint32_t kTaps     = 2 * kHalfTaps;
constexpr uint32_t kPhases   = 256;
constexpr uint32_t kMaxWiden = 16;
constexpr uint32_t kGuard    = kHalfTaps * kMaxWiden + 2;

// Forms: SSE2 (every x86-64 processor) and AVX2, chosen once from the
// processor; tests force either one.
enum ResampleForm : int { RESAMPLE_SSE2 = 0, RESAMPLE_AVX2 = 1 };
void         ResampleForceForm(ResampleForm form);
ResampleForm ResampleBestForm();

// n output frames of `channels` (1 or 2) planar float channels from the
// 32.32 frame position `pos` on, `step` input frames per output frame (at
// most 1.0 takes the 48-tap table; exactly 1.0 at a whole frame copies),
// into out interleaved by channel. x[c] points at frame 0 of channel c;
// frames from -kGuard to the last position's frame + kGuard are readable.
void ResampleRun(const float* const* x, uint32_t channels, uint64_t pos, uint64_t step, uint32_t n, float* out);

}  // namespace plataudio
