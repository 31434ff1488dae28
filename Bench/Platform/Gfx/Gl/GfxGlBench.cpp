// The OpenGL executor against hand-written OpenGL doing the same work, in
// one run, headless on EGL:
// - draw throughput: 10,000 small indexed draws a frame through the
//   Direct3D 8 face, with a world transform, a texture and the texture
//   factor changed between draws, against a GL loop that sets the same
//   uniform, texture and colour and draws the same indices (goal: at least
//   0.7 of the hand-written loop's draws per second);
// - upload: 256 x 256 DXT5 and A8R8G8B8 texture updates (lock, write,
//   unlock, use) against glCompressedTexSubImage2D / glTexSubImage2D of the
//   same bytes and the same use (goal: at least 0.8).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "Bench/BenchRatio.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/PlatGfx.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Ours and Hand each build a complete small renderer with the same quad, index list and 64 x 64
// target, one through the Direct3D 8 face and one in plain OpenGL. BM_Draws and BM_Upload
// construct both, skip when either is not ok, and hand Turns one lambda for each side. The two
// share a thread and so its current context, which is why the peer's lambda makes its own current
// before it draws. Each lambda ends in glFinish, so that its queued work is paid for in its own
// time. The ratios reach main through the counters and the benchmark names.
constexpr uint32_t kDraws = 10000;

// 32 bytes without padding: position at 0, normal at 12, texture coordinates at 24. The vertex
// format and stride in Ours and the attribute pointers in Hand both depend on this layout.
struct Vtx {
    float x, y, z, nx, ny, nz, u, v;
};

// A device of the Direct3D 8 face with the headless executor.
struct Ours {
    GfxDirect3D8* d3d = nullptr;
    GfxDevice8* dev = nullptr;
    GfxTexture* tex[4] = {};
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    // Stays false when the constructor returns early; the benchmarks test it before they touch
    // anything else.
    bool ok = false;
    Ours() {
        GfxSetMachine(GfxMachineUsual());
        // Off for as long as this object lives, so the log's cost stays out of the timings; the
        // destructor turns it on again.
        GfxLog().SetEnabled(false);
        d3d = PlatGfxDirect3DCreate8(D3D8_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        // A result other than zero is a failure. The pointers not yet filled stay null, and the
        // destructor tests for that.
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev)) return;
        if (!GfxGlAttach(dev->Core(), GfxExecution::Headless)) return;
        for (GfxTexture*& t : tex) dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
        dev->CreateVertexBuffer(4 * sizeof(Vtx), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb);
        dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        uint8_t* m = nullptr;
        vb->Lock(0, 0, &m, 0);
        const Vtx q[4] = {{0, 0, .5f, 0, 0, -1, 0, 0}, {.02f, 0, .5f, 0, 0, -1, 1, 0}, {0, .02f, .5f, 0, 0, -1, 0, 1},
                          {.02f, .02f, .5f, 0, 0, -1, 1, 1}};
        memcpy(m, q, sizeof q);
        vb->Unlock();
        ib->Lock(0, 0, &m, 0);
        // Two triangles that share the edge between vertices 1 and 2.
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        memcpy(m, idx, sizeof idx);
        ib->Unlock();
        // Lighting, depth test and culling go off because the hand-written side has none of them:
        // its shader computes no light and its framebuffer has no depth.
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetRenderState(D3DRS_ZENABLE, 0);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Texture times texture factor, the counterpart of texture(s, uv) * colour in the
        // hand-written shader. The first argument is left at its default, the texture.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        // Format, stream and indices are set once here; the timed loops draw with them and never
        // set them again.
        dev->SetStreamSource(0, vb, sizeof(Vtx));
        dev->SetIndices(ib, 0);
        ok = true;
    }
    ~Ours() {
        for (GfxTexture* t : tex)
            if (t) t->Release();
        if (vb) vb->Release();
        if (ib) ib->Release();
        if (dev) dev->Release();
        if (d3d) d3d->Release();
        GfxLog().SetEnabled(true);
    }
};

