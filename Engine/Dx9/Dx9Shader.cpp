// State manager, program object table, vertex shader binding and the named
// constants of the Direct3D 9 back end.
//
// State blocks: a render-state block is {mask of states 0-31, mask of states
// 32-63, one value per set bit, low mask first, ascending}; a sampler or
// texture-stage block is {mask of states 0-31, values}.
#include "Engine/Dx9/Dx9Shader.h"

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx9/Dx9ShaderBinary.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Dx9ShaderStage.h"
#include "Platform/Gfx/GfxCore.h"

namespace {

// Keeps tables of the render, sampler and texture-stage states on the device, so that blocks
// already in force cost no device call. Whole blocks go through ApplyBlock, and blocks prepared by
// Dx9ShaderKeepBlock can replay recorded sends. A program id leads to an object in a slot table;
// its ApplyPass sets up a pass, and Dx9ShaderBindVertexShader then takes the vertex shader from
// the cache and fills the material registers. Changes of tracked states raise the epoch, and the
// pass memo holds only while it stands still. Dx9ShaderResetStates must run before drawing, since
// it brings tables and device together and makes the cache.
constexpr const char* kSrc = "Dx9Shader";

// Indexed by constant id, so the order must follow the numbering of the ids. Ids from
// Dx9ConstantCount upwards are material constants and have no name here.
const char* const kNames[Dx9ConstantCount] = {
    "grProjection", "grView", "grViewProj", "grWorld", "grWorldView", "grWorldViewProj", "grLightAmbient",
    "grLightDirDiffuse0", "grLightDirDiffuse1", "grLightDirDiffuse2", "grLightDirDiffuse3", "grLightDirDiffuse4",
    "grLightDirDiffuse5", "grLightDirDiffuse6", "grLightDirDiffuse7", "grLightDirDir0", "grLightDirDir1",
    "grLightDirDir2", "grLightDirDir3", "grLightDirDir4", "grLightDirDir5", "grLightDirDir6", "grLightDirDir7",
    "grLightPtDiffuse0", "grLightPtDiffuse1", "grLightPtDiffuse2", "grLightPtDiffuse3", "grLightPtDiffuse4",
    "grLightPtDiffuse5", "grLightPtDiffuse6", "grLightPtDiffuse7", "grLightPtPos0", "grLightPtPos1",
    "grLightPtPos2", "grLightPtPos3", "grLightPtPos4", "grLightPtPos5", "grLightPtPos6", "grLightPtPos7",
    "grTexTrans0", "grTexTrans1", "grTexTrans2", "grTexTrans3", "grTexTrans4", "grTexTrans5", "grTexTrans6",
    "grTexTrans7", "grCameraPosition", "grModelColor", "grTime", "grHazeColor", "grHazeHeight", "grHazeParams",
    "grBones",
};

// The ids in byte order of their names, for the binary search.
struct SortedNames {
    uint32_t ids[Dx9ConstantCount];
    SortedNames() {
        // An insertion sort that moves only ids; kNames stays as it is. The last name, grBones,
        // has the smallest third letter and ends up at position 0.
        for (uint32_t i = 0; i < Dx9ConstantCount; ++i) ids[i] = i;
        for (uint32_t i = 1; i < Dx9ConstantCount; ++i)
            for (uint32_t j = i; j > 0 && strcmp(kNames[ids[j - 1]], kNames[ids[j]]) > 0; --j) {
                const uint32_t t = ids[j];
                ids[j] = ids[j - 1];
                ids[j - 1] = t;
            }
    }
};
const SortedNames& Sorted() {
    // Built on the first look-up and kept; the language runs this initialisation once even when
    // several threads arrive together.
    static const SortedNames s;
    return s;
}

// Direct3D 9 values the defaults use.
enum : uint32_t {
    kBlendZero = 1, kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kFillSolid = 3, kStencilKeep = 1,
    kWrap = 1,
};

// -1 marks a state the manager does not keep. A case added here for a state below 64 is picked up
// by the managed masks and by Dx9ShaderResetStates, so the three cannot drift apart.
constexpr int32_t RenderDefault(uint32_t state) {
    switch (state) {
    case D3DRS_FILLMODE: return kFillSolid;
    case D3DRS_ALPHATESTENABLE: return 0;
    case D3DRS_SRCBLEND: return kBlendOne;
    case D3DRS_DESTBLEND: return kBlendZero;
    case D3DRS_CULLMODE: return D3DCULL_CCW;
    case D3DRS_ALPHAREF: return 0;
    case D3DRS_ALPHAFUNC: return D3DCMP_ALWAYS;
    case D3DRS_ALPHABLENDENABLE: return 0;
    case D3DRS_FOGCOLOR: return 0;
    case D3DRS_STENCILPASS: return kStencilKeep;
    case D3DRS_STENCILFUNC: return D3DCMP_ALWAYS;
    default: return -1;
    }
}
// States here must stay below 32, because a sampler block has a single mask word.
constexpr int32_t SamplerDefault(uint32_t state) {
    switch (state) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV: return kWrap;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER: return D3DTEXF_POINT;
    case D3DSAMP_MIPFILTER: return D3DTEXF_NONE;
    case D3DSAMP_MIPMAPLODBIAS: return 0;
    case D3DSAMP_MAXANISOTROPY: return 1;
    default: return -1;
    }
}
// The only defaults that depend on the unit: above stage 0 the operations are off, and each stage
// reads the coordinate set of its own number, so stage 3 has index 3.
constexpr int64_t StageDefault(uint32_t stage, uint32_t state) {
    switch (state) {
    case D3DTSS_COLOROP: return stage ? D3DTOP_DISABLE : D3DTOP_MODULATE;
    case D3DTSS_COLORARG1: return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2: return D3DTA_CURRENT;
    case D3DTSS_ALPHAOP: return stage ? D3DTOP_DISABLE : D3DTOP_SELECTARG1;
    case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
    case D3DTSS_ALPHAARG2: return D3DTA_CURRENT;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11: return 0;
    case D3DTSS_TEXCOORDINDEX: return stage;
    case D3DTSS_TEXTURETRANSFORMFLAGS: return D3DTTFF_DISABLE;
    default: return -1;
    }
}

