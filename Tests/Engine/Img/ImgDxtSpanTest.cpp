// The DXT span converters, the blending converters and the block-to-block
// converters: every registered key run over a sample picture, and the rules
// of each family on small blocks.
#include "Engine/Img/ImgBlend.h"
#include "Engine/Img/ImgConverter.h"
#include "Engine/Img/ImgDxt.h"
#include "Engine/Img/ImgPal.h"
#include "ImgDxtTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

constexpr uint8_t kGuard = 0xCD;

bool IsBlock(ImgFormat f) {
    return ImgFmtGetFlags(f) & IMG_FMT_FLAG_BLOCKS;
}
uint32_t RowBytes(ImgFormat f, uint32_t w) {
    return IsBlock(f) ? (w + 3) / 4 * (ImgFmtGetBitsPerPixel(f) * 2) : w * ImgFmtGetBitsPerPixel(f) / 8;
}
uint32_t Rows(ImgFormat f, uint32_t h) {
    return IsBlock(f) ? (h + 3) / 4 : h;
}

// A level with guard bytes after every row and after the last row.
struct Level {
    ImgFormat format;
    ImgSize size;
    int32_t pitch;
    std::vector<uint8_t> bytes;

    Level(ImgFormat f, ImgSize s)
        : format(f), size(s), pitch(int32_t(RowBytes(f, s.width) + 8)), bytes(size_t(pitch) * (Rows(f, s.height) + 1), kGuard) {}
    uint8_t* data() { return bytes.data(); }
    // True when no byte outside the area changed from the guard value.
    bool GuardsIntact() const {
        const uint32_t row = RowBytes(format, size.width), rows = Rows(format, size.height);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const size_t y = i / size_t(pitch), x = i % size_t(pitch);
            if ((y >= rows || x >= row) && bytes[i] != kGuard)
                return false;
        }
        return true;
    }
};

// A palette of 216 opaque colours (a 6 x 6 x 6 cube) and 40 transparent ones.
struct Palette {
    uint32_t colours[256];
    ImgPaletteIndex* index;
    Palette() {
        for (uint32_t i = 0; i < 256; ++i)
            colours[i] = i < 216 ? 0xFF000000u | (i / 36 * 51) << 16 | (i / 6 % 6 * 51) << 8 | (i % 6 * 51) : i;
        index = ImgPalBuildLookup(colours);
    }
    ~Palette() { ImgPalFreeLookup(index); }
};

void Convert(const ImgConverter* c, Level& target, const Palette& pal, const Level& source) {
    c->ImgSpanConvert(target.data(), pal.colours, pal.index, target.pitch, source.bytes.data(), pal.colours,
                      source.pitch, &target.size);
}

// Converts "ARGB 8888" pixels into a level of `format` (directly or through
// "ARGB 8888"); the converters of that path are under test elsewhere.
Level Make(ImgFormat format, const std::vector<uint32_t>& argb, ImgSize size, const Palette& pal) {
    Level src(IMG_FMT_ARGB8888, size);
    for (uint32_t y = 0; y < size.height; ++y)
        std::memcpy(src.data() + y * src.pitch, &argb[y * size.width], size.width * 4);
    Level out(format, size);
    const ImgConverter* c = ImgConverterFind(format, IMG_FMT_ARGB8888, 0);
    if (!c) {  // only "R 32F": take its float form of the luminance
        for (uint32_t y = 0; y < size.height; ++y)
            for (uint32_t x = 0; x < size.width; ++x) {
                const float v = float(ImgBltLuminance(argb[y * size.width + x])) / 255.0f;
                std::memcpy(out.data() + y * out.pitch + 4 * x, &v, 4);
            }
        return out;
    }
    Convert(c, out, pal, src);
    return out;
}

std::vector<uint32_t> ToArgb(const Level& level, const Palette& pal) {
    Level out(IMG_FMT_ARGB8888, level.size);
    const ImgConverter* c = ImgConverterFind(IMG_FMT_ARGB8888, level.format, 0);
    EXPECT_NE(c, nullptr);
    if (c)
        Convert(c, out, pal, level);
    std::vector<uint32_t> px(level.size.width * level.size.height);
    for (uint32_t y = 0; y < level.size.height; ++y)
        std::memcpy(&px[y * level.size.width], out.data() + y * out.pitch, level.size.width * 4);
    return px;
}

