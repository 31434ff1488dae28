// SHA-1, SHA-256 and RC4 throughput, a 512-bit modular exponentiation (one
// Diffie-Hellman step: 512-bit base, exponent and modulus) and a 2048-bit RSA
// public operation (exponent 65537), each next to OpenSSL's libcrypto on the
// same inputs (EVP digests and ciphers, BN_mod_exp).
//
// Our side runs once per code path this CPU has ("Sha1/ours:portable",
// "Sha1/ours:sha-ext", ...; --benchmark_filter picks rows or paths). After the
// usual output a table gives, for each row, our time, the peer's time and the
// ratio peer/ours (our speed relative to the peer's; 1.00 is parity), from the
// median when --benchmark_repetitions is given.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/Crypt/BigNum.h"
#include "Base/Crypt/CptApi.h"
#include "Base/Crypt/CptSha.h"
#include "Base/rtl/Array.h"

namespace {

// main registers a row for each algorithm and usable code path, plus one peer row, and runs them
// with RatioReporter, which collects times by name and prints the table at the end. The names tie
// it together: "Sha1/ours:portable" is set against "Sha1/peer". Inputs come from fixed seeds and
// are built once, so both sides work on the same bytes. The code path is a process-wide setting,
// so a row that has one selects it before measuring and goes back to Automatic afterwards.
constexpr size_t kBufferSize = 1 << 20;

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
    // Room for the longer of the two digests: SHA-256 gives 32 bytes, SHA-1 only 20.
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

const uint8_t kRc4Key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void Rc4Ours(benchmark::State& state) {
    const auto&    b   = Buffer();
    // The key is set up outside the timed loop, here and in the peer, so the rows measure the
    // cipher and not the key schedule.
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
    // RC4 lives in OpenSSL's legacy provider. Loading any provider explicitly stops the default
    // one from being loaded on demand, so it is loaded by hand as well, or the digests could no
    // longer be found. The statics make this happen once, however often the function is entered.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* deflt  = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)deflt;
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    if (!rc4) {
        // The reporter passes over failed runs, so without a peer time the Rc4 row simply drops
        // out of the ratio table.
        state.SkipWithError("OpenSSL's legacy provider has no RC4 here");
        return;
    }
    const auto&          b   = Buffer();
    EVP_CIPHER_CTX*      ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> out(b.size());
    // Two steps, because the key length can be set only once the context has a cipher, and must be
    // set before the key is read.
    EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr);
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

ModExpCase MakeCase(size_t bytes, bool rsaPublic) {
    // Seeding with the size gives the same operands in each run of the program.
    std::mt19937 rng{uint32_t(bytes)};
    ModExpCase   c;
    c.modulus.resize(bytes);
    for (auto& x : c.modulus) x = uint8_t(rng());
    c.modulus.back() |= 0x80;
    // Montgomery multiplication, the usual way to do this fast, works only with an odd modulus.
    c.modulus[0] |= 1;
    c.base = c.modulus;
    for (size_t i = 0; i + 1 < bytes; ++i) c.base[i] = uint8_t(rng());
    // The top byte alone settles that the base is below the modulus, whatever the random bytes
    // under it. It cannot wrap, as the modulus's top byte is at least 0x80: 0x80 gives 0x7F.
    c.base.back() = uint8_t(c.modulus.back() - 1);
    if (rsaPublic) {
        // Only 17 bits long with two of them set, so this case needs far fewer multiplications
        // than the full-length random exponent below.
        c.exponent = {0x01, 0x00, 0x01};
    } else {
        c.exponent.resize(bytes);
        for (auto& x : c.exponent) x = uint8_t(rng());
    }
    return c;
}

void ModExpOurs(benchmark::State& state, const ModExpCase& c) {
    // The operands are converted before the loop and the result is reused, so only the
    // exponentiation itself is timed.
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
    // The operands are stored little-endian, hence the "lebin" call; BN_bin2bn would read the
    // bytes the other way round and the two sides would compute different things.
    BIGNUM* b = BN_lebin2bn(c.base.data(), int(c.base.size()), nullptr);
    BIGNUM* e = BN_lebin2bn(c.exponent.data(), int(c.exponent.size()), nullptr);
    BIGNUM* m = BN_lebin2bn(c.modulus.data(), int(c.modulus.size()), nullptr);
    BIGNUM* r = BN_new();
    // Holds OpenSSL's temporary numbers, so that they are reused from one iteration to the next.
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

// The size is given in bytes: 64 are 512 bits. The case is built on the first call and then shared
// by all rows that use it.
const ModExpCase& Dh512() {
    static ModExpCase c = MakeCase(64, false);
    return c;
}
const ModExpCase& Rsa2048() {
    static ModExpCase c = MakeCase(256, true);
    return c;
}

// Collects each benchmark's time per iteration (the median of repetitions
// when there are any) and prints the ours/peer table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                // An aggregate's name carries its kind as a suffix: "Sha1/ours:portable_median" is
                // filed under "Sha1/ours:portable", the key of the plain runs.
                m_times[name.substr(0, name.rfind('_'))] = {run.GetAdjustedRealTime(), true};
            } else {
                auto& t = m_times[name];
                // A new entry starts zeroed, so median is false and the time is stored. Among
                // plain repetitions the last one stands until a median replaces it, and a plain
                // run does not overwrite a median.
                if (!t.median) t = {run.GetAdjustedRealTime(), false};
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %14s %14s %10s\n", "row", "ours", "peer", "peer/ours");
        for (const auto& [name, t] : m_times) {
            const size_t at = name.find("/ours");
            if (at == std::string::npos) continue;
            // The path after "/ours" is cut off, so all our paths of a row share one peer. When a
            // filter has left the peer out, the row is skipped. A peer time of 300 us against our
            // 150 us prints 2.00.
            const auto peer = m_times.find(name.substr(0, at) + "/peer");
            if (peer == m_times.end()) continue;
            std::printf("%-28s %11.1f us %11.1f us %10.2f\n", name.c_str(), t.time, peer->second.time,
                        peer->second.time / t.time);
        }
    }

private:
    struct Time {
        // Microseconds only because reg in main gives that unit to each benchmark;
        // GetAdjustedRealTime answers in the run's own unit.
        double time;  // microseconds per iteration
        bool   median;
    };
    std::map<std::string, Time> m_times;
};

