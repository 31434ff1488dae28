// The transforms of the Layer III decoder in three forms that compute the
// same sums in the same order of terms per output: a plain floating-point
// form, an SSE2 form and an AVX2 form (chosen at run time where the
// processor has it; no fused multiply-add, which would round differently).
// The IMDCT computes the 18 distinct values of the 36-point transform (the
// other 18 follow by symmetry), an 18-point DCT-IV, through a DCT-II halved
// into two 9 x 9 products; the polyphase matrixing computes the 32-point
// cosine transform by repeated halving and spreads it over the 64 values of
// the history; the window sums 16 taps per output. The vector forms run the
// IMDCT with a subband per lane (4 or 8 at a time), the matrixing with a
// time slot per lane, and the window over neighbouring outputs.
#include <cmath>
#include <immintrin.h>

#include "Base/rtl/Assert.h"
#include "Engine/Sound/Mp3Decode.h"

namespace {

// The standard's synthesis window: the first 257 coefficients of the
// symmetric prototype in units of 2^-16 (the table's values are exact
// multiples of 2^-16); the rest mirror them, and every other block of 64
// has its sign inverted.
const int32_t kWindowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208,
    -213, -218, -222, -225, -227, -228, -228, -227, -224, -221, -215, -208, -200, -189, -177, -163,
    -146, -127, -106, -83, -57, -29, 2, 36, 72, 111, 153, 197, 244, 294, 347, 401,
    459, 519, 581, 645, 711, 779, 848, 919, 991, 1064, 1137, 1210, 1283, 1356, 1428, 1498,
    1567, 1634, 1698, 1759, 1817, 1870, 1919, 1962, 2001, 2032, 2057, 2075, 2085, 2087, 2080, 2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    -6574, -5959, -5288, -4561, -3776, -2935, -2037, -1082, -70, 998, 2122, 3300, 4533, 5818, 7154, 8540,
    9975, 11455, 12980, 14548, 16155, 17799, 19478, 21189, 22929, 24694, 26482, 28289, 30112, 31947, 33791, 35640,
    37489, 39336, 41176, 43006, 44821, 46617, 48390, 50137, 51853, 53534, 55178, 56778, 58333, 59838, 61289, 62684,
    64019, 65290, 66494, 67629, 68692, 69679, 70590, 71420, 72169, 72835, 73415, 73908, 74313, 74630, 74856, 74992,
    75038};

// The IMDCT's 18 distinct values are an 18-point DCT-IV, computed as
// y[n] = D[n] + D[n+1] from the DCT-II D of X[k] / (2 cos((2k+1) pi / 72)),
// that DCT-II by one halving step into two 9-point products.
float             gPre18[18];         // 1 / (2 cos((2k+1) pi / 72))
float             gHalf18[9];         // 1 / (2 cos((2k+1) pi / 36))
float             gDct9[9][9];        // [n][k]: cos(n (2k+1) pi / 18)
// The cosine transform by halving: for a transform of N points,
// 1 / (2 cos((2n+1) pi / 2N)), n < N/2, at gHalving[N / 2 - 1 + n].
alignas(16) float gHalving[32];
alignas(32) float gWindow[16][32];  // [tap][output]

// The history offset of tap t for the first output of a block of 32.
inline uint32_t TapOffset(uint32_t offset, int t) {
    return (offset + 64u * t + ((t & 1) ? 32u : 0u)) & 1023u;
}

// The 36 values of one subband from its 18 distinct ones, windowed and
// overlap-added (stride 32: time slot by subband).
inline void ImdctFinish(const float* u, float* overlap, const float* window, float* out) {
    float x[36];
    for (int m = 0; m < 9; ++m) {
        x[m]      = u[m];
        x[17 - m] = -u[m];
        x[18 + m] = u[9 + m];
        x[35 - m] = u[9 + m];
    }
    for (int i = 0; i < 18; ++i) {
        out[i * 32]     = x[i] * window[i] + overlap[i * 32];
        overlap[i * 32] = x[18 + i] * window[18 + i];
    }
}

