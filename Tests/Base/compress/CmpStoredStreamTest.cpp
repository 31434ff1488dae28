// Streams written by an earlier encoder (before its search was retuned) are
// committed under fixtures/: the decoder must read them, and today's encoder
// must stay within 1 % of their size on the same input. Today's streams are
// also pinned byte for byte (size and CRC-32) on a few inputs: work on the
// encoder's speed must not change what it writes. That includes the streams
// of data that does not compress, which the API stores raw: they are pinned
// as written with room to spare.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/compress/CmpDict.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/Crc.h"

namespace {

// The inputs of the stored old-encoder streams: words of a small vocabulary
// picked by a linear congruential generator, then bytes with short repeats.
inline std::vector<uint8_t> OldStreamInput(uint32_t size, uint32_t seed) {
    static const char* const kWords[] = {"archive ", "stream ", "entry ", "the ", "of ", "is ", "block ",
                                         "table ", "commit ", "header ", "and ", "data ", "file ", "id ", "\n"};
    std::vector<uint8_t> v;
    uint32_t x = seed;
    auto next = [&x] { return (x = x * 1664525u + 1013904223u) >> 16; };
    while (v.size() < size * 3 / 4) {
        const char* w = kWords[next() % 15];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    while (v.size() < size) {
        uint32_t r = next();
        if (r % 4 == 0 && v.size() > 300) {
            size_t from = v.size() - 1 - next() % 300, n = 3 + next() % 40;
            for (size_t k = 0; k < n; ++k) v.push_back(v[from + k]);
        } else {
            v.push_back(uint8_t(r));
        }
    }
    v.resize(size);
    return v;
}

std::vector<uint8_t> Fixture(const char* name) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Base/compress/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct StoredCase {
    const char*          file;
    std::vector<uint8_t> input, reference;
};

std::vector<StoredCase> Cases() {
    std::vector<uint8_t> ref = OldStreamInput(20000, 11), edited = ref;
    edited.insert(edited.begin() + 5000, {'x', 'y', 'z'});
    edited.erase(edited.begin() + 12000, edited.begin() + 12100);
    for (size_t k = 15000; k < 15050; ++k) edited[k] ^= 0x20;
    return {{"plain-90000-7.cmp", OldStreamInput(90000, 7), {}}, {"ref-20000-11.cmp", edited, ref}};
}

TEST(CmpStoredStreams, OldStreamsDecodeAndNewOnesStayAsSmall) {
    for (const StoredCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> stored = Fixture(c.file);
        ASSERT_FALSE(stored.empty());
        ASSERT_LT(stored.size(), c.input.size()) << "the fixture must be a compressed stream, not a raw copy";
        const uint8_t* ref = c.reference.empty() ? nullptr : c.reference.data();
        const uint32_t refSize = uint32_t(c.reference.size());
        std::vector<uint8_t> out(c.input.size());
        ASSERT_EQ(CmpDecompress(out.data(), uint32_t(out.size()), stored.data(), uint32_t(stored.size()), ref, refSize), 1);
        EXPECT_EQ(out, c.input);

        std::vector<uint8_t> packed(c.input.size());
        uint32_t             size = 0;
        CmpCompress(packed.data(), &size, c.input.data(), uint32_t(c.input.size()), ref, refSize, 0);
        EXPECT_LE(size, stored.size() + stored.size() / 100) << "compressed size grew by more than 1 %";
        std::vector<uint8_t> back(c.input.size());
        ASSERT_EQ(CmpDecompress(back.data(), uint32_t(back.size()), packed.data(), size, ref, refSize), 1);
        EXPECT_EQ(back, c.input);
    }
}

// Numbered text records with a random field, as the file client downloads
// them in its benchmark: long matches on a short period, literals between.
std::vector<uint8_t> Records(uint32_t size, uint32_t k) {
    std::vector<uint8_t> v;
    uint32_t x = 0x9E3779B9u * (k + 1);
    while (v.size() < size) {
        x = x * 1664525 + 1013904223;
        char line[64];
        int  n = std::snprintf(line, sizeof line, "record %u of file %u: value %08x\n", uint32_t(v.size()), k, x);
        v.insert(v.end(), line, line + n);
    }
    v.resize(size);
    return v;
}

std::vector<uint8_t> Noise(uint32_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed;
    for (auto& b : v) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    return v;
}

struct PinnedCase {
    const char*          name;
    std::vector<uint8_t> input, reference;
    uint32_t             size, crc;  // of CmpCompress's output
};

std::vector<PinnedCase> PinnedCases() {
    std::vector<uint8_t> mixed = Noise(200000, 5), text = Records(200000, 2);
    for (size_t k = 0; k < mixed.size(); ++k)
        if ((k / 5000) % 2) mixed[k] = text[k];  // blocks of both kinds, and ends cut mid-match
    std::vector<uint8_t> runs(70000, 'a');
    for (size_t k = 0; k < runs.size(); ++k) runs[k] = uint8_t("abcab"[k % 5] + (k % 977 == 0));
    std::vector<uint8_t> old = Records(100000, 3), edited = old;
    edited.insert(edited.begin() + 5000, {'x', 'y'});
    for (size_t k = 20000; k < 20100; ++k) edited[k] ^= 1;
    return {{"records 256 KiB", Records(262144, 0), {}, 61728, 3550607223u},
            {"records 4097", Records(4097, 7), {}, 1036, 3096105473u},
            {"noise 256 KiB (stored raw)", Noise(262144, 1), {}, 262144, 967242487u},
            {"noise and records", mixed, {}, 131476, 1787225564u},
            {"runs", runs, {}, 332, 1168592100u},
            {"edited copy against its reference", edited, old, 992, 4151342197u}};
}

// Noise with `count` copies of 3 to 10 earlier bytes from up to 30000 bytes
// back: stretches without matches, each ended by a short match that only a
// walk of its bucket finds.
std::vector<uint8_t> NoiseWithRareCopies(uint32_t size, uint32_t count, uint32_t seed) {
    std::vector<uint8_t> v = Noise(size, seed);
    uint32_t x = seed * 7919u;
    auto next = [&x] { return (x = x * 1664525u + 1013904223u) >> 8; };
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t at = 40000 + next() % (size - 40010), back = 4 + next() % 30000, n = 3 + next() % 8;
        for (uint32_t j = 0; j < n; ++j) v[at + j] = v[at - back + j];
    }
    return v;
}

// Noise with three-byte strings of one window bucket (keys v * 0x9E3779B1
// whose top 15 bits are equal) every few bytes: the bucket's chain is long
// and full of other strings, and the screen sends many searches to walk it.
std::vector<uint8_t> NoiseWithOneBucket(uint32_t size, uint32_t seed) {
    std::vector<uint32_t> strings;
    for (uint32_t v = 0; strings.size() < 64; ++v)
        if ((v * 0x9E3779B1u) >> 17 == 0x1234) strings.push_back(v);
    std::vector<uint8_t> out = Noise(size, seed);
    uint32_t x = seed;
    for (uint32_t at = 0; at + 3 <= size; at += 5 + ((x = x * 1664525u + 1013904223u) >> 27)) {
        const uint32_t v = strings[(x >> 8) % strings.size()];
        out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8), out[at + 2] = uint8_t(v >> 16);
    }
    return out;
}

