/*
 * Checks vertex format conversion against a slow reference that reads a vertex into separate
 * fields, transforms them and writes them back in the target format. Random vertices and matrix
 * palettes go through both the engine and the reference, and the output buffers are compared byte
 * for byte, including guard bytes around the written range. The table of fast paths is compared
 * with the generic walk in the same way. Smaller tests pin down sizes, Direct3D 8 codes, packing,
 * plane projection and texture coordinate transforms with fixed numbers. Generators use fixed
 * seeds, so a run repeats the same sequence.
 */
#include "Engine/Gr/GrFvf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Dx/DxFvf.h"
#include "Tests/Engine/Gr/GrTestUtil.h"

namespace {

// ---------------------------------------------------------------- reference
// A vertex taken apart field by field, written without the engine's tables.
struct RefVertex {
    // The zero defaults matter: a field missing from the format stays zero after RefRead, and
    // RefConvert relies on that for what the source lacks.
    float pos[3] = {};
    uint32_t index = 0;
    float normal[3] = {}, tangent[3] = {}, binormal[3] = {};
    uint32_t color = 0;
    uint32_t frame[3] = {};
    float tex[8][2] = {};
};

// Bit 0x80 and everything above the low 16 bits add nothing. Example: 0x0337 is 12 + 4 + 12 + 12 +
// 12 for the low bits plus two texture sets of 8, so 68 bytes.
uint32_t RefSize(Fvf f) {
    uint32_t n = 0;
    if (f & 0x01) n += 12;
    if (f & 0x02) n += 4;
    if (f & 0x04) n += 12;
    if (f & 0x08) n += 4;
    if (f & 0x10) n += 12;
    if (f & 0x20) n += 12;
    if (f & 0x40) n += 12;
    for (int k = 0; k < 8; ++k)
        if (f & (0x100u << k)) n += 8;
    return n;
}

// Fields lie packed in the order of their bits, lowest first, so the order of these calls is the
// memory layout. It must stay the same as in RefWrite and add up to RefSize. memcpy avoids any
// demand on the alignment of p.
RefVertex RefRead(const uint8_t* p, Fvf f) {
    RefVertex v;
    auto take = [&](void* dst, size_t n) {
        std::memcpy(dst, p, n);
        p += n;
    };
    if (f & 0x01) take(v.pos, 12);
    if (f & 0x02) take(&v.index, 4);
    if (f & 0x04) take(v.normal, 12);
    if (f & 0x08) take(&v.color, 4);
    if (f & 0x10) take(v.tangent, 12);
    if (f & 0x20) take(v.binormal, 12);
    if (f & 0x40) take(v.frame, 12);
    for (int k = 0; k < 8; ++k)
        if (f & (0x100u << k)) take(v.tex[k], 8);
    return v;
}

void RefWrite(uint8_t* p, Fvf f, const RefVertex& v) {
    auto put = [&](const void* src, size_t n) {
        std::memcpy(p, src, n);
        p += n;
    };
    if (f & 0x01) put(v.pos, 12);
    if (f & 0x02) put(&v.index, 4);
    if (f & 0x04) put(v.normal, 12);
    if (f & 0x08) put(&v.color, 4);
    if (f & 0x10) put(v.tangent, 12);
    if (f & 0x20) put(v.binormal, 12);
    if (f & 0x40) put(v.frame, 12);
    for (int k = 0; k < 8; ++k)
        if (f & (0x100u << k)) put(v.tex[k], 8);
}

// (v * 0.49999952 + 1.5) in single precision, then its 1/256 step above 1.
uint32_t RefPackByte(float v) {
    // Expects v in [-1, 1]; well below -1 the floor turns negative and no longer fits the unsigned
    // result. The scale just under 0.5 keeps 1 from reaching 256: 1 gives 255, 0 gives 128 and -1
    // gives 0. The sum is stored as float first, because that rounding is part of the expected
    // result.
    const float f = v * 0.4999995231628418f + 1.5f;
    return uint32_t(std::floor((double(f) - 1.0) * 256.0));
}
// The first component lands in bits 16 to 23 and the top byte stays zero: (1, 0, -1) packs to
// 0x00FF8000.
uint32_t RefPack(const float v[3]) { return (RefPackByte(v[0]) << 16) | (RefPackByte(v[1]) << 8) | RefPackByte(v[2]); }

void RefPoint(const GrTransMatrix& m, float p[3], bool translate) {
    // The result is collected separately because every row reads all three old components of p.
    float r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = m.m[i][0] * p[0] + m.m[i][1] * p[1] + m.m[i][2] * p[2];
        // Positions take the translation column; normals, tangents and binormals are directions
        // and skip it.
        if (translate) r[i] = r[i] + m.m[i][3];
    }
    std::memcpy(p, r, 12);
}

