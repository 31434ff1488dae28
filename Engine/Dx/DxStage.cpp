// Stage program passes: compiling, validating and applying the texture-stage
// and render-state blocks of each pass, and the pixel shaders.
#include "Engine/Dx/DxStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxHandlers.h"

namespace {

constexpr const char* kSrc = "DxStage";

// Texture-stage state numbers.
enum : uint32_t {
    TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5, TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11, TSS_ADDRESSU = 13, TSS_ADDRESSV = 14, TSS_MAGFILTER = 16, TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18, TSS_LODBIAS = 19, TSS_MAXANISOTROPY = 21, TSS_TRANSFORMFLAGS = 24,
};
// Render states, as bits of RS0 (0-31) and RS1 (32-63).
enum : uint32_t {
    RS_FILLMODE = 8, RS_ALPHATESTENABLE = 15, RS_SRCBLEND = 19, RS_DESTBLEND = 20, RS_CULLMODE = 22, RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25, RS_ALPHABLENDENABLE = 27, RS_ZBIAS = 47, RS_STENCILPASS = 55, RS_STENCILFUNC = 56,
    RS_FOGCOLOR = 34,
};
// Each mask is the complement of the states listed above: a set bit is a state that a block may
// not carry. The fog colour, state 34, is refused as well, because ApplyBlocks sends it apart from
// the blocks.
constexpr uint32_t kTssRefused = 0xFED09781u, kRs0Refused = 0xF4A77EFFu, kRs1Refused = 0xFE7F7FFFu;
enum : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_COMPLEMENT = 0x10 };

constexpr uint32_t kDevice = 0x1;  // fog colour: the device's own
// One blend operation seen from two sides. CompileStage uses stageOp, swap and complementA to
// combine a stage with the one before it; CompilePassStates and the fog code use the rest when the
// operation blends a pass into the frame buffer.
struct OpRow {
    uint32_t stageOp;  // 0: no single-stage form
    bool     swap, complementA;
    uint32_t src, dst;
    bool     alphaTest;
    uint32_t fogKind;  // kDevice, or 0 with the colour in fog
    uint32_t fog;
};
// Indexed by the operation number, 0 to 23, so the order of the rows matters. Rows 5 and 19 share
// stage operation 18 and differ there by the swapped arguments, as do rows 21 and 22 with
// operation 16.
const OpRow kOps[24] = {
    {2, false, false, 2, 1, false, kDevice, 0},       // 0
    {0, false, false, 2, 1, true, kDevice, 0},        // 1
    {0, false, false, 2, 1, true, kDevice, 0},        // 2
    {7, false, false, 2, 2, false, 0, 0x00000000},    // 3
    {0, false, false, 5, 2, true, 0, 0x00000000},     // 4
    {18, false, false, 2, 5, true, 0, 0x00000000},    // 5
    {11, false, false, 2, 4, false, 0, 0x00000000},   // 6
    {13, false, false, 5, 6, true, kDevice, 0},       // 7
    {0, false, false, 6, 5, true, kDevice, 0},        // 8
    {0, false, false, 3, 4, false, 0, 0x00000000},    // 9
    {0, false, false, 4, 3, false, 0, 0xFFFFFFFF},    // 10
    {15, false, false, 2, 6, false, 0, 0x00000000},   // 11
    {0, false, false, 6, 2, false, 0, 0x00000000},    // 12
    {4, false, false, 9, 1, false, 0, 0xFFFFFFFF},    // 13
    {5, false, false, 9, 3, false, 0, 0xFF7F7F7F},    // 14
    {4, false, true, 1, 4, false, 0, 0x00000000},     // 15
    {3, false, false, 1, 2, false, kDevice, 0},       // 16
    {0, false, false, 2, 1, true, kDevice, 0},        // 17
    {0, false, false, 2, 1, true, kDevice, 0},        // 18
    {18, true, false, 5, 2, true, 0, 0x00000000},     // 19
    {0, false, false, 2, 5, true, 0, 0x00000000},     // 20
    {16, false, false, 5, 6, true, kDevice, 0},       // 21
    {16, true, false, 6, 5, true, kDevice, 0},        // 22
    {22, false, false, 1, 1, false, kDevice, 0},      // 23
};