// Mean difference per channel of two pictures, colour weighted by alpha.
double MeanDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int aa = int(a[i] >> 24), ba = int(b[i] >> 24);
        sum += std::abs(aa - ba);
        for (int sh = 0; sh < 24; sh += 8)
            sum += std::abs(int((a[i] >> sh) & 0xFF) * aa - int((b[i] >> sh) & 0xFF) * ba) / 255.0;
    }
    return sum / (4.0 * double(a.size()));
}

using Key = std::tuple<uint32_t, uint32_t, uint32_t>;

std::vector<Key> RegisteredKeys() {
    std::vector<Key> keys;
    ImgConverterForEach(
        [](const ImgConverter& c, void* ctx) {
            static_cast<std::vector<Key>*>(ctx)->push_back({c.Key().target, c.Key().source, c.Key().flags});
        },
        &keys);
    return keys;
}


// The sample: a 13 x 10 piece of the photograph with an alpha ramp, so that
// every block format meets partial blocks, and a second piece as target.
std::vector<uint32_t> Sample(uint32_t x0, uint32_t y0, ImgSize size) {
    const std::vector<uint32_t> pic = dxttest::Picture("rosea");
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < size.height; ++y)
        for (uint32_t x = 0; x < size.width; ++x)
            px.push_back(pic[(y0 + y) * dxttest::kSide + x0 + x]);
    return px;
}

// Every key the registry lists converts a sample without writing outside the
// area, and agrees with the same conversion made in two stages through
// "ARGB 8888" (where both stages exist) up to what re-encoding costs.
TEST(ImgDxtSpan, EveryRegisteredKeyConvertsASample) {
    const std::vector<Key> keys = RegisteredKeys();
    EXPECT_EQ(keys.size(), 154u);
    const ImgSize size{13, 10};
    const std::vector<uint32_t> a = Sample(20, 30, size), b = Sample(3, 50, size);
    const Palette pal;
    std::set<Key> seen;
    uint32_t compared = 0;
    for (const Key& k : keys) {
        const auto [t, s, f] = k;
        EXPECT_TRUE(seen.insert(k).second) << "registered twice";
        const ImgConverter* c = ImgConverterFind(t, s, f);
        ASSERT_NE(c, nullptr);
        const Level source = Make(s, a, size, pal);
        Level out = Make(t, b, size, pal);
        Level ref = out;
        Convert(c, out, pal, source);
        EXPECT_TRUE(out.GuardsIntact()) << t << " from " << s << " flags " << f;
        const ImgConverter* first = ImgConverterFind(IMG_FMT_ARGB8888, s, 0);
        const ImgConverter* second = ImgConverterFind(t, IMG_FMT_ARGB8888, f);
        // "XRGB 8888" blended onto itself weights by the carried top byte,
        // which the two-stage path replaces by 255.
        if (t == IMG_FMT_R32F || !first || !second || (t == s && f == 0) || (t == IMG_FMT_XRGB8888 && f == 1))
            continue;
        Level mid(IMG_FMT_ARGB8888, size);
        Convert(first, mid, pal, source);
        Convert(second, ref, pal, mid);
        const double d = MeanDiff(ToArgb(out, pal), ToArgb(ref, pal));
        EXPECT_LE(d, 3.0) << t << " from " << s << " flags " << f;
        ++compared;
    }
    EXPECT_GT(compared, 100u);
}


// Random blocks of every kind, with the uniform and three-colour cases
// over-represented.
std::vector<uint8_t> RandomBlocks(ImgFormat f, uint32_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    const uint32_t bb = ImgFmtGetBitsPerPixel(f) * 2;
    std::vector<uint8_t> out(count * bb);
    for (uint8_t& b : out)
        b = uint8_t(rng());
    for (uint32_t i = 0; i < count; i += 3) {
        uint8_t* b = &out[i * bb];
        if (bb == 16 && i % 2)
            b[0] = 0, b[1] = uint8_t(rng());
        uint8_t* c = b + bb - 8;
        if (i % 4 == 0)  // three-colour mode
            std::swap(c[0], c[2]), std::swap(c[1], c[3]), c[3] |= 0x80, c[1] &= 0x7F;
    }
    return out;
}

