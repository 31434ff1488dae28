// Dictionary coder: the length and distance tables against RFC 1951, the
// rolling hash, and the tokens the compressor chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Tests/Base/compress/CmpTestUtil.h"

namespace {

// Compresses and parses, checking the round trip on the way.
CmpParsed Tokens(const std::vector<uint8_t>& in, const std::vector<uint8_t>* ref = nullptr) {
    std::vector<uint8_t> out(in.size() + 16);
    uint32_t             size = 0;
    CmpCompress(out.data(), &size, in.data(), uint32_t(in.size()), ref ? ref->data() : nullptr,
                ref ? uint32_t(ref->size()) : 0, 0);
    EXPECT_LT(size, in.size()) << "stored raw";
    std::vector<uint8_t> back(in.size());
    EXPECT_EQ(CmpDecompress(back.data(), uint32_t(back.size()), out.data(), size, ref ? ref->data() : nullptr,
                            ref ? uint32_t(ref->size()) : 0),
              1);
    EXPECT_EQ(back, in);
    CmpParsed p = CmpParseStream(out.data(), size, uint32_t(in.size()));
    EXPECT_TRUE(p.ok);
    return p;
}

std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); }

CmpToken Lit(char c) { return {CmpToken::Literal, uint8_t(c), 0, 0}; }
CmpToken Out(uint32_t len, uint32_t d) { return {CmpToken::Match, len, d, CmpDistCode(d)}; }
CmpToken Ref(uint32_t len, int64_t delta) { return {CmpToken::RefMatch, len, delta, CmpRefPosCode(delta)}; }

std::vector<uint8_t> RandomBytes(uint32_t n, uint32_t seed) {
    std::mt19937         rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// A de Bruijn sequence of order 3 over k symbols (bytes 0x30 up): every
// 3-byte string occurs once, so the compressor finds no window match, yet
// with few symbols the literals still compress.
std::vector<uint8_t> DeBruijn3(int k) {
    std::vector<uint8_t> seq;
    std::vector<int>     a(4 * k, 0);
    auto db = [&](auto&& self, int t, int p) -> void {
        if (t > 3) {
            if (3 % p == 0)
                for (int j = 1; j <= p; ++j) seq.push_back(uint8_t(0x30 + a[j]));
        } else {
            a[t] = a[t - p];
            self(self, t + 1, p);
            for (int j = a[t - p] + 1; j < k; ++j) {
                a[t] = j;
                self(self, t + 1, t);
            }
        }
    };
    db(db, 1, 1);
    return seq;
}

}  // namespace

TEST(CmpDict, LengthAndDistanceTablesAreThoseOfRfc1951) {
    // RFC 1951 section 3.2.5, codes 257 to 285: extra bits and base lengths.
    const uint32_t rfcLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    const uint32_t rfcLenBase[29]  = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    // Distance codes 0 to 29: extra bits and base distances.
    const uint32_t rfcDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    const uint32_t rfcDistBase[30]  = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                       33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                       1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
    for (uint32_t k = 0; k < 29; ++k) {
        EXPECT_EQ(kCmpLengthBase[k] + 3u, rfcLenBase[k]) << "length code " << 257 + k;
        EXPECT_EQ(kCmpLengthExtra[k], rfcLenExtra[k]) << "length code " << 257 + k;
    }
    for (uint32_t c = 0; c < 30; ++c) {
        EXPECT_EQ(CmpDistBase(c) + 1, rfcDistBase[c]) << "distance code " << c;
        EXPECT_EQ(CmpDistExtra(c), rfcDistExtra[c]) << "distance code " << c;
    }
    // Every length and distance falls into the RFC code whose range holds it.
    for (uint32_t len = 3; len <= 258; ++len) {
        uint32_t k = CmpLenCode(len - 3);
        EXPECT_GE(len, rfcLenBase[k]);
        EXPECT_LT(len, rfcLenBase[k] + (1u << rfcLenExtra[k]));
        if (len == 258) {
            EXPECT_EQ(k, 28u);
        }
    }
    for (uint32_t dist = 1; dist <= 32768; ++dist) {
        uint32_t c = CmpDistCode(dist - 1);
        ASSERT_LT(c, 30u);
        ASSERT_GE(dist, rfcDistBase[c]);
        ASSERT_LT(dist, rfcDistBase[c] + (1u << rfcDistExtra[c]));
    }
    // The short form for D below 32.
    const uint32_t small[32] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};
    for (uint32_t d = 0; d < 32; ++d) EXPECT_EQ(CmpDistCode(d), small[d]);
    // Magnitude classes carry on to 61: base 3 * 2^29, 29 extra bits.
    EXPECT_EQ(CmpDistBase(61), 3u << 29);
    EXPECT_EQ(CmpDistExtra(61), 29u);
    EXPECT_EQ(CmpDistCode(0x7FFFFFFF), 61u);
    // Reference positions: zero and negative deltas are odd.
    EXPECT_EQ(CmpRefPosCode(0), 1u);
    EXPECT_EQ(CmpRefPosCode(1), 2u);
    EXPECT_EQ(CmpRefPosCode(-1), 3u);
    EXPECT_EQ(CmpRefPosCode(100), 2 * CmpDistCode(100));
}

