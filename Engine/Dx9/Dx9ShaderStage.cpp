// Texture-stage programs.
//
// The words of a pass with c records:
//   0 blend mode, 1 pass flags, 2 lighting bits,
//   3 .. 3+c-1 texture-coordinate words, then c texture indices, then c
//   transform references (-1, or the index + 0x100 for a transform flag),
//   then for each of the first c-1 records its stage block and sampler
//   block, then an empty stage block and an empty sampler block, then the
//   render block.
#include "Engine/Dx9/Dx9ShaderStage.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Platform/Gfx/GfxCore.h"

namespace {

// Compiles a program's stage records into compact state words once, at creation, and replays them
// pass by pass when drawing. Build asks the engine callback for the records of each pass,
// Dx9ShaderStageCompile turns them into words with the help of Args, TexCoordWord and Block, and
// Keep registers the resulting blocks. ApplyPass later sends those blocks and hands out pointers
// into the same word vector, while VertexShaderQuery supplies the lighting bits and coordinate
// words for the vertex shader. If a pass cannot be compiled, the whole program stays unusable.
constexpr const char* kSrc = "Dx9ShaderStage";

enum : uint32_t {
    BZero = 1, BOne = 2, BSrcColor = 3, BInvSrcColor = 4, BSrcAlpha = 5, BInvSrcAlpha = 6, BDestColor = 9,
};
enum : uint32_t {
    TAdd = 7, TMod2x = 5, TAddSmooth = 11, TBlendTexAlpha = 13, TBlendTexAlphaPm = 15, TBlendCurAlpha = 16,
    TModAlphaAddColor = 18,
};
constexpr uint32_t kDisable = D3DTOP_DISABLE;

// One row per operation number of a record; kDisable marks numbers with no texture-stage form.
// swap exchanges the two arguments, so rows 21 and 22 blend in opposite directions with the same
// operation. third is the value of the complement bit that leaves argument 1 plain.
struct OpEntry {
    uint32_t op;
    bool swap;
    uint32_t third;
};
const OpEntry kOps[24] = {
    {D3DTOP_SELECTARG1, false, 0}, {kDisable, false, 0},          {kDisable, false, 0},
    {TAdd, false, 0},              {kDisable, false, 0},          {TModAlphaAddColor, false, 0},
    {TAddSmooth, false, 0},        {TBlendTexAlpha, false, 0},    {kDisable, false, 0},
    {kDisable, false, 0},          {kDisable, false, 0},          {TBlendTexAlphaPm, false, 0},
    {kDisable, false, 0},          {D3DTOP_MODULATE, false, 0},   {TMod2x, false, 0},
    {D3DTOP_MODULATE, false, 1},   {D3DTOP_SELECTARG2, false, 0}, {kDisable, false, 0},
    {kDisable, false, 0},          {TModAlphaAddColor, true, 0},  {kDisable, false, 0},
    {TBlendCurAlpha, false, 0},    {TBlendCurAlpha, true, 0},     {D3DTOP_BUMPENVMAP, false, 0},
};

// Picks the fog colour that suits the blend, so that a fully fogged pixel leaves the picture
// alone. Black adds nothing under ONE/ONE, and white changes nothing when multiplied. Row 14
// computes 2 * source * destination, where grey 127/255 gives almost exactly the destination.
enum Fog : uint8_t { FDevice, FBlack, FWhite, FGrey };
struct BlendEntry {
    uint32_t src, dest;
    bool alphaTest;
    Fog fog;
};
const BlendEntry kBlend[24] = {
    {0, 0, false, FDevice},                    // 0 no blending
    {BOne, BZero, true, FDevice},              // 1
    {BOne, BZero, true, FDevice},              // 2
    {BOne, BOne, false, FBlack},               // 3
    {BSrcAlpha, BOne, true, FBlack},           // 4
    {BOne, BSrcAlpha, true, FBlack},           // 5
    {BOne, BInvSrcColor, false, FBlack},       // 6
    {BSrcAlpha, BInvSrcAlpha, true, FDevice},  // 7
    {BInvSrcAlpha, BSrcAlpha, true, FDevice},  // 8
    {BSrcColor, BInvSrcColor, false, FBlack},  // 9
    {BInvSrcColor, BSrcColor, false, FWhite},  // 10
    {BOne, BInvSrcAlpha, false, FBlack},       // 11
    {BInvSrcAlpha, BOne, true, FBlack},        // 12
    {BDestColor, BZero, false, FWhite},        // 13
    {BDestColor, BSrcColor, false, FGrey},     // 14
    {BZero, BInvSrcColor, false, FBlack},      // 15
    {BZero, BOne, false, FDevice},             // 16
    {BOne, BZero, true, FDevice},              // 17
    {BOne, BZero, true, FDevice},              // 18
    {BSrcAlpha, BOne, true, FBlack},           // 19
    {BOne, BSrcAlpha, true, FBlack},           // 20
    {BSrcAlpha, BInvSrcAlpha, true, FDevice},  // 21
    {BInvSrcAlpha, BSrcAlpha, true, FDevice},  // 22
    {BZero, BZero, false, FDevice},            // 23
};

// A block under construction: states in ascending order, defaults dropped.
struct Block {
    // Bit st % 32 of word st / 32 marks state st as set; state 35 is bit 3 of the second word.
    // State numbers must stay below 64.
    uint32_t mask[2] = {};
    uint32_t value[64] = {};
    void Set(uint32_t state, uint32_t v) {
        mask[state / 32] |= 1u << (state % 32);
        value[state] = v;
    }
    // Clears only the mask bit, which is enough for Append to skip the value. It has to run after
    // the last Set, or a default could slip back in.
    template <class Default>
    void DropDefaults(Default def) {
        for (uint32_t st = 0; st < 64; ++st)
            if ((mask[st / 32] >> (st % 32)) & 1 && value[st] == def(st)) mask[st / 32] &= ~(1u << (st % 32));
    }
    // Writes the mask words, then one value per set bit, so a reader finds the block's length by
    // counting bits. With one mask word, only states below 32 are written.
    void Append(std::vector<uint32_t>* w, uint32_t words) const {
        for (uint32_t i = 0; i < words; ++i) w->push_back(mask[i]);
        for (uint32_t st = 0; st < 32 * words; ++st)
            if ((mask[st / 32] >> (st % 32)) & 1) w->push_back(value[st]);
    }
};

uint32_t FloatBits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

// Colour (alpha = false) or alpha states of a stage record; false when the
// operation has no texture-stage form.
bool Args(const GrStageRecord& r, uint32_t stage, bool alpha, Block* b) {
    const uint32_t a = uint32_t(r.argBits);
    const int32_t opIndex = alpha ? r.alphaOp : r.colorOp;
    if (opIndex < 0 || opIndex > 23) return false;
    const OpEntry& e = kOps[opIndex];
    if (e.op == kDisable) return false;
    // Colour and alpha flags are interleaved, alpha one bit above colour. Argument 1 uses bits 0/1
    // for texture, 2/3 for factor, 4/5 for diffuse and 6/7 for complement; argument 2 uses 8/9 for
    // factor, 10/11 for diffuse and 12/13 for complement.
    const uint32_t tex = alpha ? 1u << 1 : 1u << 0, diff = alpha ? 1u << 5 : 1u << 4, tf = alpha ? 1u << 3 : 1u << 2;
    const uint32_t comp = alpha ? 1u << 7 : 1u << 6;
    const uint32_t oDiff = alpha ? 1u << 11 : 1u << 10, oTf = alpha ? 1u << 9 : 1u << 8;
    const uint32_t oComp = alpha ? 1u << 13 : 1u << 12;
    uint32_t arg1;
    if (a & tex)
        arg1 = D3DTA_TEXTURE;
    else if (a & diff)
        arg1 = D3DTA_DIFFUSE;
    else if (a & tf)
        arg1 = D3DTA_TFACTOR;
    else {
        // Stage 0 has no earlier stage whose result it could take, so its record must name a
        // source for argument 1.
        ASSERT_AT(stage != 0, kSrc, 127);
        arg1 = D3DTA_CURRENT;
    }
    // In row 15, where third is 1, the test is reversed: a clear complement bit gives the inverted
    // argument.
    if (uint32_t((a & comp) != 0) != e.third) arg1 |= D3DTA_COMPLEMENT;
    uint32_t arg2 = (a & oDiff) ? D3DTA_DIFFUSE : (a & oTf) ? D3DTA_TFACTOR : D3DTA_CURRENT;
    if (a & oComp) arg2 |= D3DTA_COMPLEMENT;
    if (e.swap) {
        const uint32_t t = arg1;
        arg1 = arg2;
        arg2 = t;
    }
    b->Set(alpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP, e.op);
    b->Set(alpha ? D3DTSS_ALPHAARG1 : D3DTSS_COLORARG1, arg1);
    b->Set(alpha ? D3DTSS_ALPHAARG2 : D3DTSS_COLORARG2, arg2);
    return true;
}

// Builds the word the vertex shader generator reads. Values -3, -2 and -1 ask for the view-space
// reflection vector, normal and position; values from 0 up pick a coordinate set. Set 1 with a
// transform and flag 0x1000000 clear gives 0x8001; the view normal without a transform gives
// 0x22B, with three components.
uint32_t TexCoordWord(const GrStageRecord& r) {
    if (r.texture == -1) return 0xFFFFFFFF;
    const uint32_t flags = uint32_t(r.stageFlags);
    uint32_t w;
    bool generated = true;
    switch (r.texCoord) {
    case -3: w = 0x2028; break;
    case -2: w = 0x2B; break;
    case -1: w = 0x2C; break;
    default:
        ASSERT_AT(r.texCoord >= 0, kSrc, 158);
        w = uint32_t(r.texCoord);
        generated = false;
        break;
    }
    if (flags & 0x1000) {
        ASSERT_AT((flags & 0x1000000) && generated, kSrc, 164);
        w += 0x100;
    }
    if (r.transform != -1)
        w += (flags & 0x1000000) ? 0x10000 : 0x8000;
    else if (generated)
        w += 0x200;
    return w;
}

class StageProgram final : public Dx9ProgramObject {
public:
    StageProgram(Dx9ShaderState* s, uint32_t id) : Dx9ProgramObject(s, id) {}