// Each direct decoder gives exactly what decoding into "ARGB 8888" and
// narrowing gives.
TEST(ImgDxtSpan, DirectDecodersEqualTwoStages) {
    const Key keys[] = {{IMG_FMT_RGB565, IMG_FMT_DXT1, 0},   {IMG_FMT_ARGB1555, IMG_FMT_DXT1, 0},
                        {IMG_FMT_L8, IMG_FMT_DXT1, 0},       {IMG_FMT_A8, IMG_FMT_DXT1, 0},
                        {IMG_FMT_ARGB4444, IMG_FMT_DXT2, 0}, {IMG_FMT_ARGB4444, IMG_FMT_DXT3, 0},
                        {IMG_FMT_ARGB4444, IMG_FMT_DXT4, 0}, {IMG_FMT_ARGB4444, IMG_FMT_DXT5, 0},
                        {IMG_FMT_ARGB4444, IMG_FMT_DXTA, 0}, {IMG_FMT_RGB565, IMG_FMT_DXTL, 0}};
    const Palette pal;
    const ImgSize size{32, 16};
    for (const auto& [t, s, f] : keys) {
        Level source(s, size);
        const std::vector<uint8_t> blocks = RandomBlocks(s, 32, t * 31 + s);
        for (uint32_t r = 0; r < 4; ++r)
            std::memcpy(source.data() + r * source.pitch, &blocks[r * blocks.size() / 4], blocks.size() / 4);
        Level direct(t, size), mid(IMG_FMT_ARGB8888, size), twoStage(t, size);
        Convert(ImgConverterFind(t, s, 0), direct, pal, source);
        Convert(ImgConverterFind(IMG_FMT_ARGB8888, s, 0), mid, pal, source);
        Convert(ImgConverterFind(t, IMG_FMT_ARGB8888, 0), twoStage, pal, mid);
        EXPECT_EQ(direct.bytes, twoStage.bytes) << t << " from " << s;
    }
}

// Decodes one block of `format` with the span converter.
std::vector<uint32_t> SpanDecode(ImgFormat format, const std::vector<uint8_t>& block) {
    const Palette pal;
    Level source(format, ImgSize{4, 4});
    std::memcpy(source.data(), block.data(), block.size());
    return ToArgb(source, pal);
}

std::vector<uint8_t> Bytes64(uint64_t a, uint64_t b = 0, bool two = false) {
    std::vector<uint8_t> out(two ? 16 : 8);
    std::memcpy(out.data(), &a, 8);
    if (two)
        std::memcpy(out.data() + 8, &b, 8);
    return out;
}

