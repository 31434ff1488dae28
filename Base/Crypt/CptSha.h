// SHA-1 and SHA-256 in incremental form. The SHA-1 digest is kept as five
// 32-bit words in host order; callers that need the standard byte string
// reverse the bytes of each word.
#pragma once
#include <cstdint>

struct CptShaState {
    uint64_t bitLength;
    uint8_t  block[64];
};

struct CptSha256State {
    uint64_t bitLength;
    uint8_t  block[64];
    uint32_t h[8];
};

void CptSha1Init(CptShaState* state, uint32_t digest[5]);
void CptSha1Update(CptShaState* state, uint32_t digest[5], const void* data, uint32_t length);
void CptSha1Final(CptShaState* state, uint32_t digest[5]);

void CptSha256Init(CptSha256State* state);
void CptSha256Update(CptSha256State* state, const void* data, uint32_t length);
void CptSha256Final(CptSha256State* state, uint8_t digest[32]);

// Runs the first five steps of the SHA-1 compression over five message words
// from the standard initial values and adds the working variables back into
// the words: the premix of the RC4 key derivation.
void CptSha1Premix(uint32_t words[5]);

// The block functions run either portable code or the CPU's SHA extensions.
// Automatic (the default) picks the extensions where the CPU has them.
enum class CptShaPath : uint32_t { Automatic, Portable, ShaExtensions };
// Makes later hashing use `path`; false, with nothing changed, when this CPU
// cannot run it. Tests and benchmarks use it to check and time every path.
bool CptShaUsePath(CptShaPath path);
