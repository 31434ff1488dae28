// Shader token stream check.
#include "Platform/Gfx/GfxShaderCheck.h"

namespace {

// RegType yields these values from a register token. Value 3 has two meanings, so RegisterOk looks
// at in.vertex first: it is the address register in a vertex shader and a texture register in a
// pixel shader.
enum : uint32_t {
    RegTemp = 0, RegInput = 1, RegConst = 2, RegAddrTex = 3, RegRastOut = 4, RegAttrOut = 5, RegTexCrdOut = 6,
    RegConstInt = 7, RegColorOut = 8, RegDepthOut = 9, RegSampler = 10, RegConstBool = 14, RegLoop = 15,
    RegLabel = 18, RegPredicate = 19,
};

// An opcode is the low 16 bits of an instruction token. Run handles OpEnd, OpComment, OpPhase,
// OpDcl and the three definition opcodes itself, before any table lookup, because their tokens do
// not follow the destination-then-sources layout that s_ops describes.
enum : uint32_t {
    OpNop = 0, OpMov = 1, OpExp = 14, OpLog = 15, OpLit = 16, OpFrc = 19, OpM4x4 = 20, OpM4x3 = 21, OpM3x4 = 22,
    OpM3x3 = 23, OpM3x2 = 24, OpCall = 25, OpCallNz = 26, OpLoop = 27, OpRet = 28, OpEndLoop = 29, OpLabel = 30,
    OpDcl = 31, OpPow = 32, OpCrs = 33, OpSgn = 34, OpAbs = 35, OpNrm = 36, OpSinCos = 37, OpRep = 38,
    OpEndRep = 39, OpIf = 40, OpElse = 42, OpEndIf = 43, OpMova = 46, OpDefB = 47, OpDefI = 48,
    OpTexCoord = 64, OpTexKill = 65, OpTex = 66, OpTexDepth = 87, OpBem = 89, OpLrp = 18, OpDef = 81,
    OpPhase = 0xFFFD, OpComment = 0xFFFE, OpEnd = 0xFFFF,
};

// Version masks: which versions know an opcode.
enum : uint32_t {
    // Each version has its own bit, and VersionLimits puts exactly one of them in
    // Limits::versionBit, so a single AND against a mask tells whether a version belongs to a
    // group. All nine bits together come to 511, which fits the 16-bit versions field of OpInfo.
    V10 = 1, V11 = 2, V20 = 4, V30 = 8,            // vertex 1.0, 1.1, 2.0, 3.0
    P11 = 16, P12 = 32, P14 = 64, P20 = 128, P30 = 256,   // pixel 1.0/1.1, 1.2/1.3, 1.4, 2.0, 3.0
    VS1 = V10 | V11, VS = VS1 | V20 | V30, VS2 = V20 | V30,
    PS1 = P11 | P12, PSA = P11 | P12 | P14, PS2 = P20 | P30,
};

// dst and src count the register parameters that Run passes to Param. The extra token of a
// relative address is not included, since Param consumes that itself. slots is the cost charged
// against Limits::slots, except in pixel 1.x, where Run charges 1 whatever the row says.
struct OpInfo {
    uint16_t op;
    uint8_t dst;
    uint8_t src;
    uint16_t versions;
    uint8_t slots;
    bool tex;   // a texture instruction of a pixel shader
};

// For version 1.x streams the counts here are the sole guide to where the next instruction starts,
// because those tokens carry no checked length. A wrong count would make Run take a parameter for
// an instruction or the reverse. OpTex and OpTexCoord show 0 sources because Run picks their count
// by version. OpLabel lists its label as a source since RegisterOk refuses flow-control registers
// as destinations.
const OpInfo s_ops[] = {
    {OpNop, 0, 0, VS | PSA | PS2, 1, false}, {OpMov, 1, 1, VS | PSA | PS2, 1, false},
    {2, 1, 2, VS | PSA | PS2, 1, false}, {3, 1, 2, VS | PSA | PS2, 1, false},   // add, sub
    {4, 1, 3, VS | PSA | PS2, 1, false}, {5, 1, 2, VS | PSA | PS2, 1, false},   // mad, mul
    {6, 1, 1, VS | PS2, 1, false}, {7, 1, 1, VS | PS2, 1, false},               // rcp, rsq
    {8, 1, 2, VS | PSA | PS2, 1, false}, {9, 1, 2, VS | P12 | P14 | PS2, 1, false},   // dp3, dp4
    {10, 1, 2, VS | PS2, 1, false}, {11, 1, 2, VS | PS2, 1, false},             // min, max
    {12, 1, 2, VS, 1, false}, {13, 1, 2, VS, 1, false},                         // slt, sge
    {OpExp, 1, 1, VS | PS2, 10, false}, {OpLog, 1, 1, VS | PS2, 10, false},
    {OpLit, 1, 1, VS, 3, false}, {17, 1, 2, VS, 1, false},                      // lit, dst
    {OpLrp, 1, 3, VS2 | PSA | PS2, 2, false}, {OpFrc, 1, 1, VS | PS2, 3, false},
    {OpM4x4, 1, 2, VS | PS2, 4, false}, {OpM4x3, 1, 2, VS | PS2, 3, false}, {OpM3x4, 1, 2, VS | PS2, 4, false},
    {OpM3x3, 1, 2, VS | PS2, 3, false}, {OpM3x2, 1, 2, VS | PS2, 2, false},
    {OpCall, 0, 1, VS2 | P30, 2, false}, {OpCallNz, 0, 2, VS2 | P30, 3, false},
    {OpLoop, 0, 2, VS2 | P30, 3, false}, {OpRet, 0, 0, VS2 | P30, 1, false}, {OpEndLoop, 0, 0, VS2 | P30, 2, false},
    {OpLabel, 0, 1, VS2 | P30, 0, false}, {OpPow, 1, 2, VS2 | PS2, 3, false}, {OpCrs, 1, 2, VS2 | PS2, 2, false},
    {OpSgn, 1, 3, VS2, 3, false}, {OpAbs, 1, 1, VS2 | PS2, 1, false}, {OpNrm, 1, 1, VS2 | PS2, 3, false},
    {OpRep, 0, 1, VS2 | P30, 3, false}, {OpEndRep, 0, 0, VS2 | P30, 2, false}, {OpIf, 0, 1, VS2 | P30, 3, false},
    {OpElse, 0, 0, VS2 | P30, 1, false}, {OpEndIf, 0, 0, VS2 | P30, 1, false}, {OpMova, 1, 1, VS2, 1, false},
    {OpTexCoord, 1, 0, PSA, 1, true}, {OpTexKill, 1, 0, PSA | PS2, 1, true}, {OpTex, 1, 0, PSA | PS2, 1, true},
    {67, 1, 1, PS1, 1, true}, {68, 1, 1, PS1, 1, true}, {69, 1, 1, PS1, 1, true}, {70, 1, 1, PS1, 1, true},
    {71, 1, 1, PS1, 1, true}, {72, 1, 1, PS1, 1, true}, {73, 1, 1, PS1, 1, true}, {74, 1, 1, PS1, 1, true},
    {76, 1, 2, PS1, 1, true}, {77, 1, 1, PS1, 1, true},
    {78, 1, 1, VS, 1, false}, {79, 1, 1, VS, 1, false},                         // expp, logp
    {80, 1, 3, PSA, 1, false},                                                  // cnd
    {82, 1, 1, P12, 1, true}, {83, 1, 1, P12, 1, true}, {84, 1, 1, P12, 1, true}, {85, 1, 1, P12, 1, true},
    {86, 1, 1, P12, 1, true}, {OpTexDepth, 1, 0, P14, 1, true},
    {88, 1, 3, P12 | P14 | PS2, 1, false},                                      // cmp
    {OpBem, 1, 2, P14, 2, false}, {90, 1, 3, PS2, 2, false},                    // dp2add
};

// Linear search, so the rows need no order. An opcode without a row gives nullptr, which Run
// reports in the same way as a row that lacks the current version's bit.
const OpInfo* FindOp(uint32_t op) {
    for (const OpInfo& o : s_ops)
        if (o.op == op)
            return &o;
    return nullptr;
}

// The register counts are exclusive bounds: with temps at 12, r0 to r11 pass and r12 fails. A zero
// in textures, samplers or colorOuts also tells RegisterOk that a pixel version lacks that
// register file. slots is inclusive, so a shader may use exactly that many.
struct Limits {
    uint32_t versionBit;
    uint32_t temps, inputs, consts, textures, samplers, colorOuts, texCrdOuts;
    uint32_t slots, texSlots;
    bool lengthField;   // instruction tokens carry their length (2.0 and up)
};

// Splits the version token into kind (high word), major and minor. 0xFFFE0101, for instance, is
// vertex 1.1 and 0xFFFF0104 is pixel 1.4. The kind must agree with in.vertex, and a refused
// version leaves l zeroed.
bool VersionLimits(uint32_t version, const GfxShaderCheckIn& in, Limits& l) {
    const uint32_t kind = version >> 16, major = (version >> 8) & 0xFF, minor = version & 0xFF;
    l = {};
    if (kind == 0xFFFE) {
        if (!in.vertex)
            return false;
        if (major == 1 && minor <= 1) {
            // Versions 1.0 and 1.1 share every limit and differ in their bit alone, which is what
            // lets Run refuse declarations in 1.0 and accept them in 1.1. The constant count comes
            // from the caller instead of being fixed here.
            l = {minor ? uint32_t(V11) : uint32_t(V10), 12, 16, in.vertexConsts, 0, 0, 2, 8, 128, 0, false};
            return true;
        }
        if (major == 2 && minor == 0) {
            l = {V20, 12, 16, in.vertexConsts, 0, 0, 2, 8, 256, 0, true};
            return true;
        }
        if (major == 3 && minor == 0) {
            l = {V30, 32, 16, in.vertexConsts, 0, 4, 12, 12, 512, 0, true};
            return true;
        }
        return false;
    }
    if (kind == 0xFFFF) {
        if (in.vertex)
            return false;
        if (major == 1 && minor <= 3) {
            l = {minor <= 1 ? uint32_t(P11) : uint32_t(P12), 2, 2, 8, 4, 0, 0, 0, 8, 4, false};
            return true;
        }
        if (major == 1 && minor == 4) {
            l = {P14, 6, 2, 8, 6, 0, 0, 0, 8, 6, false};
            return true;
        }
        if (major == 2 && minor == 0) {
            // From here on arithmetic and texture instructions have separate budgets: 64 slots and
            // 32 texture instructions. Run keeps the two counts apart, so neither uses up the
            // other.
            l = {P20, 12, 2, 32, 8, 16, 4, 0, 64, 32, true};
            return true;
        }
        if (major == 3 && minor == 0) {
            l = {P30, 32, 10, 224, 0, 16, 4, 0, 512, 0, true};
            return true;
        }
    }
    return false;
}

// The type is split in the token: bits 28 to 30 hold its low three bits and bits 11 and 12 its
// high two. For 0xA0000800 the first part gives 2 and the second 8, so the type is 10, a sampler.
// The number is in bits 0 to 10, just below the high type bits.
inline uint32_t RegType(uint32_t t) { return ((t >> 28) & 7) | ((t >> 8) & 0x18); }
inline uint32_t RegNum(uint32_t t) { return t & 0x7FF; }

// Walks one stream from front to back with pos as the shared cursor. Run sets lim from the version
// token before anything else, as RegisterOk, RegisterOkDcl and Param all depend on it. Param
// advances pos past each operand, and Run later derives the instruction's length from how far pos
// moved. The object holds references to the caller's in and out, so it must not outlive them.
struct Checker {
    const uint32_t* tok;
    size_t count;
    size_t pos;
    const GfxShaderCheckIn& in;
    GfxShaderCheckOut& out;
    Limits lim;
    bool pixel1x;
    // Constant read so far by the current instruction, or 0xFFFFFFFF for none. Run resets it
    // before each instruction's operands; without that, constants of two separate instructions
    // would be held against each other.
    uint32_t vsConstRead;
    // Set once an arithmetic instruction has been counted, and cleared by a phase marker. It
    // enforces the pixel 1.x rule that texture instructions come first.
    bool sawArith = false;

