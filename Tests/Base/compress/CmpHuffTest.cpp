// Prefix codes: canonical assignment, the code-length code, tables written
// and read back, length limiting and inconsistent tables.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Base/compress/CmpHuff.h"

namespace {

// Kraft sum of the used lengths, scaled by 2^31.
uint64_t KraftSum(const CmpHuffCode& code) {
    uint64_t sum = 0;
    for (uint32_t s = 0; s < code.count; ++s)
        if (code.entries[s].length) sum += uint64_t(1) << (31 - code.entries[s].length);
    return sum;
}

struct Stream {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 20);
    CmpBitWriter         w;
    Stream() { CmpBitWriterInit(&w, bytes.data(), uint32_t(bytes.size())); }
    CmpBitReader Reader() {
        CmpBitWriterFlush(&w);
        CmpBitReader r;
        CmpBitReaderInit(&r, bytes.data(), CmpBitWriterBytes(&w));
        return r;
    }
};

struct Decoder {
    CmpHuffDecoder d{};
    ~Decoder() { CmpHuffClear(&d); }
};

// Writes random symbols of the code of `freqs`, reads the table back and
// decodes them.
void RoundTrip(const std::vector<uint32_t>& freqs, uint32_t symbols, uint32_t seed) {
    Stream      s;
    CmpHuffCode code;
    CmpHuffInitCode(&code, uint32_t(freqs.size()), freqs.data(), &s.w);
    std::vector<uint32_t> used;
    for (uint32_t i = 0; i < freqs.size(); ++i)
        if (freqs[i]) used.push_back(i);
    std::mt19937          rng(seed);
    std::vector<uint32_t> sent;
    for (uint32_t i = 0; i < symbols && !used.empty(); ++i) {
        uint32_t sym = used[rng() % used.size()];
        sent.push_back(sym);
        CmpHuffWriteSymbol(&code, &s.w, sym);
    }
    CmpBitWriterPut(&s.w, 0x5A5, 11);  // a marker after the symbols
    CmpBitReader r = s.Reader();
    Decoder      dec;
    ASSERT_EQ(CmpHuffReadTable(&dec.d, &r), 1);
    for (uint32_t sym : sent) ASSERT_EQ(CmpHuffDecode(&dec.d, &r), int32_t(sym));
    EXPECT_EQ(CmpBitReaderGet(&r, 11), 0x5A5u);
    CmpHuffFreeCode(&code);
}

}  // namespace

