/*
 * Finds the update key and checks that an executable image ends in an RSA signature made with it.
 * DnSigGetKey reads the key from the user's settings through DnSigKeyFromText, or takes the
 * built-in one when nothing is set. DnSigVerify works backwards from the end of the file: footer,
 * signature, then image. It raises the signature to the public exponent and compares the resulting
 * block with the padding and SHA-256 digest expected for the image. Nothing is kept between calls,
 * so a changed setting counts from the next DnSigGetKey.
 */
#include "Client/Net/DnSig.h"

#include "Base/Crypt/BigNum.h"
#include "Base/Crypt/CptSha.h"
#include "Base/Os/OsReg.h"
#include "Base/rtl/Log.h"
#include "Shell/InInstall.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The build's test key (key id 1): the public half of
// Tests/Client/Net/data/update-test-key.pem. A release build names its own
// key through the setting "UpdateKey".
const char kTestModulus[] =
    "C37965BA829DB217D0C66EAE065F4D491171BADFE7C2C28C452B10C497930D96"
    "8270483FD669C0F60EEDF2509B43FB7DF5AA2E93BCDFAD0310161B0C569E8E36"
    "41CD03AC453DBF471EBA1CA80F75D36820BA9B3EA0F5A4A830B0ED06AFBE40E0"
    "D6C927B8878567944457A3BE0DBE58539D7CCE54ACBB5C5FC4E3382F8C830754"
    "6A20BF627A1B852CBCE37BB6B8F1C2DC52F0D4279E7244ABE56C0A708BB81B20"
    "0543EEC40B188F7888694B83A5650DFD20A438DE4E0FA5ADFE82FBD149F97CEE"
    "1499EAE693D109BE9DB20796383C50362B9B0CFC1C988D042E32E7521D90759B"
    "9AA74B435BF54A1F655A1CB67C804B08EF3D126A8FCF80A655ED46BBEAF93F8F";
constexpr uint32_t kTestKeyId = 1;
constexpr uint32_t kTestExponent = 65537;

