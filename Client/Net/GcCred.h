// Small helpers of the login layer and the account screens: the password
// digest sent in place of a password, the login proof, the password length
// rule and the content-mask grant. The random pool is in Base/Crypt/GcRandom.
#pragma once
#include "Base/Crypt/GcRandom.h"

#include <cstdint>

// The one password limit of the account: creation, change and login all
// refuse a longer password rather than cut it, because a cut password could
// never be typed again to log in.
constexpr uint32_t GC_PASSWORD_MAX = 100;
// The result a request ends with when its password is over the limit (the
// request is not sent).
constexpr uint32_t GC_RESULT_PASSWORD_TOO_LONG = 250;

// 1 when the password has at most GC_PASSWORD_MAX units.
int GcPasswordWithinLimit(const char16_t* password);
// SHA-1 of the password's UTF-16 units followed by the lower-cased e-mail's.
// A password over GC_PASSWORD_MAX units is refused: out is zeroed and 0
// returned; 1 otherwise.
int GcPasswordDigest(const char16_t* email, const char16_t* password, uint8_t out[20]);
// SHA-1 of {nonce, server value, password digest}.
void GcLoginProof(uint32_t nonce, uint32_t serverValue, const uint8_t digest[20], uint8_t out[20]);
int  GcPasswordLengthOk(const char16_t* password);

struct GcMask64 {
    uint32_t low;
    uint32_t high;
};
void GcApplyContentGrant(GcMask64* first, GcMask64* second, uint32_t accountType);
