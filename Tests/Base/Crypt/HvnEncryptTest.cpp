#include "Base/Crypt/HvnEncrypt.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The loopback portal's key pair, made with
//   openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048
// Its public half is the client's default portal key.
EVP_PKEY* LoadTestKey() {
    std::string path = std::string(VY_SOURCE_DIR) + "/Tests/Base/Crypt/data/portal-test-key.pem";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

std::vector<uint8_t> ModulusLe(EVP_PKEY* key) {
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    std::vector<uint8_t> le(256);
    BN_bn2lebinpad(n, le.data(), 256);
    BN_free(n);
    return le;
}

std::string DecryptOaepSha1(EVP_PKEY* key, const uint8_t* block) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING);
    EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1());
    EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1());
    std::vector<uint8_t> out(256);
    size_t n = out.size();
    int ok = EVP_PKEY_decrypt(ctx, out.data(), &n, block, 256);
    EVP_PKEY_CTX_free(ctx);
    if (ok <= 0) return "<decrypt failed>";
    return std::string(out.begin(), out.begin() + long(n));
}

}  // namespace

TEST(HvnEncrypt, OpenSslDecryptsTheSignInBlock) {
    EVP_PKEY* key = LoadTestKey();
    ASSERT_TRUE(key);
    const std::u16string long213(213, u'x');  // with ":" exactly 214 bytes
    struct Case { std::u16string first, second; std::string want; } cases[] = {
        {u"", u"", ":"},
        {u"player@example.com", u"token-1234", "player@example.com:token-1234"},
        {u"J\u00fcrgen", u"\u6f22\u5b57", "J\xc3\xbcrgen:\xe6\xbc\xa2\xe5\xad\x97"},
        {long213, u"", std::string(213, 'x') + ":"},
    };
    // The default key and the same key given as a setting.
    for (bool setting : {false, true}) {
        if (setting) HvnSetPublicKey(ModulusLe(key).data());
        for (const auto& c : cases) {
            uint8_t block[256];
            ASSERT_EQ(HvnEncryptLogin(256, block, c.first.c_str(), c.second.c_str()), 256u);
            EXPECT_EQ(DecryptOaepSha1(key, block), c.want);
        }
    }
    HvnSetPublicKey(nullptr);
    // Two encryptions of the same text differ (fresh seed each time).
    uint8_t a[256], b[256];
    HvnEncryptLogin(256, a, u"a", u"b");
    HvnEncryptLogin(256, b, u"a", u"b");
    EXPECT_NE(std::vector<uint8_t>(a, a + 256), std::vector<uint8_t>(b, b + 256));
    EVP_PKEY_free(key);
}

TEST(HvnEncryptDeathTest, OversizedMessageOrBlockIsFatal) {
    const std::u16string long214(214, u'x');
    uint8_t block[256];
    EXPECT_EXIT(HvnEncryptLogin(256, block, long214.c_str(), u""), ::testing::ExitedWithCode(1), "Assertion: message fits the block");
    EXPECT_EXIT(HvnEncryptLogin(255, block, u"a", u"b"), ::testing::ExitedWithCode(1), "Assertion: capacity >= 256");
}
