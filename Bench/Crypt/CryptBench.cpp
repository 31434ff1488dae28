// SHA-1, SHA-256 and RC4 throughput, a 512-bit modular exponentiation (one
// Diffie-Hellman step: 512-bit base, exponent and modulus) and a 2048-bit RSA
// public operation (exponent 65537), each next to OpenSSL's libcrypto on the
// same inputs (EVP digests and ciphers, BN_mod_exp).
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>
#include <vector>

#include "Base/Crypt/BigNum.h"
#include "Base/Crypt/CptApi.h"
#include "Base/rtl/Array.h"

namespace {

// Runs each primitive twice, once through the project's own code and once through libcrypto, on
// shared operands. Hashes and RC4 work on one generated 1 MiB buffer and report bytes per second;
// the modular exponentiations take a ModExpCase and report time per operation. Keys, contexts and
// big numbers are set up before each timed loop and released after it, so the loops hold little
// but the operation itself.
constexpr size_t kBufferSize = 1 << 20;

// Built on the first call and then shared; the fixed seed gives the same bytes in every run.
const std::vector<uint8_t>& Buffer() {
    static std::vector<uint8_t> buf = [] {
        std::vector<uint8_t> b(kBufferSize);
        std::mt19937         rng(1);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    }();
    return buf;
}

void HashOurs(benchmark::State& state, uint32_t kind) {
    const auto& b = Buffer();
    // Room for the longest digest requested here: SHA-256 fills 32 bytes and SHA-1 only 20. A kind
    // with a longer digest would need a larger array.
    uint8_t     digest[32];
    for (auto _ : state) {
        CptHashBuffer(kind, digest, b.data(), uint32_t(b.size()));
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void HashOpenSsl(benchmark::State& state, const EVP_MD* md) {
    const auto&  b = Buffer();
    uint8_t      digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_Digest(b.data(), b.size(), digest, &n, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void Sha1Ours(benchmark::State& state) { HashOurs(state, CPT_KIND_SHA1); }
void Sha1OpenSsl(benchmark::State& state) { HashOpenSsl(state, EVP_sha1()); }
void Sha256Ours(benchmark::State& state) { HashOurs(state, CPT_KIND_SHA256); }
void Sha256OpenSsl(benchmark::State& state) { HashOpenSsl(state, EVP_sha256()); }

const uint8_t kRc4Key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void Rc4Ours(benchmark::State& state) {
    const auto&    b   = Buffer();
    // The key is created once, so key scheduling stays out of the measured time.
    Handle         key = CptKeyCreate(CPT_KIND_RC4, sizeof kRc4Key, kRc4Key);
    Array<uint8_t> out;
    for (auto _ : state) {
        CptKeyCrypt(key, &out, uint32_t(b.size()), b.data());
        benchmark::DoNotOptimize(out.data);
    }
    HandleClose(key);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void Rc4OpenSsl(benchmark::State& state) {
    // OpenSSL 3 keeps RC4 in its legacy provider. Loading a provider explicitly turns off the
    // automatic loading of the default one, so that is loaded by hand too. The statics make this
    // happen once, however often the library calls the function.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* deflt  = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)deflt;
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    // The fetch gives null when the legacy provider is not installed; the row is then reported as
    // skipped.
    if (!rc4) {
        state.SkipWithError("OpenSSL's legacy provider has no RC4 here");
        return;
    }
    const auto&          b   = Buffer();
    EVP_CIPHER_CTX*      ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> out(b.size());
    EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr);
    // The length has to be set between choosing the cipher and giving the key, because the second
    // init reads as many key bytes as the context expects.
    EVP_CIPHER_CTX_set_key_length(ctx, int(sizeof kRc4Key));
    EVP_EncryptInit_ex2(ctx, nullptr, kRc4Key, nullptr, nullptr);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(ctx, out.data(), &n, b.data(), int(b.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(rc4);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

// Operands of one size, little-endian: a modulus with its top and low bits
// set (odd, full length), a base below it, and the exponent.
struct ModExpCase {
    std::vector<uint8_t> base, exponent, modulus;
};

// Seeds the generator with the operand size, so each size has its own repeatable operands. `bytes`
// must be at least 1, because the first and last bytes are accessed directly.
ModExpCase MakeCase(size_t bytes, bool rsaPublic) {
    std::mt19937 rng{uint32_t(bytes)};
    ModExpCase   c;
    c.modulus.resize(bytes);
    for (auto& x : c.modulus) x = uint8_t(rng());
    // The last byte is the most significant one. Setting its top bit gives the modulus its full
    // length, and the low bit set next makes it odd.
    c.modulus.back() |= 0x80;
    c.modulus[0] |= 1;
    c.base = c.modulus;
    for (size_t i = 0; i + 1 < bytes; ++i) c.base[i] = uint8_t(rng());
    // A top byte one lower keeps the base below the modulus whatever the other bytes are: 0xC3 in
    // the modulus gives 0xC2 here. The modulus byte is at least 0x80, so the subtraction cannot
    // wrap.
    c.base.back() = uint8_t(c.modulus.back() - 1);
    if (rsaPublic) {
        // Little-endian 01 00 01 is 1 + 65,536 = 65,537.
        c.exponent = {0x01, 0x00, 0x01};
    } else {
        c.exponent.resize(bytes);
        for (auto& x : c.exponent) x = uint8_t(rng());
    }
    return c;
}

void ModExpOurs(benchmark::State& state, const ModExpCase& c) {
    BigNum b, e, m, r;
    BigNumInitBytes(&b, uint32_t(c.base.size()), c.base.data());
    BigNumInitBytes(&e, uint32_t(c.exponent.size()), c.exponent.data());
    BigNumInitBytes(&m, uint32_t(c.modulus.size()), c.modulus.data());
    BigNumInit(&r);
    for (auto _ : state) {
        BigNumModExp(&r, &b, &e, &m);
        benchmark::DoNotOptimize(r.words);
    }
    BigNumFree(&b);
    BigNumFree(&e);
    BigNumFree(&m);
    BigNumFree(&r);
}

void ModExpOpenSsl(benchmark::State& state, const ModExpCase& c) {
    BIGNUM* b = BN_lebin2bn(c.base.data(), int(c.base.size()), nullptr);
    BIGNUM* e = BN_lebin2bn(c.exponent.data(), int(c.exponent.size()), nullptr);
    BIGNUM* m = BN_lebin2bn(c.modulus.data(), int(c.modulus.size()), nullptr);
    BIGNUM* r = BN_new();
    // Scratch space for BN_mod_exp, made once so that its temporaries are reused from pass to
    // pass.
    BN_CTX* ctx = BN_CTX_new();
    for (auto _ : state) {
        BN_mod_exp(r, b, e, m, ctx);
        benchmark::DoNotOptimize(r);
    }
    BN_CTX_free(ctx);
    BN_free(r);
    BN_free(m);
    BN_free(e);
    BN_free(b);
}

// 64 bytes make 512 bits; the 256 bytes of the RSA case below make 2,048.
const ModExpCase& Dh512() {
    static ModExpCase c = MakeCase(64, false);
    return c;
}
const ModExpCase& Rsa2048() {
    static ModExpCase c = MakeCase(256, true);
    return c;
}

void ModExp512Ours(benchmark::State& state) { ModExpOurs(state, Dh512()); }
void ModExp512OpenSsl(benchmark::State& state) { ModExpOpenSsl(state, Dh512()); }
void RsaPublic2048Ours(benchmark::State& state) { ModExpOurs(state, Rsa2048()); }
void RsaPublic2048OpenSsl(benchmark::State& state) { ModExpOpenSsl(state, Rsa2048()); }

}  // namespace

BENCHMARK(Sha1Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sha1OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sha256Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sha256OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rc4Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rc4OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModExp512Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModExp512OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(RsaPublic2048Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(RsaPublic2048OpenSsl)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
