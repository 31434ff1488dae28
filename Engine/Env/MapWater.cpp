// The water layer: creation from the map's chunk, the generated textures, the
// technique choice against the device, the per-frame wave, texture drifts,
// colours and constants, and the reflection pass.
#include "Engine/Env/MapWater.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

const char kSource[] = "MapWater";
constexpr float    kTwoPi = 6.28318530717959f;
constexpr uint32_t kWaterFvf = 5;  // position and normal
constexpr uint32_t kWaterLayer = 7;
// Material flags and render queue of the techniques.
constexpr uint32_t kSortOrder = 5;

// The process-wide clocks.
struct Clocks {
    // Radians of the three wave sines, advanced by WaterUpdate and held below a full turn. All the
    // clocks here are shared by the water objects of the process and outlive them, so replacing an
    // object does not make the water jump; WaterResetClocks is what sets them back to zero.
    float phase[3] = {};
    float baseScroll[2] = {};
    float detailScroll[2] = {};
    float frameClock = 0;
};
Clocks gClocks;

// Accepts a null handle and leaves null behind, so the release functions can run repeatedly and on
// objects that were never built.
void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}

uint32_t Alpha(uint32_t argb) { return argb >> 24; }

// A null name is stored like an empty one. The terminator is added in both cases, so the array
// holds at least one element and its data can be passed on as a C string; HasName therefore asks
// for a count above 1.
void CopyName(Array<char16_t>* out, const char16_t* name) {
    ArrayTruncate(out, 0);
    for (; name && *name; ++name) ArrayAdd(out, *name);
    ArrayAdd(out, char16_t(0));
}
bool HasName(const Array<char16_t>& name) { return name.count > 1 && name.data[0] != 0; }

// Device property 19 is used as the bit mask that the WATER_CAP_ values are tested against.
uint32_t Caps() { return GrDeviceGetActiveProp(nullptr, 19); }

// The recorded target size goes with the target, so that size and handle describe the same
// texture.
void ReleaseTextures(MapWater* w) {
    Close(&w->absorptionTexture);
    Close(&w->falloffTexture);
    for (Handle& t : w->frameTextures) Close(&t);
    Close(&w->environmentTexture);
    Close(&w->bumpTexture);
    Close(&w->reflectionTarget);
    w->targetWidth = w->targetHeight = 0;
    Close(&w->glowTexture);
}

void ReleaseMaterials(MapWater* w) {
    for (Handle& m : w->materials) Close(&m);
}

// Releases the model and the textures and forgets the technique.
void Reset(MapWater* w) {
    // Clearing the model is what makes the next WaterUpdate run Build. The programs, the names and
    // the available flags are kept: programs do not depend on the technique, and a technique the
    // device has refused is not tried again after a reset.
    Close(&w->model);
    ReleaseMaterials(w);
    ReleaseTextures(w);
    w->technique = kWaterNoTechnique;
    w->lastFrame = -1;
}

// ------------------------------------------------------------ generated textures

// A texture of the full mip chain of a generated image, each level computed
// from its own size.
template <class Fill>
Handle MakeChain(ImgFormat format, uint32_t width, uint32_t height, uint32_t flags, Fill fill) {
    // Levels are filled from the largest down, and a fill function may rely on that order. A side
    // is held at 1 once it has been halved away: for 256 x 4, level 3 is 32 x 1. The storage is
    // handed to the texture by the adopt flag, hence no release here.
    const ImgSize size{width, height};
    const uint32_t levels = GrImageCalcLevelCount(size);
    ImgLevels* storage = GrImageAllocBits(format, size, levels, nullptr);
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t w = std::max(width >> l, 1u), h = std::max(height >> l, 1u);
        fill(l, w, h, storage[l]);
    }
    return GrTextureCreate(storage, format, size, levels, GR_TEXTURE_ADOPT | flags);
}

// Editable because BuildAbsorption later copies new colours into the texture it keeps.
Handle MakeAbsorption(uint32_t colour) { return GrBuildColorTexture(colour, GR_TEXTURE_EDITABLE); }

// An existing texture is overwritten in place, so the materials that were created with its handle
// stay valid and a colour change costs no rebuild of materials or model. The temporary texture is
// closed after the copy.
void BuildAbsorption(MapWater* w, uint32_t colour) {
    Handle fresh = MakeAbsorption(colour);
    if (w->absorptionTexture) {
        GrTextureBlt(w->absorptionTexture, ImgPoint{0, 0}, fresh, 0);
        HandleClose(fresh);
    } else {
        w->absorptionTexture = fresh;
    }
}

Handle MakeFalloff() {
    return MakeChain(IMG_FMT_A8, 256, 4, 0, [](uint32_t, uint32_t wd, uint32_t ht, uint8_t* out) {
        WaterFalloffLevel(wd, ht, out);
    });
}

Handle MakeBump() {
    // The amplitude falls by a quarter per level: 1, 0.75, 0.5625 and so on, which flattens the
    // bumps in the smaller levels. It is carried from call to call by reference, so it depends on
    // MakeChain filling the levels in order.
    float k = 1;
    return MakeChain(IMG_FMT_VU88, 256, 256, 0, [&](uint32_t, uint32_t wd, uint32_t ht, uint8_t* out) {
        WaterBumpLevel(wd, ht, k, reinterpret_cast<int8_t*>(out));
        k *= 0.75f;
    });
}