TEST(ImgDxtSpan, DecodingRules) {
    // c0 = c1: three-colour mode; index 2 opaque c0, index 3 c0 with alpha 0.
    const uint64_t red = 0xF800F800ull | uint64_t(0xE4) << 32;
    std::vector<uint32_t> px = SpanDecode(IMG_FMT_DXT1, Bytes64(red));
    EXPECT_EQ(px[2], 0xFFFF0000u);
    EXPECT_EQ(px[3], 0x00FF0000u);
    // "DXTA" is white; eight-value and six-value alpha palettes.
    const uint64_t ramp = uint64_t(0xFAC688) << 16;  // indices 0..7 in pixels 0..7
    px = SpanDecode(IMG_FMT_DXTA, Bytes64(0x00FF | ramp));
    const uint32_t eight[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(px[i], eight[i] << 24 | 0xFFFFFF) << i;
    px = SpanDecode(IMG_FMT_DXTA, Bytes64(0xFF00 | ramp));
    const uint32_t six[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(px[i] >> 24, six[i]) << i;
    // "DXT2": a stored red of 66 (565 red 8) under alpha 8 (136) is divided back.
    const uint64_t colour = (uint64_t(0x4000) | uint64_t(0x4000) << 16);
    px = SpanDecode(IMG_FMT_DXT2, Bytes64(0x8888888888888888ull, colour, true));
    EXPECT_EQ((px[0] >> 16) & 0xFF, (66u * 255 + 68) / 136);
    px = SpanDecode(IMG_FMT_DXT2, Bytes64(0, colour, true));
    EXPECT_EQ(px[0], 0x00420000u);  // alpha 0: the colour as decoded
    // "DXTL": scale 255 reproduces the colour, 0 gives opaque black.
    const uint64_t white = 0xFFFFFFFFull;
    px = SpanDecode(IMG_FMT_DXTL, Bytes64(0xFFFF, white, true));
    EXPECT_EQ(px[0], 0xFFFFFFFFu);
    px = SpanDecode(IMG_FMT_DXTL, Bytes64(0, white, true));
    EXPECT_EQ(px[0], 0xFF000000u);
    // "DXTN": red from the alpha half, green and blue from the colour half.
    px = SpanDecode(IMG_FMT_DXTN, Bytes64(0x4040, white, true));
    EXPECT_EQ(px[0], 0xFF40FFFFu);
}

// Encodes one level with the converter of (format from "ARGB 8888", flags).
Level SpanEncode(ImgFormat format, uint32_t flags, const std::vector<uint32_t>& argb, ImgSize size,
                 const Level* start = nullptr) {
    const Palette pal;
    Level source(IMG_FMT_ARGB8888, size);
    for (uint32_t y = 0; y < size.height; ++y)
        std::memcpy(source.data() + y * source.pitch, &argb[y * size.width], size.width * 4);
    Level out = start ? *start : Level(format, size);
    Convert(ImgConverterFind(format, IMG_FMT_ARGB8888, flags), out, pal, source);
    EXPECT_TRUE(out.GuardsIntact());
    return out;
}

std::vector<uint8_t> EncodeBlock(ImgFormat format, uint32_t px[16]) {
    const ImgDxtTypeKind tk = ImgDxtGetTypeKind(format);
    uint32_t words[4], n = 0;
    ImgDxtEncodeBlock(words, &n, px, tk.type, tk.kind);
    std::vector<uint8_t> out(n * 4);
    std::memcpy(out.data(), words, n * 4);
    return out;
}
std::vector<uint8_t> BlockAt(const Level& l, uint32_t bx, uint32_t by) {
    const uint32_t bb = ImgFmtGetBitsPerPixel(l.format) * 2;
    const uint8_t* p = l.bytes.data() + by * l.pitch + bx * bb;
    return std::vector<uint8_t>(p, p + bb);
}

TEST(ImgDxtSpan, EncodingGathersPartialBlocksByRepeating) {
    // 6 x 5: in block (1, 0) columns 2 and 3 repeat column 1 of the row; in
    // the second block row, rows 1 to 3 repeat the last pixel of row 0.
    const ImgSize size{6, 5};
    const std::vector<uint32_t> pic = Sample(8, 8, size);
    const Level level = SpanEncode(IMG_FMT_DXT5, 0, pic, size);
    uint32_t px[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t r = uint32_t(i) / 4, c = uint32_t(i) % 4;
        px[i] = pic[r * 6 + 4 + (c < 2 ? c : 1)];
    }
    EXPECT_EQ(BlockAt(level, 1, 0), EncodeBlock(IMG_FMT_DXT5, px));
    for (int i = 0; i < 16; ++i)
        px[i] = i < 4 ? pic[4 * 6 + 4 + (i < 2 ? i : 1)] : pic[4 * 6 + 5];
    EXPECT_EQ(BlockAt(level, 1, 1), EncodeBlock(IMG_FMT_DXT5, px));
    // 1 x 1: all 16 pixels are the one pixel.
    const Level one = SpanEncode(IMG_FMT_DXT1, 0, {0xFF336699}, ImgSize{1, 1});
    for (uint32_t& p : px)
        p = 0xFF336699;
    EXPECT_EQ(BlockAt(one, 0, 0), EncodeBlock(IMG_FMT_DXT1, px));
    // "DXTN" hands (A = R, R = 128, G, B) to the encoder.
    const Level normal = SpanEncode(IMG_FMT_DXTN, 0, {0x40112233}, ImgSize{1, 1});
    for (uint32_t& p : px)
        p = 0x11802233;
    EXPECT_EQ(BlockAt(normal, 0, 0), EncodeBlock(IMG_FMT_DXT5, px));
}

TEST(ImgDxtSpan, EncodingIntoOneHalf) {
    const ImgSize size{8, 4};
    const std::vector<uint32_t> a = Sample(0, 0, size), b = Sample(30, 30, size);
    for (ImgFormat f : {IMG_FMT_DXT3, IMG_FMT_DXT5}) {
        const Level start = SpanEncode(f, 0, a, size);
        const Level out = SpanEncode(f, ImgBltKeepColor, b, size, &start);
        const Level full = SpanEncode(f, 0, b, size);
        for (uint32_t bx = 0; bx < 2; ++bx) {
            const std::vector<uint8_t> o = BlockAt(out, bx, 0), s = BlockAt(start, bx, 0), n = BlockAt(full, bx, 0);
            EXPECT_TRUE(std::equal(o.begin() + 8, o.end(), s.begin() + 8)) << f;
            EXPECT_TRUE(std::equal(o.begin(), o.begin() + 8, n.begin())) << f;
        }
    }
    // "DXT1" keeping colour: the colours come from the old target whatever
    // the source's colours; alpha from the source.
    std::vector<uint32_t> green(16, 0xFF00FF00), holes(16, 0xFF0000FF);
    for (int i : {1, 6, 11})
        holes[i] = 0x000000FF;
    const Level target = SpanEncode(IMG_FMT_DXT1, 0, green, ImgSize{4, 4});
    const Level kept = SpanEncode(IMG_FMT_DXT1, ImgBltKeepColor, holes, ImgSize{4, 4}, &target);
    const Palette pal;
    std::vector<uint32_t> px = ToArgb(kept, pal);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(px[i], (i == 1 || i == 6 || i == 11) ? px[i] & 0xFFFFFF : 0xFF00FF00u) << i;
    // Keeping alpha: the source's colours with the target's transparency.
    const Level holed = SpanEncode(IMG_FMT_DXT1, 0, holes, ImgSize{4, 4});
    const Level recoloured = SpanEncode(IMG_FMT_DXT1, ImgBltKeepAlpha, green, ImgSize{4, 4}, &holed);
    px = ToArgb(recoloured, pal);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(px[i] >> 24, (i == 1 || i == 6 || i == 11) ? 0u : 255u) << i;
    EXPECT_EQ(px[0], 0xFF00FF00u);
}

TEST(ImgDxtSpan, BlendingIntoUncompressedTargets) {
    struct Case {
        ImgFormat target, source;
        uint32_t src, tgt, expected;
    };
    const Case cases[] = {
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB8888, 0xFF123456, 0x80ABCDEF, 0xFF123456},  // alpha 255: the source
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB8888, 0x00123456, 0x80ABCDEF, 0x80ABCDEF},  // alpha 0: the target
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB8888, 0x80000000, 0x40FFFFFF, 0x80777777},  // level 8 black over white: 119
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB8888, 0x08FFFFFF, 0x40000000, 0x40000000},  // alpha 8: level 0
        {IMG_FMT_ARGB8888, IMG_FMT_ARGB8888, 0x09FFFFFF, 0x40000000, 0x40111111},  // alpha 9: level 1
        {IMG_FMT_A8, IMG_FMT_A8, 64, 128, 128},
        {IMG_FMT_A8, IMG_FMT_A8, 192, 128, 192},
        {IMG_FMT_L8, IMG_FMT_ARGB8888, 0x80404040, 200, 127},  // W[8][64] + W[7][200] = 34 + 93
        {IMG_FMT_ARGB1555, IMG_FMT_ARGB1555, 0x7FFF, 0x1234, 0x1234},  // bit 15 clear: the target
        {IMG_FMT_ARGB1555, IMG_FMT_ARGB1555, 0x8001, 0x1234, 0x8001},
        {IMG_FMT_RGB565, IMG_FMT_ARGB8888, 0x80000000, 0xFFFF, 0x7BCF},  // 119 narrowed to 15, 30, 15
        {IMG_FMT_AL8, IMG_FMT_AL8, 128, 0, 68},   // W[8][128]
        {IMG_FMT_ARGB4444, IMG_FMT_ARGB4444, 0x0FFF, 0x8000, 0x8000},
    };
    const Palette pal;
    for (const Case& c : cases) {
        const uint32_t tb = ImgFmtGetBitsPerPixel(c.target) / 8, sb = ImgFmtGetBitsPerPixel(c.source) / 8;
        Level t(c.target, ImgSize{1, 1}), s(c.source, ImgSize{1, 1});
        std::memcpy(t.data(), &c.tgt, tb);
        std::memcpy(s.data(), &c.src, sb);
        Convert(ImgConverterFind(c.target, c.source, ImgBltBlend), t, pal, s);
        uint32_t got = 0;
        std::memcpy(&got, t.data(), tb);
        EXPECT_EQ(got, c.expected) << c.target << " from " << c.source << std::hex << " src " << c.src;
    }
    // "P 8": a one-bit choice between the two palette colours.
    Level t(IMG_FMT_P8, ImgSize{2, 1}), s(IMG_FMT_P8, ImgSize{2, 1});
    t.bytes[0] = 5, t.bytes[1] = 5, s.bytes[0] = 100, s.bytes[1] = 230;  // 230 is transparent
    Convert(ImgConverterFind(IMG_FMT_P8, IMG_FMT_P8, ImgBltBlend), t, pal, s);
    EXPECT_EQ(t.bytes[0], pal.index->entry[((100 / 36 * 51 * 31 + 159) >> 8 << 11) |
                                             ((100 / 6 % 6 * 51 * 63 + 191) >> 8 << 5) | ((100 % 6 * 51 * 31 + 159) >> 8)]);
    EXPECT_EQ(t.bytes[1], pal.index->entry[((5 / 36 * 51 * 31 + 159) >> 8 << 11) |
                                             ((5 / 6 % 6 * 51 * 63 + 191) >> 8 << 5) | ((5 % 6 * 51 * 31 + 159) >> 8)]);
}

