// The post-processing manager (effect values, fades) and the passes that
// draw them through off-screen render targets.
#include "Engine/Gr/PostProc.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

// Effect amounts at or below this count as zero when Update picks the passes, and a master value
// this low ends a fade-out.
constexpr float kEpsilon = 0.001953125f;  // 1/512
constexpr float kColorByte = 0.003921569f;

PostProcManagerState g_state;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, scaled to 0..1; the top
// byte is ignored. 0xFF8000 gives about 1.0, 0.502 and 0.
void ColorBytes(uint32_t color, float out[3]) {
    out[0] = float((color >> 16) & 0xFF) * kColorByte;
    out[1] = float((color >> 8) & 0xFF) * kColorByte;
    out[2] = float(color & 0xFF) * kColorByte;
}

template <int N>
void Step(PostProcSpring<N>& s, float dt) {
    PostProcSpringStep(s.smooth, dt, N, s.current, s.target, s.velocity);
}

// ------------------------------------------------------------ the passes

struct Targets {
    uint32_t   width = 0, height = 0;
    uint32_t   resetCount = 0;
    // Set when the new targets cannot be bound, so that later frames do not try again; Init or
    // PostProcRelease clears it.
    uint32_t   failed = 0;
    // One bit per target index: 14 is 2 + 4 + 8 and asks for targets 1, 2 and 3. Bit 16 is not
    // set, so target 4 stays null.
    uint32_t   request = 14;
    // Indexed by target number: 1 and 2 are quarter size, 3 and 4 full size. Entry 0 stays null
    // because number 0 means the back buffer.
    HGrTexture target[5] = {};
};

// A cached pass model together with the inputs its material was made from. The file and texture
// pointers are kept for comparison and are not owned; the model is the handle that the slot
// closes.
struct PassSlot {
    HGrModel       model = nullptr;
    const uint8_t* file = nullptr;
    uint32_t       grid = 0;
    HGrTexture     textures[2] = {};
};

struct Passes {
    Targets    targets;
    HGrGeoset  quad = nullptr;
    HGrGeoset  grid = nullptr;
    PassSlot   slots[13];
    uint32_t   current = 0;  // the render target in use, 0 the back buffer
    uint32_t   setUp = 0;
    uint32_t   constants[10] = {};
    HGrModel   overlay = nullptr;
    HGrTexture overlayTexture = nullptr;
};
Passes g_pp;

// The order matters: g_pp.constants holds the lookups at the same indices, and PostProcDrawPass
// refers to BlurParams and ScreenDimsInv by their positions, 1 and 6.
const char* const kConstantNames[10] = {"BloomAmount",  "BlurParams",         "DistortAFT",
                                        "MotionBlur",   "Levels",             "PostProcSaturation",
                                        "ScreenDimsInv", "PostProcTintColor", "PostProcTintColorComp",
                                        "TransferAmount"};

// Accepts an empty handle and leaves null behind, so a second close of the same variable does
// nothing.
void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}

void PostProcReleaseTargets() {
    for (HGrTexture& t : g_pp.targets.target) Close(&t);
}

// Closes the targets, pass models and meshes and resets the sizes, so that the next use builds
// them anew. Clearing setUp keeps Render from drawing passes until Init has run PostProcSetup
// again. The brightness overlay stays; Shutdown closes it.
void PostProcRelease() {
    PostProcReleaseTargets();
    for (PassSlot& s : g_pp.slots) {
        Close(&s.model);
        s = PassSlot{};
    }
    Close(&g_pp.quad);
    Close(&g_pp.grid);
    g_pp.targets = Targets{};
    g_pp.current = 0;
    g_pp.setUp = 0;
}

