// The sky: the dome with the sky textures of the two strongest blended
// environments, the cloud dome and the sun billboard.
#include "Engine/Env/EnvSky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Env/EnvApi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr float    kTwoPi = 6.28318530717959f;
constexpr uint32_t kSkyFvf = 0x109;
constexpr uint32_t kSkyLayer = 4;
constexpr float    kSunScale = 25000.0f;
// Material flags of the dome and the sun (0x40, 0x80 no face culling, 0x100);
// the dome draws in render queue 3, the sun in queue 4.
constexpr uint32_t kSkyMaterialFlags = 448;

// h is the height and f the distance from the axis, both as fractions of the radius; v is the
// texture coordinate and also sets the vertex brightness.
struct Ring {
    float h, f, v;
};
// The first six rings form an upright wall from the ground to full height. The other five lie at
// that height and draw inwards to a single point, closing the wall with a flat lid.
constexpr Ring kRings[kEnvSkyRings] = {
    {0, 1, 1},         {0.03125f, 1, 0.96875f}, {0.0625f, 1, 0.9375f},  {0.125f, 1, 0.875f},
    {0.25f, 1, 0.75f}, {1, 1, 0.25f},           {1, 0.5f, 0.125f},      {1, 0.25f, 0.0625f},
    {1, 0.125f, 0.03125f}, {1, 0.0625f, 0.015625f}, {1, 0, 0.001953f},
};

void Close(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}

// The push and pop leave the caller's matrix stack as it was.
void IdentityTransform(Handle model) {
    GrTransPush(2);
    GrTransIdentity(2);
    GrModelSetTransform(model, 0);
    GrTransPop(2, 1);
}

// The geoset handle is given up once the model is built. The material stays the caller's to close.
Handle MakeModel(uint32_t vertexCount, const EnvSkyVertex* vertices, uint32_t indexCount, const uint16_t* indices,
                 Handle material) {
    Handle geoset = GrGeosetCreate(vertexCount, kSkyFvf, vertices, indexCount, indices, 0);
    Handle model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    GrModelSetLayer(model, kSkyLayer);
    IdentityTransform(model);
    return model;
}

// The black material is a stand-by until the first EnvSkyUpdate puts the real one on the model
// through RebuildMaterials.
Handle MakeDome(float radius) {
    EnvSkyVertex* v = static_cast<EnvSkyVertex*>(MemAlloc(sizeof(EnvSkyVertex) * kEnvSkyDomeVertices, 0, "EnvSky", __LINE__));
    uint16_t* idx = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * kEnvSkyDomeIndices, 0, "EnvSky", __LINE__));
    EnvSkyBuildDome(radius, v, idx);
    Handle black = GrBuildColorMaterialDefault(0xFF000000u);
    Handle model = MakeModel(kEnvSkyDomeVertices, v, kEnvSkyDomeIndices, idx, black);
    HandleClose(black);
    MemFree(v);
    MemFree(idx);
    return model;
}

void BuildSunModel(EnvSky* sky, const EnvSet& s, const Vec3& lightDirection) {
    // The old model goes first, so an environment without a sun texture, or with size 0, leaves a
    // null handle that EnvSkyDraw passes over.
    Close(&sky->sun);
    if (!s.sunTexture || s.sunSize == 0) return;
    // This handle belongs to the texture cache and must not be closed here, unlike the references
    // MaterialTexture returns.
    Handle       texture = EnvSkyLoadTexture(sky, s.sunTexture);
    const int32_t op = 7;
    const uint32_t arg = 384;
    Handle material = GrMaterialCreate(1, &texture, &op, &arg, nullptr, nullptr, kSkyMaterialFlags, 4);
    EnvSkyVertex corners[4];
    EnvSkyBuildSun(lightDirection, sky->domeRadius, s.sunSize, corners);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    sky->sun = MakeModel(4, corners, 6, indices, material);
    HandleClose(material);
}

// Maps negative values into the same range: -0.25 gives 0.75, so a backward scroll wraps like a
// forward one.
float Frac(float x) { return x - std::floor(x); }

struct CacheOps {
    static EnvSkyCacheEntry* Find(const EnvSky* sky, const char16_t* name) {
        return HashFind<EnvSkyCacheEntry>(&sky->cache, StrHash(name), [&](EnvSkyCacheEntry* e) {
            return StrCompareN(e->name, name, 0xFFFFFFFFu) == 0;
        });
    }
};