// The unnormalised 32-point cosine transform X[k] = sum x[n] cos(pi (2n+1) k / 64)
// after its first halving step: from g[n] = x[n] + x[31-n] and
// h[n] = (x[n] - x[31-n]) / (2 cos((2n+1) pi / 64)), X[2k] = G[k] and
// X[2k+1] = H[k] + H[k+1] with G, H the 16-point transforms (H[16] = 0),
// each again by halving.
template <int N>
inline void Dct(const float* x, float* X) {
    if constexpr (N == 1) {
        X[0] = x[0];
    } else {
        constexpr int H = N / 2;
        float         g[H], h[H], G[H], Hh[H];
        for (int n = 0; n < H; ++n) {
            g[n] = x[n] + x[N - 1 - n];
            h[n] = (x[n] - x[N - 1 - n]) * gHalving[H - 1 + n];
        }
        Dct<H>(g, G);
        Dct<H>(h, Hh);
        for (int k = 0; k < H; ++k) {
            X[2 * k]     = G[k];
            X[2 * k + 1] = k + 1 < H ? Hh[k] + Hh[k + 1] : Hh[k];
        }
    }
}

// The transform's 32 values from the halves' 16-point transforms, spread
// over the 64 history values.
inline void MatrixFinish(const float* g, const float* h, float* v) {
    float G[16], H[16], c[32];
    Dct<16>(g, G);
    Dct<16>(h, H);
    for (int k = 0; k < 16; ++k) {
        c[2 * k]     = G[k];
        c[2 * k + 1] = k < 15 ? H[k] + H[k + 1] : H[k];
    }
    for (int j = 0; j < 16; ++j) v[j] = c[16 + j];
    v[16] = 0.0f;
    for (int j = 1; j < 16; ++j) v[16 + j] = -c[32 - j];
    for (int j = 0; j < 16; ++j) v[32 + j] = -c[16 - j];
    for (int j = 0; j < 16; ++j) v[48 + j] = -c[j];
}

// The 18 distinct IMDCT values u from the DCT-II halves G and H (one lane).
inline void ImdctCombine(const float* G, const float* H, float* u) {
    float D[19], y[18];
    for (int j = 0; j < 9; ++j) {
        D[2 * j]     = G[j];
        D[2 * j + 1] = j < 8 ? H[j] + H[j + 1] : H[j];
    }
    D[18] = 0.0f;
    for (int n = 0; n < 18; ++n) y[n] = n < 17 ? D[n] + D[n + 1] : D[n];
    for (int m = 0; m < 9; ++m) {
        u[m]     = y[m + 9];
        u[9 + m] = -y[8 - m];
    }
}

void ImdctPlain(const float* in, float* overlap, const float* window, float* out) {
    for (int lane = 0; lane < 4; ++lane) {
        const float* x = in + 18 * lane;
        float        w[18], g[9], h[9], G[9], H[9], u[18];
        for (int k = 0; k < 18; ++k) w[k] = x[k] * gPre18[k];
        for (int k = 0; k < 9; ++k) {
            g[k] = w[k] + w[17 - k];
            h[k] = (w[k] - w[17 - k]) * gHalf18[k];
        }
        for (int n = 0; n < 9; ++n) G[n] = H[n] = 0.0f;
        for (int k = 0; k < 9; ++k)
            for (int n = 0; n < 9; ++n) {
                G[n] += gDct9[n][k] * g[k];
                H[n] += gDct9[n][k] * h[k];
            }
        ImdctCombine(G, H, u);
        ImdctFinish(u, overlap + lane, window, out + lane);
    }
}

void MatrixPlain(const float* in, float* v) {
    float g[16], h[16];
    for (int n = 0; n < 16; ++n) {
        g[n] = in[n] + in[31 - n];
        h[n] = (in[n] - in[31 - n]) * gHalving[15 + n];
    }
    MatrixFinish(g, h, v);
}

void WindowPlain(const float* history, uint32_t offset, float* out) {
    for (int j = 0; j < 32; ++j) out[j] = 0.0f;
    for (int t = 0; t < 16; ++t) {
        const float* h = history + TapOffset(offset, t);
        for (int j = 0; j < 32; ++j) out[j] += gWindow[t][j] * h[j];
    }
}

void ImdctPlainRun(const float* in, float* overlap, const float* window, float* out, int subbands) {
    for (int sb = 0; sb < subbands; sb += 4) ImdctPlain(in + 18 * sb, overlap + sb, window, out + sb);
}

void SynthesisPlain(const float* in, float* history, uint32_t* offset, float* pcm) {
    for (int t = 0; t < 18; ++t) {
        const uint32_t off = (*offset - 64u) & 1023u;
        *offset = off;
        MatrixPlain(in + 32 * t, history + off);
        WindowPlain(history, off, pcm + 32 * t);
    }
}