// Two 16-byte blocks of one format as a 4 x 4 level.
Level OneBlock(ImgFormat f, const std::vector<uint8_t>& block) {
    Level l(f, ImgSize{4, 4});
    std::memcpy(l.data(), block.data(), block.size());
    return l;
}
std::vector<uint8_t> Run1(ImgFormat t, ImgFormat s, uint32_t flags, const std::vector<uint8_t>& target,
                          const std::vector<uint8_t>& source) {
    const Palette pal;
    Level tl = OneBlock(t, target);
    const Level sl = OneBlock(s, source);
    Convert(ImgConverterFind(t, s, flags), tl, pal, sl);
    EXPECT_TRUE(tl.GuardsIntact());
    return BlockAt(tl, 0, 0);
}

TEST(ImgDxtSpan, BlendingIntoDxtTargets) {
    const std::vector<uint32_t> pic = Sample(16, 16, ImgSize{4, 4});
    std::vector<uint32_t> p(pic);
    const std::vector<uint8_t> target1 = EncodeBlock(IMG_FMT_DXT1, p.data());
    const std::vector<uint8_t> four = Bytes64(0x0000FFFFull | 0x1B1B1B1Bull << 32);
    const std::vector<uint8_t> clear = Bytes64(0xFFFF0000ull | 0xFFFFFFFFull << 32);
    EXPECT_EQ(Run1(IMG_FMT_DXT1, IMG_FMT_DXT1, 1, target1, four), four);
    EXPECT_EQ(Run1(IMG_FMT_DXT1, IMG_FMT_DXT1, 1, target1, clear), target1);

    p = pic;
    const std::vector<uint8_t> target3 = EncodeBlock(IMG_FMT_DXT3, p.data());
    const std::vector<uint8_t> zero3 = Bytes64(0, 0x0000FFFFull, true), full3 = Bytes64(~0ull, 0x0000FFFFull, true);
    EXPECT_EQ(Run1(IMG_FMT_DXT3, IMG_FMT_DXT3, 1, target3, zero3), target3);
    EXPECT_EQ(Run1(IMG_FMT_DXT3, IMG_FMT_DXT3, 1, target3, full3), full3);

    p = pic;
    const std::vector<uint8_t> target5 = EncodeBlock(IMG_FMT_DXT5, p.data());
    const std::vector<uint8_t> opaque5 = Bytes64(0xFF, 0x0000FFFFull, true);
    std::vector<uint8_t> expect(target5.begin(), target5.begin() + 8);
    expect.insert(expect.end(), opaque5.begin() + 8, opaque5.end());
    EXPECT_EQ(Run1(IMG_FMT_DXT5, IMG_FMT_DXT5, 3, target5, opaque5), expect);

    // A premultiplied source adds its colour as stored: white stored under
    // alpha 17 (level 1) over opaque black stays white, where dividing it by
    // its alpha first and weighting by the level would give 17.
    struct Premultiplied {
        ImgFormat target, source;
        std::vector<uint8_t> tgt, src;
    };
    const std::vector<uint8_t> white2 = Bytes64(0x1111111111111111ull, 0xFFFFFFFFull, true);
    const std::vector<uint8_t> white4 = Bytes64(0x1111, 0xFFFFFFFFull, true);
    const Premultiplied pm[] = {
        {IMG_FMT_DXT2, IMG_FMT_DXT2, Bytes64(~0ull, 0, true), white2},
        {IMG_FMT_DXT4, IMG_FMT_DXT4, Bytes64(0xFF, 0, true), white4},
        {IMG_FMT_DXT3, IMG_FMT_DXT2, Bytes64(~0ull, 0, true), white2},
        {IMG_FMT_DXT1, IMG_FMT_DXT2, Bytes64(0), white2},
    };
    for (const Premultiplied& c : pm)
        for (uint32_t px : SpanDecode(c.target, Run1(c.target, c.source, 1, c.tgt, c.src)))
            EXPECT_EQ(px, 0xFFFFFFFFu) << c.target << " from " << c.source;

    // "DXTA" alpha 8 gives nibble 0, 9 gives 1 ((a x 15 + 128) / 255).
    const std::vector<uint8_t> a8 = Bytes64(0x0808), a9 = Bytes64(0x0909);
    EXPECT_EQ(Run1(IMG_FMT_DXT3, IMG_FMT_DXTA, 4, target3, a8)[0], 0);
    EXPECT_EQ(Run1(IMG_FMT_DXT3, IMG_FMT_DXTA, 4, target3, a9)[0], 0x11);
    // "DXTA" into "DXT5" with flags 0: white with exactly the "DXTA" alpha.
    const std::vector<uint8_t> ramp = Bytes64(0x00FF | uint64_t(0xFAC688) << 16);
    const std::vector<uint32_t> white = SpanDecode(IMG_FMT_DXT5, Run1(IMG_FMT_DXT5, IMG_FMT_DXTA, 0, target5, ramp));
    const std::vector<uint32_t> alpha = SpanDecode(IMG_FMT_DXTA, ramp);
    EXPECT_EQ(white, alpha);

    // An "ARGB 8888" level of width 2 over a "DXT5" level of width 2: only
    // columns 0 and 1 take the source; columns 2 and 3 keep their decoded value.
    const Palette pal;
    const uint32_t kOpaqueRed = 0xFFFF0000;
    Level t5(IMG_FMT_DXT5, ImgSize{2, 4});
    std::memcpy(t5.data(), target5.data(), 16);
    Level src(IMG_FMT_ARGB8888, ImgSize{2, 4});
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            std::memcpy(src.data() + y * src.pitch + 4 * x, &kOpaqueRed, 4);
    Convert(ImgConverterFind(IMG_FMT_DXT5, IMG_FMT_ARGB8888, 1), t5, pal, src);
    uint32_t want[16];
    ImgDxtDecodeBlock(want, target5.data(), IMG_DXT_TYPE_INTERP, IMG_DXT_KIND_PLAIN);
    for (int i = 0; i < 16; ++i)
        if (i % 4 < 2)
            want[i] = kOpaqueRed;
    EXPECT_EQ(BlockAt(t5, 0, 0), EncodeBlock(IMG_FMT_DXT5, want));
}

