// The Direct3D 9 back end's state and shader front: a redundancy-filtering
// state manager fed with packed state blocks, the back end's program objects
// of material programs (precompiled "DX9S" programs or texture-stage
// programs), the per-draw vertex shader binding with its named constants,
// and the shader cache that owns every shader object of a device.
//
// A draw module uses it so, per item and pass:
//   Dx9ShaderApplyProgramPass(s, program, pass, &out)  -> states, pixel shader
//   Dx9ShaderBindVertexShader(s, program, drawFlags, pass, fvf, dirLights,
//                             ptLights, matConsts, matCount, registers)
//   then uploads the named constants the register table names (54 words,
//   first register | count << 16, or 0xFFFFFFFF when the shader reads none).
#pragma once

#include <cstdint>
#include <vector>

class GfxDevice;
class GfxShader;
struct DdiCallbackTable;
struct Dx9ShaderCache;
struct Dx9ShaderState;

// ------------------------------------------------------------ named constants

enum Dx9ConstantId : uint32_t {
    grProjection = 0,
    grView = 1,
    grViewProj = 2,
    grWorld = 3,
    grWorldView = 4,
    grWorldViewProj = 5,
    grLightAmbient = 6,
    grLightDirDiffuse0 = 7,    // .. 14
    grLightDirDir0 = 15,       // .. 22
    grLightPtDiffuse0 = 23,    // .. 30
    grLightPtPos0 = 31,        // .. 38
    grTexTrans0 = 39,          // .. 46
    grCameraPosition = 47,
    grModelColor = 48,
    grTime = 49,
    grHazeColor = 50,
    grHazeHeight = 51,
    grHazeParams = 52,
    grBones = 53,
    Dx9ConstantCount = 54,   // also "none"
};

// The name of a named constant (null for an id of 54 or more).
const char* Dx9ConstantName(uint32_t id);
// The id of a name: only names beginning with "gr" are looked up; 54 when
// the name is not one of the table's.
uint32_t Dx9ConstantFind(const char* name);

// {constant id, first register | register count << 16}
struct Dx9ConstantBinding {
    uint32_t id;
    uint32_t word;
    bool operator==(const Dx9ConstantBinding&) const = default;
};
static_assert(sizeof(Dx9ConstantBinding) == 8);

// ---------------------------------------------------------------- the keys

// Lighting word of a generated vertex shader.
namespace Dx9LightWord {
constexpr uint32_t DirMask = 7, PtShift = 3, PtMask = 7u << 3, HazeShift = 6, HazeMask = 3u << 6;
constexpr uint32_t Diffuse = 0x100, Secondary = 0x200, Facing = 0x400, Wrapped = 0x800, Halve = 0x1000;
// Lights a shader can take of each kind (the word's 3-bit fields).
constexpr uint32_t MaxLights = 7;
}  // namespace Dx9LightWord

struct Dx9VertexShaderKey {
    uint32_t lighting;
    uint32_t fvf;
    int32_t  binary;      // -1: generated
    uint32_t wordCount;   // 0-7
    uint32_t words[7];
};

// --------------------------------------------------------- what a device has

// What the shader front needs of its device: filled by the device code at
// creation and after every change of the properties it mirrors.
struct Dx9ShaderEnv {
    GfxDevice*              d3d = nullptr;
    uint32_t                deviceId = 0;
    const DdiCallbackTable* callbacks = nullptr;
    uint32_t textureStages = 8;        // the device's simultaneous texture stages
    uint32_t compatFlags = 0;          // Dx9CompatFlags
    uint32_t anisotropy = 0;           // 16, 8, 4, or 0 when not supported
    uint32_t shaderQuality = 3;        // property 9
    uint32_t highQualityFilter = 0;    // property 12
    bool     trilinear = true;
    uint32_t pixelShaderVersion = 0xFFFF0104;
    uint32_t vertexShaderVersion = 0xFFFE0101;
    uint32_t boneBudget = 0;           // 4x3 matrices above register 53
    bool     fogOn = false;
    bool     hazeOn = false;
    uint32_t fogColor = 0;             // the device's own fog colour
    // Sets the vertex declaration of a vertex format (the device code's);
    // null: the format word is set with SetFVF.
    void (*setDeclaration)(void* context, uint32_t fvf) = nullptr;
    void* declarationContext = nullptr;
};

// ------------------------------------------------------------ program objects

// What applying a pass reports to the draw code.
struct Dx9PassOutputs {
    uint32_t last = 0;                 // set by Dx9ShaderApplyProgramPass
    uint32_t samplerCount = 0;
    const int32_t* samplerTextures = nullptr;   // material texture index per sampler
    uint32_t stageCount = 0;
    const uint32_t* texCoordWords = nullptr;
    const int32_t* stageIds = nullptr;          // DX9S: per-stage ids; stage programs: transform refs
    uint32_t passFlags = 0;
    const std::vector<Dx9ConstantBinding>* pixelBindings = nullptr;
};