// ---------------------------------------------------------------- lane forms
// The SSE2 and AVX2 forms run the plain form's operations lane by lane: the
// IMDCT with a subband in each lane, the matrixing with a time slot in each
// lane. V is __m128 or __m256, whose GCC vector types take + - * and unary -
// (a float operand stands for itself in every lane). The helpers are always
// inlined, so each form's code is built for its own instruction set.
#define MP3_LANES __attribute__((always_inline)) inline

// The IMDCT of the inputs w[k] (lane l: subband l's line k), as ImdctPlain,
// windowed and overlap-added into out and overlap (stride 32, lane l at
// column l).
template <class V>
MP3_LANES void ImdctLanes(V* w, float* overlap, const float* window, float* out) {
    for (int k = 0; k < 18; ++k) w[k] = w[k] * gPre18[k];
    V g[9], h[9], G[9], H[9];
    for (int k = 0; k < 9; ++k) {
        g[k] = w[k] + w[17 - k];
        h[k] = (w[k] - w[17 - k]) * gHalf18[k];
    }
    for (int n = 0; n < 9; ++n) G[n] = H[n] = V{};
    for (int k = 0; k < 9; ++k)
        for (int n = 0; n < 9; ++n) {
            G[n] = G[n] + gDct9[n][k] * g[k];
            H[n] = H[n] + gDct9[n][k] * h[k];
        }
    V D[18], y[18], u[18];
    for (int j = 0; j < 9; ++j) {
        D[2 * j]     = G[j];
        D[2 * j + 1] = j < 8 ? H[j] + H[j + 1] : H[j];
    }
    for (int n = 0; n < 18; ++n) y[n] = n < 17 ? D[n] + D[n + 1] : D[n];
    const V zero{};
    for (int m = 0; m < 9; ++m) {
        u[m]     = y[m + 9];
        u[9 + m] = zero - y[8 - m];
    }
    // The 36 values: u[0..8], -u[8..0], u[9..17], u[17..9].
    for (int i = 0; i < 18; ++i) {
        const V first = i < 9 ? u[i] : zero - u[17 - i], second = i < 9 ? u[9 + i] : u[26 - i];
        V prev;
        __builtin_memcpy(&prev, overlap + 32 * i, sizeof prev);
        const V sum = first * window[i] + prev, next = second * window[18 + i];
        __builtin_memcpy(out + 32 * i, &sum, sizeof sum);
        __builtin_memcpy(overlap + 32 * i, &next, sizeof next);
    }
}

// The cosine transform of Dct, lane by lane.
template <int N, class V>
MP3_LANES void DctLanes(const V* x, V* X) {
    if constexpr (N == 1) {
        X[0] = x[0];
    } else {
        constexpr int H = N / 2;
        V             g[H], h[H], G[H], Hh[H];
        for (int n = 0; n < H; ++n) {
            g[n] = x[n] + x[N - 1 - n];
            h[n] = (x[n] - x[N - 1 - n]) * gHalving[H - 1 + n];
        }
        DctLanes<H>(g, G);
        DctLanes<H>(h, Hh);
        for (int k = 0; k < H; ++k) {
            X[2 * k]     = G[k];
            X[2 * k + 1] = k + 1 < H ? Hh[k] + Hh[k + 1] : Hh[k];
        }
    }
}

// MatrixPlain lane by lane: the 32 subband samples in[n] to the 64 history
// values v[j].
template <class V>
MP3_LANES void MatrixLanes(const V* in, V* v) {
    V g[16], h[16], G[16], H[16], c[32];
    for (int n = 0; n < 16; ++n) {
        g[n] = in[n] + in[31 - n];
        h[n] = (in[n] - in[31 - n]) * gHalving[15 + n];
    }
    DctLanes<16>(g, G);
    DctLanes<16>(h, H);
    for (int k = 0; k < 16; ++k) {
        c[2 * k]     = G[k];
        c[2 * k + 1] = k < 15 ? H[k] + H[k + 1] : H[k];
    }
    for (int j = 0; j < 16; ++j) v[j] = c[16 + j];
    v[16] = V{};
    for (int j = 1; j < 16; ++j) v[16 + j] = -c[32 - j];
    for (int j = 0; j < 16; ++j) v[32 + j] = -c[16 - j];
    for (int j = 0; j < 16; ++j) v[48 + j] = -c[j];
}

// ---------------------------------------------------------------- SSE2