void RefConvert(uint8_t* dst, Fvf df, const uint8_t* src, Fvf sf, uint32_t count, const GrTransMatrix* pal,
                bool transform) {
    // Dropping the matrix index forces the transform even when the caller did not ask for it,
    // since the target could no longer say which matrix a vertex belongs to.
    const bool e = transform || ((sf & 2) && !(df & 2));
    for (uint32_t i = 0; i < count; ++i) {
        const RefVertex s = RefRead(src + i * RefSize(sf), sf);
        RefVertex o;  // zeros for what the source lacks
        // x takes the transformed fields, while s keeps the source for what is copied unchanged:
        // index, colour, packed frame and texture sets.
        RefVertex x = s;
        if (e) {
            // The low byte picks the matrix, so 256 entries cover every index; without an index,
            // entry 0 serves all vertices. The palette is not read when e is false, so it may be
            // null then.
            const GrTransMatrix& m = pal[(sf & 2) ? (s.index & 0xFF) : 0];
            RefPoint(m, x.pos, true);
            RefPoint(m, x.normal, false);
            RefPoint(m, x.tangent, false);
            RefPoint(m, x.binormal, false);
        }
        if (sf & 0x01) std::memcpy(o.pos, x.pos, 12);
        if (sf & 0x02) o.index = s.index;
        if (sf & 0x04) std::memcpy(o.normal, x.normal, 12);
        if (sf & 0x08) o.color = s.color;
        if (sf & 0x10) std::memcpy(o.tangent, x.tangent, 12);
        if (sf & 0x20) std::memcpy(o.binormal, x.binormal, 12);
        // A packed frame in the source is copied as it is, even under a transform. Otherwise it is
        // built from the transformed vectors, but just when normal, tangent and binormal (0x04,
        // 0x10, 0x20) are all present; if one is missing, the three words stay zero.
        if (sf & 0x40) {
            std::memcpy(o.frame, s.frame, 12);
        } else if ((sf & 0x34) == 0x34) {
            o.frame[0] = RefPack(x.normal);
            o.frame[1] = RefPack(x.tangent);
            o.frame[2] = RefPack(x.binormal);
        }
        for (int k = 0; k < 8; ++k)
            if (sf & (0x100u << k)) std::memcpy(o.tex[k], s.tex[k], 8);
        // Fields the target lacks are dropped here, as RefWrite stores just those named in df.
        RefWrite(dst + i * RefSize(df), df, o);
    }
}

// Source vertices with unit-range floats and matrix-index words whose upper
// bytes are set (the conversions read only the low byte).
std::vector<uint8_t> RandomVertices(std::mt19937& rng, Fvf f, uint32_t count) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<uint8_t> out(size_t(RefSize(f)) * count);
    for (uint32_t i = 0; i < count; ++i) {
        RefVertex v;
        for (int j = 0; j < 3; ++j) v.pos[j] = u(rng) * 100.0f;
        // Normal, tangent and binormal of unit length, as packing expects.
        for (float* a : {v.normal, v.tangent, v.binormal}) {
            const Vec3 d = grtest::RandomUnit(rng);
            a[0] = d.x, a[1] = d.y, a[2] = d.z;
        }
        v.index = (rng() & 0xFFFFFF00u) | (rng() & 0xFF);
        v.color = rng();
        // The top byte is clear, as in the words RefPack produces.
        for (auto& w : v.frame) w = rng() & 0xFFFFFF;
        for (auto& t : v.tex) t[0] = u(rng), t[1] = u(rng);
        RefWrite(out.data() + i * RefSize(f), f, v);
    }
    return out;
}

