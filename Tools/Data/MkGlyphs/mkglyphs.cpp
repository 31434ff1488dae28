// Glyph range generator: renders a TrueType face with FreeType at the pixel
// size whose line (ascender + descender) fits a given line height and packs
// each glyph's 8-bit coverage into the client's run-length glyph records.
//
// It shares no code with the client: the record writer below is written from
// the record layout alone, so that a fault in the client's reader is not
// mirrored here.
//
//   mkglyphs --font FILE --line-height L --first C --end E
//            [--out RANGE] [--dump TEXT] [--cxx SYMBOL FILE]
//
// --out writes the range file (the records of codes C .. E-1 back to back; a
// code without a glyph in the face gets a 1 x 1 clear record). --dump writes
// what was packed, one glyph per block: "code top width height", then height
// lines of width hexadecimal coverage bytes (the values the records decode
// to), and the face's pixel size. --cxx writes a C++ source defining SYMBOL
// (the range bytes) and SYMBOL##Size.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t kLevels[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

struct Nibbles {
    std::vector<uint8_t> bytes;
    bool high = false;
    void put(unsigned v) {
        if (v > 15) {
            fprintf(stderr, "mkglyphs: nibble out of range\n");
            exit(2);
        }
        if (!high) bytes.push_back(uint8_t(v));
        else bytes.back() = uint8_t(bytes.back() | (v << 4));
        high = !high;
    }
    void small(unsigned v) {  // 0..127
        if (v < 8) put(v);
        else {
            put((v & 7) | 8);
            put(v >> 3);
        }
    }
    void run(unsigned len) {  // >= 1
        unsigned n = len - 1;
        if (n < 15) {
            put(n);
            return;
        }
        put(15);
        n -= 15;
        while (n >= 15) {
            put(15);
            n -= 15;
        }
        put(n);
    }
};

unsigned NearestLevel(unsigned c) {
    unsigned best = 0;
    for (unsigned i = 1; i < 16; ++i)
        if (abs(int(kLevels[i]) - int(c)) < abs(int(kLevels[best]) - int(c))) best = i;
    return best;
}

struct Glyph {
    unsigned code, top, width, height;
    std::vector<uint8_t> cov;  // quantised
};

void Encode(const Glyph& g, Nibbles* out) {
    out->small(g.top);
    out->small(g.width - 1);
    out->small(g.height - 1);
    bool binary = true;
    for (uint8_t c : g.cov) binary = binary && (c == 0 || c == 255);
    const size_t n = g.cov.size();
    if (binary) {
        unsigned mode = g.cov[0] == 255 ? 15 : 0;
        out->put(mode);
        size_t i = 0;
        while (i < n) {
            size_t j = i;
            while (j < n && g.cov[j] == g.cov[i]) ++j;
            out->run(unsigned(j - i));
            i = j;
        }
    } else {
        out->put(1);
        size_t i = 0;
        while (i < n) {
            unsigned idx = NearestLevel(g.cov[i]);
            if (idx == 0 || idx == 15) {
                size_t j = i;
                while (j < n && g.cov[j] == g.cov[i]) ++j;
                out->put(idx);
                out->run(unsigned(j - i));
                i = j;
            } else {
                out->put(idx);
                ++i;
            }
        }
    }
    if (out->high) out->high = false;  // the next record starts on a byte
}

