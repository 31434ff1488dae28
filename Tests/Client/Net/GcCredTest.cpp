/*
 * Checks the login digests, the content grant and the random pool against independent results. The
 * password digest is SHA-1 over the password followed by the lower-case email, and the login proof
 * is SHA-1 over two 32-bit values and that digest. Both come out as five words in host byte order,
 * so they are reordered before being compared with OpenSSL. The reference file is compared without
 * reordering, as it already holds the words in host order. There the digest computed for an
 * account goes straight into its proof, so an error in the first shows in both.
 */
#include "Client/Net/GcCred.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The standard SHA-1 bytes of the login layer's digest words (host order).
std::vector<uint8_t> StandardBytes(const uint8_t digest[20]) {
    // Each word is read from its last byte to its first: a word stored as 04 03 02 01 gives 01 02
    // 03 04.
    std::vector<uint8_t> v;
    for (int w = 0; w < 5; ++w)
        for (int b = 3; b >= 0; --b) v.push_back(digest[4 * w + b]);
    return v;
}

std::vector<uint8_t> OpenSslSha1(const std::u16string& text) {
    std::vector<uint8_t> out(20);
    unsigned n;
    // Hashes the UTF-16 units as they lie in memory, two bytes each and without a terminator.
    EVP_Digest(text.data(), text.size() * 2, out.data(), &n, EVP_sha1(), nullptr);
    return out;
}

}  // namespace

TEST(GcCred, PasswordDigestFoldsOnlyTheEmail) {
    uint8_t a[20], b[20], c[20];
    GcPasswordDigest(u"Player@Example.COM", u"Secret9", a);
    GcPasswordDigest(u"player@example.com", u"Secret9", b);
    GcPasswordDigest(u"player@example.com", u"secret9", c);
    EXPECT_EQ(std::memcmp(a, b, 20), 0);
    EXPECT_NE(std::memcmp(b, c, 20), 0);
    // The digest made from the mixed-case email matches the hash of the lower-case one, while the
    // password keeps its capital S.
    EXPECT_EQ(StandardBytes(a), OpenSslSha1(u"Secret9player@example.com"));
}

TEST(GcCred, PasswordOverTheLimitIsRefusedNeverCut) {
    // One unit over the limit must not give the digest of its first 100
    // units: an account made that way could never log in again.
    const std::u16string at(GC_PASSWORD_MAX, u'p');
    const std::u16string over = at + u'q';
    uint8_t a[20], b[20];
    EXPECT_EQ(GcPasswordDigest(u"a@b.c", at.c_str(), a), 1);
    EXPECT_EQ(StandardBytes(a), OpenSslSha1(at + u"a@b.c"));
    // The fill makes sure the zeros checked below were written by the refusal and were not there
    // before.
    std::memset(b, 0xAA, sizeof b);
    EXPECT_EQ(GcPasswordDigest(u"a@b.c", over.c_str(), b), 0);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 20), std::vector<uint8_t>(20, 0)) << "nothing of the password is left";
    // This check covers the upper limit alone, so an empty password is within it; the minimum
    // length is a separate function.
    struct Case { std::u16string password; int within; } cases[] = {
        {u"", 1}, {at, 1}, {over, 0}, {at + at, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GcPasswordWithinLimit(c.password.c_str()), c.within) << c.password.size();
}

TEST(GcCred, LoginProofHashesNonceServerValueAndDigest) {
    uint8_t digest[20];
    for (int i = 0; i < 20; ++i) digest[i] = uint8_t(i * 11);
    uint8_t proof[20];
    GcLoginProof(0x01020304, 0xA0B0C0D0, digest, proof);
    // Both values enter the hash low byte first, so 0x01020304 becomes 4, 3, 2, 1. The digest
    // follows in its host-order form, not as standard SHA-1 bytes, which makes a block of 28
    // bytes.
    std::vector<uint8_t> block = {4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0};
    block.insert(block.end(), digest, digest + 20);
    std::vector<uint8_t> want(20);
    unsigned n;
    EVP_Digest(block.data(), block.size(), want.data(), &n, EVP_sha1(), nullptr);
    EXPECT_EQ(StandardBytes(proof), want);
}

