// Multi-precision arithmetic: schoolbook product scanning, division by
// quotient-word estimation against a normalised divisor, and modular
// exponentiation with 2-bit windows. An odd modulus (every Diffie-Hellman
// and RSA modulus) is reduced by Montgomery multiplication on 64-bit limbs;
// any other modulus goes through the pre-shifted normalised division.
#include "Base/Crypt/BigNum.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"

#include <cstring>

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

constexpr uint32_t kMaxLimbs = 64;  // moduli up to 4096 bits take this path
using Limb = uint64_t;
using Wide = unsigned __int128;

struct Mont {
    uint32_t n;            // limbs of the modulus
    Limb     m[kMaxLimbs];
    Limb     inv;          // -m^-1 mod 2^64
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

// Is x (n limbs plus a top limb) at least m?
bool AtLeast(const Limb* x, Limb top, const Limb* m, uint32_t n) {
    if (top) return true;
    for (uint32_t i = n; i-- > 0;)
        if (x[i] != m[i]) return x[i] > m[i];
    return true;
}

void SubModulus(Limb* x, const Limb* m, uint32_t n) {
    Limb borrow = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Wide d = Wide(x[i]) - m[i] - borrow;
        x[i] = Limb(d);
        borrow = Limb(d >> 64) & 1;
    }
}

// r = a * b / 2^(64n) mod m, for a, b below m (r may be a or b).
void MontMul(const Mont& M, Limb* r, const Limb* a, const Limb* b) {
    const uint32_t n = M.n;
    Limb t[kMaxLimbs + 2];
    std::memset(t, 0, (n + 2) * sizeof(Limb));
    for (uint32_t i = 0; i < n; ++i) {
        Limb carry = 0;
        for (uint32_t j = 0; j < n; ++j) {
            const Wide x = Wide(a[j]) * b[i] + t[j] + carry;
            t[j] = Limb(x);
            carry = Limb(x >> 64);
        }
        Wide x = Wide(t[n]) + carry;
        t[n] = Limb(x);
        t[n + 1] = Limb(x >> 64);
        const Limb q = t[0] * M.inv;
        x = Wide(q) * M.m[0] + t[0];
        carry = Limb(x >> 64);
        for (uint32_t j = 1; j < n; ++j) {
            x = Wide(q) * M.m[j] + t[j] + carry;
            t[j - 1] = Limb(x);
            carry = Limb(x >> 64);
        }
        x = Wide(t[n]) + carry;
        t[n - 1] = Limb(x);
        t[n] = t[n + 1] + Limb(x >> 64);
    }
    if (AtLeast(t, t[n], M.m, n)) SubModulus(t, M.m, n);
    std::memcpy(r, t, n * sizeof(Limb));
}

// r = base ^ exponent mod modulus for an odd modulus of at most kMaxLimbs
// limbs and an exponent other than zero; the same 2-bit windows as below.
void MontModExp(BigNum* r, const BigNum* base, const BigNum* exponent, const BigNum* modulus) {
    Mont M;
    M.n = (modulus->count + 1) / 2;
    ToLimbs(modulus, M.m, M.n);
    Limb inv = M.m[0];  // right to 3 bits for an odd number; each step doubles that
    for (int k = 0; k < 5; ++k) inv *= 2 - M.m[0] * inv;
    M.inv = Limb(0) - inv;
    const uint32_t n = M.n;

    // R = 2^(64n). R mod m by division, then R^2 mod m: double it t times
    // (t = the odd part of 64n) and square it in the Montgomery form, which
    // doubles the exponent of 2 each time, until 2^(64n) R is reached.
    BigNumScratch<kStackWords> power, rest;
    BigNumSetBits(&power, 64 * n, 1);
    BigNumMod(&rest, &power, modulus);
    Limb rr[kMaxLimbs];
    ToLimbs(&rest, rr, n);
    uint32_t squarings = __builtin_ctz(64 * n), doublings = (64 * n) >> squarings;
    for (uint32_t k = 0; k < doublings; ++k) {
        Limb top = rr[n - 1] >> 63;
        for (uint32_t i = n; i-- > 1;) rr[i] = rr[i] << 1 | rr[i - 1] >> 63;
        rr[0] <<= 1;
        if (AtLeast(rr, top, M.m, n)) SubModulus(rr, M.m, n);
    }
    for (uint32_t k = 0; k < squarings; ++k) MontMul(M, rr, rr, rr);

    // The base below the modulus, and its powers 1 to 3 in Montgomery form.
    BigNumScratch<kStackWords> reduced;
    BigNumMod(&reduced, base, modulus);
    Limb factors[4][kMaxLimbs];
    ToLimbs(&reduced, factors[1], n);
    MontMul(M, factors[1], factors[1], rr);
    MontMul(M, factors[2], factors[1], factors[1]);
    MontMul(M, factors[3], factors[2], factors[1]);

    Limb acc[kMaxLimbs];
    bool started = false;
    for (uint32_t wi = exponent->count; wi-- > 0;) {
        const uint32_t word = exponent->words[wi];
        for (int shift = 30; shift >= 0; shift -= 2) {
            const uint32_t w = (word >> shift) & 3;
            if (!started) {
                if (!w) continue;
                std::memcpy(acc, factors[w], n * sizeof(Limb));
                started = true;
                continue;
            }
            MontMul(M, acc, acc, acc);
            MontMul(M, acc, acc, acc);
            if (w) MontMul(M, acc, acc, factors[w]);
        }
    }
    Limb one[kMaxLimbs] = {1};
    MontMul(M, acc, acc, one);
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
