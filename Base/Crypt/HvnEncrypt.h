// Encryption of the portal sign-in credentials: RSAES-OAEP (SHA-1, MGF1 with
// SHA-1, empty label) of the UTF-8 text "first:second" under the portal's
// 2048-bit public key.
#pragma once
#include <cstdint>

constexpr uint32_t kHvnBlockSize = 256;

// Writes the 256-byte ciphertext, most significant byte first; returns 256.
uint32_t HvnEncryptLogin(uint32_t capacity, uint8_t* output, const char16_t* first, const char16_t* second);

// The public key is a setting: the built-in default serves unless the
// sign-in configuration names another (256-byte modulus, least significant
// byte first, exponent 65537). A null modulus restores the default.
void HvnSetPublicKey(const uint8_t* modulusLe);