TEST(GcCred, PasswordLengthAndContentGrant) {
    // Seven characters are the shortest length accepted.
    EXPECT_EQ(GcPasswordLengthOk(u"123456"), 0);
    EXPECT_EQ(GcPasswordLengthOk(u"1234567"), 1);

    // Bit 30 of the first mask's high word switches the grant on; without it, types 10 and 3 get
    // nothing. With it, types 10 and 12 get 0x2D, and type 3 gets 0x3F plus bit 17 of the second
    // mask's low word and bit 0 of its high word.
    struct Case { uint32_t firstHigh, type, firstLow, secondLow, secondHigh; } cases[] = {
        {0, 10, 0, 0, 0},
        {0, 3, 0, 0, 0},
        {1u << 30, 10, 0x2D, 0, 0},
        {1u << 30, 12, 0x2D, 0, 0},
        {1u << 30, 3, 0x3F, 1u << 17, 1},
    };
    for (const auto& c : cases) {
        // The low word comes first in the initialiser. Both low words start at 0, so the bits
        // found afterwards come from the grant.
        GcMask64 first{0, c.firstHigh}, second{0, 0};
        GcApplyContentGrant(&first, &second, c.type);
        EXPECT_EQ(first.low, c.firstLow);
        EXPECT_EQ(first.high, c.firstHigh);
        EXPECT_EQ(second.low, c.secondLow);
        EXPECT_EQ(second.high, c.secondHigh);
    }
}

TEST(GcCred, RandomPoolNeverRepeats) {
    // Both buffers start out equal, so a difference can only come from the pool having moved on
    // between the calls.
    uint8_t a[20] = {}, b[20] = {};
    GcRandomPoolMix(20, a);
    GcRandomPoolMix(20, b);
    EXPECT_NE(std::memcmp(a, b, 20), 0);
    uint8_t big[64] = {};
    GcRandomPoolMix(64, big);  // longer than the pool: every byte is touched
    int zeros = 0;
    for (uint8_t x : big) zeros += x == 0;
    // A random byte is zero once in 256, about 0.25 times in 64 bytes. Fewer than 8 leaves ample
    // room for chance, yet a tail left unwritten would exceed it.
    EXPECT_LT(zeros, 8);
}

namespace {

// Takes two digits per byte; an odd digit at the end is dropped.
std::vector<uint8_t> FixtureHex(const std::string& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Lines "name field..." of the reference file written by Tools/Data/mk-net-fixtures
// with Python's hashlib.
std::vector<std::vector<std::string>> Fixtures(const std::string& name) {
    // A file that cannot be opened gives an empty result, which the caller's size checks catch
    // before any line is indexed.
    std::vector<std::vector<std::string>> out;
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Net/Msg/data/net-fixtures.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string n;
        ls >> n;
        if (n != name) continue;
        std::vector<std::string> f;
        // Fields are split at white space, so an empty field cannot be written in the file; the
        // ones after it would move up.
        for (std::string w; ls >> w;) f.push_back(w);
        out.push_back(f);
    }
    return out;
}

// Joins byte pairs low byte first: 41 00 becomes the letter A. A single byte left over is ignored.
std::u16string Utf16(const std::vector<uint8_t>& b) {
    std::u16string s;
    for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(char16_t(b[i] | b[i + 1] << 8));
    return s;
}

}  // namespace

TEST(GcCred, DigestAndProofMatchPythonHashlib) {
    auto digests = Fixtures("digest");
    auto proofs = Fixtures("proof");
    // Both lists are walked with one index, so their sizes are settled first; line k of the proofs
    // must belong to the account in line k of the digests.
    ASSERT_EQ(digests.size(), 3u);
    ASSERT_EQ(proofs.size(), 3u);
    for (size_t k = 0; k < digests.size(); ++k) {
        // The second account's password is exactly at the limit.
        const std::u16string email = Utf16(FixtureHex(digests[k][0]));
        const std::u16string password = Utf16(FixtureHex(digests[k][1]));
        uint8_t d[20];
        GcPasswordDigest(email.c_str(), password.c_str(), d);
        EXPECT_EQ(std::vector<uint8_t>(d, d + 20), FixtureHex(digests[k][2])) << k;
        uint8_t p[20];
        GcLoginProof(uint32_t(std::stoul(proofs[k][0], nullptr, 16)), uint32_t(std::stoul(proofs[k][1], nullptr, 16)),
                     d, p);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 20), FixtureHex(proofs[k][3])) << k;
    }
}