Handle MakeGlow() {
    return MakeChain(IMG_FMT_L8, 256, 256, 0, [](uint32_t, uint32_t wd, uint32_t ht, uint8_t* out) {
        WaterGlowLevel(wd, ht, out);
    });
}

// The frame names: up to 32 non-empty names from the multi-string.
uint32_t FrameNames(const MapWater* w, const char16_t* names[kWaterFrames]) {
    // The returned pointers lead into the frameNames array and hold until that array changes.
    // Reading ends at an empty name, at the end of the array or at 32 names: "a", "b", "" gives 2,
    // and a list with just the closing empty name gives 0.
    uint32_t n = 0;
    const char16_t* p = w->frameNames.data;
    const char16_t* end = p + w->frameNames.count;
    while (p && p < end && *p && n < kWaterFrames) {
        names[n++] = p;
        while (p < end && *p) ++p;
        // Steps over the terminator to the first character of the next name, or to the empty name
        // that closes the list.
        ++p;
    }
    return n;
}

void BuildFrames(MapWater* w) {
    // With no names the 32 frames become solid grey textures, so technique 1 can still build its
    // full set of materials.
    const char16_t* names[kWaterFrames];
    const uint32_t n = FrameNames(w, names);
    for (uint32_t i = 0; i < kWaterFrames; ++i) {
        // A list shorter than 32 names repeats its names in order.
        w->frameTextures[i] = n ? GrTextureCreateFromFile(names[i % n], 0) : GrTexCreateSolid(0xFF808080u);
    }
}

// Makes or keeps the reflection target; true when it was made anew.
bool CheckReflectionTarget(MapWater* w) {
    // The lowered quality is stored in the object, so later calls go on with the smaller target
    // until WaterSetReflectionQuality raises it again.
    if (w->reflectionQuality == 1 && GrDeviceGetActiveProp(nullptr, 25) < 0x4000000u) w->reflectionQuality = 0;
    uint32_t width = 0, height = 0;
    WaterReflectionSize(GrDeviceGetActiveProp(nullptr, 10), GrDeviceGetActiveProp(nullptr, 11), w->reflectionQuality,
                        &width, &height);
    // WaterUpdate calls this on each update with a built reflecting technique, so an unchanged
    // size has to end here without touching the target. A true result means that materials made
    // with the old handle are out of date; the caller must also check whether there is a target at
    // all.
    if (w->reflectionTarget && width == w->targetWidth && height == w->targetHeight) return false;
    Close(&w->reflectionTarget);
    w->targetWidth = width, w->targetHeight = height;
    // A device too small for a target leaves none: the reflection stays empty.
    if (!width || !height) return true;
    w->reflectionTarget = GrTextureCreateRenderTarget(ImgSize{width, height}, 0);
    GrDeviceLoadTextures(nullptr, 1, &w->reflectionTarget);
    return true;
}

// ------------------------------------------------------------ materials

// Texture-coordinate sources and stage flags: the view-space position
// through a texture matrix, projected for the reflection target.
constexpr int32_t  kViewPosition = -1;
// A stage with this flag takes its coordinates through one of the model's texture matrices. The xf
// arrays below name the slot: 0 for the base scroll, 1 for the screen projection, 2 for the detail
// layer, 3 for the glow. WaterUpdate fills the same slots, so both sides must change together.
constexpr uint32_t kTransformed = 0x800;
constexpr uint32_t kProjected = 0x800 | 0x1000;
// A stage whose lookup a bump map offsets: its bump matrix is the model's.
constexpr uint32_t kBumped = 0x800000;
// Stage operations.
constexpr int32_t kSelect = 0, kModulate = 13, kBlendTextureAlpha = 7, kBump = 23, kKeep = 16;
// Argument bits: texture as the first colour / alpha argument.
constexpr int32_t kTexColour = 0x1, kTexAlpha = 0x2;
// Blend op of a pass over the frame: source alpha.
constexpr int32_t kAlphaBlend = 7, kAdditive = 3;

// The material of technique 0, with a single stage and no reflection target. Build falls back to
// it when none of the techniques 1 to 4 can be used.
Handle MaterialEnvironment(MapWater* w) {
    const int32_t  op = kModulate, src = kViewPosition, xf = 0;
    const uint32_t sf = kTransformed | 0x2 | 0x20;
    return GrMaterialCreate(1, &w->environmentTexture, &op, &sf, &src, &xf, 0, kSortOrder);
}

Handle MaterialAnimated(MapWater* w, uint32_t frame) {
    // Entry i of each array describes the same stage, so the arrays must be reordered together.
    // The reflection is selected, blended with the absorption colour by that texture's alpha, then
    // multiplied by the environment and by the animation frame. The last stage keeps the alpha it
    // receives. The 32 materials differ in the frame texture alone.
    const HGrTexture tex[4] = {w->reflectionTarget, w->absorptionTexture, w->environmentTexture,
                               w->frameTextures[frame]};
    const int32_t  blend[1] = {kAlphaBlend};
    const uint32_t counts[1] = {4};
    const int32_t  args[4] = {kTexColour | kTexAlpha, kTexColour | kTexAlpha, kTexColour | kTexAlpha,
                              kTexColour | kTexAlpha};
    const int32_t  colour[4] = {kSelect, kBlendTextureAlpha, kModulate, kModulate};
    const int32_t  alpha[4] = {kSelect, kSelect, kModulate, kKeep};
    const uint32_t sf[4] = {kProjected, 0, kTransformed, kTransformed};
    const int32_t  src[4] = {kViewPosition, 0, kViewPosition, kViewPosition};
    const int32_t  xf[4] = {1, 0, 0, 2};
    return GrMaterialCreateFromProgramData(1, blend, counts, 4, args, tex, colour, alpha, sf, src, xf, 0, kSortOrder);
}