[[noreturn]] void NoDefault(uint32_t index) { EdFatal(kSrc, 120, "index %u", index); }

// The states of one unit of a kind (0 render, 1 sampler, 2 stage; the
// kind is a template argument, so that each kind's block is applied by code
// of its own, with its default, send call and mask words known).
struct Kind {
    // The pointers lead into the Dx9ShaderState, so a Kind is only a view of one unit. A set mask
    // bit means that last[state] is what the device holds; a clear bit means that the device holds
    // the default and last[state] may be stale.
    uint32_t* mask;
    uint32_t* last;
    uint32_t unit;
    Dx9ShaderState::LastBlock* lastBlock;
};
// Mask words of a kind: render states in two.
template <int K>
constexpr uint32_t kMaskWords = K == 0 ? 2 : 1;

template <int K>
uint32_t DefaultOf(const Kind& k, uint32_t state) {
    int64_t d = K == 0 ? RenderDefault(state) : K == 1 ? SamplerDefault(state) : StageDefault(k.unit, state);
    if (d < 0) NoDefault(state);
    return uint32_t(d);
}

template <int K>
inline void Send(Dx9ShaderState* s, const Kind& k, uint32_t state, uint32_t value) {
    // Only sends and records. Mask, last value and epoch are left to the caller, which must bring
    // them up to date.
    GfxDevice* d = s->env.d3d;
    HRESULT r;
    if constexpr (K == 0)
        r = d->SetRenderState(D3DRENDERSTATETYPE(state), value);
    else if constexpr (K == 1)
        r = d->SetSamplerState(k.unit, D3DSAMPLERSTATETYPE(state), value);
    else
        r = d->SetTextureStageState(k.unit, D3DTEXTURESTAGESTATETYPE(state), value);
    if (GfxFailed(r)) Dx9FailResult(r, kSrc, 145);
    // Recorded as state, value pairs, the layout that Dx9ShaderApplyKept reads back two words at a
    // time.
    if (s->recording) s->recording->insert(s->recording->end(), {state, value});
}

// The unit's states changed by other means than a whole block.
inline void Forget(Dx9ShaderState::LastBlock& lb) {
    // Length 0 equals no real block, which has at least one mask word, so the next ApplyBlock
    // walks the masks. Id 0 stands for no kept block and rules out a replay. The pointer goes back
    // to the unit's own buffer, so nothing refers to a kept block's words any more.
    lb.length = 0;
    lb.id = 0;
    lb.words = lb.own;
}

// The states a kind manages, one bit each (render states in two words):
// a state entering a block's mask is checked against these, and the
// Dx9Shader*Managed queries answer from them.
struct ManagedMasks {
    uint32_t render[2] = {}, sampler = 0, stage = 0;
    constexpr ManagedMasks() {
        // Render states span two words: D3DRS_FOGCOLOR is 34 and lands in word 34 / 32 = 1 as bit
        // 34 % 32 = 2.
        for (uint32_t st = 0; st < 64; ++st)
            if (RenderDefault(st) >= 0) render[st / 32] |= 1u << (st % 32);
        for (uint32_t st = 0; st < 32; ++st) {
            if (SamplerDefault(st) >= 0) sampler |= 1u << st;
            // Stage 0 can answer for all stages, because the stage number changes the default's
            // value but not whether there is one.
            if (StageDefault(0, st) >= 0) stage |= 1u << st;
        }
    }
};
constexpr ManagedMasks kManaged;
template <int K>
inline uint32_t ManagedWord(uint32_t w) {
    return K == 0 ? kManaged.render[w] : K == 1 ? kManaged.sampler : kManaged.stage;
}