// The DER prefix of a SHA-256 DigestInfo, which PKCS#1 v1.5 puts in front
// of the digest.
const uint8_t kSha256Info[19] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Big-endian bytes of a hexadecimal text (an odd digit count reads as if
// led by 0); false on anything else.
bool FromHex(const std::string& digits, std::vector<uint8_t>* out) {
    if (digits.empty()) return false;
    const std::string text = digits.size() % 2 ? "0" + digits : digits;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = Hex(text[i]), lo = Hex(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

// Put together byte by byte, so the footer may lie at an unaligned address and the host's byte
// order does not matter.
uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// On false, key may already hold the new id and exponent, so a caller must not use it then.
bool DnSigKeyFromText(const char* text, DnSigKey* key) {
    // "keyid:modulus:exponent", the numbers in hexadecimal.
    const std::string s = text ? text : "";
    const size_t a = s.find(':'), b = a == std::string::npos ? a : s.find(':', a + 1);
    if (b == std::string::npos || s.find(':', b + 1) != std::string::npos) return false;
    std::vector<uint8_t> id, mod, exp;
    if (!FromHex(s.substr(0, a), &id) || !FromHex(s.substr(a + 1, b - a - 1), &mod) ||
        !FromHex(s.substr(b + 1), &exp))
        return false;
    // The modulus has 1024 to 4096 bits. Its top bit must be set, so it has no leading zero bytes
    // and its byte count is the signature length DnSigVerify expects.
    if (id.size() > 4 || exp.size() > 4 || mod.size() < 128 || mod.size() > 512 || !(mod[0] & 0x80)) return false;
    key->keyId = 0;
    for (uint8_t v : id) key->keyId = key->keyId << 8 | v;
    key->exponent = 0;
    for (uint8_t v : exp) key->exponent = key->exponent << 8 | v;
    // A usable RSA exponent is odd, and with 1 the power would be the signature itself.
    if (key->exponent < 3 || !(key->exponent & 1)) return false;
    key->modulus = mod;
    return true;
}

DnSigKey DnSigTestKey() {
    DnSigKey key;
    FromHex(kTestModulus, &key.modulus);
    key.keyId = kTestKeyId;
    key.exponent = kTestExponent;
    return key;
}

DnSigKey DnSigGetKey() {
    // The longest text DnSigKeyFromText accepts has 8 + 1 + 1024 + 1 + 8 = 1042 characters, which
    // fits.
    char16_t value[1200] = u"";
    OsRegKey reg = OsRegOpenKey(HKEY_CURRENT_USER, InGetInstallKey(), KEY_READ);
    if (reg) {
        OsRegReadString(reg, u"UpdateKey", 1200, value);
        OsRegCloseKey(reg);
    }
    if (!value[0]) return DnSigTestKey();
    std::string narrow;
    // '?' is no hexadecimal digit, so a non-ASCII character spoils the text instead of being cut
    // to a byte that might read as a digit.
    for (const char16_t* p = value; *p; ++p) narrow.push_back(*p < 0x80 ? char(*p) : '?');
    DnSigKey key;
    if (DnSigKeyFromText(narrow.c_str(), &key)) return key;
    LogMsgA(LOG_LEVEL_ERROR, "UpdateKey setting is not \"keyid:modulus:exponent\" in hexadecimal; "
                             "no update can be verified");
    // A malformed setting does not fall back to the test key: the empty modulus makes DnSigVerify
    // answer DN_SIG_NO_KEY.
    return DnSigKey{};
}

uint32_t DnSigVerify(const uint8_t* file, uint32_t size, const DnSigKey& key, uint32_t* imageSize) {
    if (imageSize) *imageSize = 0;
    if (key.modulus.empty()) return DN_SIG_NO_KEY;
    if (!file || size < DN_SIG_FOOTER) return DN_SIG_MISSING;
    const uint8_t* footer = file + size - DN_SIG_FOOTER;
    if (Load32(footer) != DN_SIG_MAGIC) return DN_SIG_MISSING;
    const uint32_t keyId = Load32(footer + 4), length = Load32(footer + 8);
    // Tested before the length, so an image signed with another key of a different size is
    // reported as such and not as DN_SIG_BAD.
    if (keyId != key.keyId) return DN_SIG_OTHER_KEY;
    const uint32_t k = uint32_t(key.modulus.size());
    if (length != k || size - DN_SIG_FOOTER < length) return DN_SIG_BAD;
    // With size 1000 and k 256 the image is 732 bytes, the signature starts at 732 and the footer
    // at 988.
    const uint32_t image = size - DN_SIG_FOOTER - length;
    const uint8_t* sig = file + image;

    // s^e mod n, all numbers as little-endian bytes for the big numbers.
    std::vector<uint8_t> le(k);
    for (uint32_t i = 0; i < k; ++i) le[i] = key.modulus[k - 1 - i];
    BigNum n, s, e, m;
    BigNumInit(&n);
    BigNumInit(&s);
    BigNumInit(&m);
    BigNumSetBytes(&n, k, le.data());
    for (uint32_t i = 0; i < k; ++i) le[i] = sig[k - 1 - i];
    BigNumSetBytes(&s, k, le.data());
    BigNumInitU32(&e, key.exponent);
    uint32_t result = DN_SIG_BAD;
    // s and s + n give the same power mod n, so just the reduced form is accepted.
    if (BigNumCompare(&s, &n) < 0) {
        BigNumModExp(&m, &s, &e, &n);
        uint32_t got = 0;
        const uint8_t* bytes = BigNumGetBytes(&m, &got);
        // The encoded message, big-endian, k bytes:
        // 00 01 FF..FF 00 DigestInfo digest.
        std::vector<uint8_t> em(k, 0);
        for (uint32_t i = 0; i < got && i < k; ++i) em[k - 1 - i] = bytes[i];
        bool fits = true;
        for (uint32_t i = k; i < got; ++i) fits &= bytes[i] == 0;
        CptSha256State sha;
        CptSha256Init(&sha);
        CptSha256Update(&sha, file, image);
        uint8_t digest[32];
        CptSha256Final(&sha, digest);
        const uint32_t tail = sizeof kSha256Info + 32;
        // The tail is 19 + 32 = 51 bytes; 11 more hold 00 01, at least eight FF and a 00. The
        // length test stands before the indexing it protects. With k = 256, FF fills 2 to 203, 00
        // is at 204, the DigestInfo starts at 205 and the digest at 224.
        bool ok = fits && k >= tail + 11 && em[0] == 0 && em[1] == 1 && em[k - tail - 1] == 0;
        for (uint32_t i = 2; ok && i < k - tail - 1; ++i) ok = em[i] == 0xFF;
        ok = ok && std::memcmp(&em[k - tail], kSha256Info, sizeof kSha256Info) == 0 &&
             std::memcmp(&em[k - 32], digest, 32) == 0;
        if (ok) result = DN_SIG_OK;
    }
    // The numbers are freed here on success and failure alike, so a failed test above must leave
    // result as it is and not return.
    BigNumFree(&n);
    BigNumFree(&s);
    BigNumFree(&e);
    BigNumFree(&m);
    if (result == DN_SIG_OK && imageSize) *imageSize = image;
    return result;
}

const char* DnSigDescribe(uint32_t result) {
    switch (result) {
    case DN_SIG_OK: return "signed by the update key";
    case DN_SIG_MISSING: return "not signed";
    case DN_SIG_OTHER_KEY: return "signed by another key";
    case DN_SIG_NO_KEY: return "no update key is set";
    default: return "its signature does not match";
    }
}
