// Glyph fonts: measuring, text models on the shared page sheets, the cells a
// model gives back when it closes, lazily loaded ranges and the built-in
// glyphs that stand in for a damaged range file.
#include "Engine/Gr/GrFont.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/FntBuiltin.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexInternal.h"

namespace {

constexpr FntClip kNoClip = {-1e6f, -1e6f, 1e6f, 1e6f};
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

float Width(HGrFont f, const std::u16string& s, uint32_t flags = 0, uint32_t* count = nullptr) {
    float w = -1;
    uint32_t n = 0;
    EXPECT_TRUE(GrFontMeasure(f, s.c_str(), uint32_t(s.size()), 1e6f, 21.0f, flags, &n, &w));
    if (count) *count = n;
    return w;
}

uint64_t FreeArea() {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < GrFontSheetCount(); ++i) sum += GrFontSheetFreeArea(i);
    return sum;
}

// The pixels of a single-page text model: rows x columns of the page's cell
// as alpha nibbles, read from the sheet behind the part's material.
struct Cell {
    uint32_t left, top;
    // 256 x 32 window from the cell's corner; what lies beyond the texels
    // the model's quads reach (sheet space no text wrote) reads 0.
    std::vector<uint8_t> alpha;
};

Cell ReadCell(HGrModel h) {
    GrModel* m = GrModelFromHandle(h);
    GrModelPart* p = m->parts[0];
    const GrGeoset* g = p->geoset;
    const auto* v = reinterpret_cast<const FntVertex*>(g->vertexData->bytes);
    Cell c;
    c.left = uint32_t(std::lround(v[0].u * 256.0f - 0.5f));
    c.top = uint32_t(std::lround(v[0].v * 256.0f - 0.5f));
    float u1 = 0, v1 = 0;
    for (uint32_t i = 0; i < g->vertexCount; ++i) u1 = std::max(u1, v[i].u), v1 = std::max(v1, v[i].v);
    const uint32_t right = std::min(256u, uint32_t(std::lround(u1 * 256.0f + 0.5f)));
    const uint32_t bottom = std::min(256u, uint32_t(std::lround(v1 * 256.0f + 0.5f)));
    CIGrTextureRef* ref = p->material->set->textures[0];
    const auto* t = static_cast<CIGrTexture2dData*>(ref->texture);
    const auto* px = reinterpret_cast<const uint16_t*>(t->storage[0]);
    c.alpha.assign(256 * 32, 0);
    for (uint32_t y = 0; y < 32 && c.top + y < bottom; ++y)
        for (uint32_t x = 0; c.left + x < right; ++x) c.alpha[y * 256 + x] = uint8_t(px[(c.top + y) * 256 + c.left + x] >> 12);
    return c;
}

// Columns of row y holding ink.
std::vector<uint32_t> InkColumns(const Cell& c, uint32_t y, uint32_t width) {
    std::vector<uint32_t> out;
    for (uint32_t x = 0; x < width; ++x)
        if (c.alpha[y * 256 + x]) out.push_back(x);
    return out;
}

class GrFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = GrFontCreateDefault();
        ASSERT_NE(font_, nullptr);
        char tmpl[] = "/tmp/vy-font-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        HandleClose(font_);
        EXPECT_EQ(GrFontSheetCount(), 0u) << "the last font takes the page sheets with it";
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::u16string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return std::u16string(path.begin(), path.end());
    }
    HGrModel Build(const std::u16string& s, uint32_t flags = 0, FntClip clip = kNoClip) {
        return GrFontBuildModel(font_, s.c_str(), uint32_t(s.size()), 21.0f, FntPoint3{0, 0, 0}, clip, kWhite, flags);
    }

    HGrFont font_ = nullptr;
    std::string dir_;
};

TEST_F(GrFontTest, DefaultFontCoversPrintableAsciiOnly) {
    const GrFontSize size = GrFontGetSize(font_);
    EXPECT_EQ(size.width, 18u);
    EXPECT_EQ(size.height, 21u);
    const float space = Width(font_, u" ");
    EXPECT_EQ(space, 6.0f) << "(21 + 3) / 4 font pixels at line height 21";
    struct Case {
        char16_t code;
        bool glyph;
    } cases[] = {{u'!', true}, {u'A', true}, {u'~', true}, {0x7F, false}, {0xE9, false}, {0x20, false}, {0x1F, false}};
    for (const Case& c : cases) {
        const float w = Width(font_, std::u16string(1, c.code));
        if (c.glyph) EXPECT_NE(w, space) << int(c.code);
        else EXPECT_EQ(w, space) << int(c.code) << " advances like a space";
    }
    // Code 0 ends the text inside the given length.
    uint32_t n = 0;
    const std::u16string cut = u"AB\0CD";
    float w = 0;
    ASSERT_TRUE(GrFontMeasure(font_, cut.c_str(), 5, 1e6f, 21.0f, 0, &n, &w));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(w, Width(font_, u"AB"));
    // Units: twice the line height is twice as wide.
    float wide = 0;
    ASSERT_TRUE(GrFontMeasure(font_, u"AB", 2, 1e6f, 42.0f, 0, &n, &wide));
    EXPECT_FLOAT_EQ(wide, 2 * Width(font_, u"AB"));
}