template <int K>
void ApplyBlock(Dx9ShaderState* s, const Kind& k, uint32_t length, const uint32_t* words) {
    // There are three ways through. Words equal to the last block send nothing; equal masks send
    // only the values that differ; other masks are walked bit by bit, with leaving states sent
    // back to their defaults, entering ones sent, and staying ones sent when their value changed.
    constexpr uint32_t kWords = kMaskWords<K>;
    ASSERT_AT(length >= kWords, kSrc, 149);
    Dx9ShaderState::LastBlock& lb = *k.lastBlock;
    if (lb.length == length) {
        uint32_t i = 0;
        while (i < length && lb.words[i] == words[i]) ++i;
        // The epoch is not raised here, so a pass memo stays good.
        if (i == length) return;
        // i is the first word that differs. In a render block {m0, m1, a, b, c} a first difference
        // at 3 lies past both mask words, so the two blocks name the same states; at 0 or 1 the
        // masks differ and the full walk is needed.
        if (i >= kWords) {
            // The masks of the block last applied, which the unit still
            // holds (every other change of its states forgets that block):
            // each state keeps its place, and only the values that differ
            // from that block's are sent.
            ++s->epoch;
            // The remembered words may belong to a kept block, which must not change, so they are
            // copied before single values are patched below.
            if (lb.words != lb.own) {
                memcpy(lb.own, lb.words, size_t(length) * 4);
                lb.words = lb.own;
            }
            uint32_t at = kWords;
            for (uint32_t w = 0; w < kWords; ++w)
                for (uint32_t set = words[w]; set; set &= set - 1, ++at) {
                    const uint32_t v = words[at];
                    if (v == lb.words[at]) continue;
                    const uint32_t state = w * 32 + uint32_t(__builtin_ctz(set));
                    Send<K>(s, k, state, v);
                    k.last[state] = v;
                    lb.own[at] = v;
                }
            // The unit no longer holds what a kept block left, so steps recorded from that block
            // must not be replayed.
            lb.id = 0;
            return;
        }
    }
    // A block carries exactly one value per set bit: render masks 0x180000 and 0 have two bits, so
    // the length must be 2 + 2 = 4.
    uint32_t bits = 0;
    for (uint32_t w = 0; w < kWords; ++w) bits += Dx9Bits(words[w]);   // no call: generic x86-64 has no popcount instruction
    ASSERT_AT(length == bits + kWords, kSrc, 152);
    const uint32_t* value = words + kWords;
    ++s->epoch;
    for (uint32_t w = 0; w < kWords; ++w) {
        const uint32_t now = k.mask[w], next = words[w];
        // With now = 0110 and next = 0011 in binary, bit 2 leaves and gets its default, bit 0
        // enters and bit 1 stays. set &= set - 1 removes the lowest bit, which gives ascending
        // order.
        for (uint32_t gone = now & ~next; gone; gone &= gone - 1) {
            const uint32_t state = w * 32 + uint32_t(__builtin_ctz(gone));
            Send<K>(s, k, state, DefaultOf<K>(k, state));
        }
        for (uint32_t set = next; set; set &= set - 1) {
            const uint32_t bit = uint32_t(__builtin_ctz(set)), state = w * 32 + bit;
            // The value is taken for each set bit, sent or not, or the later states would get
            // their neighbours' values.
            const uint32_t v = *value++;
            if (!(now & (1u << bit))) {
                // A state enters the mask: it must be one the manager keeps.
                if (!(ManagedWord<K>(w) & (1u << bit))) NoDefault(state);
                Send<K>(s, k, state, v);
            } else if (k.last[state] != v) {
                Send<K>(s, k, state, v);
            }
            k.last[state] = v;
        }
        k.mask[w] = next;
    }
    ASSERT_AT(value == words + length, kSrc, 168);
    lb.length = length;   // at most 2 + 64 words, by the length check
    lb.id = 0;
    // Copied because the caller's words need not outlive the call; Dx9ShaderResetToPlain passes
    // arrays from its stack.
    memcpy(lb.own, words, size_t(length) * 4);
    lb.words = lb.own;
}

// Does not check the unit; Dx9ShaderKeepBlock asserts it before calling.
Kind KindOf(Dx9ShaderState* s, uint32_t kind, uint32_t unit) {
    if (kind == 0) return Kind{s->renderMask, s->renderLast, 0, &s->lastRender};
    if (kind == 1) return Kind{&s->samplerMask[unit], s->samplerLast[unit], unit, &s->lastSampler[unit]};
    return Kind{&s->stageMask[unit], s->stageLast[unit], unit, &s->lastStage[unit]};
}

// One render state through the manager's tables: sent when it differs from
// what the device holds. What the render block last applied becomes is the
// caller's to say.
void SetManagedRender(Dx9ShaderState* s, const Kind& k, uint32_t state, uint32_t value) {
    const uint32_t def = Dx9ShaderRenderDefault(state);
    const uint32_t w = state / 32, bit = 1u << (state % 32);
    // A clear bit means the default is on the device, so setting the cull mode to D3DCULL_CCW when
    // its bit is clear sends nothing.
    const uint32_t current = (s->renderMask[w] & bit) ? s->renderLast[state] : def;
    if (current != value) {
        Send<0>(s, k, state, value);
        ++s->epoch;
    }
    s->renderLast[state] = value;
    // A state at its default leaves the mask, so a following block that does not name it has
    // nothing to send back.
    if (value == def)
        s->renderMask[w] &= ~bit;
    else
        s->renderMask[w] |= bit;
}

// A kept block the long way: the block through ApplyBlock, then the cull
// mode as Dx9ShaderSetRenderState sets it; the unit then holds b->after.
template <int K>
void ApplyKeptFully(Dx9ShaderState* s, const Kind& k, const Dx9KeptBlock& b) {
    ApplyBlock<K>(s, k, uint32_t(b.words.size()), b.words.data());
    if constexpr (K == 0) {
        if (b.cullAfter >= 0) SetManagedRender(s, k, D3DRS_CULLMODE, uint32_t(b.cullAfter));
    }
    Dx9ShaderState::LastBlock& lb = *k.lastBlock;
    // ApplyBlock left the unit describing b.words, which lack the cull mode set after it. Pointing
    // to b.after makes later comparisons run against what the device holds. The unit now refers to
    // memory of the kept block, so that block must outlive the reference; ~Dx9ProgramObject cuts
    // such references.
    lb.length = uint32_t(b.after.size());
    lb.words = b.after.data();
    lb.id = b.id;
}

// A kept block whose step from the unit's block was not met before: taken
// the long way, and its sends kept when the unit held a kept block.
template <int K>
void ApplyKeptNew(Dx9ShaderState* s, Dx9KeptBlock* b) {
    const Kind k{b->mask, b->last, b->unit, b->lastBlock};
    // Read first, because ApplyKeptFully overwrites the unit's id with this block's own.
    const uint64_t from = b->lastBlock->id;
    // Without a kept block as the starting point the sends could not be tied to an origin, so
    // nothing is recorded.
    if (!from) {
        ApplyKeptFully<K>(s, k, *b);
        return;
    }
    // The four slots are used in turn, so a new origin replaces an older step: nextStep 5 gives
    // slot 5 % 4 = 1.
    const uint32_t slot = b->nextStep++ % 4;
    Dx9KeptBlock::Step& st = b->steps[slot];
    // While its sends are being rewritten the slot matches no origin; the origin is entered last,
    // when the step is complete.
    b->stepFrom[slot] = 0;
    st.sends.clear();
    const uint64_t epoch = s->epoch;
    std::vector<uint32_t>* outer = s->recording;
    s->recording = &st.sends;
    ApplyKeptFully<K>(s, k, *b);
    s->recording = outer;
    // Replay adds this as 0 or 1. Block and cull mode may raise the epoch twice here and once on
    // replay, which is enough, since the memo only tests whether the epoch is the same.
    st.bumps = s->epoch != epoch;
    b->stepFrom[slot] = from;
}