void WindowSse2(const float* history, uint32_t offset, float* out) {
    for (int r = 0; r < 32; r += 16) {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < 16; ++t) {
            const float* h = history + TapOffset(offset, t) + r;
            const float* w = &gWindow[t][r];
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_load_ps(w), _mm_loadu_ps(h)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_load_ps(w + 4), _mm_loadu_ps(h + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_load_ps(w + 8), _mm_loadu_ps(h + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_load_ps(w + 12), _mm_loadu_ps(h + 12)));
        }
        _mm_storeu_ps(out + r, a0);
        _mm_storeu_ps(out + r + 4, a1);
        _mm_storeu_ps(out + r + 8, a2);
        _mm_storeu_ps(out + r + 12, a3);
    }
}

void ImdctSse2(const float* in, float* overlap, const float* window, float* out) {
    // Lane l holds subband l: X[k] = in[18 l + k].
    __m128 w[18];
    for (int k = 0; k < 16; k += 4) {
        __m128 r0 = _mm_loadu_ps(in + k), r1 = _mm_loadu_ps(in + 18 + k), r2 = _mm_loadu_ps(in + 36 + k),
               r3 = _mm_loadu_ps(in + 54 + k);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        w[k] = r0, w[k + 1] = r1, w[k + 2] = r2, w[k + 3] = r3;
    }
    for (int k = 16; k < 18; ++k) w[k] = _mm_set_ps(in[54 + k], in[36 + k], in[18 + k], in[k]);
    ImdctLanes(w, overlap, window, out);
}

void ImdctSse2Run(const float* in, float* overlap, const float* window, float* out, int subbands) {
    for (int sb = 0; sb < subbands; sb += 4) ImdctSse2(in + 18 * sb, overlap + sb, window, out + sb);
}

// Time slots t0 .. t0 + n - 1 (n <= 4) of the synthesis, the matrixing four
// slots at once, each slot's window after its values are in the history
// (the history holds 16 slots, so a slot's values may enter it only after
// the window of the slot before).
template <void (*Window)(const float*, uint32_t, float*)>
MP3_LANES void SynthesisGroupSse2(const float* in, int t0, int n, float* history, uint32_t* offset, float* pcm) {
    alignas(16) float block[4][64];
    const float*      row[4];
    for (int j = 0; j < 4; ++j) row[j] = in + 32 * (t0 + (j < n ? j : n - 1));
    __m128 x[32], v[64];
    for (int q = 0; q < 8; ++q) {
        __m128 r0 = _mm_loadu_ps(row[0] + 4 * q), r1 = _mm_loadu_ps(row[1] + 4 * q), r2 = _mm_loadu_ps(row[2] + 4 * q),
               r3 = _mm_loadu_ps(row[3] + 4 * q);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        x[4 * q] = r0, x[4 * q + 1] = r1, x[4 * q + 2] = r2, x[4 * q + 3] = r3;
    }
    MatrixLanes(x, v);
    for (int q = 0; q < 16; ++q) {
        __m128 r0 = v[4 * q], r1 = v[4 * q + 1], r2 = v[4 * q + 2], r3 = v[4 * q + 3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(block[0] + 4 * q, r0);
        _mm_store_ps(block[1] + 4 * q, r1);
        _mm_store_ps(block[2] + 4 * q, r2);
        _mm_store_ps(block[3] + 4 * q, r3);
    }
    for (int j = 0; j < n; ++j) {
        const uint32_t off = (*offset - 64u) & 1023u;
        *offset = off;
        __builtin_memcpy(history + off, block[j], sizeof block[j]);
        Window(history, off, pcm + 32 * (t0 + j));
    }
}

void SynthesisSse2(const float* in, float* history, uint32_t* offset, float* pcm) {
    for (int t0 = 0; t0 < 18; t0 += 4) SynthesisGroupSse2<WindowSse2>(in, t0, 18 - t0 < 4 ? 18 - t0 : 4, history, offset, pcm);
}

// ---------------------------------------------------------------- AVX2

#define MP3_AVX2 __attribute__((target("avx2")))

// Transposes the 8 x 8 block r[0..7] in place.
MP3_AVX2 MP3_LANES void Transpose8(__m256* r) {
    __m256 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i]     = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i]     = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        r[i]     = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
    }
}

