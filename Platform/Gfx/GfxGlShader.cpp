// Shader token streams to GLSL: vertex shaders 1.1 and 2.0, pixel shaders
// 1.1 to 1.3 and 2.0, with the address register, both constant banks (the
// device's constants in uniform blocks, `def` constants as literals), the
// ps 1.x texture instructions the back ends use, and the source and result
// modifiers. The output connects to the fixed-function stages by the same
// varyings, so either stage may be a translated one.
#include "Platform/Gfx/GfxGlPrivate.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Values produced by RegType. Type 3 has two meanings: the address register a0 in a vertex shader
// and a texture register t# in a pixel shader, so RegName tests `pixel` before naming it.
enum Reg : uint32_t {
    RTemp = 0, RInput = 1, RConst = 2, RAddrTex = 3, RRastOut = 4, RAttrOut = 5, RTexOut = 6, RConstInt = 7,
    RColorOut = 8, RDepthOut = 9, RSampler = 10, RConstBool = 14, RLoop = 15, RMisc = 17, RLabel = 18, RPred = 19,
};

// Opcodes as they stand in the low 16 bits of an instruction token. Run handles OComment and OEnd
// itself; the rest go to Instruction.
enum Op : uint32_t {
    ONop = 0, OMov = 1, OAdd = 2, OSub = 3, OMad = 4, OMul = 5, ORcp = 6, ORsq = 7, ODp3 = 8, ODp4 = 9, OMin = 10,
    OMax = 11, OSlt = 12, OSge = 13, OExp = 14, OLog = 15, OLit = 16, ODst = 17, OLrp = 18, OFrc = 19, OM4x4 = 20,
    OM4x3 = 21, OM3x4 = 22, OM3x3 = 23, OM3x2 = 24, ODcl = 31, OPow = 32, OCrs = 33, OSgn = 34, OAbs = 35, ONrm = 36,
    OSinCos = 37, OMova = 46, ODefB = 47, ODefI = 48, OTexCoord = 64, OTexKill = 65, OTex = 66, OTexBem = 67,
    OTexBemL = 68, OTexM3x3Pad = 73, OTexM3x3VSpec = 77, OExpp = 78, OLogp = 79, OCnd = 80, ODef = 81, OCmp = 88, ODp2Add = 90, OPhase = 0xFFFD,
    OComment = 0xFFFE, OEnd = 0xFFFF,
};

// The register type is split across the token: bits 28-30 hold its low three bits and bits 11-12
// its high two. For a sampler (10), the field at bit 28 holds 2 and bit 11 adds 8.
uint32_t RegType(uint32_t t) { return ((t >> 28) & 7) | ((t >> 8) & 0x18); }

// Parameter counts of 1.x instructions (which have no length field).
int Params1x(uint32_t op, bool pixel, uint32_t minor) {
    // The counts cover the destination as well as the sources, so mad is 4: one destination and
    // three sources. An opcode missing here gives -1, and Run then refuses the shader because it
    // cannot tell where the next instruction starts.
    switch (op) {
    case ONop: return 0;
    case OMov: case ORcp: case ORsq: case OExp: case OLog: case OLit: case OFrc: case OExpp: case OLogp: case OMova:
    case OAbs: case ONrm: return 2;
    case OAdd: case OSub: case OMul: case ODp3: case ODp4: case OMin: case OMax: case OSlt: case OSge: case ODst:
    case OM4x4: case OM4x3: case OM3x4: case OM3x3: case OM3x2: case OPow: case OCrs: return 3;
    case OMad: case OLrp: case OCnd: case OCmp: case ODp2Add: return 4;
    case ODcl: return 2;
    case ODef: return 5;
    case OTexCoord: case OTexKill: return pixel && minor >= 4 && op == OTexCoord ? 2 : 1;
    case OTex: return pixel && minor >= 4 ? 2 : 1;
    case OTexBem: case OTexBemL: case OTexM3x3Pad: case OTexM3x3VSpec: return 2;
    default: return -1;
    }
}

