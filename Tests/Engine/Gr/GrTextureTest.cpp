// Texture objects and the back ends' texture callbacks: flags, level-count
// rule, adoption, placeholders, format alternatives, handles, render targets.
#include <cstring>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Img/ImgMip.h"
#include "GrTestBackend.h"
#include "GrTexTestUtil.h"

namespace {

using namespace grtex;

struct LevelInfo {
    uint32_t w, h, levels, flags;
};
// Asks through the device callback, so the answer is what a back end would see. For a texture
// without pixels that is the placeholder's size, not the size the texture was created with.
LevelInfo Info(uint32_t id) {
    uint32_t size[2], levels, flags;
    DdiTextureGetLevelInfo(id, size, &levels, &flags);
    return {size[0], size[1], levels, flags};
}

TEST(GrTexture, FlagsAreNormalisedAtConstruction) {
    // Pairs of flags passed in and flags expected. Normalising can add bits (0x4 gains 0x30) and
    // drop them (0x21 loses 0x1 and gains 0x10), while 0x108 and 0x20000 come back unchanged.
    const uint32_t kCases[][2] = {
        {0x4, 0x34}, {0x10000, 0x10030}, {0x40, 0x42}, {0x1 | 0x20, 0x30}, {0x100 | 0x8, 0x108}, {0x20000, 0x20000},
    };
    for (const auto& c : kCases) EXPECT_EQ(GrTextureNormalizeFlags(c[0]), c[1]) << std::hex << c[0];
    // As the back end sees it.
    ImgLevels* img = PatternImage(IMG_FMT_ARGB8888, ImgSize{32, 32}, 1);
    // The image has to be 32 x 32, since a cursor of another size is refused and keeps the
    // placeholder. The adoption flag hands the image over, so the test does not free it, and that
    // flag is absent from the 0x34 expected below.
    HGrTexture cursor = GrTextureCreate(img, IMG_FMT_ARGB8888, ImgSize{32, 32}, 1, GR_TEXTURE_CURSOR | GR_TEXTURE_ADOPT);
    const LevelInfo i = Info(GrTextureGetId(cursor));
    EXPECT_EQ(i.flags, 0x34u);
    EXPECT_EQ(i.levels, 1u);
    HandleClose(cursor);
}

// The level-count rule and mip generation: the caller's count only with 0x100.
TEST(GrTexture, LevelCountRule) {
    struct Case {
        uint32_t flags, given, want;
    };
    // A 16 x 16 image has 5 levels (16, 8, 4, 2, 1). Without 0x100 the given count is overruled: 1
    // grows to 5, and with 0x20 a count of 5 shrinks to 1. With 0x100 the given count stands, even
    // next to 0x20, so 3 stays 3.
    const Case kCases[] = {{0, 1, 5}, {0x100, 1, 1}, {0x100, 3, 3}, {0x20, 5, 1}, {0x100 | 0x20, 3, 3}, {0, 5, 5}};
    const ImgSize size{16, 16};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        ImgLevels* img = PatternImage(IMG_FMT_ARGB8888, size, c.given);
        HGrTexture t = GrTextureCreate(img, IMG_FMT_ARGB8888, size, c.given, c.flags);
        // No case sets the adoption flag, so the texture works on its own copy and the source can
        // go before `storage` is read below.
        ImgMemFree(img);
        const uint32_t id = GrTextureGetId(t);
        EXPECT_EQ(Info(id).levels, c.want);
        auto* obj = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(t));
        // Levels beyond the given ones are the library's reduction of the level above.
        if (c.want > c.given) {
            // The reference starts with the same pattern as the source, then has its levels from
            // `given` on overwritten by ImgMipGenerate. The comparison therefore covers both the
            // copied levels and the generated ones. Only the first case, 1 level growing to 5,
            // gets here.
            ImgLevels* ref = PatternImage(IMG_FMT_ARGB8888, size, c.want);
            ImgMipGenerate(ref, IMG_FMT_ARGB8888, size, nullptr, c.given, c.want);
            for (uint32_t l = 0; l < c.want; ++l)
                EXPECT_EQ(memcmp(ref[l], obj->storage[l], ImgCalcLevelBytes(IMG_FMT_ARGB8888, size, l)), 0) << l;
            ImgMemFree(ref);
        }
        HandleClose(t);
    }
    // The count covers the whole process, so a texture still open from an earlier test would fail
    // this check too.
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

