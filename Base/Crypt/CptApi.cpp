// Hash entry points and RC4 key objects.
#include "Base/Crypt/CptApi.h"
#include "Base/Crypt/CptRc4.h"
#include "Base/Crypt/CptSha.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"

#include <cstring>

namespace {

const char kSource[] = "CptApi";
constexpr uint32_t kKeyAccess = HandleKey("cryp");

class CptKey : public HandleObject {
public:
    virtual void Transform(uint32_t unused, Array<uint8_t>* output, uint32_t length, const uint8_t* input) = 0;
    virtual int  Answer() { return 1; }
};

class CptRc4Key final : public CptKey {
public:
    CptRc4Key(uint32_t length, const uint8_t* bytes) { CptRc4Init(&m_state, bytes, length); }
    ~CptRc4Key() override { std::memset(&m_state, 0, sizeof m_state); }
    void Transform(uint32_t, Array<uint8_t>* output, uint32_t length, const uint8_t* input) override {
        ArrayAdjustSizeChunked(output, length, length);
        CptRc4Transform(&m_state, output->data, input, length);
    }

private:
    CptRc4State m_state;
};

}  // namespace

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

Handle CptKeyCreate(uint32_t kind, uint32_t length, const void* bytes) {
    if (kind != CPT_KIND_RC4) EdAssertFail("kind == 2", kSource, 148);
    auto* key = new CptRc4Key(length, static_cast<const uint8_t*>(bytes));
    return HandleCreate(key, "HCryptKey", kKeyAccess);
}

void CptKeyCrypt(Handle handle, Array<uint8_t>* output, uint32_t length, const void* input) {
    auto* key = HandleGetAs<CptKey>(handle, kKeyAccess);
    ASSERT(key);
    key->Transform(0, output, length, static_cast<const uint8_t*>(input));
}

void CptKeyDerive(uint32_t kind, uint32_t length, const void* bytes, Array<uint8_t>* output) {
    if (kind != CPT_KIND_RC4) EdAssertFail("kind == 2", kSource, 193);
    ASSERT(length >= 1);
    const auto* key = static_cast<const uint8_t*>(bytes);
    // Fold to 20 bytes: a short key repeats, a long one is XORed in.
    uint8_t folded[20];
    for (uint32_t n = 0; n < 20; ++n) folded[n] = key[n % length];
    for (uint32_t n = 20; n < length; ++n) folded[n % 20] ^= key[n];
    uint32_t words[5];
    std::memcpy(words, folded, 20);
    CptSha1Premix(words);
    ArrayAdjustSizeChunked(output, 20, 20);
    std::memcpy(output->data, words, 20);
    std::memset(folded, 0, sizeof folded);
    std::memset(words, 0, sizeof words);
}