// State of one translation, filled in a single pass over the tokens. Statements collect in `body`
// while the facts needed for declarations (inputsUsed, defs, the samplers in `out`) are gathered
// beside them, because the declarations are written after the pass.
struct Tr {
    bool pixel = false;
    uint32_t major = 0, minor = 0;
    std::string body;
    // Filled by `def` and consulted by RegName at the moment a constant is read, so a `def` has to
    // precede the instructions that use it.
    std::map<uint32_t, std::string> defs;    // constant register -> literal
    // Doubles as the failure flag. Src, DstParam and RegName cannot return a status, so they set
    // this and hand back a placeholder; Run tests it after each instruction.
    std::string why;
    GfxGlShaderOut* out = nullptr;
    // One bit for each v# register, set by a dcl or by a read. It decides which `in` variables the
    // vertex shader declares.
    uint32_t inputsUsed = 0;
    uint32_t cubeUnits = 0;
    // The read cursor, shared by all the parameter readers: Src and DstParam each advance it past
    // what they consume, so the order of their calls must match the order of the tokens.
    const uint32_t* p = nullptr;
    const uint32_t* end = nullptr;

    // Two bits choose each component, x first. 0xE4 is the identity .xyzw and yields no suffix;
    // 0x00 yields .xxxx.
    std::string Swizzle(uint32_t sw) {
        static const char c[] = "xyzw";
        std::string s = ".";
        for (int i = 0; i < 4; ++i) s += c[(sw >> (2 * i)) & 3];
        return s == ".xyzw" ? "" : s;
    }

    // Besides returning the GLSL name, this records vertex inputs in inputsUsed and sets `why` for
    // a register type it cannot express.
    std::string RegName(uint32_t t, uint32_t relToken, bool rel, bool dst) {
        const uint32_t type = RegType(t), n = t & 0x7FF;
        char b[96];
        switch (type) {
        case RTemp: snprintf(b, sizeof b, "r%u", n); return b;
        case RInput:
            if (pixel) return n == 0 ? "vD0" : "vD1";
            inputsUsed |= 1u << (n & 15);
            snprintf(b, sizeof b, "v%u", n);
            return b;
        case RConst:
            // The index is known only at run time, so it is clamped to the declared array; GLSL
            // leaves reads outside it undefined. With a0.x = -3 and n = 5 the read is c[2], while
            // a sum of 300 reads c[255]. Without a relative token, as in 1.x, the component is x.
            if (rel) {
                const char* bank = pixel ? "pc" : "c";
                std::string idx = "a0.x";
                if (relToken) {
                    static const char c[] = "xyzw";
                    idx = std::string("a0.") + c[(relToken >> 16) & 3];
                }
                snprintf(b, sizeof b, "%s[clamp(%s + %u, 0, %d)]", bank, idx.c_str(), n, pixel ? 31 : 255);
                return b;
            }
            // A constant the shader defines itself takes precedence over the device's value in the
            // uniform block.
            if (auto it = defs.find(n); it != defs.end()) return it->second;
            snprintf(b, sizeof b, pixel ? "pc[%u]" : "c[%u]", n);
            return b;
        case RAddrTex:
            if (pixel) {
                snprintf(b, sizeof b, "t%u", n);
                return b;
            }
            // As a destination, a0f is a marker that DstParam recognises and Write turns into an
            // integer store to a0. As a source, the ivec4 a0 is converted so it can take part in
            // float expressions.
            return dst ? "a0f" : "vec4(a0)";
        case RRastOut: return n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts";
        case RAttrOut: return n == 0 ? "vD0" : "vD1";
        case RTexOut: snprintf(b, sizeof b, "vT[%u]", n & 7); return b;
        case RColorOut: return "oColor";
        case RDepthOut: return "oDepth";
        default:
            // The returned vec4 merely lets the caller finish building its string; the reason set
            // here makes Run reject the shader.
            why = "register type " + std::to_string(type) + " not translated";
            return "vec4(0.0)";
        }
    }

    // A source parameter as a vec4 expression.
    std::string Src() {
        // The result is either a plain operand or wrapped in parentheses or a call, so Instruction
        // can place it beside * or + without changing precedence.
        if (p >= end) {
            why = "stream ends inside an instruction";
            return "vec4(0.0)";
        }
        const uint32_t t = *p++;
        const bool rel = (t >> 13) & 1;
        uint32_t relToken = 0;
        // From 2.0 on, a relative operand is followed by a second token naming the address
        // component. In 1.x there is no such token, and reading one would swallow the next
        // operand.
        if (rel && major >= 2) {
            if (p >= end) {
                why = "stream ends inside an instruction";
                return "vec4(0.0)";
            }
            relToken = *p++;
        }
        std::string v = RegName(t, relToken, rel, false);
        const uint32_t type = RegType(t);
        // oFog and oPts are floats in the generated code, and a swizzle needs a vector.
        if (type == RRastOut || type == RAttrOut) v = "vec4(" + v + ")";
        if (v == "oFog" || v == "oPts") v = "vec4(" + v + ")";
        v += Swizzle((t >> 16) & 0xFF);
        // The modifier applies to the swizzled value. Code 4, for example, expands 0..1 to -1..1,
        // so 0.75 becomes 0.5. Codes without a case, such as 9 and 10, refuse the shader.
        switch ((t >> 24) & 15) {
        case 0: return v;
        case 1: return "(-" + v + ")";
        case 2: return "(" + v + " - 0.5)";
        case 3: return "(-(" + v + " - 0.5))";
        case 4: return "(2.0 * " + v + " - 1.0)";
        case 5: return "(-(2.0 * " + v + " - 1.0))";
        case 6: return "(1.0 - " + v + ")";
        case 7: return "(2.0 * " + v + ")";
        case 8: return "(-2.0 * " + v + ")";
        case 11: return "abs(" + v + ")";
        case 12: return "(-abs(" + v + "))";
        default: why = "source modifier not translated"; return v;
        }
    }

