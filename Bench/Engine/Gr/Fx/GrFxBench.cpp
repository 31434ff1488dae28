// Text bands and effects, CPU per frame.
//
// Text: 1,000 UI strings of 40 characters a frame in the built-in font, its
// glyphs cached (records parsed and measured once): measuring, band layout,
// rasterising the coverage into bands, colouring it into "ARGB 4444" pages
// and the quads (BM_TextModelsOurs: the whole model build, cells, materials
// and models included). The peer places the same strings from cached FreeType
// bitmaps of the same face by their advances (no shaping), composites the
// coverage into a line buffer and colours it through a table.
//
// Changing text (BM_TextChangingOurs against BM_TextChangingAtlasPeer, at
// 250, 1,000 and 4,000 strings): a quarter of the strings get new text
// every frame (words and a count that never repeats, so no cache of whole
// strings can hold them), and the whole frame is timed: our side closes the
// changed strings' models, builds new ones and runs the font's frame
// upkeep; the peer lays the changed strings out as quads over a glyph
// atlas that FreeType renders glyphs into on first use, as a typical text
// renderer keeps its glyphs.
//
// Effects: a cloud of about 2,000 particles and a 32 x 32 cloth, one update
// and one output per frame.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Bench/BenchRatio.h"
#include "Engine/Gr/FntBand.h"
#include "Engine/Gr/FntBuiltin.h"
#include "Engine/Gr/FntConvert.h"
#include "Engine/Gr/FntRle.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrView.h"