// The value a state has when its block leaves it out. Compiling drops values equal to these and
// ApplyBlocks sends these for states that disappear, so both have to use the same table. The
// colour op is 4 at stage 0 but 1, disabled, at later stages, which is why an empty block there
// ends the cascade.
uint32_t StageDefault(uint32_t stage, uint32_t state) {
    switch (state) {
        case TSS_COLOROP: return stage == 0 ? 4 : 1;
        case TSS_COLORARG1: return 2;
        case TSS_COLORARG2: return 1;
        case TSS_ALPHAOP: return stage == 0 ? 2 : 1;
        case TSS_ALPHAARG1: return 2;
        case TSS_ALPHAARG2: return 1;
        case TSS_TEXCOORDINDEX: return stage;
        case TSS_ADDRESSU: case TSS_ADDRESSV: return 1;
        case TSS_MAGFILTER: case TSS_MINFILTER: return 1;
        case TSS_MAXANISOTROPY: return 1;
        default: return 0;  // bump matrix, mip filter, LOD bias, transform flags
    }
}
// The same contract for render states: a value left out while compiling is the one ApplyBlocks
// restores.
uint32_t RenderDefault(uint32_t state) {
    switch (state) {
        case RS_FILLMODE: return 3;
        case RS_SRCBLEND: return 2;
        case RS_DESTBLEND: return 1;
        case RS_CULLMODE: return 3;
        case RS_ALPHAFUNC: return 8;
        case RS_STENCILPASS: return 1;
        case RS_STENCILFUNC: return 8;
        default: return 0;
    }
}

// Direct3D takes float states such as the LOD bias as a 32-bit word holding the float's bits, so a
// plain conversion would send the wrong value.
uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// A state block under construction: values by state number.
struct Block {
    uint32_t mask[2] = {};
    uint32_t value[64] = {};
    void Set(uint32_t state, uint32_t v) {
        mask[state >> 5] |= 1u << (state & 31);
        value[state] = v;
    }
    // Writes the mask, then its values from the highest bit down. With states 1 and 4 set that is
    // 0x12, the value of 4, the value of 1. Readers have to walk the bits in the same order, since
    // the words carry no state numbers.
    void Append(std::vector<uint32_t>& out, uint32_t word) const {  // one 32-bit mask
        out.push_back(mask[word]);
        for (int b = 31; b >= 0; --b)
            if (mask[word] & (1u << b)) out.push_back(value[word * 32 + uint32_t(b)]);
    }
};

bool DevHasTexture(const GrStageRecord& r) { return r.texture != -1; }

// Header offsets within a pass block.
struct PassView {
    const uint32_t* w;
    uint32_t        n;
    uint32_t blendOp() const { return w[0]; }
    int32_t pixelProgram() const { return int32_t(w[1]); }
    int32_t vertexProgram() const { return int32_t(w[2]); }
    uint32_t passFlags() const { return w[3]; }
    const uint32_t* texCoord() const { return w + 4; }
    const uint32_t* texFlags() const { return w + 4 + n; }
    const uint32_t* texIndex() const { return w + 4 + 2 * n; }
    const uint32_t* stageFlags() const { return w + 4 + 3 * n; }
    const uint32_t* transform() const { return w + 4 + 4 * n; }
    const uint32_t* blocks() const { return w + 4 + 5 * n; }
};

// Makes an empty record for an id not seen before. Growing the table may move the records, so a
// pointer kept across a call with a higher id can go stale.
DxProgramRecord* Record(DxShadDevice* dev, uint32_t id) {
    if (dev->programs.size() <= id) dev->programs.resize(size_t(id) + 1);
    return &dev->programs[id];
}

PassView View(const DxProgramRecord& rec, uint32_t p) { return {rec.data.data() + rec.dataOffset[p], rec.recordCount[p]}; }