TEST(CmpDict, RollingHashIsTheTableHashsWordsOverPrefixSums) {
    const uint32_t* t = CmpHashTable();
    const uint32_t  head[8] = {0x2EB3C21D, 0xA6F1D482, 0xBE24628F, 0x35699E30,
                               0xC87EE224, 0x04BA0097, 0x791F0EAF, 0xA162D466};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i], head[i]);
    // HashBytes recomputed from the words gives the library's own result.
    std::vector<uint8_t> data = RandomBytes(64, 3);
    uint32_t h = 0x325D1EAE;
    for (uint8_t b : data) h += t[h >> 24] ^ t[b] ^ (h >> 6);
    EXPECT_EQ(h, HashBytes(data.data(), uint32_t(data.size())));

    CmpRoll roll;
    CmpRollInit(&roll, data.data(), uint32_t(data.size()));
    for (uint32_t i = 0; i + 7 <= data.size(); ++i) {
        for (uint32_t n = 1; n <= 7; ++n) {
            uint32_t sum = 0;
            for (uint32_t j = 0; j < n; ++j) sum += t[data[i + j]];
            ASSERT_EQ(CmpRollWindow(&roll, n), sum) << i << " " << n;
        }
        CmpRollAdvance(&roll, i);
    }
}

TEST(CmpDict, RunOfOneByteIsALiteralThenOverlappingMatches) {
    CmpParsed p = Tokens(std::vector<uint8_t>(1000, 'z'));
    std::vector<CmpToken> want = {Lit('z'), Out(258, 0), Out(258, 0), Out(258, 0), Out(225, 0)};
    EXPECT_EQ(p.tokens, want);
    EXPECT_EQ(p.mode, 0u);
}

TEST(CmpDict, LazyMatchingKeepsOrReplacesThePendingMatch) {
    // At 8 "abc" matches 3 bytes; at 9 "bcde" matches 4: the longer one wins
    // and the 'a' becomes a literal.
    {
        std::vector<uint8_t> in = Bytes("abcbcde-abcde");
        for (int i = 0; i < 30; ++i) in.insert(in.end(), in.begin(), in.begin() + 13);
        CmpParsed p = Tokens(in);
        ASSERT_GE(p.tokens.size(), 10u);
        EXPECT_EQ(p.tokens[8], Lit('a'));
        EXPECT_EQ(p.tokens[9], Out(4, 9 - 3 - 1));
    }
    // At 7 "abc" matches 3; at 8 "bcd" also 3: the pending match stays.
    {
        std::vector<uint8_t> in = Bytes("abcbcd-abcd");
        std::vector<uint8_t> padded = in;
        for (int i = 0; i < 400; ++i) padded.push_back('#');  // long enough to be kept
        CmpParsed p = Tokens(padded);
        ASSERT_GE(p.tokens.size(), 9u);
        std::vector<CmpToken> head(p.tokens.begin(), p.tokens.begin() + 9);
        std::vector<CmpToken> want = {Lit('a'), Lit('b'), Lit('c'), Lit('b'), Lit('c'),
                                      Lit('d'), Lit('-'), Out(3, 6), Lit('d')};
        EXPECT_EQ(head, want);
    }
}

