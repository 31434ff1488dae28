// Multi-precision arithmetic: schoolbook product scanning, division by
// quotient-word estimation against a normalised divisor, and modular
// exponentiation. An odd modulus (every Diffie-Hellman and RSA modulus) is
// reduced by Montgomery multiplication on 64-bit limbs with sliding windows;
// any other modulus goes through the pre-shifted normalised division with
// 2-bit windows.
#include "Base/Crypt/BigNum.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <atomic>
#include <cpuid.h>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kStackWords = 160;  // enough for 2048-bit products and their shifts

void Reserve(BigNum* n, uint32_t words) {
    if (n->capacity >= words) return;
    auto* p = static_cast<uint32_t*>(MemAlloc(words * 4, 0, __FILE__, __LINE__));
    if (n->count) std::memcpy(p, n->words, n->count * 4);
    if (!n->borrowed) MemFree(n->words);
    n->words = p;
    n->capacity = words;
    n->borrowed = 0;
}

void Trim(BigNum* n) {
    while (n->count && n->words[n->count - 1] == 0) --n->count;
}

bool IsNormal(const BigNum* n) {
    return n->count == 0 || n->words[n->count - 1] != 0;
}

int TopBit(uint32_t v) {
    return 31 - __builtin_clz(v);
}

// Adds `v` into words[at...] and ripples the carry upward.
void AddAt(uint32_t* words, uint32_t at, uint64_t v) {
    while (v) {
        uint64_t s = uint64_t(words[at]) + (v & 0xFFFFFFFFu);
        words[at] = uint32_t(s);
        v = (v >> 32) + (s >> 32);
        ++at;
    }
}

// Is the window words[0..n] (n + 1 words) at least d (n words)?
bool WindowAtLeast(const uint32_t* w, const uint32_t* d, uint32_t n) {
    if (w[n]) return true;
    for (uint32_t i = n; i-- > 0;) {
        if (w[i] != d[i]) return w[i] > d[i];
    }
    return true;
}

// window -= q * d over n + 1 words; returns the borrow out of the top.
uint32_t SubMul(uint32_t* w, const uint32_t* d, uint32_t n, uint32_t q) {
    uint64_t carry = 0;
    uint32_t borrow = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t p = uint64_t(d[i]) * q + carry;
        carry = p >> 32;
        uint64_t s = uint64_t(w[i]) - uint32_t(p) - borrow;
        w[i] = uint32_t(s);
        borrow = (s >> 63) & 1;
    }
    uint64_t s = uint64_t(w[n]) - carry - borrow;
    w[n] = uint32_t(s);
    return (s >> 63) & 1;
}

// The division on a divisor with its top bit set; a is in normal form.
void DivNorm(const BigNum* a, const BigNum* d, BigNum* remainder, BigNum* quotient) {
    const uint32_t n = d->count;
    ASSERT(n && (d->words[n - 1] & 0x80000000u));
    if (BigNumCompare(a, d) < 0) {
        if (remainder) BigNumCopy(remainder, a);
        if (quotient) BigNumSetU32(quotient, 0);
        return;
    }
    const uint32_t m = a->count;
    BigNumScratch<kStackWords> win;
    Reserve(&win, m + 1);
    std::memcpy(win.words, a->words, m * 4);
    win.words[m] = 0;
    win.count = m + 1;

    BigNumScratch<kStackWords> q;
    Reserve(&q, m - n + 1);
    q.count = m - n + 1;

    const uint64_t top = uint64_t(d->words[n - 1]) + 1;  // 2^32 when the top word is all ones
    for (uint32_t k = m - n + 1; k-- > 0;) {
        uint32_t* w = win.words + k;
        uint64_t head = (uint64_t(w[n]) << 32) | w[n - 1];
        uint32_t est = uint32_t(head / top);
        uint32_t borrow = SubMul(w, d->words, n, est);
        ASSERT(borrow == 0);
        while (WindowAtLeast(w, d->words, n)) {
            borrow = SubMul(w, d->words, n, 1);
            ASSERT(borrow == 0);
            ++est;
        }
        ASSERT(w[n] == 0);
        q.words[k] = est;
    }
    if (quotient) {
        Trim(&q);
        BigNumCopy(quotient, &q);
    }
    if (remainder) {
        win.count = n;
        Trim(&win);
        BigNumCopy(remainder, &win);
    }
}