// Rigid palettes keep packed vectors within [-1, 1]; the other kinds test
// that fast paths and the generic walk agree bit for bit whatever they hold.
std::vector<GrTransMatrix> RandomPalette(std::mt19937& rng, bool rigid = false) {
    // One matrix for each value of an index's low byte, so no index can run past the palette.
    std::vector<GrTransMatrix> p(256);
    for (auto& m : p)
        m = grtest::RandomMatrix(rng, rigid ? grtest::Kind(rng() % 2) : grtest::Kind(rng() % grtest::KindCount));
    return p;
}

// Every format the tables allow: any of bits 0-6 (the matrix index only after
// a position) with 0, 1, 2, 3 or 8 texture sets.
std::vector<Fvf> AllFormats() {
    // Of the 128 low patterns, 32 have the index without a position and are skipped. The remaining
    // 96 with five texture counts give 480 formats.
    std::vector<Fvf> f;
    for (uint32_t low = 0; low < 0x80; ++low) {
        if ((low & 2) && !(low & 1)) continue;
        // Texture sets fill bits from 8 upwards: t = 3 gives 0x0700 and t = 8 gives 0xFF00.
        for (uint32_t t : {0u, 1u, 2u, 3u, 8u}) f.push_back(low | (((1u << t) - 1) << 8));
    }
    return f;
}

TEST(GrFvf, SizesAndLayout) {
    struct Case {
        Fvf f;
        uint32_t size;
    } cases[] = {{0x0105, 32}, {0x0080, 0}, {0xFF00, 64}, {0x0002, 4}, {0x0337, 68}, {0x0F41, 56},
                 {0xFFFF0001, 12}, {0x7F, 68}};
    for (const auto& c : cases) EXPECT_EQ(GrFvfGetSize(c.f), c.size) << std::hex << c.f;
    // Covers all 65536 low words, including combinations AllFormats leaves out, such as an index
    // without a position.
    for (uint32_t f = 0; f < 0x10000; ++f) ASSERT_EQ(GrFvfGetSize(f), RefSize(f)) << f;
    Fvf f;
    uint32_t size;
    // 0x0307 is position, index, normal and two texture sets: 12 + 4 + 12 + 16 = 44.
    GrFvfCompose(true, 2, 3, &f, &size);
    EXPECT_EQ(f, 0x0307u);
    EXPECT_EQ(size, 44u);
    GrFvfCompose(false, 0, 1, &f, &size);
    EXPECT_EQ(f, 0x0001u);
    EXPECT_EQ(size, 12u);
}

TEST(GrFvf, Direct3D8CodesAgreeWithSizes) {
    // In Direct3D terms 0x1206 is a position with one blend value, read as four byte indices, and
    // two texture sets. 0x0152 below is position, normal, diffuse colour and one texture set.
    EXPECT_EQ(DxFvfFromFvf(0x0303), 0x1206u);
    EXPECT_EQ(DxFvfGetSize(0x1206), 32u);
    EXPECT_EQ(DxFvfFromFvf(0x010D), 0x0152u);
    EXPECT_EQ(DxFvfFromFvf(0x0001), 0x0002u);
    for (Fvf f : AllFormats()) {
        // Formats with tangent, binormal or packed frame have no Direct3D code here; the first
        // death test below shows that 0x0011 is refused.
        if (f & 0x70) continue;
        EXPECT_EQ(DxFvfGetSize(DxFvfFromFvf(f)), GrFvfGetSize(f)) << std::hex << f;
    }
    EXPECT_DEATH(DxFvfFromFvf(0x0011), "");
    // The mapping is stricter than GrFvfGetSize, which simply ignores bit 0x80 and the upper half.
    EXPECT_DEATH(DxFvfFromFvf(0x0081), "");
    EXPECT_DEATH(DxFvfFromFvf(0x10001), "");
    EXPECT_DEATH(DxFvfGetSize(0x0004), "");
}