TEST(CmpDict, ReferenceMatchesAndTheirTies) {
    // Random bytes against an identical reference: 261-byte reference
    // matches, each with delta 0 (symbol 1).
    {
        std::vector<uint8_t> in = RandomBytes(3000, 11);
        CmpParsed            p  = Tokens(in, &in);
        EXPECT_EQ(p.mode, 1u);
        uint32_t total = 0;
        for (size_t i = 0; i < p.tokens.size(); ++i) {
            const CmpToken& t = p.tokens[i];
            ASSERT_EQ(t.kind, CmpToken::RefMatch) << i;
            EXPECT_EQ(t.offset, 0);
            EXPECT_EQ(t.symbol, 1u);
            if (i + 1 < p.tokens.size()) {
                EXPECT_EQ(t.value, 261u);
            }
            total += t.value;
        }
        EXPECT_EQ(total, 3000u);
    }
    // X + X against X + Y: the second X is as long in the window as in the
    // reference, and the window match is chosen.
    {
        std::vector<uint8_t> x = RandomBytes(100, 12), y = RandomBytes(100, 13);
        std::vector<uint8_t> in = x, ref = x;
        in.insert(in.end(), x.begin(), x.end());
        ref.insert(ref.end(), y.begin(), y.end());
        CmpParsed p = Tokens(in, &ref);
        std::vector<CmpToken> want = {Ref(100, 0), Out(100, 99)};
        EXPECT_EQ(p.tokens, want);
    }
    // The prediction: after a reference match near the previous one (within
    // 261 bytes) it continues from the match's end; after a far one it only
    // moves on by the length. Pieces 0-261, 400-661 and 661-800 of the
    // reference give deltas 0, 139 (far from 0) and 139 (near 400). (New
    // bytes follow, since reference positions from the input size on are
    // not searched.)
    {
        std::vector<uint8_t> ref = RandomBytes(800, 21), tail = RandomBytes(300, 22);
        std::vector<uint8_t> in(ref.begin(), ref.begin() + 261);
        in.insert(in.end(), ref.begin() + 400, ref.end());
        in.insert(in.end(), tail.begin(), tail.end());
        CmpParsed p = Tokens(in, &ref);
        ASSERT_GE(p.tokens.size(), 3u);
        std::vector<CmpToken> head(p.tokens.begin(), p.tokens.begin() + 3);
        std::vector<CmpToken> want = {Ref(261, 0), Ref(261, 139), Ref(139, 139)};
        EXPECT_EQ(head, want);
    }
    // Matches do not start in the last bytes: a reference match needs 6
    // bytes before the end, a window match 3. Each case has a control with
    // one byte more, where the match is found.
    for (uint32_t tail : {5u, 6u}) {
        std::vector<uint8_t> ref = RandomBytes(600, 14);
        std::vector<uint8_t> in(994, '#');
        in.insert(in.end(), ref.begin(), ref.begin() + tail);
        CmpParsed p = Tokens(in, &ref);
        EXPECT_EQ(p.mode, 1u);
        ASSERT_FALSE(p.tokens.empty());
        if (tail == 5)
            EXPECT_EQ(p.tokens.back(), Lit(char(ref[4])));
        else
            EXPECT_EQ(p.tokens.back(), Ref(6, int64_t(0) - 994));
    }
    for (uint32_t tail : {2u, 3u}) {
        std::vector<uint8_t> in = RandomBytes(200, 16);
        std::vector<uint8_t> head(in.begin(), in.begin() + tail);
        in.insert(in.end(), 300, '#');
        in.insert(in.end(), head.begin(), head.end());
        CmpParsed p = Tokens(in);
        ASSERT_FALSE(p.tokens.empty());
        if (tail == 2)
            EXPECT_EQ(p.tokens.back(), Lit(char(head[1])));
        else
            EXPECT_EQ(p.tokens.back(), Out(3, 500 - 1));
    }
}