struct Dx9VertexShaderQuery {
    int32_t binary = -1;
    uint32_t lightingBits = 0;
    uint32_t wordCount = 0;
    const uint32_t* words = nullptr;
};

// The vertex shader binding a program pass last made (Dx9ShaderBindVertexShader's):
// the shader of a cache key with its register table ready and its material
// constant bindings, valid while the cache's generation is the one it was
// made under (the cache changes its generation whenever it drops an entry).
struct Dx9VsBindMemo {
    uint64_t generation = 0;           // 0: empty
    Dx9VertexShaderKey key{};          // as the cache keys it
    GfxShader* vs = nullptr;
    uint32_t registers[Dx9ConstantCount];
    std::vector<Dx9ConstantBinding> material;   // the bindings of material constants, in list order
};

class Dx9ProgramObject {
public:
    Dx9ProgramObject(Dx9ShaderState* state, uint32_t programId);
    virtual ~Dx9ProgramObject();                                            // 0
    virtual uint32_t ApplyPass(uint32_t pass, Dx9PassOutputs* out) = 0;      // 1
    virtual uint32_t PassCount() const = 0;                                  // 2
    virtual void VertexShaderQuery(uint32_t pass, Dx9VertexShaderQuery* q) const = 0;  // 3
    virtual bool Usable() const = 0;                                         // 4
    uint32_t ProgramId() const { return m_id; }
    // By pass; grown on first use.
    std::vector<Dx9VsBindMemo> vsBindMemo;

protected:
    Dx9ShaderState* m_state;
    uint32_t m_id;
};

// ------------------------------------------------------------ device state