    // Always returns false, so a check can record its reason and leave in one statement, as in
    // "num < limit || Fail(...)". Callers pass the false on without calling Fail again, which
    // keeps the first and most exact reason.
    bool Fail(const char* why) {
        out.why = why;
        return false;
    }

    // A source or destination register within the version's register file.
    bool RegisterOk(uint32_t token, bool dest) {
        const uint32_t type = RegType(token), num = RegNum(token);
        const bool vertex = in.vertex;
        switch (type) {
        case RegTemp:
            return num < lim.temps || Fail("temporary register out of range");
        case RegInput:
            if (dest)
                return Fail("input register written");
            return num < lim.inputs || Fail("input register out of range");
        case RegConst:
            if (dest)
                return Fail("constant register written");
            return num < lim.consts || Fail("constant register out of range");
        case RegAddrTex:
            if (vertex) {
                if (num != 0)
                    return Fail("address register out of range");
                return true;
            }
            if (lim.textures == 0)
                return Fail("texture register in this version");
            // In pixel 1.0 to 1.3 a texture instruction leaves its result in the texture register
            // itself, so that register has to be a legal destination there. Later versions may
            // just read it.
            if (dest && lim.versionBit != P11 && lim.versionBit != P12)
                return Fail("texture register written");
            return num < lim.textures || Fail("texture register out of range");
        case RegRastOut:
            if (!vertex || !dest)
                return Fail("output register misused");
            return num < 3 || Fail("rasteriser output out of range");
        case RegAttrOut:
            if (!vertex || !dest)
                return Fail("output register misused");
            return num < 2 || Fail("colour output out of range");
        case RegTexCrdOut:
            if (!vertex || !dest)
                return Fail("output register misused");
            return num < lim.texCrdOuts || Fail("texture coordinate output out of range");
        case RegConstInt:
        case RegConstBool:
        case RegLoop:
        case RegLabel:
            // Of the versions known here, this leaves vertex 2.0, vertex 3.0 and pixel 3.0, the
            // same set that the flow-control opcodes have in s_ops.
            if (lim.versionBit & (V10 | V11 | P11 | P12 | P14 | P20))
                return Fail("flow-control register in this version");
            return !dest || Fail("flow-control register written");
        case RegColorOut:
            if (vertex || !dest || lim.colorOuts == 0)
                return Fail("colour output misused");
            return num < lim.colorOuts || Fail("colour output out of range");
        case RegDepthOut:
            // colorOuts is zero for pixel 1.x, so it doubles as the test for versions that have no
            // depth output register.
            if (vertex || !dest || lim.colorOuts == 0)
                return Fail("depth output misused");
            return num == 0 || Fail("depth output out of range");
        case RegSampler:
            if (dest || lim.samplers == 0)
                return Fail("sampler misused");
            return num < lim.samplers || Fail("sampler out of range");
        default:
            return Fail("register type not known");
        }
    }