// The hand-written side: its own surfaceless context, one program with a
// world matrix, a colour and a sampler.
struct Hand {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext ctx = EGL_NO_CONTEXT;
    GLuint prog = 0, vao = 0, vb = 0, ib = 0, fbo = 0, rt = 0, tex[4] = {}, big = 0;
    GLint uWorld = -1, uColour = -1;
    bool ok = false;
    Hand() {
        // This entry point belongs to an extension, so it is looked up at run time. If it is
        // absent, dpy stays EGL_NO_DISPLAY and the constructor gives up with ok false.
        auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        dpy = get ? get(0x31DD, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
        EGLint maj, min;
        if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &maj, &min) || !eglBindAPI(EGL_OPENGL_API)) return;
        // The shaders below are written for version 330 core, which needs a 3.3 context.
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
        if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) return;
        // Locations 0 and 2 must agree with the attribute arrays enabled below; the normal in
        // between is stored but not read.
        const char* vs = "#version 330 core\nuniform mat4 world;\nlayout(location=0) in vec3 p;\nlayout(location=2) in vec2 t;\n"
                         "out vec2 uv;\nvoid main() { gl_Position = world * vec4(p, 1.0); uv = t; }\n";
        const char* fs = "#version 330 core\nuniform sampler2D s;\nuniform vec4 colour;\nin vec2 uv;\nout vec4 o;\n"
                         "void main() { o = texture(s, uv) * colour; }\n";
        GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        prog = glCreateProgram();
        glAttachShader(prog, v);
        glAttachShader(prog, f);
        glLinkProgram(prog);
        glUseProgram(prog);
        // The sampler is never set: it starts at 0, and texture unit 0 is also the one active by
        // default.
        uWorld = glGetUniformLocation(prog, "world");
        uColour = glGetUniformLocation(prog, "colour");
        // A core context cannot draw without a vertex array object. It also records the index
        // buffer and attribute pointers bound below, so binding it again later restores them all.
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        // The shader applies no projection, so 0.02 is in clip units: on 64 pixels that is 0.64 of
        // a pixel. Filling costs next to nothing, and the time goes into issuing the draws.
        const Vtx q[4] = {{0, 0, .5f, 0, 0, -1, 0, 0}, {.02f, 0, .5f, 0, 0, -1, 1, 0}, {0, .02f, .5f, 0, 0, -1, 0, 1},
                          {.02f, .02f, .5f, 0, 0, -1, 1, 1}};
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        glGenBuffers(1, &vb);
        glBindBuffer(GL_ARRAY_BUFFER, vb);
        glBufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STATIC_DRAW);
        glGenBuffers(1, &ib);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vtx), nullptr);
        glEnableVertexAttribArray(2);
        // 24 is the byte offset of u, after six floats of 4 bytes.
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vtx), reinterpret_cast<void*>(24));
        glGenTextures(4, tex);
        const uint32_t white[16] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
        for (GLuint t : tex) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, white);
            // The default filter wants mipmaps; with level 0 alone the texture would be incomplete
            // and not sample as white.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        glGenTextures(1, &rt);
        glBindTexture(GL_TEXTURE_2D, rt);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        // A context made current without a surface has no default framebuffer to draw on, so a
        // texture takes its place.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt, 0);
        glViewport(0, 0, 64, 64);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void Current() { eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx); }
    ~Hand() {
        // Deleting GL objects needs their context current. The context is then unbound before it
        // is destroyed, as EGL puts off destroying one that is still current. The texture in big
        // is created by BM_Upload but released here.
        if (ctx != EGL_NO_CONTEXT) {
            Current();
            glDeleteTextures(4, tex);
            glDeleteTextures(1, &rt);
            if (big) glDeleteTextures(1, &big);
            glDeleteFramebuffers(1, &fbo);
            glDeleteBuffers(1, &vb);
            glDeleteBuffers(1, &ib);
            glDeleteVertexArrays(1, &vao);
            glDeleteProgram(prog);
            eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(dpy, ctx);
        }
    }
};