    // A decoded destination. `name` and `mask` form the left side of the assignment; `sat` and
    // `shift` change the value before it is stored.
    struct Dst {
        std::string name;
        std::string mask;   // ".xz" or ""
        bool sat;
        int shift;
        bool scalar;        // oFog / oPts
        bool addr;
        uint32_t bits;
    };

    // Reads one destination token, and from 2.0 on steps over a relative-address token if the
    // operand has one. At the end of the stream it returns an empty Dst with `why` set.
    Dst DstParam() {
        Dst d{};
        if (p >= end) {
            why = "stream ends inside an instruction";
            return d;
        }
        const uint32_t t = *p++;
        if ((t >> 13) & 1 && major >= 2) ++p;
        d.name = RegName(t, 0, false, true);
        d.bits = (t >> 16) & 15;
        d.sat = (t >> 20) & 1;
        // The shift is a signed four-bit number: 1 means times 2, 2 means times 4, 15 becomes -1
        // and means divide by 2.
        int shift = int((t >> 24) & 15);
        d.shift = shift > 7 ? shift - 16 : shift;
        d.scalar = d.name == "oFog" || d.name == "oPts";
        d.addr = d.name == "a0f";
        static const char c[] = "xyzw";
        // A full mask stays empty, which assigns the whole vector. The scalar outputs get no mask,
        // since Write stores a single float to them.
        if (d.bits != 15 && !d.scalar) {
            d.mask = ".";
            for (int i = 0; i < 4; ++i)
                if (d.bits & (1u << i)) d.mask += c[i];
        }
        return d;
    }

    // `value` must be a vec4 expression, because the destination mask is appended to it as well:
    // mask .xz gives `r0.xz = (value).xz`. The shift comes before saturation, so 0.75 with shift 1
    // becomes 1.5 and is then clamped to 1.0.
    void Write(const Dst& d, const std::string& value) {
        std::string v = "(" + value + ")";
        if (d.shift > 0) v = "(" + v + " * " + std::to_string(1 << d.shift) + ".0)";
        if (d.shift < 0) v = "(" + v + " / " + std::to_string(1 << -d.shift) + ".0)";
        if (d.sat) v = "clamp(" + v + ", 0.0, 1.0)";
        if (d.scalar) {
            body += "    " + d.name + " = " + v + ".x;\n";
        } else if (d.addr) {
            // vs 1.1 moves to a0 round down; mova (2.0) rounds to nearest.
            body += "    a0" + d.mask + " = ivec4(floor(" + v + (major >= 2 ? " + 0.5" : "") + "))" + d.mask + ";\n";
        } else {
            body += "    " + d.name + d.mask + " = " + v + d.mask + ";\n";
        }
    }