// Compiles stage k of a pass into `out`; false when it has no one-stage form.
bool CompileStage(DxShadDevice* dev, const GrStageRecord& r, uint32_t k, bool* alphaRef192, std::vector<uint32_t>& out) {
    const bool bump = r.colorOp == 23 || r.alphaOp == 23;
    if (bump && (dev->compat & 0x400)) return false;
    if (r.colorOp < 0 || r.colorOp > 23 || r.alphaOp < 0 || r.alphaOp > 23) return false;
    const OpRow& co = kOps[r.colorOp];
    const OpRow& ao = kOps[r.alphaOp];
    if (!co.stageOp || !ao.stageOp) return false;
    Block b;
    const uint32_t bits = uint32_t(r.argBits);
    // Turns argument bits into the two stage arguments. For A the texture wins over diffuse,
    // diffuse over the factor, and with no bit set it is the current colour; B has no texture
    // choice.
    auto args = [&](uint32_t aTex, uint32_t aDiff, uint32_t aFac, uint32_t bDiff, uint32_t bFac, uint32_t aComp,
                    uint32_t bComp, const OpRow& op, uint32_t arg1, uint32_t arg2) {
        uint32_t A = (bits & aTex) ? TA_TEXTURE : (bits & aDiff) ? TA_DIFFUSE : (bits & aFac) ? TA_TFACTOR : TA_CURRENT;
        uint32_t B = (bits & bDiff) ? TA_DIFFUSE : (bits & bFac) ? TA_TFACTOR : TA_CURRENT;
        // The row's complement and the record's own cancel out: operation 15 with the complement
        // bit set uses A unchanged.
        if (((bits & aComp) != 0) != op.complementA) A |= TA_COMPLEMENT;
        if (bits & bComp) B |= TA_COMPLEMENT;
        b.Set(arg1, op.swap ? B : A);
        b.Set(arg2, op.swap ? A : B);
    };
    args(0x1, 0x10, 0x4, 0x400, 0x100, 0x40, 0x1000, co, TSS_COLORARG1, TSS_COLORARG2);
    b.Set(TSS_COLOROP, co.stageOp);
    args(0x2, 0x20, 0x8, 0x800, 0x200, 0x80, 0x2000, ao, TSS_ALPHAARG1, TSS_ALPHAARG2);
    b.Set(TSS_ALPHAOP, r.alphaOp == 16 ? 3 : ao.stageOp);
    // Set by one stage and kept for the whole pass; CompilePassStates turns it into an alpha
    // reference of 192.
    if (r.stageFlags & 0x40000) *alphaRef192 = true;
    const uint32_t f = uint32_t(r.stageFlags);
    b.Set(TSS_MAGFILTER, 2);
    // Anisotropic filtering needs the record's flag and the device's capability, and is not used
    // for bump stages. The degree is 16, 8 or 4 by capability, the larger one tested first.
    if ((f & 0x2000) && (dev->caps & 0x2) && !bump) {
        b.Set(TSS_MINFILTER, 3);
        b.Set(TSS_MAXANISOTROPY, (dev->caps & 0x8) ? 16 : (dev->caps & 0x4) ? 8 : 4);
    } else {
        b.Set(TSS_MINFILTER, 2);
    }
    // Flag 0x10000 forces point mip filtering even when the device asks for trilinear.
    b.Set(TSS_MIPFILTER, (f & 0x10000) ? 1 : (dev->trilinear || (f & 0x20000)) ? 2 : 1);
    if (f & 0x8000)
        b.Set(TSS_LODBIAS, FloatBits(-0.5f));
    else if (f & 0x4000)
        b.Set(TSS_LODBIAS, FloatBits(0.5f));
    // Without a texture these states stay out of the block, so ApplyBlocks puts back their
    // defaults if an earlier pass had set them.
    if (DevHasTexture(r)) {
        b.Set(TSS_TRANSFORMFLAGS, DxProgramTransformFlags(r.stageFlags, r.texCoord, r.transform));
        b.Set(TSS_TEXCOORDINDEX, DxProgramTexCoordIndex(r.texCoord));
        if (f & 0x80) b.Set(TSS_ADDRESSU, 3);
        if (f & 0x100) b.Set(TSS_ADDRESSV, 3);
    }
    // Colour op 4 is dropped at stage 0, where it is the default, but kept at stage 1. Leaving it
    // out loses nothing, as a missing bit means the default.
    for (uint32_t s = 0; s < 32; ++s)
        if ((b.mask[0] & (1u << s)) && b.value[s] == StageDefault(k, s)) b.mask[0] &= ~(1u << s);
    b.Append(out, 0);
    return true;
}

// Builds the frame buffer side of a pass from its terminator record: blending, alpha test,
// culling, stencil and wireframe.
void CompilePassStates(const GrStageRecord& term, uint32_t programFlags, uint32_t p, bool alphaRef192,
                       std::vector<uint32_t>& out) {
    Block b;
    const uint32_t op = uint32_t(term.colorOp);
    ASSERT_AT(op <= 23, kSrc, 199);
    const OpRow& row = kOps[op];
    // Operation 0 writes opaque: neither blending nor the alpha test is set, even when
    // programFlags has bit 0x2.
    if (op != 0) {
        b.Set(RS_ALPHABLENDENABLE, 1);
        b.Set(RS_SRCBLEND, row.src);
        b.Set(RS_DESTBLEND, row.dst);
        if (row.alphaTest || (programFlags & 0x2)) {
            b.Set(RS_ALPHATESTENABLE, 1);
            // Operation 5 comes first and keeps reference 0 even if a stage asked for 192.
            // Operations 1 and 2 take 128, the others 1.
            const uint32_t r = op == 5 ? 0 : alphaRef192 ? 192 : (op == 1 || op == 2) ? 128 : 1;
            // For these three the test is turned round to less-or-equal with a mirrored reference:
            // operation 2 with 128 passes alpha up to 127, while operation 1 passes alpha from 128
            // up.
            if (op == 2 || op == 8 || op == 12) {
                b.Set(RS_ALPHAFUNC, 4);
                b.Set(RS_ALPHAREF, 255 - r);
            } else {
                b.Set(RS_ALPHAFUNC, 7);
                b.Set(RS_ALPHAREF, r);
            }
        }
    }
    // Bit 0x4 wins over 0x8; with neither set, culling is off.
    b.Set(RS_CULLMODE, (programFlags & 0x4) ? 3 : (programFlags & 0x8) ? 2 : 1);
    if (programFlags & 0x800000)
        b.Set(RS_STENCILPASS, 4);
    else if (programFlags & 0x1000000)
        b.Set(RS_STENCILPASS, 5);
    else if (programFlags & 0x2000000)
        b.Set(RS_STENCILFUNC, 2);
    else
        b.Set(RS_STENCILPASS, 3);
    // Wireframe passes get their pass number as depth bias, which lifts later passes over earlier
    // ones. For pass 0 the bias is the default and drops out below.
    if (term.stageFlags & 0x400000) {
        b.Set(RS_FILLMODE, 2);
        b.Set(RS_ZBIAS, p);
    }
    for (uint32_t s = 0; s < 64; ++s)
        if ((b.mask[s >> 5] & (1u << (s & 31))) && b.value[s] == RenderDefault(s)) b.mask[s >> 5] &= ~(1u << (s & 31));
    // The terminator counts among the n records, so ApplyBlocks reads a block for it too. The zero
    // mask brings its stage back to the defaults, whose disabled colour op ends the cascade.
    out.push_back(0);  // the empty block of the terminator's position
    out.push_back(b.mask[0]);
    out.push_back(b.mask[1]);
    for (uint32_t w = 0; w < 2; ++w)
        for (int s = 31; s >= 0; --s)
            if (b.mask[w] & (1u << s)) out.push_back(b.value[w * 32 + uint32_t(s)]);
}

