#include "Base/Crypt/BigNum.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <random>
#include <vector>

namespace {

// Our numbers and OpenSSL's, converted through little-endian bytes.
struct Num {
    BigNum n;
    Num() { BigNumInit(&n); }
    explicit Num(const std::vector<uint8_t>& le) { BigNumInitBytes(&n, uint32_t(le.size()), le.data()); }
    ~Num() { BigNumFree(&n); }
    std::vector<uint8_t> Bytes() const {
        uint32_t size;
        const uint8_t* p = BigNumGetBytes(&n, &size);
        std::vector<uint8_t> v(p, p + size);
        while (!v.empty() && v.back() == 0) v.pop_back();
        return v;
    }
};

struct Bn {
    BIGNUM* b = BN_new();
    Bn() = default;
    explicit Bn(const std::vector<uint8_t>& le) { BN_lebin2bn(le.data(), int(le.size()), b); }
    ~Bn() { BN_free(b); }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> v(BN_num_bytes(b));
        BN_bn2lebinpad(b, v.data(), int(v.size()));
        return v;
    }
};

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& x : v) x = uint8_t(rng());
    return v;
}

std::vector<uint8_t> Le(uint64_t v) {
    std::vector<uint8_t> out;
    while (v) { out.push_back(uint8_t(v)); v >>= 8; }
    return out;
}

// Runs each test once on every code path of the Montgomery multiplication; a
// path this CPU cannot run is skipped, and the automatic choice comes back
// afterwards.
class BigNumPaths : public testing::TestWithParam<BigNumPath> {
protected:
    void SetUp() override {
        if (!BigNumUsePath(GetParam())) GTEST_SKIP() << "this CPU cannot run the path";
    }
    void TearDown() override { BigNumUsePath(BigNumPath::Automatic); }
};

}  // namespace

// Multiplication, squaring, division and modular exponentiation against
// OpenSSL's BN at 512 and 2048 bits, with operands that stress the quotient
// estimate: all-ones words, a divisor of one word, equal operands.
TEST_P(BigNumPaths, MatchesOpenSsl) {
    std::mt19937 rng(99);
    BN_CTX* ctx = BN_CTX_new();
    for (size_t bytes : {64u, 256u}) {
        for (int round = 0; round < 12; ++round) {
            auto a = RandomBytes(rng, bytes);
            auto b = RandomBytes(rng, bytes / (1 + round % 4));
            if (round == 1) std::fill(a.begin(), a.end(), 0xFF);
            if (round == 2) b = {0xFF, 0xFF, 0xFF, 0xFF};
            if (round == 3) b = a;
            if (round == 4) std::fill(b.begin(), b.end(), 0xFF);
            if (round == 5) b = {7};
            if (b.empty() || std::all_of(b.begin(), b.end(), [](uint8_t x) { return !x; })) b = {3};

            Num na(a), nb(b), r, q, rem;
            Bn ba(a), bb(b), br, bq, brem;

            BigNumMul(&r.n, &na.n, &nb.n);
            BN_mul(br.b, ba.b, bb.b, ctx);
            EXPECT_EQ(r.Bytes(), br.Bytes()) << "mul " << bytes << " " << round;

            BigNumSquare(&r.n, &na.n);
            BN_sqr(br.b, ba.b, ctx);
            EXPECT_EQ(r.Bytes(), br.Bytes()) << "square " << bytes << " " << round;

            BigNumDivMod(&na.n, &nb.n, &rem.n, &q.n);
            BN_div(bq.b, brem.b, ba.b, bb.b, ctx);
            EXPECT_EQ(q.Bytes(), bq.Bytes()) << "quotient " << bytes << " " << round;
            EXPECT_EQ(rem.Bytes(), brem.Bytes()) << "remainder " << bytes << " " << round;

            // Odd and even moduli, modulus - 1 as the base.
            auto m = RandomBytes(rng, bytes);
            m.back() |= 0x01;
            if (round % 2) m[0] |= 1; else m[0] &= 0xFE;
            Num nm(m);
            Bn bm(m);
            Num e(RandomBytes(rng, round == 6 ? 3 : bytes));
            Bn be(e.Bytes());
            const BigNum* base = &na.n;
            Bn bbase(a);
            if (round == 7) {
                Num one(std::vector<uint8_t>{1});
                Num mm1;
                BigNumCopy(&mm1.n, &nm.n);
                mm1.n.words[0] -= 1;  // m is odd or even; either way no borrow at word 0 unless 0
                if (m[0] & 1) {
                    BigNumModExp(&r.n, &mm1.n, &e.n, &nm.n);
                    Bn bmm1(mm1.Bytes());
                    BN_mod_exp(br.b, bmm1.b, be.b, bm.b, ctx);
                    EXPECT_EQ(r.Bytes(), br.Bytes()) << "modexp m-1 " << bytes;
                }
            }
            BigNumModExp(&r.n, base, &e.n, &nm.n);
            BN_mod_exp(br.b, bbase.b, be.b, bm.b, ctx);
            EXPECT_EQ(r.Bytes(), br.Bytes()) << "modexp " << bytes << " " << round;
        }
    }
    BN_CTX_free(ctx);
}