    // Needs at least one token, which GfxGlTranslate ensures by refusing counts below 2. The loop
    // stops at the end token or when the tokens run out.
    bool Run(const uint32_t* tokens, size_t count) {
        p = tokens;
        end = tokens + count;
        const uint32_t version = *p++;
        // The high half gives the shader type and the low half the version: 0xFFFE0101 is vertex
        // shader 1.1, 0xFFFF0200 is pixel shader 2.0.
        pixel = (version >> 16) == 0xFFFF;
        if (!pixel && (version >> 16) != 0xFFFE) return why = "not a shader version token", false;
        major = (version >> 8) & 0xFF;
        minor = version & 0xFF;
        out->version = version;
        out->vertex = !pixel;
        if (pixel ? !((major == 1 && minor <= 3) || (major == 2 && minor == 0))
                  : !((major == 1 && minor <= 1) || (major == 2 && minor == 0)))
            return why = "shader version " + std::to_string(major) + "." + std::to_string(minor) + " not translated", false;
        while (p < end) {
            const uint32_t ins = *p++;
            const uint32_t op = ins & 0xFFFF;
            if (op == OEnd) break;
            // A comment stores its length in tokens in bits 16-30. It must be skipped here, as its
            // contents would otherwise be decoded as instructions.
            if (op == OComment) {
                p += (ins >> 16) & 0x7FFF;
                continue;
            }
            const uint32_t* next = nullptr;
            // From 2.0 on, bits 24-27 of the instruction give the number of tokens that follow it.
            if (major >= 2) next = p + ((ins >> 24) & 15);
            else {
                const int n = Params1x(op, pixel, minor);
                if (n < 0) return why = "instruction " + std::to_string(op) + " not translated", false;
                next = p + n;
            }
            if (next > end) return why = "stream ends inside an instruction", false;
            // `next` was fixed before the handler ran, so a handler may leave parameters unread,
            // as defi and defb do, and decoding still resumes at the right token.
            if (!Instruction(op, ins)) return false;
            if (!why.empty()) return false;
            p = next;
        }
        return why.empty();
    }

    // False (with the reason) when fewer than n tokens are left.
    bool Need(ptrdiff_t n) {
        if (end - p >= n) return true;
        why = "stream ends inside an instruction";
        return false;
    }

    // The destination of a ps 1.x texture instruction: a texture register t0-t7.
    bool TexReg(uint32_t* unit) {
        // Looks at the token without consuming it, so the DstParam call that follows reads the
        // same one. The limit of 8 matches the vT array and the t0-t7 locals of the generated
        // shader.
        if (!Need(1)) return false;
        if (!pixel || RegType(*p) != RAddrTex || (*p & 0x7FF) >= 8) {
            why = "texture instruction without a texture register t0-t7";
            return false;
        }
        *unit = *p & 0x7FF;
        return true;
    }

    // A matrix row kept back by texm3x3pad. Its dot product is emitted when texm3x3vspec arrives
    // and all three rows are known.
    struct PadRow {
        uint32_t    unit;
        std::string row;
    };
    PadRow   pad[2];
    uint32_t padRows = 0;

