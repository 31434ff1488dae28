// The OpenGL executor: mirrors the device's resources into GL objects when
// they are first used and after they change, applies the pipeline state and
// issues the draws the core hands it.
//
// Conventions: memory row 0 of every surface is GL row 0, so textures are
// sampled with Direct3D's coordinates unchanged and render targets are drawn
// with y flipped in clip space (which turns Direct3D's clockwise front faces
// into GL's counter-clockwise ones). Direct3D's pixel centres sit on whole
// coordinates, GL's on halves: positions move half a pixel in clip space.
// Clip-space depth runs 0..w in Direct3D and -w..w in GL.
#include "Platform/Gfx/GfxGlPrivate.h"

#include "Base/rtl/Log.h"
#include "Platform/Gfx/GfxVertex.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>

namespace {

// Carries out the device core's calls in OpenGL. Draw binds the targets, derives the vertex inputs
// and a state key, finds or builds a program and passes on to DrawWith, which refreshes raster
// state, uniforms, textures and attributes before Issue sends the draw. Mirrors keyed by resource
// address hold the GL objects and the memory version they were filled from; drawing marks them
// newer than memory, and Sync reads them back on demand. Much GL state is cached between draws, so
// code that changes it elsewhere must reset the matching flag, as Clear does with m_rasterValid.
GfxRect Intersect(const GfxRect& a, const GfxRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A function-local static is built on first use, so recording does not depend on the order of
// static initialisation.
std::vector<GfxGlSource>& Sources() {
    static std::vector<GfxGlSource> s;
    return s;
}

// Takes in one byte at a time, xor first and multiply after. Passing the result of one call as h
// of the next chains several pieces into one hash, as DrawWith does for its attribute signature.
uint64_t Fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Direct3D packs a colour as 0xAARRGGBB, while GL wants red first and alpha last: 0x80FF0000 gives
// 1, 0, 0, 0.502.
void Colour(D3DCOLOR c, float* out) {
    out[0] = float((c >> 16) & 255) / 255.f;
    out[1] = float((c >> 8) & 255) / 255.f;
    out[2] = float(c & 255) / 255.f;
    out[3] = float(c >> 24) / 255.f;
}

// Float states travel as bit patterns in 32-bit slots: 0x3F800000 comes out as 1.0. memcpy reads
// the bits without breaking the aliasing rules.
float AsFloat(uint32_t v) {
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// Row-vector 4x4 products and inverses for the uniform block.
void Mul(const float* a, const float* b, float* out) {
    // Built in a temporary so that out may be a or b itself.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    memcpy(out, r, sizeof r);
}

// Builds the adjugate from cofactors and divides it by the determinant. A determinant of exactly 0
// returns false and leaves out untouched, so the caller has to supply a fallback, as FillFfBlock
// does with zeroes. The temporary lets out be m itself.
bool Invert(const float* m, float* out) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of m times the first column of the adjugate is the determinant, so the
    // cofactors already made are used again.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.f) return false;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return true;
}

// Works in place too, which FillFfBlock relies on when it transposes b.nrm onto itself.
void Transpose(const float* m, float* out) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i * 4 + j] = m[j * 4 + i];
    memcpy(out, r, sizeof r);
}

// Indexed by the Direct3D comparison value, 1 (never) to 8 (always). Slot 0 covers a state that
// was not set; it and values above 8 let pixels through.
GLenum Cmp(uint32_t f) {
    static const GLenum k[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= 8 ? k[f] : GL_ALWAYS;
}

// Direct3D's operations run from 1 to 8. 4 and 5 stop at the limits, which is what GL_INCR and
// GL_DECR do, while 7 and 8 wrap around. Values outside the range keep the stencil.
GLenum StencilOp(uint32_t o) {
    static const GLenum k[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return o <= 8 ? k[o] : GL_KEEP;
}

// src tells which side of the blend is asked for. It matters for 12 and 13, which stand for a pair
// of factors, and for the fallback: one for the source and zero for the destination together write
// the source colour unblended.
GLenum BlendFactor(uint32_t b, bool src) {
    switch (b) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 12: return src ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;          // both source alpha
    case 13: return src ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;          // both inverse source alpha
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return src ? GL_ONE : GL_ZERO;
    }
}

// Value 1 is addition, which is also the fallback for an unset or unknown operation.
GLenum BlendOp(uint32_t o) {
    switch (o) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Value 5 (mirror once) shares the repeating mirror, as GL 3.3 core has no mode that mirrors once
// and then clamps. Value 1 (wrap) and unknown values repeat.
GLenum Address(uint32_t a) {
    switch (a) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

GLenum Mode(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// The length GL reports counts the closing zero, and a log may end in newlines. Both are trimmed
// so that an empty string means no message, which is the test ProgramFor counts and logs by.
std::string ShaderLog(GLuint obj, bool program) {
    GLint n = 0;
    if (program) glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &n);
    else glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &n);
    std::string s(size_t(std::max(n, 0)), '\0');
    if (n > 0) {
        if (program) glGetProgramInfoLog(obj, n, nullptr, s.data());
        else glGetShaderInfoLog(obj, n, nullptr, s.data());
    }
    while (!s.empty() && (s.back() == '\0' || s.back() == '\n')) s.pop_back();
    return s;
}

class GlExecutor;
// Lets the free functions at the end, such as GfxGlGetStats, find the executor of a device. The
// constructor enters it and the destructor takes it out.
std::map<const GfxDevice*, GlExecutor*>& Registry() {
    static std::map<const GfxDevice*, GlExecutor*> r;
    return r;
}

// A translated shader, cached by the hash of its tokens.
struct Translated {
    bool ok = false;
    // The cache key, which ProgramOf also puts into the program key.
    uint64_t hash = 0;
    GfxGlShaderOut out;
};

// The GL copy of a texture. Level l of face f sits at f * levels + l in both vectors. A name of 0
// means that no GL texture was made, and users of the mirror have to test for it.
struct TexMirror {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    const GfxGlFormat* fmt = nullptr;
    uint32_t levels = 0, faces = 1;
    std::vector<uint64_t> synced;      // per face x level: the memory version GL holds
    std::vector<uint8_t> gpuNewer;     // drawn into since the memory was read
    bool allocated = false;
};

// The GL copy of a surface that belongs to no texture. It is a texture of one level, so it can be
// attached and read back just like a texture level.
struct SurfMirror {
    GLuint name = 0;
    const GfxGlFormat* fmt = nullptr;
    uint64_t synced = 0;
    bool gpuNewer = false;
    bool allocated = false;
};

// Holds no version: the buffer itself tracks which bytes changed, and discards tells which discard
// this storage was made for.
struct BufMirror {
    GLuint name = 0;
    uint64_t discards = 0;
    bool allocated = false;
};

// Kept even when linking failed: with ok false, ProgramFor answers 0 for the key instead of
// compiling again at the next draw.
struct Program {
    GLuint name = 0;
    bool ok = false;
};

// A colour or depth attachment: GL texture, target (face) and level.
struct Attach {
    GLuint name;
    GLenum target;
    GLint level;
    // Lets a pair of attachments be the key of m_fbos. All three fields take part, so two levels
    // of one texture get separate framebuffers.
    bool operator<(const Attach& o) const {
        return std::tie(name, target, level) < std::tie(o.name, o.target, o.level);
    }
    bool operator==(const Attach& o) const { return name == o.name && target == o.target && level == o.level; }
};

class GlExecutor final : public GfxExecutor {
public:
    // Makes the GL objects that live as long as the executor. The context has to be current before
    // the first GL call. Point size, provoking vertex and pixel alignment are set here once and
    // not again, so other code on this context must leave them as they are.
    GlExecutor(GfxDevice& device, std::unique_ptr<GfxGlContext> ctx) : m_device(device), m_ctx(std::move(ctx)) {
        m_ctx->MakeCurrent();
        glGenVertexArrays(1, &m_vao);
        // The executor's one vertex array stays bound. A core profile context cannot draw without
        // one, and it also remembers the index buffer binding.
        glBindVertexArray(m_vao);
        glGenBuffers(1, &m_ffUbo);
        glBindBuffer(GL_UNIFORM_BUFFER, m_ffUbo);
        glBufferData(GL_UNIFORM_BUFFER, kRingBytes, nullptr, GL_STREAM_DRAW);
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &m_uboAlign);
        // FillFfBlock divides by this value when it rounds its ring steps; the floor of 16 rules
        // out a zero and keeps the blocks on whole four-float vectors.
        if (m_uboAlign < 16) m_uboAlign = 16;
        glGenBuffers(1, &m_constUbo);
        glBindBuffer(GL_UNIFORM_BUFFER, m_constUbo);
        // Room for 256 vertex and 32 pixel constants of four floats. The pixel part starts at byte
        // 4096 (256 x 16), so sizeof s.vsConst, the offset DrawWith uploads it to, has to be the
        // same number. The two ranges go to binding points 1 and 2, which ProgramFor assigns to
        // VsConst and PsConst.
        glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 4 * (256 + 32), nullptr, GL_DYNAMIC_DRAW);
        glBindBufferRange(GL_UNIFORM_BUFFER, 1, m_constUbo, 0, sizeof(float) * 4 * 256);
        glBindBufferRange(GL_UNIFORM_BUFFER, 2, m_constUbo, sizeof(float) * 4 * 256, sizeof(float) * 4 * 32);
        glGenBuffers(1, &m_upVb);
        glGenBuffers(1, &m_upIb);
        glGenSamplers(16, m_samplers);
        glGenFramebuffers(1, &m_readFbo);
        // Takes the point size from the vertex stage; otherwise GL would use the one fixed by
        // glPointSize.
        glEnable(GL_PROGRAM_POINT_SIZE);
        // Direct3D's flat shading takes the colour of a primitive's first vertex, GL's default
        // that of the last.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // Surface rows are packed without padding. With GL's default alignment of 4, an 8-bit
        // surface 5 wide would be read in steps of 8 bytes and come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        Registry()[&device] = this;
    }

    // Runs while the context still exists: m_ctx is a member and goes after this body. Mirrors
    // without a GL object hold the name 0, which the delete calls ignore.
    ~GlExecutor() override {
        m_ctx->MakeCurrent();
        for (auto& [k, t] : m_textures) glDeleteTextures(1, &t.name);
        for (auto& [k, s] : m_surfaces) glDeleteTextures(1, &s.name);
        for (auto& [k, b] : m_buffers) glDeleteBuffers(1, &b.name);
        for (auto& [k, p] : m_programs) glDeleteProgram(p.name);
        for (auto& [k, f] : m_fbos) glDeleteFramebuffers(1, &f);
        glDeleteFramebuffers(1, &m_readFbo);
        glDeleteSamplers(16, m_samplers);
        GLuint bufs[4] = {m_ffUbo, m_constUbo, m_upVb, m_upIb};
        glDeleteBuffers(4, bufs);
        glDeleteVertexArrays(1, &m_vao);
        Registry().erase(&m_device);
    }

    // GfxExecutor.
    void Draw(GfxDevice& d, const GfxDrawCall& call) override;
    bool Clear(GfxDevice& d, uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z,
               uint32_t stencil) override;
    void Present(GfxDevice& d) override;
    void WaitForRefresh(const GfxDevice& d);
    void ResourceGone(GfxDevice& d, GfxUnknown& r) override;
    void Sync(GfxDevice& d, GfxSurface& s) override;
    bool OwnsFrontBuffer() const override { return true; }

    GfxGlStats stats{};
    const std::string& Renderer() const { return m_renderer; }

private:
    Attach SurfaceAttach(GfxSurface* s, bool forDrawing);
    void UploadSurface(GfxSurface* s, SurfMirror& m);
    TexMirror& Texture(GfxBaseTexture* t);
    void UploadLevel(GfxBaseTexture* t, TexMirror& m, uint32_t face, uint32_t level);
    int LevelIndex(GfxSurface* s, uint32_t* face, uint32_t* level);
    GLuint Buffer(GfxBuffer* b, GLenum target);
    bool BindTargets();
    void ApplyRaster(const GfxState& s, bool shaderVs);
    void ApplySamplers(const GfxState& s, uint32_t count);
    void FillFfBlock(const GfxState& s, uint32_t blend, bool transforms);
    void Issue(GfxState& s, const GfxDrawCall& call);
    GLuint ProgramOf(const GfxFfKey& key, const Translated* vsh, const Translated* psh);
    void DrawWith(GfxState& s, const GfxDrawCall& call, const GfxFfKey& key, const Translated* vsh,
                  const std::vector<GfxGlInput>& inputs);
    const Translated* Translate(GfxShader* sh, uint32_t cubeUnits = 0);
    template <class Make>
    GLuint ProgramFor(const std::string& key, Make&& make);
    void ReadInto(GfxSurface* s, const Attach& a, const GfxGlFormat* fmt);
    GfxFfKey MakeKey(const GfxState& s, const std::vector<GfxGlInput>& in, bool rhw);

    GfxDevice& m_device;
    std::unique_ptr<GfxGlContext> m_ctx;
    std::string m_renderer;
    GLuint m_vao = 0, m_ffUbo = 0, m_constUbo = 0, m_upVb = 0, m_upIb = 0, m_readFbo = 0;
    GLuint m_samplers[16]{};
    // The Direct3D states last sent to each sampler object. m_samplerSet tells whether they were
    // sent at all, as the zeroes here at the start could match real states.
    uint32_t m_samplerState[16][GfxSamplerStateSlots]{};
    bool m_samplerSet[16]{};
    // Keyed by the resource's address, like the two maps below. ResourceGone has to drop the entry
    // when the resource dies, or a new resource at that address would inherit the old GL object.
    std::unordered_map<const void*, TexMirror> m_textures;
    std::unordered_map<const void*, SurfMirror> m_surfaces;
    std::unordered_map<const void*, BufMirror> m_buffers;
    std::unordered_map<std::string, Program> m_programs;
    // Entries are not removed while the executor lives, and an unordered_map keeps its elements in
    // place when it grows, so the pointers in m_lastVsh and m_lastPsh stay good.
    std::unordered_map<uint64_t, Translated> m_translated;
    std::map<std::pair<Attach, Attach>, GLuint> m_fbos;
    GfxFfBlock m_block{};
    bool m_blockValid = false;
    // Takes two values: ~0u before the first upload of shader constants, 0 after it.
    uint32_t m_constSerial = ~0u;
    Attach m_colour{}, m_depthAttach{};
    // ~0u means unknown and makes BindTargets bind again. Code that binds another framebuffer has
    // to reset it to that.
    GLuint m_boundFbo = ~0u;
    uint32_t m_blockBlend = 0;
    static constexpr GLsizeiptr kRingBytes = 4 << 20;
    GLint m_uboAlign = 256;
    // Start of the next free place in m_ffUbo. It grows up to kRingBytes (4 MiB) and then returns
    // to 0 with new storage.
    GLsizeiptr m_ringOffset = 0;
    // What the last draw set up, to skip what did not change.
    std::vector<GfxGlInput> m_inputs;
    const GfxVertexDeclaration* m_inputsDecl = nullptr;
    uint32_t m_inputsFvf = ~0u;
    // The program choice of the last draw: this key and both shaders must match before m_lastProg
    // is used again.
    GfxFfKey m_lastKey{};
    const Translated* m_lastVsh = nullptr;
    const Translated* m_lastPsh = nullptr;
    // m_usedProg is what glUseProgram last got. It is kept apart because ProgramFor switches
    // programs while it builds one.
    GLuint m_lastProg = 0, m_usedProg = 0;
    // Cleared by Clear and Present, which change masks and the scissor, so that the next draw
    // applies the raster state in full.
    bool m_rasterValid = false, m_rasterShader = false;
    GfxRect m_rasterClip{0, 0, -1, -1};  // the frame clip the raster state was made with (none: empty)
    // The first present without a window: the refreshes it waits for are
    // counted from it.
    std::chrono::steady_clock::time_point m_refreshEpoch{};
    bool m_refreshStarted = false;
    uint32_t m_rasterRender[GfxRenderStateSlots]{};
    D3DVIEWPORT9 m_rasterViewport{};
    GfxRect m_rasterScissor{};
    const GfxSurface* m_rasterDepth = nullptr;
    bool m_attribsValid = false;
    uint64_t m_attribSig = 0;
};