// ---- Montgomery reduction for odd moduli ----------------------------------
// Products and squares are formed in full (a square forms each cross product
// once and doubles them) and then reduced a limb at a time. The one inner loop,
// t += a * b for a single limb b, has a portable form on 128-bit products and
// one that runs eight limbs at a time on mulx with the two carry chains of
// adcx and adox; each is compiled for the usual modulus sizes (512, 1024 and
// 2048 bits) with the length fixed and once for any length.

constexpr uint32_t kMaxLimbs = 64;  // moduli up to 4096 bits take this path
using Limb = unsigned long long;
using Wide = unsigned __int128;
static_assert(sizeof(Limb) == 8);

struct Mont {
    uint32_t n;            // limbs of the modulus
    Limb     m[kMaxLimbs];
    Limb     inv;          // -m^-1 mod 2^64
};

// The entry points are flattened: the algorithms and the limb loop are
// compiled into each, for its target and its fixed length.
#define VY_FLATTEN __attribute__((flatten))

// t[0..n) += a[0..n) * b; returns the limb carried out of the top.
struct PortableLimbs {
    static inline Limb AddMul1(Limb* t, const Limb* a, Limb b, uint32_t n) {
        Limb c = 0;
#pragma GCC unroll 8
        for (uint32_t j = 0; j < n; ++j) {
            const Wide x = Wide(a[j]) * b + t[j] + c;
            t[j] = Limb(x);
            c = Limb(x >> 64);
        }
        return c;
    }
};

void ToLimbs(const BigNum* a, Limb* out, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        const Limb lo = 2 * k < a->count ? a->words[2 * k] : 0;
        const Limb hi = 2 * k + 1 < a->count ? a->words[2 * k + 1] : 0;
        out[k] = lo | hi << 32;
    }
}

void FromLimbs(BigNum* r, const Limb* in, uint32_t n) {
    Reserve(r, 2 * n);
    for (uint32_t k = 0; k < n; ++k) {
        r->words[2 * k] = uint32_t(in[k]);
        r->words[2 * k + 1] = uint32_t(in[k] >> 32);
    }
    BigNumNormalize(r, 2 * n);
}

// r = x (n limbs and a top limb) reduced once by m: x is below 2m.
inline void FinalSubtract(Limb* r, const Limb* x, Limb top, const Limb* m, uint32_t n) {
    bool atLeast = top != 0;
    if (!atLeast) {
        atLeast = true;
        for (uint32_t i = n; i-- > 0;) {
            if (x[i] != m[i]) {
                atLeast = x[i] > m[i];
                break;
            }
        }
    }
    if (!atLeast) {
        if (r != x) std::memcpy(r, x, n * sizeof(Limb));
        return;
    }
    Limb borrow = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Wide d = Wide(x[i]) - m[i] - borrow;
        r[i] = Limb(d);
        borrow = Limb(d >> 64) & 1;
    }
}

// r = t / 2^(64n) mod m for t (2n limbs) below m * 2^(64n); t is spent.
template <class L, uint32_t N>
inline void Reduce(const Mont& M, Limb* r, Limb* t) {
    const uint32_t n = N ? N : M.n;
    Limb top = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Limb c = L::AddMul1(t + i, M.m, t[i] * M.inv, n);
        const Wide x = Wide(t[i + n]) + c + top;
        t[i + n] = Limb(x);
        top = Limb(x >> 64);
    }
    FinalSubtract(r, t + n, top, M.m, n);
}

// r = a * b / 2^(64n) mod m, for a, b below m (r may be a or b).
template <class L, uint32_t N>
inline void MontMulT(const Mont& M, Limb* r, const Limb* a, const Limb* b) {
    const uint32_t n = N ? N : M.n;
    Limb t[2 * kMaxLimbs];
    for (uint32_t i = 0; i < n; ++i) t[i] = 0;
    for (uint32_t i = 0; i < n; ++i) t[i + n] = L::AddMul1(t + i, a, b[i], n);
    Reduce<L, N>(M, r, t);
}