    // Consumes one operand, plus the address token that follows a relative source from version 2.0
    // on. The bounds test precedes each read, so a cut-off stream fails without reading past
    // count.
    bool Param(bool dest) {
        if (pos >= count)
            return Fail("stream ends inside an instruction");
        const uint32_t t = tok[pos++];
        // Bit 31 is set in parameter tokens and clear in instruction tokens. Testing it here and
        // in Run catches an instruction with too few or too many operands at the first token out
        // of step.
        if (!(t & 0x80000000u))
            return Fail("parameter token without bit 31");
        if (!RegisterOk(t, dest))
            return false;
        if (dest) {
            // Bits 16 to 19 are the write mask, one bit for each of x, y, z and w. In 0x800F0000
            // the mask is 0xF, a write to all of r0.
            if (((t >> 16) & 0xF) == 0)
                return Fail("empty write mask");
            if (in.vertex && RegType(t) == RegAddrTex && lim.versionBit & VS1 && ((t >> 16) & 0xF) != 1)
                return Fail("address register written beyond x");
            return true;
        }
        if (RegType(t) == RegConst && in.vertex && lim.versionBit & VS1) {
            // Version 1 vertex shaders read one constant register per
            // instruction at most (relative reads count as one).
            const uint32_t key = (t & 0x2000) ? 0x10000u : RegNum(t);
            if (vsConstRead != 0xFFFFFFFFu && vsConstRead != key)
                return Fail("two constant registers read by one instruction");
            vsConstRead = key;
        }
        if (t & 0x2000) {
            if (!in.vertex || RegType(t) != RegConst)
                return Fail("relative addressing outside vertex constants");
            // Version 1 streams have no address token: bit 13 alone marks the relative read.
            // Consuming a token there would swallow the next operand or instruction.
            if (lim.lengthField) {
                if (pos >= count)
                    return Fail("stream ends inside an instruction");
                const uint32_t a = tok[pos++];
                if (!(a & 0x80000000u) || (RegType(a) != RegAddrTex && RegType(a) != RegLoop))
                    return Fail("relative address token malformed");
            }
        }
        return true;
    }