TEST(CmpDict, BlocksHoldWholeUnitsAndEndWithTheTokens) {
    // 65,536 literals (no 3-byte string repeats): one block of K = 15,
    // written the moment the last token arrives, and nothing after it.
    std::vector<uint8_t> in = DeBruijn3(41);
    ASSERT_EQ(in.size(), 41u * 41 * 41);
    in.resize(65536);
    CmpParsed p = Tokens(in);
    ASSERT_EQ(p.blockK.size(), 1u);
    EXPECT_EQ(p.blockK[0], 15u);
    EXPECT_EQ(p.blockTokens[0], 65536u);
    std::vector<uint8_t> packed(in.size());
    uint32_t             size = 0;
    CmpCompress(packed.data(), &size, in.data(), uint32_t(in.size()), nullptr, 0, 0);
    EXPECT_EQ(size, (p.bitsUsed + 31) / 32 * 4) << "words after the block";

    // A real text: every block but the last holds (K + 1) * 4096 tokens.
    std::vector<uint8_t> text = ReadFileBytes("/usr/share/common-licenses/GPL-3");
    ASSERT_FALSE(text.empty());
    std::vector<uint8_t> big;
    for (int i = 0; i < 8; ++i) {
        big.insert(big.end(), text.begin(), text.end());
        big.push_back(uint8_t(i));
    }
    CmpParsed q = Tokens(big);
    ASSERT_GE(q.blockK.size(), 2u);
    for (size_t b = 0; b + 1 < q.blockK.size(); ++b) EXPECT_EQ(q.blockTokens[b], (q.blockK[b] + 1) * 4096) << b;
    EXPECT_EQ(q.blockK.back(), (q.blockTokens.back() + 4095) / 4096 - 1);
}

TEST(CmpDict, LiteralsWithLongCodesSideBySideKeepTheirBits) {
    // Two literals in a row may be written together only while their codes
    // fit 32 bits. A block of 64,000 literals without repeats (40 symbols),
    // with 15 rarer bytes of Fibonacci counts put over it at spread places,
    // so that the two rarest get codes of 17 bits; those two side by side.
    std::vector<uint8_t> in = DeBruijn3(40);
    std::mt19937         rng(11);
    std::vector<uint32_t> at;
    for (uint32_t i = 2000; i < in.size() - 2000; i += 4) at.push_back(i);
    std::shuffle(at.begin(), at.end(), rng);
    size_t next = 0;
    for (uint32_t s = 2, a = 2, b = 3; s < 15; ++s, b += a, a = b - a)
        for (uint32_t i = 0; i < a; ++i) in[at[next++]] = uint8_t(0x80 + s);
    in[1000] = 0x80;
    in[1001] = 0x81;
    CmpParsed p = Tokens(in);
    ASSERT_EQ(p.blockK.size(), 1u);
    const size_t literals = size_t(std::count_if(p.tokens.begin(), p.tokens.end(),
                                                 [](const CmpToken& t) { return t.kind == CmpToken::Literal; }));
    EXPECT_GT(literals, in.size() * 9 / 10) << "the bytes go as literals";
}

TEST(CmpDict, AStreamPastItsOutputIsCutAtTheLastWholeWordAndMarked) {
    // The whole stream of each input (written with room to spare), then the
    // same input into outputs that end a little before, at and after the
    // stream's end, each an exact heap buffer: the words that fit are the
    // stream's own, nothing is written past the end, and the overflow is
    // marked exactly when the stream is longer than the output. Cuts fall in
    // the middle of a block's symbols and in its code tables.
    struct Case {
        const char* what;
        uint32_t    randomBytes, zeroBytes;
    };
    const Case cases[] = {
        {"random, one block", 3000, 0},
        {"random then zeros", 20000, 4000},
        {"random over several blocks", 140000, 0},
        {"short zeros", 0, 600},
    };
    auto Stream = [](const std::vector<uint8_t>& in, uint8_t* out, uint32_t room, bool* overflow) {
        CmpBitWriter w;
        CmpBitWriterInit(&w, out, room);
        CmpBitWriterPut(&w, 0, 4);
        CmpDictCompressPlain(&w, in.data(), uint32_t(in.size()));
        CmpBitWriterFlush(&w);
        *overflow = w.overflow;
        return CmpBitWriterBytes(&w);
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> in = RandomBytes(c.randomBytes, c.randomBytes + 7);
        in.insert(in.end(), c.zeroBytes, 0);
        std::vector<uint8_t> whole(in.size() * 2 + 64);
        bool                 over = true;
        const uint32_t       full = Stream(in, whole.data(), uint32_t(whole.size()), &over);
        ASSERT_FALSE(over) << c.what;
        for (int64_t delta : {-64, -8, -4, -1, 0, 3, 4, 12}) {
            const int64_t room = int64_t(full) + delta;
            if (room < 4) continue;
            std::vector<uint8_t>       cut(size_t(room), 0xA5);
            const uint32_t             stored = Stream(in, cut.data(), uint32_t(room), &over);
            const uint32_t             fits   = uint32_t(room) & ~3u;
            EXPECT_EQ(over, full > fits) << c.what << ", room " << room;
            EXPECT_EQ(stored, std::min(full, fits)) << c.what << ", room " << room;
            EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + stored, whole.begin())) << c.what << ", room " << room;
            EXPECT_TRUE(std::all_of(cut.begin() + stored, cut.end(), [](uint8_t b) { return b == 0xA5; }))
                << c.what << ", room " << room;
        }
    }
}