// Appends one pass to the record's data in the layout PassView reads. The last of the n records is
// the terminator: it gives the blend operation and the programs, and the records before it are the
// texture stages. On false the data is left half written, and BuildPass cuts it back.
bool CompilePass(DxShadDevice* dev, DxProgramRecord& rec, uint32_t p, const GrStageRecord* r, uint32_t n,
                 uint32_t programFlags) {
    ASSERT_AT(n >= 2 && n <= 7, kSrc, 240);
    std::vector<uint32_t>& d = rec.data;
    const GrStageRecord& term = r[n - 1];
    d.push_back(uint32_t(term.colorOp));
    d.push_back(uint32_t(term.pixelProgram));
    d.push_back(uint32_t(term.vertexProgram));
    uint32_t passFlags = 0;
    for (uint32_t k = 0; k + 1 < n; ++k)
        if (DevHasTexture(r[k])) passFlags |= 0x800;
    d.push_back(passFlags);
    // A record without a texture gets its own stage number as coordinate index, the same value
    // StageDefault gives.
    for (uint32_t k = 0; k < n; ++k) d.push_back(DevHasTexture(r[k]) ? DxProgramTexCoordIndex(r[k].texCoord) : k);
    for (uint32_t k = 0; k < n; ++k)
        d.push_back(DevHasTexture(r[k]) ? DxProgramTransformFlags(r[k].stageFlags, r[k].texCoord, r[k].transform) : 0);
    for (uint32_t k = 0; k < n; ++k) d.push_back(uint32_t(r[k].texture));
    for (uint32_t k = 0; k < n; ++k) d.push_back(uint32_t(r[k].stageFlags));
    for (uint32_t k = 0; k < n; ++k) d.push_back(uint32_t(r[k].transform));
    bool ref192 = false;
    for (uint32_t k = 0; k + 1 < n; ++k)
        if (!CompileStage(dev, r[k], k, &ref192, d)) return false;
    CompilePassStates(term, programFlags, p, ref192, d);
    return true;
}

// Sends without comparing and records the value; the caller decides whether a send is needed and
// keeps stageMask up to date.
void SendStage(DxShadDevice* dev, uint32_t k, uint32_t state, uint32_t v) {
    dev->d3d->SetTextureStageState(k, D3DTEXTURESTAGESTATETYPE(state), v);
    dev->stageValue[k][state] = v;
}
void SendRender(DxShadDevice* dev, uint32_t state, uint32_t v) {
    dev->d3d->SetRenderState(D3DRENDERSTATETYPE(state), v);
    dev->rsValue[state] = v;
}

// Program -1 means no pixel shader, handle 0. Others are assembled and created on first use and
// kept until DxProgramReleasePixel; the constants found on the way stay with the program for
// DxShadUploadPixelConsts. On failure the handle stays 0, so the next use tries again.
bool SetPixelShader(DxShadDevice* dev, int32_t program) {
    uint32_t handle = 0;
    if (program != -1) {
        if (!(dev->caps & 0x8000)) return false;
        if (dev->pixelPrograms.size() <= uint32_t(program)) dev->pixelPrograms.resize(size_t(program) + 1);
        DxPixelProgram& pp = dev->pixelPrograms[uint32_t(program)];
        if (!pp.handle) {
            uint32_t bytes = 0, count = 0;
            const void* data = nullptr;
            const char* const* names = nullptr;
            ASSERT_AT(dev->callbacks && dev->callbacks->PixelProgramGetData, kSrc, 285);
            dev->callbacks->PixelProgramGetData(uint32_t(program), &bytes, &data, &count, &names);
            std::vector<uint32_t> tokens;
            if (!DxShadAsmPixelShader(bytes, static_cast<const uint32_t*>(data), count, names, &tokens, &pp.consts,
                                      dev->callbacks))
                return false;  // malformed program data, logged
            if (dev->d3d->CreatePixelShader(tokens.data(), &pp.handle) != D3D_OK) {
                pp.handle = 0;
                return false;
            }
            if (dev->callbacks->IdSetLoaded) dev->callbacks->IdSetLoaded(dev->deviceId, 9, uint32_t(program));
        }
        handle = pp.handle;
    }
    if (handle != dev->currentPixelShader) {
        dev->d3d->SetPixelShader(handle);
        dev->currentPixelShader = handle;
    }
    return true;
}