// r = a * a / 2^(64n) mod m, for a below m (r may be a).
template <class L, uint32_t N>
inline void MontSqrT(const Mont& M, Limb* r, const Limb* a) {
    const uint32_t n = N ? N : M.n;
    Limb t[2 * kMaxLimbs];
    // The cross products a[i] a[j], i < j, once each.
    t[0] = 0;
    t[2 * n - 1] = 0;
    if (n > 1) {
        for (uint32_t i = 1; i < n; ++i) t[i] = 0;
        if constexpr (N != 0 && N <= 16) {
            // Rows of lengths fixed at compile time, so each is straight code.
            [&]<uint32_t... I>(std::integer_sequence<uint32_t, I...>) {
                ((t[I + N] = L::AddMul1(t + 2 * I + 1, a + I + 1, a[I], N - I - 1)), ...);
            }(std::make_integer_sequence<uint32_t, N - 1>{});
        } else {
            for (uint32_t i = 0; i + 1 < n; ++i) t[i + n] = L::AddMul1(t + 2 * i + 1, a + i + 1, a[i], n - i - 1);
        }
    }
    // Doubled, plus the squares on the diagonal.
    Limb shifted = 0, carry = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Wide sq = Wide(a[i]) * a[i];
        const Limb lo = t[2 * i], hi = t[2 * i + 1];
        const Limb lo2 = lo << 1 | shifted, hi2 = hi << 1 | lo >> 63;
        shifted = hi >> 63;
        Wide x = Wide(lo2) + Limb(sq) + carry;
        t[2 * i] = Limb(x);
        x = Wide(hi2) + Limb(sq >> 64) + Limb(x >> 64);
        t[2 * i + 1] = Limb(x);
        carry = Limb(x >> 64);
    }
    Reduce<L, N>(M, r, t);
}

using MulFn = void (*)(const Mont&, Limb*, const Limb*, const Limb*);
using SqrFn = void (*)(const Mont&, Limb*, const Limb*);

struct MontKernel {
    MulFn mul;
    SqrFn sqr;
};

template <uint32_t N>
VY_FLATTEN void PortableMul(const Mont& M, Limb* r, const Limb* a, const Limb* b) { MontMulT<PortableLimbs, N>(M, r, a, b); }
template <uint32_t N>
VY_FLATTEN void PortableSqr(const Mont& M, Limb* r, const Limb* a) { MontSqrT<PortableLimbs, N>(M, r, a); }

struct MulxLimbs {
    // t[0..8) += a[0..8) * b + c; returns the carry limb. mulx leaves the
    // flags alone, so the sums of the low halves (adox, into t) and of the
    // high halves (adcx, into the next product) run as two carry chains.
    // The compiler does not keep two chains in the flags from the carry
    // intrinsics (it saves and restores them around every step), hence asm.
    static inline Limb AddMul8(Limb* t, const Limb* a, Limb b, Limb c) {
        Limb lo, hi, zero;
        asm("xorl %k[zero], %k[zero]\n\t"  // clears CF and OF
#define VY_MULX_STEP(k)                          \
            "mulxq " #k "(%[a]), %[lo], %[hi]\n\t" \
            "adcxq %[c], %[lo]\n\t"              \
            "adoxq " #k "(%[t]), %[lo]\n\t"      \
            "movq %[lo], " #k "(%[t])\n\t"       \
            "movq %[hi], %[c]\n\t"
            VY_MULX_STEP(0) VY_MULX_STEP(8) VY_MULX_STEP(16) VY_MULX_STEP(24)
            VY_MULX_STEP(32) VY_MULX_STEP(40) VY_MULX_STEP(48) VY_MULX_STEP(56)
#undef VY_MULX_STEP
            "adcxq %[zero], %[c]\n\t"
            "adoxq %[zero], %[c]"
            : [c] "+&r"(c), [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero),
              "+m"(*reinterpret_cast<Limb(*)[8]>(t))
            : [t] "r"(t), [a] "r"(a), "d"(b), "m"(*reinterpret_cast<const Limb(*)[8]>(a))
            : "cc");
        return c;
    }

