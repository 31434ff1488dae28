// The transforms of the Layer III decoder in two forms that compute the
// same sums in the same order of terms per output: a plain floating-point
// form and an SSE2 form. The IMDCT computes the 18 distinct values of the
// 36-point transform (the other 18 follow by symmetry), an 18-point DCT-IV,
// through a DCT-II halved into two 9 x 9 products, four subbands at a time; the polyphase matrixing computes the
// 32-point cosine transform by repeated halving and spreads it over the 64
// values of the history; the window sums 16 taps per output. The SSE2 form
// vectorises the products, the first halving step and the window.
#include <cmath>
#include <emmintrin.h>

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
alignas(16) float gDct9x4[9][9][4];   // the same, each value four times (the SSE2 form's operands)
// The cosine transform by halving: for a transform of N points,
// 1 / (2 cos((2n+1) pi / 2N)), n < N/2, at gHalving[N / 2 - 1 + n].
alignas(16) float gHalving[32];
alignas(16) float gWindow[16][32];  // [tap][output]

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
    for (int k = 0; k < 18; ++k) w[k] = _mm_mul_ps(w[k], _mm_set1_ps(gPre18[k]));
    __m128 g[9], h[9], G[9], H[9];
    for (int k = 0; k < 9; ++k) {
        g[k] = _mm_add_ps(w[k], w[17 - k]);
        h[k] = _mm_mul_ps(_mm_sub_ps(w[k], w[17 - k]), _mm_set1_ps(gHalf18[k]));
    }
    for (int n = 0; n < 9; ++n) G[n] = H[n] = _mm_setzero_ps();
    for (int k = 0; k < 9; ++k)
        for (int n = 0; n < 9; ++n) {
            const __m128 c = _mm_load_ps(gDct9x4[n][k]);
            G[n] = _mm_add_ps(G[n], _mm_mul_ps(c, g[k]));
            H[n] = _mm_add_ps(H[n], _mm_mul_ps(c, h[k]));
        }
    __m128 D[18], y[18], u[18];
    for (int j = 0; j < 9; ++j) {
        D[2 * j]     = G[j];
        D[2 * j + 1] = j < 8 ? _mm_add_ps(H[j], H[j + 1]) : H[j];
    }
    for (int n = 0; n < 18; ++n) y[n] = n < 17 ? _mm_add_ps(D[n], D[n + 1]) : D[n];
    const __m128 zero = _mm_setzero_ps();
    for (int m = 0; m < 9; ++m) {
        u[m]     = y[m + 9];
        u[9 + m] = _mm_sub_ps(zero, y[8 - m]);
    }
    auto Row = [&](int i) -> __m128 {
        if (i < 9) return u[i];
        if (i < 18) return _mm_sub_ps(zero, u[17 - i]);
        if (i < 27) return u[9 + (i - 18)];
        return u[9 + (35 - i)];
    };
    for (int i = 0; i < 18; ++i) {
        float* o = out + 32 * i;
        float* ov = overlap + 32 * i;
        _mm_storeu_ps(o, _mm_add_ps(_mm_mul_ps(Row(i), _mm_set1_ps(window[i])), _mm_loadu_ps(ov)));
        _mm_storeu_ps(ov, _mm_mul_ps(Row(18 + i), _mm_set1_ps(window[18 + i])));
    }
}

void MatrixSse2(const float* in, float* v) {
    alignas(16) float g[16], h[16];
    for (int q = 0; q < 4; ++q) {
        const __m128 lo = _mm_loadu_ps(in + 4 * q);
        __m128       hi = _mm_loadu_ps(in + 28 - 4 * q);
        hi = _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(0, 1, 2, 3));  // in[31 - 4q - i], i = 0..3
        _mm_store_ps(g + 4 * q, _mm_add_ps(lo, hi));
        _mm_store_ps(h + 4 * q, _mm_mul_ps(_mm_sub_ps(lo, hi), _mm_loadu_ps(gHalving + 15 + 4 * q)));
    }
    MatrixFinish(g, h, v);
}

void WindowSse2(const float* history, uint32_t offset, float* out) {
    __m128 acc[8];
    for (auto& r : acc) r = _mm_setzero_ps();
    for (int t = 0; t < 16; ++t) {
        const float* h = history + TapOffset(offset, t);
        for (int r = 0; r < 8; ++r)
            acc[r] = _mm_add_ps(acc[r], _mm_mul_ps(_mm_load_ps(&gWindow[t][4 * r]), _mm_load_ps(h + 4 * r)));
    }
    for (int r = 0; r < 8; ++r) _mm_storeu_ps(out + 4 * r, acc[r]);
}

const Mp3Transforms kPlain = {ImdctPlain, MatrixPlain, WindowPlain};
const Mp3Transforms kSse2  = {ImdctSse2, MatrixSse2, WindowSse2};

}  // namespace

void Mp3BuildDspTables() {
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 18; ++k) gPre18[k] = (float)(0.5 / std::cos((2 * k + 1) * pi / 72.0));
    for (int k = 0; k < 9; ++k) gHalf18[k] = (float)(0.5 / std::cos((2 * k + 1) * pi / 36.0));
    for (int n = 0; n < 9; ++n)
        for (int k = 0; k < 9; ++k) {
            gDct9[n][k] = (float)std::cos(n * (2 * k + 1) * pi / 18.0);
            for (int l = 0; l < 4; ++l) gDct9x4[n][k][l] = gDct9[n][k];
        }
    for (int n2 = 1; n2 <= 16; n2 *= 2)
        for (int n = 0; n < n2; ++n) gHalving[n2 - 1 + n] = (float)(0.5 / std::cos((2 * n + 1) * pi / (4.0 * n2)));
    for (int i = 0; i < 512; ++i) {
        const int   h    = i <= 256 ? kWindowHalf[i] : kWindowHalf[512 - i];
        const float sign = ((i >> 6) & 1) ? -1.0f : 1.0f;
        gWindow[i >> 5][i & 31] = sign * (float)h / 65536.0f;
    }
}

const Mp3Transforms& Mp3GetTransforms(Mp3Form form) {
    return form == MP3_FORM_SSE2 ? kSse2 : kPlain;
}