TEST(ImgDxtSpan, BlockToBlockConverters) {
    const std::vector<uint8_t> four = Bytes64(0x0000FFFFull | 0x1B1B1B1Bull << 32);
    const std::vector<uint8_t> clear = Bytes64(0xFFFF0000ull | 0xFFFFFFFFull << 32);
    std::vector<uint8_t> want = Bytes64(~0ull);
    want.insert(want.end(), four.begin(), four.end());
    EXPECT_EQ(Run1(IMG_FMT_DXT3, IMG_FMT_DXT1, 0, std::vector<uint8_t>(16), four), want);
    for (uint32_t p : SpanDecode(IMG_FMT_DXT5, Run1(IMG_FMT_DXT5, IMG_FMT_DXT1, 0, std::vector<uint8_t>(16), clear)))
        EXPECT_EQ(p >> 24, 0u);
    // "DXT3" with every alpha 0: both endpoints its colour 0, all indices 3.
    EXPECT_EQ(Run1(IMG_FMT_DXT1, IMG_FMT_DXT3, 0, std::vector<uint8_t>(8), Bytes64(0, 0x1234ABCDull, true)),
              Bytes64(0xABCDABCDull | 0xFFFFFFFFull << 32));
    // "DXT5" 255, 0, every index 1: every 4-bit alpha 0.
    const std::vector<uint8_t> d3 =
        Run1(IMG_FMT_DXT3, IMG_FMT_DXT5, 0, std::vector<uint8_t>(16), Bytes64(0xFF | 0x249249249249ull << 16, 7, true));
    EXPECT_EQ(d3, Bytes64(0, 7, true));
    // "DXTL" with scale 0 everywhere: the black block; endpoints 0 with an
    // index 7 (255) is decoded and encoded instead.
    EXPECT_EQ(Run1(IMG_FMT_DXT1, IMG_FMT_DXTL, 0, std::vector<uint8_t>(8), Bytes64(0, 0xFFFF, true)),
              Bytes64(1 | 0x55555555ull << 32));
    const std::vector<uint8_t> lit =
        Run1(IMG_FMT_DXT1, IMG_FMT_DXTL, 0, std::vector<uint8_t>(8), Bytes64(uint64_t(7) << 16, 0xFFFF, true));
    const std::vector<uint32_t> litPx = SpanDecode(IMG_FMT_DXT1, lit);
    EXPECT_EQ(litPx[0], 0xFFFFFFFFu);
    EXPECT_EQ(litPx[1], 0xFF000000u);
    // A three-colour colour half with index 3 under opaque alpha stays
    // opaque in "DXT1" (copying the half would make those pixels transparent).
    const std::vector<uint8_t> threeHalf = Bytes64(~0ull, 0xFFFF0000ull | 0xFFull << 32, true);
    for (uint32_t p : SpanDecode(IMG_FMT_DXT1, Run1(IMG_FMT_DXT1, IMG_FMT_DXT3, 0, std::vector<uint8_t>(8), threeHalf)))
        EXPECT_EQ(p >> 24, 255u);
    // Alpha-half copy keeps the target's colour half.
    const std::vector<uint8_t> t5 = Bytes64(0x1111, 0x2222, true), s5 = Bytes64(0x3333, 0x4444, true);
    EXPECT_EQ(Run1(IMG_FMT_DXT5, IMG_FMT_DXT5, 4, t5, s5), Bytes64(0x3333, 0x2222, true));
}