// A NaN is unequal to itself and so counts as a difference each time, while 0.0 and -0.0 count as
// equal.
bool Differs(const float* a, const float* b) {
    for (int i = 0; i < 4; ++i)
        if (!(a[i] == b[i])) return true;
    return false;
}

}  // namespace

const char* Dx9ConstantName(uint32_t id) { return id < Dx9ConstantCount ? kNames[id] : nullptr; }

// A binary search over the sorted ids. Dx9ConstantCount, one past the last id, means not found.
// The prefix test reads name[1] only after name[0] matched, so a shorter string is not read past
// its end.
uint32_t Dx9ConstantFind(const char* name) {
    if (!name || name[0] != 'g' || name[1] != 'r') return Dx9ConstantCount;
    const SortedNames& t = Sorted();
    uint32_t lo = 0, hi = Dx9ConstantCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const int c = strcmp(name, kNames[t.ids[mid]]);
        if (!c) return t.ids[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return Dx9ConstantCount;
}

// Fatal for a state without a default. For a state number not yet checked, ask
// Dx9ShaderRenderManaged first, which answers false instead.
uint32_t Dx9ShaderRenderDefault(uint32_t state) {
    ASSERT_AT(state < 64, kSrc, 199);
    const int32_t d = RenderDefault(state);
    if (d < 0) NoDefault(state);
    return uint32_t(d);
}
uint32_t Dx9ShaderSamplerDefault(uint32_t state) {
    ASSERT_AT(state < 32, kSrc, 205);
    const int32_t d = SamplerDefault(state);
    if (d < 0) NoDefault(state);
    return uint32_t(d);
}
uint32_t Dx9ShaderStageDefault(uint32_t stage, uint32_t state) {
    ASSERT_AT(state < 32, kSrc, 211);
    const int64_t d = StageDefault(stage, state);
    if (d < 0) NoDefault(state);
    return uint32_t(d);
}
bool Dx9ShaderRenderManaged(uint32_t state) { return state < 64 && (kManaged.render[state / 32] >> state % 32 & 1); }
bool Dx9ShaderSamplerManaged(uint32_t state) { return state < 32 && (kManaged.sampler >> state & 1); }

// Makes only the record, without a device call. Dx9ShaderResetStates must follow, as it creates
// the shader cache and puts the defaults on the device.
Dx9ShaderState* Dx9ShaderCreate(const Dx9ShaderEnv& env) {
    auto* s = new Dx9ShaderState;
    s->env = env;
    return s;
}

void Dx9ShaderDestroy(Dx9ShaderState* s) {
    if (!s) return;
    // The programs go while the state still exists, because their destructors write to its slot
    // table, epoch and remembered blocks.
    Dx9ShaderReleaseObjects(s);
    delete s;
}

void Dx9ShaderApplyRenderBlock(Dx9ShaderState* s, uint32_t length, const uint32_t* words) {
    ApplyBlock<0>(s, Kind{s->renderMask, s->renderLast, 0, &s->lastRender}, length, words);
}
void Dx9ShaderApplySamplerBlock(Dx9ShaderState* s, uint32_t sampler, uint32_t length, const uint32_t* words) {
    ASSERT_AT(sampler < 7 && length >= 1, kSrc, 236);
    ApplyBlock<1>(s, Kind{&s->samplerMask[sampler], s->samplerLast[sampler], sampler, &s->lastSampler[sampler]}, length,
                  words);
}
void Dx9ShaderApplyStageBlock(Dx9ShaderState* s, uint32_t stage, uint32_t length, const uint32_t* words) {
    ASSERT_AT(stage < 7 && length >= 1, kSrc, 240);
    ApplyBlock<2>(s, Kind{&s->stageMask[stage], s->stageLast[stage], stage, &s->lastStage[stage]}, length, words);
}

void Dx9ShaderSetRenderState(Dx9ShaderState* s, uint32_t state, uint32_t value) {
    // A state changed outside a block makes the remembered block untrue. Without this, applying
    // the same block again would be skipped and leave this value on the device.
    Forget(s->lastRender);
    SetManagedRender(s, KindOf(s, 0, 0), state, value);
}

void Dx9ShaderKeepBlock(Dx9ShaderState* s, Dx9KeptBlock* b, uint32_t kind, uint32_t unit, uint32_t length,
                        const uint32_t* words, int32_t cullAfter) {
    // Only prepares the block and makes no device call. A negative cullAfter means that no cull
    // mode follows the block; only render blocks may have one.
    ASSERT_AT(kind <= 2 && (kind == 0 || unit < 7) && (kind == 0 || cullAfter < 0), kSrc, 250);
    const uint32_t maskWords = kind == 0 ? 2 : 1;
    ASSERT_AT(length >= maskWords, kSrc, 251);
    *b = Dx9KeptBlock{};
    b->kind = kind;
    b->unit = unit;
    b->cullAfter = cullAfter;
    // A fresh id for each preparation, so steps that other blocks recorded from this block's
    // earlier contents no longer match.
    b->id = ++s->keptIds;
    const Kind k = KindOf(s, kind, unit);
    // Addresses inside s, stored so that applying need not work out the unit again. They tie the
    // block to this state object.
    b->mask = k.mask;
    b->last = k.last;
    b->lastBlock = k.lastBlock;
    b->maskWords = maskWords;
    b->words.assign(words, words + length);
    // The unit's states after the block, and after the cull mode.
    uint32_t mask[2] = {}, value[64] = {};
    const uint32_t* v = words + maskWords;
    for (uint32_t w = 0; w < maskWords; ++w) {
        mask[w] = words[w];
        for (uint32_t set = words[w]; set; set &= set - 1) {
            ASSERT_AT(v < words + length, kSrc, 252);
            value[w * 32 + uint32_t(__builtin_ctz(set))] = *v++;
        }
    }
    // Follows the rule of SetManagedRender: the default takes the cull mode out of the mask,
    // another value puts it in. If the two differed, b->after would not describe what
    // ApplyKeptFully leaves on the unit.
    if (cullAfter >= 0) {
        const uint32_t bit = 1u << D3DRS_CULLMODE;
        value[D3DRS_CULLMODE] = uint32_t(cullAfter);
        if (uint32_t(cullAfter) == Dx9ShaderRenderDefault(D3DRS_CULLMODE))
            mask[0] &= ~bit;
        else
            mask[0] |= bit;
    }
    b->after.assign(mask, mask + maskWords);
    // Values are written back in ascending state order, as a block requires. With cullAfter 1, the
    // block {0x80000, 0, 5} becomes {0x480000, 0, 5, 1}, since D3DRS_CULLMODE is 22 and comes
    // after D3DRS_SRCBLEND, 19.
    for (uint32_t st = 0; st < 32 * maskWords; ++st)
        if (mask[st / 32] >> (st % 32) & 1) {
            b->after.push_back(value[st]);
        }
    b->afterLength = uint32_t(b->after.size());
}

void Dx9ShaderApplyKept(Dx9ShaderState* s, Dx9KeptBlock* blocks, uint32_t count) {
    // Each block is matched by the id of the kept block its unit holds. A known origin replays the
    // recorded sends without comparing anything; another goes through ApplyKeptNew. A sampler
    // block applied twice running records an empty step from its own id, so further repeats cost
    // no device call.
    for (Dx9KeptBlock *b = blocks, *end = blocks + count; b != end; ++b) {
        Dx9ShaderState::LastBlock& lb = *b->lastBlock;
        const uint64_t from = lb.id;
        uint32_t i = 0;
        while (i < 4 && b->stepFrom[i] != from) ++i;
        // Cleared slots hold 0 as their origin, so a unit without a kept block could match one;
        // the test for 0 keeps that from being replayed.
        if (!from || i == 4) {
            if (b->kind == 0)
                ApplyKeptNew<0>(s, b);
            else if (b->kind == 1)
                ApplyKeptNew<1>(s, b);
            else
                ApplyKeptNew<2>(s, b);
            continue;
        }
        // The unit holds what the kept block `from` left: the step from it
        // sends what it sent before, and leaves b->after. Every state whose
        // value the step changes is among its sends (last with the value it
        // keeps), so the sends alone bring the values up to date.
        const Dx9KeptBlock::Step& st = b->steps[i];
        const uint32_t* p = st.sends.data();
        const uint32_t* const pe = p + st.sends.size();
        if (p != pe) {
            GfxDevice* const d = s->env.d3d;
            uint32_t* const last = b->last;
            const uint32_t unit = b->unit;
            // One loop per kind: the kind is the same for every send.
            if (b->kind == 0) {
                for (; p != pe; p += 2) {
                    const HRESULT r = d->SetRenderState(D3DRENDERSTATETYPE(p[0]), p[1]);
                    if (GfxFailed(r)) Dx9FailResult(r, kSrc, 145);
                    last[p[0]] = p[1];
                }
            } else if (b->kind == 1) {
                for (; p != pe; p += 2) {
                    const HRESULT r = d->SetSamplerState(unit, D3DSAMPLERSTATETYPE(p[0]), p[1]);
                    if (GfxFailed(r)) Dx9FailResult(r, kSrc, 145);
                    last[p[0]] = p[1];
                }
            } else {
                for (; p != pe; p += 2) {
                    const HRESULT r = d->SetTextureStageState(unit, D3DTEXTURESTAGESTATETYPE(p[0]), p[1]);
                    if (GfxFailed(r)) Dx9FailResult(r, kSrc, 145);
                    last[p[0]] = p[1];
                }
            }
        }
        s->epoch += st.bumps;
        const uint32_t* after = b->after.data();
        // The masks are taken whole from the end state. Entries of last for states outside them no
        // longer count.
        b->mask[0] = after[0];
        if (b->maskWords == 2) b->mask[1] = after[1];
        lb.length = b->afterLength;
        lb.words = after;
        lb.id = b->id;
    }
}

void Dx9ShaderSetStageState(Dx9ShaderState* s, uint32_t stage, uint32_t state, uint32_t value) {
    ASSERT_AT(stage < 7, kSrc, 262);
    const uint32_t def = Dx9ShaderStageDefault(stage, state);
    const uint32_t bit = 1u << state;
    const uint32_t current = (s->stageMask[stage] & bit) ? s->stageLast[stage][state] : def;
    // Needed even when nothing is sent: the mask bit may still change below, and the short way in
    // ApplyBlock relies on the remembered masks being the unit's masks.
    Forget(s->lastStage[stage]);
    if (current != value) {
        DX9_CHECK(s->env.d3d->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), value));
        ++s->epoch;
    }
    s->stageLast[stage][state] = value;
    if (value == def)
        s->stageMask[stage] &= ~bit;
    else
        s->stageMask[stage] |= bit;
}