TEST_F(GrFontTest, WidthLimitKeepsTheLastCharacterThatFits) {
    const std::u16string s = u"Velmora text";
    const float full = Width(font_, s);
    for (uint32_t k = 1; k <= s.size(); ++k) {
        const float prefix = Width(font_, s.substr(0, k));
        uint32_t n = 0;
        float w = 0;
        ASSERT_TRUE(GrFontMeasure(font_, s.c_str(), uint32_t(s.size()), prefix, 21.0f, 0, &n, &w));
        EXPECT_EQ(w, prefix) << k;
        EXPECT_GE(n, k) << "a limit of the prefix's width takes at least the prefix";
        if (prefix < full) {
            EXPECT_LT(n, s.size());
        }
    }
    uint32_t n = 99;
    float w = 99;
    ASSERT_TRUE(GrFontMeasure(font_, s.c_str(), uint32_t(s.size()), 0.0f, 21.0f, 0, &n, &w));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(w, 0.0f);
}

TEST_F(GrFontTest, MnemonicUnderscoreUnderlinesTheNextCharacter) {
    uint32_t n = 0;
    EXPECT_EQ(Width(font_, u"A_B", GR_TEXT_MNEMONIC, &n), Width(font_, u"AB"));
    EXPECT_EQ(n, 3u) << "the skipped underscore is consumed";
    EXPECT_EQ(Width(font_, u"A__B", GR_TEXT_MNEMONIC), Width(font_, u"A_B"));

    HGrModel plain = Build(u"AB");
    HGrModel marked = Build(u"A_B", GR_TEXT_MNEMONIC);
    HGrModel doubled = Build(u"A__B", GR_TEXT_MNEMONIC);
    HGrModel literal = Build(u"A_B");
    ASSERT_TRUE(plain && marked && doubled && literal);
    const Cell a = ReadCell(plain), b = ReadCell(marked), c = ReadCell(doubled), d = ReadCell(literal);
    const uint32_t width = uint32_t(Width(font_, u"AB")) + 1;
    // Row 20 is the last of the 21 text rows: only the mnemonic's mark is there.
    EXPECT_TRUE(InkColumns(a, 20, width).empty());
    const std::vector<uint32_t> mark = InkColumns(b, 20, width);
    ASSERT_FALSE(mark.empty());
    EXPECT_EQ(mark.back() - mark.front() + 1, mark.size()) << "one unbroken mark";
    EXPECT_GT(mark.front(), uint32_t(Width(font_, u"A")) / 2) << "under B, not under A";
    for (uint32_t y = 0; y < 20; ++y) EXPECT_EQ(InkColumns(a, y, width), InkColumns(b, y, width)) << y;
    // A, underscore, underscore, B draws A, underscore, B without a mark.
    const uint32_t wide = uint32_t(Width(font_, u"A_B")) + 2;
    for (uint32_t y = 0; y < 21; ++y) EXPECT_EQ(InkColumns(c, y, wide), InkColumns(d, y, wide)) << y;
    for (HGrModel m : {plain, marked, doubled, literal}) HandleClose(m);
}

TEST_F(GrFontTest, UnderlineAndStrikeRows) {
    HGrModel plain = Build(u"ABC");
    HGrModel lined = Build(u"ABC", GR_TEXT_UNDERLINE | GR_TEXT_STRIKE);
    const Cell a = ReadCell(plain), b = ReadCell(lined);
    const uint32_t w = uint32_t(Width(font_, u"ABC"));
    EXPECT_TRUE(InkColumns(a, 20, w).empty());
    // Band column 0 is the text's column -1: the lines span w + 1 columns.
    EXPECT_EQ(InkColumns(b, 20, w + 8).size(), w + 1) << "the underline spans the text";
    EXPECT_EQ(InkColumns(b, 10, w + 8).size(), w + 1) << "the strike-through is row 21 / 2";
    HandleClose(plain);
    HandleClose(lined);
}

