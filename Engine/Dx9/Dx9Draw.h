// Draw batch execution of the Direct3D 9 back end (opcode 21) and its
// helpers: the regrouping of draw items by vertex format, the oblique near
// plane for adapters without programmable clip planes, the shadowed upload of
// shader constants, light lists, and the depth and colour states of a pass.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Dx9/Dx9Device.h"
#include "Engine/Dx9/Dx9Shader.h"

// One collected draw item as the regrouping sees it: its vertex format word
// and its state group number (items arrive in batch order).
struct Dx9DrawItemKey {
    uint32_t fvf;
    uint32_t stateGroup;
};

// The order in which the items are drawn: inside a state group up to three
// chains, one per vertex format word, keep items of one format together in
// their order; a format that finds no chain of its own or free chain goes into
// a fourth chain. A group's chains are closed in order 0-3 when the group
// number changes and at the end.
std::vector<uint32_t> Dx9DrawRegroup(const std::vector<Dx9DrawItemKey>& items);

// 4 x 4 inverse by cofactors (row-major). A matrix whose determinant is at
// most 1e-8 in magnitude gives the zero matrix and false. The magnitude
// matters: mirrored views (reflections) have negative determinants.
bool Dx9DrawInvert(const float m[16], float out[16]);

// The projection replaced so that clip-space z is the signed distance to the
// world-space plane (a, b, c, d): the near-plane test then clips at it.
void Dx9DrawObliqueProjection(const float view[16], const float projection[16], const float plane[4],
                              float out[16]);

// Vertex shader constants by register word {first register | count << 16}:
// registers above 52 are written directly; registers 0-52 are compared with
// their shadow row by row and all rows of the word are written only when one
// differs; the shadow follows.
void Dx9DrawUploadVertexConstants(Dx9ShaderState* s, uint32_t regWord, const float* values);

// One pixel shader constant register with a shadow compare.
void Dx9DrawUploadPixelConstant(Dx9ShaderState* s, uint32_t reg, const float values[4]);

// The lights of one draw item: the light mask walked from its highest set bit
// down; kind 0 joins the directional list (unless it holds 8 or the material
// wants none), kind 1 the point list (unless it holds 8). Vector B of every
// slot in the mask, also of slots left out, adds to the ambient sum. Items of
// an unlit program or with per-vertex colour get no lights.
struct Dx9DrawLights {
    uint32_t dir[8], pt[8];
    uint32_t dirCount = 0, ptCount = 0;
    float    ambient[3] = {};
};
void Dx9DrawCollectLights(const Dx9LightSlot slots[32], uint32_t mask, bool lit, uint32_t fvf,
                          bool noDirectional, Dx9DrawLights* out);

// The depth and colour states of one draw of one pass.
struct Dx9DrawPassInput {
    uint32_t pass;
    uint32_t passFlags;
    uint32_t programFlags;
    uint32_t drawFlags;
    uint32_t drawColor;          // ARGB
    bool     fogOn;              // fog enabled on the device
    bool     noDepth;            // rendering into a texture without depth
    bool     multisampling;
};
struct Dx9DrawStates {
    uint32_t colorWrite;
    bool     setTextureFactor;
    uint32_t textureFactor;
    uint32_t fogEnable;
    bool     setMultisample;
    uint32_t multisample;
    uint32_t zFunc;
    uint32_t zWrite;
    uint32_t zEnable;
    float    depthBias;
};
Dx9DrawStates Dx9DrawPassStates(const Dx9DrawPassInput& in);

// The cached states of the device's draw side: each is sent only when it
// differs from the value last sent. Reset after every device reset.
struct Dx9DrawStateCache {
    uint32_t colorWrite, textureFactor, fogEnable, multisample, zFunc, zWrite, zEnable, depthBias;
};
void Dx9DrawStateCacheReset(Dx9DrawStateCache* c);
void Dx9DrawApplyStates(GfxDevice* d, Dx9DrawStateCache* c, const Dx9DrawStates& s);

// The time constant: 100-ns file time modulo 8 hours, in seconds.
float Dx9DrawTimeSeconds(uint64_t fileTime);

// The named constants of one draw item, each through the shadowed upload and
// only where the bound shader has a register for it (regs: the binding's
// register table, 0xFFFFFFFF for none). A lit item gets its ambient sum and
// its lights (directional: the slot's words and vector A; point: the words
// with range / 32 and vector A with the range); a lit item without
// directional lights gets zeros for the first one. Every item gets its
// colour (red, green, blue, alpha bytes / 255) and the device's fog colour,
// haze and fog values.
void Dx9DrawUploadItemConstants(Dx9ShaderState* s, const uint32_t regs[Dx9ConstantCount], const Dx9Device* d,
                                const Dx9DrawLights& lights, bool lit, uint32_t drawColor);

// ------------------------------------------------------------ batch execution

// The draw side's cached state of one device: what was last sent, so that
// every state, constant, texture and buffer bind can be skipped when it is
// already in place. Made at the first batch; back to its defaults after
// every device reset.
struct Dx9DrawCache {
    bool               ambientSent = false;
    uint32_t           ambient = 0;
    Dx9DrawStateCache  states{};
    const void*        material = nullptr;  // texture record of the last bound textures
    uint32_t           viewId = 0xFFFFFFFF;
    uint32_t           clipViewId = 0xFFFFFFFF;  // view the programmable clip planes were last applied for
    float              view[16], projection[16], viewProj[16], eye[4];
    float              viewT[16], projectionT[16], viewProjT[16];   // transposed, as uploaded
    // World matrices of this batch by their source and view, with their
    // products with the view (bit 0 world-view, bit 1 world-view-projection
    // made), kept transposed as they are uploaded.
    // The tags apart from the matrices: a look-up then reads one small hot
    // table, and each matrix is one cache line. The batch and the view are
    // one word (batch << 32 | view), so that a look-up compares two words.
    struct WorldTag {
        uint64_t     batchView = 0xFFFFFFFFull;
        const float* source = nullptr;
        uint32_t     products = 0;
    };
    struct alignas(64) World {
        float        worldT[16], wvT[16], wvpT[16];
    };
    uint32_t           batch = 0;
    WorldTag           worldTags[128];
    World              worlds[128];
    std::vector<uint64_t> missingLogged;     // (model << 32 | constant id) already reported
};
// The cache of a device (made on first use) and its reset to the defaults.
Dx9DrawCache* Dx9DrawCacheOf(Dx9Device* device);
void          Dx9DrawDeviceReset(Dx9Device* device);
void          Dx9DrawDeviceDestroy(Dx9Device* device);

// The counters a batch adds to (for tests and the performance display).
struct Dx9DrawCounters {
    uint32_t draws = 0, textureSwitchesPass0 = 0, textureSwitches = 0, items = 0;
};
const Dx9DrawCounters& Dx9DrawLastBatch();

// The pixel shader constants of a pass by id: ids above 53 from the draw's
// material constants, then the device's global constants (`globals`, as the
// engine gave them for the pass), else zero (with a diagnostic once per
// model and constant); 6 the ambient sum, 7 and 15 the first directional
// light's colour and direction, 48 the model colour, 50 the fog colour. Each
// through the shadowed upload. True when a constant had no value.
bool Dx9DrawUploadPixelBindings(Dx9Device* d, const std::vector<Dx9ConstantBinding>& bindings,
                                const Dx9MaterialConstant* consts, uint32_t constCount, const float* globals,
                                uint32_t globalCount, uint32_t modelId, const Dx9DrawLights& lights,
                                uint32_t drawColor);