Handle MaterialBump(MapWater* w) {
    // The bump texture appears twice because a bump stage offsets the lookup that follows it:
    // first the reflection, then the environment. Both bump stages read slot 2 and keep the alpha,
    // so they add no colour or opacity of their own.
    const HGrTexture tex[5] = {w->bumpTexture, w->reflectionTarget, w->absorptionTexture, w->bumpTexture,
                               w->environmentTexture};
    const int32_t  blend[1] = {kAlphaBlend};
    const uint32_t counts[1] = {5};
    const int32_t  args[5] = {kTexColour, kTexColour | kTexAlpha, kTexColour | kTexAlpha, kTexColour,
                              kTexColour | kTexAlpha};
    const int32_t  colour[5] = {kBump, kSelect, kBlendTextureAlpha, kBump, kModulate};
    const int32_t  alpha[5] = {kKeep, kSelect, kSelect, kKeep, kModulate};
    const uint32_t sf[5] = {kTransformed, kProjected, 0, kTransformed, kTransformed};
    const int32_t  src[5] = {kViewPosition, kViewPosition, 0, kViewPosition, kViewPosition};
    const int32_t  xf[5] = {2, 1, 0, 2, 0};
    return GrMaterialCreateFromProgramData(1, blend, counts, 5, args, tex, colour, alpha, sf, src, xf, 0, kSortOrder);
}

Handle MaterialShader(MapWater* w, uint32_t technique) {
    if (Caps() & WATER_CAP_PROGRAMS) {
        // Technique 4 adds a second pass that puts the glow over the first additively. The arrays
        // hold the 4 stages of pass 1 followed by the 3 of pass 2, as the counts say; with one
        // pass the last three entries go unused.
        const uint32_t passes = technique == 4 ? 2 : 1;
        const HGrTexture tex[7] = {w->bumpTexture, w->reflectionTarget, w->falloffTexture, w->environmentTexture,
                                   w->bumpTexture, w->glowTexture,      w->falloffTexture};
        const uint32_t counts[2] = {4, 3};
        // The lookups the bump offsets (texbem: the reflection and the
        // environment, the glow of pass 2) take the model's bump matrices.
        const uint32_t sf[7] = {kTransformed, kProjected | kBumped, 0, kTransformed | kBumped, kTransformed,
                                kProjected | kBumped, 0};
        const int32_t  src[7] = {kViewPosition, kViewPosition, 0, kViewPosition, kViewPosition, kViewPosition, 0};
        const int32_t  xf[7] = {2, 1, 0, 0, 2, 3, 0};
        const int32_t  blend[2] = {kAlphaBlend, kAdditive};
        return GrMaterialCreateFromPrograms(passes, w->pixelPrograms, w->vertexPrograms, counts, tex, sf, src, xf,
                                            blend, 1, kSortOrder);
    }
    const WaterProgramData file = WaterMaterialFile();
    const HGrTexture tex[4] = {w->bumpTexture, w->reflectionTarget, w->falloffTexture, w->environmentTexture};
    const int32_t    map[3] = {2, 1, 0};
    return GrMaterialCreateFromData(file.bytes, file.tokens, 4, tex, 3, map, 1);
}

Handle BuildMaterial(MapWater* w, uint32_t technique, uint32_t frame) {
    switch (technique) {
    case 0: return MaterialEnvironment(w);
    case 1: return MaterialAnimated(w, frame);
    case 2: return MaterialBump(w);
    default: return MaterialShader(w, technique);
    }
}

// Needed after the reflection target is replaced, since the materials were created with the old
// handle. The model has to be rebuilt afterwards, because it was created with the old first
// material.
void BuildTechniqueMaterials(MapWater* w) {
    ReleaseMaterials(w);
    w->materials[0] = BuildMaterial(w, w->technique, 0);
    if (w->technique == 1)
        for (uint32_t k = 1; k < kWaterFrames; ++k) w->materials[k] = BuildMaterial(w, 1, k);
}

void BuildPrograms(MapWater* w) {
    // Index p is the pass. Programs that exist are kept, and Reset leaves them alone, so they are
    // created once and live until WaterDestroy.
    for (uint32_t p = 0; p < 2; ++p) {
        if (!w->pixelPrograms[p]) {
            const WaterProgramData d = WaterPixelProgram(p);
            w->pixelPrograms[p] = GrMaterialProgramCreate(0, d.bytes, d.tokens, kWaterConstantCount,
                                                          WaterConstantNames());
        }
        if (!w->vertexPrograms[p]) {
            const WaterProgramData d = WaterVertexProgram(p);
            w->vertexPrograms[p] = GrMaterialProgramCreate(1, d.bytes, d.tokens, kWaterConstantCount,
                                                           WaterConstantNames());
        }
    }
}