    bool Run() {
        if (count == 0)
            return Fail("empty stream");
        const uint32_t version = tok[0];
        if (!VersionLimits(version, in, lim))
            return Fail("version token not known");
        // Major and minor are compared as one number, which works because major is the higher
        // byte. A device maximum of 0xFFFF0200 admits 0xFFFF0104, since 0x0104 is below 0x0200.
        if ((version & 0xFFFF0000u) != (in.maxVersion & 0xFFFF0000u) || (version & 0xFFFF) > (in.maxVersion & 0xFFFF))
            return Fail("version above the device's");
        // Stored before the instructions are walked, so a stream that fails later still reports
        // its version. The token and slot counts are written at the end token alone.
        out.version = version;
        pixel1x = !in.vertex && (lim.versionBit & PSA);
        uint32_t slots = 0, texSlots = 0, phaseSlots = 0, phaseTex = 0;
        bool sawPhase = false;
        pos = 1;
        // Each pass takes one instruction, comment or marker, and pos must end on the token after
        // it. Success is possible only through the end token.
        while (pos < count) {
            const size_t start = pos;
            const uint32_t t = tok[pos++];
            const uint32_t op = t & 0xFFFF;
            if (op == OpEnd) {
                if (t != 0x0000FFFFu)
                    return Fail("end token malformed");
                // pos is already past the end token, so the count includes it. Whatever follows in
                // the buffer is not looked at, and count may therefore be larger than the shader.
                out.tokens = uint32_t(pos);
                out.slots = slots;
                out.textureSlots = texSlots;
                return true;
            }
            if (t & 0x80000000u)
                return Fail("instruction token with bit 31");
            if (op == OpComment) {
                const uint32_t len = (t >> 16) & 0x7FFF;
                // Comparing with count - pos, which cannot wrap because pos never exceeds count
                // here, avoids adding an untested length to pos. With 10 tokens and pos at 4, a
                // comment of 6 passes and one of 7 fails.
                if (len > count - pos)
                    return Fail("comment runs past the stream");
                pos += len;
                continue;
            }
            if (op == OpPhase) {
                if (lim.versionBit != P14 || sawPhase)
                    return Fail("phase marker misplaced");
                sawPhase = true;
                // Pixel 1.4 has its limits per phase, so the second phase starts with fresh counts
                // and may open with texture instructions again. slots and texSlots run on, as they
                // are the totals reported in out.
                phaseSlots = phaseTex = 0;
                sawArith = false;
                continue;
            }
            vsConstRead = 0xFFFFFFFFu;
            uint32_t params = 0;
            if (op == OpDcl) {
                if (in.face8)
                    return Fail("declaration inside a Direct3D 8 stream");
                if (lim.versionBit & (V10 | PSA))
                    return Fail("declaration in this version");
                if (pos >= count || !(tok[pos] & 0x80000000u))
                    return Fail("declaration usage token malformed");
                ++pos;
                // A missing token is read as 0, which lacks bit 31, so the next test rejects a
                // truncated stream as well as a malformed register.
                const uint32_t reg = pos < count ? tok[pos] : 0;
                if (!(reg & 0x80000000u))
                    return Fail("declaration register token malformed");
                const uint32_t type = RegType(reg);
                const bool ok = in.vertex ? (type == RegInput || (lim.versionBit == V30 && type == RegTexCrdOut) ||
                                             (lim.versionBit == V30 && type == RegSampler))
                                          : (type == RegInput || type == RegAddrTex || type == RegSampler);
                if (!ok || !RegisterOkDcl(reg))
                    return Fail("declaration of a register that cannot be declared");
                ++pos;
                params = 2;
            } else if (op == OpDef || op == OpDefI || op == OpDefB) {
                if (op != OpDef && !(lim.versionBit & (VS2 | P30)))
                    return Fail("integer or boolean constant in this version");
                if (pos >= count)
                    return Fail("stream ends inside an instruction");
                const uint32_t reg = tok[pos++];
                const uint32_t want = op == OpDef ? RegConst : op == OpDefI ? RegConstInt : RegConstBool;
                if (!(reg & 0x80000000u) || RegType(reg) != want)
                    return Fail("definition of a register that cannot be defined");
                if (want == RegConst && RegNum(reg) >= lim.consts)
                    return Fail("constant register out of range");
                if (want != RegConst && RegNum(reg) >= 16)
                    return Fail("integer or boolean constant out of range");
                const uint32_t n = op == OpDefB ? 1 : 4;
                if (n > count - pos)
                    return Fail("stream ends inside an instruction");
                // The values are skipped unread. They are raw data, not register tokens, so bit 31
                // may be either way: a negative float has it set.
                pos += n;
                params = 1 + n;
            } else {
                const OpInfo* info = FindOp(op);
                if (!info || !(info->versions & lim.versionBit))
                    return Fail("opcode not known to this version");
                uint32_t dst = info->dst, src = info->src;
                if (!in.vertex && (op == OpTex || op == OpTexCoord)) {
                    // The same opcode has three layouts: a destination alone in pixel 1.0 to 1.3,
                    // a destination and one source in 1.4, and a destination with coordinates and
                    // sampler from 2.0 on.
                    src = lim.versionBit == P14 ? 1 : lim.versionBit & PS2 ? 2 : 0;
                    if (op == OpTexCoord && (lim.versionBit & PS2))
                        return Fail("opcode not known to this version");
                }
                if (op == OpSinCos)
                    src = lim.versionBit & (V30 | P30) ? 1 : 3;
                if (dst && !Param(true))
                    return false;
                for (uint32_t i = 0; i < src; ++i)
                    if (!Param(false))
                        return false;
                // Counts the tokens actually consumed after the instruction token, address tokens
                // included. A mov from c[a0.x] in vertex 2.0 has a destination, a source and an
                // address token, so params is 3 and not the 2 that s_ops suggests.
                params = uint32_t(pos - start - 1);
                const bool tex = info->tex && !in.vertex;
                if (pixel1x && lim.versionBit != P14) {
                    if (tex && sawArith)
                        return Fail("texture instruction after arithmetic");
                }
                if (tex) {
                    // sawArith is cleared at the phase marker, so in 1.4 the order rule holds
                    // within each phase, while in 1.0 to 1.3 it holds for the whole shader.
                    if (pixel1x && sawArith && lim.versionBit == P14)
                        return Fail("texture instruction after arithmetic");
                    ++texSlots;
                    ++phaseTex;
                } else if (!(t & 0x40000000u) || in.vertex) {
                    // A co-issued pixel instruction shares its partner's slot.
                    slots += in.vertex || !pixel1x ? info->slots : 1;
                    ++phaseSlots;
                    sawArith = sawArith || info->slots;
                }
                // Bit 30 marks co-issue. The test comes after the counting, which is harmless as a
                // failure here ends the walk before any totals are stored.
                if ((t & 0x40000000u) && !pixel1x)
                    return Fail("co-issue outside pixel shader 1.x");
                if (lim.versionBit == P14 && (phaseSlots > lim.slots || phaseTex > lim.texSlots))
                    return Fail("too many instructions in a phase");
            }
            // Bits 24 to 27 state the number of parameter tokens. A mad without relative reads
            // must say 4, and a def 5: its register and four values. Comments and the end token
            // leave the loop body earlier and are not held to this.
            if (lim.lengthField && ((t >> 24) & 0xF) != params)
                return Fail("instruction length does not match its parameters");
            // Pixel 1.4 was already checked phase by phase. Two full phases give 16 slots, which
            // would wrongly fail against the per-phase limit of 8.
            if (lim.versionBit != P14) {
                if (slots > lim.slots)
                    return Fail("too many instruction slots");
                if (!in.vertex && texSlots > lim.texSlots)
                    return Fail("too many texture instructions");
            }
        }
        return Fail("no end token");
    }