struct Dx9ShaderState {
    Dx9ShaderEnv env;
    uint32_t renderMask[2] = {};
    uint32_t renderLast[64] = {};
    uint32_t samplerMask[7] = {};
    uint32_t samplerLast[7][32] = {};
    uint32_t stageMask[7] = {};
    uint32_t stageLast[7][32] = {};
    GfxShader* currentVs = nullptr;
    uint32_t currentFvf = 0xFFFFFFFF;
    GfxShader* currentPs = nullptr;
    float vsShadow[53][4] = {};
    float psShadow[8][4] = {};
    std::vector<Dx9ProgramObject*> programs;   // by material program id
    Dx9ShaderCache* cache = nullptr;
    uint32_t boundStages = 0;
    int32_t boundTexture[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The fog colour last set on the device outside the manager; forgotten by
    // every state reset, since a reset device is back at its own default.
    bool fogColorSent = false;
    uint32_t lastFogColor = 0;
    bool lightCapLogged = false;
    // The block last applied to each unit (render, samplers 0-6, stages
    // 0-6), so that a repeated block costs one compare; emptied whenever the
    // unit's states change by other means.
    struct LastBlock {
        uint32_t length = 0;
        // The kept block (Dx9KeptBlock::id) whose application left these
        // words, 0 when other means did.
        uint64_t id = 0;
        // `own`, or the `after` words of kept block `id` (a program going
        // away takes them back to `own`).
        const uint32_t* words = own;
        uint32_t own[66];
        LastBlock() = default;
        LastBlock(const LastBlock&) = delete;
        LastBlock& operator=(const LastBlock&) = delete;
    };
    LastBlock lastRender, lastSampler[7], lastStage[7];
    uint64_t keptIds = 0;                     // the last id given to a kept block
    std::vector<uint32_t>* recording = nullptr;   // takes the (state, value) of every block send
    // Bumped by every change the manager makes to the device's states; a
    // pass applied again with nothing changed since only gives its outputs.
    uint64_t epoch = 1;
    struct PassMemo {
        uint32_t program = 0xFFFFFFFF, pass = 0;
        uint64_t epoch = 0;
        bool fogOn = false;
        uint32_t fogColor = 0;
        Dx9PassOutputs out;
    } memo;
};

// Makes and frees a device's state (no device calls).
Dx9ShaderState* Dx9ShaderCreate(const Dx9ShaderEnv& env);
void            Dx9ShaderDestroy(Dx9ShaderState* s);

// Packed state blocks (see the layout in Dx9Shader.cpp).
void Dx9ShaderApplyRenderBlock(Dx9ShaderState* s, uint32_t length, const uint32_t* words);
void Dx9ShaderApplySamplerBlock(Dx9ShaderState* s, uint32_t sampler, uint32_t length, const uint32_t* words);
void Dx9ShaderApplyStageBlock(Dx9ShaderState* s, uint32_t stage, uint32_t length, const uint32_t* words);
void Dx9ShaderSetRenderState(Dx9ShaderState* s, uint32_t state, uint32_t value);

// A state block a program pass keeps and applies again and again. The
// unit's states after it are named by its id (never given twice in a
// state), so that going from one kept block to another replays the device
// calls that same step made the first time, without comparing the blocks.
struct Dx9KeptBlock {
    uint32_t kind = 0;              // 0 render, 1 sampler, 2 texture stage
    uint32_t unit = 0;
    int32_t cullAfter = -1;         // render: CULLMODE set after the block, as Dx9ShaderSetRenderState does
    uint64_t id = 0;
    // The unit's states in the manager.
    uint32_t* mask = nullptr;
    uint32_t* last = nullptr;
    Dx9ShaderState::LastBlock* lastBlock = nullptr;
    uint32_t maskWords = 1;
    uint32_t afterLength = 0;
    std::vector<uint32_t> words;    // the block
    std::vector<uint32_t> after;    // the unit's block once it is applied (with the cull)
    // Steps met from other kept blocks, by the id the unit held before.
    struct Step {
        uint32_t bumps = 0;         // 1: the step changed the manager's epoch
        std::vector<uint32_t> sends;   // {state, value} in the order sent
    };
    uint64_t stepFrom[4] = {};
    Step steps[4];
    uint32_t nextStep = 0;
};
void Dx9ShaderKeepBlock(Dx9ShaderState* s, Dx9KeptBlock* b, uint32_t kind, uint32_t unit, uint32_t length,
                        const uint32_t* words, int32_t cullAfter = -1);
// What Dx9ShaderApply{Render,Sampler,Stage}Block does with each block, in
// their order (then Dx9ShaderSetRenderState with the cull mode, for a render
// block with one).
void Dx9ShaderApplyKept(Dx9ShaderState* s, Dx9KeptBlock* blocks, uint32_t count);
// One texture-stage state through the manager: sent when it differs from
// what the stage holds; the stage's next block puts it back to its default
// unless the block sets it.
void Dx9ShaderSetStageState(Dx9ShaderState* s, uint32_t stage, uint32_t state, uint32_t value);
// The manager's default of a state (fatal for one it does not manage).
uint32_t Dx9ShaderRenderDefault(uint32_t state);
uint32_t Dx9ShaderSamplerDefault(uint32_t state);
uint32_t Dx9ShaderStageDefault(uint32_t stage, uint32_t state);
bool     Dx9ShaderRenderManaged(uint32_t state);
bool     Dx9ShaderSamplerManaged(uint32_t state);

// After the device is created or reset.
void Dx9ShaderResetStates(Dx9ShaderState* s);
// Before a reset and on destruction.
void Dx9ShaderReleaseObjects(Dx9ShaderState* s);
void Dx9ShaderResetToPlain(Dx9ShaderState* s);
void Dx9ShaderUnbindTextures(Dx9ShaderState* s);

Dx9ProgramObject* Dx9ShaderGetProgram(Dx9ShaderState* s, uint32_t programId);
// Null when the program has no passes.
const Dx9PassOutputs* Dx9ShaderApplyProgramPass(Dx9ShaderState* s, uint32_t programId, uint32_t pass,
                                                Dx9PassOutputs* out);
uint32_t Dx9ShaderPrepareProgram(Dx9ShaderState* s, uint32_t programId);
void     Dx9ShaderDeleteProgram(Dx9ShaderState* s, uint32_t programId);

// One material constant of a draw: {index in the material constant registry, value}.
struct Dx9MaterialConstant {
    uint32_t index;
    float value[4];
};
// False when no vertex shader could be made for the item (the draw skips
// it); `registers` gets 54 words.
bool Dx9ShaderBindVertexShader(Dx9ShaderState* s, uint32_t programId, uint32_t drawFlags, uint32_t pass,
                               uint32_t fvf, uint32_t dirLights, uint32_t ptLights,
                               const Dx9MaterialConstant* matConsts, uint32_t matCount, uint32_t* registers);
// The lighting word of a draw (without the program's bits); light counts
// above 7 are held at 7.
uint32_t Dx9ShaderLightWord(Dx9ShaderState* s, uint32_t lightingBits, uint32_t drawFlags, uint32_t dirLights,
                            uint32_t ptLights);

// Sets FOGCOLOR on the device when fog is on and the colour differs from the
// one last sent.
void Dx9ShaderSendFogColorNow(Dx9ShaderState* s, uint32_t colour);
inline void Dx9ShaderSendFogColor(Dx9ShaderState* s, uint32_t colour) {
    if (!s->env.fogOn) return;
    if (s->fogColorSent && s->lastFogColor == colour) return;
    Dx9ShaderSendFogColorNow(s, colour);
}

// Bits set in a mask.
inline uint32_t Dx9Bits(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// A failing device call the back end cannot survive: DX9_CHECK.
#include "Engine/Dx9/Dx9Bind.h"

// A managed A8R8G8B8 texture 128 texels wide and 16 x lineCount rounded up
// to a power of two high, with the lines drawn in white (the text's coverage
// as alpha), one every 16 pixels from the top; null when it cannot be made.
class GfxTexture;
GfxTexture* Dx9ShaderMakeTextTexture(Dx9ShaderState* s, uint32_t lineCount, const char16_t* const* lines);