TEST(CmpHuff, CanonicalCodesMatchRfc1951ExampleInverted) {
    // RFC 1951 section 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) for A..H give
    // the codes 010 011 100 101 110 00 1110 1111; this format inverts every bit.
    const uint8_t  lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
    const uint32_t rfc[8]     = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
    uint32_t       codes[8];
    ASSERT_EQ(CmpHuffAssignCodes(8, lengths, codes), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(codes[i], ~rfc[i] & ((1u << lengths[i]) - 1)) << "symbol " << i;

    // Lengths 1, 2, 2 give 1, 01, 00.
    const uint8_t abc[3] = {1, 2, 2};
    ASSERT_EQ(CmpHuffAssignCodes(3, abc, codes), 1);
    EXPECT_EQ(codes[0], 1u);
    EXPECT_EQ(codes[1], 1u);
    EXPECT_EQ(codes[2], 0u);

    // Three codes of length 1 over-fill the code space.
    const uint8_t over[3] = {1, 1, 1};
    EXPECT_EQ(CmpHuffAssignCodes(3, over, codes), 0);
}

TEST(CmpHuff, CodeLengthCodeIsCompleteWithTheListedCodes) {
    uint64_t kraft = 0;
    int      sixteen = 0;
    for (int e = 0; e < 256; ++e) {
        uint32_t len = kCmpCodeLengthCode.lengths[e];
        ASSERT_GE(len, 3u);
        ASSERT_LE(len, 16u);
        kraft += uint64_t(1) << (16 - len);
        sixteen += len == 16;
    }
    EXPECT_EQ(kraft, uint64_t(1) << 16);
    EXPECT_EQ(sixteen, 160);
    EXPECT_EQ(kCmpCodeLengthCode.codes[8], 0b111u);
    EXPECT_EQ(kCmpCodeLengthCode.codes[9], 0b110u);
    EXPECT_EQ(kCmpCodeLengthCode.codes[10], 0b101u);
    EXPECT_EQ(kCmpCodeLengthCode.lengths[0], 4u);
    EXPECT_EQ(kCmpCodeLengthCode.codes[0], 0b1001u);
    EXPECT_EQ(kCmpCodeLengthCode.lengths[224], 5u);

    // Every code-length symbol decodes back through the records.
    for (uint32_t e = 0; e < 256; ++e) {
        Stream s;
        CmpBitWriterPut(&s.w, kCmpCodeLengthCode.codes[e], kCmpCodeLengthCode.lengths[e]);
        // A table of one symbol read with this code-length symbol: the run
        // must not pass symbol 0, so give it n = run.
        Stream t;
        uint32_t run = e / 32 + 1;
        CmpBitWriterPut(&t.w, run, 16);
        CmpBitWriterPut(&t.w, kCmpCodeLengthCode.codes[e], kCmpCodeLengthCode.lengths[e]);
        CmpBitWriterPut(&t.w, 0x3C, 6);
        CmpBitReader r = t.Reader();
        Decoder      d;
        CmpHuffReadTable(&d.d, &r);  // consistent or not, it consumes one symbol
        EXPECT_EQ(CmpBitReaderGet(&r, 6), 0x3Cu) << "code-length symbol " << e;
    }
}

TEST(CmpHuff, TablesOfTheDocumentedCases) {
    {   // Only symbol 5 of 32: n = 6 and one code-length symbol 160.
        std::vector<uint32_t> f(32, 0);
        f[5] = 9;
        Stream      s;
        CmpHuffCode code;
        CmpHuffInitCode(&code, 32, f.data(), &s.w);
        EXPECT_EQ(code.count, 6u);
        EXPECT_EQ(code.entries[5].length, 0u);
        CmpHuffWriteSymbol(&code, &s.w, 5);  // writes nothing
        CmpBitWriterPut(&s.w, 1, 1);
        CmpBitReader r = s.Reader();
        EXPECT_EQ(CmpBitReaderGet(&r, 16), 6u);
        uint32_t w = CmpBitReaderWindow(&r);
        uint32_t l = kCmpCodeLengthCode.lengths[160];
        EXPECT_EQ(w >> (32 - l), kCmpCodeLengthCode.codes[160]);
        CmpBitReader r2 = s.Reader();
        Decoder      d;
        ASSERT_EQ(CmpHuffReadTable(&d.d, &r2), 1);
        EXPECT_EQ(CmpHuffDecode(&d.d, &r2), 5);
        EXPECT_EQ(CmpHuffDecode(&d.d, &r2), 5);  // no bit consumed
        EXPECT_EQ(CmpBitReaderGet(&r2, 1), 1u);
        CmpHuffFreeCode(&code);
    }
    {   // No symbol used: the table is the 16-bit 0 and the decoder is empty.
        std::vector<uint32_t> f(10, 0);
        Stream      s;
        CmpHuffCode code;
        CmpHuffInitCode(&code, 10, f.data(), &s.w);
        EXPECT_EQ(code.count, 0u);
        CmpBitWriterPut(&s.w, 0x7FFF, 15);
        CmpBitReader r = s.Reader();
        Decoder      d;
        ASSERT_EQ(CmpHuffReadTable(&d.d, &r), 1);
        EXPECT_EQ(CmpHuffDecode(&d.d, &r), -1);
        EXPECT_EQ(CmpBitReaderGet(&r, 15), 0x7FFFu);
        CmpHuffFreeCode(&code);
    }
    {   // Two symbols: lengths 1 and 1, the lower symbol has code 1.
        std::vector<uint32_t> f = {0, 0, 1, 0, 1000};
        CmpHuffCode code;
        CmpHuffInitCode(&code, 5, f.data(), nullptr);
        EXPECT_EQ(code.entries[2].length, 1u);
        EXPECT_EQ(code.entries[4].length, 1u);
        EXPECT_EQ(code.entries[2].code, 1u);
        EXPECT_EQ(code.entries[4].code, 0u);
        CmpHuffFreeCode(&code);
    }
    {   // Equal frequencies: a lower symbol never gets a longer code.
        std::vector<uint32_t> f = {3, 3, 3, 3, 3, 1, 1};
        CmpHuffCode code;
        CmpHuffInitCode(&code, 7, f.data(), nullptr);
        for (int s = 0; s + 1 < 5; ++s) EXPECT_LE(code.entries[s].length, code.entries[s + 1].length);
        EXPECT_LE(code.entries[5].length, code.entries[6].length);
        EXPECT_EQ(KraftSum(code), uint64_t(1) << 31);
        CmpHuffFreeCode(&code);
    }
    {   // A run of nine equal lengths is written as a run of 8, then 1.
        std::vector<uint8_t> lengths(9, 4);
        Stream s;
        CmpHuffWriteTable(&s.w, 9, lengths.data());
        CmpBitReader r = s.Reader();
        EXPECT_EQ(CmpBitReaderGet(&r, 16), 9u);
        uint32_t e1 = 4 + 32 * 7, e2 = 4;
        EXPECT_EQ(CmpBitReaderGet(&r, kCmpCodeLengthCode.lengths[e1]), kCmpCodeLengthCode.codes[e1]);
        EXPECT_EQ(CmpBitReaderGet(&r, kCmpCodeLengthCode.lengths[e2]), kCmpCodeLengthCode.codes[e2]);
    }
}

TEST(CmpHuff, SortedListTreeGivesHuffmanLengths) {
    // Frequencies 1, 1, 2, 4 (a skewed tree): lengths 3, 3, 2, 1.
    const uint32_t f[4] = {4, 2, 1, 1};
    uint32_t       order[4];
    EXPECT_EQ(CmpHuffSortSymbols(4, f, order), 4u);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[2], 2u);  // ties by symbol, lowest first
    EXPECT_EQ(order[3], 3u);
    uint32_t counts[32];
    CmpHuffLengthCounts(4, order, f, counts);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 1u);
    EXPECT_EQ(counts[3], 2u);
    // Total cost equals an optimal Huffman code's: sum of f * length.
    const uint32_t g[6] = {5, 9, 12, 13, 16, 45};  // classic example, cost 224
    uint32_t       o6[6], c6[32];
    CmpHuffSortSymbols(6, g, o6);
    CmpHuffLengthCounts(6, o6, g, c6);
    uint64_t cost = 0;
    uint32_t k = 0;
    for (uint32_t len = 0; len < 32; ++len)
        for (uint32_t i = 0; i < c6[len]; ++i) cost += uint64_t(g[o6[k++]]) * len;
    EXPECT_EQ(cost, 224u);
}