void BuildModel(MapWater* w) {
    // Expects materials[0] and meshRadius to be set: the radius is baked into the vertices, so a
    // new radius means a new mesh.
    Close(&w->model);
    auto* v = static_cast<WaterVertex*>(MemAlloc(sizeof(WaterVertex) * kWaterMeshVertices, 0, kSource, __LINE__));
    auto* idx = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * kWaterMeshIndices, 0, kSource, __LINE__));
    WaterBuildMesh(w->meshRadius, v, idx);
    Handle geoset = GrGeosetCreate(kWaterMeshVertices, kWaterFvf, v, kWaterMeshIndices, idx, 3);
    w->model = GrModelCreate(1, &geoset, &w->materials[0], nullptr, nullptr);
    // The model holds the geoset from here on; this closes the local handle.
    HandleClose(geoset);
    GrModelSetLayer(w->model, kWaterLayer);
    // Matches the material the model was just created with, so WaterUpdate switches materials when
    // the clock stands on another frame.
    w->lastFrame = 0;
}

bool UsesReflection(uint32_t t) { return t >= 1 && t <= 4; }

// Releases what the chosen technique does not use.
void KeepTechniqueTextures(MapWater* w) {
    // Runs after the materials are built, because until then a lower technique may still be tried
    // and need its textures. Technique 1 keeps absorption and frames, 2 keeps absorption and bump,
    // 3 keeps bump and falloff, 4 also the glow. The environment texture serves every technique
    // and is not closed here.
    const uint32_t t = w->technique;
    if (!UsesReflection(t)) {
        Close(&w->reflectionTarget);
        w->targetWidth = w->targetHeight = 0;
    }
    if (t != 1 && t != 2) Close(&w->absorptionTexture);
    if (t != 1)
        for (Handle& f : w->frameTextures) Close(&f);
    if (t < 2) Close(&w->bumpTexture);
    if (t < 3) Close(&w->falloffTexture);
    if (t != 4) Close(&w->glowTexture);
}

uint32_t WantedTechnique(const EnvWaterParams& r) {
    // Fresnel decides first: above 0 it gives 3, or 4 with a non-zero specular value. Otherwise
    // the bump scale picks 2 or 1 and specular has no say. The result is 1 to 4; technique 0 is
    // reached through the fallback in Build.
    if (r.params[WATER_FRESNEL] > 0) return r.params[WATER_SPECULAR] != 0 ? 4 : 3;
    return r.params[WATER_BUMP_SCALE] > 0 ? 2 : 1;
}

void Build(MapWater* w, uint32_t wanted, uint32_t absorption) {
    // Expects an object without textures or materials, as after creation or Reset, because the
    // handles below are assigned without closing old ones. All textures are made first, since the
    // technique is found by trying materials that need them.
    BuildAbsorption(w, absorption);
    w->lastAbsorption = absorption;
    w->falloffTexture = MakeFalloff();
    BuildFrames(w);
    w->environmentTexture = HasName(w->textureName) ? GrTextureCreateFromFile(w->textureName.data, 0)
                                                    : GrBuildColorTexture(0xFF000000u, 0);
    w->bumpTexture = HasName(w->bumpName) ? GrTextureCreateFromFile(w->bumpName.data, 0) : MakeBump();
    CheckReflectionTarget(w);
    w->glowTexture = MakeGlow();
    BuildPrograms(w);
    const uint32_t caps = Caps();
    if (!(caps & WATER_CAP_REFLECTION))
        for (uint32_t t = 1; t <= 4; ++t) w->available[t] = 0;
    if (!(caps & WATER_CAP_PIXEL) || !(caps & WATER_CAP_VERTEX)) w->available[3] = w->available[4] = 0;

    // Stays 0 when no candidate below succeeds.
    w->technique = 0;
    // Tries from the best technique down and skips those above the wanted one. With 3 wanted and
    // refused by the device, 2 is next, then 1.
    for (uint32_t t = 4; t >= 1; --t) {
        // A device too small for a reflection target draws no reflection for now.
        if (wanted < t || !w->available[t] || !w->reflectionTarget) continue;
        Handle m = BuildMaterial(w, t, 0);
        if (m && GrDevicePrepareMaterial(nullptr, m)) {
            w->materials[0] = m;
            w->technique = t;
            break;
        }
        if (m) HandleClose(m);
        // Remembers the refusal. Without it WaterUpdate would find the wanted technique available
        // but not in use, and would reset and rebuild on every update.
        w->available[t] = 0;
    }
    if (w->technique == 1) {
        // The loop above has made and tested the material of frame 0; the other 31 follow once
        // technique 1 is settled.
        for (uint32_t k = 1; k < kWaterFrames; ++k) w->materials[k] = BuildMaterial(w, 1, k);
    } else if (w->technique == 0) {
        w->materials[0] = MaterialEnvironment(w);
    }
    KeepTechniqueTextures(w);
    BuildModel(w);
}

// A texture matrix on the texture stack for a model slot.
void SetWorldTexture(Handle model, uint32_t slot, float scrollX, float scrollY, float scale) {
    // The stages pass view-space positions, so the inverse view has to act first and lead back to
    // world space; it is therefore multiplied last. Scale and then scroll follow. The pattern thus
    // stays fixed to the world as the camera moves, and the scroll counts in texture repeats, not
    // in world units.
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{scrollX, scrollY, 0});
    GrTransScale(GR_STACK_TEXTURE, scale);
    GrTransMultiplyInverseView(GR_STACK_TEXTURE);
    GrModelSetTexTransform(model, slot);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