    static inline Limb AddMul1(Limb* t, const Limb* a, Limb b, uint32_t n) {
        Limb c = 0;
        uint32_t j = 0;
        for (; j + 8 <= n; j += 8) c = AddMul8(t + j, a + j, b, c);
#pragma GCC unroll 7
        for (; j < n; ++j) {
            const Wide x = Wide(a[j]) * b + t[j] + c;
            t[j] = Limb(x);
            c = Limb(x >> 64);
        }
        return c;
    }
};

// Compiled for BMI2 as well, so the compiler's own code may use mulx too.
#define VY_MULX_TARGET __attribute__((target("bmi2,adx")))

template <uint32_t N>
VY_FLATTEN VY_MULX_TARGET void MulxMul(const Mont& M, Limb* r, const Limb* a, const Limb* b) {
    MontMulT<MulxLimbs, N>(M, r, a, b);
}
template <uint32_t N>
VY_FLATTEN VY_MULX_TARGET void MulxSqr(const Mont& M, Limb* r, const Limb* a) { MontSqrT<MulxLimbs, N>(M, r, a); }

bool CpuHasMulxAdx() {
    unsigned a, b, c, d;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & bit_BMI2) && (b & bit_ADX);
}

std::atomic<BigNumPath> g_path{BigNumPath::Automatic};

MontKernel KernelFor(uint32_t n) {
    BigNumPath path = g_path.load(std::memory_order_relaxed);
    if (path == BigNumPath::Automatic) {
        static const bool mulx = CpuHasMulxAdx();
        path = mulx ? BigNumPath::MulxAdx : BigNumPath::Portable;
    }
    if (path == BigNumPath::MulxAdx) {
        switch (n) {
        case 8:  return {MulxMul<8>, MulxSqr<8>};
        case 16: return {MulxMul<16>, MulxSqr<16>};
        case 32: return {MulxMul<32>, MulxSqr<32>};
        default: return {MulxMul<0>, MulxSqr<0>};
        }
    }
    switch (n) {
    case 8:  return {PortableMul<8>, PortableSqr<8>};
    case 16: return {PortableMul<16>, PortableSqr<16>};
    case 32: return {PortableMul<32>, PortableSqr<32>};
    default: return {PortableMul<0>, PortableSqr<0>};
    }
}

// r = 2^(128n) mod m, that is R^2 mod m. With d = m << s normalised (top
// bit set), y = 2^(64(n - 1) + s) mod d is shifted up a limb at a time, n + 1
// times, each a quotient limb estimated from the top limbs (the division
// steps of Knuth's algorithm D), giving 2^(128n + s) mod d = (R^2 mod m) << s.
void SquareOfRMod(const Mont& M, Limb* r) {
    const uint32_t n = M.n;
    if (n == 1 && M.m[0] == 1) {
        r[0] = 0;
        return;
    }
    const int s = __builtin_clzll(M.m[n - 1]);
    Limb d[kMaxLimbs];
    for (uint32_t i = 0; i < n; ++i) d[i] = M.m[i] << s | (s && i ? M.m[i - 1] >> (64 - s) : 0);
    Limb z[kMaxLimbs + 1];  // z[1..n] holds y, z[0] the limb shifted in
    std::memset(z, 0, (n + 1) * sizeof(Limb));
    z[n] = Limb(1) << s;
    bool atLeast = true;
    for (uint32_t i = n; i-- > 0;) {
        if (z[i + 1] != d[i]) {
            atLeast = z[i + 1] > d[i];
            break;
        }
    }
    if (atLeast) z[n] -= d[n - 1];  // only when d is that single bit: y becomes 0
    for (uint32_t step = 0; step <= n; ++step) {
        // z = y * 2^64 (n + 1 limbs); z -= q d for the quotient limb q.
        const Limb top = z[n], next = z[n - 1];
        Limb q;
        if (top >= d[n - 1]) {
            q = ~Limb(0);
        } else {
            const Wide num = Wide(top) << 64 | next;
            q = Limb(num / d[n - 1]);
            Limb rem = Limb(num % d[n - 1]);
            while (n >= 2 && Wide(q) * d[n - 2] > (Wide(rem) << 64 | z[n - 2])) {
                --q;
                rem += d[n - 1];
                if (rem < d[n - 1]) break;  // the remainder passed 2^64: q is right
            }
        }
        Limb carry = 0, borrow = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const Wide p = Wide(q) * d[i] + carry;
            carry = Limb(p >> 64);
            const Wide diff = Wide(z[i]) - Limb(p) - borrow;
            z[i] = Limb(diff);
            borrow = Limb(diff >> 64) & 1;
        }
        const Wide diff = Wide(z[n]) - carry - borrow;
        z[n] = Limb(diff);
        if (Limb(diff >> 64) & 1) {
            // q was too large: add d back until z passes zero again.
            for (bool passed = false; !passed;) {
                Limb c = 0;
                for (uint32_t i = 0; i < n; ++i) {
                    const Wide x = Wide(z[i]) + d[i] + c;
                    z[i] = Limb(x);
                    c = Limb(x >> 64);
                }
                const Wide x = Wide(z[n]) + c;
                z[n] = Limb(x);
                passed = Limb(x >> 64) != 0;
            }
        }
        // z (below d, so z[n] is 0) becomes y; shift it up for the next step.
        if (step < n) {
            std::memmove(z + 1, z, n * sizeof(Limb));
            z[0] = 0;
        }
    }
    for (uint32_t i = 0; i < n; ++i) r[i] = z[i] >> s | (s && i + 1 < n ? z[i + 1] << (64 - s) : 0);
}

