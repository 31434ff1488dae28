// Small helpers of the login layer and the account screens: the random pool,
// the password digest sent in place of a password, the login proof, the
// password length rule and the content-mask grant.
#pragma once
#include <cstdint>

// Mixes the buffer into the shared 20-byte pool and replaces the buffer's
// bytes with random bytes derived from the pool.
void GcRandomPoolMix(uint32_t length, void* buffer);
void GcRandomWord(void* fourBytes);

// SHA-1 of the password's UTF-16 units followed by the lower-cased e-mail's.
void GcPasswordDigest(const char16_t* email, const char16_t* password, uint8_t out[20]);
// SHA-1 of {nonce, server value, password digest}.
void GcLoginProof(uint32_t nonce, uint32_t serverValue, const uint8_t digest[20], uint8_t out[20]);
int  GcPasswordLengthOk(const char16_t* password);

struct GcMask64 {
    uint32_t low;
    uint32_t high;
};
void GcApplyContentGrant(GcMask64* first, GcMask64* second, uint32_t accountType);