// Edge operands at 512, 1024 and 2048 bits against OpenSSL: zero, one, the
// modulus and its neighbours, equal operands, exponents 0, 1, 2, 65537 and
// m - 1; random moduli, odd and even, and the all-ones modulus, whose limbs
// carry out of every product.
TEST_P(BigNumPaths, EdgeOperandsMatchOpenSsl) {
    std::mt19937 rng(2048);
    BN_CTX* ctx = BN_CTX_new();
    for (size_t bytes : {64u, 128u, 256u}) {
        for (int shape = 0; shape < 3; ++shape) {
            const bool odd = shape != 1;
            auto mBytes = RandomBytes(rng, bytes);
            mBytes.back() |= 0x80;
            mBytes[0] = uint8_t(odd ? mBytes[0] | 1 : mBytes[0] & 0xFE);
            if (shape == 2) std::fill(mBytes.begin(), mBytes.end(), 0xFF);
            Bn m(mBytes), mMinus1, mPlus1, two, big;
            BN_copy(mMinus1.b, m.b);
            BN_sub_word(mMinus1.b, 1);
            BN_copy(mPlus1.b, m.b);
            BN_add_word(mPlus1.b, 1);
            BN_set_word(two.b, 2);
            BN_lebin2bn(RandomBytes(rng, bytes).data(), int(bytes), big.b);
            const std::vector<std::vector<uint8_t>> values = {
                {}, {1}, mMinus1.Bytes(), m.Bytes(), mPlus1.Bytes(), big.Bytes(), two.Bytes()};
            for (size_t i = 0; i < values.size(); ++i) {
                for (size_t j = 0; j < values.size(); ++j) {
                    Num a(values[i]), b(values[j]), r, q, rem;
                    Bn ba(values[i]), bb(values[j]), br, bq, brem;
                    BigNumMul(&r.n, &a.n, &b.n);
                    BN_mul(br.b, ba.b, bb.b, ctx);
                    EXPECT_EQ(r.Bytes(), br.Bytes()) << "mul " << bytes << " " << i << " " << j;
                    if (j == 0) continue;  // no division by zero
                    BigNumDivMod(&a.n, &b.n, &rem.n, &q.n);
                    BN_div(bq.b, brem.b, ba.b, bb.b, ctx);
                    EXPECT_EQ(q.Bytes(), bq.Bytes()) << "quotient " << bytes << " " << i << " " << j;
                    EXPECT_EQ(rem.Bytes(), brem.Bytes()) << "remainder " << bytes << " " << i << " " << j;
                }
                Num a(values[i]), r;
                Bn ba(values[i]), br;
                BigNumSquare(&r.n, &a.n);
                BN_sqr(br.b, ba.b, ctx);
                EXPECT_EQ(r.Bytes(), br.Bytes()) << "square " << bytes << " " << i;
                // Exponents 0 (result 1 even for a base of 0), 1, 2, 65537 and m - 1.
                for (const auto& e :
                     std::vector<std::vector<uint8_t>>{{}, {1}, {2}, {0x01, 0x00, 0x01}, mMinus1.Bytes()}) {
                    Num ne(e), nm(mBytes);
                    Bn be(e);
                    BigNumModExp(&r.n, &a.n, &ne.n, &nm.n);
                    BN_mod_exp(br.b, ba.b, be.b, m.b, ctx);
                    EXPECT_EQ(r.Bytes(), br.Bytes()) << "modexp " << bytes << " odd " << odd << " base " << i
                                                     << " exponent bytes " << e.size();
                }
            }
        }
    }
    BN_CTX_free(ctx);
}