TEST(GrFvf, PackingExamples) {
    EXPECT_EQ(GrFvfPackUnit({1, 0, -1}), 0x00FF8000u);
    EXPECT_EQ(GrFvfPackUnit({0, 0, 0}), 0x00808080u);
    EXPECT_EQ(GrFvfPackUnit({-1, -1, -1}), 0u);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 10000; ++i) {
        const float v[3] = {u(rng), u(rng), u(rng)};
        ASSERT_EQ(GrFvfPackUnit({v[0], v[1], v[2]}), RefPack(v));
    }
}

TEST(GrFvf, EveryPairOfFormatsMatchesTheFieldByFieldReference) {
    std::mt19937 rng(1);
    const auto palette = RandomPalette(rng, true);
    const auto formats = AllFormats();
    constexpr uint32_t kCount = 3;
    std::vector<uint8_t> got, want;
    uint32_t pairs = 0;
    for (Fvf sf : formats) {
        const auto src = RandomVertices(rng, sf, kCount);
        for (Fvf df : formats) {
            for (bool transform : {false, true}) {
                // The same rule as in RefConvert. A transformed vertex may not keep its matrix
                // index, so such pairs are skipped here and covered by a death test in
                // ConversionEdgeCases.
                const bool e = transform || ((sf & 2) && !(df & 2));
                if (e && (df & 2)) continue;  // refused by contract
                // Room for one untouched vertex, the converted ones and 8 tail bytes. Both buffers
                // start with the same filler, so a stray write shows up as a difference.
                const size_t bytes = size_t(RefSize(df)) * (kCount + 1);
                got.assign(bytes + 8, 0xCD);
                want.assign(bytes + 8, 0xCD);
                // Written from vertex 1 on: vertex 0 and the tail stay untouched.
                ConvertFvf(got.data(), 1, df, src.data(), sf, kCount, palette.data(), transform);
                // The reference takes no start vertex, so its pointer is moved on by one target
                // vertex instead.
                RefConvert(want.data() + RefSize(df), df, src.data(), sf, kCount, palette.data(), transform);
                ASSERT_EQ(got, want) << std::hex << "from " << sf << " to " << df << " transform " << transform;
                ++pairs;
            }
        }
    }
    // Guards against a skip condition that quietly empties the loop. As written, 480 x 480 pairs
    // run without the transform and 480 x 320 with it, 384000 in all.
    EXPECT_GT(pairs, 100000u);
}