// The 16-bit pixels of a model's first cell, the whole cell: the page of a
// text `width` pixels wide, cut to 24 rows when it is a single band.
std::vector<uint16_t> CellPixels(HGrModel h, uint32_t width) {
    FntBandLayout l;
    EXPECT_TRUE(FntBandLayoutInit(&l, {0, 0}, kNoClip, 21.0f, width, 21));
    const FntPageSize ps = FntBandPageSize(&l, 0);
    const uint32_t rows = l.bandCount < 2 ? 24 : ps.height;
    GrModel* m = GrModelFromHandle(h);
    GrModelPart* p = m->parts[0];
    const auto* v = reinterpret_cast<const FntVertex*>(p->geoset->vertexData->bytes);
    const uint32_t left = uint32_t(std::lround(v[0].u * 256.0f - 0.5f));
    const uint32_t top = uint32_t(std::lround(v[0].v * 256.0f - 0.5f));
    EXPECT_LE(left + ps.width, 256u);
    EXPECT_LE(top + rows, 256u);
    const auto* t = static_cast<CIGrTexture2dData*>(p->material->set->textures[0]->texture);
    const auto* px = reinterpret_cast<const uint16_t*>(t->storage[0]);
    std::vector<uint16_t> out;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < ps.width; ++x) out.push_back(px[(top + y) * 256 + left + x]);
    return out;
}

// Builds keep their band and page buffers for the next: a text built after
// wider, heavier, underlined and many-page texts shows the same pixels as
// when it is built first.
TEST_F(GrFontTest, ATextLooksTheSameWhateverWasBuiltBefore) {
    // One band, two bands on one page, a mnemonic, a single dot.
    const std::u16string texts[] = {u"Hi", u"Velmora gate, north keep (3) of the Ember Quest", u"g_W", u"."};
    std::vector<std::vector<uint16_t>> first;
    for (const std::u16string& s : texts) {
        HGrModel m = Build(s, GR_TEXT_MNEMONIC);
        ASSERT_TRUE(m);
        first.push_back(CellPixels(m, uint32_t(Width(font_, s, GR_TEXT_MNEMONIC))));
        EXPECT_FALSE(first.back().empty());
        HandleClose(m);
    }
    std::u16string wide;
    while (Width(font_, wide) < 2400.0f) wide += u"WMW@";  // ten bands, two pages
    const uint8_t red[4] = {0, 0, 255, 255};
    for (uint32_t flags : {0u, GR_TEXT_HEAVY | GR_TEXT_UNDERLINE | GR_TEXT_STRIKE}) {
        HGrModel before = GrFontBuildModel(font_, wide.c_str(), uint32_t(wide.size()), 21.0f, FntPoint3{0, 0, 0},
                                           kNoClip, red, flags);
        ASSERT_TRUE(before);
        EXPECT_GE(GrModelFromHandle(before)->parts.count, 2u);
        for (size_t i = 0; i < std::size(texts); ++i) {
            HGrModel m = Build(texts[i], GR_TEXT_MNEMONIC);
            EXPECT_EQ(CellPixels(m, uint32_t(Width(font_, texts[i], GR_TEXT_MNEMONIC))), first[i])
                << i << " after flags " << flags;
            HandleClose(m);
        }
        HandleClose(before);
    }
}

// A build reuses what its measuring found for the band walks, unless the
// measuring loaded a range on the way. The build that loads a font's range
// file walks every band afresh; the same text built again by that font, and
// by the built-in font made of the same records, must show the same pixels.
TEST_F(GrFontTest, BandsLookTheSameWhetherTheMeasuringLoadedTheGlyphsOrNot) {
    uint32_t end = 0;
    for (int i = 0; i < 32; ++i) end += FntRleRecordLength(kFntBuiltinData, kFntBuiltinDataSize, end);
    const std::u16string path = Write("digits.bin", std::vector<uint8_t>(kFntBuiltinData, kFntBuiltinData + end));
    // Three bands on one page; a mnemonic and a straddling glyph in each
    // band boundary's neighbourhood come out of the same walks.
    std::u16string text;
    while (Width(font_, text) < 650.0f) text += u"0@1#2$3%4&5'6(7)8*9+:,;-<.=/>?!\"";
    const std::u16string marked = text.substr(0, 30) + u"_7" + text.substr(30);
    // The records split at "1" into two files: a font with levels from its
    // glyphs measures the text's start before the second file loads, and
    // the load gives every glyph new metrics.
    uint32_t split = 0;
    for (int i = 0; i < 16; ++i) split += FntRleRecordLength(kFntBuiltinData, kFntBuiltinDataSize, split);
    const std::u16string low = Write("low.bin", std::vector<uint8_t>(kFntBuiltinData, kFntBuiltinData + split));
    const std::u16string high =
        Write("high.bin", std::vector<uint8_t>(kFntBuiltinData + split, kFntBuiltinData + end));
    const std::u16string lowFirst = u"!!''..//" + text;
    struct Case {
        const std::u16string* text;
        uint32_t flags;
        bool twoFiles;
    } cases[] = {
        {&text, 0, false},
        {&marked, GR_TEXT_MNEMONIC | GR_TEXT_HEAVY, false},
        {&text, GR_TEXT_UNDERLINE | GR_TEXT_STRIKE | 0x4, false},
        {&lowFirst, 0, true},
    };
    for (const Case& c : cases) {
        HGrFont f = GrFontCreate(c.twoFiles, GrFontSize{18, 21});
        if (c.twoFiles) {
            GrFontAddRange(f, 0x21, 0x31, low.c_str());
            GrFontAddRange(f, 0x31, 0x41, high.c_str());
        } else {
            GrFontAddRange(f, 0x21, 0x41, path.c_str());
        }
        auto build = [&](HGrFont font) {
            HGrModel m = GrFontBuildModel(font, c.text->c_str(), uint32_t(c.text->size()), 21.0f,
                                          FntPoint3{0, 0, 0}, kNoClip, kWhite, c.flags);
            EXPECT_TRUE(m);
            EXPECT_GE(GrModelFromHandle(m)->parts[0]->geoset->vertexCount, 12u) << "three bands or more";
            std::vector<uint16_t> px = CellPixels(m, uint32_t(Width(font, *c.text, c.flags)));
            HandleClose(m);
            return px;
        };
        const std::vector<uint16_t> loading = build(f);
        EXPECT_EQ(GrFontRangeState(f, 0), 0u);
        EXPECT_EQ(build(f), loading) << "flags " << c.flags;
        if (!c.twoFiles) {
            EXPECT_EQ(build(font_), loading) << "flags " << c.flags;
        }
        HandleClose(f);
    }
}