// Brings the device from the cached state to the given blocks, sending just the differences. The
// input is n stage blocks, then two render-state masks with their values. On a false result the
// stages already handled stay applied, and the caches describe them as such.
bool ApplyBlocks(DxShadDevice* dev, const uint32_t* blocks, uint32_t n, int32_t pixelProgram, uint32_t blendOp,
                 bool hasFog, bool shader) {
    if (shader && !(dev->caps & 0x800000)) return false;
    ASSERT_AT(n <= 7, kSrc, 312);
    const uint32_t* w = blocks;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t mask = *w++;
        if (mask & kTssRefused) {
            LogMsgA(LOG_LEVEL_ERROR, "Invalid bits 0x%08x in TSS mask 0x%08x", mask & kTssRefused, mask);
            return false;
        }
        uint32_t values[32] = {};
        for (int b = 31; b >= 0; --b)
            if (mask & (1u << b)) values[b] = *w++;
        // With a vertex shader the coordinates come from the shader, so the index is dropped and
        // the transform keeps its projection bit alone: 0x103 becomes 0x100, and 2 becomes 0.
        if (shader) {
            mask &= ~(1u << TSS_TEXCOORDINDEX);
            values[TSS_TRANSFORMFLAGS] &= 0x100;
        }
        const uint32_t prev = dev->stageMask[k];
        for (uint32_t s = 0; s < 32; ++s) {
            const uint32_t bit = 1u << s;
            // A state in the old mask but not in the new one goes back to its default. One in the
            // new mask is sent unless the old mask had it with the same value.
            if ((prev & bit) && !(mask & bit)) SendStage(dev, k, s, StageDefault(k, s));
            else if ((mask & bit) && !((prev & bit) && dev->stageValue[k][s] == values[s])) SendStage(dev, k, s, values[s]);
        }
        dev->stageMask[k] = mask;
    }
    if (shader) {
        // Stages from n on get no block here, so an index or transform count left by an earlier
        // fixed-function pass would otherwise remain under the shader.
        for (uint32_t k = n; k < 7; ++k) {
            if (dev->stageMask[k] & (1u << TSS_TEXCOORDINDEX)) {
                SendStage(dev, k, TSS_TEXCOORDINDEX, k);
                dev->stageMask[k] &= ~(1u << TSS_TEXCOORDINDEX);
            }
            if ((dev->stageMask[k] & (1u << TSS_TRANSFORMFLAGS)) && (dev->stageValue[k][TSS_TRANSFORMFLAGS] & ~0x100u))
                SendStage(dev, k, TSS_TRANSFORMFLAGS, dev->stageValue[k][TSS_TRANSFORMFLAGS] & 0x100u);
        }
    }
    // Both masks come before the values, those of word 0 first, as CompilePassStates wrote them.
    const uint32_t m[2] = {w[0], w[1]};
    w += 2;
    if (m[0] & kRs0Refused) {
        LogMsgA(LOG_LEVEL_ERROR, "Invalid bits 0x%08x in RS0 mask 0x%08x", m[0] & kRs0Refused, m[0]);
        return false;
    }
    if (m[1] & kRs1Refused) {
        LogMsgA(LOG_LEVEL_ERROR, "Invalid bits 0x%08x in RS1 mask 0x%08x", m[1] & kRs1Refused, m[1]);
        return false;
    }
    uint32_t values[64] = {};
    for (uint32_t word = 0; word < 2; ++word)
        for (int b = 31; b >= 0; --b)
            if (m[word] & (1u << b)) values[word * 32 + uint32_t(b)] = *w++;
    for (uint32_t s = 0; s < 64; ++s) {
        const bool had = dev->rsMask[s >> 5] & (1u << (s & 31)), has = m[s >> 5] & (1u << (s & 31));
        if (had && !has) SendRender(dev, s, RenderDefault(s));
        else if (has && !(had && dev->rsValue[s] == values[s])) SendRender(dev, s, values[s]);
    }
    dev->rsMask[0] = m[0];
    dev->rsMask[1] = m[1];
    // Fog has to fade to what the blend leaves unchanged: black when adding (operation 3), white
    // when the frame buffer is multiplied (operation 13), otherwise the device's own colour. It
    // has a cache of its own because the render masks refuse state 34.
    if (hasFog && dev->fogOn) {
        const OpRow& row = kOps[blendOp <= 23 ? blendOp : 0];
        const uint32_t colour = row.fogKind == kDevice ? dev->fogColour : row.fog;
        if (!dev->fogColourKnown || dev->fogColourSent != colour) {
            dev->d3d->SetRenderState(D3DRENDERSTATETYPE(RS_FOGCOLOR), colour);
            dev->fogColourSent = colour;
            dev->fogColourKnown = true;
        }
    }
    // Comes last, so a pixel program that can't be made fails the pass after its other states were
    // sent.
    return SetPixelShader(dev, pixelProgram);
}