void SetScreenTexture(Handle model, uint32_t slot, const Vec2& offset, const Vec2& scale) {
    // Projects the texture through the camera's own projection, so a point of the surface looks up
    // the place it covers on the screen. Offset 0 and scale 1 map the whole target to the whole
    // view.
    float slopes[2];
    GrTransGetProjectionSlopes(slopes);
    GrTransPush(GR_STACK_TEXTURE);
    GrTransSetProjectiveTexture(GR_STACK_TEXTURE, slopes, GrRect{0, 0, 1, 1}, offset, scale);
    GrModelSetTexTransform(model, slot);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

void SetConstant(uint32_t id, float a, float b, float c, float d) {
    const float v[4] = {a, b, c, d};
    GrDeviceSetConstant(nullptr, id, v);
}

// Byte 0 is the lowest: in an ARGB word 2 is red, 1 green, 0 blue and 3 alpha. For 0x80FF0000,
// byte 2 gives 1.0 and byte 3 about 0.5.
float Byte(uint32_t word, uint32_t i) { return float((word >> (8 * i)) & 0xFF) / 255.0f; }

}  // namespace

// ------------------------------------------------------------ generated levels

void WaterFalloffLevel(uint32_t width, uint32_t height, uint8_t* out) {
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t i = 0; i < width; ++i) {
            // Falls steeply from left to right, with all rows alike. At width 256 the first column
            // is 255, column 128 is 9 (255 / 1.5^8 = 9.95, rounded down) and the last is 1.
            const float f = std::pow(float(i) / float(width) + 1.0f, 8.0f);
            out[r * width + i] = uint8_t(std::floor(255.0f / f));
        }
}

void WaterBumpLevel(uint32_t width, uint32_t height, float k, int8_t* out) {
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            // Coordinates run from -0.5 up to just below 0.5 at any size, so the levels show the
            // same pattern. The four waves weigh 24 + 32 + 24 + 32 = 112, which keeps the sums
            // within a signed byte for k up to 1. At the centre all angles are 0, giving u = 112
            // and v = 0, or u = 84 for k = 0.75.
            const float y = float(r) / float(height) - 0.5f, x = float(c) / float(width) - 0.5f;
            const float a1 = (0.85f * x - y) * 150, a2 = (0.85f * y - x) * 80, a3 = (x + y) * 140,
                        a4 = (x + y) * 55;
            const int32_t u = MathRoundToInt(
                (24 * std::cos(a3) + 32 * std::cos(a2) + 24 * std::cos(a1) + 32 * std::cos(a4)) * k);
            const int32_t v = MathRoundToInt(
                (24 * std::sin(a3) + 32 * std::sin(a2) + 24 * std::sin(a1) + 32 * std::sin(a4)) * k);
            out[2 * (r * width + c)] = int8_t(u);
            out[2 * (r * width + c) + 1] = int8_t(v);
        }
}

void WaterGlowLevel(uint32_t width, uint32_t height, uint8_t* out) {
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            const float x = float(c) / float(width) - 0.5f, y = float(r) / float(height) - 0.5f;
            // A round spot: 255 at the centre, 3 at distance 0.25, 0 at the edges. Beyond distance
            // 0.6 the base turns negative, but the even exponent keeps the power positive, and
            // within the texture it is too small to reach 1.
            const float d = std::sqrt(x * x + y * y);
            float g = std::pow(1.0f - 1.6666666f * d, 8.0f) * 255.0f;
            g = g < 0 ? 0 : g > 255 ? 255 : g;
            out[r * width + c] = uint8_t(std::floor(g));
        }
}

void WaterReflectionSize(uint32_t width, uint32_t height, uint32_t quality, uint32_t* ow, uint32_t* oh) {
    if (width <= 1 || height <= 1) {
        *ow = *oh = 0;
        return;
    }
    // Largest power of two not above v, for v of at least 1: 1920 gives 1024. Comparing with v / 2
    // avoids an overflow when p is doubled.
    auto floorPow2 = [](uint32_t v) {
        uint32_t p = 1;
        while (p <= v / 2) p <<= 1;
        return p;
    };
    uint32_t w, h;
    // Both sides come out as powers of two. A 1920 x 1080 device gives 1024 x 512 at quality 1 and
    // 512 x 256 at quality 0. The guard above ensures sides of at least 2, so halving cannot reach
    // 0.
    if (quality == 1) {
        w = std::min(floorPow2(width), 1024u);
        h = std::min(floorPow2(height), 512u);
    } else {
        w = std::min(floorPow2(width) / 2, 512u);
        h = std::min(floorPow2(height) / 2, 256u);
    }
    // Holds the shape between square and 8 to 1. At quality 1, 300 x 2000 first gives 256 x 512
    // and becomes 256 x 256; 2000 x 20 gives 1024 x 16 and becomes 128 x 16.
    if (h > w) h = w;
    else if (8 * h < w) w = 8 * h;
    *ow = w, *oh = h;
}