// Built on first use and kept in g_pp, so callers borrow the handle and must not close it. The
// unit square is two triangles, 0-1-2 and 2-1-3, sharing the edge from 1 to 2.
HGrGeoset QuadGeoset() {
    if (!g_pp.quad) {
        static const float v[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        static const uint16_t i[6] = {0, 1, 2, 2, 1, 3};
        g_pp.quad = GrGeosetCreate(4, 0x1, v, 6, i, 0);
    }
    return g_pp.quad;
}

// The same unit square cut into 39 x 39 cells, for the distortion pass, which alone asks for a
// grid. Its 1600 vertices fit 16-bit indices; the cells need 9126 of them.
HGrGeoset GridGeoset() {
    if (!g_pp.grid) {
        float v[40 * 40][3];
        for (uint32_t j = 0; j < 40; ++j)
            for (uint32_t i = 0; i < 40; ++i) {
                v[j * 40 + i][0] = float(i) / 39.0f;
                v[j * 40 + i][1] = float(j) / 39.0f;
                v[j * 40 + i][2] = 0;
            }
        uint16_t idx[39 * 39 * 6];
        uint32_t n = 0;
        for (uint32_t j = 0; j < 39; ++j)
            for (uint32_t i = 0; i < 39; ++i) {
                // The first corner of the cell; its neighbours are one vertex on and one row of 40
                // on. Cell i = 1, j = 2 has d = 81 and uses vertices 81, 82, 121 and 122.
                const uint16_t d = uint16_t(j * 40 + i);
                const uint16_t tri[6] = {d, uint16_t(d + 1), uint16_t(d + 40), uint16_t(d + 40), uint16_t(d + 1),
                                         uint16_t(d + 41)};
                memcpy(idx + n, tri, sizeof tri);
                n += 6;
            }
        g_pp.grid = GrGeosetCreate(40 * 40, 0x1, v, n, idx, 0);
    }
    return g_pp.grid;
}

void PostProcSetup() {
    for (uint32_t i = 0; i < 10; ++i) g_pp.constants[i] = GrMatConstLookup(kConstantNames[i]);
    g_pp.setUp = 1;
}

// Remembers the bound target, so asking for the current one again does nothing. The scene is ended
// before the switch, so that drawing meant for the old target is finished first.
void PostProcSetTarget(uint32_t target) {
    if (target == g_pp.current) return;
    GrDeviceEndScene(nullptr);
    g_pp.current = target;
    GrDeviceSetRenderTarget(nullptr, target ? g_pp.targets.target[target] : nullptr, 1);
}

// Returns the slot's model, rebuilding its material only when the file, mesh kind or textures
// differ from the last use. Passes that share a slot therefore replace each other's material. The
// slot keeps ownership of the returned model.
HGrModel PostProcGetPassModel(uint32_t pass, HGrTexture t0, HGrTexture t1) {
    const PostProcPassInfo& info = PostProcPassGetInfo(pass);
    PassSlot& s = g_pp.slots[info.slot];
    uint32_t size;
    const uint8_t* file = PostProcPassFile(pass, &size);
    if (s.model && s.file == file && s.grid == info.grid && s.textures[0] == t0 && s.textures[1] == t1)
        return s.model;
    const HGrTexture tex[2] = {t0, t1};
    HGrMaterial m = GrMaterialCreateFromData(size, file, info.textureCount, tex, 0, nullptr, 0x3E0);
    Handle mesh = info.grid ? GridGeoset() : QuadGeoset();
    if (s.model) {
        GrModelSetMaterialAll(s.model, m);
        if (s.grid != info.grid) GrModelSetGeoset(s.model, 0, mesh);
    } else {
        // A new model takes its transform and view from the current matrices, so these are reset
        // to identity first.
        GrTransIdentity(2);
        GrTransIdentity(1);
        GrTransIdentity(0);
        s.model = GrModelCreate(1, &mesh, &m, nullptr, nullptr);
        GrModelSetTransform(s.model, 0);
        GrModelSetView(s.model);
    }
    // Drops the local handle now that the model has the material. The mesh is not closed, because
    // g_pp owns it.
    HandleClose(m);
    s.file = file;
    s.grid = info.grid;
    s.textures[0] = t0;
    s.textures[1] = t1;
    return s.model;
}

void SetConstant(uint32_t which, const float v[4]) { GrDeviceSetConstant(nullptr, g_pp.constants[which], v); }

// Computes a constant from the manager's outputs and uploads it under the index of the same name.
// The name must be one that PostProcManagerConstant fills, since its answer is not checked here.
void SetNamed(const char* name) {
    float v[4];
    PostProcManagerConstant(name, v);
    for (uint32_t i = 0; i < 10; ++i)
        if (strcmp(kConstantNames[i], name) == 0) SetConstant(i, v);
}

// Uploads the size of one texel of the source. For a back buffer 1280 wide, target 3 gives 1/1280
// and the quarter-size targets 1 and 2 give 1/320. A zero size yields 0 instead of a division by
// zero.
void SetDims(uint32_t which, uint32_t source, float w4) {
    const bool quarter = source == 1 || source == 2;
    const uint32_t w = quarter ? g_pp.targets.width / 4 : g_pp.targets.width;
    const uint32_t h = quarter ? g_pp.targets.height / 4 : g_pp.targets.height;
    const float v[4] = {w ? 1.0f / float(w) : 0.0f, h ? 1.0f / float(h) : 0.0f, 0, w4};
    SetConstant(which, v);
}

// Draws one full-screen pass from target source, and target second if not 0, into destination. The
// source must not also be the destination. The scene is ended at the close, so the next pass can
// read what this one drew.
void PostProcDrawPass(uint32_t pass, uint32_t destination, uint32_t source, uint32_t second) {
    switch (pass) {
    case POSTPROC_PASS_MOTION_BLUR: SetNamed("MotionBlur"); break;
    case POSTPROC_PASS_BLUR_1:
    case POSTPROC_PASS_BLUR_2: SetDims(1, source, 1.0f); break;
    case POSTPROC_PASS_BLOOM:
    case POSTPROC_PASS_BLOOM_HALF: SetNamed("BloomAmount"); break;
    // The cases build on each other: distortion adds its constant to those of tint, and tint adds
    // its two to those of saturation, which also sets the bloom amount.
    case POSTPROC_PASS_BLOOM_TINT_DISTORT: SetNamed("DistortAFT"); [[fallthrough]];
    case POSTPROC_PASS_BLOOM_TINT:
        SetNamed("PostProcTintColor");
        SetNamed("PostProcTintColorComp");
        [[fallthrough]];
    case POSTPROC_PASS_BLOOM_SATURATION:
        SetNamed("BloomAmount");
        SetNamed("PostProcSaturation");
        break;
    default: SetDims(6, source, 0); break;
    }
    HGrModel model = PostProcGetPassModel(pass, g_pp.targets.target[source],
                                          second ? g_pp.targets.target[second] : nullptr);
    PostProcSetTarget(destination);
    GrModelSetLayer(model, 1);
    GrDeviceRender(nullptr, 1, &model, 0);
    GrDeviceEndScene(nullptr);
}

// Tries to bind each existing target in turn and puts the back buffer back afterwards, also on
// failure. One failed switch makes the whole answer false, but the rest are still tried.
bool CheckTargets() {
    static const uint32_t order[4] = {3, 4, 1, 2};
    bool ok = true;
    for (uint32_t t : order) {
        if (!g_pp.targets.target[t]) continue;
        // The switch runs with the scene's end; both must succeed.
        if (!GrDeviceSetRenderTarget(nullptr, g_pp.targets.target[t], 1)) ok = false;
        if (!GrDeviceEndScene(nullptr)) ok = false;
    }
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    return ok;
}

uint32_t PostProcTargetsReady() {
    // The back buffer must be in use, since the targets may be released below and CheckTargets
    // ends with the back buffer bound, without updating g_pp.current.
    ASSERT(g_pp.current == 0);
    Targets& t = g_pp.targets;
    if (t.failed) return 0;
    const uint32_t w = GrDeviceGetActiveProp(nullptr, 10), h = GrDeviceGetActiveProp(nullptr, 11);
    const uint32_t reset = GrDeviceGetResetCount(nullptr);
    // With an unchanged size the targets are kept. After a device reset they are first bound once
    // as a test, and if that fails they are created again below.
    if (w == t.width && h == t.height && t.target[3]) {
        if (reset == t.resetCount) return 1;
        if (CheckTargets()) {
            t.resetCount = reset;
            return 1;
        }
    }
    t.width = w;
    t.height = h;
    t.resetCount = reset;
    if (!w || !h) return 0;
    PostProcReleaseTargets();
    // Quarter-size targets are at least one pixel for tiny back buffers.
    const ImgSize full{w, h}, quarter{w / 4 ? w / 4 : 1, h / 4 ? h / 4 : 1};
    if (t.request & 8) t.target[3] = GrTextureCreateRenderTarget(full, 0);
    if (t.request & 16) t.target[4] = GrTextureCreateRenderTarget(full, 0);
    if (t.request & 2) t.target[1] = GrTextureCreateRenderTarget(quarter, 0);
    if (t.request & 4) t.target[2] = GrTextureCreateRenderTarget(quarter, 0);
    if (CheckTargets()) {
        GrDeviceReset(nullptr);
        // Read again after the reset just made; with the older count the next frame would take it
        // for a new reset and test the targets once more.
        t.resetCount = GrDeviceGetResetCount(nullptr);
        return 1;
    }
    LogMsgA(LOG_LEVEL_ERROR, "Post-processing render targets cannot be set; post-processing is off.");
    t.failed = 1;
    PostProcReleaseTargets();
    return 0;
}

// Builds, on first use, a quad over the unit rectangle with a solid white texture; Render sets its
// colour each time. It needs none of the passes or targets, so it also works where those are
// disabled.
HGrModel PostProcBrightnessOverlay() {
    if (!g_pp.overlay) {
        g_pp.overlayTexture = GrTexCreateSolid(0xFFFFFFFF);
        const int32_t op = 14;
        const uint32_t stageFlags = 0x1A;
        HGrMaterial m = GrMaterialCreate(1, &g_pp.overlayTexture, &op, &stageFlags, nullptr, nullptr, 0x3E0, 15);
        GrTransIdentity(2);
        GrTransIdentity(0);
        GrTransIdentity(1);
        GrTransOrtho(0, GrRect{0, 0, 1, 1}, 1.0f);
        const float rect[4] = {0, 0, 1, 1};
        g_pp.overlay = GrBuildQuadModel(rect, 0, 0, m);
        GrModelSetView(g_pp.overlay);
        GrModelSetTransform(g_pp.overlay, 0);
        HandleClose(m);
    }
    return g_pp.overlay;
}

}  // namespace

