// Signed executable images. An image the file server publishes replaces or
// starts the client only when it carries a valid signature, in a footer
// appended to the image:
//   image | signature (k bytes, big-endian) | magic "VYSG" | key id | k
// (the last three little-endian u32). The signature is RSA PKCS#1 v1.5 over
// the SHA-256 of the image, made with the update key whose public half the
// setting "UpdateKey" names (default: the build's test key).
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t DN_SIG_MAGIC = 0x47535956;  // "VYSG"
constexpr uint32_t DN_SIG_FOOTER = 12;

enum : uint32_t {
    DN_SIG_OK = 0,
    DN_SIG_MISSING = 1,    // no footer
    DN_SIG_OTHER_KEY = 2,  // signed with a key other than the update key
    DN_SIG_BAD = 3,        // the signature does not match the image
    DN_SIG_NO_KEY = 4,     // the setting names no usable key
};

struct DnSigKey {
    uint32_t             keyId = 0;
    std::vector<uint8_t> modulus;  // big-endian
    uint32_t             exponent = 0;
};

// "keyid:modulus:exponent" in hexadecimal; false when it is not that.
bool        DnSigKeyFromText(const char* text, DnSigKey* key);
DnSigKey    DnSigTestKey();
// The key of the setting "UpdateKey" (install key), else the test key.
DnSigKey    DnSigGetKey();
// DN_SIG_*; on DN_SIG_OK *imageSize is the length of the image proper.
uint32_t    DnSigVerify(const uint8_t* file, uint32_t size, const DnSigKey& key, uint32_t* imageSize);
const char* DnSigDescribe(uint32_t result);