void Dx9ShaderResetStates(Dx9ShaderState* s) {
    GfxDevice* d = s->env.d3d;
    // Clear masks say that the managed states are at their defaults. The loops below make that
    // true by sending each default without comparing, as the device's present values are not known
    // here.
    memset(s->renderMask, 0, sizeof s->renderMask);
    memset(s->renderLast, 0, sizeof s->renderLast);
    memset(s->samplerMask, 0, sizeof s->samplerMask);
    memset(s->samplerLast, 0, sizeof s->samplerLast);
    memset(s->stageMask, 0, sizeof s->stageMask);
    memset(s->stageLast, 0, sizeof s->stageLast);
    s->currentVs = nullptr;
    s->currentPs = nullptr;
    s->currentFvf = 0xFFFFFFFF;
    s->fogColorSent = false;
    ++s->epoch;
    Forget(s->lastRender);
    for (auto& b : s->lastSampler) Forget(b);
    for (auto& b : s->lastStage) Forget(b);
    // Made only when absent, so a repeated call keeps the cache; after Dx9ShaderReleaseObjects a
    // new one is made.
    if (!s->cache) s->cache = Dx9ShaderCacheCreate(d, s->env.callbacks);
    for (uint32_t st = 0; st < 64; ++st)
        if (RenderDefault(st) >= 0) DX9_CHECK(d->SetRenderState(D3DRENDERSTATETYPE(st), uint32_t(RenderDefault(st))));
    // Unit 7 gets defaults here too, although the block calls accept only units 0 to 6.
    for (uint32_t u = 0; u < 8; ++u)
        for (uint32_t st = 0; st < 32; ++st) {
            if (SamplerDefault(st) >= 0)
                DX9_CHECK(d->SetSamplerState(u, D3DSAMPLERSTATETYPE(st), uint32_t(SamplerDefault(st))));
            if (StageDefault(u, st) >= 0)
                DX9_CHECK(d->SetTextureStageState(u, D3DTEXTURESTAGESTATETYPE(st), uint32_t(StageDefault(u, st))));
        }
    // The shadows are sent whole, because later writes are skipped when they equal the shadow; a
    // device holding other values would then never receive them.
    DX9_CHECK(d->SetPixelShaderConstantF(0, &s->psShadow[0][0], 8));
    DX9_CHECK(d->SetVertexShaderConstantF(0, &s->vsShadow[0][0], 53));
}