TEST_F(GrFontTest, PagesBecomeCellsThatClosingTheModelGivesBack) {
    ASSERT_EQ(GrFontSheetCount(), 0u);
    // Texts of a given width: a short one, one of 198 pixels (one band),
    // and one past a band (two bands share a 256 x 64 page).
    auto textOf = [&](uint32_t target) {
        std::u16string s;
        while (Width(font_, s + u"l") <= float(target)) s += u"l";
        while (Width(font_, s + u"!") <= float(target)) s += u"!";
        while (Width(font_, s + u"'") <= float(target)) s += u"'";
        return s;
    };
    struct Case {
        uint32_t width;
        uint32_t cellArea;
    };
    const std::u16string exact = textOf(198);
    ASSERT_EQ(Width(font_, exact), 198.0f);
    HGrModel first = Build(exact);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GrFontSheetCount(), 1u);
    EXPECT_EQ(GrFontSheetFreeArea(0), 65536u - 256u * 24u) << "page 256 x 32, cell 256 x 24";
    GrModel* m = GrModelFromHandle(first);
    ASSERT_EQ(m->parts.count, 1u);
    EXPECT_EQ(m->layer, 6u);
    EXPECT_EQ(m->parts[0]->geoset->vertexCount, 4u);
    EXPECT_EQ(m->parts[0]->geoset->indexCount, 6u);
    HandleClose(first);
    EXPECT_EQ(GrFontSheetFreeArea(0), 65536u);

    const Case cases[] = {{20, 32u * 24u}, {198, 256u * 24u}, {300, 256u * 64u}};
    std::vector<HGrModel> models;
    uint64_t used = 0;
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            const std::u16string s = textOf(c.width);
            const uint64_t before = FreeArea() + (GrFontSheetCount() ? 0 : 65536);
            HGrModel h = Build(s);
            ASSERT_NE(h, nullptr);
            const uint64_t after = FreeArea();
            EXPECT_EQ(before - after, c.cellArea) << c.width;
            used += c.cellArea;
            models.push_back(h);
        }
    EXPECT_EQ(uint64_t(GrFontSheetCount()) * 65536 - FreeArea(), used);
    // Close in a mixed order; every cell comes back.
    for (size_t i : {3u, 0u, 5u, 1u, 4u, 2u}) HandleClose(models[i]);
    EXPECT_EQ(FreeArea(), uint64_t(GrFontSheetCount()) * 65536);
}