// A texture for a material: the cached one for the first sky texture, else
// loaded from its file; the placeholder for no name. One new reference.
Handle MaterialTexture(EnvSky* sky, const char16_t* name, bool cached, bool* isPlaceholder) {
    *isPlaceholder = !name;
    // Duplicated so that RebuildMaterials can close every texture in the same way, whether it is
    // shared or freshly loaded.
    if (!name) return HandleDuplicate(sky->placeholder);
    if (cached)
        if (EnvSkyCacheEntry* e = CacheOps::Find(sky, name)) return HandleDuplicate(e->texture);
    return GrTextureCreateFromFile(name, 0);
}

constexpr uint32_t kCapPrograms = 0x200;
constexpr uint32_t kShaderMaterialFlags = 192, kCloudMaterialFlags = 449;

// The program material of the dome or the cloud dome, from the programs or
// from the material files; null when the device refuses it.
Handle ShaderMaterial(EnvSky* sky, bool cloud, uint32_t n, const Handle* textures, uint32_t count) {
    Handle m;
    if (GrDeviceGetActiveProp(nullptr, 19) & kCapPrograms) {
        // Pixel programs 0 and 1 are the dome for one and two environments, and 2 and 3 the clouds
        // for one and two. EnvSkyMaterialFile is indexed in the same way.
        const Handle   pixel = sky->pixelPrograms[(cloud ? 2 : 0) + n - 1];
        const Handle   vertex = sky->vertexPrograms[cloud ? 0 : 1];
        const uint32_t counts[1] = {count};
        uint32_t sf[4] = {768, 768, 768, 768};
        const int32_t blend[1] = {cloud ? 11 : 0};
        m = GrMaterialCreateFromPrograms(1, &pixel, &vertex, counts, textures, sf, nullptr, nullptr, blend,
                                         cloud ? kCloudMaterialFlags : kShaderMaterialFlags, cloud ? 7 : 3);
    } else {
        const EnvSkyProgramData file = EnvSkyMaterialFile((cloud ? 2 : 0) + n - 1);
        m = GrMaterialCreateFromData(file.bytes, file.tokens, count, textures, 0, nullptr,
                                     cloud ? kCloudMaterialFlags : kShaderMaterialFlags);
    }
    // A refused material is closed and cleared, so a null result tells the caller to fall back or
    // to hide the clouds.
    if (m && !GrDevicePrepareMaterial(nullptr, m)) Close(&m);
    return m;
}

// Makes the materials for the one or two environments left in the blend list, the strongest first.
// The texture references collected here are closed on both ways out.
void RebuildMaterials(EnvSky* sky, Environment* env, uint32_t n) {
    ASSERT(n == 1 || n == 2);
    Handle t1[2] = {}, t2[2] = {}, t3[2] = {};
    bool   p1[2], p2[2] = {true, true}, p3[2];
    sky->hasCloudTexture = false;
    for (uint32_t k = 0; k < n; ++k) {
        const EnvSet* s = EnvSetOfIndex(env, sky->blend[k].area);
        t1[k] = MaterialTexture(sky, s->skyTexture1, true, &p1[k]);
        t2[k] = MaterialTexture(sky, s->skyTexture2, false, &p2[k]);
        t3[k] = MaterialTexture(sky, s->skyTexture3, false, &p3[k]);
        // One environment with a third sky texture is enough to show the cloud dome. The other one
        // then contributes the placeholder.
        if (s->skyTexture3) sky->hasCloudTexture = true;
    }

    if (sky->shaderPath) {
        // Ordered by environment, two textures each, so that with one environment the first two
        // entries are the complete list.
        const Handle dome[4] = {t1[0], t2[0], t1[1], t2[1]};
        Handle material = ShaderMaterial(sky, false, n, dome, 2 * n);
        const Handle clouds[2] = {t3[0], t3[1]};
        Handle cloud = ShaderMaterial(sky, true, n, clouds, n);
        // A cloud dome the device cannot draw stays hidden.
        if (cloud) GrModelSetMaterialAll(sky->cloudDome, cloud);
        else sky->hasCloudTexture = false;
        if (cloud) HandleClose(cloud);
        // If the dome material was refused, the textures stay open and the code below builds the
        // fixed-function material from them.
        if (material) {
            GrModelSetMaterialAll(sky->dome, material);
            HandleClose(material);
            for (uint32_t k = 0; k < n; ++k) {
                Close(&t1[k]);
                Close(&t2[k]);
                Close(&t3[k]);
            }
            return;
        }
    }

    // The fixed-function dome material (and the fallback of the shader path).
    Handle   textures[4];
    int32_t  ops[4];
    uint32_t args[4];
    uint32_t stages = 0;
    // Appends one texture stage. The references stay with t1 and t2, which are closed at the end.
    auto add = [&](Handle t, int32_t op, uint32_t arg) {
        textures[stages] = t, ops[stages] = op, args[stages] = arg;
        ++stages;
    };
    // One environment needs one stage, or two when it has a second sky texture. Two environments
    // need two stages, or four as soon as either has a second texture; a missing one is then
    // filled by the placeholder.
    if (n == 1) {
        add(t1[0], 0, 768);
        if (!p2[0]) add(t2[0], 7, 2816);
    } else if (p2[0] && p2[1]) {
        add(t1[0], 0, 768);
        add(t1[1], 7, 786);
    } else {
        add(t1[0], 0, 768);
        add(t2[0], 7, 2816);
        add(t1[1], 7, 786);
        add(t2[1], 7, 2834);
    }
    Handle material = GrMaterialCreate(stages, textures, ops, args, nullptr, nullptr, kSkyMaterialFlags, 3);
    GrModelSetMaterialAll(sky->dome, material);
    HandleClose(material);

    for (uint32_t k = 0; k < n; ++k) {
        Close(&t1[k]);
        Close(&t2[k]);
        Close(&t3[k]);
    }
}

}  // namespace