template <class Path>
struct PathName {
    Path        path;
    const char* name;
};

constexpr PathName<CptShaPath> kShaPaths[] = {{CptShaPath::Portable, "portable"},
                                               {CptShaPath::ShaExtensions, "sha-ext"}};
constexpr PathName<BigNumPath> kBigNumPaths[] = {{BigNumPath::Portable, "portable"},
                                                  {BigNumPath::MulxAdx, "mulx-adx"}};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto reg = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond);
    };
    const struct {
        const char* row;
        uint32_t    kind;
        const EVP_MD* (*md)();
    } hashes[] = {{"Sha1", CPT_KIND_SHA1, EVP_sha1}, {"Sha256", CPT_KIND_SHA256, EVP_sha256}};
    for (const auto& h : hashes) {
        for (const auto& p : kShaPaths) {
            // Selecting the path is also the test for it: false means it cannot be used here and
            // no row is registered.
            if (!CptShaUsePath(p.path)) continue;
            const uint32_t kind = h.kind;
            const CptShaPath path = p.path;
            reg(std::string(h.row) + "/ours:" + p.name, [kind, path](benchmark::State& st) {
                // Registration only stores this function and it runs much later, so the path has
                // to be selected again here.
                CptShaUsePath(path);
                HashOurs(st, kind);
                CptShaUsePath(CptShaPath::Automatic);
            });
        }
        const auto md = h.md;
        reg(std::string(h.row) + "/peer", [md](benchmark::State& st) { HashOpenSsl(st, md()); });
    }
    // The probing above leaves the last accepted path selected; this undoes it before anything is
    // measured.
    CptShaUsePath(CptShaPath::Automatic);

    reg("Rc4/ours", Rc4Ours);
    reg("Rc4/peer", Rc4OpenSsl);

    const struct {
        const char* row;
        const ModExpCase& (*operands)();
    } modexps[] = {{"ModExp512", Dh512}, {"RsaPublic2048", Rsa2048}};
    for (const auto& m : modexps) {
        const auto operands = m.operands;
        for (const auto& p : kBigNumPaths) {
            if (!BigNumUsePath(p.path)) continue;
            const BigNumPath path = p.path;
            reg(std::string(m.row) + "/ours:" + p.name, [operands, path](benchmark::State& st) {
                BigNumUsePath(path);
                ModExpOurs(st, operands());
                BigNumUsePath(BigNumPath::Automatic);
            });
        }
        reg(std::string(m.row) + "/peer", [operands](benchmark::State& st) { ModExpOpenSsl(st, operands()); });
    }
    BigNumUsePath(BigNumPath::Automatic);

    // Colour codes only go to a terminal, so output sent to a file or pipe stays plain text.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