void WaterBuildMesh(float radius, WaterVertex* v, uint16_t* idx) {
    // A flat disc around vertex 0, with normals towards negative z, which is up here: WaterUpdate
    // subtracts the water level to get z.
    v[0] = WaterVertex{0, 0, 0, 0, 0, -1};
    for (uint32_t i = 0; i < kWaterRingCount; ++i) {
        // Squaring packs the rings near the centre: ring 5 lies at 1/9 of the radius, ring 15 at
        // the full radius. Ring 0 has radius 0, so the fan around the centre covers no area and
        // the first band fills the middle.
        const float f = float(i) / 15.0f;
        const float r = f * f * radius;
        for (uint32_t j = 0; j < kWaterRingVertices; ++j) {
            // The modulo puts the 24th vertex of a ring exactly on its first, which closes the
            // circle without a gap from rounding.
            const float a = kTwoPi * float(j % 23) / 23.0f;
            v[1 + i * kWaterRingVertices + j] = WaterVertex{r * std::cos(a), r * std::sin(a), 0, 0, 0, -1};
        }
    }
    uint32_t n = 0;
    // The fan and the bands keep the same winding. The count is 23 * 3 + 3 = 72 for the fan and 15
    // * 23 * 6 = 2070 for the bands, 2142 in all, which the assertion below compares with the size
    // of the index buffer.
    for (uint16_t i = 0; i <= 22; ++i) idx[n++] = 0, idx[n++] = uint16_t(i + 2), idx[n++] = uint16_t(i + 1);
    idx[n++] = 0, idx[n++] = 1, idx[n++] = 24;
    for (uint32_t e = 0; e <= 14; ++e) {
        const uint32_t b = 24 * e + 1;
        for (uint32_t j = 0; j <= 22; ++j) {
            idx[n++] = uint16_t(b + j), idx[n++] = uint16_t(b + j + 1), idx[n++] = uint16_t(b + 24 + j + 1);
            idx[n++] = uint16_t(b + j), idx[n++] = uint16_t(b + 24 + j + 1), idx[n++] = uint16_t(b + 24 + j);
        }
    }
    ASSERT_AT(n == kWaterMeshIndices, kSource, __LINE__);
}

void WaterResetClocks() { gClocks = Clocks{}; }
void WaterGetScrolls(float base[2], float detail[2]) {
    for (int i = 0; i < 2; ++i) base[i] = gClocks.baseScroll[i], detail[i] = gClocks.detailScroll[i];
}

// ------------------------------------------------------------ object

MapWater* WaterCreateDefault() {
    // Makes no device calls, so an object can exist before the device does; textures and model
    // follow in the first WaterUpdate that finds one.
    auto* w = new (MemAlloc(sizeof(MapWater), 0, kSource, __LINE__)) MapWater{};
    CopyName(&w->textureName, nullptr);
    CopyName(&w->bumpName, nullptr);
    ArrayAdd(&w->frameNames, char16_t(0));
    return w;
}

MapWater* WaterLoad(uint32_t size, const void* payload, const char16_t* deps) {
    MapWater* w = WaterCreateDefault();
    const auto* p = static_cast<const uint8_t*>(payload);
    // No payload size means the higher quality. Otherwise a 4-byte version and one flag byte are
    // needed; a shorter payload, a null pointer or a version other than 1 leaves the default
    // quality, and loading still succeeds.
    if (size == 0) {
        w->reflectionQuality = 1;
    } else if (size >= 5 && p) {
        uint32_t version;
        std::memcpy(&version, p, 4);
        if (version == 1) w->reflectionQuality = p[4] ? 1 : 0;
    }
    // The dependency list, copied whole up to its closing empty name.
    ArrayTruncate(&w->frameNames, 0);
    // Null gives the same list as an empty one: a single closing zero. The names "a" and "b" are
    // stored as a, 0, b, 0, 0, the form FrameNames walks through.
    if (deps) {
        const char16_t* q = deps;
        while (*q) {
            while (*q) ArrayAdd(&w->frameNames, *q++);
            ArrayAdd(&w->frameNames, *q++);
        }
    }
    ArrayAdd(&w->frameNames, char16_t(0));
    return w;
}

void WaterDestroy(MapWater* w) {
    if (!w) return;
    Reset(w);
    for (Handle& p : w->pixelPrograms) Close(&p);
    for (Handle& p : w->vertexPrograms) Close(&p);
    // The object was placed in memory from MemAlloc, so its destructor is called by hand, which
    // releases the arrays, before the block is freed.
    w->~MapWater();
    MemFree(w);
}

void WaterSetTextureName(MapWater* w, const char16_t* name) {
    // Textures are loaded from the names in Build, so everything is dropped and the next
    // WaterUpdate loads the new one. WaterDraw asserts on a missing model, so that update has to
    // come before the next draw.
    Reset(w);
    CopyName(&w->textureName, name);
}

void WaterSetBumpName(MapWater* w, const char16_t* name) {
    Reset(w);
    CopyName(&w->bumpName, name);
}

void WaterSetReflectionQuality(MapWater* w, uint32_t quality) {
    ASSERT_AT(quality <= 1, kSource, __LINE__);
    // An unchanged value must not throw away the built model and textures.
    if (quality == w->reflectionQuality) return;
    Reset(w);
    w->reflectionQuality = quality;
}

float WaterGetHeight(const MapWater* w) { return w->height; }

