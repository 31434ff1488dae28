// The cloud layers: the alpha maps from the terrain heights, the choice of
// the two strongest layers with their drift, and their drawing.
#include "Engine/Env/EnvCloud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Terrain/Trn.h"
#include "Engine/Terrain/TrnQueryBasic.h"

namespace {

constexpr float    kTwoPi = 6.28318530717959f;
constexpr float    kDiscRadius = kEnvCloudDiameter / 2;
constexpr uint32_t kCloudFvf = 0x109;
constexpr uint32_t kCloudLayer = 4;
// Material flags and render queue of the layers.
constexpr uint32_t kCloudMaterialFlags = 192, kCloudSortOrder = 8;

// Tolerates a null handle and leaves null behind, so closing the same slot twice releases it once.
void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}

// Returns 1 for 0 and 1, and v itself when it is already a power of two. v may be at most 2^31,
// the largest power the result can hold.
uint32_t PowerOfTwoAtLeast(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The alpha map of one layer altitude over the terrain.
Handle MakeAlphaTexture(const Terrain* terrain, float altitude, float band) {
    uint32_t width, height;
    Array<uint32_t> pixels(64);
    EnvCloudAlphaImage(terrain, altitude, band, &pixels, &width, &height);
    const ImgSize size{width, height};
    const uint32_t levels = GrImageCalcLevelCount(size);
    // The buffer has room for the whole mip chain, but the memcpy fills just level 0;
    // GrImageBuildMips derives the rest from it, so the copy has to come first.
    ImgLevels* image = GrImageAllocBits(IMG_FMT_ARGB8888, size, levels, nullptr);
    std::memcpy(image[0], pixels.data, size_t(width) * height * 4);
    ArrayDestroy(&pixels);
    GrImageBuildInfo info{IMG_FMT_ARGB8888, width, height, 1, levels, 1.0f};
    GrImageBuildMips(image, nullptr, info);
    // The compressed copy needs its own buffer. The ARGB one is freed here, while this one goes to
    // the texture with the adopt flag and must not be freed afterwards.
    ImgLevels* packed = GrImageAllocBits(IMG_FMT_DXT5, size, levels, nullptr);
    GrImageBlt(packed, nullptr, IMG_FMT_DXT5, image, nullptr, IMG_FMT_ARGB8888, size, levels, 0);
    GrImageFreeBits(image);
    return GrTextureCreate(packed, IMG_FMT_DXT5, size, levels, GR_TEXTURE_ADOPT);
}

// Gives a set's layer an alpha map unless a slot already holds one for that altitude. The altitude
// alone is the key, so of two sets at the same height the first one processed decides the fade
// band for both. A band of 0 gets no map.
void BuildAlphaFor(EnvCloud* cloud, const Terrain* terrain, const EnvSet& s) {
    if (!(s.present & ENV_GROUP_CLOUD) || !s.cloudTexture || s.cloudFadeBand == 0) return;
    uint32_t slot = 0;
    // Slots fill from the front without gaps, so the first null handle is both the end of the
    // search and the place for a new map.
    for (; slot < kEnvCloudAlphaSlots && cloud->alphaTextures[slot]; ++slot)
        if (cloud->alphaAltitudes[slot] == s.cloudAltitude) return;
    // With five different altitudes stored, a further one gets no map. AlphaFor then finds nothing
    // for it and RebuildModels draws that layer with the plain one-stage material.
    if (slot == kEnvCloudAlphaSlots) {
        LogMsgA(LOG_LEVEL_NOTICE, "Maps can have a maximum of %d cloud alpha textures.", int(kEnvCloudAlphaSlots));
        return;
    }
    cloud->alphaAltitudes[slot] = s.cloudAltitude;
    cloud->alphaTextures[slot] = MakeAlphaTexture(terrain, s.cloudAltitude, s.cloudFadeBand);
}

Handle OneStage(Handle texture) {
    const int32_t  op = 0;
    const uint32_t sf = 0x2 | 0x20 | 0x40;  // texture x the part colour, alpha too
    return GrMaterialCreate(1, &texture, &op, &sf, nullptr, nullptr, kCloudMaterialFlags, kCloudSortOrder);
}

Handle TwoStage(Handle texture, Handle alpha) {
    const HGrTexture tex[2] = {texture, alpha};
    const int32_t  blend[1] = {7};
    const uint32_t counts[1] = {2};
    // Stage 0: cloud x part colour (alpha too); stage 1: the alpha map's alpha on top.
    const int32_t  args[2] = {0x1 | 0x2 | 0x400 | 0x800, 0x2};
    const int32_t  colour[2] = {13, 16};
    const int32_t  alphaOps[2] = {13, 13};
    const int32_t  src[2] = {0, 0};
    // Stage 0 takes texture transform 0 and stage 1 transform 1. EnvCloudDraw sets the two by the
    // same numbers, the cloud drift in 0 and the map placement in 1.
    const int32_t  xf[2] = {0, 1};
    const uint32_t sf[2] = {0x800, 0x800};
    return GrMaterialCreateFromProgramData(1, blend, counts, 2, args, tex, colour, alphaOps, sf, src, xf,
                                           kCloudMaterialFlags, kCloudSortOrder);
}

// Returns the cloud's own handle without adding a reference, so callers must not close it. The
// exact float comparison works because both altitudes come unchanged from the same parameter sets.
Handle AlphaFor(const EnvCloud* cloud, float altitude) {
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots && cloud->alphaTextures[i]; ++i)
        if (cloud->alphaAltitudes[i] == altitude) return cloud->alphaTextures[i];
    return nullptr;
}