TEST(ImgDxtSpan, Dxt1TakesTransparencyAndKeepsColours) {
    const std::vector<uint32_t> pic = Sample(40, 8, ImgSize{4, 4});
    std::vector<uint32_t> p(pic), holes(16, 0xFF000000);
    const std::vector<uint8_t> target = EncodeBlock(IMG_FMT_DXT1, p.data());
    for (int i : {0, 3, 9})
        holes[i] = 0;
    const std::vector<uint8_t> source = EncodeBlock(IMG_FMT_DXT1, holes.data());
    const std::vector<uint32_t> before = SpanDecode(IMG_FMT_DXT1, target);
    const std::vector<uint32_t> after = SpanDecode(IMG_FMT_DXT1, Run1(IMG_FMT_DXT1, IMG_FMT_DXT1, 4, target, source));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after[i] >> 24, (i == 0 || i == 3 || i == 9) ? 0u : 255u) << i;
        if (after[i] >> 24) {
            for (int sh = 0; sh < 24; sh += 8)
                EXPECT_LE(std::abs(int((after[i] >> sh) & 0xFF) - int((before[i] >> sh) & 0xFF)), 40) << i;
        }
    }
    // Blocks that already agree stay byte for byte: both four-colour, or
    // both fully transparent. Equal endpoints are the three-colour mode
    // (the decoder's rule, colour 0 <= colour 1), so a fully transparent
    // block with colour 0 = colour 1 counts as such on either side.
    struct Same {
        const char* what;
        uint64_t target, source;
    };
    const Same same[] = {
        {"both four-colour", 0x1B1B1B1B0000FFFFull, 0xE4E4E4E4001FF800ull},
        {"both transparent, colour 0 < colour 1", 0xFFFFFFFF12341233ull, 0xFFFFFFFFFFFF0000ull},
        {"both transparent, equal endpoints", 0xFFFFFFFF43214321ull, 0xFFFFFFFF77777777ull},
        {"transparent target, equal endpoints; source colour 0 < colour 1", 0xFFFFFFFF00000000ull,
         0xFFFFFFFF00010000ull},
    };
    for (const Same& c : same)
        EXPECT_EQ(Run1(IMG_FMT_DXT1, IMG_FMT_DXT1, 4, Bytes64(c.target), Bytes64(c.source)), Bytes64(c.target))
            << c.what;
    // A transparent target under an opaque source becomes opaque, with the
    // target's (midpoint) colour.
    const std::vector<uint32_t> opaque = SpanDecode(
        IMG_FMT_DXT1, Run1(IMG_FMT_DXT1, IMG_FMT_DXT1, 4, Bytes64(0xFFFFFFFFF800F800ull), Bytes64(0x0000FFFFull)));
    for (uint32_t p : opaque)
        EXPECT_EQ(p, 0xFFFF0000u);
}

}  // namespace
