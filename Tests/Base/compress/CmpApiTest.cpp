// Compressed block API: round trips over real files and synthetic inputs,
// the raw-or-compressed rule, the mode choice, corrupt streams, and the
// ratio next to gzip -6 and zlib level 6.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Tests/Base/compress/CmpTestUtil.h"

namespace {

struct Packed {
    std::vector<uint8_t> bytes;
    uint32_t             size = 0;
};

Packed Compress(const std::vector<uint8_t>& in, const std::vector<uint8_t>* ref = nullptr) {
    Packed p;
    p.bytes.resize(in.size());
    CmpCompress(p.bytes.data(), &p.size, in.data(), uint32_t(in.size()), ref ? ref->data() : nullptr,
                ref ? uint32_t(ref->size()) : 0, 0);
    p.bytes.resize(p.size);
    return p;
}

// Decompresses into an exact-size heap buffer (so ASan sees any overrun).
int Decompress(std::vector<uint8_t>& out, const std::vector<uint8_t>& stream,
               const std::vector<uint8_t>* ref = nullptr) {
    return CmpDecompress(out.data(), uint32_t(out.size()), stream.data(), uint32_t(stream.size()),
                         ref ? ref->data() : nullptr, ref ? uint32_t(ref->size()) : 0);
}

void ExpectRoundTrip(const std::vector<uint8_t>& in, const std::vector<uint8_t>* ref = nullptr,
                     const std::string& what = "") {
    Packed p = Compress(in, ref);
    ASSERT_TRUE(p.size == in.size() || p.size + 4 <= in.size()) << what;
    ASSERT_EQ(p.size % 4 == 0 || p.size == in.size(), true) << what;
    std::vector<uint8_t> back(in.size());
    ASSERT_EQ(Decompress(back, p.bytes, ref), 1) << what;
    ASSERT_TRUE(back == in) << what;
}

std::vector<uint8_t> RandomBytes(uint32_t n, uint32_t seed) {
    std::mt19937         rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Files present on every Debian machine.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files = {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
                                      "/usr/share/common-licenses/Artistic", "/usr/share/common-licenses/LGPL-2.1",
                                      "/usr/share/doc/bash/copyright"};
    for (const char* lib : {"/lib/x86_64-linux-gnu/libz.so.1", "/lib/x86_64-linux-gnu/libc.so.6"})
        if (std::filesystem::exists(lib)) files.push_back(lib);
    return files;
}

size_t GzipSize(const std::string& path) {
    std::string cmd = "gzip -6 -n -c '" + path + "' | wc -c";
    FILE*       f   = popen(cmd.c_str(), "r");
    if (!f) return 0;
    unsigned long n = 0;
    if (fscanf(f, "%lu", &n) != 1) n = 0;
    pclose(f);
    return n;
}

}  // namespace

TEST(CmpApi, RealFilesRoundTripAndCompressNearGzip) {
    for (const std::string& path : CorpusFiles()) {
        std::vector<uint8_t> in = ReadFileBytes(path);
        ASSERT_GT(in.size(), 1000u) << path;
        Packed p = Compress(in);
        std::vector<uint8_t> back(in.size());
        ASSERT_EQ(Decompress(back, p.bytes), 1) << path;
        ASSERT_TRUE(back == in) << path;

        // gzip -6 output carries an 18-byte header and trailer around the
        // deflate stream; zlib's compress2 at level 6 carries 6 bytes.
        size_t gz = GzipSize(path);
        ASSERT_GT(gz, 18u) << "gzip did not run";
        uLongf zsize = compressBound(uLong(in.size()));
        std::vector<uint8_t> z(zsize);
        ASSERT_EQ(compress2(z.data(), &zsize, in.data(), uLong(in.size()), 6), Z_OK);
        double vsGzip = double(p.size) / double(gz - 18);
        std::printf("%-45s %8zu bytes: ours %7u  gzip -6 %7zu  zlib-6 %7lu  ours/gzip %.3f\n", path.c_str(),
                    in.size(), p.size, gz, zsize, vsGzip);
        EXPECT_LT(vsGzip, 1.05) << path;
    }
}