// Fills rings of 24 vertices from the ground upwards and joins each to the next with 23 quads. The
// caller's arrays must hold kEnvSkyDomeVertices and kEnvSkyDomeIndices elements.
void EnvSkyBuildDome(float R, EnvSkyVertex* vertices, uint16_t* indices) {
    for (uint32_t r = 0; r < kEnvSkyRings; ++r) {
        const Ring& ring = kRings[r];
        // Vertices brighten with height. At v = 1 the grey is raised to its minimum of 1, at v =
        // 0.25 it is 143, and at the centre of the lid 254.
        const float q = (1 - ring.v) * (1 - ring.v) * 255.0f;
        const uint32_t g = uint32_t(q > 1 ? q : 1.0f) & 0xFF;
        for (uint32_t i = 0; i < kEnvSkyRingVertices; ++i) {
            // Divided by 23, not 24, so the last vertex falls on the first one. The pair carries u
            // = 0 and u = 1, which lets the texture close without a seam running backwards through
            // it.
            const float a = kTwoPi * float(i) / 23.0f;
            EnvSkyVertex& v = vertices[r * kEnvSkyRingVertices + i];
            v.x = std::cos(a) * R * ring.f;
            v.y = std::sin(a) * R * ring.f;
            v.z = -R * ring.h;
            v.colour = g | g << 8 | g << 16 | 0xFF000000u;
            v.u = 1 - float(i) / 23.0f;
            v.v = ring.v;
        }
    }
    uint32_t at = 0;
    for (uint32_t r = 0; r + 1 < kEnvSkyRings; ++r) {
        const uint32_t b = kEnvSkyRingVertices * r;
        for (uint32_t i = 0; i < 23; ++i) {
            // With i at most 22 this never wraps: the last quad ends at the duplicate vertex 23,
            // not at vertex 0.
            const uint32_t j = (i + 1) % kEnvSkyRingVertices;
            // Two triangles per quad, where adding 24 moves to the same place on the next ring.
            // Ten gaps of 23 quads make the 1380 indices checked below.
            const uint16_t tri[6] = {uint16_t(b + i), uint16_t(b + 24 + j), uint16_t(b + j),
                                     uint16_t(b + i), uint16_t(b + 24 + i), uint16_t(b + 24 + j)};
            for (uint16_t x : tri) indices[at++] = x;
        }
    }
    ASSERT(at == kEnvSkyDomeIndices);
}