// Moves each component towards its target with a critically damped spring; k approximates exp(-x)
// and stays below 1 for any positive step, so long frames do not overshoot wildly. smooth must not
// be zero. With smooth 1, dt 0.5, c 0, t 1 and v 0: w is 2, x is 1, k is 0.375, and the result is
// c = 0.25, v = 0.75. A dt of 0 changes nothing.
void PostProcSpringStep(float smooth, float dt, uint32_t n, float* c, const float* t, float* v) {
    const float w = 2.0f / smooth;
    const float x = w * dt;
    const float k = 1.0f / (x * (x * (x * (1.0f / 6.0f) + 0.5f) + 1.0f) + 1.0f);
    for (uint32_t i = 0; i < n; ++i) {
        const float d = c[i] - t[i];
        const float s = (v[i] + w * d) * dt;
        v[i] = (v[i] - w * s) * k;
        c[i] = t[i] + (d + s) * k;
    }
}

const PostProcManagerState& PostProcManagerGetState() { return g_state; }

// The capability flag of pixel shaders 2.0 (device property 19).
constexpr uint32_t kCapsPixelShaders2 = 0x20000;

void PostProcManagerInit() {
    const uint32_t caps = GrDeviceGetActiveProp(nullptr, 19);
    const uint32_t memory = GrDeviceGetActiveProp(nullptr, 25);
    // Lets a new Init try the render targets again after an earlier failure.
    g_pp.targets.failed = 0;
    g_state.enabledMask = 0;
    // Every pass is a pixel shader 2.0 program: a device with render-target
    // textures but older pixel shaders would build no pass and draw nothing
    // of the scene, so it renders plainly with the brightness overlay.
    if ((caps & 0x80000) && (caps & 0x4000) && (caps & kCapsPixelShaders2) && !(caps & 0x200) &&
        memory >= 0x2000000u) {
        // One refused file leaves the mask at 0 and so turns every pass off; initialized is still
        // set, and Render then takes its plain path.
        if (PostProcPassFilesCheck()) {
            g_state.enabledMask = 0xFFFFFFFFu;
            PostProcSetup();
        }
    }
    g_state.initialized = 1;
}