// A pass that names a vertex program is applied in shader form even if the caller didn't ask for
// it.
bool ApplyPass(DxShadDevice* dev, const DxProgramRecord& rec, uint32_t p, bool shader) {
    const PassView v = View(rec, p);
    return ApplyBlocks(dev, v.blocks(), v.n, v.pixelProgram(), v.blendOp(), true, shader || v.vertexProgram() != -1);
}

// Asks the device whether the state now applied can be drawn, so the pass has to be applied first.
// Stages 0 to 7 are left with no texture bound.
void Validation(DxShadDevice* dev, uint32_t n, const GrStageRecord* r, HRESULT* result, uint32_t* passes) {
    for (uint32_t k = 0; k < 8; ++k) dev->d3d->SetTexture(k, nullptr);
    GfxTexture* bumpTex = nullptr;
    // Devices with this flag get a small V8U8 texture on their bump stages while being validated.
    // One texture serves all of them and is unbound before its release.
    if (dev->compat & 0x800000) {
        for (uint32_t k = 0; k + 1 < n; ++k) {
            if (r[k].colorOp != 23 && r[k].alphaOp != 23) continue;
            if (!bumpTex && dev->d3d->CreateTexture(4, 4, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bumpTex) != D3D_OK) break;
            dev->d3d->SetTexture(k, bumpTex);
        }
    }
    *passes = 0;
    *result = dev->d3d->ValidateDevice(passes);
    if (bumpTex) {
        for (uint32_t k = 0; k < n; ++k) dev->d3d->SetTexture(k, nullptr);
        bumpTex->Release();
    }
}

// Builds (and applies) pass p; false on failure.
bool BuildPass(DxShadDevice* dev, uint32_t id, uint32_t p, bool useShader, bool* isLast) {
    ASSERT_AT(dev->callbacks && dev->callbacks->StageProgramGetPass, kSrc, 395);
    DxProgramRecord& rec = *Record(dev, id);
    // One record more than the texture stages, for the terminator, and at most 7. Two stages ask
    // for up to 3 records.
    uint32_t count = std::min(dev->textureStages + 1, 7u);
    const uint32_t offset = uint32_t(rec.data.size());
    rec.dataOffset[p] = offset;
    // Tries the longest pass first. If it doesn't compile or the device refuses it, the callback
    // is asked to split the program again with one record fewer, which moves work into later
    // passes.
    for (;;) {
        GrStageRecord r[8] = {};
        rec.recordCount[p] = count;
        uint32_t flags = 0, last = 0;
        // The callback receives the whole count array, with the counts of earlier passes settled,
        // and the number of records it used is read back from entry p.
        if (!dev->callbacks->StageProgramGetPass(id, p, rec.recordCount, r, &flags, &last)) return false;
        const uint32_t n = rec.recordCount[p];
        ASSERT_AT(n >= 2 && n <= count, kSrc, 406);
        bool accepted = false;
        if (CompilePass(dev, rec, p, r, n, flags)) {
            // Failing to apply ends the build at once; a shorter pass is tried just for a failed
            // compile or validation.
            if (!ApplyPass(dev, rec, p, useShader)) return false;
            // A single stage and its terminator is taken without asking the device.
            if (n < 3) {
                accepted = true;
            } else {
                HRESULT result;
                uint32_t passes;
                Validation(dev, n, r, &result, &passes);
                if (result == D3DERR_DEVICELOST) return false;
                // The device also has to manage it in one rendering pass; a count of 2 is refused
                // although the call succeeded.
                accepted = result == D3D_OK && passes < 2;
            }
        }
        if (accepted) {
            *isLast = last != 0;
            rec.built = p + 1;
            // passCount stays 0 until the last pass is built, so a non-zero value means the
            // program is complete.
            if (last) {
                rec.passCount = p + 1;
                rec.data.shrink_to_fit();
                if (dev->callbacks->IdSetLoaded) dev->callbacks->IdSetLoaded(dev->deviceId, 8, id);
            }
            return true;
        }
        // Cuts off the refused attempt, so the next one starts at the offset already stored for
        // this pass.
        rec.data.resize(offset);
        count = n - 1;
    }
}

}  // namespace

// Sources from 0 up name a vertex coordinate set. Negative ones select generated coordinates: -1
// the camera-space position, -2 the normal, -3 the reflection vector.
uint32_t DxProgramTexCoordIndex(int32_t source) {
    if (source >= 0) return uint32_t(source);
    switch (source) {
        case -1: return 0x20000;
        case -2: return 0x10000;
        case -3: return 0x30000;
    }
    EdAssertFail("coordinate source", kSrc, 445);
}