TEST(GrFvf, FastPathsAreTheFortyFourKeysAndMatchTheGenericWalk) {
    EXPECT_EQ(FvfFastPathCount(), 44u);
    struct Ctx {
        std::vector<FvfConvKey> keys;
    } ctx;
    // The keys travel through the untyped context pointer because the lambda captures nothing.
    FvfFastPathForEach([](const FvfConvKey& k, void* c) { static_cast<Ctx*>(c)->keys.push_back(k); }, &ctx);
    ASSERT_EQ(ctx.keys.size(), 44u);
    std::mt19937 rng(2);
    const auto palette = RandomPalette(rng);
    for (const auto& k : ctx.keys) {
        EXPECT_EQ(FvfFastPathFind(k)->entry.key.target, k.target);
        for (uint32_t count : {0u, 1u, 17u}) {
            const auto src = RandomVertices(rng, k.source, count);
            // slow is copied from the already filled fast, so both start with equal filler and the
            // 4 tail bytes catch an overrun. With a count of 0 those bytes are the whole buffer.
            std::vector<uint8_t> fast(GrFvfGetSize(k.target) * count + 4, 0xAB), slow = fast;
            ConvertFvf(fast.data(), 0, k.target, src.data(), k.source, count, palette.data(), k.transform != 0);
            ConvertFvfGeneric(slow.data(), 0, k.target, src.data(), k.source, count, palette.data(), k.transform != 0);
            ASSERT_EQ(fast, slow) << std::hex << k.target << " <- " << k.source << " E " << k.transform;
        }
    }
    // A key without a fast path yields null instead of a near match.
    EXPECT_EQ(FvfFastPathFind({0x0105, 0x0107, 0}), nullptr);
    // Worked out: 0x0105 ^ 0x020E = 0x030B, ^ 0x0010 = 0x031B, ^ 1 = 0x031A.
    EXPECT_EQ(FvfConvKeyHash({0x0105, 0x0107, 1}), 0x0105u ^ (0x0107u << 1) ^ (0x0105u >> 4) ^ 1u);
}

TEST(GrFvf, ConversionEdgeCases) {
    std::mt19937 rng(4);
    auto palette = RandomPalette(rng);
    // Equal formats with the transform flag are transformed, not copied.
    const auto src = RandomVertices(rng, 0x0105, 2);
    std::vector<uint8_t> out(64);
    ConvertFvf(out.data(), 0, 0x0105, src.data(), 0x0105, 2, palette.data(), true);
    EXPECT_NE(0, std::memcmp(out.data(), src.data(), 12));
    // Format 0x0105 is position, normal and one texture set, which puts the texture coordinates at
    // byte 24.
    EXPECT_EQ(0, std::memcmp(out.data() + 24, src.data() + 24, 8));  // texture set copied
    // A source with matrix indices into a target without: skinned even with transform false.
    auto skin = RandomVertices(rng, 0x0007, 2);
    const uint32_t idx = 0xABCDEFFFu;  // low byte 255
    // The index word follows the 12-byte position. Reading more than its low byte would run far
    // beyond the palette.
    std::memcpy(skin.data() + 12, &idx, 4);
    std::vector<uint8_t> a(48), b(48);
    ConvertFvf(a.data(), 0, 0x0005, skin.data(), 0x0007, 2, palette.data(), false);
    // The reference is told to transform and the engine is not; equal results show that the
    // missing target index alone triggers it.
    RefConvert(b.data(), 0x0005, skin.data(), 0x0007, 2, palette.data(), true);
    EXPECT_EQ(a, b);
    float x;
    std::memcpy(&x, a.data(), 4);
    float p[3];
    std::memcpy(p, skin.data(), 12);
    // Checks the first x once more directly against entry 255, so that an index error shared by
    // both conversions would still show.
    RefPoint(palette[255], p, true);
    EXPECT_EQ(x, p[0]);
    // A count of 0 writes nothing, fast path, generic walk and copy alike.
    std::vector<uint8_t> canary(64, 0x5A);
    ConvertFvf(canary.data(), 0, 0x0105, src.data(), 0x0101, 0, nullptr, false);
    ConvertFvf(canary.data(), 0, 0x0141, src.data(), 0x0105, 0, nullptr, false);
    ConvertFvf(canary.data(), 0, 0x0105, src.data(), 0x0105, 0, nullptr, false);
    EXPECT_EQ(canary, std::vector<uint8_t>(64, 0x5A));
    // 0x0105 -> 0x0141 has no tangent or binormal to pack: three zero words.
    std::vector<uint8_t> f(40, 0xFF);
    // The packed frame sits at bytes 12 to 23, behind the position. The buffer starts as 0xFF, so
    // the zeros must have been written.
    ConvertFvf(f.data(), 0, 0x0141, src.data(), 0x0105, 1, nullptr, false);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 12, f.begin() + 24), std::vector<uint8_t>(12, 0));
    // Transforming into a target that keeps the matrix index is refused.
    EXPECT_DEATH(ConvertFvf(f.data(), 0, 0x0007, src.data(), 0x0005, 1, palette.data(), true), "");
}