void PostProcManagerShutdown() {
    PostProcRelease();
    PostProcManagerResetBase();
    g_state.enabledMask = 0;
    g_state.passesNeeded = 0;
    g_state.initialized = 0;
    Close(&g_pp.overlay);
    Close(&g_pp.overlayTexture);
}

uint32_t PostProcManagerIsInitialized() { return g_state.initialized; }

// The master weight scales the effects over their base values. The setters below only mark an
// effect active; while the master rests at zero with target zero, the next Update clears those
// marks, so a fade-in must be requested before it.
void PostProcManagerFadeIn(float smooth) {
    g_state.master.target[0] = 1.0f;
    g_state.master.smooth = smooth;
}

void PostProcManagerFadeOut(float smooth) {
    g_state.master.target[0] = 0;
    // A zero smooth is not stored, because the spring divides by it.
    if (smooth != 0) g_state.master.smooth = smooth;
    else {
        // At once: without its velocity the master cannot spring back up
        // on the next update.
        g_state.master.current[0] = 0;
        g_state.master.velocity[0] = 0;
    }
}

// A newly activated bloom starts from the base level, so it grows out of what is on screen; while
// active, only the target moves and the spring follows.
void PostProcManagerSetBloomTarget(float level) {
    g_state.bloom.target[0] = level;
    if (!(g_state.active & POSTPROC_BLOOM)) {
        g_state.bloom.current[0] = g_state.baseLevel;
        g_state.active |= POSTPROC_BLOOM;
    }
}