    // The first switch takes instructions with their own parameter layout or checks. The rest
    // share one layout, destination then sources, and are handled by the second switch.
    bool Instruction(uint32_t op, uint32_t ins) {
        switch (op) {
        case ONop: return true;
        // Emits no statement; the literal is substituted wherever the register is read. Nine
        // significant digits are enough to restore a float exactly, and a value printed as a bare
        // `1` is fine because the vec4 constructor converts integers.
        case ODef: {
            if (!Need(5)) return false;
            const uint32_t t = *p++;
            float f[4];
            memcpy(f, p, 16);
            char b[160];
            snprintf(b, sizeof b, "vec4(%.9g, %.9g, %.9g, %.9g)", double(f[0]), double(f[1]), double(f[2]), double(f[3]));
            defs[t & 0x7FF] = b;
            return true;
        }
        // Nothing needs storing: RegName has no case for integer or Boolean constants, so a shader
        // that reads one is refused there.
        case ODefI: case ODefB: return true;
        case ODcl: {
            if (!Need(2)) return false;
            const uint32_t usage = *p++;
            const uint32_t t = *p;
            const uint32_t type = RegType(t), n = t & 0x7FF;
            if (type == RSampler) {
                // The sampler kind sits in bits 27-30 of the first token: 3 is a cube map,
                // recorded as 2, and 4 is a volume, which is refused. Other kinds are recorded as
                // 2D.
                const uint32_t kind = (usage >> 27) & 15;
                if (n < 16) out->samplers[n] = kind == 3 ? 2 : 1;
                if (kind == 4) return why = "volume samplers not translated", false;
            } else if (type == RInput && !pixel) {
                out->inputs.push_back({int(n), uint8_t(usage & 31), uint8_t((usage >> 16) & 15), true});
                inputsUsed |= 1u << (n & 15);
            }
            return true;
        }
        case OPhase: return why = "ps 1.4 phases not translated", false;
        case OTexCoord: {
            uint32_t unit = 0;
            if (!TexReg(&unit)) return false;
            Dst d = DstParam();
            Write(d, "clamp(vT[" + std::to_string(unit) + "], 0.0, 1.0)");
            return true;
        }
        // The register is tested as it stands at this point. A t# local starts as its texture
        // coordinate, so a ps 1.x texkill tests the coordinate unless the register was written
        // earlier.
        case OTexKill: {
            Dst d = DstParam();
            body += "    if (any(lessThan((" + d.name + ").xyz, vec3(0.0)))) discard;\n";
            return true;
        }
        case OTex: {
            // In 2.0 the instruction names a destination, a coordinate and a sampler. In 1.x its
            // single register number serves as destination, coordinate set and sampler alike.
            if (major >= 2) {
                Dst d = DstParam();
                const std::string c = Src();
                // 16 stands in for a missing sampler token, so the range check below also catches
                // a stream that ends early.
                const uint32_t unit = p < end ? *p++ & 0x7FF : 16;
                if (unit >= 16) return why = "sampler out of range", false;
                const bool cube = out->samplers[unit] == 2;
                // Control 1 is the projected form: (2, 4, 0, 2) is divided by w and samples at (1,
                // 2). Control 2 passes w as the level-of-detail bias.
                const uint32_t ctl = (ins >> 16) & 0xFF;
                std::string coord = c;
                if (ctl == 1) coord = "(" + c + " / (" + c + ").w)";
                std::string call = "texture(uTex" + std::to_string(unit) + ", (" + coord + ")" + (cube ? ".xyz" : ".xy");
                if (ctl == 2) call += ", (" + c + ").w";
                call += ")";
                // A sampler used without a dcl counts as 2D. It must be marked, or GfxGlTranslate
                // would not declare its uniform.
                if (!out->samplers[unit]) out->samplers[unit] = 1;
                Write(d, call);
                return true;
            }
            uint32_t unit = 0;
            if (!TexReg(&unit)) return false;
            Dst d = DstParam();
            // ps 1.x has no sampler declarations, so the kind comes from the caller's mask. The
            // same bytecode can therefore give different GLSL when the bound textures change.
            const bool cube = (cubeUnits >> unit) & 1;
            out->samplers[unit] = cube ? 2 : 1;
            Write(d, "texture(uTex" + std::to_string(unit) + ", vT[" + std::to_string(unit) + "]" + (cube ? ".xyz)" : ".xy)"));
            return true;
        }
        // The source's x and y are multiplied by the stage's 2 x 2 matrix and added to the
        // coordinate. With the matrix (0.1, 0, 0, 0.2) and a source of (0.5, -0.5), the lookup
        // moves by (0.05, -0.1).
        case OTexBem: case OTexBemL: {
            uint32_t unit = 0;
            if (!TexReg(&unit)) return false;
            Dst d = DstParam();
            const std::string src = Src();
            out->samplers[unit] = 1;
            const std::string u = std::to_string(unit);
            std::string v = "texture(uTex" + u + ", vT[" + u + "].xy + vec2(bumpMat[" + u + "].x * (" + src + ").x + bumpMat[" +
                            u + "].z * (" + src + ").y, bumpMat[" + u + "].y * (" + src + ").x + bumpMat[" + u + "].w * (" +
                            src + ").y))";
            // The luminance variant scales the colour by source z times scale plus offset, clamped
            // to 0..1. The factor for alpha is 1.0, so alpha is unchanged.
            if (op == OTexBemL)
                v = "(" + v + " * vec4(vec3(clamp((" + src + ").z * bumpLum[" + u + "].x + bumpLum[" + u +
                    "].y, 0.0, 1.0)), 1.0))";
            Write(d, v);
            return true;
        }
        case OTexM3x3Pad: case OTexM3x3VSpec: {
            // Rows of a 3 x 3 matrix in the texture coordinates of three
            // registers: two pads, then the row that samples the cube map in
            // the eye vector (the rows' fourth components) reflected about
            // the transformed normal.
            uint32_t unit = 0;
            if (!TexReg(&unit)) return false;
            Dst d = DstParam();
            const std::string n = Src();
            const std::string row = "dot(vT[" + std::to_string(unit) + "].xyz, (" + n + ").xyz)";
            if (op == OTexM3x3Pad) {
                if (padRows >= 2) return why = "texm3x3pad without its texm3x3vspec", false;
                pad[padRows++] = {unit, row};
                return true;
            }
            // The three registers must be consecutive, for example pads on t1 and t2 and this row
            // on t3.
            if (padRows != 2 || pad[0].unit + 1 != pad[1].unit || pad[1].unit + 1 != unit)
                return why = "texm3x3vspec without its two pads", false;
            padRows = 0;
            const std::string u = std::to_string(unit);
            const std::string nv = "vec3(" + pad[0].row + ", " + pad[1].row + ", " + row + ")";
            const std::string ev = "vec3(vT[" + std::to_string(pad[0].unit) + "].w, vT[" + std::to_string(pad[1].unit) +
                                   "].w, vT[" + u + "].w)";
            body += "    { vec3 nn = " + nv + "; vec3 ee = " + ev + ";\n";
            // Dividing by dot(nn, nn) spares normalising the normal: nn = (0, 0, 2) and ee = (1,
            // 0, 1) give (-1, 0, 1). The max keeps a zero normal from dividing by zero. The
            // surrounding braces let these names recur in one shader.
            body += "      vec3 rr = 2.0 * nn * dot(nn, ee) / max(dot(nn, nn), 1e-20) - ee;\n";
            out->samplers[unit] = 2;
            body += "      " + d.name + " = texture(uTex" + u + ", rr); }\n";
            return true;
        }
        default: break;
        }
        Dst d = DstParam();
        // Operands are fetched as separate declarators (`auto a = s(), b = s()`), which C++
        // evaluates left to right. Calling s() twice inside one expression could read the tokens
        // in either order.
        auto s = [&]() { return Src(); };
        switch (op) {
        case OMov: case OMova: Write(d, s()); return true;
        case OAdd: { auto a = s(), b = s(); Write(d, a + " + " + b); return true; }
        case OSub: { auto a = s(), b = s(); Write(d, a + " - " + b); return true; }
        case OMul: { auto a = s(), b = s(); Write(d, a + " * " + b); return true; }
        case OMad: { auto a = s(), b = s(), c = s(); Write(d, a + " * " + b + " + " + c); return true; }
        // Scalar instructions take .x after the source swizzle, so an operand of r0.w, encoded as
        // .wwww, delivers w. The vec4 constructor copies the result to all components.
        case ORcp: { auto a = s(); Write(d, "vec4(1.0 / (" + a + ").x)"); return true; }
        case ORsq: { auto a = s(); Write(d, "vec4(inversesqrt(abs((" + a + ").x)))"); return true; }
        case ODp3: { auto a = s(), b = s(); Write(d, "vec4(dot((" + a + ").xyz, (" + b + ").xyz))"); return true; }
        case ODp4: { auto a = s(), b = s(); Write(d, "vec4(dot(" + a + ", " + b + "))"); return true; }
        case OMin: { auto a = s(), b = s(); Write(d, "min(" + a + ", " + b + ")"); return true; }
        case OMax: { auto a = s(), b = s(); Write(d, "max(" + a + ", " + b + ")"); return true; }
        // The comparison gives a bvec4, and vec4() turns it into 1.0 or 0.0 for each component.
        case OSlt: { auto a = s(), b = s(); Write(d, "vec4(lessThan(" + a + ", " + b + "))"); return true; }
        case OSge: { auto a = s(), b = s(); Write(d, "vec4(greaterThanEqual(" + a + ", " + b + "))"); return true; }
        case OExp: { auto a = s(); Write(d, "vec4(exp2((" + a + ").x))"); return true; }
        case OLog: { auto a = s(); Write(d, "vec4(log2(abs((" + a + ").x)))"); return true; }
        case OExpp: {
            auto a = s();
            Write(d, "vec4(exp2(floor((" + a + ").x)), fract((" + a + ").x), exp2((" + a + ").x), 1.0)");
            return true;
        }
        // Splits the magnitude into exponent and mantissa: an input of 10 gives x = 3, y = 10 / 8
        // = 1.25 and z = about 3.32.
        case OLogp: {
            auto a = s();
            Write(d, "vec4(floor(log2(abs((" + a + ").x))), abs((" + a + ").x) / exp2(floor(log2(abs((" + a +
                         ").x)))), log2(abs((" + a + ").x)), 1.0)");
            return true;
        }
        // Lighting coefficients: x is the diffuse term, y the specular base and w the exponent.
        // (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1); with x at or below zero the specular term is
        // 0.
        case OLit: {
            auto a = s();
            Write(d, "vec4(1.0, max((" + a + ").x, 0.0), (" + a + ").x > 0.0 ? pow(max((" + a +
                         ").y, 0.0), clamp((" + a + ").w, -128.0, 128.0)) : 0.0, 1.0)");
            return true;
        }
        case ODst: { auto a = s(), b = s(); Write(d, "vec4(1.0, (" + a + ").y * (" + b + ").y, (" + a + ").z, (" + b + ").w)"); return true; }
        // The operands are reversed because mix takes the weight last and returns its first
        // argument at weight 0. With a = 0.25, b = 8 and c = 4 the result is 5.
        case OLrp: { auto a = s(), b = s(), c = s(); Write(d, "mix(" + c + ", " + b + ", " + a + ")"); return true; }
        case OFrc: { auto a = s(); Write(d, "fract(" + a + ")"); return true; }
        // GLSL leaves pow undefined for a negative base, hence the abs.
        case OPow: { auto a = s(), b = s(); Write(d, "vec4(pow(abs((" + a + ").x), (" + b + ").x))"); return true; }
        case OCrs: { auto a = s(), b = s(); Write(d, "vec4(cross((" + a + ").xyz, (" + b + ").xyz), 0.0)"); return true; }
        case OAbs: { auto a = s(); Write(d, "abs(" + a + ")"); return true; }
        case ONrm: { auto a = s(); Write(d, "(" + a + ") * inversesqrt(dot((" + a + ").xyz, (" + a + ").xyz))"); return true; }
        case OSgn: { auto a = s(); Write(d, "sign(" + a + ")"); return true; }
        case OSinCos: {
            auto a = s();
            if (!pixel && major < 3) s(), s();
            Write(d, "vec4(cos((" + a + ").x), sin((" + a + ").x), 0.0, 0.0)");
            return true;
        }
        // In ps 1.1 to 1.3 the alpha of the first operand alone selects b or c for the whole
        // vector.
        case OCnd: {
            auto a = s(), b = s(), c = s();
            if (pixel && major == 1 && minor < 4)
                Write(d, "((" + a + ").a > 0.5 ? " + b + " : " + c + ")");
            else
                Write(d, "mix(" + c + ", " + b + ", vec4(greaterThan(" + a + ", vec4(0.5))))");
            return true;
        }
        // Chosen separately for each component; zero counts as passing and selects b.
        case OCmp: {
            auto a = s(), b = s(), c = s();
            Write(d, "mix(" + c + ", " + b + ", vec4(greaterThanEqual(" + a + ", vec4(0.0))))");
            return true;
        }
        case ODp2Add: { auto a = s(), b = s(), c = s(); Write(d, "vec4(dot((" + a + ").xy, (" + b + ").xy) + (" + c + ").x)"); return true; }
        // The matrix is a run of consecutive registers, one per row. m4x3 with c4 takes dot
        // products with c4, c5 and c6 and fills the fourth component with 0.0.
        case OM4x4: case OM4x3: case OM3x4: case OM3x3: case OM3x2: {
            const std::string a = s();
            if (!Need(1)) return false;
            const uint32_t mt = *p++;
            const uint32_t rows = op == OM4x4 || op == OM3x4 ? 4 : op == OM3x2 ? 2 : 3;
            const bool three = op >= OM3x4;
            std::string v = "vec4(";
            for (uint32_t r = 0; r < 4; ++r) {
                if (r) v += ", ";
                if (r >= rows) {
                    v += "0.0";
                    continue;
                }
                // Only the register number advances; the type bits are kept, so RegName resolves
                // each row by itself, including rows set by `def`.
                const uint32_t rowTok = (mt & ~0x7FFu) | ((mt + r) & 0x7FF);
                const std::string row = RegName(rowTok, 0, (mt >> 13) & 1, false);
                v += three ? "dot((" + a + ").xyz, (" + row + ").xyz)" : "dot(" + a + ", " + row + ")";
            }
            v += ")";
            Dst dd = d;
            // With fewer than four rows a full mask is narrowed, so the padding zeros do not
            // overwrite the destination's remaining components.
            if (dd.bits == 15 && rows < 4) {
                dd.mask = rows == 3 ? ".xyz" : ".xy";
            }
            Write(dd, v);
            return true;
        }
        default:
            why = "instruction " + std::to_string(op) + " not translated";
            return false;
        }
    }
};

}  // namespace