// Every page is drawn over what lies below by its alpha (the cells are
// transparent around the glyphs and past the text's end, up to the band's
// power-of-two width), and samples the cell through the quads' own texture
// coordinates, the one set their vertices carry.
TEST_F(GrFontTest, PagesBlendByTheirAlphaThroughTheQuadsOwnCoordinates) {
    std::u16string longText;
    while (Width(font_, longText) < 2400.0f) longText += u"The caravan leaves at dawn. ";
    for (const std::u16string& s : {std::u16string(u"Ok"), longText}) {
        HGrModel h = Build(s);
        ASSERT_NE(h, nullptr);
        GrModel* m = GrModelFromHandle(h);
        ASSERT_GE(m->parts.count, 1u);
        for (uint32_t i = 0; i < m->parts.count; ++i) {
            GrModelPart* part = m->parts[i];
            GrMaterialDrawInfo info{};
            GrMaterialGetDrawInfo(part->material, &info);
            EXPECT_TRUE(info.programFlags & GR_PROGRAM_TRANSLUCENT) << s.size() << " part " << i;
            EXPECT_EQ(GrMaterialGetTexArrayCount(part->material), GrFvfTexSetCount(part->geoset->vertexData->fvf));
            uint32_t caps[1] = {8}, flags = 0, last = 0;
            GrStageRecord rec[8];
            ASSERT_EQ(DdiStageProgramGetPass(info.programId, 0, caps, rec, &flags, &last), 1u);
            ASSERT_GE(caps[0], 2u);
            EXPECT_EQ(last, 1u) << "one pass";
            uint32_t textured = 0;
            for (uint32_t r = 0; r + 1 < caps[0]; ++r) {
                if (rec[r].texture < 0) continue;
                ++textured;
                EXPECT_EQ(rec[r].texCoord, 0) << "coordinate set 0, not a generated source";
            }
            EXPECT_EQ(textured, 1u);
            const GrStageRecord& end = rec[caps[0] - 1];
            EXPECT_EQ(end.alphaOp, 24);
            EXPECT_EQ(end.colorOp, 7) << "source alpha, inverse source alpha";
        }
        HandleClose(h);
    }
}

TEST_F(GrFontTest, FullSheetsMakeNewOnesAndTheFontsShareThem) {
    // A 64-row page per text of two bands: four fill a sheet.
    std::u16string s;
    while (Width(font_, s) < 300) s += u"W";
    HGrFont other = GrFontCreateDefault();
    std::vector<HGrModel> models;
    for (int i = 0; i < 5; ++i) {
        HGrFont f = i % 2 ? other : font_;
        models.push_back(GrFontBuildModel(f, s.c_str(), uint32_t(s.size()), 21.0f, FntPoint3{0, 0, 0}, kNoClip, kWhite, 0));
    }
    EXPECT_EQ(GrFontSheetCount(), 2u);
    HandleClose(other);
    EXPECT_EQ(GrFontSheetCount(), 2u) << "the other font still holds the cache";
    for (HGrModel m : models) HandleClose(m);
    EXPECT_EQ(FreeArea(), 2u * 65536u);
}

// Cells go to the first sheet that takes them, in creation order, whatever
// was placed before: a smaller cell still fits into an early sheet that
// larger ones skipped, and a cell given back early is taken again first.
TEST_F(GrFontTest, CellsTakeTheFirstSheetWithRoomAfterOtherSizesAndReturns) {
    std::u16string wide, narrow;
    while (Width(font_, wide) < 300) wide += u"W";        // two bands: a 256 x 64 cell
    while (Width(font_, narrow + u"l") <= 198) narrow += u"l";  // one band: a 256 x 24 cell
    std::vector<HGrModel> models;
    for (int i = 0; i < 3; ++i) models.push_back(Build(wide));
    models.push_back(Build(narrow));  // sheet 0: 256 x 40 left
    for (int i = 0; i < 9; ++i) models.push_back(Build(wide));
    ASSERT_EQ(GrFontSheetCount(), 4u);
    EXPECT_EQ(GrFontSheetFreeArea(0), 256u * 40u);
    EXPECT_EQ(GrFontSheetFreeArea(3), 65536u - 256u * 64u);
    models.push_back(Build(narrow));
    EXPECT_EQ(GrFontSheetFreeArea(0), 256u * 16u) << "the narrow cell fits where the wide ones did not";
    HandleClose(models[5]);  // a wide cell of sheet 1
    EXPECT_EQ(GrFontSheetFreeArea(1), 256u * 64u);
    models[5] = Build(wide);
    EXPECT_EQ(GrFontSheetFreeArea(1), 0u) << "the cell given back is taken again";
    EXPECT_EQ(GrFontSheetFreeArea(3), 65536u - 256u * 64u);
    models.push_back(Build(wide));
    EXPECT_EQ(GrFontSheetFreeArea(3), 65536u - 2u * 256u * 64u);
    for (HGrModel m : models) HandleClose(m);
    EXPECT_EQ(FreeArea(), 4u * 65536u);
}