MP3_AVX2 void WindowAvx2(const float* history, uint32_t offset, float* out) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int t = 0; t < 16; ++t) {
        const float* h = history + TapOffset(offset, t);
        const float* w = gWindow[t];
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_load_ps(w), _mm256_loadu_ps(h)));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_load_ps(w + 8), _mm256_loadu_ps(h + 8)));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_load_ps(w + 16), _mm256_loadu_ps(h + 16)));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_load_ps(w + 24), _mm256_loadu_ps(h + 24)));
    }
    _mm256_storeu_ps(out, a0);
    _mm256_storeu_ps(out + 8, a1);
    _mm256_storeu_ps(out + 16, a2);
    _mm256_storeu_ps(out + 24, a3);
}

// Eight subbands; a last group of four takes the SSE2 form's code.
MP3_AVX2 void ImdctAvx2Run(const float* in, float* overlap, const float* window, float* out, int subbands) {
    int sb = 0;
    for (; sb + 8 <= subbands; sb += 8) {
        const float* x = in + 18 * sb;
        __m256       w[18];
        for (int k = 0; k < 16; k += 8) {
            for (int l = 0; l < 8; ++l) w[k + l] = _mm256_loadu_ps(x + 18 * l + k);
            Transpose8(w + k);
        }
        for (int k = 16; k < 18; ++k)
            w[k] = _mm256_set_ps(x[126 + k], x[108 + k], x[90 + k], x[72 + k], x[54 + k], x[36 + k], x[18 + k], x[k]);
        ImdctLanes(w, overlap + sb, window, out + sb);
    }
    if (sb < subbands) ImdctSse2(in + 18 * sb, overlap + sb, window, out + sb);
}

// Time slots t0 .. t0 + 7 of the synthesis, as SynthesisGroupSse2.
MP3_AVX2 void SynthesisGroupAvx2(const float* in, int t0, float* history, uint32_t* offset, float* pcm) {
    alignas(32) float block[8][64];
    __m256            x[32], v[64];
    for (int q = 0; q < 32; q += 8) {
        for (int l = 0; l < 8; ++l) x[q + l] = _mm256_loadu_ps(in + 32 * (t0 + l) + q);
        Transpose8(x + q);
    }
    MatrixLanes(x, v);
    for (int q = 0; q < 64; q += 8) {
        Transpose8(v + q);
        for (int l = 0; l < 8; ++l) _mm256_store_ps(block[l] + q, v[q + l]);
    }
    for (int j = 0; j < 8; ++j) {
        const uint32_t off = (*offset - 64u) & 1023u;
        *offset = off;
        __builtin_memcpy(history + off, block[j], sizeof block[j]);
        WindowAvx2(history, off, pcm + 32 * (t0 + j));
    }
}

MP3_AVX2 void SynthesisAvx2(const float* in, float* history, uint32_t* offset, float* pcm) {
    SynthesisGroupAvx2(in, 0, history, offset, pcm);
    SynthesisGroupAvx2(in, 8, history, offset, pcm);
    SynthesisGroupSse2<WindowAvx2>(in, 16, 2, history, offset, pcm);
}

const Mp3Transforms kPlain = {ImdctPlainRun, SynthesisPlain};
const Mp3Transforms kSse2  = {ImdctSse2Run, SynthesisSse2};
const Mp3Transforms kAvx2  = {ImdctAvx2Run, SynthesisAvx2};

}  // namespace

void Mp3BuildDspTables() {
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 18; ++k) gPre18[k] = (float)(0.5 / std::cos((2 * k + 1) * pi / 72.0));
    for (int k = 0; k < 9; ++k) gHalf18[k] = (float)(0.5 / std::cos((2 * k + 1) * pi / 36.0));
    for (int n = 0; n < 9; ++n)
        for (int k = 0; k < 9; ++k) gDct9[n][k] = (float)std::cos(n * (2 * k + 1) * pi / 18.0);
    for (int n2 = 1; n2 <= 16; n2 *= 2)
        for (int n = 0; n < n2; ++n) gHalving[n2 - 1 + n] = (float)(0.5 / std::cos((2 * n + 1) * pi / (4.0 * n2)));
    for (int i = 0; i < 512; ++i) {
        const int   h    = i <= 256 ? kWindowHalf[i] : kWindowHalf[512 - i];
        const float sign = ((i >> 6) & 1) ? -1.0f : 1.0f;
        gWindow[i >> 5][i & 31] = sign * (float)h / 65536.0f;
    }
}

const Mp3Transforms& Mp3GetTransforms(Mp3Form form) {
    return form == MP3_FORM_AVX2 ? kAvx2 : form == MP3_FORM_SSE2 ? kSse2 : kPlain;
}