int32_t WaterUpdate(MapWater* w, const Vec3& lookAt, float dt, const Vec3& lightDirection, const uint8_t lightColour[3],
                    const EnvWaterParams& R) {
    static const float kPeriods[3] = {21.96f, 6.73f, 2.70f};
    for (int i = 0; i < 3; ++i) {
        float& ph = gClocks.phase[i];
        ph += dt * kTwoPi / kPeriods[i];
        // One subtraction is enough while dt stays below 2.70, the shortest period.
        if (ph >= kTwoPi) ph -= kTwoPi;
    }
    // The sum lies within -1.5 and 1.5, so the surface moves at most 3 times the wave height
    // parameter from its level. The height is set before the device check, so WaterGetHeight also
    // works without a device.
    const float s = 0.75f * std::sin(gClocks.phase[0]) + 0.5f * std::sin(gClocks.phase[1]) +
                    0.25f * std::sin(gClocks.phase[2]);
    w->height = 2 * R.params[WATER_WAVE_HEIGHT] * s - R.waterLevel;
    // Without a device there is nothing to draw with.
    if (!GrDeviceIsCreated()) {
        w->drawn = false;
        return 0;
    }
    if (!w->constantsLooked) {
        w->constAbsorption = GrMatConstLookup("waterAbsorption");
        w->constFresnel = GrMatConstLookup("waterFresnel");
        w->constPattern = GrMatConstLookup("waterPattern");
        w->constSpecular = GrMatConstLookup("waterSpecularColor");
        w->constantsLooked = true;
    }

    const uint32_t wanted = WantedTechnique(R);
    // The second test keeps a refused technique from causing a reset on each update. The radius is
    // compared because it is part of the mesh.
    if ((w->technique != wanted && w->available[wanted]) || w->meshRadius != R.radius) {
        Reset(w);
        w->meshRadius = R.radius;
    }

    uint32_t absorption = R.absorptionColour;
    const uint32_t a = Alpha(absorption);
    // Holds the alpha within 1 to 254: 0xFF102030 becomes 0xFE102030. The visibility test below
    // reads the unchanged colour from R, as this one can no longer have alpha 0.
    absorption = (absorption & 0x00FFFFFFu) | (a == 0 ? 1u : a == 255 ? 254u : a) << 24;

    if (w->model && w->technique != 0 && CheckReflectionTarget(w)) {
        if (w->reflectionTarget) {
            BuildTechniqueMaterials(w);
            BuildModel(w);
        } else {
            Reset(w);  // the device shrank below a target: choose again
        }
    }
    // Comes after every check that may have reset the object, so one build serves all those cases.
    if (!w->model) {
        Build(w, wanted, absorption);
    }
    ASSERT_AT(w->model, kSource, __LINE__);
    const uint32_t t = w->technique;

    GrModelSetPartColor(w->model, 0, &R.patternColour);
    // Fully transparent water is not drawn and leaves here. The scrolls and the frame clock then
    // stand still, while the wave phases above have already moved on.
    w->drawn = Alpha(R.absorptionColour) != 0 || Alpha(R.patternColour) != 0;
    if (!w->drawn) return 0;

    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrTransTranslate(GR_STACK_MODEL, Vec3{0, 0, w->height});
    GrModelSetTransform(w->model, 0);
    GrTransPop(GR_STACK_MODEL, 1);

    // The scroll follows the wind. With a base scale of 1 the texture repeats every 4000 world
    // units (1 / 0.00025).
    const float k0 = dt * R.params[WATER_BASE_SPEED] * 0.01f;
    gClocks.baseScroll[0] += R.windX * k0;
    gClocks.baseScroll[1] += R.windY * k0;
    SetWorldTexture(w->model, 0, gClocks.baseScroll[0], gClocks.baseScroll[1], R.params[WATER_BASE_SCALE] * 0.00025f);

    if (UsesReflection(t)) SetScreenTexture(w->model, 1, Vec2{0, 0}, Vec2{1, 1});

    if (t == 4) {
        // A point at mesh radius from the look-at point, against the light direction, is mirrored
        // in the water plane and projected to the screen: that is where the glow belongs. With
        // height -10, a z of -110 becomes 90.
        Vec3 P{lookAt.x - lightDirection.x * w->meshRadius, lookAt.y - lightDirection.y * w->meshRadius,
               lookAt.z - lightDirection.z * w->meshRadius};
        P.z = 2 * w->height - P.z;
        GrTransTransformPoints(GR_STACK_VIEW, false, 1, &P);
        Vec4 clip{P.x, P.y, P.z, 1};
        GrTransTransformVec4s(1, &clip);
        // A w of 0 puts the glow at the screen centre instead of dividing by zero.
        const float px = clip.w != 0 ? clip.x / clip.w : 0, py = clip.w != 0 ? clip.y / clip.w : 0;
        // Half the inverse of the size, so a larger glow size stretches the spot. With size 0.5, k
        // is 1, and a glow at px = 0.4 gets the offset -0.2. Size 0 gives k = 0 instead of a
        // division by zero.
        const float k = R.params[WATER_GLOW_SIZE] != 0 ? 1 / (2 * R.params[WATER_GLOW_SIZE]) : 0;
        SetScreenTexture(w->model, 3, Vec2{-0.5f * px * k, -0.5f * py * k}, Vec2{k, k});
    }

    if (t >= 2) {
        // The detail layer runs against the base scroll, at twice the factor, so the two layers
        // slide over each other and do not move as one sheet.
        const float k2 = dt * R.params[WATER_DETAIL_SPEED] * 0.02f;
        gClocks.detailScroll[0] -= R.windX * k2;
        gClocks.detailScroll[1] -= R.windY * k2;
        SetWorldTexture(w->model, 2, gClocks.detailScroll[0], gClocks.detailScroll[1],
                        R.params[WATER_DETAIL_SCALE] * 0.0005f);
        // Loaded whole: a bump scale of 0 or below (map data) is no perturbation,
        // where a scale of the stack would be refused. The devices take bump
        // matrices within [-1, 1] only (a larger one is a fatal assertion
        // there), and the map's scale is any finite value: it is held to that
        // range, the strongest perturbation there is.
        const float b = std::clamp(R.params[WATER_BUMP_SCALE] * 0.04f, -1.0f, 1.0f);
        GrTransMatrix bump{};
        bump.m[0][0] = bump.m[1][1] = bump.m[2][2] = b;
        bump.flags = b == 1 ? 0u : uint32_t(GR_MATRIX_SCALED);
        GrTransPush(GR_STACK_BUMP);
        GrTransLoad(GR_STACK_BUMP, bump);
        // These are the transform slots of the bumped stages in MaterialBump and MaterialShader.
        // Each list has t - 1 entries, which the loop below counts on.
        static const uint32_t kSlots2[] = {2}, kSlots3[] = {1, 0}, kSlots4[] = {1, 0, 3};
        const uint32_t* slots = t == 2 ? kSlots2 : t == 3 ? kSlots3 : kSlots4;
        for (uint32_t i = 0; i < t - 1; ++i) GrModelSetTexTransform2(w->model, slots[i]);
        GrTransPop(GR_STACK_BUMP, 1);
    } else if (t == 1) {
        // No scroll in technique 1: its movement comes from the change of frames.
        GrTransPush(GR_STACK_TEXTURE);
        GrTransIdentity(GR_STACK_TEXTURE);
        GrTransScale(GR_STACK_TEXTURE, R.params[WATER_DETAIL_SCALE] * 0.001f);
        GrTransMultiplyInverseView(GR_STACK_TEXTURE);
        GrModelSetTexTransform(w->model, 2);
        GrTransPop(GR_STACK_TEXTURE, 1);
    }

    // Techniques 3 and 4 take the colour from a constant and have released this texture, so they
    // must not come here and create it again.
    if ((t == 1 || t == 2) && absorption != w->lastAbsorption) {
        w->lastAbsorption = absorption;
        BuildAbsorption(w, absorption);
    }

    if (t == 3 || t == 4) {
        // Constants go out as red, green, blue, alpha, hence the byte order 2, 1, 0, 3. The light
        // colour below is indexed the same way, with blue first in memory.
        SetConstant(w->constAbsorption, Byte(absorption, 2), Byte(absorption, 1), Byte(absorption, 0),
                    Byte(absorption, 3));
        const uint32_t p = R.patternColour;
        SetConstant(w->constPattern, Byte(p, 2), Byte(p, 1), Byte(p, 0), Byte(p, 3));
        const float f = R.params[WATER_FRESNEL];
        SetConstant(w->constFresnel, f, f, f, f);
        if (t == 4) {
            const float sp = R.params[WATER_SPECULAR] / 255.0f;
            SetConstant(w->constSpecular, lightColour[2] / 255.0f * sp, lightColour[1] / 255.0f * sp,
                        lightColour[0] / 255.0f * sp, 1);
        }
    }

    if (t == 1 && R.params[WATER_DETAIL_SCALE] != 0) {
        float& c = gClocks.frameClock;
        // At this rate the 32 frames last 3 units of dt. The clock wraps with the frame count, and
        // a detail scale of 0 holds the current frame.
        c = std::fmod(c + dt * 10.666667f, 32.0f);
        const int32_t frame = int32_t(std::floor(c)) & 31;
        if (frame != w->lastFrame) {
            ASSERT_AT(w->materials[frame], kSource, __LINE__);
            GrModelSetMaterial(w->model, 0, w->materials[frame]);
            w->lastFrame = frame;
        }
    }

    // Tells the caller whether a reflection pass is of use: a technique must read the target, and
    // a pattern alpha of 255 rules it out.
    return UsesReflection(t) && Alpha(absorption) != 0 && Alpha(R.patternColour) != 255 ? 1 : 0;
}

void WaterDraw(MapWater* w, Array<Handle>* list) {
    // Uses the result of the last WaterUpdate, which must therefore run first.
    if (!w->drawn) return;
    ASSERT_AT(w->model, kSource, __LINE__);
    ArrayAdd(list, w->model);
}

void WaterRenderReflection(MapWater* w, uint32_t layerMask, Array<Handle>* models) {
    if (!w->reflectionTarget) return;
    GrDeviceSetRenderTarget(nullptr, w->reflectionTarget, 1);
    // Keeps what has z up to height + 1, that is everything above the water and one unit below it,
    // so that no gap shows at the waterline. For a height of -100 the limit is -99.
    const DdiPlane plane{0, 0, -1, w->height + 1};
    GrDeviceSetClipPlanes(nullptr, 1, &plane);
    GrDeviceClear(nullptr, 2, 0);
    GrDeviceRender(nullptr, models->count, models->data, layerMask);
    // Target and clip planes are device state; left in place, they would redirect and cut the
    // drawing that follows.
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}