    // Range check for declarations. RegisterOk cannot serve here: a declaration names inputs and
    // samplers in the destination position, where RegisterOk refuses them. It returns a bare
    // false, and Run supplies the reason.
    bool RegisterOkDcl(uint32_t reg) {
        const uint32_t type = RegType(reg), num = RegNum(reg);
        if (type == RegInput)
            return num < lim.inputs;
        if (type == RegAddrTex)
            return num < lim.textures;
        if (type == RegSampler)
            return num < (lim.samplers ? lim.samplers : 4);
        if (type == RegTexCrdOut)
            return num < lim.texCrdOuts;
        return false;
    }
};

}  // namespace

// Resets out first, so nothing from an earlier call survives. Each failure, whatever its cause,
// returns D3DERR_INVALIDCALL, and out.why tells them apart.
HRESULT GfxShaderCheck(const uint32_t* tokens, size_t count, const GfxShaderCheckIn& in, GfxShaderCheckOut& out) {
    out = GfxShaderCheckOut{};
    if (!tokens)
        return out.why = "no stream", D3DERR_INVALIDCALL;
    // The initialisers follow the field order of Checker, so reordering its fields means changing
    // this line too. lim starts zeroed and is filled by Run; sawArith keeps its default.
    Checker c{tokens, count, 0, in, out, {}, false, 0};
    return c.Run() ? D3D_OK : D3DERR_INVALIDCALL;
}
