// Login credential helpers. Every digest is SHA-1 with the digest words in
// host order, as the login protocol exchanges them.
#include "Client/Net/GcCred.h"
#include "Base/Crypt/CptApi.h"
#include "Base/rtl/Str.h"

#include <string.h>

#include <cstring>

int GcPasswordWithinLimit(const char16_t* password) {
    // Stops one character past the limit at the latest, so an overlong password is not scanned to
    // its end.
    uint32_t n = 0;
    while (password && n <= GC_PASSWORD_MAX && password[n]) ++n;
    return n <= GC_PASSWORD_MAX ? 1 : 0;
}

int GcPasswordDigest(const char16_t* email, const char16_t* password, uint8_t out[20]) {
    if (!GcPasswordWithinLimit(password)) {
        std::memset(out, 0, 20);
        return 0;
    }
    // Holds the longest password plus 63 e-mail characters, with no terminator or separator.
    char16_t buf[GC_PASSWORD_MAX + 63];
    uint32_t p = 0;
    for (; p < GC_PASSWORD_MAX && password[p]; ++p) buf[p] = password[p];
    uint32_t e = 0;
    for (; e < 63 && email[e]; ++e) {
        char16_t c = email[e];
        // Only A to Z are folded. Password "abc" with e-mail "A@b" hashes "abca@b", 6 UTF-16 units
        // or 12 bytes.
        buf[p + e] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    CptHashBuffer(CPT_KIND_SHA1, out, buf, 2 * (p + e));
    // A plain memset of a buffer that is not read again could be optimized away, leaving the
    // password on the stack.
    explicit_bzero(buf, sizeof buf);
    return 1;
}

void GcLoginProof(uint32_t nonce, uint32_t serverValue, const uint8_t digest[20], uint8_t out[20]) {
    uint8_t block[28];
    std::memcpy(block, &nonce, 4);
    std::memcpy(block + 4, &serverValue, 4);
    std::memcpy(block + 8, digest, 20);
    CptHashBuffer(CPT_KIND_SHA1, out, block, sizeof block);
}

int GcPasswordLengthOk(const char16_t* password) {
    // Seven characters is the shortest length that passes.
    return StrLen(password) > 6 ? 1 : 0;
}

void GcApplyContentGrant(GcMask64* first, GcMask64* second, uint32_t accountType) {
    if (!(first->high & (1u << 30))) return;
    if (accountType == 10 || accountType == 12) {
        // 0x2D sets bits 0, 2, 3 and 5; the other types also get bits 1 and 4, and the bits in
        // `second`.
        first->low |= 0x2D;
    } else {
        first->low |= 0x3F;
        second->low |= 1u << 17;
        second->high |= 1u;
    }
}