// Window width for an exponent of `bits` bits: wider windows save
// multiplications on long exponents and cost table entries on short ones.
uint32_t WindowBits(uint32_t bits) {
    if (bits > 671) return 6;
    if (bits > 239) return 5;
    if (bits > 79) return 4;
    if (bits > 23) return 3;
    return 1;
}

// r = base ^ exponent mod modulus for an odd modulus of at most kMaxLimbs
// limbs and an exponent other than zero: sliding windows over the exponent,
// from the top bit down, with the odd powers of the base in a table.
void MontModExp(BigNum* r, const BigNum* base, const BigNum* exponent, const BigNum* modulus) {
    Mont M;
    M.n = (modulus->count + 1) / 2;
    ToLimbs(modulus, M.m, M.n);
    Limb inv = M.m[0];  // right to 3 bits for an odd number; each step doubles that
    for (int k = 0; k < 5; ++k) inv *= 2 - M.m[0] * inv;
    M.inv = Limb(0) - inv;
    const uint32_t n = M.n;
    const MontKernel K = KernelFor(n);

    // R^2 mod m (R = 2^(64n)) takes values into the Montgomery form.
    Limb rr[kMaxLimbs];
    SquareOfRMod(M, rr);

    const uint32_t bits = 32 * (exponent->count - 1) + uint32_t(TopBit(exponent->words[exponent->count - 1])) + 1;
    auto bit = [exponent](uint32_t k) { return (exponent->words[k / 32] >> (k % 32)) & 1; };
    const uint32_t w = WindowBits(bits);

    // table[k] = base^(2k + 1), in the Montgomery form.
    Limb table[1u << 5][kMaxLimbs];
    {
        BigNumScratch<kStackWords> reduced;
        BigNumMod(&reduced, base, modulus);
        ToLimbs(&reduced, table[0], n);
    }
    K.mul(M, table[0], table[0], rr);
    if (w > 1) {
        Limb square[kMaxLimbs];
        K.sqr(M, square, table[0]);
        for (uint32_t k = 1; k < 1u << (w - 1); ++k) K.mul(M, table[k], table[k - 1], square);
    }

    Limb acc[kMaxLimbs];
    bool started = false;
    for (int32_t i = int32_t(bits) - 1; i >= 0;) {
        if (!bit(uint32_t(i))) {
            K.sqr(M, acc, acc);  // the top bit is set, so acc has started
            --i;
            continue;
        }
        // The longest window of at most w bits from bit i down that ends in a 1.
        int32_t low = i + 1 >= int32_t(w) ? i + 1 - int32_t(w) : 0;
        while (!bit(uint32_t(low))) ++low;
        uint32_t value = 0;
        for (int32_t k = i; k >= low; --k) value = value << 1 | bit(uint32_t(k));
        if (started) {
            for (int32_t k = i; k >= low; --k) K.sqr(M, acc, acc);
            K.mul(M, acc, acc, table[value >> 1]);
        } else {
            std::memcpy(acc, table[value >> 1], n * sizeof(Limb));
            started = true;
        }
        i = low - 1;
    }
    // Out of the Montgomery form.
    Limb t[2 * kMaxLimbs] = {};
    std::memcpy(t, acc, n * sizeof(Limb));
    Reduce<PortableLimbs, 0>(M, acc, t);
    FromLimbs(r, acc, n);
}

}  // namespace