// Sends the whole surface; the first call allocates storage and later ones overwrite it. The
// texture is bound to the active unit and replaces what was there, so a caller cannot count on
// that unit's earlier binding.
void GlExecutor::UploadSurface(GfxSurface* s, SurfMirror& m) {
    glBindTexture(GL_TEXTURE_2D, m.name);
    const GfxGlFormat* f = m.fmt;
    if (!m.allocated) {
        // The texture has this one level. With GL's default limit, it would count as incomplete
        // under a mipmap filter because the smaller levels are missing.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (!f->depth) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
        if (f->compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, f->internal, GLsizei(s->Width()), GLsizei(s->Height()), 0,
                                   GLsizei(s->Bytes()), s->Bits());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(f->internal), GLsizei(s->Width()), GLsizei(s->Height()), 0, f->format,
                         f->type, s->Bits());
        m.allocated = true;
    } else if (f->compressed) {
        glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s->Width()), GLsizei(s->Height()), f->internal,
                                  GLsizei(s->Bytes()), s->Bits());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s->Width()), GLsizei(s->Height()), f->format, f->type, s->Bits());
    }
    ++stats.textureUploads;
    // Memory and GL now agree. The stored version stops a second upload, and a pending read-back
    // is dropped because the upload overwrote what was drawn.
    m.synced = s->Version();
    m.gpuNewer = false;
}

// Finds a surface within its texture by comparing pointers. The result indexes the vectors of the
// mirror: with 4 levels, face 2 level 1 gives 9. -1 means not found, and face and level are then
// left as they were.
int GlExecutor::LevelIndex(GfxSurface* s, uint32_t* face, uint32_t* level) {
    GfxBaseTexture* t = s->Container();
    for (uint32_t f = 0; f < t->Faces(); ++f)
        for (uint32_t l = 0; l < t->GetLevelCount(); ++l)
            if (t->Level(f, l) == s) {
                *face = f, *level = l;
                return int(f * t->GetLevelCount() + l);
            }
    return -1;
}

// The GL image of a surface (a texture level or a surface of its own),
// brought up to date with the memory when the memory is newer.
Attach GlExecutor::SurfaceAttach(GfxSurface* s, bool forDrawing) {
    // A level shares the mirror of its texture, so drawing into it and sampling it later use the
    // same GL object, with no copy between them.
    if (GfxBaseTexture* t = s->Container()) {
        TexMirror& m = Texture(t);
        uint32_t face = 0, level = 0;
        const int i = LevelIndex(s, &face, &level);
        // A zero name tells the caller that there is nothing to attach; for a colour target
        // BindTargets then answers false.
        if (i < 0 || !m.name) return {0, 0, 0};
        if (m.synced[size_t(i)] != s->Version()) UploadLevel(t, m, face, level);
        // Has to follow the upload, which clears the mark. Sync reads back just the levels marked
        // here.
        if (forDrawing) m.gpuNewer[size_t(i)] = 1;
        // GL numbers the six face targets in a row from positive X, in Direct3D's order of faces.
        return {m.name, m.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GLenum(GL_TEXTURE_2D),
                GLint(level)};
    }
    SurfMirror& m = m_surfaces[s];
    if (!m.name) {
        m.fmt = GfxGlFormatOf(s->Format());
        // The name stays 0, so the format is looked up again at the next use.
        if (!m.fmt) return {0, 0, 0};
        glGenTextures(1, &m.name);
    }
    if (!m.allocated || m.synced != s->Version()) UploadSurface(s, m);
    if (forDrawing) m.gpuNewer = true;
    return {m.name, GL_TEXTURE_2D, 0};
}