void PostProcManagerSetBlurVector(float amplitude, float frequency, float phaseRate) {
    PostProcSpring<3>& d = g_state.distortion;
    d.target[0] = amplitude;
    d.target[1] = frequency;
    d.target[2] = phaseRate;
    // On activation only the amplitude springs up from 0. Frequency and phase rate begin at their
    // targets, so the wave does not change shape while it appears.
    if (!(g_state.active & POSTPROC_DISTORT)) {
        d.current[0] = 0;
        d.current[1] = frequency;
        d.current[2] = phaseRate;
        g_state.phase = 0;
        g_state.active |= POSTPROC_DISTORT;
    }
}

void PostProcManagerSetBlur(float a, float b) {
    PostProcSpring<2>& m = g_state.motionBlur;
    m.target[0] = a;
    m.target[1] = b;
    // The first call starts at the target values, leaving the master weight to blend them in;
    // later calls let the spring travel there.
    if (!(g_state.active & POSTPROC_MOTION_BLUR)) {
        m.current[0] = a;
        m.current[1] = b;
        g_state.active |= POSTPROC_MOTION_BLUR;
    }
}

void PostProcManagerSetTint(uint32_t color, float amount, float saturation) {
    g_state.tintAmounts.target[0] = amount;
    g_state.tintAmounts.target[1] = saturation;
    ColorBytes(color, g_state.tintColor.target);
    if (!(g_state.active & POSTPROC_TINT)) {
        memcpy(g_state.tintAmounts.current, g_state.tintAmounts.target, sizeof(float) * 2);
        memcpy(g_state.tintColor.current, g_state.tintColor.target, sizeof(float) * 3);
        g_state.active |= POSTPROC_TINT;
    }
}