void BigNumInit(BigNum* n) {
    n->words = nullptr;
    n->capacity = 0;
    n->count = 0;
    n->borrowed = 0;
}

void BigNumInitBorrowed(BigNum* n, uint32_t* scratch, uint32_t capacity) {
    n->words = scratch;
    n->capacity = capacity;
    n->count = 0;
    n->borrowed = 1;
}

void BigNumInitU32(BigNum* n, uint32_t v) {
    BigNumInit(n);
    BigNumSetU32(n, v);
}

void BigNumSetU32(BigNum* n, uint32_t v) {
    if (!v) {
        n->count = 0;
        return;
    }
    Reserve(n, 1);
    n->words[0] = v;
    n->count = 1;
}

void BigNumInitBytes(BigNum* n, uint32_t length, const void* data) {
    BigNumInit(n);
    BigNumSetBytes(n, length, data);
}

void BigNumSetBytes(BigNum* n, uint32_t length, const void* data) {
    ASSERT(data || !length);
    uint32_t words = (length + 3) / 4;
    Reserve(n, words);
    if (words) {
        n->words[words - 1] = 0;
        std::memcpy(n->words, data, length);  // little-endian host: bytes are the words
    }
    BigNumNormalize(n, words);
}

const uint8_t* BigNumGetBytes(const BigNum* n, uint32_t* size) {
    *size = n->count * 4;
    return reinterpret_cast<const uint8_t*>(n->words);
}

void BigNumFree(BigNum* n) {
    if (!n->borrowed) MemFree(n->words);
    n->words = nullptr;
    n->capacity = 0;
    n->count = 0;
    n->borrowed = 0;
}

void BigNumCopy(BigNum* r, const BigNum* a) {
    if (r == a) return;
    Reserve(r, a->count);
    if (a->count) std::memcpy(r->words, a->words, a->count * 4);
    r->count = a->count;
}

void BigNumNormalize(BigNum* n, uint32_t count) {
    n->count = count;
    Trim(n);
}

int BigNumCompare(const BigNum* a, const BigNum* b) {
    ASSERT(IsNormal(a) && IsNormal(b));
    if (a->count != b->count) return a->count > b->count ? 1 : -1;
    for (uint32_t i = a->count; i-- > 0;) {
        if (a->words[i] != b->words[i]) return a->words[i] > b->words[i] ? 1 : -1;
    }
    return 0;
}

bool BigNumIsKeyAgreementValue(const BigNum* value, const BigNum* prime) {
    ASSERT(IsNormal(value) && IsNormal(prime));
    // value >= 2, and value + 2 <= prime (so value <= prime - 2).
    if (value->count == 0 || (value->count == 1 && value->words[0] < 2)) return false;
    if (value->count > prime->count) return false;
    BigNum v;
    BigNumInit(&v);
    Reserve(&v, value->count + 1);
    std::memcpy(v.words, value->words, value->count * 4);
    v.words[value->count] = 0;
    AddAt(v.words, 0, 2);
    v.count = value->count + 1;
    Trim(&v);
    const bool ok = BigNumCompare(&v, prime) <= 0;
    BigNumFree(&v);
    return ok;
}

void BigNumSetBits(BigNum* n, uint32_t start, uint32_t width) {
    if (!width) {
        n->count = 0;
        return;
    }
    uint32_t words = (start + width + 31) / 32;
    Reserve(n, words);
    std::memset(n->words, 0, words * 4);
    for (uint32_t bit = start; bit < start + width; ++bit) n->words[bit / 32] |= 1u << (bit % 32);
    BigNumNormalize(n, words);
}