// Both sides take turns inside each iteration (the machine's load changes
// while a run lasts); each side's time is kept apart and both rates and
// their ratio are reported.
template <class A, class B>
void Turns(benchmark::State& state, double itemsPerTurn, A&& ours, B&& peer) {
    double tOurs = 0, tPeer = 0;
    for (auto _ : state) {
        // Three readings serve both sides: t1 ends our turn and begins the peer's.
        auto t0 = std::chrono::steady_clock::now();
        ours();
        auto t1 = std::chrono::steady_clock::now();
        peer();
        auto t2 = std::chrono::steady_clock::now();
        tOurs += std::chrono::duration<double>(t1 - t0).count();
        tPeer += std::chrono::duration<double>(t2 - t1).count();
    }
    // With 10 iterations of 10,000 draws, 0.5 s for ours and 0.4 s for the peer give 200,000 and
    // 250,000 draws a second and a ratio of 0.4 / 0.5 = 0.8. Above 1 means ours is faster.
    const double n = double(state.iterations()) * itemsPerTurn;
    state.counters["ours"] = n / tOurs;
    state.counters["peer"] = n / tPeer;
    state.counters["ratio"] = tPeer / tOurs;
}

void BM_Draws(benchmark::State& state) {
    Ours o;
    Hand h;
    if (!o.ok || !h.ok) return state.SkipWithError("no headless OpenGL context");
    // m[3][0] of the row-major matrix and hw[12] of the column-major one are the same place in
    // memory, so both hold the translation and the upload needs no transpose.
    D3DMATRIX world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    float hw[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Turns(
        state, kDraws,
        [&] {
            o.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
            o.dev->BeginScene();
            for (uint32_t i = 0; i < kDraws; ++i) {
                // Keeps x between -1 and 0.92 and y between -1 and about 0.96. As 97 and 89 have
                // no common factor, a position returns only after 97 * 89 = 8633 draws.
                world.m[3][0] = float(i % 97) / 50.f - 1.f;
                world.m[3][1] = float(i % 89) / 45.f - 1.f;
                o.dev->SetTransform(D3DTS_WORLD, &world);
                o.dev->SetTexture(0, o.tex[i & 3]);
                // The product wraps at 32 bits and its top 24 bits become the colour under a full
                // alpha: i = 1 gives 0x9E3779B1, thus 0xFF9E3779. The peer splits the same value
                // into 158, 55 and 121 over 255.
                o.dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u | (i * 2654435761u >> 8));
                o.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
            }
            o.dev->EndScene();
            o.dev->Present(nullptr, nullptr, nullptr, nullptr);
            // glFinish acts on the context current on this thread, so our turn has to reach this
            // line with its own current.
            glFinish();
        },
        [&] {
            h.Current();
            glBindFramebuffer(GL_FRAMEBUFFER, h.fbo);
            glUseProgram(h.prog);
            glBindVertexArray(h.vao);
            glClear(GL_COLOR_BUFFER_BIT);
            for (uint32_t i = 0; i < kDraws; ++i) {
                hw[12] = float(i % 97) / 50.f - 1.f;
                hw[13] = float(i % 89) / 45.f - 1.f;
                glUniformMatrix4fv(h.uWorld, 1, GL_FALSE, hw);
                glBindTexture(GL_TEXTURE_2D, h.tex[i & 3]);
                const uint32_t c = i * 2654435761u >> 8;
                glUniform4f(h.uColour, float((c >> 16) & 255) / 255.f, float((c >> 8) & 255) / 255.f,
                            float(c & 255) / 255.f, 1.f);
                // The null pointer is an offset of 0 into the index buffer recorded in the vertex
                // array object.
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
            glFinish();
        });
}

// Gives the same bytes on each run. Only bits 13 to 20 of the product survive the cast: index 0
// gives 0, index 1 gives 0xBB.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 2654435761u >> 13);
    return v;
}