    // Compiles up to eight passes. m_passCount is set only once the pass marked as last has
    // compiled, so a program that breaks off halfway keeps a count of 0 and Usable reports false.
    void Build() {
        const DdiCallbackTable* cb = m_state->env.callbacks;
        if (!cb || !cb->StageProgramGetPass) return;
        uint32_t passes = 0;
        for (uint32_t a = 0; a < 8; ++a) {
            // One record more than the device has texture stages, because the last record carries
            // the blend mode and uses no stage: four stages give a budget of 5. The cap of 7 is
            // the size of the records array.
            uint32_t budget = m_state->env.textureStages + 1;
            if (budget > 7) budget = 7;
            bool stays = false, last = false;
            while (budget >= 2) {
                GrStageRecord records[7];
                uint32_t caps[8] = {};
                // Goes in as the budget and is read back after the call as the number of records
                // delivered.
                caps[a] = budget;
                uint32_t flags = 0, isLast = 0;
                if (!cb->StageProgramGetPass(m_id, a, caps, records, &flags, &isLast)) {
                    budget = 0;
                    break;
                }
                const uint32_t c = caps[a];
                ASSERT_AT(c <= budget, kSrc, 196);
                const size_t start = m_words.size();
                if (c >= 2 && Dx9ShaderStageCompile(m_state, records, c, flags, a == 0, &m_words) &&
                    c - 1 <= m_state->env.textureStages) {
                    m_count[a] = c;
                    // Kept as an offset, not a pointer, because m_words may move in memory while
                    // later passes are added.
                    m_start[a] = uint32_t(start);
                    stays = true;
                    last = isLast;
                    break;
                }
                // The compile may have pushed words before it gave up. They are cut off, and the
                // engine is asked again with a smaller budget.
                m_words.resize(start);
                --budget;
            }
            if (!stays) break;   // the engine has no pass to give, or none fits
            Keep(a);
            ++passes;
            if (last) {
                m_passCount = passes;
                break;
            }
        }
        if (cb->IdSetLoaded) cb->IdSetLoaded(m_state->env.deviceId, 8, m_id);
    }