void BigNumShl(BigNum* r, const BigNum* a, uint32_t s) {
    ASSERT(s < 32);
    const uint32_t c = a->count;
    if (!c) {
        r->count = 0;
        return;
    }
    Reserve(r, c + 1);
    if (!s) {
        BigNumCopy(r, a);
        return;
    }
    // From the top down, so that r may be a.
    r->words[c] = a->words[c - 1] >> (32 - s);
    for (uint32_t i = c - 1; i > 0; --i) r->words[i] = (a->words[i] << s) | (a->words[i - 1] >> (32 - s));
    r->words[0] = a->words[0] << s;
    BigNumNormalize(r, c + 1);
}

void BigNumShr(BigNum* r, const BigNum* a, uint32_t s) {
    ASSERT(s < 32);
    const uint32_t c = a->count;
    if (!c) {
        r->count = 0;
        return;
    }
    Reserve(r, c);
    if (!s) {
        BigNumCopy(r, a);
        return;
    }
    for (uint32_t i = 0; i + 1 < c; ++i) r->words[i] = (a->words[i] >> s) | (a->words[i + 1] << (32 - s));
    r->words[c - 1] = a->words[c - 1] >> s;
    BigNumNormalize(r, c);
}

void BigNumMul(BigNum* r, const BigNum* a, const BigNum* b) {
    const uint32_t ca = a->count, cb = b->count;
    if (!ca || !cb) {
        r->count = 0;
        return;
    }
    BigNumScratch<kStackWords> t;
    Reserve(&t, ca + cb);
    std::memset(t.words, 0, (ca + cb) * 4);
    // Product scanning from the second-highest column down; the high half of
    // every product is carried into the columns above at once.
    for (uint32_t i = ca + cb - 1; i-- > 0;) {
        uint32_t jLo = i >= cb - 1 ? i - (cb - 1) : 0;
        uint32_t jHi = i < ca - 1 ? i : ca - 1;
        for (uint32_t j = jLo; j <= jHi; ++j) {
            uint64_t p = uint64_t(a->words[j]) * b->words[i - j];
            AddAt(t.words, i, p);
        }
    }
    t.count = ca + cb;
    Trim(&t);
    BigNumCopy(r, &t);
}

void BigNumSquare(BigNum* r, const BigNum* a) {
    const uint32_t c = a->count;
    if (!c) {
        r->count = 0;
        return;
    }
    BigNumScratch<kStackWords> t;
    Reserve(&t, 2 * c);
    std::memset(t.words, 0, 2 * c * 4);
    for (uint32_t i = 2 * c - 1; i-- > 0;) {
        uint32_t jLo = i >= c - 1 ? i - (c - 1) : 0;
        for (uint32_t j = jLo; 2 * j <= i; ++j) {
            uint64_t p = uint64_t(a->words[j]) * a->words[i - j];
            AddAt(t.words, i, p);
            if (j != i - j) AddAt(t.words, i, p);  // each cross product counts twice
        }
    }
    t.count = 2 * c;
    Trim(&t);
    BigNumCopy(r, &t);
}

void BigNumDivMod(const BigNum* a, const BigNum* d, BigNum* remainder, BigNum* quotient) {
    ASSERT(IsNormal(a) && IsNormal(d));
    ASSERT(d->count != 0);
    ASSERT(!remainder || remainder != quotient);
    const uint32_t s = 31 - TopBit(d->words[d->count - 1]);
    if (d->count > a->count || BigNumCompare(d, a) > 0) {
        if (remainder) BigNumCopy(remainder, a);
        if (quotient) BigNumSetU32(quotient, 0);
        return;
    }
    BigNumScratch<kStackWords> as, ds;
    BigNumShl(&as, a, s);
    BigNumShl(&ds, d, s);
    BigNumScratch<kStackWords> rem;
    DivNorm(&as, &ds, remainder ? &rem : nullptr, quotient);
    if (remainder) BigNumShr(remainder, &rem, s);
}

void BigNumDivModNorm(const BigNum* a, const BigNum* d, BigNum* remainder, BigNum* quotient) {
    ASSERT(IsNormal(a) && IsNormal(d));
    ASSERT(d->count != 0);
    ASSERT(!remainder || remainder != quotient);
    DivNorm(a, d, remainder, quotient);
}