// Sets what the effects blend from and return to. The base level reaches the output at the next
// Update, while half is read directly when rendering.
void PostProcManagerSetBase(uint32_t half, float baseLevel) {
    g_state.half = half;
    g_state.baseLevel = baseLevel;
}

void PostProcManagerSetBaseTint(uint32_t color, float amount, float saturation) {
    g_state.tintBase[0] = amount;
    g_state.tintBase[1] = saturation;
    ColorBytes(color, g_state.baseColor);
}

// Ends the effects without a fade and restores neutral bases: no bloom, no tint, full saturation.
// The output values and passesNeeded are not touched here.
void PostProcManagerResetBase() {
    PostProcManagerState& s = g_state;
    s.half = 0;
    s.active = 0;
    s.motionBlurBase[0] = 0;
    s.motionBlurBase[1] = 1.0f;
    s.tintBase[0] = 0;
    s.tintBase[1] = 1.0f;
    s.master.target[0] = 0;
    s.master.current[0] = 0;
    s.baseLevel = 0;
    s.baseColor[0] = s.baseColor[1] = s.baseColor[2] = 1.0f;
}

void PostProcManagerUpdate(float dt) {
    PostProcManagerState& s = g_state;
    s.passesNeeded = 0;
    Step(s.master, dt);
    const float master = s.master.current[0];
    // Fully faded out: the effects are dropped and the outputs return to the bases. The target is
    // tested too, since a fade-in that has just begun also has a tiny current value and must go
    // on.
    if (master <= kEpsilon && s.master.target[0] <= 0) {
        s.active = 0;
        s.bloomOut = s.baseLevel;
        memcpy(s.motionBlurOut, s.motionBlurBase, sizeof s.motionBlurOut);
        memcpy(s.tintOut, s.tintBase, sizeof s.tintOut);
        memcpy(s.tintColorOut, s.baseColor, sizeof s.tintColorOut);
    } else {
        Step(s.master, dt);
        const float m = s.master.current[0];
        if (s.active & POSTPROC_DISTORT) {
            Step(s.distortion, dt);
            // The phase is accumulated from the sprung rate, so a change of rate alters the speed
            // of the wave without making it jump.
            s.phase += dt * s.distortion.current[2];
        }
        if (s.active & POSTPROC_BLOOM) {
            Step(s.bloom, dt);
            // Blends from base to effect by the master weight: base 0.2, bloom 0.6 and master 0.5
            // give 0.4.
            s.bloomOut = s.baseLevel + (s.bloom.current[0] - s.baseLevel) * m;
        } else {
            s.bloomOut = s.baseLevel;
        }
        for (int i = 0; i < 2; ++i) s.motionBlurOut[i] = s.motionBlurBase[i];
        if (s.active & POSTPROC_MOTION_BLUR) {
            Step(s.motionBlur, dt);
            for (int i = 0; i < 2; ++i)
                s.motionBlurOut[i] = s.motionBlurBase[i] + (s.motionBlur.current[i] - s.motionBlurBase[i]) * m;
        }
        if (s.active & POSTPROC_TINT) {
            Step(s.tintAmounts, dt);
            Step(s.tintColor, dt);
            for (int i = 0; i < 2; ++i)
                s.tintOut[i] = s.tintBase[i] + (s.tintAmounts.current[i] - s.tintBase[i]) * m;
            for (int i = 0; i < 3; ++i)
                s.tintColorOut[i] = s.tintColorOut[i] + (s.tintColor.current[i] - s.tintColorOut[i]) * m;
        } else {
            memcpy(s.tintOut, s.tintBase, sizeof s.tintOut);
            memcpy(s.tintColorOut, s.baseColor, sizeof s.tintColorOut);
        }
    }
    // Tint is also needed for saturation alone, once it falls below 0.98. Distortion is never
    // raised here: Render adds that flag for a second model list, and the effect itself is drawn
    // as a variant of the bloom and tint pass.
    if (s.bloomOut > kEpsilon) s.passesNeeded |= POSTPROC_BLOOM;
    if (s.motionBlurOut[0] > kEpsilon) s.passesNeeded |= POSTPROC_MOTION_BLUR;
    if (s.tintOut[0] > kEpsilon || s.tintOut[1] < 0.98f) s.passesNeeded |= POSTPROC_TINT;
}

