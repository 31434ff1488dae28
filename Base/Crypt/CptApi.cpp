// Hash entry points and RC4 key objects.
#include "Base/Crypt/CptApi.h"
#include "Base/Crypt/CptSha.h"
#include "Base/rtl/Assert.h"

namespace {
const char kSource[] = "CptApi";
}

void CptHashBuffers(uint32_t kind, void* digest, uint32_t count, const void* const* parts, const uint32_t* lengths) {
    switch (kind) {
    case CPT_KIND_SHA1: {
        CptShaState st;
        auto* words = static_cast<uint32_t*>(digest);
        CptSha1Init(&st, words);
        for (uint32_t i = 0; i < count; ++i) CptSha1Update(&st, words, parts[i], lengths[i]);
        CptSha1Final(&st, words);
        return;
    }
    case CPT_KIND_SHA256: {
        CptSha256State st;
        CptSha256Init(&st);
        for (uint32_t i = 0; i < count; ++i) CptSha256Update(&st, parts[i], lengths[i]);
        CptSha256Final(&st, static_cast<uint8_t*>(digest));
        return;
    }
    default:
        EdAssertFail("unknown hash kind", kSource, 66);
    }
}

void CptHashBuffer(uint32_t kind, void* digest, const void* data, uint32_t length) {
    const void* parts[1] = {data};
    const uint32_t lengths[1] = {length};
    CptHashBuffers(kind, digest, 1, parts, lengths);
}