void BigNumMod(BigNum* r, const BigNum* a, const BigNum* m) {
    BigNumDivMod(a, m, r, nullptr);
}

void BigNumModNorm(BigNum* r, const BigNum* a, const BigNum* m) {
    BigNumDivModNorm(a, m, r, nullptr);
}

void BigNumModExp(BigNum* r, const BigNum* base, const BigNum* exponent, const BigNum* modulus) {
    ASSERT(modulus->count != 0);
    BigNumScratch<kStackWords> baseCopy, expCopy;
    if (base == r) {
        BigNumCopy(&baseCopy, base);
        base = &baseCopy;
    }
    if (exponent == r) {
        BigNumCopy(&expCopy, exponent);
        exponent = &expCopy;
    }
    if (exponent->count == 0) {  // 1 whatever the modulus
        BigNumSetU32(r, 1);
        return;
    }
    if ((modulus->words[0] & 1) && modulus->count <= 2 * kMaxLimbs) {
        MontModExp(r, base, exponent, modulus);
        return;
    }
    BigNumScratch<kStackWords> pow2, pow3;
    BigNumSquare(&pow2, base);
    BigNumMod(&pow2, &pow2, modulus);
    BigNumMul(&pow3, &pow2, base);
    BigNumMod(&pow3, &pow3, modulus);
    const BigNum* factors[4] = {nullptr, base, &pow2, &pow3};

    const uint32_t s = 31 - TopBit(modulus->words[modulus->count - 1]);
    BigNumScratch<kStackWords> mShift, acc, tmp;
    BigNumShl(&mShift, modulus, s);
    BigNumSetU32(&acc, 1u << s);

    bool started = false;
    for (uint32_t wi = exponent->count; wi-- > 0;) {
        const uint32_t word = exponent->words[wi];
        for (int shift = 30; shift >= 0; shift -= 2) {
            const uint32_t w = (word >> shift) & 3;
            if (!started && !w) continue;
            if (started) {
                for (int k = 0; k < 2; ++k) {
                    BigNumSquare(&tmp, &acc);
                    BigNumShr(&tmp, &tmp, s);
                    BigNumModNorm(&acc, &tmp, &mShift);
                }
            }
            started = true;
            if (w) {
                BigNumMul(&tmp, &acc, factors[w]);
                BigNumModNorm(&acc, &tmp, &mShift);
            }
        }
    }
    BigNumShr(r, &acc, s);
}

void BigNumRandomBits(BigNum* r, uint32_t bits, BigNum* seed) {
    ASSERT(r != seed);
    if (!bits) {
        r->count = 0;
        return;
    }
    const uint32_t words = (bits + 31) / 32;
    if (!seed->count) {
        Reserve(seed, 1);
        seed->words[0] = LcgDefaultSeed;
        seed->count = 1;
    }
    Reserve(r, words);
    auto step = [](uint32_t s) { return ((s * 48271u) + s / 44488u) & 0x7FFFFFFFu; };
    uint32_t j = 0;
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t s = seed->words[j];
        if (i == 0) s ^= LcgDefaultSeed;
        uint32_t s1 = step(s);
        uint32_t s2 = step(s1);
        r->words[i] = (s1 & 0xFFFF) | (s2 << 16);
        seed->words[j] = s2;
        if (++j == seed->count) j = 0;
    }
    if (bits % 32) r->words[words - 1] &= (1u << (bits % 32)) - 1;
    BigNumNormalize(r, words);
    if (j) {
        // The word due next becomes word 0 for the next call.
        BigNumScratch<kStackWords> rot;
        Reserve(&rot, seed->count);
        for (uint32_t k = 0; k < seed->count; ++k) rot.words[k] = seed->words[(k + j) % seed->count];
        std::memcpy(seed->words, rot.words, seed->count * 4);
    }
}

bool BigNumUsePath(BigNumPath path) {
    if (path == BigNumPath::MulxAdx && !CpuHasMulxAdx()) return false;
    g_path.store(path, std::memory_order_relaxed);
    return true;
}