bool PostProcManagerConstant(const char* name, float out[4]) {
    const PostProcManagerState& s = g_state;
    auto fill = [&](float a, float b, float c, float d) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
        return true;
    };
    if (!strcmp(name, "BloomAmount")) {
        // Maps 0 to 0.008 and 1 to 0.988, so the constant never quite reaches either end for
        // inputs in 0..1. Saturation below uses the same mapping.
        const float b = s.bloomOut * 0.98f + 0.008f;
        return fill(b, b, b, b);
    }
    if (!strcmp(name, "PostProcSaturation")) {
        const float v = s.tintOut[1] * 0.98f + 0.008f;
        return fill(v, v, v, v);
    }
    const float* c = s.tintColorOut;
    if (!strcmp(name, "PostProcTintColor")) return fill(c[0], c[1], c[2], s.tintOut[0]);
    if (!strcmp(name, "PostProcTintColorComp")) return fill(1 - c[0], 1 - c[1], 1 - c[2], s.tintOut[0]);
    // The distortion has no blended output of its own, so the master weight is applied to its
    // amplitude here. Amplitude 0.02 at master 0.5 gives 0.01.
    if (!strcmp(name, "DistortAFT"))
        return fill(s.master.current[0] * s.distortion.current[0], s.distortion.current[1] * 3.1415927f, s.phase,
                    0);
    if (!strcmp(name, "MotionBlur")) {
        // For any a, a + 0.5 * (1 - 2a) is 0.5, so the pair taken as offset and scale keeps the
        // middle in place. The neutral 1.0 gives 0 and 1; 0.9 gives -0.05 and 1.1.
        const float a = (s.motionBlurOut[1] - 1.0f) * 0.5f;
        return fill(a, 1.0f - 2.0f * a, 0, s.motionBlurOut[0]);
    }
    return false;
}

uint32_t PostProcBrightnessLevel() {
    const float f = g_state.half ? 0.125f : 0.25f;
    const float c = std::floor(f * g_state.bloomOut * 255.0f + 128.0f);
    return c >= 255.0f ? 255u : c <= 0 ? 0u : uint32_t(c);
}