    uint32_t ApplyPass(uint32_t pass, Dx9PassOutputs* out) override {
        ASSERT_AT(pass < m_passCount, kSrc, 219);
        const uint32_t c = m_count[pass];
        const uint32_t* w = m_words.data() + m_start[pass];
        Dx9ShaderSendFogColor(m_state, Dx9ShaderStageFogColor(w[0], m_state->env.fogColor));
        out->samplerCount = c - 1;
        out->stageCount = c - 1;
        // With c = 3, words 3 to 5 are texture coordinates, 6 to 8 textures and 9 to 11
        // transforms. The pointers aim into m_words, which does not change after Build, and hold
        // only as long as this program lives.
        out->texCoordWords = w + 3;
        out->samplerTextures = reinterpret_cast<const int32_t*>(w + 3 + c);
        out->stageIds = reinterpret_cast<const int32_t*>(w + 3 + 2 * c);
        out->passFlags = w[1];
        out->pixelBindings = nullptr;
        // The unit blocks, stage then sampler block of each unit, then the
        // render block.
        Dx9ShaderApplyKept(m_state, m_kept[pass].data(), uint32_t(m_kept[pass].size()));
        // A pixel shader still bound would take the place of the texture stages just set.
        if (m_state->currentPs) {
            DX9_CHECK(m_state->env.d3d->SetPixelShader(nullptr));
            m_state->currentPs = nullptr;
        }
        return 1;
    }
    uint32_t PassCount() const override { return m_passCount; }
    void VertexShaderQuery(uint32_t pass, Dx9VertexShaderQuery* q) const override {
        ASSERT_AT(pass < m_passCount, kSrc, 248);
        const uint32_t* w = m_words.data() + m_start[pass];
        q->binary = -1;
        q->lightingBits = w[2];
        q->wordCount = m_count[pass] - 1;
        q->words = w + 3;
    }
    bool Usable() const override { return m_passCount != 0; }

private:
    // The pass's blocks kept in the order they are applied.
    void Keep(uint32_t pass) {
        const uint32_t c = m_count[pass];
        const uint32_t* p = m_words.data() + m_start[pass] + 3 + 3 * c;
        std::vector<Dx9KeptBlock>& kept = m_kept[pass];
        // One stage and sampler pair for each of the c units, the last pair empty, plus the render
        // block: c = 3 gives 7 entries.
        kept.resize(2 * size_t(c) + 1);
        for (uint32_t n = 0; n < c; ++n) {
            // One mask word plus one value per set bit, the layout Append writes; an empty block
            // is a single zero word.
            const uint32_t stageLen = 1 + Dx9Bits(p[0]);
            Dx9ShaderKeepBlock(m_state, &kept[2 * n], 2, n, stageLen, p);
            p += stageLen;
            const uint32_t samplerLen = 1 + Dx9Bits(p[0]);
            Dx9ShaderKeepBlock(m_state, &kept[2 * n + 1], 1, n, samplerLen, p);
            p += samplerLen;
        }
        Dx9ShaderKeepBlock(m_state, &kept[2 * c], 0, 0, 2 + Dx9Bits(p[0]) + Dx9Bits(p[1]), p);
    }

