// The cryptography service: hashing (kind 0 SHA-1, kind 1 SHA-256) and RC4 key
// objects (kind 2) behind "HCryptKey" handles.
#pragma once
#include <cstdint>

enum : uint32_t {
    CPT_KIND_SHA1   = 0,
    CPT_KIND_SHA256 = 1,
    CPT_KIND_RC4    = 2,
};

// Hashes the concatenation of `count` parts into `digest` (SHA-1: five 32-bit
// words in host order; SHA-256: the standard 32 bytes).
void CptHashBuffers(uint32_t kind, void* digest, uint32_t count, const void* const* parts, const uint32_t* lengths);
void CptHashBuffer(uint32_t kind, void* digest, const void* data, uint32_t length);