[[noreturn]] void Usage() {
    fprintf(stderr,
            "usage: mkglyphs --font FILE --line-height L --first C --end E [--out RANGE] [--dump TEXT] "
            "[--cxx SYMBOL FILE]\n");
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string font, out, dump, cxxSymbol, cxxFile;
    unsigned lineHeight = 0, first = 0, end = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        if (a == "--font") font = next();
        else if (a == "--line-height") lineHeight = unsigned(strtoul(next().c_str(), nullptr, 0));
        else if (a == "--first") first = unsigned(strtoul(next().c_str(), nullptr, 0));
        else if (a == "--end") end = unsigned(strtoul(next().c_str(), nullptr, 0));
        else if (a == "--out") out = next();
        else if (a == "--dump") dump = next();
        else if (a == "--cxx") {
            cxxSymbol = next();
            cxxFile = next();
        } else Usage();
    }
    if (font.empty() || lineHeight < 2 || lineHeight > 128 || first == 0 || end <= first || end > 0x10000) Usage();

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, font.c_str(), 0, &face)) {
        fprintf(stderr, "mkglyphs: cannot open %s\n", font.c_str());
        return 1;
    }
    // The largest pixel size whose rounded ascender and descender fit the line.
    unsigned pixel = 0, ascender = 0;
    for (unsigned p = 2; p <= 128; ++p) {
        FT_Set_Pixel_Sizes(face, 0, p);
        unsigned asc = unsigned(std::ceil(face->size->metrics.ascender / 64.0));
        unsigned desc = unsigned(std::ceil(-face->size->metrics.descender / 64.0));
        if (asc + desc > lineHeight) break;
        pixel = p;
        ascender = asc;
    }
    if (!pixel) {
        fprintf(stderr, "mkglyphs: no pixel size fits line height %u\n", lineHeight);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, pixel);

    std::vector<Glyph> glyphs;
    for (unsigned code = first; code < end; ++code) {
        Glyph g{code, 0, 1, 1, {0}};
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (index && !FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) &&
            !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            int top = int(ascender) - face->glyph->bitmap_top;
            unsigned skip = top < 0 ? unsigned(-top) : 0;  // rows above the line are cut
            if (bm.width > 0 && bm.rows > skip && bm.width <= 128) {
                unsigned rows = std::min<unsigned>(bm.rows - skip, 128);
                g.top = top < 0 ? 0 : unsigned(top);
                if (g.top > 127) g.top = 127;
                g.width = bm.width;
                g.height = rows;
                g.cov.assign(size_t(g.width) * g.height, 0);
                for (unsigned r = 0; r < rows; ++r)
                    for (unsigned c = 0; c < g.width; ++c)
                        g.cov[size_t(r) * g.width + c] = kLevels[NearestLevel(bm.buffer[(r + skip) * bm.pitch + c])];
            }
        }
        glyphs.push_back(g);
    }

    Nibbles packed;
    for (const Glyph& g : glyphs) Encode(g, &packed);

    if (!out.empty()) {
        FILE* f = fopen(out.c_str(), "wb");
        if (!f || fwrite(packed.bytes.data(), 1, packed.bytes.size(), f) != packed.bytes.size() || fclose(f)) {
            fprintf(stderr, "mkglyphs: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    if (!dump.empty()) {
        FILE* f = fopen(dump.c_str(), "w");
        if (!f) return 1;
        fprintf(f, "pixel %u ascender %u line %u\n", pixel, ascender, lineHeight);
        for (const Glyph& g : glyphs) {
            fprintf(f, "%u %u %u %u\n", g.code, g.top, g.width, g.height);
            for (unsigned r = 0; r < g.height; ++r) {
                for (unsigned c = 0; c < g.width; ++c) fprintf(f, "%02x", g.cov[size_t(r) * g.width + c]);
                fputc('\n', f);
            }
        }
        fclose(f);
    }
    if (!cxxFile.empty()) {
        FILE* f = fopen(cxxFile.c_str(), "w");
        if (!f) return 1;
        fprintf(f, "// Generated by Tools/Data/MkGlyphs from %s, line height %u (pixel size %u).\n",
                font.substr(font.find_last_of('/') + 1).c_str(), lineHeight, pixel);
        fprintf(f, "#include <cstddef>\n#include <cstdint>\n\nextern const uint8_t %s[];\nextern const size_t %sSize;\n",
                cxxSymbol.c_str(), cxxSymbol.c_str());
        fprintf(f, "const uint8_t %s[] = {", cxxSymbol.c_str());
        for (size_t i = 0; i < packed.bytes.size(); ++i) fprintf(f, "%s%u,", i % 24 ? "" : "\n    ", packed.bytes[i]);
        fprintf(f, "\n};\nconst size_t %sSize = sizeof(%s);\n", cxxSymbol.c_str(), cxxSymbol.c_str());
        fclose(f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