// Returns the mirror of a texture and makes the GL texture on first use. Later changes are not
// looked for here: SurfaceAttach and DrawWith compare versions and call UploadLevel. A format
// without a GL counterpart gives a mirror with name 0.
TexMirror& GlExecutor::Texture(GfxBaseTexture* t) {
    TexMirror& m = m_textures[t];
    if (!m.name) {
        m.fmt = GfxGlFormatOf(t->Format());
        if (!m.fmt) {
            LogMsgA(LOG_LEVEL_ERROR, "Gfx: texture format %u cannot be drawn.", uint32_t(t->Format()));
            return m;
        }
        m.target = t->Type() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        m.levels = t->GetLevelCount();
        m.faces = t->Faces();
        // One slot for each level of each face: a cube map with 5 levels gets 30.
        m.synced.assign(size_t(m.levels) * m.faces, 0);
        m.gpuNewer.assign(size_t(m.levels) * m.faces, 0);
        glGenTextures(1, &m.name);
        glBindTexture(m.target, m.name);
        glTexParameteri(m.target, GL_TEXTURE_BASE_LEVEL, 0);
        // Limits sampling to the levels that exist. GL would otherwise expect a chain down to 1 x
        // 1 and treat a shorter one as incomplete.
        glTexParameteri(m.target, GL_TEXTURE_MAX_LEVEL, GLint(m.levels - 1));
        if (!m.fmt->depth) glTexParameteriv(m.target, GL_TEXTURE_SWIZZLE_RGBA, m.fmt->swizzle);
        // Storage of every level (and face) first, so that sub-image updates follow.
        for (uint32_t f = 0; f < m.faces; ++f)
            for (uint32_t l = 0; l < m.levels; ++l) {
                GfxSurface* s = t->Level(f, l);
                const GLenum target = m.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
                if (m.fmt->compressed)
                    glCompressedTexImage2D(target, GLint(l), m.fmt->internal, GLsizei(s->Width()), GLsizei(s->Height()), 0,
                                           GLsizei(s->Bytes()), s->Bits());
                else
                    glTexImage2D(target, GLint(l), GLint(m.fmt->internal), GLsizei(s->Width()), GLsizei(s->Height()), 0,
                                 m.fmt->format, m.fmt->type, s->Bits());
                // The storage call above has sent the pixels as well, so noting the version keeps
                // the check in DrawWith from sending them again.
                m.synced[f * m.levels + l] = s->Version();
                ++stats.textureUploads;
            }
        m.allocated = true;
        // Comes last, because it builds the smaller levels from level 0 and overwrites what the
        // loop stored in them.
        if (t->Usage() & D3DUSAGE_AUTOGENMIPMAP) glGenerateMipmap(m.target);
    }
    return m;
}

// Overwrites one level inside storage that Texture has already made, so the level must still have
// the size it had then.
void GlExecutor::UploadLevel(GfxBaseTexture* t, TexMirror& m, uint32_t face, uint32_t level) {
    GfxSurface* s = t->Level(face, level);
    const GLenum target = m.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    glBindTexture(m.target, m.name);
    if (m.fmt->compressed)
        glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(s->Width()), GLsizei(s->Height()), m.fmt->internal,
                                  GLsizei(s->Bytes()), s->Bits());
    else
        glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(s->Width()), GLsizei(s->Height()), m.fmt->format, m.fmt->type,
                        s->Bits());
    ++stats.textureUploads;
    m.synced[face * m.levels + level] = s->Version();
    // The upload replaced whatever was drawn into this level, so nothing is left to read back.
    m.gpuNewer[face * m.levels + level] = 0;
    // A new level 0 makes the rest of the chain again; an upload of a smaller level stays as sent.
    if (level == 0 && (t->Usage() & D3DUSAGE_AUTOGENMIPMAP)) glGenerateMipmap(m.target);
}

// A buffer's GL storage, with what was written since the last draw sent.
// A discard gives the buffer new storage first, so pending draws keep the
// old contents and nothing waits.
GLuint GlExecutor::Buffer(GfxBuffer* b, GLenum target) {
    BufMirror& m = m_buffers[b];
    if (!m.name) glGenBuffers(1, &m.name);
    glBindBuffer(target, m.name);
    const bool dynamic = b->Usage() & D3DUSAGE_DYNAMIC;
    // First use sends the whole buffer. The dirty range gathered so far is therefore taken and the
    // discard count noted, or the same bytes would go out again at the next draw.
    if (!m.allocated) {
        glBufferData(target, GLsizeiptr(b->Length()), b->Bits(), dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        m.allocated = true;
        m.discards = b->Discards();
        b->TakeDirty();
        ++stats.bufferUploads;
        return m.name;
    }
    // An empty range means nothing was written since the last upload. Even after a discard the old
    // storage then goes on serving.
    if (b->DirtyLo() < b->DirtyHi()) {
        // The counts are compared for difference alone, so several discards between two draws cost
        // one new storage.
        if (m.discards != b->Discards()) {
            glBufferData(target, GLsizeiptr(b->Length()), nullptr, GL_STREAM_DRAW);
            m.discards = b->Discards();
            ++stats.bufferOrphans;
            // New storage holds nothing: send what the next draws may read.
            glBufferSubData(target, 0, GLsizeiptr(b->Length()), b->Bits());
        } else {
            // Sends the changed span alone: with bytes 64 up to 192 dirty, 128 bytes go to offset
            // 64. The upper bound is exclusive.
            glBufferSubData(target, GLintptr(b->DirtyLo()), GLsizeiptr(b->DirtyHi() - b->DirtyLo()),
                            b->Bits() + b->DirtyLo());
        }
        ++stats.bufferUploads;
        b->TakeDirty();
    }
    return m.name;
}

// Makes the device's render target and depth surface the GL framebuffer. Both are uploaded first
// if their memory changed, and marked as drawn into. False means there is no usable colour target,
// and Draw and Clear then stop.
bool GlExecutor::BindTargets() {
    const GfxState& s = m_device.State();
    if (!s.renderTarget) return false;
    const Attach c = SurfaceAttach(s.renderTarget, true);
    // Without a depth surface the zero Attach becomes part of the key, so drawing with and without
    // depth uses separate framebuffers.
    const Attach z = s.depthStencil ? SurfaceAttach(s.depthStencil, true) : Attach{0, 0, 0};
    if (!c.name) return false;
    // The subscript adds an entry of 0 for a new pair, and that 0 is the sign to build the
    // framebuffer. Its completeness is checked once, at that time.
    GLuint& fbo = m_fbos[{c, z}];
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, c.target, c.name, c.level);
        if (z.name) {
            // D24X8 goes to the combined point although Direct3D gives it no stencil. ReadInto
            // picks the point by the same test, and the two have to agree.
            const bool stencil = s.depthStencil->Info().stencil || s.depthStencil->Format() == D3DFMT_D24X8;
            glFramebufferTexture2D(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, z.target,
                                   z.name, z.level);
        }
        const GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (st != GL_FRAMEBUFFER_COMPLETE)
            LogMsgA(LOG_LEVEL_ERROR, "Gfx: render target of format %u cannot be drawn into (status 0x%x).",
                    uint32_t(s.renderTarget->Format()), st);
        m_boundFbo = fbo;
    } else if (m_boundFbo != fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        m_boundFbo = fbo;
    }
    return true;
}