TEST(CmpApi, SyntheticInputsRoundTrip) {
    ExpectRoundTrip({}, nullptr, "empty");
    for (uint32_t n : {1u, 3u, 4u, 7u, 8u, 9u, 100u, 4096u, 70000u, 300000u})
        ExpectRoundTrip(RandomBytes(n, n), nullptr, "random " + std::to_string(n));
    for (uint32_t n : {8u, 12u, 258u, 259u, 1000u, 32768u, 32769u, 200000u})
        ExpectRoundTrip(std::vector<uint8_t>(n, 0xAB), nullptr, "run " + std::to_string(n));
    // Repeats at distances up to the window's edge and past it.
    for (uint32_t period : {1u, 2u, 3u, 7u, 255u, 4097u, 32767u, 32768u, 32769u, 40000u}) {
        std::vector<uint8_t> unit = RandomBytes(period, period), in;
        while (in.size() < 3 * size_t(period) + 1000) in.insert(in.end(), unit.begin(), unit.end());
        ExpectRoundTrip(in, nullptr, "period " + std::to_string(period));
    }
    // Text-like data with a skewed alphabet, large enough for many blocks.
    std::mt19937         rng(5);
    std::vector<uint8_t> words;
    while (words.size() < 600000) {
        uint32_t len = 1 + rng() % 9;
        for (uint32_t i = 0; i < len; ++i) words.push_back(uint8_t('a' + (rng() % 26) * (rng() % 2)));
        words.push_back(' ');
    }
    ExpectRoundTrip(words, nullptr, "words");
}

TEST(CmpApi, RawOrCompressedByTheSizesAlone) {
    // Short inputs are always stored raw; a stored raw buffer decodes by copy.
    for (uint32_t n = 0; n < 8; ++n) {
        std::vector<uint8_t> in(n, 0);
        Packed               p = Compress(in);
        EXPECT_EQ(p.size, n);
        EXPECT_EQ(p.bytes, in);
    }
    std::vector<uint8_t> rnd = RandomBytes(5000, 1);
    Packed               p   = Compress(rnd);
    EXPECT_EQ(p.size, 5000u);
    EXPECT_EQ(p.bytes, rnd);
    // A compressed stream is a multiple of 4 and at least 4 shorter.
    Packed z = Compress(std::vector<uint8_t>(1000, 0));
    EXPECT_EQ(z.size % 4, 0u);
    EXPECT_LE(z.size + 4, 1000u);
}