// Noise of the bytes from `levels` on, with bytes 0 to levels - 1 of
// Fibonacci counts (1, 1, 2, 3, ...) shuffled in: the rare bytes' literal
// codes are longer than 16 bits, which the block writer puts one at a time.
std::vector<uint8_t> NoiseWithFibonacciBytes(uint32_t size, uint32_t levels, uint32_t seed) {
    std::vector<uint8_t> v;
    for (uint32_t k = 0, f0 = 1, f1 = 1; k < levels; ++k) {
        v.insert(v.end(), f0, uint8_t(k));
        const uint32_t f2 = f0 + f1;
        f0 = f1, f1 = f2;
    }
    uint32_t x = seed;
    auto next = [&x] { return (x = x * 1664525u + 1013904223u) >> 8; };
    while (v.size() < size) v.push_back(uint8_t(levels + next() % (256 - levels)));
    for (size_t j = v.size() - 1; j > 0; --j) std::swap(v[j], v[next() % (j + 1)]);
    return v;
}

}  // namespace

TEST(CmpStoredStreams, StreamsOfDataThatDoesNotCompressAreUnchanged) {
    // The whole plain-mode stream, written into room to spare (CmpCompress
    // would store these inputs raw, or nearly): the literal stretches of
    // data without repeats, their ends on a match, at block tests and near
    // the end of the input, and walks of a crowded bucket.
    std::vector<uint8_t> sandwich = Noise(90000, 3), records = Records(30000, 4), tail = Noise(50000, 9);
    sandwich.insert(sandwich.end(), records.begin(), records.end());
    sandwich.insert(sandwich.end(), tail.begin(), tail.end());
    const PinnedCase cases[] = {
        {"noise 256 KiB", Noise(262144, 1), {}, 262452, 203260337u},
        {"noise, 3 block units and 5 bytes", Noise(3 * 4096 + 5, 2), {}, 12344, 505098733u},
        {"noise with rare short copies", NoiseWithRareCopies(200000, 300, 5), {}, 199444, 1016130543u},
        {"noise with one crowded bucket", NoiseWithOneBucket(100000, 6), {}, 97044, 3398717379u},
        {"noise, records, noise", sandwich, {}, 150500, 2753577383u},
        {"noise with bytes of Fibonacci counts", NoiseWithFibonacciBytes(60000, 16, 960000), {}, 59612, 3131100128u},
    };
    for (const PinnedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.input.size() + c.input.size() / 8 + 1024);
        CmpBitWriter         w;
        CmpBitWriterInit(&w, out.data(), uint32_t(out.size()));
        CmpBitWriterPut(&w, 0, 4);
        CmpDictCompressPlain(&w, c.input.data(), uint32_t(c.input.size()));
        CmpBitWriterFlush(&w);
        ASSERT_FALSE(w.overflow);
        const uint32_t size = CmpBitWriterBytes(&w);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(CrcCompute(0, out.data(), size), c.crc);
    }
}

TEST(CmpStoredStreams, TodaysStreamsAreUnchangedByteForByte) {
    for (const PinnedCase& c : PinnedCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> packed(c.input.size());
        uint32_t             size = 0;
        const uint8_t*       ref  = c.reference.empty() ? nullptr : c.reference.data();
        CmpCompress(packed.data(), &size, c.input.data(), uint32_t(c.input.size()), ref, uint32_t(c.reference.size()), 0);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(CrcCompute(0, packed.data(), size), c.crc);
    }
}