void MakeDisc(EnvCloud* cloud) {
    auto* v = static_cast<EnvSkyVertex*>(MemAlloc(sizeof(EnvSkyVertex) * kEnvCloudVertices, 0, "EnvCloud", __LINE__));
    auto* idx = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * kEnvCloudIndices, 0, "EnvCloud", __LINE__));
    EnvCloudBuildDisc(v, idx);
    cloud->disc = GrGeosetCreate(kEnvCloudVertices, kCloudFvf, v, kEnvCloudIndices, idx, 3);
}

// Makes one model per blend entry, at the same position as the entry, which is how EnvCloudDraw
// pairs them. The disc is made once and shared by both models and all later rebuilds.
void RebuildModels(EnvCloud* cloud) {
    if (!cloud->disc) MakeDisc(cloud);
    Handle fresh[2] = {};
    int32_t hasAlpha[2] = {};
    for (uint32_t k = 0; k < cloud->blend.count && k < 2; ++k) {
        const EnvSet* s = EnvSetOfIndex(cloud->environment, cloud->blend[k].area);
        // A set without a cloud texture leaves its slot null; the other entry keeps its own
        // position.
        if (!s->cloudTexture) continue;
        Handle texture = GrTextureCreateFromFile(s->cloudTexture, 0);
        Handle material = nullptr;
        if (Handle alpha = AlphaFor(cloud, s->cloudAltitude)) {
            material = TwoStage(texture, alpha);
            // When the device refuses the two-stage material, the layer falls back to one stage
            // and hasAlpha stays 0, so no second transform is set for it. Without a device the
            // material is accepted untested.
            if (GrDeviceIsCreated() && !GrDevicePrepareMaterial(nullptr, material)) Close(&material);
            else hasAlpha[k] = 1;
        }
        if (!material) material = OneStage(texture);
        HandleClose(texture);
        fresh[k] = GrModelCreate(1, &cloud->disc, &material, nullptr, nullptr);
        HandleClose(material);
        GrModelSetLayer(fresh[k], kCloudLayer);
    }
    // Runs over both slots whatever the blend count, so a layer that dropped out has its old model
    // closed and its slot set to null.
    for (uint32_t k = 0; k < 2; ++k) {
        Close(&cloud->models[k]);
        cloud->models[k] = fresh[k];
        cloud->hasAlpha[k] = hasAlpha[k];
    }
}

}  // namespace

// Builds a centre vertex and seven rings of 24. Opacity falls with the square of the distance:
// ring 3 has q = 0.5 and alpha 0.75 * 255 = 191, and ring 6 reaches 0 at the rim, which hides the
// edge of the disc.
void EnvCloudBuildDisc(EnvSkyVertex* v, uint16_t* idx) {
    v[0] = EnvSkyVertex{0, 0, 0, 0xFFFFFFFFu, 0, 0};
    for (uint32_t k = 0; k < kEnvCloudRings; ++k) {
        // Ring 0 has q = 0, so its 24 vertices all lie on the centre and the first visible band
        // runs from ring 0 to ring 1.
        const float q = float(k) / 6.0f;
        const uint32_t alpha = uint32_t((1 - q * q) * 255.0f);
        for (uint32_t i = 0; i < kEnvCloudRingVertices; ++i) {
            // Dividing by 23 puts the last vertex of a ring on top of its first, so 23 quads close
            // the circle without an index that wraps round.
            const float a = kTwoPi * float(i) / 23.0f;
            const float c = std::cos(a), s = std::sin(a);
            v[1 + k * kEnvCloudRingVertices + i] =
                EnvSkyVertex{c * q * kDiscRadius, s * q * kDiscRadius, 0, 0x00FFFFFFu | alpha << 24, c * q * 0.5f,
                             s * q * 0.5f};
        }
    }
    uint32_t n = 0;
    for (uint16_t i = 0; i <= 22; ++i) idx[n++] = 0, idx[n++] = uint16_t(i + 1), idx[n++] = uint16_t(i + 2);
    idx[n++] = 0, idx[n++] = 24, idx[n++] = 1;
    for (uint32_t k = 0; k <= 5; ++k) {
        // b is the first vertex of ring k and b + 24 that of the next ring out. For k = 5 the
        // highest index is 121 + 24 + 23 = 168, the last vertex.
        const uint32_t b = 24 * k + 1;
        for (uint32_t i = 0; i <= 22; ++i) {
            idx[n++] = uint16_t(b + i), idx[n++] = uint16_t(b + 24 + i + 1), idx[n++] = uint16_t(b + i + 1);
            idx[n++] = uint16_t(b + i), idx[n++] = uint16_t(b + 24 + i), idx[n++] = uint16_t(b + 24 + i + 1);
        }
    }
    ASSERT(n == kEnvCloudIndices);
}