TEST(CmpApi, ModeFollowsTheSizeRatioOfTheReference) {
    std::vector<uint8_t> in(1000, 'q');
    struct Case {
        uint32_t refSize;
        uint32_t mode;
    } cases[] = {{2500, 0}, {2000, 1}, {500, 1}, {499, 0}, {1000, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> ref(c.refSize, 'r');
        Packed               p = Compress(in, &ref);
        ASSERT_LT(p.size, in.size());
        EXPECT_EQ(CmpLoadWord(p.bytes.data()) >> 28, c.mode) << c.refSize;
        std::vector<uint8_t> back(in.size());
        EXPECT_EQ(Decompress(back, p.bytes, &ref), 1);
        EXPECT_EQ(back, in);
    }
}

TEST(CmpApi, DeltaAgainstThePreviousVersionIsSmall) {
    std::vector<uint8_t> old = ReadFileBytes("/usr/share/common-licenses/GPL-3");
    ASSERT_FALSE(old.empty());
    // The new version: insertions, deletions and edits spread over the file.
    std::vector<uint8_t> neu = old;
    std::mt19937         rng(3);
    for (int i = 0; i < 40; ++i) {
        size_t at = rng() % (neu.size() - 100);
        switch (i % 3) {
            case 0: neu.insert(neu.begin() + at, {'N', 'E', 'W', '!', '\n'}); break;
            case 1: neu.erase(neu.begin() + at, neu.begin() + at + 1 + rng() % 60); break;
            default: neu[at] ^= 0x20; break;
        }
    }
    Packed plain = Compress(neu);
    Packed delta = Compress(neu, &old);
    std::vector<uint8_t> back(neu.size());
    ASSERT_EQ(Decompress(back, delta.bytes, &old), 1);
    EXPECT_EQ(back, neu);
    std::printf("delta %u bytes, plain %u bytes, input %zu\n", delta.size, plain.size, neu.size());
    EXPECT_LT(delta.size * 8, plain.size);

    // Without its reference the delta stream is corrupt.
    LogCapture log;
    EXPECT_EQ(Decompress(back, delta.bytes), 0);
    EXPECT_EQ(log.Count(u"CmpDecompress(): corrupt data"), 1);
    // Against a different reference of the same size it is refused or wrong,
    // but never out of bounds.
    std::vector<uint8_t> other(old.size(), 'x');
    int ok = Decompress(back, delta.bytes, &other);
    EXPECT_TRUE(ok == 0 || back != neu);
}

TEST(CmpApi, CorruptStreamsAreRefusedAndLogged) {
    std::vector<uint8_t> text = ReadFileBytes("/usr/share/common-licenses/Apache-2.0");
    Packed               good = Compress(text);
    ASSERT_LT(good.size, text.size());

    struct Case {
        const char*          name;
        std::vector<uint8_t> stream;
        uint32_t             outSize;
    };
    std::vector<Case> cases;
    for (uint32_t mode = 2; mode < 16; mode += 5) {
        std::vector<uint8_t> s = good.bytes;
        s[3]                   = uint8_t((s[3] & 0x0F) | (mode << 4));
        cases.push_back({"bad mode", s, uint32_t(text.size())});
    }
    cases.push_back({"input longer than output", good.bytes, good.size - 1});
    cases.push_back({"empty stream", {}, 100});
    cases.push_back({"all zero words", std::vector<uint8_t>(64, 0), 1000});
    {   // A match right at the start: D reaches before the output.
        // Hand-built mode-0 stream: tables with one length symbol (256) and
        // one distance symbol (0), K = 0; the first symbol is a match of 3 at
        // distance 1 with nothing produced yet.
        std::vector<uint8_t> s(64, 0);
        CmpBitWriter         w;
        CmpBitWriterInit(&w, s.data(), 64);
        CmpBitWriterPut(&w, 0, 4);
        CmpBitWriterPut(&w, 2, 4);
        std::vector<uint32_t> lit(285, 0), dist(32, 0);
        lit[256] = 1;
        dist[0]  = 1;
        CmpHuffCode a, b;
        CmpHuffInitCode(&a, 285, lit.data(), &w);
        CmpHuffInitCode(&b, 32, dist.data(), &w);
        CmpBitWriterPut(&w, 0, 4);
        CmpBitWriterFlush(&w);
        CmpHuffFreeCode(&a);
        CmpHuffFreeCode(&b);
        s.resize(CmpBitWriterBytes(&w));
        cases.push_back({"match before the start", s, 100});
    }
    {   // The valid stream told to fill fewer bytes: the last match is longer
        // than the room left, or it simply stops early (both are fine), but
        // the output buffer is never overrun.
        cases.push_back({"shorter output", good.bytes, uint32_t(text.size() - 1)});
    }
    for (const Case& c : cases) {
        LogCapture           log;
        std::vector<uint8_t> out(c.outSize);
        int                  ok = Decompress(out, c.stream);
        if (std::string(c.name) == "shorter output") continue;  // only the bounds matter
        EXPECT_EQ(ok, 0) << c.name;
        EXPECT_EQ(log.Count(u"CmpDecompress(): corrupt data"), 1) << c.name;
    }

    // Mutated streams: every outcome is 0 or 1 and stays inside the buffers.
    std::mt19937 rng(17);
    int          refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> s = good.bytes;
        int flips = 1 + rng() % 4;
        for (int f = 0; f < flips; ++f) s[rng() % s.size()] ^= uint8_t(1u << (rng() % 8));
        if (round % 5 == 0) s.resize(rng() % s.size());
        std::vector<uint8_t> out(text.size());
        int                  ok = Decompress(out, s);
        ASSERT_TRUE(ok == 0 || ok == 1);
        refused += ok == 0;
    }
    EXPECT_GT(refused, 0);
}