// Builds a square facing the dome's centre, placed opposite to the direction in which the light
// shines and at the dome radius. The light need not be of unit length, but it must not be zero.
void EnvSkyBuildSun(const Vec3& light, float domeRadius, float sunSize, EnvSkyVertex out[4]) {
    Vec3 s{-light.x, -light.y, -light.z};
    const float si = MathFastInvSqrtOf(s.x * s.x + s.y * s.y + s.z * s.z);
    s.x *= si, s.y *= si, s.z *= si;
    const Vec3 c{s.x * domeRadius, s.y * domeRadius, s.z * domeRadius};
    // A horizontal axis across the direction to the sun. The second axis is their cross product,
    // so the square stays level with the horizon.
    Vec3 a{s.y, -s.x, 0};
    const float h = a.x * a.x + a.y * a.y;
    // A sun straight overhead has no horizontal axis: any horizontal one will do.
    if (h > 0) {
        const float ai = MathFastInvSqrtOf(h);
        a.x *= ai, a.y *= ai;
    } else {
        a = Vec3{1, 0, 0};
    }
    Vec3 b{s.y * a.z - s.z * a.y, s.z * a.x - s.x * a.z, s.x * a.y - s.y * a.x};
    const float bi = MathFastInvSqrtOf(b.x * b.x + b.y * b.y + b.z * b.z);
    // This is half the edge, because the corners lie at plus and minus k: a sun size of 0.1 gives
    // 2500 and a square 5000 units wide.
    const float k = sunSize * kSunScale;
    a.x *= k, a.y *= k, a.z *= k;
    b.x *= bi * k, b.y *= bi * k, b.z *= bi * k;
    // The corner order matches the index list in BuildSunModel.
    const float sign[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float u = sign[i][0], v = sign[i][1];
        out[i].x = c.x + a.x * u + b.x * v;
        out[i].y = c.y + a.y * u + b.y * v;
        out[i].z = c.z + a.z * u + b.z * v;
        out[i].colour = 0xFFFFFFFFu;
        out[i].u = u > 0 ? 1.0f : 0.0f;
        out[i].v = v > 0 ? 1.0f : 0.0f;
    }
}

// Sorts by falling weight and keeps two entries, rescaled to a sum of 1: 0.5, 0.3 and 0.2 become
// 0.625 and 0.375. Lists of one or two keep their weights. The stable sort holds equal weights in
// their given order, so a tie alone does not swap the two skies.
void EnvBlendKeepStrongest(EnvBlendList* list) {
    if (list->count >= 2)
        std::stable_sort(list->data, list->data + list->count,
                         [](const EnvBlendEntry& a, const EnvBlendEntry& b) { return a.weight > b.weight; });
    if (list->count > 2) {
        ArrayTruncate(list, 2);
        const float sum = (*list)[0].weight + (*list)[1].weight;
        (*list)[0].weight /= sum;
        (*list)[1].weight /= sum;
    }
}

int64_t EnvSkyComboKey(uint32_t count, const EnvBlendEntry* entries) {
    // Area indices are below 65535, so index + 1 takes 16 bits. Folding
    // the indices into 8-bit steps of one word would give the default set's
    // all-ones index the whole key: every combination ending in it would
    // look the same and keep the first one's textures.
    int64_t key = count;
    // Order is part of the key: areas 3, 5 and areas 5, 3 differ, as the materials place the
    // strongest environment first. A single entry for area 4 gives 1 << 17 | 5, which is 131077.
    for (uint32_t i = 0; i < count; ++i) key = key << 17 | int64_t(entries[i].area + 1);
    return key;
}

void EnvSkyInit(EnvSky* sky) {
    // No key from EnvSkyComboKey is negative, so the first update always builds the materials.
    sky->comboKey = -2;
    sky->hasCloudTexture = true;
    sky->phase1 = 0;
    // A quarter turn ahead of the first phase, so the two scrolls start apart.
    sky->phase2 = kTwoPi / 4;
    HashInit(&sky->cache, offsetof(EnvSkyCacheEntry, link), 8);
}

