// Signed executable images against OpenSSL: the test signs images with
// "openssl dgst -sha256 -sign", and for good, truncated, bit-flipped,
// re-signed and unsigned images our verdict must agree with
// "openssl dgst -sha256 -verify" on the same image and signature.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Client/Net/DnSig.h"
#include "Tests/Support/TestScratch.h"

namespace {

std::string Data(const std::string& name) { return std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/" + name; }

// Returns the command's output with standard error mixed in and drops the exit status, so callers
// must judge by the text or by the files written. If the command can't be started, the result is
// empty.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    pclose(p);
    return out;
}

using Bytes = std::vector<uint8_t>;

void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the low byte first whatever the host's byte order: 268 (0x10C) becomes 0C 01 00 00.
void Put32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

class DnSigT : public ::testing::Test {
protected:
    void SetUp() override { dir = TestScratchForProcess("dnsig"); }
    Bytes Sign(const Bytes& image, const std::string& key) {
        Write(dir + "/image", image);
        Shell("openssl dgst -sha256 -sign '" + Data(key) + "' -out '" + dir + "/sig' '" + dir + "/image'");
        return Read(dir + "/sig");
    }
    // Shell gives no exit status, so the verdict is read from the words OpenSSL prints on success;
    // any other output, an error included, counts as refused.
    bool OpensslAccepts(const Bytes& image, const Bytes& sig) {
        Write(dir + "/check-image", image);
        Write(dir + "/check-sig", sig);
        return Shell("openssl dgst -sha256 -verify '" + Data("update-test-key.pub.pem") + "' -signature '" + dir +
                   "/check-sig' '" + dir + "/check-image'")
                   .find("Verified OK") != std::string::npos;
    }
    std::string dir;
};

// The trailer is three 32-bit words after the signature: magic, key id and signature length. With
// a 256-byte signature the file grows by 256 + 12 = 268 bytes.
Bytes Signed(const Bytes& image, const Bytes& sig, uint32_t keyId) {
    Bytes f = image;
    f.insert(f.end(), sig.begin(), sig.end());
    Put32(&f, DN_SIG_MAGIC);
    Put32(&f, keyId);
    Put32(&f, uint32_t(sig.size()));
    return f;
}

TEST_F(DnSigT, VerdictsAgreeWithOpenssl) {
    Bytes image;
    // The product wraps at 32 bits and its top byte is kept, which gives scattered but repeatable
    // bytes: 0 for i = 0, 0x9E for i = 1, 0x3C for i = 2.
    for (uint32_t i = 0; i < 70000; ++i) image.push_back(uint8_t(i * 2654435761u >> 24));
    const Bytes sig = Sign(image, "update-test-key.pem");
    // A 2048-bit RSA key gives 256-byte signatures. Checking the size here also stops the test
    // early if openssl wrote nothing.
    ASSERT_EQ(sig.size(), 256u);
    const Bytes other = Sign(image, "update-other-key.pem");
    ASSERT_EQ(other.size(), 256u);
    Bytes flippedImage = image;
    flippedImage[31337] ^= 0x10;
    Bytes flippedSig = sig;
    flippedSig[100] ^= 0x01;
    // Only the image loses a byte. Signed then adds a whole trailer, so the refusal has to come
    // from the signature check and not from a damaged ending.
    const Bytes truncated(image.begin(), image.end() - 1);

    // OpenSSL takes image and signature apart, the client takes them joined, so each row carries
    // both forms. All rows name key id 1, even the one signed by the other key; that one must
    // therefore fail as a bad signature, not as an unknown key.
    struct Case {
        const char* name;
        Bytes image, sig;   // what OpenSSL is given
        Bytes file;         // what the client is given
        uint32_t result;
    } cases[] = {
        {"good", image, sig, Signed(image, sig, 1), DN_SIG_OK},
        {"bit-flipped image", flippedImage, sig, Signed(flippedImage, sig, 1), DN_SIG_BAD},
        {"bit-flipped signature", image, flippedSig, Signed(image, flippedSig, 1), DN_SIG_BAD},
        {"re-signed by another key", image, other, Signed(image, other, 1), DN_SIG_BAD},
        {"truncated image", truncated, sig, Signed(truncated, sig, 1), DN_SIG_BAD},
    };
    const DnSigKey key = DnSigTestKey();
    for (const Case& c : cases) {
        const bool openssl = OpensslAccepts(c.image, c.sig);
        uint32_t imageSize = 0;
        const uint32_t ours = DnSigVerify(c.file.data(), uint32_t(c.file.size()), key, &imageSize);
        EXPECT_EQ(ours, c.result) << c.name;
        EXPECT_EQ(ours == DN_SIG_OK, openssl) << c.name << ": OpenSSL " << (openssl ? "accepts" : "refuses");
        if (ours == DN_SIG_OK) {
            // The size handed back leaves out signature and trailer: 70268 bytes of file give
            // 70000 bytes of image.
            EXPECT_EQ(imageSize, c.image.size());
        }
    }
    // Cut anywhere at the end, the file is refused.
    const Bytes whole = Signed(image, sig, 1);
    // The cuts fall at different parts of the 268 added bytes: 1 and 4 damage or remove the length
    // word, 12 removes the whole trailer, 13 and 200 also eat into the signature, and 268 leaves
    // the bare image. Which refusal results may differ, so only acceptance is ruled out.
    for (size_t cut : {1u, 4u, 12u, 13u, 200u, 268u}) {
        const Bytes part(whole.begin(), whole.end() - long(cut));
        EXPECT_NE(DnSigVerify(part.data(), uint32_t(part.size()), key, nullptr), DN_SIG_OK) << cut;
    }
    EXPECT_EQ(DnSigVerify(image.data(), uint32_t(image.size()), key, nullptr), DN_SIG_MISSING);
    // Three bytes can't hold the 12-byte trailer, so a short file must count as unsigned.
    EXPECT_EQ(DnSigVerify(whole.data(), 3, key, nullptr), DN_SIG_MISSING);
    // The signature itself is still good here; the file is refused for its key id alone.
    const Bytes otherId = Signed(image, sig, 2);
    EXPECT_EQ(DnSigVerify(otherId.data(), uint32_t(otherId.size()), key, nullptr), DN_SIG_OTHER_KEY);
    EXPECT_EQ(DnSigVerify(whole.data(), uint32_t(whole.size()), DnSigKey{}, nullptr), DN_SIG_NO_KEY);
}

TEST(DnSig, BuiltInTestKeyIsThePublicHalfOfTheTestKeyFile) {
    std::string modulus = Shell("openssl rsa -in '" + Data("update-test-key.pem") + "' -noout -modulus");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The eight characters are cut off next.
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u) << modulus;
    modulus = modulus.substr(8);
    while (!modulus.empty() && (modulus.back() == '\n' || modulus.back() == '\r')) modulus.pop_back();
    const DnSigKey key = DnSigTestKey();
    std::string hex;
    for (uint8_t b : key.modulus) {
        char two[3];
        // Two upper-case digits per byte match OpenSSL's form and keep leading zeros: 10 gives
        // "0A".
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    EXPECT_EQ(hex, modulus);
    EXPECT_EQ(key.exponent, 65537u);
    // The setting's text form reads back the same key.
    DnSigKey parsed;
    // The text is key id, modulus and exponent, parted by colons; 010001 in hex is 65537.
    ASSERT_TRUE(DnSigKeyFromText(("1:" + modulus + ":010001").c_str(), &parsed));
    EXPECT_EQ(parsed.modulus, key.modulus);
    EXPECT_EQ(parsed.keyId, 1u);
}

TEST(DnSig, SettingTextIsReadStrictly) {
    const std::string mod(256, 'C');  // 128 bytes, top bit set
    // The refused rows cover a missing or extra field, an exponent that is even (010000) or 1, a
    // modulus whose top bit is clear (7C), one a byte short, one with a non-hex digit or an odd
    // digit count, empty text, and an id of ten hex digits, which is more than 32 bits hold.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"1:" + mod + ":010001", true},   {"A0:" + mod + ":03", true},     {"1:" + mod, false},
        {"1:" + mod + ":010001:", false}, {"1:" + mod + ":010000", false}, {"1:" + mod + ":01", false},
        {"1:7" + mod.substr(1) + ":03", false},                             {"1:" + mod.substr(2) + ":03", false},
        {"1:" + mod + "G0:03", false},    {"1:" + mod + "0:03", false},    {"", false},
        {"123456789A:" + mod + ":03", false},
    };
    for (const Case& c : cases) {
        DnSigKey key;
        EXPECT_EQ(DnSigKeyFromText(c.text.c_str(), &key), c.ok) << c.text.substr(0, 40);
    }
}

}  // namespace