void Dx9ShaderReleaseObjects(Dx9ShaderState* s) {
    // Each delete empties its own slot and trims the table's empty end, so the loop takes the last
    // entry anew each time instead of holding an iterator.
    while (!s->programs.empty()) {
        Dx9ProgramObject* o = s->programs.back();
        if (o)
            delete o;   // takes itself out of its slot
        else
            s->programs.pop_back();
    }
    s->programs.clear();
    Dx9ShaderCacheDestroy(s->cache);
    s->cache = nullptr;
    ++s->epoch;
    s->currentVs = nullptr;
    s->currentPs = nullptr;
}

void Dx9ShaderResetToPlain(Dx9ShaderState* s) {
    // Sets alpha blending, point filtering and texture times vertex colour on stage 0, and puts
    // the other units at their defaults. The vertex shader is left alone; a caller that needs the
    // fixed-function path removes it, as Dx9PerfHudDraw does.
    ++s->epoch;
    if (s->currentPs) {
        DX9_CHECK(s->env.d3d->SetPixelShader(nullptr));
        s->currentPs = nullptr;
    }
    // Two masks and three values make the length 5. The values follow the state numbers, not the
    // order of the terms: source blend 19, destination blend 20, blend enable 27.
    const uint32_t render[] = {(1u << D3DRS_SRCBLEND) | (1u << D3DRS_DESTBLEND) | (1u << D3DRS_ALPHABLENDENABLE), 0,
                               kBlendSrcAlpha, kBlendInvSrcAlpha, 1};
    Dx9ShaderApplyRenderBlock(s, 5, render);
    const uint32_t sampler[] = {(1u << D3DSAMP_MAGFILTER) | (1u << D3DSAMP_MINFILTER), D3DTEXF_POINT, D3DTEXF_POINT};
    Dx9ShaderApplySamplerBlock(s, 0, 3, sampler);
    const uint32_t stage[] = {(1u << D3DTSS_COLOROP) | (1u << D3DTSS_COLORARG1) | (1u << D3DTSS_COLORARG2) |
                                  (1u << D3DTSS_ALPHAOP) | (1u << D3DTSS_ALPHAARG1),
                              D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE};
    Dx9ShaderApplyStageBlock(s, 0, 6, stage);
    // A zero mask without values sends each state still in the unit's mask back to its default,
    // which for stages above 0 switches the operations off.
    const uint32_t empty[] = {0};
    for (uint32_t u = 1; u < 7; ++u) {
        Dx9ShaderApplySamplerBlock(s, u, 1, empty);
        Dx9ShaderApplyStageBlock(s, u, 1, empty);
    }
}

void Dx9ShaderUnbindTextures(Dx9ShaderState* s) {
    // Counts down from boundStages - 1 to 0. The test comes before the decrement, so with no bound
    // stage the body does not run although st is unsigned.
    for (uint32_t st = s->boundStages; st-- > 0;)
        if (s->boundTexture[st] != -1) {
            DX9_CHECK(s->env.d3d->SetTexture(st, nullptr));
            s->boundTexture[st] = -1;
        }
    s->boundStages = 0;
}

void Dx9ShaderSendFogColorNow(Dx9ShaderState* s, uint32_t colour) {
    DX9_CHECK(s->env.d3d->SetRenderState(D3DRS_FOGCOLOR, colour));
    ++s->epoch;
    // With lastFogColor this records what was sent. Dx9ShaderResetStates clears the flag, because
    // it puts the fog colour back to 0.
    s->fogColorSent = true;
    s->lastFogColor = colour;
}

// ------------------------------------------------------------ program objects

Dx9ProgramObject::Dx9ProgramObject(Dx9ShaderState* state, uint32_t id) : m_state(state), m_id(id) {
    // The object enters itself in the table, which grows as needed: id 9 makes at least 10 slots.
    // An older program of the same id must be deleted first, as the slot has to be empty.
    if (state->programs.size() <= id) state->programs.resize(size_t(id) + 1, nullptr);
    ASSERT_AT(!state->programs[id], kSrc, 330);
    state->programs[id] = this;
}