// Returns a handle the cache or the sky owns; a caller that wants to keep it must duplicate it. A
// null name gives the placeholder.
Handle EnvSkyLoadTexture(EnvSky* sky, const char16_t* name) {
    if (!sky->placeholder) sky->placeholder = GrTexCreateSolid(0);
    if (!name) return sky->placeholder;
    if (EnvSkyCacheEntry* e = CacheOps::Find(sky, name)) return e->texture;
    uint32_t chars = 0;
    while (name[chars]) ++chars;
    // The entry and its name share one block, so a single MemFree releases both and the name lives
    // as long as the entry.
    auto* e = static_cast<EnvSkyCacheEntry*>(
        MemAlloc(uint32_t(sizeof(EnvSkyCacheEntry) + (chars + 1) * sizeof(char16_t)), 0, "EnvSky", __LINE__));
    new (e) EnvSkyCacheEntry{};
    auto* copy = reinterpret_cast<char16_t*>(e + 1);
    std::memcpy(copy, name, (chars + 1) * sizeof(char16_t));
    e->name = copy;
    // The fixed-function sky reads its images as 16-bit colour.
    ImgLevels* storage = nullptr;
    ImgFormat  format = IMG_FMT_NONE;
    ImgSize    size{0, 0};
    uint32_t   levels = 0;
    if (GrImageLoadFile(name, &storage, nullptr, &format, &size, &levels) && storage) {
        ImgLevels* converted = GrImageAllocBits(IMG_FMT_RGB565, size, levels, nullptr);
        GrImageBlt(converted, nullptr, IMG_FMT_RGB565, storage, nullptr, format, size, levels, 0);
        GrImageFreeBits(storage);
        // The texture adopts the converted image, which is why only the loaded one is freed here.
        e->texture = GrTextureCreate(converted, IMG_FMT_RGB565, size, levels, GR_TEXTURE_ADOPT);
    } else {
        if (storage) GrImageFreeBits(storage);
        // A failed load is cached as well, so the file is not tried again at each request. The
        // extra reference lets EnvSkyDestroy close every entry alike.
        e->texture = HandleDuplicate(sky->placeholder);
    }
    HashAdd(&sky->cache, e, StrHash(copy));
    return e->texture;
}

// Runs once, from the first EnvSkyUpdate. The environment pointer must be set before, since the
// textures of its areas are loaded here.
void EnvSkyBuild(EnvSky* sky, float radius, const EnvSet& blended, const Vec3& lightDirection) {
    ASSERT(radius != 0);
    sky->radius = radius;
    if (!sky->placeholder) sky->placeholder = GrTexCreateSolid(0);
    const uint32_t caps = GrDeviceIsCreated() ? GrDeviceGetActiveProp(nullptr, 19) : 0;
    // Both capability bits are needed. Without them there is no cloud dome, and the dome is drawn
    // with fixed-function stages.
    sky->shaderPath = (caps & 0x800000) && (caps & 0x8000);
    sky->dome = MakeDome(radius);
    if (sky->shaderPath) {
        sky->cloudDome = MakeDome(radius);
        // The order of the programs is the one ShaderMaterial computes its indexes for.
        for (uint32_t i = 0; i < 4; ++i) {
            const EnvSkyProgramData d = EnvSkyPixelProgram(i);
            sky->pixelPrograms[i] =
                GrMaterialProgramCreate(0, d.bytes, d.tokens, kEnvSkyConstantCount, EnvSkyConstantNames());
        }
        for (uint32_t i = 0; i < 2; ++i) {
            const EnvSkyProgramData d = EnvSkyVertexProgram(i);
            sky->vertexPrograms[i] =
                GrMaterialProgramCreate(1, d.bytes, d.tokens, kEnvSkyConstantCount, EnvSkyConstantNames());
        }
        sky->constBlendWeights = GrMatConstLookup("skyBlendWeights0");
        sky->constCloudScroll1 = GrMatConstLookup("skyCloudScroll1");
        sky->constCloudScroll2 = GrMatConstLookup("skyCloudScroll2");
        sky->constHazeScale = GrMatConstLookup("skyHazeScale");
    }
    BuildSunModel(sky, blended, lightDirection);
    const Environment* env = sky->environment;
    // Loads the first sky texture of the default area and of each area with a sky group ahead of
    // time, so that a later change of blend finds them in the cache.
    EnvSkyLoadTexture(sky, env->defaultArea.set.skyTexture1);
    for (uint32_t i = 0; i < env->areas.count; ++i) {
        const EnvSet& s = env->areas.data[i]->set;
        if (s.present & ENV_GROUP_SKY) EnvSkyLoadTexture(sky, s.skyTexture1);
    }
    sky->built = true;
}