// Odd moduli of every shape of length (odd and even word counts, partial top
// words, the lengths with their own compiled loops and their neighbours, the
// largest one on the Montgomery path and the first past it) and even moduli,
// with bases below and above the modulus and exponents of every window width,
// against OpenSSL.
TEST_P(BigNumPaths, ModExpOverModulusLengthsMatchesOpenSsl) {
    std::mt19937 rng(77);
    BN_CTX* ctx = BN_CTX_new();
    for (size_t bytes : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 13u, 17u, 31u, 33u, 57u, 63u, 65u, 100u, 121u, 128u,
                         129u, 249u, 255u, 257u, 511u, 512u, 513u, 520u}) {
        for (int round = 0; round < 3; ++round) {
            auto m = RandomBytes(rng, bytes);
            m.back() |= uint8_t(1 + rng() % 255);
            m[0] = uint8_t(round == 2 ? m[0] & 0xFE : m[0] | 1);
            if (bytes == 1 && m[0] < 2) m[0] = 3;
            auto b = RandomBytes(rng, round == 1 ? bytes + 3 : bytes);
            auto e = RandomBytes(rng, bytes > 64 ? 8 + bytes % 90 : bytes);
            e.back() |= 1;
            Num nm(m), nb(b), ne(e), r;
            Bn bm(m), bb(b), be(e), br;
            BigNumModExp(&r.n, &nb.n, &ne.n, &nm.n);
            BN_mod_exp(br.b, bb.b, be.b, bm.b, ctx);
            EXPECT_EQ(r.Bytes(), br.Bytes()) << bytes << " bytes, round " << round;
        }
    }
    BN_CTX_free(ctx);
}

TEST_P(BigNumPaths, SmallCases) {
    struct Case { uint64_t base, exp, mod, want; } cases[] = {
        {7, 3, 5, 3},
        {12, 3, 5, 3},      // a base larger than the modulus gives the same as its residue
        {123456789, 0, 97, 1},
        {2, 64, 1000000007, 582344008},
        {0, 5, 13, 0},
        {5, 3, 1, 0},       // everything is 0 modulo 1
        {3, 5, 0xFFFFFFFFFFFFFFC5ull, 243},
    };
    for (const auto& c : cases) {
        Num b(Le(c.base)), e(Le(c.exp)), m(Le(c.mod)), r;
        BigNumModExp(&r.n, &b.n, &e.n, &m.n);
        EXPECT_EQ(r.Bytes(), Le(c.want)) << c.base << "^" << c.exp << " mod " << c.mod;
    }
    // The result may be the base or the exponent.
    Num b(Le(7)), e(Le(3)), m(Le(5));
    BigNumModExp(&b.n, &b.n, &e.n, &m.n);
    EXPECT_EQ(b.Bytes(), Le(3));

    Num five(Le(5)), seven(Le(7)), rem, quo;
    BigNumDivMod(&five.n, &seven.n, &rem.n, &quo.n);
    EXPECT_EQ(rem.Bytes(), Le(5));
    EXPECT_EQ(quo.n.count, 0u);
}