// Translates first and assembles afterwards, since the declarations depend on the inputs and
// samplers found in the body. `out` is reset at the start, and its glsl is filled only on success.
bool GfxGlTranslate(const uint32_t* tokens, size_t count, GfxGlShaderOut* out, std::string* why, uint32_t cubeUnits) {
    *out = GfxGlShaderOut{};
    memset(out->samplers, 0, sizeof out->samplers);
    if (!tokens || count < 2) {
        if (why) *why = "empty stream";
        return false;
    }
    Tr t;
    t.out = out;
    t.cubeUnits = cubeUnits;
    if (!t.Run(tokens, count)) {
        if (why) *why = t.why;
        return false;
    }
    std::string g = "#version 330 core\n";
    // The block has to come before main, which uses names such as halfPixel and pointParams
    // without declaring them.
    g += GfxGlFfBlockGlsl();
    if (!t.pixel) {
        // The size must agree with the upper clamp of 255 that RegName writes for indexed
        // constants.
        g += "layout(std140) uniform VsConst { vec4 c[256]; };\n";
        // The attribute location equals the register number.
        for (int i = 0; i < 16; ++i)
            if (t.inputsUsed & (1u << i)) g += "layout(location = " + std::to_string(i) + ") in vec4 v" + std::to_string(i) + ";\n";
        // These varyings must match the pixel side's `in` declarations in name and type, as that
        // is how GL links them.
        g += "out vec4 vD0;\nout vec4 vD1;\nout vec4 vT[8];\nout float vFog;\nout float vEyeZ;\n";
        g += "void main() {\n";
        // GLSL locals start undefined, so the temporaries are zeroed in case the shader reads one
        // before writing it.
        for (int i = 0; i < 32; ++i) g += "    vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
        // Starting values for outputs the shader may leave unwritten: white diffuse, black
        // specular, a fog factor of 1 and the point size from the uniform block.
        g += "    ivec4 a0 = ivec4(0);\n    vec4 a0f;\n    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n    float oFog = 1.0;\n"
             "    float oPts = pointParams.x;\n    vD0 = vec4(1.0);\n    vD1 = vec4(0.0);\n";
        g += "    for (int i = 0; i < 8; ++i) vT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n";
        g += t.body;
        // Colour outputs of vertex shaders 1.1 and 2.0 reach the pixel stage
        // saturated to 0..1 (texture coordinates are not).
        g += "    vD0 = clamp(vD0, 0.0, 1.0);\n    vD1 = clamp(vD1, 0.0, 1.0);\n";
        // Converts Direct3D clip space to GL: depth 0..w becomes -w..w, so z = 0.5 with w = 2 ends
        // at -0.5 after the divide. y is flipped, and the half-pixel shift is multiplied by w so
        // that the perspective divide leaves it constant on screen.
        g += "    gl_Position = vec4(oPos.x + oPos.w * halfPixel.x, -oPos.y + oPos.w * halfPixel.y, 2.0 * oPos.z - oPos.w, oPos.w);\n"
             "    vFog = clamp(oFog, 0.0, 1.0);\n    vEyeZ = oPos.w;\n    gl_PointSize = clamp(oPts, pointParams.y, pointParams.z);\n}\n";
        // Registers named by input only (no dcl): bound by number.
        for (int i = 0; i < 16; ++i) {
            if (!(t.inputsUsed & (1u << i))) continue;
            bool found = false;
            // Inputs already listed by a dcl keep their usage; adding them again would bind one
            // register twice.
            for (auto& in : out->inputs) found |= in.reg == i;
            if (!found) out->inputs.push_back({i, 0, 0, false});
        }
    } else {
        // 32 entries, in step with the clamp to 31 in RegName.
        g += "layout(std140) uniform PsConst { vec4 pc[32]; };\n";
        g += "in vec4 vD0;\nin vec4 vD1;\nin vec4 vT[8];\nin float vFog;\nin float vEyeZ;\n";
        g += "layout(location = 0) out vec4 oColor;\n";
        for (int i = 0; i < 16; ++i)
            if (out->samplers[i])
                g += std::string("uniform ") + (out->samplers[i] == 2 ? "samplerCube" : "sampler2D") + " uTex" + std::to_string(i) + ";\n";
        g += "void main() {\n";
        for (int i = 0; i < 32; ++i) g += "    vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
        // Each t register starts as its interpolated coordinate. A ps 1.x `tex` overwrites it with
        // the texel, while 2.0 code reads it as the coordinate.
        for (int i = 0; i < 8; ++i) g += "    vec4 t" + std::to_string(i) + " = vT[" + std::to_string(i) + "];\n";
        // Defaults to the fragment's own depth, so the unconditional gl_FragDepth write at the end
        // changes nothing unless the shader sets oDepth.
        g += "    float oDepth = gl_FragCoord.z;\n";
        if (t.major >= 2) g += "    oColor = vec4(0.0);\n";
        g += t.body;
        // ps 1.x has no colour output register; its result is whatever r0 holds at the end, so
        // this must follow the body.
        if (t.major < 2) g += "    oColor = r0;\n";
        g += "/*tail*/    gl_FragDepth = oDepth;\n}\n";
    }
    out->glsl = g;
    return true;
}