namespace {

std::vector<std::u16string> Strings() {
    static const char* words[] = {"Velmora", "gate", "north", "keep", "Sword", "of", "the", "Ember", "Quest",
                                  "log", "Party", "invite", "Guild", "hall", "42", "copper", "(3)", "Map"};
    std::vector<std::u16string> out;
    uint32_t r = 7;
    for (int i = 0; i < 1000; ++i) {
        std::u16string s;
        while (s.size() < 40) {
            r = r * 1103515245u + 12345u;
            const char* w = words[(r >> 16) % 18];
            for (const char* c = w; *c && s.size() < 40; ++c) s.push_back(char16_t(*c));
            if (s.size() < 40) s.push_back(u' ');
        }
        out.push_back(s);
    }
    return out;
}

struct BuiltinFont {
    FntHash table;
    uint32_t spacing = 1, space = 6, ink = 127;
    BuiltinFont() {
        uint32_t n;
        FntRangeParse(kFntBuiltinData, kFntBuiltinDataSize, FNT_BUILTIN_FIRST, 0x10000, 0, &table, &n);
        uint32_t i = 0;
        for (FntGlyph* g = FntHashNext(&table, &i); g; g = FntHashNext(&table, &i))
            FntGlyphMeasure(g, kFntBuiltinData, kFntBuiltinDataSize, FNT_BUILTIN_HEIGHT, ink, FntIsLetter(g->code));
    }
};

void BM_TextBandsOurs(benchmark::State& state) {
    static BuiltinFont font;
    const auto strings = Strings();
    const FntColorKey key{IMG_FMT_ARGB4444, 0xFFE0D0B0u, 0, 255, 255, 255};
    const FntColor* table = FntColorGet(key);
    std::vector<uint16_t> page(256 * 256);
    std::vector<uint8_t> compact(256 * 32);
    std::vector<FntVertex> v;
    std::vector<uint16_t> ix;
    std::vector<uint32_t> starts;
    FntBandLayout band;
    const FntClip clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    std::vector<uint32_t> origins;
    std::vector<const FntGlyph*> glyphs;
    for (auto _ : state) {
        for (const std::u16string& s : strings) {
            // Measure (and keep the origins for the rasteriser).
            FntPen pen;
            FntPenStart(&pen, 0);
            uint32_t prev = 1, width = 0;
            origins.clear();
            glyphs.clear();
            for (char16_t ch : s) {
                const FntGlyph* g = ch == u' ' ? nullptr : FntHashLookup(&font.table, uint16_t(ch));
                if (g) {
                    const uint32_t w = FntGlyphWidth(g, kFntBuiltinData, kFntBuiltinDataSize);
                    origins.push_back(FntPenPlace(&pen, g, g->hasBands && !prev ? font.spacing : 0, prev));
                    glyphs.push_back(g);
                    width = FntPenAdvance(&pen, g, w, g->hasBands ? font.spacing : 0);
                    prev = g->hasBands;
                } else {
                    width = FntPenBlank(&pen, font.space) + font.space;
                    prev = 1;
                }
            }
            if (!FntBandLayoutInit(&band, {0, 0}, clip, 21.0f, width, FNT_BUILTIN_HEIGHT)) continue;
            FntRect r;
            for (uint32_t k = 0; FntBandRect(&band, k, &r); ++k) {
                FntBandClear(&band);
                for (size_t i = 0; i < glyphs.size(); ++i) {
                    const int32_t x = int32_t(origins[i]) - r.left;
                    if (x + int32_t(FNT_BUILTIN_WIDTH) <= 0 || x >= int32_t(band.W)) continue;
                    FntBandBlit(&band, x, r.top, r.bottom, uint32_t(std::min(r.right, band.visible.right) - r.left),
                                kFntBuiltinData, kFntBuiltinDataSize, glyphs[i]->offset);
                }
                uint32_t yo;
                const uint32_t p = FntBandPage(&band, k, &yo);
                const FntPageSize ps = FntBandPageSize(&band, p);
                const uint32_t cw = std::min<uint32_t>(uint32_t(r.right - r.left), ps.width);
                const uint32_t ch = std::min(band.H, ps.height - yo);
                const uint8_t* src[1] = {band.level[0]};
                if (cw != band.W) {
                    for (uint32_t y = 0; y < ch; ++y)
                        memcpy(&compact[size_t(y) * cw], band.level[0] + size_t(y) * band.W, cw);
                    src[0] = compact.data();
                }
                uint8_t* target[1] = {reinterpret_cast<uint8_t*>(page.data())};
                FontConvert(target, 0, yo, ps.width, src, cw, ch, 1, 0, table, 2);
            }
            FntGeoBuild({0, 0, 0}, clip, 21.0f, &band, &v, &ix, &starts);
        }
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The whole text model build of the same strings: pages placed as cells of
// the shared sheets, materials, geosets and models; each model is closed
// again (giving its cells back) after the frame, untimed.
void BM_TextModelsOurs(benchmark::State& state) {
    const auto strings = Strings();
    HGrFont font = GrFontCreateDefault();
    const uint8_t colour[4] = {0xB0, 0xD0, 0xE0, 0xFF};
    const FntClip clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    std::vector<HGrModel> models(strings.size());
    // One frame before timing: the sheets are made and their storage first
    // touched once, as when a font is already in use.
    for (size_t i = 0; i < strings.size(); ++i)
        models[i] = GrFontBuildModel(font, strings[i].c_str(), uint32_t(strings[i].size()), 21.0f,
                                     FntPoint3{0, 0, 0}, clip, colour, 0);
    for (HGrModel m : models) HandleClose(m);
    GrFontFrameUpdate();
    for (auto _ : state) {
        for (size_t i = 0; i < strings.size(); ++i)
            models[i] = GrFontBuildModel(font, strings[i].c_str(), uint32_t(strings[i].size()), 21.0f,
                                         FntPoint3{0, 0, 0}, clip, colour, 0);
        state.PauseTiming();
        for (HGrModel m : models) HandleClose(m);
        GrFontFrameUpdate();
        state.ResumeTiming();
    }
    HandleClose(font);
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_TextFreeTypePeer(benchmark::State& state) {
    struct Cached {
        int left, top, advance;
        uint32_t w, h;
        std::vector<uint8_t> bits;
    };
    static std::vector<Cached> cache(128);
    static int ascender = 0;
    static FT_Library lib;
    static FT_Face face;
    static bool ready = [] {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face);
        FT_Set_Pixel_Sizes(face, 0, 17);
        ascender = int(face->size->metrics.ascender >> 6);
        for (uint32_t c = 32; c < 127; ++c) {
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            const FT_Bitmap& b = face->glyph->bitmap;
            Cached& g = cache[c];
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.advance = int(face->glyph->advance.x >> 6);
            g.w = b.width;
            g.h = b.rows;
            for (uint32_t y = 0; y < b.rows; ++y) g.bits.insert(g.bits.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + b.width);
        }
        return true;
    }();
    (void)ready;
    const auto strings = Strings();
    const FntColor* table = FntColorGet({IMG_FMT_ARGB4444, 0xFFE0D0B0u, 0, 255, 255, 255});
    std::vector<uint8_t> line(1024 * 32);
    std::vector<uint16_t> page(1024 * 32);
    for (auto _ : state) {
        for (const std::u16string& s : strings) {
            int pen = 0, width = 0;
            for (char16_t ch : s) width += cache[ch].advance;
            const uint32_t W = uint32_t(width + 2), H = 22;
            std::fill(line.begin(), line.begin() + W * H, 0);
            for (char16_t ch : s) {
                const Cached& g = cache[ch];
                const int x0 = pen + g.left, y0 = ascender - g.top;
                for (uint32_t y = 0; y < g.h; ++y) {
                    const int row = y0 + int(y);
                    if (row < 0 || row >= int(H)) continue;
                    uint8_t* d = &line[size_t(row) * W];
                    for (uint32_t x = 0; x < g.w; ++x) {
                        const int col = x0 + int(x);
                        if (col < 0 || col >= int(W)) continue;
                        d[col] = std::max(d[col], g.bits[y * g.w + x]);
                    }
                }
                pen += g.advance;
            }
            for (uint32_t i = 0; i < W * H; ++i) page[i] = uint16_t(table->layers[0][line[i]]);
        }
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The text of string `i` in frame `frame`: 40 characters of words and the
// frame's own count, different in every frame.
void ChangingText(uint32_t frame, uint32_t i, std::u16string* out) {
    static const char* words[] = {"Velmora", "gate", "north", "keep", "Sword", "of", "the", "Ember", "Quest",
                                  "log", "Party", "invite", "Guild", "hall", "copper", "(3)", "Map"};
    char num[24];
    std::snprintf(num, sizeof num, "%u:%u ", frame, i);
    out->clear();
    for (const char* c = num; *c; ++c) out->push_back(char16_t(*c));
    uint32_t r = frame * 2654435761u + i * 40503u + 1;
    while (out->size() < 40) {
        r = r * 1103515245u + 12345u;
        for (const char* c = words[(r >> 16) % 17]; *c && out->size() < 40; ++c) out->push_back(char16_t(*c));
        if (out->size() < 40) out->push_back(u' ');
    }
}

void BM_TextChangingOurs(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    HGrFont font = GrFontCreateDefault();
    const uint8_t colour[4] = {0xB0, 0xD0, 0xE0, 0xFF};
    const FntClip clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    std::vector<HGrModel> models(n);
    std::u16string text;
    uint32_t frame = 0;
    const auto build = [&](uint32_t i) {
        ChangingText(frame, i, &text);
        models[i] = GrFontBuildModel(font, text.c_str(), uint32_t(text.size()), 21.0f, FntPoint3{0, 0, 0}, clip,
                                     colour, 0);
    };
    for (uint32_t i = 0; i < n; ++i) build(i);
    GrFontFrameUpdate();
    for (auto _ : state) {
        ++frame;
        for (uint32_t i = frame % 4; i < n; i += 4) {
            HandleClose(models[i]);
            build(i);
        }
        GrFontFrameUpdate();
    }
    for (HGrModel m : models) HandleClose(m);
    GrFontFrameUpdate();
    HandleClose(font);
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

void BM_TextChangingAtlasPeer(benchmark::State& state) {
    struct Glyph {
        bool in = false;
        int left = 0, top = 0, advance = 0;
        uint32_t w = 0, h = 0, u = 0, v = 0;  // place in the atlas
    };
    struct Quad {
        float x0, y0, x1, y1, u0, v0, u1, v1;
        uint32_t colour;
    };
    constexpr uint32_t kAtlas = 512;
    static FT_Library lib;
    static FT_Face face;
    static const bool ready = [] {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face);
        FT_Set_Pixel_Sizes(face, 0, 17);
        return true;
    }();
    (void)ready;
    const uint32_t n = uint32_t(state.range(0));
    // A fresh atlas for each run: glyphs are rendered and packed in shelves
    // as they are first met.
    std::vector<Glyph> glyphs(128);
    std::vector<uint8_t> atlas(kAtlas * kAtlas), texture(kAtlas * kAtlas);
    uint32_t shelfX = 0, shelfY = 0, shelfH = 0, dirtyTop = kAtlas, dirtyBottom = 0;
    const auto glyph = [&](char16_t ch) -> const Glyph& {
        Glyph& g = glyphs[ch < 128 ? ch : u'?'];
        if (g.in) return g;
        FT_Load_Char(face, ch < 128 ? ch : u'?', FT_LOAD_RENDER);
        const FT_Bitmap& b = face->glyph->bitmap;
        if (shelfX + b.width > kAtlas) shelfX = 0, shelfY += shelfH + 1, shelfH = 0;
        g = {true, face->glyph->bitmap_left, face->glyph->bitmap_top, int(face->glyph->advance.x >> 6), b.width,
             b.rows, shelfX, shelfY};
        for (uint32_t y = 0; y < b.rows; ++y)
            std::memcpy(&atlas[size_t(shelfY + y) * kAtlas + shelfX], b.buffer + y * b.pitch, b.width);
        dirtyTop = std::min(dirtyTop, shelfY);
        dirtyBottom = std::max(dirtyBottom, shelfY + b.rows);
        shelfX += b.width + 1;
        shelfH = std::max(shelfH, b.rows);
        return g;
    };
    std::vector<std::vector<Quad>> quads(n);
    std::u16string text;
    uint32_t frame = 0;
    const auto build = [&](uint32_t i) {
        ChangingText(frame, i, &text);
        std::vector<Quad>& q = quads[i];
        q.clear();
        const float inv = 1.0f / float(kAtlas);
        int pen = 0;
        for (char16_t ch : text) {
            const Glyph& g = glyph(ch);
            if (g.w) {
                const float x0 = float(pen + g.left), y0 = float(-g.top);
                q.push_back({x0, y0, x0 + float(g.w), y0 + float(g.h), float(g.u) * inv, float(g.v) * inv,
                             float(g.u + g.w) * inv, float(g.v + g.h) * inv, 0xFFE0D0B0u});
            }
            pen += g.advance;
        }
    };
    // The frame's upload of the atlas rows that gained glyphs.
    const auto upload = [&] {
        if (dirtyTop < dirtyBottom)
            std::memcpy(&texture[size_t(dirtyTop) * kAtlas], &atlas[size_t(dirtyTop) * kAtlas],
                        size_t(dirtyBottom - dirtyTop) * kAtlas);
        dirtyTop = kAtlas, dirtyBottom = 0;
    };
    for (uint32_t i = 0; i < n; ++i) build(i);
    upload();
    for (auto _ : state) {
        ++frame;
        for (uint32_t i = frame % 4; i < n; i += 4) build(i);
        upload();
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

void BM_Cloud2000(benchmark::State& state) {
    GrRandSeed(1);
    HGrCloud h = GrCloudCreate(0, {0, 0, 0}, 1.0f, {0, 0, -9.8f}, 0.1f, 1.0f, 1.0f, 0, nullptr, GR_CLOUD_QUADS);
    GrCloudAddEmitter(h, GR_EMIT_BALL, 0.0005f, 0, 1, {0, 0, 5}, 0, 0, 0, 0, 1, 1, 1, 2);
    GrTransResetAll();
    GrCloudSetEmitterTransform(h, 0);
    const uint32_t on = 1;
    for (int f = 0; f < 60; ++f) GrCloudUpdate(h, {0, 0, 0}, 1.0f / 30, 1, &on);
    CIGrCloud* c = GrCloudFromHandle(h);
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    GrTransMatrix T, V;
    GrMatrixIdentity(&T);
    GrMatrixIdentity(&V);
    for (auto _ : state) {
        GrCloudUpdate(h, {0, 0, 0}, 1.0f / 30, 1, &on);
        vertices.resize(size_t(c->GetVertexCount()) * 24);
        indices.resize(c->GetIndexCount());
        uint32_t world;
        c->OutputVertices(c->GetVertexCount(), vertices.data(), 0x109, c->GetIndexCount(), indices.data(), &T, &V,
                          &world, 0);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["particles"] = double(c->particles.size());
    HandleClose(h);
}

void BM_Cloth32(benchmark::State& state) {
    const uint32_t n = 32;
    std::vector<float> verts;
    std::vector<uint16_t> idx, pairs;
    std::vector<float> rests;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const float v[5] = {float(x) * 4, -float(y) * 4, 0, float(x) / 31, float(y) / 31};
            verts.insert(verts.end(), v, v + 5);
            const uint32_t i = y * n + x;
            if (x + 1 < n) { pairs.push_back(uint16_t(i)); pairs.push_back(uint16_t(i + 1)); rests.push_back(4); }
            if (y + 1 < n) { pairs.push_back(uint16_t(i)); pairs.push_back(uint16_t(i + n)); rests.push_back(4); }
            if (x + 1 < n && y + 1 < n)
                for (uint32_t q : {i, i + n, i + 1, i + 1, i + n, i + n + 1}) idx.push_back(uint16_t(q));
        }
    HGrCloth h = GrClothCreate(1, n * n, verts.data(), uint32_t(idx.size()), idx.data(), n, nullptr, 1, nullptr, 0,
                               nullptr, GR_CLOTH_NORMALIZE);
    GrClothSetConstraints(h, 0, uint32_t(rests.size()), reinterpret_cast<const uint16_t(*)[2]>(pairs.data()),
                          rests.data());
    CIGrCloth* c = GrClothFromHandle(h);
    GrTransMatrix I;
    GrMatrixIdentity(&I);
    auto bone = [](void*, uint32_t) -> const GrTransMatrix* { return nullptr; };
    std::vector<float> out(size_t(n) * n * 8);
    std::vector<uint16_t> oi(idx.size());
    for (auto _ : state) {
        GrClothStep(c, 4, 1.0f / 30, 0, &I, 1, bone, nullptr, {0, 0, -980}, 1);
        uint32_t world;
        c->OutputVertices(n * n, out.data(), c->GetVertexFormat(), uint32_t(oi.size()), oi.data(), &I, nullptr, &world, 0);
        benchmark::DoNotOptimize(out.data());
    }
    HandleClose(h);
}

}  // namespace

BENCHMARK(BM_TextBandsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFreeTypePeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextModelsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextChangingOurs)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TextChangingAtlasPeer)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Cloud2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cloth32)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv, {{"1,000 text strings a frame", "BM_TextBandsOurs", "BM_TextFreeTypePeer"},
                                             {"1,000 text models a frame", "BM_TextModelsOurs", "BM_TextFreeTypePeer"},
                                             {"a quarter changing / glyph atlas", "BM_TextChangingOurs",
                                              "BM_TextChangingAtlasPeer"}});
}