// A closed text model's objects leave their storage for the next build:
// the same blocks come back, built afresh (ids from the tables, the new
// text's own pixels and quads, the cell a fresh one of the sheets).
TEST_F(GrFontTest, AClosedModelsStorageIsTakenByTheNextBuild) {
    HGrModel warm = Build(u"warm");  // the first build makes the sheet
    HGrModel first = Build(u"Kept apart");
    GrModel* m = GrModelFromHandle(first);
    GrModelPart* part = m->parts[0];
    const void* blocks[4] = {m, part, part->material, part->geoset};
    const Cell before = ReadCell(first);
    const uint32_t area = GrFontSheetFreeArea(0);
    HandleClose(first);
    EXPECT_GT(GrModel::PoolCount(), 0u);
    HGrModel second = Build(u"Other text!");
    GrModel* n = GrModelFromHandle(second);
    ASSERT_EQ(n->parts.count, 1u);
    const void* again[4] = {n, n->parts[0], n->parts[0]->material, n->parts[0]->geoset};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], blocks[i]) << i;
    EXPECT_EQ(GrIdLookup(GR_ID_MODEL, n->id), n);
    EXPECT_EQ(GrIdLookup(GR_ID_GEOSET, n->parts[0]->geoset->id), n->parts[0]->geoset);
    EXPECT_EQ(n->parts[0]->material->refcount, 1u) << "held by the part only";
    EXPECT_EQ(GrFontSheetFreeArea(0), area);
    const Cell after = ReadCell(second);
    EXPECT_NE(after.alpha, before.alpha);
    HandleClose(second);
    HGrModel third = Build(u"Kept apart");
    EXPECT_EQ(ReadCell(third).alpha, before.alpha) << "the same text looks the same in reused storage";
    HandleClose(third);
    HandleClose(warm);
}

// A text built again where its pixels were left writes only what changed:
// pixels of its own bands are left as they are (a mark put there behind the
// sheet's back stays), a different text in the same cell writes its own
// pixels, and after any write into the sheet the whole cell is written again.
TEST_F(GrFontTest, ATextBuiltAgainInItsCellWritesOnlyWhatChanged) {
    HGrModel warm = Build(u"warm");  // the first build makes the sheet
    const std::u16string texts[] = {u"Kept apart", u"Kept again", u"Velmora gate, north keep (3) of the Ember Quest"};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const uint32_t width = uint32_t(Width(font_, text));
        HGrModel m = Build(text);
        const std::vector<uint16_t> clean = CellPixels(m, width);
        GrModelPart* part = GrModelFromHandle(m)->parts[0];
        auto* t = static_cast<CIGrTexture2dData*>(part->material->set->textures[0]->texture);
        const auto* v = reinterpret_cast<const FntVertex*>(part->geoset->vertexData->bytes);
        const uint32_t left = uint32_t(std::lround(v[0].u * 256.0f - 0.5f));
        const uint32_t top = uint32_t(std::lround(v[0].v * 256.0f - 0.5f));
        uint16_t* mark = reinterpret_cast<uint16_t*>(t->storage[0]) + (top + 5) * 256 + left + 3;
        HandleClose(m);

        // The same text again: the mark is not written over.
        *mark ^= 0x5A5A;
        m = Build(text);
        std::vector<uint16_t> seen = CellPixels(m, width);
        ASSERT_EQ(seen.size(), clean.size());
        size_t differ = 0;
        for (size_t i = 0; i < seen.size(); ++i) differ += seen[i] != clean[i];
        EXPECT_EQ(differ, 1u) << "only the mark differs";
        HandleClose(m);

        // After a write into the sheet by anyone else, all of it again.
        const uint32_t r[4] = {0, 0, 1, 1};
        GrTexMarkDirty(t, r);
        m = Build(text);
        EXPECT_EQ(CellPixels(m, width), clean);
        HandleClose(m);

        // Another text in that cell shows its own pixels, as when built first.
        const std::u16string other = text + u"!";
        const uint32_t otherWidth = uint32_t(Width(font_, other));
        m = Build(other);
        const std::vector<uint16_t> changed = CellPixels(m, otherWidth);
        HandleClose(m);
        GrTexMarkDirty(t, r);
        m = Build(other);
        EXPECT_EQ(CellPixels(m, otherWidth), changed);
        HandleClose(m);
    }
    HandleClose(warm);
}