    uint32_t m_count[8] = {};
    uint32_t m_start[8] = {};
    uint32_t m_passCount = 0;
    std::vector<uint32_t> m_words;
    std::vector<Dx9KeptBlock> m_kept[8];
};

}  // namespace

uint32_t Dx9ShaderStageFogColor(uint32_t mode, uint32_t device) {
    if (mode > 23) return device;
    switch (kBlend[mode].fog) {
    case FBlack: return 0;
    case FWhite: return 0xFFFFFFFF;
    case FGrey: return 0xFF7F7F7F;
    default: return device;
    }
}

// Returns false when the pass has no texture-stage form; words may hold part of the pass by then,
// which the caller has to cut off. The record at c - 1 is not a stage: its colorOp is the blend
// mode.
bool Dx9ShaderStageCompile(const Dx9ShaderState* s, const GrStageRecord* rec, uint32_t c, uint32_t programFlags,
                           bool firstPass, std::vector<uint32_t>* words) {
    ASSERT_AT(c >= 2, kSrc, 276);
    const GrStageRecord& lastRec = rec[c - 1];
    if (lastRec.pixelProgram != -1 || lastRec.vertexProgram != -1) return false;
    const uint32_t blend = uint32_t(lastRec.colorOp);
    // A negative colorOp turns into a large unsigned number and fails here too.
    if (blend > 23) return false;
    // Pass flags and lighting bits.
    uint32_t passFlags = 0, lighting = 0;
    bool keepFirst = false, transform = false, transformFlag = false;
    for (uint32_t n = 0; n < c; ++n) {
        const uint32_t f = uint32_t(rec[n].stageFlags), a = uint32_t(rec[n].argBits);
        if (f & 0x80000) keepFirst = true;
        if ((a & 0x30) || (f & 0x60)) lighting = 1;
        if (rec[n].transform != -1) {
            transform = true;
            if (f & 0x800000) transformFlag = true;
        }
    }
    if (!firstPass && (programFlags & 0x44000000) && !keepFirst) passFlags |= 0x10;
    // Bits 4 and 8 choose the cull mode further down; 4 wins when the program flags ask for both.
    if (programFlags & 0x1800020)
        passFlags |= 4;
    else if (programFlags & 0x40)
        passFlags |= 8;
    if (transform) passFlags |= 0x800 | (transformFlag ? 0x400 : 0);

    words->push_back(blend);
    words->push_back(passFlags);
    words->push_back(lighting);
    for (uint32_t n = 0; n < c; ++n) words->push_back(TexCoordWord(rec[n]));
    for (uint32_t n = 0; n < c; ++n) words->push_back(uint32_t(rec[n].texture));
    for (uint32_t n = 0; n < c; ++n)
        words->push_back(rec[n].transform == -1 ? 0xFFFFFFFF
                                                : uint32_t(rec[n].transform) +
                                                      ((uint32_t(rec[n].stageFlags) & 0x800000) ? 0x100 : 0));
    bool alphaRef192 = false;
    const Dx9ShaderEnv& env = s->env;
    for (uint32_t n = 0; n + 1 < c; ++n) {
        const GrStageRecord& r = rec[n];
        const uint32_t f = uint32_t(r.stageFlags);
        const bool bump = r.colorOp == 23 || r.alphaOp == 23;
        if (bump && (env.compatFlags & 0x400)) return false;
        Block stage, sampler;
        if (!Args(r, n, false, &stage)) return false;
        // Operation 16 selects argument 2, whose Direct3D default is the current value, so the
        // alpha of the earlier stages passes on without any argument being set.
        if (r.alphaOp == 16) {
            stage.Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        } else {
            if (!Args(r, n, true, &stage)) return false;
            // Overwritten by each record that gets here, so the last one whose alpha operation is
            // not 16 decides the alpha reference.
            alphaRef192 = f & 0x40000;
        }
        sampler.Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // Bump stages keep linear filtering, and so do devices whose anisotropy was rounded down
        // to 0.
        if (((f & 0x2000) || env.highQualityFilter == 1) && env.anisotropy && !bump) {
            sampler.Set(D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
            sampler.Set(D3DSAMP_MAXANISOTROPY, env.anisotropy);
        } else {
            sampler.Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        }
        // Mip levels are blended when trilinear is on, when the record has 0x20000 or when the
        // high-quality setting is 1; flag 0x10000 overrides all three.
        const bool point = (f & 0x10000) || (!env.trilinear && !(f & 0x20000) && env.highQualityFilter != 1);
        sampler.Set(D3DSAMP_MIPFILTER, point ? D3DTEXF_POINT : D3DTEXF_LINEAR);
        // Sampler states are 32-bit words, so the float travels as its bit pattern. A negative
        // bias picks sharper mip levels, and 0x8000 wins when both flags are set.
        if (f & 0x8000)
            sampler.Set(D3DSAMP_MIPMAPLODBIAS, FloatBits(-0.5f));
        else if (f & 0x4000)
            sampler.Set(D3DSAMP_MIPMAPLODBIAS, FloatBits(0.5f));
        if (r.texture != -1) {
            if (f & 0x1000) stage.Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
            if (f & 0x80) sampler.Set(D3DSAMP_ADDRESSU, 3);
            if (f & 0x100) sampler.Set(D3DSAMP_ADDRESSV, 3);
        }
        // The stage number is passed along because Direct3D's defaults depend on it: the colour
        // operation starts as modulate on stage 0 and disabled on the others.
        stage.DropDefaults([n](uint32_t st) { return Dx9ShaderStageDefault(n, st); });
        sampler.DropDefaults([](uint32_t st) { return Dx9ShaderSamplerDefault(st); });
        stage.Append(words, 1);
        sampler.Append(words, 1);
    }
    // Two empty masks for unit c - 1, so that Keep finds a pair for each of the c units.
    words->push_back(0);
    words->push_back(0);
    Block render;
    if (blend != 0) {
        const BlendEntry& e = kBlend[blend];
        render.Set(D3DRS_SRCBLEND, e.src);
        render.Set(D3DRS_DESTBLEND, e.dest);
        render.Set(D3DRS_ALPHABLENDENABLE, 1);
        if (e.alphaTest) {
            render.Set(D3DRS_ALPHATESTENABLE, 1);
            // Blend 5 adds the source colour whatever its alpha, so its reference of 0 lets every
            // pixel pass. The usual reference of 1 rejects only alpha 0.
            const uint32_t ref = blend == 5 ? 0 : alphaRef192 ? 192 : (blend == 1 || blend == 2) ? 128 : 1;
            // These two modes turn the alpha test round: blend 2 with reference 128 passes alpha
            // up to 127, and blend 8 with reference 1 rejects only 255, where its source factor is
            // 0.
            if (blend == 2 || blend == 8) {
                render.Set(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
                render.Set(D3DRS_ALPHAREF, 255 - ref);
            } else {
                render.Set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                render.Set(D3DRS_ALPHAREF, ref);
            }
        }
    }
    render.Set(D3DRS_CULLMODE, (passFlags & 4) ? D3DCULL_CCW : (passFlags & 8) ? D3DCULL_CW : D3DCULL_NONE);
    // The first matching bit wins, so a program gets one of these stencil settings even if several
    // bits are set.
    if (programFlags & 0x800000)
        render.Set(D3DRS_STENCILPASS, 4);   // INCRSAT
    else if (programFlags & 0x1000000)
        render.Set(D3DRS_STENCILPASS, 5);   // DECRSAT
    else if (programFlags & 0x2000000)
        render.Set(D3DRS_STENCILFUNC, D3DCMP_LESS);
    else
        render.Set(D3DRS_STENCILPASS, 3);   // REPLACE
    if (uint32_t(lastRec.stageFlags) & 0x400000) render.Set(D3DRS_FILLMODE, 2);
    render.DropDefaults([](uint32_t st) { return Dx9ShaderRenderDefault(st); });
    // The stencil states are numbered above 31, so the render block needs the second mask word.
    render.Append(words, 2);
    return true;
}

// Returns an object even when no pass compiled; Usable tells the difference.
Dx9ProgramObject* Dx9ShaderStageCreate(Dx9ShaderState* s, uint32_t id) {
    auto* p = new StageProgram(s, id);
    p->Build();
    return p;
}
