// The cryptography service: hashing (kind 0 SHA-1, kind 1 SHA-256) and RC4 key
// objects (kind 2) behind "HCryptKey" handles.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

template <class T> struct Array;

enum : uint32_t {
    CPT_KIND_SHA1   = 0,
    CPT_KIND_SHA256 = 1,
    CPT_KIND_RC4    = 2,
};

// Hashes the concatenation of `count` parts into `digest` (SHA-1: five 32-bit
// words in host order; SHA-256: the standard 32 bytes).
void CptHashBuffers(uint32_t kind, void* digest, uint32_t count, const void* const* parts, const uint32_t* lengths);
void CptHashBuffer(uint32_t kind, void* digest, const void* data, uint32_t length);

// RC4 key objects ("HCryptKey", access key 'cryp'); closed with HandleClose.
Handle CptKeyCreate(uint32_t kind, uint32_t length, const void* bytes);
// output gets exactly `length` bytes: input XOR the key stream, which goes on
// from one call to the next.
void CptKeyCrypt(Handle key, Array<uint8_t>* output, uint32_t length, const void* input);
// Folds key material of any length into the 20-byte RC4 key (output count 20).
void CptKeyDerive(uint32_t kind, uint32_t length, const void* bytes, Array<uint8_t>* output);