// A text built in the cell of another that differs from it in one thing
// deciding the pixels (text of the same width, a flag, the font's glyphs,
// its place against the clip) shows its own pixels, as when its whole cell
// is written, never those left there.
TEST_F(GrFontTest, ATextInTheCellOfOneThatDiffersInAnyInputShowsItsOwnPixels) {
    HGrModel warm = Build(u"warm");  // the first build makes the sheet
    // Two fonts of the built-in records from "!" to "@", one with the records
    // of "1" and "2" swapped: the same metrics, other pixels.
    std::vector<uint32_t> at(33, 0);
    for (int i = 0; i < 32; ++i) at[i + 1] = at[i] + FntRleRecordLength(kFntBuiltinData, kFntBuiltinDataSize, at[i]);
    std::vector<uint8_t> records(kFntBuiltinData, kFntBuiltinData + at[32]);
    std::vector<uint8_t> swapped(kFntBuiltinData, kFntBuiltinData + at[16]);
    swapped.insert(swapped.end(), kFntBuiltinData + at[17], kFntBuiltinData + at[18]);
    swapped.insert(swapped.end(), kFntBuiltinData + at[16], kFntBuiltinData + at[17]);
    swapped.insert(swapped.end(), kFntBuiltinData + at[18], kFntBuiltinData + at[32]);
    HGrFont plain = GrFontCreate(0, GrFontSize{FNT_BUILTIN_WIDTH, FNT_BUILTIN_HEIGHT});
    HGrFont other = GrFontCreate(0, GrFontSize{FNT_BUILTIN_WIDTH, FNT_BUILTIN_HEIGHT});
    GrFontAddRange(plain, 0x21, 0x41, Write("plain.bin", records).c_str());
    GrFontAddRange(other, 0x21, 0x41, Write("swapped.bin", swapped).c_str());
    for (HGrFont f : {plain, other}) HandleClose(GrFontBuildModel(f, u"1", 1, 21.0f, {0, 0, 0}, kNoClip, kWhite, 0));
    struct Text {
        HGrFont font;
        std::u16string text;
        uint32_t flags;
        FntPoint3 pos;
        FntClip clip;
    };
    // Clips that cut the same number of rows from a text at y 0 and at y 1.
    const FntClip left = {3.0f, -1e6f, 1e6f, 1e6f}, rows = {-1e6f, 2.0f, 1e6f, 20.0f},
                  lower = {-1e6f, 3.0f, 1e6f, 21.0f};
    const FntPoint3 origin = {0, 0, 0}, right = {0.5f, 0, 0}, up = {0, 1.0f, 0};
    struct Case {
        const char* what;
        Text base, variant;
    } cases[] = {
        {"text of the same width", {font_, u"Kept apart", 0, origin, kNoClip},
         {font_, u"Kept parat", 0, origin, kNoClip}},
        {"underline", {font_, u"Kept apart", 0, origin, kNoClip},
         {font_, u"Kept apart", GR_TEXT_UNDERLINE, origin, kNoClip}},
        {"strike", {font_, u"Kept apart", 0, origin, kNoClip}, {font_, u"Kept apart", GR_TEXT_STRIKE, origin, kNoClip}},
        {"mnemonic", {font_, u"Kept _apart", 0, origin, kNoClip},
         {font_, u"Kept _apart", GR_TEXT_MNEMONIC, origin, kNoClip}},
        {"font of the same metrics", {plain, u"1212", 0, origin, kNoClip}, {other, u"1212", 0, origin, kNoClip}},
        {"left clip", {font_, u"Kept apart", 0, origin, kNoClip}, {font_, u"Kept apart", 0, origin, left}},
        {"place in the clip", {font_, u"Kept apart", 0, origin, left}, {font_, u"Kept apart", 0, right, left}},
        {"height in the clip", {font_, u"Kept apart", 0, origin, rows}, {font_, u"Kept apart", 0, up, rows}},
        {"clip of the same height", {font_, u"Kept apart", 0, origin, rows}, {font_, u"Kept apart", 0, origin, lower}},
    };
    auto build = [](const Text& t) {
        return GrFontBuildModel(t.font, t.text.c_str(), uint32_t(t.text.size()), 21.0f, t.pos, t.clip, kWhite,
                                t.flags);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The variant's pixels with its whole cell written.
        HGrModel m = build(c.variant);
        ASSERT_TRUE(m);
        auto* t = static_cast<CIGrTexture2dData*>(GrModelFromHandle(m)->parts[0]->material->set->textures[0]->texture);
        HandleClose(m);
        const uint32_t r[4] = {0, 0, 1, 1};
        GrTexMarkDirty(t, r);
        m = build(c.variant);
        const Cell written = ReadCell(m);
        HandleClose(m);
        m = build(c.base);
        const Cell base = ReadCell(m);
        HandleClose(m);
        EXPECT_NE(base.alpha, written.alpha) << "the input changes the pixels";
        m = build(c.variant);
        const Cell seen = ReadCell(m);
        HandleClose(m);
        EXPECT_EQ(seen.left, base.left) << "in the cell the base text left";
        EXPECT_EQ(seen.top, base.top);
        EXPECT_EQ(seen.alpha, written.alpha);
    }
    HandleClose(other);
    HandleClose(plain);
    HandleClose(warm);
}

TEST_F(GrFontTest, AModelMayOutliveTheLastFont) {
    HGrModel h = Build(u"Outlives");
    HandleClose(font_);
    EXPECT_EQ(GrFontSheetCount(), 0u);
    const Cell c = ReadCell(h);  // its pixels are still there
    EXPECT_FALSE(InkColumns(c, 10, 64).empty());
    HandleClose(h);
    font_ = GrFontCreateDefault();
}