namespace {

// The window chains' hash of three bytes (b0 in the low bits): its top 15
// bits pick the bucket and the next 8 are the check bits that let a search
// skip candidates without reading them.
uint32_t WindowKey(uint32_t v) { return v * 0x9E3779B1u; }

// Up to `count` 3-byte strings other than v in v's bucket, with v's check
// bits (sameCheck) or with others.
std::vector<uint32_t> BucketMates(uint32_t v, bool sameCheck, size_t count) {
    std::vector<uint32_t> out;
    const uint32_t        key = WindowKey(v);
    for (uint32_t x = 0; x < (1u << 24) && out.size() < count; ++x) {
        const uint32_t k = WindowKey(x);
        if (x != v && k >> 17 == key >> 17 && (((k >> 9) & 0xFF) == ((key >> 9) & 0xFF)) == sameCheck)
            out.push_back(x);
    }
    return out;
}

}  // namespace

TEST(CmpDict, ARepeatAmongBytesThatDoNotRepeatIsFoundBehindItsBucketMates) {
    // Random bytes (where the searches find nothing and are screened on the
    // check bits), with 12 bytes from `from` copied `distance` bytes on; the
    // copy's bucket holds more recent strings of other bytes in front of it:
    // `sameCheck` of them with the copy's check bits, `otherCheck` with
    // others. Zeros at the end make the stream shorter than the input.
    struct Case {
        uint32_t distance, sameCheck, otherCheck;
        bool     found;
    };
    const Case cases[] = {
        {32768, 0, 0, true},  {32769, 0, 0, false}, {32768, 0, 1, true}, {20000, 0, 2, true},
        {20000, 0, 5, true},  {20000, 1, 0, true},  {5000, 1, 3, true},  {300, 0, 1, true},
    };
    constexpr uint32_t kLength = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", " << c.sameCheck << " with its check bits, "
                                        << c.otherCheck << " with others");
        std::vector<uint8_t> in = RandomBytes(40000, 5);
        // A source whose 3-byte string has a mate with the same check bits.
        uint32_t from = 1000;
        std::vector<uint32_t> same;
        for (;; ++from) {
            const uint32_t v = in[from] | in[from + 1] << 8 | in[from + 2] << 16;
            same             = BucketMates(v, true, c.sameCheck);
            if (same.size() == c.sameCheck) break;
        }
        const uint32_t v     = in[from] | in[from + 1] << 8 | in[from + 2] << 16;
        const auto     other = BucketMates(v, false, c.otherCheck);
        const uint32_t at    = from + c.distance;
        std::copy(in.begin() + from, in.begin() + from + kLength, in.begin() + at);
        in[at + kLength] = uint8_t(in[from + kLength] + 1);
        // The mates, nearer the copy than the source, one every 40 bytes.
        std::vector<uint32_t> mates(same);
        mates.insert(mates.end(), other.begin(), other.end());
        for (size_t k = 0; k < mates.size(); ++k) {
            const uint32_t p = at - 40 * uint32_t(k + 1);
            ASSERT_GT(p, from + kLength);
            for (uint32_t b = 0; b < 3; ++b) in[p + b] = uint8_t(mates[k] >> (8 * b));
        }
        in.resize(in.size() + 30000, 0);

        CmpParsed p = Tokens(in);
        uint64_t  pos = 0;
        auto      t   = p.tokens.begin();
        for (; t != p.tokens.end() && pos < at; ++t) pos += t->kind == CmpToken::Literal ? 1 : t->value;
        ASSERT_EQ(pos, at);
        ASSERT_NE(t, p.tokens.end());
        if (c.found)
            EXPECT_EQ(*t, Out(kLength, c.distance - 1));
        else
            EXPECT_EQ(t->kind, CmpToken::Literal);
    }
}
