// Unsigned multi-precision integers: just what public-key arithmetic needs.
// Words are 32-bit, least significant first; a number is in normal form when
// its top word in use is not zero (zero has no words).
#pragma once
#include <cstdint>

struct BigNum {
    uint32_t* words;
    uint32_t  capacity;   // words available in `words`
    uint32_t  count;      // words in use
    uint32_t  borrowed;   // 1 when `words` is the caller's scratch memory and is not freed
};

void BigNumInit(BigNum* n);
void BigNumInitBorrowed(BigNum* n, uint32_t* scratch, uint32_t capacity);
void BigNumInitU32(BigNum* n, uint32_t v);
void BigNumSetU32(BigNum* n, uint32_t v);
void BigNumInitBytes(BigNum* n, uint32_t length, const void* data);
void BigNumSetBytes(BigNum* n, uint32_t length, const void* data);
const uint8_t* BigNumGetBytes(const BigNum* n, uint32_t* size);
void BigNumFree(BigNum* n);
void BigNumCopy(BigNum* r, const BigNum* a);
void BigNumNormalize(BigNum* n, uint32_t count);
int  BigNumCompare(const BigNum* a, const BigNum* b);
void BigNumSetBits(BigNum* n, uint32_t start, uint32_t width);
// A public value of a key agreement modulo `prime` is usable only in
// 2 .. prime - 2: 0 and 1 (and prime - 1, of order two) give a shared secret
// from a set of one or two values, and prime or more is no residue at all.
bool BigNumIsKeyAgreementValue(const BigNum* value, const BigNum* prime);
void BigNumShl(BigNum* r, const BigNum* a, uint32_t s);
void BigNumShr(BigNum* r, const BigNum* a, uint32_t s);
void BigNumMul(BigNum* r, const BigNum* a, const BigNum* b);
void BigNumSquare(BigNum* r, const BigNum* a);
void BigNumDivMod(const BigNum* a, const BigNum* d, BigNum* remainder, BigNum* quotient);
void BigNumDivModNorm(const BigNum* a, const BigNum* d, BigNum* remainder, BigNum* quotient);
void BigNumMod(BigNum* r, const BigNum* a, const BigNum* m);
void BigNumModNorm(BigNum* r, const BigNum* a, const BigNum* m);
void BigNumModExp(BigNum* r, const BigNum* base, const BigNum* exponent, const BigNum* modulus);
void BigNumRandomBits(BigNum* r, uint32_t bits, BigNum* seed);

// The Montgomery multiplication of odd moduli runs portable code or the
// CPU's mulx / adcx / adox. Automatic (the default) picks the latter where
// the CPU has them.
enum class BigNumPath : uint32_t { Automatic, Portable, MulxAdx };
// Makes later operations use `path`; false, with nothing changed, when this
// CPU cannot run it. Tests and benchmarks use it to check and time every path.
bool BigNumUsePath(BigNumPath path);

// A number whose first N words live on the stack; it moves to the heap only
// when an operation needs more.
template <uint32_t N>
struct BigNumScratch : BigNum {
    uint32_t storage[N];
    BigNumScratch() { BigNumInitBorrowed(this, storage, N); }
    ~BigNumScratch() { BigNumFree(this); }
    BigNumScratch(const BigNumScratch&) = delete;
    BigNumScratch& operator=(const BigNumScratch&) = delete;
};