Dx9ProgramObject::~Dx9ProgramObject() {
    auto& t = m_state->programs;
    ++m_state->epoch;
    // The units may hold the words of this program's kept blocks.
    Dx9ShaderState* s = m_state;
    // Words outside the unit's own buffer belong to some kept block, perhaps one of this program.
    // Whose it is cannot be told here, so all such units forget it; the cost is a full walk at
    // their next block.
    if (s->lastRender.words != s->lastRender.own) Forget(s->lastRender);
    for (auto& b : s->lastSampler)
        if (b.words != b.own) Forget(b);
    for (auto& b : s->lastStage)
        if (b.words != b.own) Forget(b);
    // Only an object still in its slot clears it. Trimming keeps the last entry non-null: a table
    // {A, null, B} shrinks to {A} when B goes.
    if (m_id < t.size() && t[m_id] == this) {
        t[m_id] = nullptr;
        while (!t.empty() && !t.back()) t.pop_back();
    }
}

Dx9ProgramObject* Dx9ShaderGetProgram(Dx9ShaderState* s, uint32_t id) {
    if (s->programs.size() <= id) s->programs.resize(size_t(id) + 1, nullptr);
    if (!s->programs[id]) {
        const DdiCallbackTable* cb = s->env.callbacks;
        if (cb && cb->StageProgramIsFileBased && cb->StageProgramIsFileBased(id)) {
            // Construction has put the object in its slot, and deleting one without passes empties
            // it again, so the test below then falls back to the stage program.
            Dx9ProgramObject* o = Dx9ShaderBinaryCreate(s, id);
            if (!o->PassCount()) delete o;
        }
        // The delete may have trimmed the table to below id, so its size is restored before the
        // slot is read.
        if (s->programs.size() <= id) s->programs.resize(size_t(id) + 1, nullptr);
        if (!s->programs[id]) Dx9ShaderStageCreate(s, id);
    }
    ASSERT_AT(s->programs.size() > id && s->programs[id], kSrc, 352);
    return s->programs[id];
}

const Dx9PassOutputs* Dx9ShaderApplyProgramPass(Dx9ShaderState* s, uint32_t id, uint32_t pass, Dx9PassOutputs* out) {
    Dx9ShaderState::PassMemo& m = s->memo;
    // The epoch covers the tracked states; the fog switch and colour sit in env and are compared
    // on their own. On a match the kept outputs are handed out without touching the device.
    if (m.program == id && m.pass == pass && m.epoch == s->epoch && m.fogOn == s->env.fogOn &&
        m.fogColor == s->env.fogColor) {
        *out = m.out;
        return out;
    }
    // A program met before is in its slot: the full look-up only makes one.
    Dx9ProgramObject* o = id < s->programs.size() ? s->programs[id] : nullptr;
    if (!o) o = Dx9ShaderGetProgram(s, id);
    const uint32_t count = o->PassCount();
    if (!count) return nullptr;
    *out = Dx9PassOutputs{};
    // Passes count from 0: in a program of two, pass 1 is the last, as 1 + 1 == 2.
    out->last = pass + 1 == count;
    if (!o->ApplyPass(pass, out)) return nullptr;
    // The pass's states are on the device now; the same pass next, with
    // nothing changed between, needs no work.
    m.program = id;
    m.pass = pass;
    // Taken after ApplyPass, whose sends raise the epoch. The value from before would make the
    // memo miss whenever the pass changed something.
    m.epoch = s->epoch;
    m.fogOn = s->env.fogOn;
    m.fogColor = s->env.fogColor;
    m.out = *out;
    return out;
}

uint32_t Dx9ShaderPrepareProgram(Dx9ShaderState* s, uint32_t id) {
    return Dx9ShaderGetProgram(s, id)->Usable() ? 0u : 7u;
}

void Dx9ShaderDeleteProgram(Dx9ShaderState* s, uint32_t id) {
    // The destructor empties the slot and may shorten the table, so the check after it accepts
    // either a missing or an empty slot.
    if (id < s->programs.size() && s->programs[id]) delete s->programs[id];
    ASSERT_AT(id >= s->programs.size() || !s->programs[id], kSrc, 371);
}

// ------------------------------------------------------ vertex shader binding

namespace {

// Logs once per shader state, or a scene with many lights would repeat the notice for each item.
[[gnu::noinline, gnu::cold]] void LogLightCap(Dx9ShaderState* s, uint32_t dir, uint32_t pt) {
    if (!s->lightCapLogged)
        LogMsgA(LOG_LEVEL_NOTICE, "Dx9: %u directional and %u point lights on one item; 7 of each are drawn.\n", dir,
                pt);
    s->lightCapLogged = true;
}

inline uint32_t LightWord(Dx9ShaderState* s, uint32_t bits, uint32_t drawFlags, uint32_t dir, uint32_t pt) {
    if (drawFlags & 0x800) bits |= 8;
    uint32_t haze;
    // Fog switched off, or the draw's flag 0x100, wins over hazeOn and gives 2.
    if (!s->env.fogOn || (drawFlags & 0x100))
        haze = 2;
    else
        haze = s->env.hazeOn ? 1 : 0;
    // The word holds 7 lights of each kind; the draw code may hand 8. More
    // than 7 would wrap to none in the 3-bit fields, so they are held at 7.
    if (dir > Dx9LightWord::MaxLights || pt > Dx9LightWord::MaxLights) {
        LogLightCap(s, dir, pt);
        if (dir > Dx9LightWord::MaxLights) dir = Dx9LightWord::MaxLights;
        if (pt > Dx9LightWord::MaxLights) pt = Dx9LightWord::MaxLights;
    }
    // Directional lights take bits 0-2, point lights 3-5, haze 6-7 and the lighting bits start at
    // 8. With bits 1, haze 1, two point and three directional lights the word is 256 + 64 + 16 + 3
    // = 339.
    return bits << 8 | haze << 6 | pt << 3 | dir;
}

// The binding of a pass made again: the cache's look-up and the walk of the
// binding list, kept in the memo.
[[gnu::noinline]] const Dx9VsBindMemo* MakeBinding(Dx9ShaderState* s, Dx9ProgramObject* o, uint32_t pass,
                                                   const Dx9VertexShaderQuery& q, uint32_t word, uint32_t fvf) {
    const std::vector<Dx9ConstantBinding>* bindings = nullptr;
    GfxShader* vs =
        Dx9ShaderCacheGet(s->cache, &bindings, q.binary, word, fvf, q.wordCount, q.words, s->env.boneBudget);
    // The memo is not touched on failure, so the next draw asks the cache again.
    if (!vs) return nullptr;
    // The returned pointer leads into this vector and holds only until the vector grows for a
    // higher pass.
    if (o->vsBindMemo.size() <= pass) o->vsBindMemo.resize(size_t(pass) + 1);
    Dx9VsBindMemo& m = o->vsBindMemo[pass];
    m.generation = s->cache->generation;
    m.key = Dx9ShaderCacheKey(q.binary, word, fvf, q.wordCount, q.words);
    m.vs = vs;
    // 0xFFFFFFFF marks a constant the shader has no binding for.
    for (uint32_t i = 0; i < Dx9ConstantCount; ++i) m.registers[i] = 0xFFFFFFFF;
    m.material.clear();
    for (const Dx9ConstantBinding& b : *bindings) {
        // Named engine constants go to a table indexed by id, which the caller gets as registers;
        // the others stay in a list that the binding call uploads itself.
        if (b.id < Dx9ConstantCount)
            m.registers[b.id] = b.word;
        else
            m.material.push_back(b);
    }
    return &m;
}

}  // namespace