TEST(GrTexture, AdoptionOfForeignStorageCopiesAndFrees) {
    Capture       cap;
    const ImgSize size{8, 8};
    // Our layout: taken as it is (no trace).
    ImgLevels* own = PatternImage(IMG_FMT_ARGB8888, size, 0);
    // The 4 levels are the full chain of 8 x 8, which is what PatternImage allocated for a count
    // of 0. The same pointer in `storage` then proves that nothing was copied.
    HGrTexture a = GrTextureCreate(own, IMG_FMT_ARGB8888, size, 4, GR_TEXTURE_ADOPT);
    EXPECT_EQ(static_cast<CIGrTexture2dData*>(GrTextureFromHandle(a))->storage, own);
    EXPECT_TRUE(cap.traces.empty());
    // A block laid out otherwise (one level only): copied, freed, traced.
    ImgLevels* foreign = PatternImage(IMG_FMT_ARGB8888, size, 1);
    // Saved before the call, because the rejected block is freed during it. Level 0 takes 8 * 8 *
    // 4 = 256 bytes.
    std::vector<uint8_t> want(foreign[0], foreign[0] + 256);
    HGrTexture b = GrTextureCreate(foreign, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
    EXPECT_TRUE(cap.Traced("GrTextureCreate(): Transfer of texture ownership rejected (8x8, 1 levels)"));
    auto* t = static_cast<CIGrTexture2dData*>(GrTextureFromHandle(b));
    EXPECT_EQ(std::vector<uint8_t>(t->storage[0], t->storage[0] + 256), want);
    // One level came in, but without 0x100 the chain is completed to 4.
    EXPECT_EQ(t->levelCount, 4u);
    // This entry point returns the counted object itself and no handle. Its single reference
    // belongs to the test, which drops it with HandleObjectRelease instead of HandleClose.
    CIGrTextureRef* ref = IGrTextureCreate(PatternImage(IMG_FMT_ARGB8888, size, 1), IMG_FMT_ARGB8888, size, 1, 1);
    EXPECT_TRUE(cap.Traced("IGrTextureCreate(): Transfer of texture ownership rejected (8x8, 1 levels)"));
    EXPECT_EQ(ref->refcount, 1u);
    HandleObjectRelease(ref);
    HandleClose(a);
    HandleClose(b);
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

TEST(GrTexture, TexturesWithoutPixelsShowThePlaceholder) {
    HGrTexture     t = GrTextureCreateEmpty(IMG_FMT_RGB565, ImgSize{64, 32}, 0, 0);
    const uint32_t id = GrTextureGetId(t);
    const LevelInfo i = Info(id);
    EXPECT_EQ(i.w, 4u);
    EXPECT_EQ(i.h, 4u);
    EXPECT_EQ(i.levels, 1u);
    // Created with flags 0, yet the texture reports itself as editable.
    EXPECT_EQ(i.flags & GR_TEXTURE_EDITABLE, GR_TEXTURE_EDITABLE);
    uint32_t format, bits;
    // Index 0 asks for the texture's current format. While there are no pixels this is the
    // placeholder's DXT1 at 4 bits per texel, not the RGB565 passed at creation.
    EXPECT_EQ(DdiTextureGetFormat(id, 0, &format, &bits), 1u);
    EXPECT_EQ(format, IMG_FMT_DXT1);
    EXPECT_EQ(bits, 4u);
    // Level 0: 4 x 4 transparent texels (alpha 0, one colour); level 3: a
    // single texel, nothing more.
    struct Case {
        uint32_t level, side;
    };
    // The placeholder's chain is 4, 2, 1, so level 3 lies beyond its end and still has to deliver
    // one texel.
    for (const Case c : {Case{0, 4}, Case{1, 2}, Case{3, 1}}) {
        SCOPED_TRACE(c.level);
        // Twice the 16 words the largest case needs, filled with a marker value, so a write past
        // the level is noticed.
        std::vector<uint32_t> px(32, 0xDEADBEEFu);
        // The second field is the row pitch in bytes, four per "ARGB 8888" texel.
        const DdiTextureLevel target{IMG_FMT_ARGB8888, c.side * 4, c.level};
        DdiTextureBlt(id, px.data(), &target);
        for (uint32_t k = 0; k < 32; ++k) {
            // Rows are packed without gaps, so the texels written are the first side * side words:
            // 0 to 3 for a side of 2.
            const bool inside = k / c.side < c.side && k < c.side * c.side;
            if (inside) {
                EXPECT_EQ(px[k] >> 24, 0u) << k;
                EXPECT_EQ(px[k], px[0]) << k;
            } else {
                EXPECT_EQ(px[k], 0xDEADBEEFu) << k;
            }
        }
    }
    HandleClose(t);
    // A cursor texture of another size logs and keeps the placeholder.
    Capture    cap;
    ImgLevels* img = PatternImage(IMG_FMT_ARGB8888, ImgSize{16, 16}, 1);
    HGrTexture cursor = GrTextureCreate(img, IMG_FMT_ARGB8888, ImgSize{16, 16}, 1, GR_TEXTURE_CURSOR | GR_TEXTURE_ADOPT);
    EXPECT_TRUE(cap.Logged("Cursor dimensions must be 32x32"));
    // The width of 4 shows that the placeholder is still in use after the refused 16 x 16 image.
    EXPECT_EQ(Info(GrTextureGetId(cursor)).w, 4u);
    HandleClose(cursor);
}

TEST(GrTexture, BltHandsOutEachLevelInTheBackEndsFormat) {
    const ImgSize size{16, 8};
    ImgLevels*    img = PatternImage(IMG_FMT_ARGB8888, size, 0);
    // Created without adoption, so `img` stays with the test as the source of the expected pixels
    // until it is freed at the end. The 5 levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    HGrTexture    t = GrTextureCreate(img, IMG_FMT_ARGB8888, size, 5, 0);
    const uint32_t id = GrTextureGetId(t);
    for (ImgFormat f : {IMG_FMT_ARGB8888, IMG_FMT_ARGB4444, IMG_FMT_RGB565, IMG_FMT_DXT5}) {
        for (uint32_t l = 0; l < 5; ++l) {
            const ImgSize ls = ImgCalcLevelSize(size, l);
            std::vector<uint8_t> got(ImgCalcLevelBytes(f, size, l));
            // Pitch 0 asks for tightly packed rows, which is why the buffer is exactly as large as
            // the level.
            const DdiTextureLevel target{f, 0, l};
            DdiTextureBlt(id, got.data(), &target);
            const std::vector<uint32_t> src(reinterpret_cast<uint32_t*>(img[l]),
                                            reinterpret_cast<uint32_t*>(img[l]) + ls.width * ls.height);
            // The expected bytes come from the library's own conversion of the source level. The
            // check is thus about the choice of level, its size and its packing, not about the
            // colour arithmetic.
            EXPECT_EQ(got, FromArgb(src, f, ls)) << f << " level " << l;
        }
    }
    // A rectangle of every level through callback 32.
    std::vector<uint16_t> l0(16 * 8, 0), l1(8 * 4, 0);
    uint8_t* const        levels[2] = {reinterpret_cast<uint8_t*>(l0.data()), reinterpret_cast<uint8_t*>(l1.data())};
    // `point` is the target position, and the pitches are 16 and 8 texels of two bytes. `rect`
    // selects the top left 4 x 4 texels of level 0.
    const uint32_t        point[2] = {4, 2}, tsize[2] = {16, 8}, pitches[2] = {32, 16}, rect[4] = {0, 0, 4, 4};
    DdiTextureBltRect(id, levels, IMG_FMT_RGB565, point, tsize, pitches, rect, 2);
    const std::vector<uint8_t> want = FromArgb(
        std::vector<uint32_t>(reinterpret_cast<uint32_t*>(img[0]), reinterpret_cast<uint32_t*>(img[0]) + 128),
        IMG_FMT_RGB565, size);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            uint16_t w = 0;
            // Target (5, 3) shows source (1, 1): word 1 * 16 + 1 = 17, byte 34. Outside the
            // rectangle the target must keep its zeros.
            if (x >= 4 && x < 8 && y >= 2 && y < 6) memcpy(&w, &want[((y - 2) * 16 + (x - 4)) * 2], 2);
            EXPECT_EQ(l0[y * 16 + x], w) << x << "," << y;
        }
    EXPECT_NE(l1[1 * 8 + 2], 0u);  // level 1 got its half-size rectangle at (2, 1)
    // Ids beyond the table or of empty slots are ignored by callback 32.
    DdiTextureBltRect(GrIdTableCount(GR_ID_TEXTURE) + 5, levels, IMG_FMT_RGB565, point, tsize, pitches, rect, 2);
    EXPECT_EQ(DdiTextureIsValid(id), 1u);
    EXPECT_EQ(DdiTextureGetKind(id), 0u);
    ImgMemFree(img);
    HandleClose(t);
    // The number outlives its texture here: closing the last handle empties the slot, and asking
    // about it is still allowed.
    EXPECT_EQ(DdiTextureIsValid(id), 0u);
}

// The rule behind the alternatives table, written from the format flags.
std::vector<ImgFormat> AlternativesByRule(ImgFormat f) {
    const uint32_t fl = ImgFmtGetFlags(f);
    std::vector<ImgFormat> out;
    // Signed formats offer nothing but themselves; "VU 88" is the example checked through the
    // callback below.
    if (fl & IMG_FMT_FLAG_SIGNED) return out;
    // Skips the format itself, so the steps below can add freely. The order of the steps is part
    // of the rule, because the test compares whole lists. "RGB 555" gives ARGB1555, RGB565,
    // ARGB4444, RGB888, XRGB8888, ARGB8888.
    auto add = [&](ImgFormat g) {
        if (g != f) out.push_back(g);
    };
    if (fl & IMG_FMT_FLAG_LUMINANCE) add(IMG_FMT_AL88);
    if (f == IMG_FMT_RGB888) add(IMG_FMT_ARGB8888);
    if (f == IMG_FMT_RGB555) add(IMG_FMT_ARGB1555);
    if (f == IMG_FMT_DXTA) add(IMG_FMT_DXT5);
    if (f == IMG_FMT_DXT1) add(IMG_FMT_DXT3);
    const bool alpha = fl & IMG_FMT_FLAG_ALPHA;
    if (!alpha) {
        add(IMG_FMT_RGB565);
        if (f != IMG_FMT_RGB555) add(IMG_FMT_RGB555);
    }
    if (!(fl & IMG_FMT_FLAG_ALPHAN) && f != IMG_FMT_RGB555) add(IMG_FMT_ARGB1555);
    add(IMG_FMT_ARGB4444);
    if (!alpha) {
        add(IMG_FMT_RGB888);
        if (f != IMG_FMT_RGB888) add(IMG_FMT_XRGB8888);
    }
    // "RGB 888" is excluded because it offered "ARGB 8888" as its first choice above.
    if (f != IMG_FMT_RGB888 && f != IMG_FMT_ARGB8888) add(IMG_FMT_ARGB8888);
    // A format offered twice (luminance formats already offer "AL 88") counts once.
    std::vector<ImgFormat> unique;
    for (ImgFormat g : out) {
        bool seen = false;
        for (ImgFormat u : unique) seen |= u == g;
        // Keeps the first of equal entries, so a format stays at its preferred place.
        if (!seen) unique.push_back(g);
    }
    return unique;
}

TEST(GrTexture, FormatAlternativesFollowTheirRule) {
    // Rows of the table exactly as the back ends are offered them.
    const std::vector<std::vector<ImgFormat>> kTable = {
        {IMG_FMT_ARGB4444},
        {IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_ARGB8888},
        {IMG_FMT_ARGB8888},
        {IMG_FMT_ARGB4444, IMG_FMT_ARGB8888},
        {IMG_FMT_ARGB8888, IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444},
        {IMG_FMT_RGB555, IMG_FMT_ARGB1555, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888, IMG_FMT_ARGB8888},
        {IMG_FMT_ARGB1555, IMG_FMT_RGB565, IMG_FMT_ARGB4444, IMG_FMT_RGB888, IMG_FMT_XRGB8888, IMG_FMT_ARGB8888},
    };
    for (ImgFormat f = 0; f < IMG_FMT_COUNT; ++f) {
        std::vector<ImgFormat> got;
        EXPECT_EQ(GrTextureFormatAlternative(f, 0), f);
        // Index 0 is the format itself and IMG_FMT_NONE ends the list, so the alternatives are
        // counted from 1.
        for (uint32_t n = 1; GrTextureFormatAlternative(f, n) != IMG_FMT_NONE; ++n)
            got.push_back(GrTextureFormatAlternative(f, n));
        // The literal rows cover the first seven formats; later ones are held to the rule alone.
        if (f < kTable.size()) {
            EXPECT_EQ(got, kTable[f]) << f;
        }
        // "AL 88" offers itself once more, as the table lists it.
        if (f == IMG_FMT_AL88) got.erase(got.begin());
        if (f != IMG_FMT_P8) {
            EXPECT_EQ(got, AlternativesByRule(f)) << f;
        }
    }
    // Through the callback: "ARGB 8888" has one alternative, "VU 88" none.
    for (auto [f, n] : {std::pair{IMG_FMT_ARGB8888, 1u}, std::pair{IMG_FMT_VU88, 0u}}) {
        ImgLevels*     img = PatternImage(f, ImgSize{4, 4}, 1);
        HGrTexture     t = GrTextureCreate(img, f, ImgSize{4, 4}, 1, GR_TEXTURE_ADOPT);
        const uint32_t id = GrTextureGetId(t);
        uint32_t       format, bits;
        EXPECT_EQ(DdiTextureGetFormat(id, n, &format, &bits), 1u);
        EXPECT_EQ(DdiTextureGetFormat(id, n + 1, &format, &bits), 0u);
        EXPECT_EQ(format, IMG_FMT_NONE);
        EXPECT_EQ(bits, 0u);
        HandleClose(t);
    }
}

TEST(GrTexture, DuplicatesShareTheHandleObjectUnlessEditable) {
    ImgLevels* img = PatternImage(IMG_FMT_ARGB8888, ImgSize{4, 4}, 1);
    HGrTexture plain = GrTextureCreate(img, IMG_FMT_ARGB8888, ImgSize{4, 4}, 1, 0);
    HGrTexture dup = GrTextureDuplicateHandle(plain);
    EXPECT_EQ(GrTextureRefFromHandle(dup), GrTextureRefFromHandle(plain));
    HGrTexture edit = GrTextureCreate(img, IMG_FMT_ARGB8888, ImgSize{4, 4}, 1, GR_TEXTURE_EDITABLE);
    HGrTexture dup2 = GrTextureDuplicateHandle(edit);
    // A duplicate of an editable texture gets a reference object of its own, while id and texture
    // stay shared. The texture therefore counts 2 handles.
    EXPECT_NE(GrTextureRefFromHandle(dup2), GrTextureRefFromHandle(edit));
    EXPECT_EQ(GrTextureGetId(dup2), GrTextureGetId(edit));
    EXPECT_EQ(GrTextureFromHandle(edit)->handleCount, 2u);
    // Each handle is closed once, including `dup`, although it shares its object with `plain`.
    for (HGrTexture h : {plain, dup, edit, dup2}) HandleClose(h);
    ImgMemFree(img);
    EXPECT_EQ(GrTextureLiveCount(), 0u);
}

TEST(GrTexture, RenderTargetsAndTheirReleases) {
    // The loaded mark tested below is kept per device, so one has to exist. Declared first, it
    // also outlives both handles.
    grtest::TestDevice dev;
    HGrTexture         rt = GrTextureCreateRenderTarget(ImgSize{800, 600}, 0);
    const uint32_t     id = GrTextureGetId(rt);
    const LevelInfo    i = Info(id);
    EXPECT_EQ(i.w, 800u);
    EXPECT_EQ(i.h, 600u);
    EXPECT_EQ(i.levels, 1u);
    EXPECT_EQ(i.flags, 0x10110u | 0x20u);
    uint32_t format, bits;
    DdiTextureGetFormat(id, 0, &format, &bits);
    EXPECT_EQ(format, IMG_FMT_XRGB8888);
    // Marked as loaded by hand, so that the check after the change of size and format can show
    // that the change clears the mark.
    DdiIdSetLoaded(dev.id, GR_ID_TEXTURE, id);
    GrTextureSetRenderTargetInfo(rt, ImgSize{1024, 768}, IMG_FMT_ARGB8888);
    EXPECT_EQ(GrIdIsLoaded(dev.id, GR_ID_TEXTURE, id), 0u);
    EXPECT_EQ(Info(id).w, 1024u);
    HGrTexture ex = GrTextureCreateRenderTargetEx(ImgSize{64, 64}, IMG_FMT_R32F, 1);
    // This is the plain target's 0x10130 plus 0x200.
    EXPECT_EQ(Info(GrTextureGetId(ex)).flags, 0x10330u);
    HandleClose(ex);
    HandleClose(rt);
}

}  // namespace