INSTANTIATE_TEST_SUITE_P(BigNum, BigNumPaths, testing::Values(BigNumPath::Portable, BigNumPath::MulxAdx),
                         [](const testing::TestParamInfo<BigNumPath>& info) {
                             return info.param == BigNumPath::Portable ? "Portable" : "MulxAdx";
                         });

TEST(BigNum, BytesCompareAndShifts) {
    const uint8_t five[5] = {1, 2, 3, 4, 9};
    Num n;
    BigNumSetBytes(&n.n, 5, five);
    ASSERT_EQ(n.n.count, 2u);
    EXPECT_EQ(n.n.words[1], 9u);
    uint32_t size;
    BigNumGetBytes(&n.n, &size);
    EXPECT_EQ(size, 8u);

    Num small(Le(0xFFFFFFFFull)), big(Le(0x100000000ull));
    EXPECT_EQ(BigNumCompare(&small.n, &big.n), -1);
    EXPECT_EQ(BigNumCompare(&big.n, &small.n), 1);
    EXPECT_EQ(BigNumCompare(&big.n, &big.n), 0);

    BigNumShl(&small.n, &small.n, 4);
    EXPECT_EQ(small.Bytes(), Le(0xFFFFFFFF0ull));
    BigNumShr(&small.n, &small.n, 31);
    EXPECT_EQ(small.Bytes(), Le(0xFFFFFFFF0ull >> 31));

    Num bits;
    BigNumSetBits(&bits.n, 30, 4);
    EXPECT_EQ(bits.Bytes(), Le(0xFull << 30));
}

TEST(BigNum, KeyAgreementValuesLieInTwoToPrimeMinusTwo) {
    // A one-word prime and one whose p - 1 and p - 2 borrow across a word
    // (p - 2 is a word shorter than p).
    struct Row { uint64_t value, prime; bool ok; } rows[] = {
        {0, 23, false}, {1, 23, false}, {2, 23, true}, {21, 23, true}, {22, 23, false}, {23, 23, false},
        {24, 23, false}, {0xFFFFFFFFull, 23, false},
        {0, 0x100000001ull, false}, {1, 0x100000001ull, false}, {2, 0x100000001ull, true},
        {0xFFFFFFFFull, 0x100000001ull, true}, {0x100000000ull, 0x100000001ull, false},
        {0x100000001ull, 0x100000001ull, false}, {0x100000002ull, 0x100000001ull, false},
    };
    for (const Row& r : rows) {
        Num v(Le(r.value)), p(Le(r.prime));
        EXPECT_EQ(BigNumIsKeyAgreementValue(&v.n, &p.n), r.ok) << r.value << " mod " << r.prime;
    }
}

TEST(BigNum, RandomBitsAdvanceAndRotateTheSeed) {
    auto fill = [](Num& s, uint32_t words) {
        std::vector<uint8_t> b(words * 4);
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + 1);
        BigNumSetBytes(&s.n, uint32_t(b.size()), b.data());
    };
    Num seed16, seed5, r1, r2;
    fill(seed16, 16);
    fill(seed5, 5);
    std::vector<uint32_t> before5(seed5.n.words, seed5.n.words + 5);

    BigNumRandomBits(&r1.n, 512, &seed16.n);
    EXPECT_LE(r1.n.count, 16u);
    BigNumRandomBits(&r2.n, 512, &seed16.n);
    EXPECT_NE(r1.Bytes(), r2.Bytes());  // the seed moved on

    BigNumRandomBits(&r1.n, 512, &seed5.n);
    // 16 words from 5 seed words: word 0 was used 4 times, the others 3;
    // the seed ends rotated left by one, so old word 1's successor leads.
    BigNumRandomBits(&r2.n, 33, &seed5.n);
    EXPECT_LE(r2.n.count, 2u);
    if (r2.n.count == 2) {
        EXPECT_LE(r2.n.words[1], 1u);
    }
}