void PostProcManagerRender(uint32_t sceneCount, const HGrModel* scene, uint32_t secondCount, const HGrModel* second,
                           uint32_t clearColorFlag, uint32_t clearColor) {
    const PostProcManagerState& s = g_state;
    uint32_t passes = s.passesNeeded;
    // The second list is drawn after the passes, onto the finished picture, so its presence alone
    // forces the pass path.
    if (secondCount) passes |= POSTPROC_DISTORT;
    const uint32_t debug = GrDeviceGetDebugMode(nullptr);
    if (GrDeviceGetActiveProp(nullptr, 9) == 0 || debug > 1) {
        passes = 0;
    } else {
        passes &= s.enabledMask;
        // Tested last, so that no targets are created for frames that need no pass.
        if (passes && (!g_pp.setUp || !PostProcTargetsReady())) passes = 0;
    }
    const uint32_t clearFlags = clearColorFlag ? 3 : 2;
    if (passes == 0) {
        if (s.bloomOut > 0 && debug <= 1) {
            HGrModel overlay = PostProcBrightnessOverlay();
            const uint32_t c = PostProcBrightnessLevel();
            // The level goes into all four bytes: 159 becomes 0x9F9F9F9F.
            const uint32_t colour = c << 24 | c << 16 | c << 8 | c;
            GrModelSetColor(overlay, &colour);
            // The overlay joins the scene's list, so that it sorts with it.
            std::vector<HGrModel> list(scene, scene + sceneCount);
            list.push_back(overlay);
            GrDeviceClear(nullptr, clearFlags, clearColor);
            GrDeviceRender(nullptr, uint32_t(list.size()), list.data(), 0);
        } else {
            GrDeviceClear(nullptr, clearFlags, clearColor);
            GrDeviceRender(nullptr, sceneCount, scene, 0);
        }
        GrDeviceEndScene(nullptr);
        return;
    }
    if (GrDeviceGetActiveProp(nullptr, 5) != 0 || (passes & POSTPROC_MOTION_BLUR)) {
        PostProcSetTarget(0);
        GrDeviceClear(nullptr, clearFlags, clearColor);
        GrDeviceRender(nullptr, sceneCount, scene, 0);
        // Target 3 still holds the copy made by an earlier frame at this point; blending it over
        // the new scene leaves the trail. The copy below must come after this, as it stores the
        // blended picture for the next frame and for the passes that follow.
        if (passes & POSTPROC_MOTION_BLUR) PostProcDrawPass(POSTPROC_PASS_MOTION_BLUR, 0, 3, 0);
        GrDeviceEndScene(nullptr);
        GrDeviceCopyToTexture(nullptr, g_pp.targets.target[3]);
    } else {
        PostProcSetTarget(3);
        GrDeviceClear(nullptr, clearFlags, clearColor);
        GrDeviceRender(nullptr, sceneCount, scene, 0);
        GrDeviceEndScene(nullptr);
    }
    if (passes & (POSTPROC_BLOOM | POSTPROC_TINT)) {
        // Shrinks the scene into target 1, then blurs it back and forth between 1 and 2. An even
        // number of blur passes brings the result back to target 1, which the final pass combines
        // with the full-size scene in target 3.
        PostProcDrawPass(POSTPROC_PASS_DOWNSAMPLE, 1, 3, 0);
        PostProcDrawPass(POSTPROC_PASS_BLUR_1, 2, 1, 0);
        PostProcDrawPass(POSTPROC_PASS_BLUR_2, 1, 2, 0);
        PostProcDrawPass(POSTPROC_PASS_BLUR_1, 2, 1, 0);
        PostProcDrawPass(POSTPROC_PASS_BLUR_2, 1, 2, 0);
        uint32_t pass;
        // Distortion comes first because its pass includes tint, saturation and bloom as well.
        // Without it, tint is preferred over plain saturation only when the tint amount is above
        // zero.
        if (s.active & POSTPROC_DISTORT) pass = POSTPROC_PASS_BLOOM_TINT_DISTORT;
        else if (passes & POSTPROC_TINT)
            pass = s.tintOut[0] > 0 ? POSTPROC_PASS_BLOOM_TINT : POSTPROC_PASS_BLOOM_SATURATION;
        else if (s.half) pass = POSTPROC_PASS_BLOOM_HALF;
        else pass = POSTPROC_PASS_BLOOM;
        PostProcDrawPass(pass, 0, 3, 1);
    } else if (passes & POSTPROC_DISTORT) {
        // No effect pass will put the scene on screen, so it is copied to the back buffer before
        // the second list is drawn over it.
        PostProcDrawPass(POSTPROC_PASS_COPY, 0, 3, 0);
    }
    // The next frame's PostProcTargetsReady asserts that the back buffer is in use.
    if (g_pp.current != 0) PostProcSetTarget(0);
    if (secondCount) {
        GrDeviceRender(nullptr, secondCount, second, 0);
        GrDeviceEndScene(nullptr);
    }
}