void EnvSkyUpdate(EnvSky* sky, float dt, Environment* env, const EnvSet& s) {
    // Still the set of the previous update, against which the new one is compared. The caller must
    // replace it after this call, not before, or a changed sun goes unnoticed.
    const EnvSet& cur = env->currentSet;
    if (!sky->built) EnvSkyBuild(sky, sky->domeRadius, s, EnvLightGetDirection(&env->light));
    else if (s.sunSize != cur.sunSize || s.sunTexture != cur.sunTexture || s.sunAngle != cur.sunAngle)
        BuildSunModel(sky, s, EnvLightGetDirection(&env->light));

    EnvBlendList& list = sky->blend;
    ASSERT(list.count > 0);
    // Must come before the key and the materials, which accept at most two entries and expect the
    // strongest first.
    EnvBlendKeepStrongest(&list);

    const int64_t key = EnvSkyComboKey(list.count, list.data);
    // Materials depend on which environments blend, not on their weights, so a moving blend costs
    // no rebuild until the pair or its order changes.
    if (key != sky->comboKey) {
        RebuildMaterials(sky, env, list.count);
        sky->comboKey = key;
    }

    if (list.count == 2) {
        if (sky->shaderPath) {
            const float w[4] = {0, 0, 0, list[0].weight};
            GrDeviceSetConstant(nullptr, sky->constBlendWeights, w);
        } else {
            // The vertex colour carries the share of the second environment: a first weight of
            // 0.75 gives 255 - 191 = 64, stored in all four bytes as 0x40404040.
            const uint32_t b = 255 - uint32_t(std::floor(list[0].weight * 255.0f));
            const uint32_t colour = (b & 0xFF) * 0x01010101u;
            GrModelSetColor(sky->dome, &colour);
        }
    }

    // Phases are in radians and wrap when drawn. A scroll value of 1 advances 0.03125 per second,
    // which is one full pass of the texture in about 201 seconds.
    sky->phase1 += cur.cloudScroll1 * 0.03125f * dt;
    sky->phase2 += cur.cloudScroll2 * 0.03125f * dt;
}

// Appends the dome, then the clouds, then the sun. Nothing is added before the first EnvSkyUpdate
// has built the models.
void EnvSkyDraw(EnvSky* sky, const EnvSet& current, Array<Handle>* list) {
    if (!sky->built) return;
    if (sky->shaderPath) {
        const float h = current.hazeHeight;
        // A haze height of 0.5 gives a factor of 4. Zero takes a very large factor in place of a
        // division by zero.
        const float haze[4] = {h != 0 ? 1 / (h * h) : 1e8f, -current.hazeOffset, 0, 0};
        GrDeviceSetConstant(nullptr, sky->constHazeScale, haze);
        const float s1[4] = {Frac(sky->phase1 / kTwoPi), 0, 0, 0};
        GrDeviceSetConstant(nullptr, sky->constCloudScroll1, s1);
        if (sky->cloudDome) {
            const float s2[4] = {Frac(sky->phase2 / kTwoPi), 0, 0, 0};
            GrDeviceSetConstant(nullptr, sky->constCloudScroll2, s2);
        }
    } else {
        GrTransPush(3);
        GrTransIdentity(3);
        // Without programs the scroll becomes a shift of the dome's texture coordinates, and the
        // second phase is not used.
        GrTransTranslate(3, Vec3{Frac(sky->phase1 / kTwoPi), 0, 0});
        GrModelSetTexTransform(sky->dome, 0);
        GrTransPop(3, 1);
    }
    ArrayAdd(list, sky->dome);
    if (sky->cloudDome && sky->hasCloudTexture) {
        GrTransPush(2);
        GrTransIdentity(2);
        // Maps a size of 0 to a scale of 0.5. The cap of 0.95 limits the scale to 0.975, which
        // keeps the cloud dome inside the sky dome.
        GrTransScale(2, (std::min(current.cloudDomeSize, 0.95f) + 1) * 0.5f);
        GrModelSetTransform(sky->cloudDome, 0);
        GrTransPop(2, 1);
        ArrayAdd(list, sky->cloudDome);
    }
    if (sky->sun) ArrayAdd(list, sky->sun);
}

void EnvSkyDestroy(EnvSky* sky) {
    Close(&sky->dome);
    Close(&sky->cloudDome);
    for (Handle& p : sky->pixelPrograms) Close(&p);
    for (Handle& p : sky->vertexPrograms) Close(&p);
    Close(&sky->sun);
    while (void* e = HashFirst(&sky->cache)) {
        auto* entry = static_cast<EnvSkyCacheEntry*>(e);
        // Taken out of the table before it is freed, because the hash link lies inside the entry.
        HashRemove(&sky->cache, e);
        Close(&entry->texture);
        MemFree(entry);
    }
    HashDestroy(&sky->cache);
    // Entries that fell back to the placeholder hold references of their own, so this closes just
    // the sky's.
    Close(&sky->placeholder);
    ArrayDestroy(&sky->blend);
    sky->built = false;
}