uint32_t Dx9ShaderLightWord(Dx9ShaderState* s, uint32_t bits, uint32_t drawFlags, uint32_t dir, uint32_t pt) {
    return LightWord(s, bits, drawFlags, dir, pt);
}

bool Dx9ShaderBindVertexShader(Dx9ShaderState* s, uint32_t programId, uint32_t drawFlags, uint32_t pass,
                               uint32_t fvf, uint32_t dirLights, uint32_t ptLights,
                               const Dx9MaterialConstant* matConsts, uint32_t matCount, uint32_t* registers) {
    // The program must already be in its slot, which Dx9ShaderPrepareProgram or
    // Dx9ShaderApplyProgramPass sees to; this call does not make it.
    ASSERT_AT(programId < s->programs.size() && s->programs[programId], kSrc, 397);
    Dx9ProgramObject* o = s->programs[programId];
    Dx9VertexShaderQuery q;
    o->VertexShaderQuery(pass, &q);
    const uint32_t word = LightWord(s, q.lightingBits, drawFlags, dirLights, ptLights);
    ASSERT_AT(q.binary != -1 || q.wordCount <= 7, kSrc, 398);
    // The pass's binding of the same key, made under the cache's present
    // generation, holds what the look-up and the list walk would give.
    const Dx9VsBindMemo* m = nullptr;
    if (pass < o->vsBindMemo.size()) {
        const Dx9VsBindMemo& kept = o->vsBindMemo[pass];
        if (kept.generation == s->cache->generation &&
            Dx9ShaderCacheSameKey(kept.key, Dx9ShaderCacheKey(q.binary, word, fvf, q.wordCount, q.words)))
            m = &kept;
    }
    if (!m) m = MakeBinding(s, o, pass, q, word, fvf);
    if (!m) {
        // The caller gets a table without any binding, and the shader and vertex format on the
        // device stay as they were.
        for (uint32_t i = 0; i < Dx9ConstantCount; ++i) registers[i] = 0xFFFFFFFF;
        return false;
    }
    memcpy(registers, m->registers, sizeof m->registers);
    GfxShader* vs = m->vs;
    if (vs != s->currentVs) {
        DX9_CHECK(s->env.d3d->SetVertexShader(vs));
        s->currentVs = vs;
    }
    if (fvf != s->currentFvf) {
        if (s->env.setDeclaration)
            s->env.setDeclaration(s->env.declarationContext, fvf);
        else
            DX9_CHECK(s->env.d3d->SetFVF(fvf));
        s->currentFvf = fvf;
    }
    // The engine's globals are asked for when a material constant is not
    // among the draw's.
    bool globalsFetched = false;
    uint32_t globalCount = 0;
    const float* globals = nullptr;
    for (const Dx9ConstantBinding& b : m->material) {
        // Material constants are numbered after the named ones. With 54 names, id 56 is material
        // constant 2, found 2 * 4 = 8 floats into the globals.
        const uint32_t mc = b.id - Dx9ConstantCount;
        const float* v = nullptr;
        // Finds the first entry whose index is not below mc, so matConsts must be sorted by
        // ascending index; of equal indices the first one counts.
        uint32_t lo = 0, hi = matCount;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (matConsts[mid].index < mc)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < matCount && matConsts[lo].index == mc) {
            v = matConsts[lo].value;
        } else {
            if (!globalsFetched) {
                // Set before the call, so that a null answer is not asked for again at the next
                // constant.
                globalsFetched = true;
                if (s->env.callbacks && s->env.callbacks->DeviceGetShaderConstants)
                    globals = s->env.callbacks->DeviceGetShaderConstants(s->env.deviceId, &globalCount);
            }
            // An index past the globals leaves v null; the constant is then skipped and its
            // register keeps its earlier value.
            if (globals && mc < globalCount) v = globals + size_t(mc) * 4;
        }
        const uint32_t reg = b.word & 0xFFFF;
        // A material file names the register; only 0-52 are the material's.
        if (!v || reg >= 53) continue;
        // The shadow mirrors registers 0-52, so an unchanged value costs no device call. It is
        // updated along with the send, 16 bytes being the four floats of one register.
        if (Differs(v, s->vsShadow[reg])) {
            memcpy(s->vsShadow[reg], v, 16);
            DX9_CHECK(s->env.d3d->SetVertexShaderConstantF(reg, v, 1));
        }
    }
    return true;
}