// Turns the render states into GL calls. Features are switched off as well as on, so nothing
// carries over from the last call. DrawWith calls this only when one of the inputs it compares has
// changed, so a state newly read here must be part of that comparison or it would go stale.
void GlExecutor::ApplyRaster(const GfxState& s, bool shaderVs) {
    const uint32_t* rs = s.render;
    const D3DVIEWPORT9& v = s.viewport;
    // Memory row 0 is GL row 0, so the y offset passes through without a flip.
    glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
    glDepthRange(v.MinZ, v.MaxZ);
    const GfxRect* frameClip = m_device.FrameClipFor(s.renderTarget);
    if (rs[D3DRS_SCISSORTESTENABLE] || frameClip) {
        // With scissor test and frame clip both on, their overlap counts; with one of them, that
        // one alone. A scissor from 0 to 100 and a clip from 50 to 200 leave 50 to 100.
        GfxRect r = rs[D3DRS_SCISSORTESTENABLE] ? s.scissor : *frameClip;
        if (frameClip) r = Intersect(r, *frameClip);
        glEnable(GL_SCISSOR_TEST);
        // Rectangles that do not overlap give a negative size, which GL rejects as an error; a
        // size of 0 draws nothing.
        glScissor(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Culling: Direct3D's clockwise is GL's counter-clockwise here (y is flipped).
    const uint32_t cull = rs[D3DRS_CULLMODE];
    if (cull == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
    }
    const uint32_t fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    // The depth states may be on while no depth surface is set, so both are asked.
    const bool depth = s.depthStencil && rs[D3DRS_ZENABLE];
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Cmp(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(depth && rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    const float slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]), bias = AsFloat(rs[D3DRS_DEPTHBIAS]);
    const float zbias = float(rs[D3DRS_ZBIAS]);
    if (slope != 0.f || bias != 0.f || zbias != 0.f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        // Direct3D gives the depth bias as a fraction of the depth range, GL counts smallest depth
        // steps, so it is scaled by 2^24 - 1: 0.0001 becomes about 1678 steps. D3DRS_ZBIAS runs
        // the other way, with larger values nearer to the viewer, hence the minus.
        glPolygonOffset(slope, bias * 16777215.f - zbias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    // Goes by the format's stencil flag, so D24X8 gets no stencil test although it is attached at
    // the combined point.
    if (s.depthStencil && s.depthStencil->Info().stencil && rs[D3DRS_STENCILENABLE]) {
        glEnable(GL_STENCIL_TEST);
        const GLint ref = GLint(rs[D3DRS_STENCILREF]);
        const GLuint mask = rs[D3DRS_STENCILMASK];
        glStencilFuncSeparate(GL_FRONT, Cmp(rs[D3DRS_STENCILFUNC]), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
        // The counter-clockwise states go to GL_BACK, since Direct3D's clockwise faces are GL's
        // front faces here. GL keeps the two sides apart, so without two-sided mode the one set of
        // states has to be written to both.
        if (rs[D3DRS_TWOSIDEDSTENCILMODE]) {
            glStencilFuncSeparate(GL_BACK, Cmp(rs[D3DRS_CCW_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_CCW_STENCILFAIL]), StencilOp(rs[D3DRS_CCW_STENCILZFAIL]),
                                StencilOp(rs[D3DRS_CCW_STENCILPASS]));
        } else {
            glStencilFuncSeparate(GL_BACK, Cmp(rs[D3DRS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                                StencilOp(rs[D3DRS_STENCILPASS]));
        }
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        const uint32_t sb = rs[D3DRS_SRCBLEND], db = rs[D3DRS_DESTBLEND];
        GLenum src = BlendFactor(sb, true), dst = BlendFactor(db, false);
        // Source values 12 and 13 set both factors, whatever D3DRS_DESTBLEND says.
        if (sb == 12) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        if (sb == 13) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            glBlendFuncSeparate(src, dst, BlendFactor(rs[D3DRS_SRCBLENDALPHA], true),
                                BlendFactor(rs[D3DRS_DESTBLENDALPHA], false));
            glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), BlendOp(rs[D3DRS_BLENDOPALPHA]));
        } else {
            glBlendFunc(src, dst);
            glBlendEquation(BlendOp(rs[D3DRS_BLENDOP]));
        }
        float bf[4];
        Colour(rs[D3DRS_BLENDFACTOR], bf);
        glBlendColor(bf[0], bf[1], bf[2], bf[3]);
    } else {
        glDisable(GL_BLEND);
    }
    const uint32_t wm = rs[D3DRS_COLORWRITEENABLE];
    // Bits 0 to 3 stand for red, green, blue and alpha: a mask of 7 writes the colour and keeps
    // the target's alpha.
    glColorMask(wm & 1, (wm >> 1) & 1, (wm >> 2) & 1, (wm >> 3) & 1);
    const uint32_t clip = rs[D3DRS_CLIPPING] ? rs[D3DRS_CLIPPLANEENABLE] : 0;
    for (int i = 0; i < 6; ++i) {
        // Clip distances are switched on for the generated vertex stage alone; with a translated
        // vertex shader all six stay off.
        if (!shaderVs && (clip & (1u << i))) glEnable(GLenum(GL_CLIP_DISTANCE0 + i));
        else glDisable(GLenum(GL_CLIP_DISTANCE0 + i));
    }
}

// Brings the sampler objects of units 0 to count - 1 in line with the device. A unit whose states
// equal the stored copy is skipped, binding included. That holds while nothing else binds a
// sampler to these units.
void GlExecutor::ApplySamplers(const GfxState& s, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* ss = s.sampler[i];
        if (m_samplerSet[i] && !memcmp(m_samplerState[i], ss, sizeof m_samplerState[i])) continue;
        memcpy(m_samplerState[i], ss, sizeof m_samplerState[i]);
        m_samplerSet[i] = true;
        const GLuint sm = m_samplers[i];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(Address(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(Address(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GLint(Address(ss[D3DSAMP_ADDRESSW])));
        float border[4];
        Colour(ss[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        // Filters above linear, such as anisotropic, count as linear, here and for the other two
        // filters.
        const bool magLinear = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool minLinear = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        const uint32_t mip = ss[D3DSAMP_MIPFILTER];
        // Direct3D keeps the filter within a level and the one between levels apart, while GL
        // joins them in one value: linear with point between levels gives
        // GL_LINEAR_MIPMAP_NEAREST. Without a mip filter the plain value stays, and the smaller
        // levels are not used.
        GLenum minf = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT) minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip >= D3DTEXF_LINEAR) minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GLint(minf));
        glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
        // The state is the number of large levels to leave out: 2 starts at the level of a quarter
        // of the width.
        glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
        glBindSampler(i, sm);
    }
}

// Boils the state down to what shapes the generated program text; values such as colours and
// matrices go to the uniform block instead. Several groups of states stay 0 while their feature is
// off, so draws that differ in those alone share a program.
GfxFfKey GlExecutor::MakeKey(const GfxState& s, const std::vector<GfxGlInput>& in, bool rhw) {
    GfxFfKey k;
    // Draw compares keys with memcmp and ProgramOf appends their raw bytes to a string, so padding
    // bytes have to be zero too.
    memset(&k, 0, sizeof k);
    const uint32_t* rs = s.render;
    k.rhw = rhw;
    for (const GfxGlInput& e : in) {
        switch (e.usage) {
        case D3DDECLUSAGE_NORMAL: k.normal = 1; break;
        case D3DDECLUSAGE_COLOR: (e.usageIndex ? k.specular : k.diffuse) = 1; break;
        case D3DDECLUSAGE_PSIZE: k.psize = 1; break;
        // Declaration types 0 to 3 are one to four floats, so type + 1 is the number of weights.
        // Other types count as one.
        case D3DDECLUSAGE_BLENDWEIGHT: k.weights = uint8_t(e.type <= D3DDECLTYPE_FLOAT4 ? e.type + 1 : 1); break;
        case D3DDECLUSAGE_TEXCOORD:
            if (e.usageIndex < 8) {
                // Goes by the highest index, not by the number of elements: coordinates for set 2
                // alone give 3.
                k.texSets = std::max<uint8_t>(k.texSets, uint8_t(e.usageIndex + 1));
                k.texSize[e.usageIndex] = uint8_t(e.type <= D3DDECLTYPE_FLOAT4 ? e.type + 1 : 2);
            }
            break;
        default: break;
        }
    }
    const uint32_t vb = rs[D3DRS_VERTEXBLEND];
    // Blending uses no more weights than the vertex has: 3 asked for with 1 present gives 1.
    // FillFfBlock then fills one world matrix more than this number, since the last weight is what
    // the others leave of 1.
    if (!rhw && vb >= 1 && vb <= 3) k.blend = uint8_t(std::min<uint32_t>(vb, k.weights));
    if (!rhw && vb == D3DVBF_0WEIGHTS) k.blend = 0;
    k.lighting = !rhw && rs[D3DRS_LIGHTING];
    if (k.lighting) {
        k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        k.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        k.diffuseSrc = uint8_t(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        k.ambientSrc = uint8_t(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        k.specularSrc = uint8_t(rs[D3DRS_SPECULARMATERIALSOURCE]);
        k.emissiveSrc = uint8_t(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
        // Packs the enabled lights without gaps and keeps the first 8. FillFfBlock has to walk the
        // lights by the same rule, or a slot would hold the type of one light and the data of
        // another.
        for (size_t i = 0, n = 0; i < s.lights.size() && n < 8; ++i)
            if (s.lights[i].set && s.lights[i].enabled) k.lightType[n++] = uint8_t(s.lights[i].light.Type);
    }
    k.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    k.fogEnable = rs[D3DRS_FOGENABLE] != 0;
    if (k.fogEnable) {
        k.fogTable = uint8_t(rs[D3DRS_FOGTABLEMODE]);
        k.fogVertex = uint8_t(rs[D3DRS_FOGVERTEXMODE]);
        k.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
    // 0 stands for no test, which is free because Direct3D's functions start at 1.
    k.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? uint8_t(rs[D3DRS_ALPHAFUNC]) : 0;
    k.clipMask = rs[D3DRS_CLIPPING] ? uint8_t(rs[D3DRS_CLIPPLANEENABLE] & 63) : 0;
    k.flat = rs[D3DRS_SHADEMODE] == 1;
    k.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
    k.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t* ts = s.stage[i];
        GfxFfKey::Stage& st = k.stage[i];
        st.colorOp = uint8_t(ts[D3DTSS_COLOROP]);
        // The first disabled stage ends the chain. The stages after it stay zero, so leftover
        // states there do not lead to new programs.
        if (st.colorOp == D3DTOP_DISABLE) break;
        st.colorArg[0] = uint8_t(ts[D3DTSS_COLORARG0]);
        st.colorArg[1] = uint8_t(ts[D3DTSS_COLORARG1]);
        st.colorArg[2] = uint8_t(ts[D3DTSS_COLORARG2]);
        st.alphaOp = uint8_t(ts[D3DTSS_ALPHAOP]);
        st.alphaArg[0] = uint8_t(ts[D3DTSS_ALPHAARG0]);
        st.alphaArg[1] = uint8_t(ts[D3DTSS_ALPHAARG1]);
        st.alphaArg[2] = uint8_t(ts[D3DTSS_ALPHAARG2]);
        st.resultArg = uint8_t(ts[D3DTSS_RESULTARG]);
        // 0 stays for no texture; 1 is a flat texture and 2 a cube map.
        if (GfxBaseTexture* t = s.textures[i]) st.texKind = t->Type() == D3DRTYPE_CUBETEXTURE ? 2 : 1;
        // The low half of the state is the coordinate set and the high half the way coordinates
        // are generated: 0x00020001 gives set 1 and texGen 2.
        st.texIndex = uint8_t(std::min<uint32_t>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 7));
        st.texGen = uint8_t(std::min<uint32_t>(ts[D3DTSS_TEXCOORDINDEX] >> 16, 4));
        st.ttff = uint8_t(ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF);
        // D3DTTFF_PROJECTED is 256 and falls outside the low byte kept in ttff, so it gets a flag
        // of its own.
        st.projected = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
        // A stage that asks for a set the vertex does not have falls back to set 0, unless its
        // coordinates are generated or transformed.
        if (st.texGen == 0 && st.texIndex >= k.texSets && !st.ttff) st.texIndex = 0;
    }
    return k;
}

// Fills the uniform block of the fixed-function stages and binds a fresh copy of it. With
// transforms false, the matrices and clip planes keep the values of an earlier call, so the caller
// has to pass true the first time and whenever one of them changed.
void GlExecutor::FillFfBlock(const GfxState& s, uint32_t blend, bool transforms) {
    GfxFfBlock& b = m_block;
    const float* view = &s.view.m[0][0];
    float viewInv[16];
    // A view matrix without an inverse gives zeroes here, and the clip planes made from it below
    // become zero as well.
    if (transforms && !Invert(view, viewInv)) memset(viewInv, 0, sizeof viewInv);
    // Runs blend + 1 times, so world matrix 0 is filled even without blending.
    for (uint32_t i = 0; transforms && i <= blend && i < 4; ++i) {
        Mul(&s.world[i].m[0][0], view, b.wv[i]);
        float inv[16];
        // This transpose and the one below cancel out, so nrm[i] ends up holding the plain inverse
        // of wv[i].
        if (Invert(b.wv[i], inv)) Transpose(inv, b.nrm[i]);
        else memset(b.nrm[i], 0, sizeof b.nrm[i]);
        // GLSL reads the matrices column by column: the row-vector matrix M
        // arrives as its transpose, so "M * v" there is v M here. The normal
        // matrix is wanted as (M^-1)^T applied to column normals: n (M^-1)^T^T.
        Transpose(b.nrm[i], b.nrm[i]);
    }
    if (transforms) {
        memcpy(b.proj, &s.projection.m[0][0], sizeof b.proj);
        for (int i = 0; i < 8; ++i) memcpy(b.tex[i], &s.texture[i].m[0][0], sizeof b.tex[i]);
    }
    // Clears seven arrays of 8 four-float entries, 896 bytes, from lightDiffuse on. The seven
    // light arrays written below therefore have to lie side by side in GfxFfBlock, starting with
    // this one. Slots without a light stay zero.
    memset(b.lightDiffuse, 0, sizeof(float) * 4 * 8 * 7);
    for (size_t i = 0, n = 0; i < s.lights.size() && n < 8; ++i) {
        if (!s.lights[i].set || !s.lights[i].enabled) continue;
        const D3DLIGHT9& l = s.lights[i].light;
        memcpy(b.lightDiffuse[n], &l.Diffuse, 16);
        memcpy(b.lightSpecular[n], &l.Specular, 16);
        memcpy(b.lightAmbient[n], &l.Ambient, 16);
        // The w of 1 lets the view's translation move the position. The direction below uses the
        // upper 3 x 3 part alone, so it is turned but not moved.
        const float p[4] = {l.Position.x, l.Position.y, l.Position.z, 1.f};
        for (int c = 0; c < 4; ++c)
            b.lightPos[n][c] = p[0] * view[0 * 4 + c] + p[1] * view[1 * 4 + c] + p[2] * view[2 * 4 + c] + p[3] * view[3 * 4 + c];
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = l.Direction.x * view[0 * 4 + c] + l.Direction.y * view[1 * 4 + c] + l.Direction.z * view[2 * 4 + c];
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A direction of length zero stays zero instead of being divided by 0.
        for (int c = 0; c < 3; ++c) b.lightDir[n][c] = len > 0.f ? d[c] / len : 0.f;
        b.lightAtt[n][0] = l.Attenuation0;
        b.lightAtt[n][1] = l.Attenuation1;
        b.lightAtt[n][2] = l.Attenuation2;
        b.lightAtt[n][3] = l.Range;
        // Theta and Phi are full cone angles, so half of each is the angle from the axis. A cosine
        // can be compared with a dot product directly: 60 degrees is stored as cos 30, about
        // 0.866.
        b.lightSpot[n][0] = std::cos(l.Theta / 2.f);
        b.lightSpot[n][1] = std::cos(l.Phi / 2.f);
        b.lightSpot[n][2] = l.Falloff;
        ++n;
    }
    memcpy(b.matDiffuse, &s.material.Diffuse, 16);
    memcpy(b.matAmbient, &s.material.Ambient, 16);
    memcpy(b.matSpecular, &s.material.Specular, 16);
    memcpy(b.matEmissive, &s.material.Emissive, 16);
    b.matPower[0] = s.material.Power;
    const uint32_t* rs = s.render;
    Colour(rs[D3DRS_AMBIENT], b.ambient);
    Colour(rs[D3DRS_FOGCOLOR], b.fogColor);
    b.fogParams[0] = AsFloat(rs[D3DRS_FOGSTART]);
    b.fogParams[1] = AsFloat(rs[D3DRS_FOGEND]);
    b.fogParams[2] = AsFloat(rs[D3DRS_FOGDENSITY]);
    Colour(rs[D3DRS_TEXTUREFACTOR], b.tfactor);
    // Stays on the 0 to 255 scale, the one the alpha test in ProgramOf rounds the pixel's alpha
    // to.
    b.alphaRef[0] = float(rs[D3DRS_ALPHAREF] & 0xFF);
    // Clip planes are given in world space; the program tests view-space
    // positions, so each plane p becomes p (V^-1)^T... as a row: V^-1 p.
    for (int i = 0; transforms && i < 6; ++i)
        for (int r = 0; r < 4; ++r)
            b.clip[i][r] = viewInv[r * 4 + 0] * s.clip[i][0] + viewInv[r * 4 + 1] * s.clip[i][1] +
                           viewInv[r * 4 + 2] * s.clip[i][2] + viewInv[r * 4 + 3] * s.clip[i][3];
    const D3DVIEWPORT9& v = s.viewport;
    b.viewport[0] = float(v.X), b.viewport[1] = float(v.Y), b.viewport[2] = float(v.Width), b.viewport[3] = float(v.Height);
    // Clip space is 2 wide, so a pixel takes 2 / Width and half a pixel 1 / Width: 0.00125 at a
    // width of 800. An empty viewport gives 0 instead of a division by zero.
    b.halfPixel[0] = v.Width ? 1.f / float(v.Width) : 0.f;
    b.halfPixel[1] = v.Height ? 1.f / float(v.Height) : 0.f;
    for (int i = 0; i < 8; ++i) {
        const uint32_t* ts = s.stage[i];
        b.bump[i][0] = AsFloat(ts[D3DTSS_BUMPENVMAT00]);
        b.bump[i][1] = AsFloat(ts[D3DTSS_BUMPENVMAT01]);
        b.bump[i][2] = AsFloat(ts[D3DTSS_BUMPENVMAT10]);
        b.bump[i][3] = AsFloat(ts[D3DTSS_BUMPENVMAT11]);
        b.bumpLum[i][0] = AsFloat(ts[D3DTSS_BUMPENVLSCALE]);
        b.bumpLum[i][1] = AsFloat(ts[D3DTSS_BUMPENVLOFFSET]);
        Colour(ts[D3DTSS_CONSTANT], b.stageConst[i]);
    }
    b.point[0] = AsFloat(rs[D3DRS_POINTSIZE]);
    b.point[1] = AsFloat(rs[D3DRS_POINTSIZE_MIN]);
    // Keeps the upper bound from falling below the lower one; a GLSL clamp with its bounds swapped
    // has no defined result.
    b.point[2] = std::max(AsFloat(rs[D3DRS_POINTSIZE_MAX]), b.point[1]);
    b.point[3] = float(v.Height);
    b.pointScale[0] = AsFloat(rs[D3DRS_POINTSCALE_A]);
    b.pointScale[1] = AsFloat(rs[D3DRS_POINTSCALE_B]);
    b.pointScale[2] = AsFloat(rs[D3DRS_POINTSCALE_C]);
    // Each new block goes to the next free place of a ring, written without
    // waiting (no queued draw reads that place); a full ring gets new storage.
    const GLsizeiptr step = (GLsizeiptr(sizeof b) + m_uboAlign - 1) / m_uboAlign * m_uboAlign;
    glBindBuffer(GL_UNIFORM_BUFFER, m_ffUbo);
    // The test covers the whole step, so a block never runs past the end. Draws still queued go on
    // reading the old storage, and writing can start at 0 again without disturbing them.
    if (m_ringOffset + step > kRingBytes) {
        glBufferData(GL_UNIFORM_BUFFER, kRingBytes, nullptr, GL_STREAM_DRAW);
        m_ringOffset = 0;
    }
    // The unsynchronised mapping skips GL's wait for earlier draws. That is right only as long as
    // no place is written twice within the same storage.
    void* dst = glMapBufferRange(GL_UNIFORM_BUFFER, m_ringOffset, GLsizeiptr(sizeof b),
                                 GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (dst) {
        memcpy(dst, &b, sizeof b);
        glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, m_ffUbo, m_ringOffset, GLsizeiptr(sizeof b));
    // GL wants ranges to start at multiples of its alignment, so the step is the block size
    // rounded up: 1000 bytes at an alignment of 256 would take 1024.
    m_ringOffset += step;
}

// Returns the cached translation of a shader and makes it on first sight. Failures are cached too,
// with ok false, so the reason is logged once while each draw with that shader is still refused.
// The pointer stays good as long as the executor.
const Translated* GlExecutor::Translate(GfxShader* sh, uint32_t cubeUnits) {
    // The first token is the version, 0xFFFF0101 for ps 1.1. Vertex shaders, with 0xFFFE in the
    // upper half, and pixel shaders from 2.0 on drop cubeUnits and so have one translation.
    const std::vector<uint32_t>& t = sh->Tokens();
    // A ps 1.x program samples by the kinds of the textures bound to it: one
    // translation per set of cube-map stages.
    if (t.empty() || t[0] >= 0xFFFF0200u || (t[0] >> 16) != 0xFFFF) cubeUnits = 0;
    // The multiplier is odd, so different masks give different products. A mask of 0 leaves the
    // token hash as it is.
    const uint64_t h = Fnv(t.data(), t.size() * 4) ^ (uint64_t(cubeUnits) * 0x9E3779B97F4A7C15ull);
    auto it = m_translated.find(h);
    if (it != m_translated.end()) return &it->second;
    Translated& tr = m_translated[h];
    tr.hash = h;
    std::string why;
    tr.ok = GfxGlTranslate(t.data(), t.size(), &tr.out, &why, cubeUnits);
    if (!tr.ok)
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: shader 0x%08x cannot be translated: %s.", t.empty() ? 0u : t[0], why.c_str());
    return &tr;
}

template <class Make>
GLuint GlExecutor::ProgramFor(const std::string& key, Make&& make) {
    // make runs on a miss only, so no source text is generated for a program that is already
    // there. A program that failed to link is found here as well and answers 0.
    auto it = m_programs.find(key);
    if (it != m_programs.end()) {
        ++stats.programsReused;
        return it->second.ok ? it->second.name : 0;
    }
    Program& p = m_programs[key];
    std::string vs, fs;
    make(&vs, &fs);
    // A compile error is logged but does not stop the build; the link after it decides whether the
    // program can be used.
    auto compile = [&](GLenum kind, const std::string& src) {
        GLuint sh = glCreateShader(kind);
        const char* text = src.c_str();
        glShaderSource(sh, 1, &text, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        const std::string log = ShaderLog(sh, false);
        if (!log.empty()) ++stats.compileMessages;
        if (!ok)
            LogMsgA(LOG_LEVEL_ERROR, "Gfx: generated %s program does not compile: %s",
                    kind == GL_VERTEX_SHADER ? "vertex" : "pixel", log.c_str());
        else if (!log.empty())
            LogMsgA(LOG_LEVEL_NOTICE, "Gfx: generated %s program compiles with: %s",
                    kind == GL_VERTEX_SHADER ? "vertex" : "pixel", log.c_str());
        GfxGlRecordSource(kind == GL_VERTEX_SHADER, src);
        return sh;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    p.name = glCreateProgram();
    glAttachShader(p.name, v);
    glAttachShader(p.name, f);
    glLinkProgram(p.name);
    // The shaders are still attached, so GL just marks them here and frees them together with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    p.ok = ok != 0;
    ++stats.programsBuilt;
    if (!p.ok) {
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: generated program does not link: %s", ShaderLog(p.name, true).c_str());
        return 0;
    }
    // The glUniform1i calls below act on the program in use. m_usedProg has to follow, or Draw
    // would skip a switch it needs.
    glUseProgram(p.name);
    m_usedProg = p.name;
    // A program without a given block has no index for it and is passed over. Points 0, 1 and 2
    // are where FillFfBlock and the constructor bind their buffers.
    GLuint bi = glGetUniformBlockIndex(p.name, "FfBlock");
    if (bi != GL_INVALID_INDEX) glUniformBlockBinding(p.name, bi, 0);
    bi = glGetUniformBlockIndex(p.name, "VsConst");
    if (bi != GL_INVALID_INDEX) glUniformBlockBinding(p.name, bi, 1);
    bi = glGetUniformBlockIndex(p.name, "PsConst");
    if (bi != GL_INVALID_INDEX) glUniformBlockBinding(p.name, bi, 2);
    for (int i = 0; i < 16; ++i) {
        const std::string n = "uTex" + std::to_string(i);
        const GLint loc = glGetUniformLocation(p.name, n.c_str());
        // Sampler i reads texture unit i. The program keeps the value, so it is set once after
        // linking.
        if (loc >= 0) glUniform1i(loc, i);
    }
    return p.name;
}

// Stops early and counts a skipped draw when there is no target, a shader cannot be translated or
// no program results. DrawWith alone clears s.changed, so changes that a skipped draw has seen
// still reach the next one.
void GlExecutor::Draw(GfxDevice& d, const GfxDrawCall& call) {
    m_ctx->MakeCurrent();
    GfxState& s = d.State();
    if (!BindTargets()) {
        ++stats.skippedDraws;
        return;
    }
    // The vertex inputs (kept while the format or declaration stays).
    if (m_inputsDecl != s.declaration || m_inputsFvf != s.fvf || m_inputs.empty()) {
        m_inputs.clear();
        if (s.declaration) {
            for (const GfxVertexDeclaration::Element& e : s.declaration->Elements())
                m_inputs.push_back({e.e.Usage, e.e.UsageIndex, e.e.Type, uint8_t(e.e.Stream), e.e.Offset, int16_t(e.reg)});
        } else {
            m_inputs = GfxGlInputsOfFvf(s.fvf);
        }
        m_inputsDecl = s.declaration;
        m_inputsFvf = s.fvf;
        m_attribsValid = false;
    }
    const std::vector<GfxGlInput>& inputs = m_inputs;
    // POSITIONT marks vertices that are already in screen space. It matters to the key only while
    // no vertex shader is set.
    bool rhw = false;
    for (const GfxGlInput& e : inputs)
        if (e.usage == D3DDECLUSAGE_POSITIONT) rhw = true;
    const Translated* vsh = s.vertexShader ? Translate(s.vertexShader) : nullptr;
    // One bit for each stage with a cube map: cube maps in stages 0 and 2 give 5.
    uint32_t cubeUnits = 0;
    for (uint32_t i = 0; i < 8; ++i)
        if (s.textures[i] && s.textures[i]->Type() == D3DRTYPE_CUBETEXTURE) cubeUnits |= 1u << i;
    const Translated* psh = s.pixelShader ? Translate(s.pixelShader, cubeUnits) : nullptr;
    if ((vsh && !vsh->ok) || (psh && !psh->ok)) {
        ++stats.skippedDraws;
        return;
    }
    GfxFfKey key = MakeKey(s, inputs, rhw && !vsh);
    if (vsh) key.flat = 0;   // translated vertex stages interpolate smoothly
    GLuint prog = 0;
    // Spares runs of draws with the same state the string key and its lookup. An m_lastProg of 0
    // does not match, so after a failure ProgramFor is asked again and answers from its cache.
    if (m_lastProg && m_lastVsh == vsh && m_lastPsh == psh && !memcmp(&m_lastKey, &key, sizeof key)) {
        prog = m_lastProg;
        ++stats.programsReused;
    } else {
        prog = ProgramOf(key, vsh, psh);
        m_lastProg = prog, m_lastVsh = vsh, m_lastPsh = psh, m_lastKey = key;
    }
    if (!prog) {
        ++stats.skippedDraws;
        return;
    }
    if (m_usedProg != prog) {
        glUseProgram(prog);
        m_usedProg = prog;
    }
    DrawWith(s, call, key, vsh, inputs);
}

GLuint GlExecutor::ProgramOf(const GfxFfKey& key, const Translated* vsh, const Translated* psh) {
    // The program: fixed-function or translated stages, keyed by what each needs.
    std::string pkey;
    // With a vertex shader the vertex half depends on its hash alone; without one the raw bytes of
    // the key decide.
    if (vsh) {
        pkey += "V" + std::to_string(vsh->hash);
    } else {
        pkey += "F";
        pkey.append(reinterpret_cast<const char*>(&key), sizeof key);
    }
    if (psh) {
        // Fog and alpha test are what the key adds to the text of a pixel shader. Fog off is 0,
        // fog from the vertex stage 1, and linear table fog, mode 3, gives 4.
        const uint8_t tail[2] = {uint8_t(key.fogEnable ? 1 + key.fogTable : 0), key.alphaFunc};
        pkey += "P" + std::to_string(psh->hash);
        pkey.append(reinterpret_cast<const char*>(tail), 2);
    } else {
        pkey += "F";
        pkey.append(reinterpret_cast<const char*>(&key), sizeof key);
    }
    return ProgramFor(pkey, [&](std::string* vsrc, std::string* fsrc) {
        std::string ffv, fff;
        // Makes both fixed-function stages at once; one that a translated shader replaces is
        // dropped.
        GfxGlFixedSource(key, &ffv, &fff);
        *vsrc = vsh ? vsh->out.glsl : ffv;
        if (!psh) {
            *fsrc = fff;
            return;
        }
        // Fog and alpha test follow a pixel shader.
        *fsrc = psh->out.glsl;
        std::string tail;
        if (key.fogEnable) {
            // fogParams holds start, end and density, as FillFfBlock stores them. With start 100
            // and end 300, a depth of 150 gives (300 - 150) / 200, so 0.75 of the pixel's own
            // colour stays. Without a table mode the factor comes from the vertex stage.
            if (key.fogTable == D3DFOG_LINEAR)
                tail += "    float fogF = (fogParams.y - abs(vEyeZ)) / (fogParams.y - fogParams.x);\n";
            else if (key.fogTable == D3DFOG_EXP)
                tail += "    float fogF = exp(-abs(vEyeZ) * fogParams.z);\n";
            else if (key.fogTable == D3DFOG_EXP2)
                tail += "    float fogF = exp(-(abs(vEyeZ) * fogParams.z) * (abs(vEyeZ) * fogParams.z));\n";
            else
                tail += "    float fogF = vFog;\n";
            tail += "    oColor.rgb = mix(fogColor.rgb, oColor.rgb, clamp(fogF, 0.0, 1.0));\n";
        }
        // NEVER is dealt with here, and ALWAYS and 0 add nothing, so the table below is read for 2
        // to 7 only.
        if (key.alphaFunc == D3DCMP_NEVER) {
            tail += "    discard;\n";
        } else if (key.alphaFunc && key.alphaFunc < D3DCMP_ALWAYS) {
            static const char* const cmp[] = {"", "false", "<", "==", "<=", ">", "!=", ">="};
            // Alpha is rounded to a whole step of 255 before the comparison: 0.5 becomes 128 and
            // passes >= against a reference of 128.
            tail += std::string("    if (!(floor(oColor.a * 255.0 + 0.5) ") + cmp[key.alphaFunc] + " alphaRef.x)) discard;\n";
        }
        // The marker is 8 characters long and makes way for the tail; a source without it stays as
        // it is.
        const size_t at = fsrc->rfind("/*tail*/");
        if (at != std::string::npos) fsrc->replace(at, 8, tail);
    });
}

// Brings GL in line with the state in a fixed order, raster state, uniforms, textures and
// attributes, and then issues the draw. Draw has to have bound the targets and put the program in
// use before.
void GlExecutor::DrawWith(GfxState& s, const GfxDrawCall& call, const GfxFfKey& key, const Translated* vsh,
                          const std::vector<GfxGlInput>& inputs) {
    // Raster state, when what it is made from changed.
    const bool shaderVs = vsh != nullptr;
    const GfxRect* clip = m_device.FrameClipFor(s.renderTarget);
    // No clip is kept as a rectangle of negative size, which stays distinct from a real but empty
    // clip of 0, 0, 0, 0.
    const GfxRect  clipNow = clip ? *clip : GfxRect{0, 0, -1, -1};
    if (!m_rasterValid || m_rasterShader != shaderVs || m_rasterDepth != s.depthStencil ||
        memcmp(&m_rasterClip, &clipNow, sizeof clipNow) ||
        memcmp(m_rasterRender, s.render, sizeof m_rasterRender) || memcmp(&m_rasterViewport, &s.viewport, sizeof s.viewport) ||
        memcmp(&m_rasterScissor, &s.scissor, sizeof s.scissor)) {
        ApplyRaster(s, shaderVs);
        memcpy(m_rasterRender, s.render, sizeof m_rasterRender);
        m_rasterViewport = s.viewport;
        m_rasterScissor = s.scissor;
        m_rasterClip = clipNow;
        m_rasterDepth = s.depthStencil;
        m_rasterShader = shaderVs;
        m_rasterValid = true;
    }
    // Uniform data.
    constexpr uint32_t ffBits = GfxState::ChTransform | GfxState::ChLight | GfxState::ChMaterial | GfxState::ChRender |
                                GfxState::ChStage | GfxState::ChClip | GfxState::ChViewport;
    // The blend count is compared besides the change bits because it also depends on the weights
    // in the vertex, which can change while the transforms stay the same.
    if (!m_blockValid || (s.changed & ffBits) || m_blockBlend != key.blend) {
        FillFfBlock(s, key.blend, !m_blockValid || (s.changed & (GfxState::ChTransform | GfxState::ChViewport | GfxState::ChClip)) ||
                                      m_blockBlend != key.blend);
        m_blockBlend = key.blend;
        m_blockValid = true;
    }
    // Both sets of constants are sent whole when either changed, and the first draw sends them
    // whatever the bits say.
    if (s.changed & (GfxState::ChVsConst | GfxState::ChPsConst) || m_constSerial == ~0u) {
        glBindBuffer(GL_UNIFORM_BUFFER, m_constUbo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.vsConst, s.vsConst);
        glBufferSubData(GL_UNIFORM_BUFFER, sizeof s.vsConst, sizeof s.psConst, s.psConst);
        m_constSerial = 0;
    }
    // From here on the changes count as dealt with, so code that asks s.changed has to come before
    // this line.
    s.changed = 0;
    // Textures and samplers.
    uint32_t units = 0;
    for (uint32_t i = 0; i < GfxState::Samplers; ++i) {
        GfxBaseTexture* t = s.textures[i];
        if (!t) continue;
        // Making and uploading the texture binds it to the active unit: make
        // that this sampler's unit first, or it replaces the texture of the
        // unit before.
        glActiveTexture(GL_TEXTURE0 + i);
        TexMirror& m = Texture(t);
        if (!m.name) continue;
        // Texture fills the levels when it makes the GL texture and not after. Later writes show
        // up here as a version that differs from the stored one.
        for (uint32_t f = 0; f < m.faces; ++f)
            for (uint32_t l = 0; l < m.levels; ++l)
                if (m.synced[f * m.levels + l] != t->Level(f, l)->Version()) UploadLevel(t, m, f, l);
        glBindTexture(m.target, m.name);
        // The highest unit in use plus one, so gaps count too: textures in 0 and 3 give 4.
        units = i + 1;
    }
    // The 8 fixed-function stages are kept current in any case, and more units where a texture is
    // set higher up.
    ApplySamplers(s, std::max(units, 8u));
    // Uploads outside this loop bind to whichever unit is active. With unit 0 active they disturb
    // that one alone, and the loop binds it again when a texture is set there.
    glActiveTexture(GL_TEXTURE0);
    // Vertex attributes: set again when the inputs, the program's input
    // registers or the streams changed (user-memory draws always).
    const bool up = call.upVertices != nullptr;
    // Takes in the shader's address, the stream bindings, the vertex format and the declaration.
    // Equal hashes are taken to mean the same attribute setup.
    uint64_t sig = Fnv(&vsh, sizeof vsh);
    for (const GfxGlInput& e : inputs) {
        const GfxState::Stream& st = s.streams[e.stream];
        sig = Fnv(&st, sizeof st, sig);
    }
    sig = Fnv(&m_inputsDecl, sizeof m_inputsDecl, Fnv(&m_inputsFvf, 4, sig));
    if (!up && m_attribsValid && sig == m_attribSig) {
        // The attribute pointers still fit, but the contents may have changed, so each buffer is
        // visited to send new bytes. Its GL name stays the same even with new storage, so the
        // pointers go on working.
        for (const GfxGlInput& e : inputs)
            if (GfxVertexBuffer* vb = s.streams[e.stream].buffer) Buffer(vb, GL_ARRAY_BUFFER);
        Issue(s, call);
        return;
    }
    // A draw from user memory points the attributes at m_upVb, so the draw after it must not reuse
    // them.
    m_attribsValid = !up;
    m_attribSig = sig;
    glBindVertexArray(m_vao);
    // Starts from nothing, so that a location of the former inputs does not go on reading its
    // buffer.
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    // Gives the attribute location of an element, or -1 to leave it out. With a translated shader
    // the register already in the element comes first, then a match by usage and index. The
    // fixed-function stage has set places: position 0, normal 1, colours 2 and 3, point size 4,
    // weights 5 and texture sets 8 to 15.
    auto location = [&](const GfxGlInput& e) -> int {
        if (vsh) {
            if (e.reg >= 0) return e.reg;
            for (const GfxGlShaderOut::Input& in : vsh->out.inputs)
                if (in.declared && in.usage == e.usage && in.usageIndex == e.usageIndex) return in.reg;
            return -1;
        }
        switch (e.usage) {
        case D3DDECLUSAGE_POSITION: case D3DDECLUSAGE_POSITIONT: return e.usageIndex == 0 ? 0 : -1;
        case D3DDECLUSAGE_NORMAL: return e.usageIndex == 0 ? 1 : -1;
        case D3DDECLUSAGE_COLOR: return e.usageIndex < 2 ? 2 + e.usageIndex : -1;
        case D3DDECLUSAGE_PSIZE: return 4;
        case D3DDECLUSAGE_BLENDWEIGHT: return 5;
        case D3DDECLUSAGE_TEXCOORD: return e.usageIndex < 8 ? 8 + e.usageIndex : -1;
        default: return -1;
        }
    };
    uint32_t upBytes = 0;
    if (up) {
        // Indices count from the start of the user's array, so the vertices before minIndex are
        // sent too: minIndex 4 with 10 vertices of 20 bytes makes 280 bytes.
        const uint32_t count = call.indexed ? call.minIndex + call.numVertices : GfxPrimitiveVertices(call.type, call.primCount);
        upBytes = count * call.upStride;
        glBindBuffer(GL_ARRAY_BUFFER, m_upVb);
        glBufferData(GL_ARRAY_BUFFER, upBytes, call.upVertices, GL_STREAM_DRAW);
        ++stats.bufferUploads;
    }
    for (const GfxGlInput& e : inputs) {
        const int loc = location(e);
        // GL 3.3 guarantees 16 attribute locations, the number that is also disabled above.
        if (loc < 0 || loc >= 16) continue;
        GLint size;
        GLenum type;
        GLboolean norm;
        bool integer;
        if (!GfxGlDeclType(e.type, &size, &type, &norm, &integer)) continue;
        uintptr_t base;
        GLsizei stride;
        if (up) {
            // User memory is a single stream, number 0; elements of other streams have no data to
            // point at.
            if (e.stream != 0) continue;
            glBindBuffer(GL_ARRAY_BUFFER, m_upVb);
            base = 0;
            stride = GLsizei(call.upStride);
        } else {
            const GfxState::Stream& st = s.streams[e.stream];
            if (!st.buffer) continue;
            // Binds the buffer and sends its changes. It has to come right before the pointer
            // call, which records the buffer bound to GL_ARRAY_BUFFER at that moment.
            Buffer(st.buffer, GL_ARRAY_BUFFER);
            base = st.offset;
            stride = GLsizei(st.stride);
        }
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), size, type, norm, stride, reinterpret_cast<const void*>(base + e.offset));
    }
    Issue(s, call);
}

// Sends the draw, with or without indices, from buffers or from user memory. Counts arrive in
// primitives and go to GL in vertices: 2 triangles take 6 in a list and 4 in a strip.
void GlExecutor::Issue(GfxState& s, const GfxDrawCall& call) {
    const bool up = call.upVertices != nullptr;
    const GLenum mode = Mode(call.type);
    const GLsizei n = GLsizei(GfxPrimitiveVertices(call.type, call.primCount));
    if (!call.indexed) {
        // User memory begins with the first vertex to draw, so the start of the call applies to
        // buffers alone.
        glDrawArrays(mode, up ? 0 : GLint(call.start), n);
    } else if (up) {
        const uint32_t isz = call.upIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
        // The index binding belongs to the vertex array, which is shared with buffer draws. Both
        // indexed branches bind their own, so neither depends on the draw before.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_upIb);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(n) * isz, call.upIndices, GL_STREAM_DRAW);
        glDrawElements(mode, n, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    } else {
        const uint32_t isz = s.indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
        Buffer(s.indices, GL_ELEMENT_ARRAY_BUFFER);
        // GL takes the index offset in bytes: a start of 12 with 16-bit indices is 24. It adds
        // baseVertex to each index itself, so draws that differ in it alone can keep the attribute
        // pointers.
        glDrawElementsBaseVertex(mode, n, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(call.start) * isz), call.baseVertex);
    }
    ++stats.draws;
}

// Clears through the scissor, because glClear ignores the viewport while Direct3D's clear stays
// inside it. False means there was no usable target.
bool GlExecutor::Clear(GfxDevice& d, uint32_t count, const GfxRect* rects, uint32_t flags, D3DCOLOR colour, float z,
                       uint32_t stencil) {
    m_ctx->MakeCurrent();
    if (!BindTargets()) return false;
    const GfxState& s = d.State();
    const D3DVIEWPORT9& v = s.viewport;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        Colour(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks and Direct3D's clear does not, so each mask is opened
        // before its buffer is cleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_rasterValid = false;   // masks and scissor change here
    glEnable(GL_SCISSOR_TEST);
    const GfxRect* clip = m_device.FrameClipFor(s.renderTarget);
    // Cuts a rectangle to the viewport and the frame clip and clears what is left, if anything.
    // From 700 to 900 in a viewport of 0 to 800, 700 to 800 is cleared.
    auto one = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        l = std::max(l, int32_t(v.X)), t = std::max(t, int32_t(v.Y));
        r = std::min(r, int32_t(v.X + v.Width)), b = std::min(b, int32_t(v.Y + v.Height));
        if (clip) {
            l = std::max(l, clip->left), t = std::max(t, clip->top);
            r = std::min(r, clip->right), b = std::min(b, clip->bottom);
        }
        if (r <= l || b <= t) return;
        glScissor(l, t, r - l, b - t);
        glClear(bits);
    };
    // A count of 0 means the whole viewport.
    if (!count) one(int32_t(v.X), int32_t(v.Y), int32_t(v.X + v.Width), int32_t(v.Y + v.Height));
    for (uint32_t i = 0; i < count; ++i) one(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    glDisable(GL_SCISSOR_TEST);
    return true;
}

// Copies the back buffer to the front buffer and, with a window, on to the window. The front
// buffer is attached as drawn into, so that Sync knows its memory is behind.
void GlExecutor::Present(GfxDevice& d) {
    m_ctx->MakeCurrent();
    GfxSurface* back = d.BackBuffer();
    GfxSurface* front = d.FrontBuffer();
    if (!back || !front) return;
    const Attach b = SurfaceAttach(back, false);
    const Attach f = SurfaceAttach(front, true);
    GLuint fbos[2];
    // Two framebuffers made for this call serve as the reading and the drawing side, apart from
    // the cached ones in m_fbos.
    glGenFramebuffers(2, fbos);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, b.target, b.name, b.level);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, f.target, f.name, f.level);
    const GLint w = GLint(back->Width()), h = GLint(back->Height());
    m_rasterValid = false;
    // A scissor would cut the blits, and a closed colour mask would hold back the black clear.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (m_ctx->Windowed()) {
        // The picture goes to the window pixel for pixel, at its top left,
        // so that the pointer's window coordinates are the picture's: the
        // device makes its back buffer at the window's size, and while a
        // resize is on its way what the picture does not cover is black.
        // The window's rows run bottom-up: the picture is flipped on the way.
        int ww = 0, wh = 0;
        m_ctx->WindowSize(&ww, &wh);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (ww != w || wh != h) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // The swapped y bounds do the flip: for a picture of 600 rows in a window 768 high, row 0
        // lands at the top, y 768, and the last edge at y 168.
        glBlitFramebuffer(0, 0, w, h, 0, wh, w, wh - h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m_ctx->Swap();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, fbos);
    m_boundFbo = ~0u;
    if (!m_ctx->Windowed() && d.Params().PresentationInterval == D3DPRESENT_INTERVAL_ONE) WaitForRefresh(d);
    // The front buffer's memory lags until someone reads it.
}

// Without a window no display waits for its vertical blank: a present of
// interval one waits for the next refresh of the mode's rate on the clock
// instead, so that a caller relying on the display to pace its frames does
// not draw as fast as the processor allows.
void GlExecutor::WaitForRefresh(const GfxDevice& d) {
    using Clock = std::chrono::steady_clock;
    // A rate of 0 asks for the display's default; 60 stands in for it.
    const uint32_t hz = d.Params().FullScreen_RefreshRateInHz ? d.Params().FullScreen_RefreshRateInHz : 60;
    const Clock::duration period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
    const Clock::time_point now = Clock::now();
    // The first present has no earlier refresh to wait for; it sets the start and returns at once.
    if (!m_refreshStarted) {
        m_refreshStarted = true;
        m_refreshEpoch = now;
        return;
    }
    // The whole periods gone by plus one give the next refresh: at 60 Hz, 40 ms after the start
    // makes 3, and the wait ends at 50 ms. Counting from a fixed start keeps late wake-ups from
    // adding up, and a late frame skips the refreshes it missed.
    const auto refreshes = (now - m_refreshEpoch) / period + 1;
    std::this_thread::sleep_until(m_refreshEpoch + refreshes * period);
}

// Copies a GL image into the memory of the surface. Rows arrive tightly packed and in memory
// order, since the pack alignment is 1 and row 0 is the same on both sides.
void GlExecutor::ReadInto(GfxSurface* s, const Attach& a, const GfxGlFormat* fmt) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    const GLenum point = fmt->depth ? (s->Info().stencil || s->Format() == D3DFMT_D24X8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                                         : GL_DEPTH_ATTACHMENT)
                                    : GL_COLOR_ATTACHMENT0;
    // m_readFbo serves colour and depth alike, so what the last read attached is removed first; a
    // leftover image could make the framebuffer incomplete.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, a.target, a.name, a.level);
    glReadPixels(0, 0, GLsizei(s->Width()), GLsizei(s->Height()), fmt->format, fmt->type, s->Bits());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The read side was changed, and BindTargets binds both sides together, so it has to bind
    // again.
    m_boundFbo = ~0u;
}

// Brings the memory of a surface up to date before it is read. Nothing happens when GL holds no
// copy or nothing was drawn into it since the last exchange, and compressed surfaces are left
// alone.
void GlExecutor::Sync(GfxDevice&, GfxSurface& s) {
    m_ctx->MakeCurrent();
    if (GfxBaseTexture* t = s.Container()) {
        auto it = m_textures.find(t);
        if (it == m_textures.end()) return;
        TexMirror& m = it->second;
        uint32_t face = 0, level = 0;
        const int i = LevelIndex(&s, &face, &level);
        if (i < 0 || !m.gpuNewer[size_t(i)] || m.fmt->compressed) return;
        const GLenum target = m.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        ReadInto(&s, {m.name, target, GLint(level)}, m.fmt);
        m.gpuNewer[size_t(i)] = 0;
        // Noting the present version keeps the pixels just read from being uploaded again.
        m.synced[size_t(i)] = s.Version();
        return;
    }
    auto it = m_surfaces.find(&s);
    if (it == m_surfaces.end() || !it->second.gpuNewer || it->second.fmt->compressed) return;
    ReadInto(&s, {it->second.name, GL_TEXTURE_2D, 0}, it->second.fmt);
    it->second.gpuNewer = false;
    it->second.synced = s.Version();
}

// Forgets a resource that is going away. A new one may get the same address, and GL may hand out a
// deleted name again, so the mirror and the framebuffers built on it both have to go now.
void GlExecutor::ResourceGone(GfxDevice&, GfxUnknown& r) {
    m_ctx->MakeCurrent();
    const void* key = &r;
    GLuint dead = 0;
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        dead = it->second.name;
        glDeleteTextures(1, &dead);
        m_textures.erase(it);
    } else if (auto is = m_surfaces.find(key); is != m_surfaces.end()) {
        dead = is->second.name;
        glDeleteTextures(1, &dead);
        m_surfaces.erase(is);
    } else if (auto ib = m_buffers.find(key); ib != m_buffers.end()) {
        glDeleteBuffers(1, &ib->second.name);
        m_buffers.erase(ib);
        // The attribute pointers may still refer to the deleted buffer, so the next draw sets them
        // anew.
        m_attribsValid = false;
    }
    // The empty list makes Draw derive the inputs again, even if a new declaration gets the same
    // address.
    if (key == m_inputsDecl) m_inputsDecl = nullptr, m_inputs.clear();
    if (dead)
        for (auto f = m_fbos.begin(); f != m_fbos.end();) {
            // Either half of the pair may hold the dead texture, at whatever face or level, so the
            // names alone are compared.
            if (f->first.first.name == dead || f->first.second.name == dead) {
                glDeleteFramebuffers(1, &f->second);
                if (m_boundFbo == f->second) m_boundFbo = ~0u;
                // erase returns the entry after the removed one, so the loop does not step through
                // a dead iterator.
                f = m_fbos.erase(f);
            } else {
                ++f;
            }
        }
}

GfxExecution s_setting = GfxExecution::None;
// Tells a setting of None apart from no setting at all, where the environment decides.
bool s_settingSet = false;

}  // namespace

// Compares the text with those kept so far, so several executors building the same program leave
// one copy. ProgramFor calls this when it builds a program, not at each draw.
void GfxGlRecordSource(bool vertex, const std::string& text) {
    for (const GfxGlSource& s : Sources())
        if (s.vertex == vertex && s.text == text) return;
    Sources().push_back({vertex, text});
}

const std::vector<GfxGlSource>& GfxGlGeneratedSources() { return Sources(); }

GfxExecution GfxExecutionSetting() {
    if (s_settingSet) return s_setting;
    // Read anew at each call while no setting is made, so a change of the variable counts for the
    // next device.
    const char* e = getenv("VELMORA_GFX");
    if (!e || !*e || !strcmp(e, "none")) return GfxExecution::None;
    if (!strcmp(e, "headless")) return GfxExecution::Headless;
    if (!strcmp(e, "window")) return GfxExecution::Window;
    LogMsgA(LOG_LEVEL_ERROR, "Gfx: VELMORA_GFX=\"%.32s\" is not window, headless or none; nothing is drawn.", e);
    return GfxExecution::None;
}

void GfxSetExecution(GfxExecution execution) {
    s_setting = execution;
    s_settingSet = true;
}

void GfxClearExecutionSetting() { s_settingSet = false; }

// Makes the context first and then an executor that takes it over, which the device owns from
// there on. On failure the device is left as it was.
bool GfxGlAttach(GfxDevice* device, GfxExecution execution, std::string* why) {
    if (!device || execution == GfxExecution::None) {
        if (why) *why = "no execution asked for";
        return false;
    }
    // A back buffer size of 0 is raised to 1 below, so the context is not asked for an empty
    // window.
    const D3DPRESENT_PARAMETERS& p = device->Params();
    std::string reason;
    // The back ends hand their game window over as the device window.
    auto ctx = GfxGlContext::Create(execution, int(std::max(1u, p.BackBufferWidth)), int(std::max(1u, p.BackBufferHeight)),
                                    &reason, static_cast<PlatWindow*>(p.hDeviceWindow));
    if (!ctx) {
        LogMsgA(LOG_LEVEL_ERROR, "Gfx: the device draws nothing: %s.", reason.c_str());
        if (why) *why = reason;
        return false;
    }
    device->AdoptExecutor(std::make_unique<GlExecutor>(*device, std::move(ctx)));
    return true;
}

void GfxGlAttachBySetting(GfxDevice* device) {
    const GfxExecution e = GfxExecutionSetting();
    if (e != GfxExecution::None) GfxGlAttach(device, e);
}

bool GfxGlAttached(GfxDevice* device) { return Registry().count(device) != 0; }

bool GfxGlGetStats(GfxDevice* device, GfxGlStats* stats) {
    auto it = Registry().find(device);
    // stats stays untouched when no executor is registered for the device.
    if (it == Registry().end()) return false;
    *stats = it->second->stats;
    return true;
}

bool GfxReadPixels(GfxDevice* device, GfxSurface* s, std::vector<uint32_t>* argb) {
    // Besides depth and compressed formats, those of more than 32 bits a pixel are refused; argb
    // is then left as it was.
    if (!device || !s || s->Info().depth || GfxFormatIsBlock(s->Info()) || s->Info().bitsPerPixel > 32) return false;
    // Has to come before the loop, as the memory may be behind what GL has drawn.
    device->SyncSurface(s);
    argb->resize(size_t(s->Width()) * s->Height());
    // Pixels are stepped in bytes and rows by the pitch: at 3 bytes a pixel, pixel 2 of a row
    // starts at byte 6.
    const uint32_t bpp = s->Info().bitsPerPixel / 8;
    for (uint32_t y = 0; y < s->Height(); ++y)
        for (uint32_t x = 0; x < s->Width(); ++x)
            (*argb)[size_t(y) * s->Width() + x] = GfxUnpackColour(s->Format(), s->Bits() + size_t(y) * s->Pitch() + x * bpp);
    return true;
}

bool GfxGlTranslateShader(const uint32_t* tokens, size_t count, std::string* glsl, std::string* why) {
    GfxGlShaderOut out;
    // glsl is written on success only.
    if (!GfxGlTranslate(tokens, count, &out, why)) return false;
    *glsl = out.glsl;
    return true;
}
