// The skill icon's two material files ("AMAT" version 4: "GRMT", a "GRSN"
// stage list and a "DX9S" block with one technique "medium" of one pass),
// laid out once from their parts. Both pixel shaders are version 1.1 and
// premultiply the icon (t0) by its own alpha; alpha comes from the model
// colour, bound as "grModelColor" to c0.
//   normal: colour = lerp(s, border.rgb, border.a), textures {icon, border}
//   dimmed: g = 0.25 s + 0.75 luminance(s); colour = lerp(g, grey.rgb,
//           grey.a), textures {icon, border, grey}, the second sampler
//           reading the third texture.
// A device without the shader draws the stage list: the icon, then the
// second texture blended over it by its own alpha.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Ui/Controls/GmCtlSkImage.h"

namespace {

class Writer {
public:
    size_t Here() const { return m_buf.size(); }
    void   Label(const std::string& name) { m_labels.emplace_back(name, Here()); }
    void   U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_buf.push_back(uint8_t(v >> (8 * i)));
    }
    void   F32(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    void   U16(uint16_t v) {
        m_buf.push_back(uint8_t(v));
        m_buf.push_back(uint8_t(v >> 8));
    }
    void   Bytes(const char* s, size_t n) { m_buf.insert(m_buf.end(), s, s + n); }
    void   Tag(const char* t) { Bytes(t, 4); }
    // A signed offset from this field to a label.
    void   Rel(const std::string& target) {
        m_patches.emplace_back(Here(), target);
        U32(0);
    }
    void   Align() {
        while (m_buf.size() % 4) m_buf.push_back(0);
    }
    void   PutAt(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_buf[at + i] = uint8_t(v >> (8 * i));
    }
    std::vector<uint8_t> Finish() {
        for (const auto& [at, target] : m_patches)
            for (const auto& [name, pos] : m_labels)
                if (name == target) PutAt(at, uint32_t(int32_t(pos) - int32_t(at)));
        return std::move(m_buf);
    }
    std::vector<uint8_t>& Buf() { return m_buf; }

private:
    std::vector<uint8_t>                          m_buf;
    std::vector<std::pair<size_t, std::string>>   m_patches;
    std::vector<std::pair<std::string, size_t>>   m_labels;
};

constexpr uint32_t kPs11 = 0xFFFF0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t kTex = 0x42, kMul = 5, kLrp = 18, kMov = 1, kDp3 = 8, kDef = 81;
// Registers: r (temp) 0x80.., t (texture) 0xB0.., c (constant) 0xA0..;
// write masks in bits 16-19, swizzles in bits 16-23.
constexpr uint32_t Dst(uint32_t type, uint32_t n, uint32_t mask) { return 0x80000000u | (type << 28) | (mask << 16) | n; }
constexpr uint32_t Src(uint32_t type, uint32_t n, uint32_t swz) { return 0x80000000u | (type << 28) | (swz << 16) | n; }
constexpr uint32_t R = 0, C = 2, T = 3, RGB = 0x7, A = 0x8, ALL = 0xF, XYZW = 0xE4, WWWW = 0xFF;

std::vector<uint32_t> PixelShader(bool dimmed) {
    std::vector<uint32_t> t = {kPs11};
    if (dimmed) {
        t.insert(t.end(), {kDef, Dst(C, 1, ALL)});
        for (float f : {0.2125f, 0.7154f, 0.0721f, 0.75f}) {
            uint32_t v;
            memcpy(&v, &f, 4);
            t.push_back(v);
        }
    }
    t.insert(t.end(), {kTex, Dst(T, 0, ALL), kTex, Dst(T, 1, ALL)});
    // s = t0.rgb x t0.a
    t.insert(t.end(), {kMul, Dst(R, 0, RGB), Src(T, 0, XYZW), Src(T, 0, WWWW)});
    if (dimmed) {
        // L = dot(s, weights); g = 0.75 L + 0.25 s
        t.insert(t.end(), {kDp3, Dst(R, 1, RGB), Src(R, 0, XYZW), Src(C, 1, XYZW)});
        t.insert(t.end(), {kLrp, Dst(R, 0, RGB), Src(C, 1, WWWW), Src(R, 1, XYZW), Src(R, 0, XYZW)});
    }
    // colour = lerp(previous, t1.rgb, t1.a); alpha = c0.a
    t.insert(t.end(), {kLrp, Dst(R, 0, RGB), Src(T, 1, WWWW), Src(T, 1, XYZW), Src(R, 0, XYZW)});
    t.insert(t.end(), {kMov, Dst(R, 0, A), Src(C, 0, WWWW)});
    t.push_back(kEnd);
    return t;
}

void Chunk(Writer& w, const char* tag, const std::vector<uint8_t>& body) {
    w.Tag(tag);
    w.U32(uint32_t(body.size()));
    w.Buf().insert(w.Buf().end(), body.begin(), body.end());
}

std::vector<uint8_t> Grmt(uint32_t textureCount) {
    Writer g;
    g.Buf() = {2, uint8_t(textureCount), 0, 1};  // two coordinate pairs, no transforms, sort code 1
    g.U16(0);                                    // flags
    g.U16(0);                                    // texture types: all flat
    for (int i = 0; i < 4; ++i) g.U32(0xFFFFFFFFu);
    return g.Finish();
}

// Stage count, five offsets (each from its own field), then the arrays in
// the order ops, coordinate arrays, transforms, flags, textures.
std::vector<uint8_t> Grsn(const std::vector<uint32_t>& textures) {
    const uint32_t n = uint32_t(textures.size());
    Writer         s;
    s.U32(n);
    for (uint32_t a = 0; a < 5; ++a) s.U32(24 + a * 4 * n - (4 + 4 * a));
    // Ops for a device that draws the stage list rather than the shader:
    // the icon first, then each later texture blended over it by its own
    // alpha (file op 6), the shader's lerp without the desaturation.
    for (uint32_t k = 0; k < n; ++k) s.U32(k == 0 ? 0 : 6);
    for (uint32_t k = 0; k < n; ++k) s.U32(k == 0 ? 0 : 1);     // icon pair, border pair
    for (uint32_t k = 0; k < n; ++k) s.U32(0xFFFFFFFFu);        // no transform
    for (uint32_t k = 0; k < n; ++k) s.U32(0);                  // flags
    for (uint32_t k = 0; k < n; ++k) s.U32(textures[k]);
    return s.Finish();
}

std::vector<uint8_t> Dx9s(bool dimmed) {
    Writer c;
    c.Tag("DX9S");
    c.U32(0);  // size, set at the end
    c.U32(2);
    c.Rel("samplers");
    c.U32(1);
    c.Rel("shaders");
    c.U32(1);
    c.Rel("techs");
    // Samplers: linear filtering; the second reads the border, or the grey
    // texture in the dimmed file.
    c.Label("samplers");
    c.Rel("sampler0");
    c.Rel("sampler1");
    const int32_t tex[2] = {0, dimmed ? 2 : 1};
    for (int i = 0; i < 2; ++i) {
        c.Label("sampler" + std::to_string(i));
        c.U32(uint32_t(tex[i]));
        c.U32(4);
        c.Rel("sblock" + std::to_string(i));
        c.Label("sblock" + std::to_string(i));
        c.U32((1u << 5) | (1u << 6) | (1u << 7));  // mag, min, mip filter
        c.U32(2);
        c.U32(2);
        c.U32(1);
    }
    // The pixel shader with its one named constant.
    const std::vector<uint32_t> tokens = PixelShader(dimmed);
    c.Label("shaders");
    c.Rel("shader0");
    c.Label("shader0");
    const size_t start = c.Here();
    c.U32(0);
    const size_t lengthAt = c.Here();
    c.U32(0);
    c.U32(uint32_t(tokens.size()));
    c.Rel("tokens");
    c.U32(1);
    c.Rel("cwords");
    c.Rel("cnames");
    c.Label("tokens");
    for (uint32_t t : tokens) c.U32(t);
    c.Label("cwords");
    c.U32(0x10000u);  // pixel constant register c0
    c.Label("cnames");
    c.Rel("cname0");
    c.Label("cname0");
    c.Bytes("grModelColor", 13);
    c.Align();
    c.PutAt(lengthAt, uint32_t(c.Here() - start - 8));
    // One technique "medium" of one pass, alpha blended; the vertex shader
    // is the generated one (index past the pool).
    c.Label("techs");
    c.Rel("tech0");
    c.Label("tech0");
    c.Tag("TECH");
    c.U32(0);
    c.Rel("tname");
    c.U32(0);
    c.U32(1);
    c.Rel("passes");
    c.U16(0x0101);
    c.U16(0x0101);
    c.Label("tname");
    c.Bytes("medium", 7);
    c.Align();
    c.Label("passes");
    c.Rel("pass0");
    c.Label("pass0");
    c.Tag("PASS");
    c.U32(0);
    c.U32(5);
    c.Rel("render");
    c.U32(2);
    c.Rel("sindex");
    c.U32(0);  // pixel shader
    c.U32(1);  // vertex shader: generated
    c.U32(2);
    c.Rel("words");
    c.Rel("refs");
    c.U32(0x1);    // lighting: diffuse
    c.U32(0x200);  // fog colour white
    c.Label("render");
    c.U32((1u << 19) | (1u << 20) | (1u << 27));  // source blend, destination blend, blending on
    c.U32(0);
    c.U32(5);  // source alpha
    c.U32(6);  // inverse source alpha
    c.U32(1);
    c.Label("sindex");
    c.U32(0);
    c.U32(1);
    c.Label("words");
    c.U32(0);
    c.U32(1);
    c.Label("refs");
    c.U32(0);
    c.U32(1);
    std::vector<uint8_t> out = c.Finish();
    const uint32_t       size = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
    return out;
}

std::vector<uint8_t> Build(bool dimmed) {
    Writer w;
    w.Tag("AMAT");
    w.U32(4);
    Chunk(w, "GRMT", Grmt(dimmed ? 3 : 2));
    Chunk(w, "GRSN", Grsn(dimmed ? std::vector<uint32_t>{0, 2} : std::vector<uint32_t>{0, 1}));
    const std::vector<uint8_t> dx9 = Dx9s(dimmed);
    w.Buf().insert(w.Buf().end(), dx9.begin(), dx9.end());
    return w.Finish();
}

}  // namespace

const uint8_t* GmCtlSkImageMaterialFile(bool dimmed, uint32_t* size) {
    static const std::vector<uint8_t> normal = Build(false), grey = Build(true);
    const std::vector<uint8_t>& f = dimmed ? grey : normal;
    *size = uint32_t(f.size());
    return f.data();
}