// 0x103 is three coordinates with projection, allowed just for generated sources. Otherwise a
// transform gives two coordinates, and -1 gives none.
uint32_t DxProgramTransformFlags(int32_t stageFlags, int32_t source, int32_t transform) {
    if (stageFlags & 0x1000) {
        ASSERT_AT((stageFlags & 0x1000000) && source < 0, kSrc, 451);
        return 0x103;
    }
    return transform != -1 ? 2 : 0;
}

// Puts back an empty record, so the next use compiles the program again from pass 0. An id beyond
// the table is ignored.
void DxProgramReset(DxShadDevice* dev, uint32_t programId) {
    if (programId < dev->programs.size()) dev->programs[programId] = DxProgramRecord{};
}

void DxProgramResetAll(DxShadDevice* dev) {
    for (DxProgramRecord& rec : dev->programs) rec = DxProgramRecord{};
}

// Applies a pass, compiling it first if needed, and fills the caller's description of it. New
// passes have to be asked for in order from 0, because building pass p sets built to p + 1 and so
// marks the ones before it as ready.
uint32_t DxProgramGetPass(DxShadDevice* dev, uint32_t programId, uint32_t pass, bool useShader, DxPassInfo* out) {
    ASSERT_AT(pass <= 7, kSrc, 462);
    DxProgramRecord* rec = Record(dev, programId);
    bool ok, last = false;
    if (pass < rec->built) {
        ok = ApplyPass(dev, *rec, pass, useShader);
        last = rec->passCount == pass + 1;
    } else {
        ok = BuildPass(dev, programId, pass, useShader, &last);
        rec = Record(dev, programId);
    }
    if (!ok) {
        // One failed pass discards the whole program, including the passes that worked.
        DxProgramReset(dev, programId);
        return 0;
    }
    const PassView v = View(*rec, pass);
    if (out) {
        out->n = v.n;
        for (uint32_t k = 0; k < v.n; ++k) {
            out->textureIndex[k] = int32_t(v.texIndex()[k]);
            out->stageFlags[k] = int32_t(v.stageFlags()[k]);
            out->transformIndex[k] = int32_t(v.transform()[k]);
        }
        out->usesTextures = (v.passFlags() & 0x800) != 0;
        out->vertexProgram = v.vertexProgram();
        out->isLast = last;
    }
    return 1;
}

// The pass must have been built, and n must equal its record count with the terminator included;
// both output arrays need room for n words.
void DxProgramPassTexCoords(const DxShadDevice* dev, uint32_t programId, uint32_t pass, uint32_t n, uint32_t* texCoord,
                            uint32_t* texFlags) {
    ASSERT_AT(programId < dev->programs.size() && pass < dev->programs[programId].built, kSrc, 492);
    const PassView v = View(dev->programs[programId], pass);
    ASSERT_AT(v.n == n, kSrc, 494);
    memcpy(texCoord, v.texCoord(), n * 4);
    memcpy(texFlags, v.texFlags(), n * 4);
}

// Returns the flags of the terminator record, the last of the n.
uint32_t DxProgramPassFlags(const DxShadDevice* dev, uint32_t programId, uint32_t pass) {
    ASSERT_AT(programId < dev->programs.size() && pass < dev->programs[programId].built, kSrc, 500);
    const PassView v = View(dev->programs[programId], pass);
    return v.stageFlags()[v.n - 1];
}

const uint32_t* DxProgramStageBlock(const DxShadDevice* dev, uint32_t programId, uint32_t pass, uint32_t stage) {
    ASSERT_AT(programId < dev->programs.size() && pass < dev->programs[programId].built, kSrc, 506);
    const PassView v = View(dev->programs[programId], pass);
    ASSERT_AT(stage <= v.n, kSrc, 508);  // stage n: the render-state masks
    const uint32_t* w = v.blocks();
    // A block is its mask plus one word for each set bit, so mask 0x12 is skipped with 3 words.
    // Going past n blocks, the terminator's empty one included, lands on the render-state masks.
    for (uint32_t k = 0; k < stage; ++k) w += 1 + __builtin_popcount(*w);
    return w;
}

// Builds by hand the blocks of a one-stage pass, texture times vertex colour with alpha blending,
// and sends them through ApplyBlocks so that the caches stay right. States not named here go back
// to their defaults if an earlier pass had set them, and the pixel shader is switched off. The fog
// colour is left alone.
void DxProgramApplyDefault(DxShadDevice* dev) {
    std::vector<uint32_t> b;
    Block s;
    s.Set(TSS_COLOROP, 4);
    s.Set(TSS_COLORARG1, TA_TEXTURE);
    s.Set(TSS_COLORARG2, TA_DIFFUSE);
    s.Set(TSS_ALPHAOP, 4);
    s.Set(TSS_ALPHAARG1, TA_TEXTURE);
    s.Append(b, 0);
    b.push_back(0);  // stage 1 ends the cascade
    Block r;
    r.Set(RS_ALPHABLENDENABLE, 1);
    r.Set(RS_SRCBLEND, 5);
    r.Set(RS_DESTBLEND, 6);
    b.push_back(r.mask[0]);
    b.push_back(0);
    for (int s2 = 31; s2 >= 0; --s2)
        if (r.mask[0] & (1u << s2)) b.push_back(r.value[s2]);
    ApplyBlocks(dev, b.data(), 2, -1, 0, false, false);
}