TEST(GrFvf, ProjectPositionsUsesTheWholeIndexWord) {
    // The output is the plane equation at the vertex, with the index choosing the plane. For (3,
    // 4, 5): plane 0 gives 3, plane 1 gives 4 + 1 = 5 and plane 2 gives 2 * 5 + 0.5 = 10.5.
    const Plane planes[3] = {{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 2, 0.5f}};
    struct V {
        float p[3];
        uint32_t index;
    } v[3] = {{{3, 4, 5}, 0}, {{3, 4, 5}, 1}, {{3, 4, 5}, 2}};
    float out[3];
    DdiFvfProjectPositions(out, v, 0x0003, 3, planes);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], 10.5f);
    // The same memory is read with the last word as a colour; both formats have 16-byte vertices.
    DdiFvfProjectPositions(out, v, 0x0001 | 0x0008, 1, planes);  // no index: plane 0
    EXPECT_EQ(out[0], 3.0f);
}

TEST(GrFvf, TextureCoordinateTransformByKind) {
    struct V {
        float p[3];
        float t0[2], t1[2];
    };
    const Fvf f = 0x0301;
    auto make = [] {
        std::vector<V> v(2);
        v[0] = {{1, 2, 3}, {0.25f, 0.5f}, {1, 2}};
        // The NaN shows whether values are left alone; the comparison below uses memcmp because a
        // NaN never compares equal to itself.
        v[1] = {{4, 5, 6}, {NAN, -0.75f}, {3, 4}};
        return v;
    };
    GrTransMatrix m;
    GrMatrixIdentity(&m);
    auto v = make();
    const auto orig = v;
    GrFvfTransformTexCoords(v.data(), 0, f, 0, 2, m);  // zero translation: untouched, bit for bit
    EXPECT_EQ(0, std::memcmp(v.data(), orig.data(), sizeof(V) * 2));
    m.m[0][3] = 1;
    m.m[1][3] = 2;
    // Starts at vertex 1 and touches texture set 1 of one vertex: (3, 4) moves by (1, 2) to (4,
    // 6), while vertex 0 keeps its values.
    GrFvfTransformTexCoords(v.data(), 1, f, 1, 1, m);
    EXPECT_EQ(v[1].t1[0], 4.0f);
    EXPECT_EQ(v[1].t1[1], 6.0f);
    EXPECT_EQ(v[0].t1[0], 1.0f);
    m.m[0][0] = 2;
    m.m[1][1] = 3;
    m.m[0][1] = 100;  // ignored by the scale-only form
    // The flags select the form, not the matrix contents. Here just the diagonal and the
    // translation count: 0.25 * 2 + 1 = 1.5 and 0.5 * 3 + 2 = 3.5.
    m.flags = GR_MATRIX_SCALED;
    v = make();
    GrFvfTransformTexCoords(v.data(), 0, f, 0, 1, m);
    EXPECT_EQ(v[0].t0[0], 0.25f * 2 + 1);
    EXPECT_EQ(v[0].t0[1], 0.5f * 3 + 2);
    // With this flag the off-diagonal 100 takes part: 0.5 + 50 + 1 = 51.5.
    m.flags = GR_MATRIX_ROTATED;
    v = make();
    GrFvfTransformTexCoords(v.data(), 0, f, 0, 1, m);
    EXPECT_EQ(v[0].t0[0], 0.25f * 2 + 0.5f * 100 + 1);
    // Format 0x0301 holds texture sets 0 and 1, so asking for set 2 is refused.
    EXPECT_DEATH(GrFvfTransformTexCoords(v.data(), 0, f, 2, 1, m), "");
}

}  // namespace