TEST_F(GrFontTest, ClippedAwayTextBuildsAModelWithNothingVisible) {
    const uint64_t before = GrFontSheetCount() ? FreeArea() : 65536;
    HGrModel h = Build(u"Hidden", 0, FntClip{100, 100, 200, 200});
    ASSERT_NE(h, nullptr);
    GrModel* m = GrModelFromHandle(h);
    ASSERT_EQ(m->parts.count, 1u);
    EXPECT_EQ(m->parts[0]->visible, 0);
    EXPECT_EQ(m->parts[0]->geoset->vertexCount, 0u);
    HandleClose(h);
    EXPECT_EQ(FreeArea(), before);
}

TEST_F(GrFontTest, RangesLoadLazilyUnloadWhenIdleAndDamagedFilesFallBack) {
    // The built-in records of "!" to "@" (32 codes) make a sound range file.
    uint32_t end = 0;
    for (int i = 0; i < 32; ++i) end += FntRleRecordLength(kFntBuiltinData, kFntBuiltinDataSize, end);
    const std::vector<uint8_t> good(kFntBuiltinData, kFntBuiltinData + end);
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    std::vector<uint8_t> noise(200, 0xA7);
    HGrFont f = GrFontCreate(0, GrFontSize{18, 21});
    const std::u16string goodPath = Write("good.bin", good);
    GrFontAddRange(f, 0x41, 0x44, Write("cut.bin", cut).c_str());       // A B C: truncated
    GrFontAddRange(f, 0x44, 0x46, Write("noise.bin", noise).c_str());   // D E: not records
    GrFontAddRange(f, 0x46, 0x48, (std::u16string(dir_.begin(), dir_.end()) + u"/missing.bin").c_str());
    GrFontAddRange(f, 0x21, 0x41, goodPath.c_str());                    // "!".."@": the first 32 records
    for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(GrFontRangeState(f, r), 2u);

    const float space = Width(f, u" ");
    struct Case {
        const char16_t* text;
        bool builtin;  // drawn with the built-in glyphs
        uint32_t range, state;
    } cases[] = {
        {u"ABC", true, 0, 1}, {u"DE", true, 1, 1}, {u"F", false, 2, 1}, {u"!0@", true, 3, 0},
    };
    GrFontFrameUpdateAt(1000);
    for (const Case& c : cases) {
        const float w = Width(f, c.text);
        EXPECT_EQ(GrFontRangeState(f, c.range), c.state) << c.range;
        if (c.builtin) EXPECT_EQ(w, Width(font_, c.text)) << c.range;
        else EXPECT_EQ(w, space) << "a missing range's codes advance like a space";
    }
    // A range's end code is not part of it: "A" (0x41) lies in the damaged
    // range, not the good one that ends there.
    GrFontAddRange(f, 0x41, 0x42, goodPath.c_str());
    EXPECT_EQ(Width(f, u"A"), Width(font_, u"A"));
    EXPECT_EQ(GrFontRangeState(f, 4), 2u) << "the earlier range answered";

    // Idle for more than five minutes: unloaded, then loaded again from the
    // file on the next lookup (here the file is gone, so it fails then).
    GrFontFrameUpdateAt(1000 + 300000);
    GrFontUnloadIdle();
    EXPECT_EQ(GrFontRangeState(f, 3), 0u) << "exactly 300000 ms is not idle enough";
    GrFontFrameUpdateAt(1000 + 300001);
    GrFontUnloadIdle();
    EXPECT_EQ(GrFontRangeState(f, 3), 4u);
    EXPECT_EQ(GrFontRangeState(font_, 0), 3u) << "a range built from data stays";
    EXPECT_EQ(Width(font_, u"!"), Width(font_, u"!"));
    unlink(std::string(goodPath.begin(), goodPath.end()).c_str());
    EXPECT_EQ(Width(f, u"!"), space);
    EXPECT_EQ(GrFontRangeState(f, 3), 1u);
    HandleClose(f);
}

TEST_F(GrFontTest, InvalidArgumentsAreRefused) {
    float w;
    uint32_t n;
    EXPECT_DEATH(GrFontMeasure(font_, u"A", 1, 10, 0.0f, 0, &n, &w), "invalid arguments");
    EXPECT_DEATH(GrFontMeasure(font_, nullptr, 1, 10, 21.0f, 0, &n, &w), "invalid arguments");
    EXPECT_DEATH(GrFontBuildModel(font_, u"A", 1, -1.0f, FntPoint3{0, 0, 0}, kNoClip, kWhite, 0), "invalid arguments");
}

}  // namespace