// For use after states were set on the device directly. Marking the bits as cached matters too: a
// next pass that leaves such a state out then sends its default instead of assuming it is in
// place.
void DxProgramForgetStates(DxShadDevice* dev, uint32_t stage, uint32_t stateBits) {
    if (stage >= 7) return;
    // A cached bit with a value no state takes: never equal, so sent again.
    dev->stageMask[stage] |= stateBits;
    for (uint32_t s = 0; s < 32; ++s)
        if (stateBits & (1u << s)) dev->stageValue[stage][s] = 0xFFFFFFFFu;
}

// Sends the constants of the pass's pixel program that differ from the last ones sent. Nothing
// happens unless the program flag is set, the pass is built and it names a pixel program.
void DxShadUploadPixelConsts(DxShadDevice* dev, uint32_t programId, uint32_t programFlags, uint32_t pass,
                             const DxShadDrawConst* drawConsts, uint32_t drawCount) {
    if (!(programFlags & 0x10000000) || programId >= dev->programs.size() || pass >= dev->programs[programId].built)
        return;
    const int32_t pp = View(dev->programs[programId], pass).pixelProgram();
    if (pp == -1 || uint32_t(pp) >= dev->pixelPrograms.size()) return;
    // Room for 8 registers of 4 floats, filled with NaN, whose bits match no ordinary number, so a
    // register's first value gets sent.
    if (dev->psConstCache.size() < 8 * 4) dev->psConstCache.assign(8 * 4, NAN);
    for (const DxShadConst& c : dev->pixelPrograms[uint32_t(pp)].consts) {
        ASSERT_AT(c.reg <= 7, kSrc, 540);
        float v[4];
        DxShadConstValue(dev, c.id, drawConsts, drawCount, v);
        float* cached = &dev->psConstCache[c.reg * 4];
        if (memcmp(cached, v, 16) == 0) continue;
        // The cache takes the value just when the device accepted it; after a failure the next
        // draw tries again.
        if (dev->d3d->SetPixelShaderConstant(c.reg, v, 1) == D3D_OK) memcpy(cached, v, 16);
    }
}

void DxProgramReleasePixel(DxShadDevice* dev, uint32_t id) {
    if (id >= dev->pixelPrograms.size()) return;
    DxPixelProgram& pp = dev->pixelPrograms[id];
    if (pp.handle) {
        // Unbound before it is deleted. The cached handle is cleared as well, or a later shader
        // given the same number would be taken for the current one and not set.
        if (dev->currentPixelShader == pp.handle) {
            dev->d3d->SetPixelShader(0);
            dev->currentPixelShader = 0;
        }
        dev->d3d->DeletePixelShader(pp.handle);
    }
    pp.handle = 0;
    pp.consts.clear();
}

// Compiles the remaining passes ahead of drawing, starting after those a draw has already built.
// Building applies a pass, so the device's states change on the way. A program whose eighth pass
// is still not the last is discarded and reported as not available.
uint32_t DxProgramPrepare(DxShadDevice* dev, uint32_t programId) {
    if (!dev->d3d) return DDI_NO_DEVICE;
    if (dev->lost) return DDI_LOST;
    DxProgramRecord* rec = Record(dev, programId);
    if (rec->passCount) return DDI_OK;
    for (uint32_t p = rec->built; p < 8; ++p) {
        bool last = false;
        if (!BuildPass(dev, programId, p, false, &last)) {
            DxProgramReset(dev, programId);
            return DDI_NOT_AVAILABLE;
        }
        if (last) return DDI_OK;
    }
    DxProgramReset(dev, programId);
    return DDI_NOT_AVAILABLE;
}

// Works on the device's shader state, and answers DDI_NO_DEVICE when the device or that state is
// absent.
uint32_t DxCmdPrepareProgram(DxDevice* device, const DdiCommand* cmd) {
    DxShadDevice* dev = device ? DxDeviceShad(device) : nullptr;
    if (!dev) return DDI_NO_DEVICE;
    return DxProgramPrepare(dev, reinterpret_cast<const DdiCmdPrepareProgram*>(cmd)->programId);
}

// Without shader state there is nothing compiled to drop, so the call does nothing.
void DxProgramRelease(DxDevice* device, uint32_t id) {
    if (device && device->shad) DxProgramReset(device->shad, id);
}

void DxShaderReleasePixel(DxDevice* device, uint32_t id) {
    if (device && device->shad) DxProgramReleasePixel(device->shad, id);
}