// Samples the terrain by nearest point, scaling each pixel back to the sample rectangle. With W =
// 100 the image is 64 wide and pixel 63 reads column 63 * 100 / 64 = 98. The terrain must have at
// least one sample each way, which EnvCloudBuildAlpha checks.
void EnvCloudAlphaImage(const Terrain* terrain, float altitude, float band, Array<uint32_t>* out, uint32_t* width,
                        uint32_t* height) {
    const MapIterRect rect = TrnGetSampleRect(terrain);
    const uint32_t W = rect.x1 - rect.x0, H = rect.y1 - rect.y0;
    EnvCloudAlphaSize(W, H, width, height);
    Array<float> heights(64);
    uint32_t across = 0, down = 0;
    TrnCopyHeights(terrain, &heights, &across, &down);
    ArrayAdjustSize(out, *width * *height, *width * *height);
    for (uint32_t r = 0; r < *height; ++r)
        for (uint32_t c = 0; c < *width; ++c) {
            // The product is taken in 64 bits so that it cannot wrap, and the clamp keeps the
            // index inside the copied grid.
            const uint32_t i = std::min(rect.x0 + uint32_t(uint64_t(c) * W / *width), across - 1);
            const uint32_t j = std::min(rect.y0 + uint32_t(uint64_t(r) * H / *height), down - 1);
            // Heights grow downwards here, so the sign is turned before the comparison with the
            // layer altitude, as EnvCloudDraw does with the eye's z.
            const float h = heights[j * across + i];
            (*out)[r * *width + c] = 0x00FFFFFFu | uint32_t(EnvCloudAlphaOf(-h, altitude, band)) << 24;
        }
    ArrayDestroy(&heights);
}

// Halves the next power of two: 100 samples give 64 pixels, 129 give 128. The lower bound of 1
// covers 0 and 1 samples, where the half would be 0.
void EnvCloudAlphaSize(uint32_t w, uint32_t h, uint32_t* width, uint32_t* height) {
    *width = std::max(PowerOfTwoAtLeast(w) / 2, 1u);
    *height = std::max(PowerOfTwoAtLeast(h) / 2, 1u);
}

// The fade ends at the layer altitude and starts 2 * A * band below it. With A = 1000 and band =
// 0.25 ground up to 500 gives 255, ground at 750 gives 127, and ground at 1000 or higher gives 0.
uint8_t EnvCloudAlphaOf(float ground, float A, float band) {
    const float B = 2 * A * band;
    float alpha;
    if (ground <= A - B) alpha = 1;
    // A band of no width (or of negative width, a layer below 0) is a hard edge.
    else if (!(B > 0)) alpha = 0;
    else alpha = 1 - std::min(1.0f, (ground - (A - B)) / B);
    return uint8_t(alpha * 255.0f);
}

// Clears the handles without closing them, so the cloud must not own textures or models at this
// point. It has to run before the build and update functions, which reach the sets through the
// environment stored here.
void EnvCloudInit(EnvCloud* cloud, Environment* env) {
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) cloud->alphaTextures[i] = nullptr, cloud->alphaAltitudes[i] = 0;
    cloud->models[0] = cloud->models[1] = nullptr;
    cloud->comboKey = -2;
    cloud->environment = env;
    ArrayTruncate(&cloud->blend, 0);
}

void EnvCloudBuildAlpha(EnvCloud* cloud, Terrain* terrain) {
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) {
        Close(&cloud->alphaTextures[i]);
        cloud->alphaAltitudes[i] = 0;
    }
    Environment* env = cloud->environment;
    if (terrain && terrain->kind == 0 && terrain->width && terrain->height) {
        // The default set goes first and the areas follow in array order, so the default's
        // altitude is sure of a slot when the areas use more than there are.
        BuildAlphaFor(cloud, terrain, env->defaultArea.set);
        for (uint32_t i = 0; i < env->areas.count; ++i) BuildAlphaFor(cloud, terrain, env->areas[i]->set);
    }
    // The models still use materials made with the old maps; the stale key makes the next
    // EnvCloudUpdate rebuild them.
    cloud->comboKey = -2;
}