// 16 updates a turn: ours lock, write, unlock and draw one small quad with
// the texture (the executor sends it when it is used); the peer writes the
// same bytes into its own memory, sends them with glTexSubImage2D (or the
// compressed form) and draws the same quad.
void BM_Upload(benchmark::State& state, D3DFORMAT format) {
    constexpr int kPerTurn = 16;
    Ours o;
    Hand h;
    if (!o.ok || !h.ok) return state.SkipWithError("no headless OpenGL context");
    const bool dxt = format == D3DFMT_DXT5;
    // DXT5 stores a block of 4 x 4 texels in 16 bytes, one byte a texel, so 65,536 bytes; the
    // other format takes 4 bytes a texel, 262,144 in all.
    const size_t bytes = dxt ? 256 * 256 : 256 * 256 * 4;
    const std::vector<uint8_t> data = Pattern(bytes);
    // Allocated once, outside the timed part, so that the peer pays for the copy but not for the
    // memory.
    std::vector<uint8_t> staging(bytes);
    GfxTexture* t = nullptr;
    o.dev->CreateTexture(256, 256, 1, 0, format, D3DPOOL_MANAGED, &t);
    o.dev->SetTexture(0, t);
    h.Current();
    glGenTextures(1, &h.big);
    glBindTexture(GL_TEXTURE_2D, h.big);
    // Full storage is created before timing starts; the loop then only replaces its contents.
    if (dxt) glCompressedTexImage2D(GL_TEXTURE_2D, 0, 0x83F3, 256, 256, 0, GLsizei(bytes), data.data());
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, data.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Declares level 0 to be the last one, matching the single level of our texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The scene stays open over all the turns and is closed after them, so neither call is timed.
    o.dev->BeginScene();
    Turns(
        state, double(kPerTurn) * double(bytes),
        [&] {
            for (int k = 0; k < kPerTurn; ++k) {
                D3DLOCKED_RECT r;
                t->LockRect(0, &r, nullptr, 0);
                // One copy of the whole level relies on rows lying back to back: 1024 bytes for
                // 256 texels of 4 bytes, or for 64 blocks of 16.
                memcpy(r.pBits, data.data(), bytes);
                t->UnlockRect(0);
                // Drawing after each update forces each one to be sent; otherwise the next lock
                // would overwrite bytes that had not left yet, and 16 updates could shrink to one.
                o.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
            }
            glFinish();
        },
        [&] {
            h.Current();
            glBindFramebuffer(GL_FRAMEBUFFER, h.fbo);
            glUseProgram(h.prog);
            glBindVertexArray(h.vao);
            glBindTexture(GL_TEXTURE_2D, h.big);
            for (int k = 0; k < kPerTurn; ++k) {
                memcpy(staging.data(), data.data(), bytes);
                if (dxt) glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, 0x83F3, GLsizei(bytes), staging.data());
                else glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_BYTE, staging.data());
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
            glFinish();
        });
    o.dev->EndScene();
    // Unbinds the texture before the last reference held here is given up; the device itself goes
    // later, with o.
    o.dev->SetTexture(0, nullptr);
    t->Release();
}

// Waiting in glFinish need not show up as CPU time, so wall time sets the iteration count.
// UseRealTime also adds /real_time to the name, which the names in main include.
BENCHMARK(BM_Draws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Upload, DXT5, D3DFMT_DXT5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Upload, A8R8G8B8, D3DFMT_A8R8G8B8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return BenchRatioMain(argc, argv,
                          {{"10,000 indexed draws a frame, draws/s (goal >= 0.7)", "BM_Draws/real_time", ""},
                           {"256x256 DXT5 updates, bytes/s (goal >= 0.8)", "BM_Upload/DXT5/real_time", ""},
                           {"256x256 A8R8G8B8 updates, bytes/s (goal >= 0.8)", "BM_Upload/A8R8G8B8/real_time", ""}});
}