TEST(CmpHuff, LengthsAreLimitedTo31AndStayComplete) {
    // Fibonacci frequencies make a tree of depth 39; the limiter must bring
    // it to 31 and keep the code complete, and long codes must decode.
    std::vector<uint32_t> f(40);
    f[0] = f[1] = 1;
    for (int i = 2; i < 40; ++i) f[i] = f[i - 1] + f[i - 2];
    CmpHuffCode code;
    CmpHuffInitCode(&code, 40, f.data(), nullptr);
    uint32_t maxLen = 0;
    for (uint32_t s = 0; s < code.count; ++s) maxLen = std::max(maxLen, code.entries[s].length);
    EXPECT_EQ(maxLen, 31u);
    EXPECT_EQ(KraftSum(code), uint64_t(1) << 31);
    CmpHuffFreeCode(&code);
    RoundTrip(f, 3000, 1);
}

TEST(CmpHuff, RandomCodesRoundTrip) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        uint32_t              n = 1 + rng() % 320;
        std::vector<uint32_t> f(n);
        for (auto& x : f) {
            uint32_t kind = rng() % 4;
            x = kind == 0 ? 0 : kind == 1 ? rng() % 3 : kind == 2 ? rng() % 100 : rng() % 100000;
        }
        RoundTrip(f, 500, round);
    }
    // Large alphabets take the heap paths.
    std::vector<uint32_t> big(5000);
    for (auto& x : big) x = rng() % 50;
    RoundTrip(big, 2000, 99);
}

TEST(CmpHuff, InconsistentTablesAreRefused) {
    // {n, code-length symbol}: a run of 4 from symbol 2 passes symbol 0;
    // three codes of length 1 over-fill the code space.
    const uint32_t cases[][2] = {{3, 5 + 32 * 3}, {3, 1 + 32 * 2}};
    for (const auto& c : cases) {
        Stream s;
        CmpBitWriterPut(&s.w, c[0], 16);
        CmpBitWriterPut(&s.w, kCmpCodeLengthCode.codes[c[1]], kCmpCodeLengthCode.lengths[c[1]]);
        CmpBitReader r = s.Reader();
        Decoder      d;
        EXPECT_EQ(CmpHuffReadTable(&d.d, &r), 0) << c[1];
        uint32_t len;
        EXPECT_EQ(CmpHuffLookup(&d.d, 0xFFFFFFFF, &len), -1);
        EXPECT_EQ(CmpHuffLookup(&d.d, 0, &len), -1);
    }
    {   // An incomplete code (one symbol of length 2 and one of length 1):
        // windows in the free part match nothing.
        Stream        s;
        const uint8_t lengths[2] = {1, 2};
        CmpHuffWriteTable(&s.w, 2, lengths);
        CmpBitReader r = s.Reader();
        Decoder      d;
        ASSERT_EQ(CmpHuffReadTable(&d.d, &r), 1);
        uint32_t len;
        EXPECT_EQ(CmpHuffLookup(&d.d, 0x80000000u, &len), 0);  // code 1
        EXPECT_EQ(CmpHuffLookup(&d.d, 0x40000000u, &len), 1);  // code 01
        EXPECT_EQ(CmpHuffLookup(&d.d, 0x00000000u, &len), -1); // 00 is free
    }
}