// Expects this frame's weights in the blend list and cuts it to two. Models are rebuilt when the
// key of the blended environments changes; the weights themselves are applied at draw time.
void EnvCloudUpdate(EnvCloud* cloud, float dt, const Vec3& w) {
    EnvBlendList& list = cloud->blend;
    EnvBlendKeepStrongest(&list);
    const int64_t key = EnvSkyComboKey(list.count, list.data);
    if (key != cloud->comboKey) {
        cloud->comboKey = key;
        RebuildModels(cloud);
    }
    // The weights add up to 1, so s is the weighted mean scroll speed. Both layers share one
    // running offset, which therefore does not jump when the blended pair changes.
    float s = 0;
    for (uint32_t k = 0; k < list.count; ++k)
        s += list[k].weight * EnvSetOfIndex(cloud->environment, list[k].area)->cloudScroll;
    cloud->scrollU += dt * w.x * 0.01f * s;
    cloud->scrollV += dt * w.y * 0.01f * s;
}

// Must follow EnvCloudUpdate, since models and blend entries are matched by position. The models
// added to the list remain the cloud's property and are closed by the next rebuild or by
// EnvCloudFree.
void EnvCloudDraw(EnvCloud* cloud, const Vec3& e, Array<Handle>* list) {
    const float* x = cloud->extents;
    for (uint32_t k = 0; k < cloud->blend.count && k < 2; ++k) {
        const EnvSet* G = EnvSetOfIndex(cloud->environment, cloud->blend[k].area);
        const Handle m = cloud->models[k];
        if (!G->cloudTexture || !m) continue;
        const float t = G->cloudTiling;
        // The disc goes with the eye, so the eye position is added to the texture offset to keep
        // the pattern fixed to the world. One disc diameter equals one texture unit before tiling.
        const float su = e.x / kEnvCloudDiameter + cloud->scrollU, sv = e.y / kEnvCloudDiameter + cloud->scrollV;
        GrTransPush(GR_STACK_TEXTURE);
        GrTransIdentity(GR_STACK_TEXTURE);
        GrTransScaleTranslate(GR_STACK_TEXTURE, Vec3{t, t, 0}, Vec3{su * t, sv * t, 0});
        // Transform 0 has to be handed over now, because the same stack entry is reset below for
        // the alpha map.
        GrModelSetTexTransform(m, 0);
        if (cloud->hasAlpha[k]) {
            const float w = x[2] - x[0], h = x[3] - x[1];
            GrTransIdentity(GR_STACK_TEXTURE);
            // Turns disc coordinates into map coordinates: u runs from 0 at x[0] to 1 at x[2], and
            // v is flipped, from 1 at x[1] to 0 at x[3].
            GrTransScaleTranslate(GR_STACK_TEXTURE, Vec3{kEnvCloudDiameter / w, -kEnvCloudDiameter / h, 0},
                                  Vec3{(e.x - x[0]) / w, 1 - (e.y - x[1]) / h, 0});
            GrModelSetTexTransform(m, 1);
        }
        GrTransPop(GR_STACK_TEXTURE, 1);
        // The layer reaches full strength 500 units above or below the eye. At 250 units g is 0.5
        // and its square 0.25, so opacity 0.5 and weight 0.6 give alpha 0.25 * 0.5 * 0.6 * 255 =
        // 19.
        const float g = std::min(1.0f, std::fabs(-e.z - G->cloudAltitude) * 0.002f);
        const uint32_t alpha = uint32_t(g * g * G->cloudOpacity * cloud->blend[k].weight * 255.0f) & 0xFF;
        // A layer that rounds down to alpha 0 is left out of the draw list.
        if (!alpha) continue;
        const uint32_t colour = 0x00FFFFFFu | alpha << 24;
        GrModelSetPartColor(m, 0, &colour);
        GrTransPush(GR_STACK_MODEL);
        GrTransIdentity(GR_STACK_MODEL);
        GrTransTranslate(GR_STACK_MODEL, Vec3{0, 0, -G->cloudAltitude});
        GrModelSetTransform(m, 0);
        GrTransPop(GR_STACK_MODEL, 1);
        ArrayAdd(list, m);
    }
}

// Every handle is null afterwards and the key is stale, so no model of the old state can be taken
// for a current one.
void EnvCloudFree(EnvCloud* cloud) {
    for (Handle& t : cloud->alphaTextures) Close(&t);
    for (Handle& m : cloud->models) Close(&m);
    Close(&cloud->disc);
    ArrayDestroy(&cloud->blend);
    cloud->comboKey = -2;
}
