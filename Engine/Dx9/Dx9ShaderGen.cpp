// Vertex shader generator (version 1.1 token streams).
//
// One pass over the key: declarations, skinning set-up, packed-frame
// expansion, position, colours, texture coordinates in word order, haze.
// Derived values (world position, normals, eye vectors ...) are emitted at
// their first use and kept in temporaries. Literal floats collect in a table
// whose registers follow the named constants; their uses carry placeholder
// registers 512 + index until the end, when they are patched and the `def`
// instructions are inserted after the version token.
#include "Engine/Dx9/Dx9ShaderGen.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"

namespace {

// Turns a shader key into a finished token stream in one forward pass. Run calls the section
// methods in a fixed order; they push instructions into the caller's token vector and draw on
// shared state: the mask of temporaries, the constant slots and the table of cached values. Get
// emits a derived value at most once and Named binds a constant at most once, so a section can ask
// for either without knowing what earlier ones emitted. Literals closes the stream by giving
// literals real registers, and the fits flag tells the caller whether everything found room.
constexpr const char* kSrc = "Dx9ShaderGen";

enum RegType : uint32_t { RTemp = 0, RInput = 1, RConst = 2, RAddr = 3, RRast = 4, RAttr = 5, RTex = 6 };
enum Op : uint32_t {
    OMov = 1, OAdd = 2, OMad = 4, OMul = 5, ORcp = 6, ORsq = 7, ODp3 = 8, ODp4 = 9, OMin = 10, OMax = 11,
    OSlt = 12, OM4x4 = 20, OM4x3 = 21, OM3x3 = 23, ODcl = 31, ODef = 81,
};
enum Usage : uint32_t { UPosition = 0, UBlendIndices = 2, UNormal = 3, UTexcoord = 5, UTangent = 6, UBinormal = 7,
                        UColor = 10 };
constexpr uint32_t X = 1, Y = 2, Z = 4, W = 8, XY = 3, XYZ = 7, ZW = 12, XYZW = 15;
constexpr uint32_t SwId = 0xE4, SwX = 0x00, SwY = 0x55, SwZ = 0xAA, SwW = 0xFF, SwWyzx = 0x27;
// A constant numbered 512 or more is a literal not yet placed; Src recognises it by the number
// alone. Register numbers have 11 bits, so placeholders cannot go past 2047, which is the limit
// Lit checks.
constexpr uint32_t kLiteralBase = 512;

// A register operand: its type and number, and as a source its swizzle,
// negation and relative addressing.
struct R {
    uint32_t type = RTemp, num = 0, swz = SwId;
    bool neg = false, rel = false;
    R Sw(uint32_t s) const { R r = *this; r.swz = s; return r; }
    R operator-() const { R r = *this; r.neg = !r.neg; return r; }
    R Plus(uint32_t n) const { R r = *this; r.num += n; return r; }
};
R Temp(uint32_t n) { return R{RTemp, n}; }
R In(uint32_t n) { return R{RInput, n}; }
R Cst(uint32_t n) { return R{RConst, n}; }

// The register type is split in the token: its low three bits go to bits 28 to 30 and the upper
// two to bits 11 and 12. Input register 7 becomes 0x90000007; Dst and Src then add a write mask or
// a swizzle from bit 16 up.
uint32_t RegBits(uint32_t type, uint32_t num) {
    return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | (num & 0x7FF);
}

// Derived values, each computed once.
enum Value : uint32_t {
    VWorldPos, VViewPos, VDepth, VWorldNormal, VViewNormal, VTanNormal, VWorldEye, VViewEye, VHalf, VWorldLight,
    VObjLight, VFacing, VTanEye, VTanHalf, VTanLight, VViewHalf, VClip, VCount,
};

struct Gen {
    std::vector<uint32_t>& t;
    std::vector<Dx9ConstantBinding>& bindings;
    uint32_t light, fvf, wordCount;
    const uint32_t* words;
    uint32_t bones;

    // First register of each named constant, or -1 while the shader has not used it.
    int32_t slot[Dx9ConstantCount];
    // Next free register for named constants; Literals goes on counting from here at the end.
    uint32_t counter = 0;
    // False once the shader needs more constant registers than the device
    // has: texture matrices, lights and literals together can outgrow them.
    bool fits = true;
    std::vector<float> literals;
    std::vector<size_t> literalUses;   // token positions of literal sources
    // Bit n is set while temporary register n is in use.
    uint32_t temps = 0;
    bool have[VCount] = {};
    // Registers held here stay allocated to the end of the shader. Two entries may share one,
    // since VDepth can reuse the register of VViewPos.
    R value[VCount];
    bool skinned, packed;
    R tangent, binormal, normal;
    // Clip-space position, set by PositionOut only when a Depth word is present and read back by
    // TexCoord.
    R clip;

    Gen(std::vector<uint32_t>& tokens, std::vector<Dx9ConstantBinding>& b, uint32_t l, uint32_t f, uint32_t n,
        const uint32_t* w, uint32_t bc)
        : t(tokens), bindings(b), light(l), fvf(f), wordCount(n), words(w), bones(bc) {
        for (auto& s : slot) s = -1;
        skinned = (fvf & Dx9GenFvf::PositionMask) == Dx9GenFvf::PositionSkinned;
        packed = fvf & Dx9GenFvf::PackedFrame;
    }

    // ------------------------------------------------------------ registers

    R Alloc() {
        for (uint32_t i = 0; i < 32; ++i)
            if (!(temps & (1u << i))) {
                temps |= 1u << i;
                return Temp(i);
            }
        EdAssertFail("no free temporary register", kSrc, 98);
    }
    void Free(const R& r) {
        ASSERT_AT(r.type == RTemp && (temps & (1u << r.num)), kSrc, 101);
        temps &= ~(1u << r.num);
    }

    // The first register of a named constant, bound on first use.
    R Named(uint32_t id, uint32_t count) {
        if (slot[id] < 0) {
            uint32_t first;
            // Bones start at register 53 and bring their own size, three rows each, so the count
            // argument is ignored for them: 10 bones fill registers 53 to 82. The other named
            // constants must therefore end below 53, or fits turns false.
            if (id == grBones) {
                first = 53;
                count = bones * 3;
                fits = fits && 53 + count <= 512;
            } else {
                first = counter;
                counter += count;
                fits = fits && counter <= 53;
            }
            // The first call fixes the range, and later calls get the same start whatever count
            // they pass, so callers must agree on a constant's size. The binding packs start and
            // length: four rows from register 0 give 0x00040000.
            slot[id] = int32_t(first);
            bindings.push_back({id, first | count << 16});
        }
        return Cst(uint32_t(slot[id]));
    }
    // Returns a placeholder operand; equal values share one table entry, which saves constant
    // registers. The real register is unknown at this point because more named constants may still
    // be bound.
    R Lit(float f) {
        for (size_t i = 0; i < literals.size(); ++i) {
            const float v = literals[i];
            if (v == f || std::isnan(v) || std::isnan(f)) return Cst(kLiteralBase + uint32_t(i));
        }
        // One more placeholder would outgrow the register number field. The shader is lost at this
        // point, so a valid operand is returned just to let generation run to its end.
        if (kLiteralBase + literals.size() + 1 >= 2048) {
            fits = false;
            return Cst(kLiteralBase);
        }
        literals.push_back(f);
        return Cst(kLiteralBase + uint32_t(literals.size() - 1));
    }

    // -------------------------------------------------------------- emission

    void Dst(const R& r, uint32_t mask) { t.push_back(RegBits(r.type, r.num) | mask << 16); }
    // Notes where a literal is used so that Literals can patch that token. The swizzle takes bits
    // 16 to 23, negation bit 24, and 0x2000 marks relative addressing; version 1.1 implies a0.x,
    // so no address token follows.
    void Src(const R& r) {
        if (r.type == RConst && r.num >= kLiteralBase) literalUses.push_back(t.size());
        t.push_back(RegBits(r.type, r.num) | r.swz << 16 | (r.neg ? 1u << 24 : 0) | (r.rel ? 0x2000u : 0));
    }
    // Version 1.1 instruction tokens carry no length, so the bare opcode is enough. An argument
    // that emits code itself, such as a nested Get, is evaluated before the body runs and so lands
    // ahead of this instruction.
    void I1(uint32_t op, const R& d, uint32_t m, const R& a) { t.push_back(op); Dst(d, m); Src(a); }
    void I2(uint32_t op, const R& d, uint32_t m, const R& a, const R& b) {
        t.push_back(op);
        Dst(d, m);
        Src(a);
        Src(b);
    }
    void I3(uint32_t op, const R& d, uint32_t m, const R& a, const R& b, const R& c) {
        t.push_back(op);
        Dst(d, m);
        Src(a);
        Src(b);
        Src(c);
    }
    void Dcl(uint32_t usage, uint32_t index, uint32_t reg) {
        t.push_back(ODcl);
        t.push_back(0x80000000u | usage | index << 16);
        Dst(In(reg), XYZW);
    }
    // Uses w as scratch, so whatever it held is lost. For (3, 0, 4) w becomes 25, then 0.2, and
    // xyz becomes (0.6, 0, 0.8). Afterwards w holds 1/length, not 1.
    void Normalise(const R& r) {
        I2(ODp3, r, W, r, r);
        I1(ORsq, r, W, r.Sw(SwW));
        I2(OMul, r, XYZ, r, r.Sw(SwW));
    }

    // The object-to-world matrix: `grWorld`, or the vertex's bone.
    R ObjToWorld() {
        // For a skinned vertex the operand is relative to a0.x, which Skinning must have loaded
        // before. Plus keeps the relative flag, so Plus(1) and Plus(2) reach the other rows of the
        // same bone.
        if (!skinned) return Named(grWorld, 3);
        R b = Named(grBones, 0);
        b.rel = true;
        return b;
    }
    // x*row0 + y*row1 + z*row2 of the object-to-world rows (world vector
    // into object space).
    R Transpose(const R& v, bool negate) {
        // Multiplying by the transposed rows undoes a rotation without needing an inverse matrix
        // constant. v must be in a temporary: the rows are constants, and version 1.1 lets one
        // instruction read only one constant register.
        const R m = ObjToWorld();
        R o = Alloc();
        R vx = v.Sw(SwX), vy = v.Sw(SwY), vz = v.Sw(SwZ);
        if (negate) vx = -vx, vy = -vy, vz = -vz;
        I2(OMul, o, XYZ, vx, m);
        I3(OMad, o, XYZ, vy, m.Plus(1), o);
        I3(OMad, o, XYZ, vz, m.Plus(2), o);
        return o;
    }
    // Reads tangent, binormal and normal, which UnpackFrame has to set first. They form an
    // object-space frame, so v must be in object space too.
    R TangentSpace(const R& v, bool negate) {
        R o = Alloc();
        const R a = negate ? -v : v;
        I2(ODp3, o, X, tangent, a);
        I2(ODp3, o, Y, binormal, a);
        I2(ODp3, o, Z, normal, a);
        Normalise(o);
        return o;
    }

    // Returns the cached register, or emits the computation at this point in the stream. That is
    // enough because the generated shader has no branches: what was emitted earlier has run by any
    // later use. The register belongs to the cache, so callers must not free it or write to it.
    R Get(Value v) {
        if (have[v]) return value[v];
        R r;
        switch (v) {
        case VWorldPos:
            r = Alloc();
            I2(OM4x3, r, XYZ, In(0), ObjToWorld());
            // The 4x3 multiply leaves w unwritten, yet later four-component products read it; 1
            // makes their translation column count.
            I1(OMov, r, W, Lit(1.0f));
            break;
        case VViewPos:
            if (!skinned) {
                const R wv = Named(grWorldView, 3);
                r = Alloc();
                I2(OM4x3, r, XYZ, In(0), wv);
            } else {
                const R p = Get(VWorldPos);
                const R view = Named(grView, 3);
                r = Alloc();
                I2(OM4x3, r, XYZ, p, view);
            }
            I1(OMov, r, W, Lit(1.0f));
            break;
        // Takes the cheapest path for what is already there: the view position if cached, else a
        // single dot product with the third matrix row. Only the z component is sure to hold the
        // depth.
        case VDepth:
            if (have[VViewPos]) {
                r = value[VViewPos];
            } else if (!have[VWorldPos]) {
                const R wv = Named(grWorldView, 3);
                r = Alloc();
                I2(ODp4, r, Z, In(0), wv.Plus(2));
            } else {
                const R view = Named(grView, 3);
                r = Alloc();
                I2(ODp4, r, Z, value[VWorldPos], view.Plus(2));
            }
            break;
        case VWorldNormal: {
            const R m = ObjToWorld();
            r = Alloc();
            I2(OM3x3, r, XYZ, normal, m);
            Normalise(r);
            break;
        }
        case VViewNormal:
            if (!skinned) {
                const R wv = Named(grWorldView, 3);
                r = Alloc();
                I2(OM3x3, r, XYZ, normal, wv);
            } else {
                const R n = Get(VWorldNormal);
                const R view = Named(grView, 3);
                r = Alloc();
                I2(OM3x3, r, XYZ, n, view);
            }
            Normalise(r);
            break;
        case VTanNormal:
            r = Alloc();
            I1(OMov, r, XY, Lit(0.0f));
            I1(OMov, r, ZW, Lit(1.0f));
            break;
        case VWorldEye: {
            const R cam = Named(grCameraPosition, 1);
            const R p = Get(VWorldPos);
            r = Alloc();
            I2(OAdd, r, XYZ, cam, -p);
            Normalise(r);
            break;
        }
        case VViewEye: {
            const R vp = Get(VViewPos);
            r = Alloc();
            I2(ODp3, r, W, vp, vp);
            I1(ORsq, r, W, r.Sw(SwW));
            I2(OMul, r, XYZ, -vp, r.Sw(SwW));
            break;
        }
        case VHalf: {
            const R e = Get(VWorldEye);
            const R l = Named(grLightDirDir0, 1);
            r = Alloc();
            // The light constant points away from the light, so it is negated to give the
            // direction towards the light before the eye vector is added.
            I2(OAdd, r, XYZ, e, -l);
            Normalise(r);
            break;
        }
        case VWorldLight: {
            const R l = Named(grLightDirDir0, 1);
            r = Alloc();
            I1(OMov, r, XYZW, l);
            I1(OMov, r, XYZW, -r);
            break;
        }
        case VObjLight: {
            const R l = Named(grLightDirDir0, 1);
            R u = Alloc();
            // Copied first because Transpose multiplies it by matrix constants, and one
            // instruction cannot read two constant registers.
            I1(OMov, u, XYZW, l);
            r = Transpose(u, true);
            Free(u);
            break;
        }
        case VFacing: {
            const R e = Get(VWorldEye);
            const R n = Get(VWorldNormal);
            r = Alloc();
            I2(ODp3, r, X, e, n);
            break;
        }
        case VTanEye: {
            R o = Transpose(Get(VWorldEye), false);
            // Negated, unlike the half vector below: in tangent space the eye vector runs from the
            // camera to the vertex.
            r = TangentSpace(o, true);
            Free(o);
            break;
        }
        case VTanHalf: {
            R o = Transpose(Get(VHalf), false);
            r = TangentSpace(o, false);
            Free(o);
            break;
        }
        case VTanLight:
            r = TangentSpace(Get(VObjLight), false);
            break;
        case VViewHalf: {
            const R h = Get(VHalf);
            const R view = Named(grView, 3);
            r = Alloc();
            I2(ODp3, r, X, h, view);
            I2(ODp3, r, Y, h, view.Plus(1));
            I2(ODp3, r, Z, h, view.Plus(2));
            break;
        }
        default: EdAssertFail("derived value without a computation", kSrc, 276);
        }
        have[v] = true;
        value[v] = r;
        return r;
    }

    bool HasNormal() const { return fvf & (Dx9GenFvf::Normal | Dx9GenFvf::PackedFrame); }
    uint32_t SetCount() const { return (fvf >> Dx9GenFvf::TexCountShift) & 15; }

    // ------------------------------------------------------------- sections

    void Declarations() {
        Dcl(UPosition, 0, 0);
        if (skinned) Dcl(UBlendIndices, 0, 1);
        if (fvf & (Dx9GenFvf::Normal | Dx9GenFvf::PackedFrame)) Dcl(UNormal, 0, 2);
        if (fvf & (Dx9GenFvf::Tangent | Dx9GenFvf::PackedFrame)) Dcl(UTangent, 0, 3);
        if (fvf & (Dx9GenFvf::Binormal | Dx9GenFvf::PackedFrame)) Dcl(UBinormal, 0, 4);
        if (fvf & Dx9GenFvf::Diffuse) Dcl(UColor, 0, 5);
        const uint32_t sets = SetCount() > 8 ? 8 : SetCount();
        for (uint32_t i = 0; i < sets; ++i) Dcl(UTexcoord, i, 7 + i);
    }

    void Skinning() {
        if (!skinned) return;
        R s = Alloc();
        // A bone spans three registers and 768 is 3 * 256, so an index that arrives as a fraction
        // of 255 becomes a register offset: 10/255 gives about 30.1, which the version 1.1 move to
        // a0 rounds down to 30.
        I2(OMul, s, X, In(1).Sw(SwZ), Lit(768.0f));
        I1(OMov, R{RAddr, 0}, X, s.Sw(SwX));
        Free(s);
    }

    void UnpackFrame() {
        tangent = In(3), binormal = In(4), normal = In(2);
        if (!packed) return;
        tangent = Alloc();
        // Expands 0..1 back to -1..1. The two literals share one constant register, as the
        // instruction requires, because at most one literal, the one from Skinning, was added
        // before them.
        I3(OMad, tangent, XYZ, In(3), Lit(2.0f), Lit(-1.0f));
        binormal = Alloc();
        I3(OMad, binormal, XYZ, In(4), Lit(2.0f), Lit(-1.0f));
        normal = Alloc();
        I3(OMad, normal, XYZ, In(2), Lit(2.0f), Lit(-1.0f));
    }

    void PositionOut() {
        bool depth = false;
        for (uint32_t i = 0; i < wordCount; ++i) depth |= words[i] == Dx9TexCoordWord::Depth;
        const R out{RRast, 0};
        R dst = out;
        // A shader cannot read its output registers, so when a Depth word needs the clip position
        // it is built in a temporary and then copied out.
        if (depth) {
            clip = Alloc();
            dst = clip;
        }
        if (!skinned) {
            I2(OM4x4, dst, XYZW, In(0), Named(grWorldViewProj, 4));
        } else {
            const R p = Get(VWorldPos);
            I2(OM4x4, dst, XYZW, p, Named(grViewProj, 4));
        }
        if (depth) I1(OMov, out, XYZW, clip);
    }

    uint32_t coloursWritten = 0;

    // A vertex colour wins over lighting, and a vertex without a normal comes out white. Otherwise
    // D and S gather light for the two colour outputs. With both wanted, D starts at 0 and takes
    // directional light 0 alone, while S starts from ambient and takes the other lights; with one
    // wanted, that one starts from ambient.
    void Colours() {
        const bool diffuse = light & Dx9LightWord::Diffuse, secondary = light & Dx9LightWord::Secondary;
        if (!diffuse && !secondary) return;
        const bool facing = light & Dx9LightWord::Facing, wrapped = light & Dx9LightWord::Wrapped;
        const bool halve = light & Dx9LightWord::Halve;
        const R oD0{RAttr, 0}, oD1{RAttr, 1};
        if (facing && HasNormal() && !(fvf & Dx9GenFvf::Diffuse)) Get(VFacing);
        if (fvf & Dx9GenFvf::Diffuse) {
            if (diffuse) I1(OMov, oD0, XYZW, In(5));
            if (secondary) I1(OMov, oD1, XYZW, In(5));
            coloursWritten = uint32_t(diffuse) + uint32_t(secondary);
            return;
        }
        if (!HasNormal()) {
            if (diffuse) I1(OMov, oD0, XYZW, Lit(1.0f));
            if (secondary) I1(OMov, oD1, XYZW, Lit(1.0f));
            coloursWritten = uint32_t(diffuse) + uint32_t(secondary);
            return;
        }
        R D, S;
        if (diffuse && secondary) {
            D = Alloc();
            I1(OMov, D, XYZW, Lit(0.0f));
            const R amb = Named(grLightAmbient, 1);
            S = Alloc();
            I1(OMov, S, XYZW, amb);
        } else {
            const R amb = Named(grLightAmbient, 1);
            R& one = diffuse ? D : S;
            one = Alloc();
            I1(OMov, one, XYZW, amb);
        }
        const uint32_t n = light & Dx9LightWord::DirMask, m = (light >> Dx9LightWord::PtShift) & 7;
        // When only the secondary colour is wanted, directional light 0 is left out altogether.
        for (uint32_t k = diffuse ? 0 : 1; k < n; ++k) {
            const R nrm = Get(VWorldNormal);
            const R dir = Named(grLightDirDir0 + k, 1);
            R f = Alloc();
            I2(ODp3, f, X, nrm, -dir);
            // Moves the cosine from -1..1 to 0..1 and squares it, which carries light past the
            // usual edge: -0.5 becomes 0.25, then 0.0625.
            if (wrapped) {
                I3(OMad, f, X, f.Sw(SwX), Lit(0.5f), Lit(0.5f));
                I2(OMul, f, X, f.Sw(SwX), f.Sw(SwX));
            }
            // The facing term is signed. Without wrapping, a surface seen from behind and lit from
            // behind has two negative cosines, as in -0.5 * -0.8 = 0.4, so it counts as lit when
            // light and eye are on the same side.
            if (facing)
                I2(OMul, f, X, f.Sw(SwX), Get(VFacing).Sw(SwX));
            else
                I2(OMax, f, X, f.Sw(SwX), Lit(0.0f));
            const R& acc = secondary && k >= 1 ? S : D;
            I3(OMad, acc, XYZW, f.Sw(SwX), Named(grLightDirDiffuse0 + k, 1), acc);
            Free(f);
        }
        for (uint32_t k = 0; k < m; ++k) {
            const R pos = Named(grLightPtPos0 + k, 1);
            const R p = Get(VWorldPos);
            const R nrm = Get(VWorldNormal);
            R L = Alloc();
            I2(OAdd, L, XYZW, pos, -p);
            // L.w goes from squared distance to 1/distance and then to the distance itself, so the
            // order of the next steps matters. The result is cosine * pos.w / distance, cut to 0
            // once the distance reaches diff.w. With pos.w 2, diff.w 10 and distance 4 the cosine
            // is halved; at distance 10 the light is gone.
            I2(ODp3, L, W, L, L);
            I1(ORsq, L, W, L.Sw(SwW));
            I2(OMul, L, XYZ, L, L.Sw(SwW));
            R f = Alloc();
            I2(ODp3, f, XYZW, nrm, L);
            if (facing)
                I2(OMul, f, XYZW, f, Get(VFacing).Sw(SwX));
            else
                I2(OMax, f, XYZW, f, Lit(0.0f));
            I2(OMul, f, XYZW, f, L.Sw(SwW));
            I1(ORcp, L, W, L.Sw(SwW));
            I2(OMul, f, XYZW, f, pos.Sw(SwW));
            const R diff = Named(grLightPtDiffuse0 + k, 1);
            R s = Alloc();
            I2(OSlt, s, X, L.Sw(SwW), diff.Sw(SwW));
            I2(OMul, f, XYZW, f, s.Sw(SwX));
            const R& acc = secondary ? S : D;
            I3(OMad, acc, XYZW, f, diff, acc);
            Free(s);
            Free(f);
            Free(L);
        }
        if (!secondary) {
            if (halve)
                I2(OMul, oD0, XYZ, D, Lit(0.5f));
            else
                I1(OMov, oD0, XYZ, D);
            I1(OMov, oD0, W, Lit(1.0f));
        } else {
            if (diffuse) {
                if (n + m == 1) {
                    if (halve)
                        I2(OMul, oD0, XYZ, D, Lit(0.5f));
                    else
                        I1(OMov, oD0, XYZ, D);
                } else {
                    R u = Alloc();
                    // Colour outputs are clamped at 0, so the part of S below 0 would be lost
                    // there; it is taken off D instead. D 0.8 and S -0.3 come out as 0.5 and 0.
                    I2(OMin, u, XYZW, S, Lit(0.0f));
                    if (halve) {
                        I2(OAdd, u, XYZW, D, u);
                        I2(OMul, oD0, XYZ, u, Lit(0.5f));
                    } else {
                        I2(OAdd, oD0, XYZ, D, u);
                    }
                    Free(u);
                }
                I1(OMov, oD0, W, Lit(1.0f));
            }
            if (halve)
                I2(OMul, oD1, XYZ, S, Lit(0.5f));
            else
                I1(OMov, oD1, XYZ, S);
            I1(OMov, oD1, W, Lit(1.0f));
        }
        coloursWritten = uint32_t(diffuse) + uint32_t(secondary);
        if (D.type == RTemp && (diffuse)) Free(D);
        if (secondary) Free(S);
    }

    // Next texture-coordinate output; a word sent to a colour output does not advance it.
    uint32_t texWritten = 0;

    void ZeroOutput(uint32_t word) {
        // None has all bits set, ToColour among them, so it must be ruled out before that bit is
        // tested. A None word therefore fills a texture-coordinate output.
        if (word != Dx9TexCoordWord::None && (word & Dx9TexCoordWord::ToColour)) {
            I1(OMov, R{RAttr, coloursWritten & 1}, XYZW, Lit(0.0f));
            ++coloursWritten;
        } else {
            I1(OMov, R{RTex, texWritten}, XY, Lit(0.0f));
            ++texWritten;
        }
    }

    void TexCoord(uint32_t i, uint32_t word) {
        using namespace Dx9TexCoordWord;
        if (word == None) {
            ZeroOutput(word);
            return;
        }
        const uint32_t source = word & SourceMask, space = (word & SpaceMask) >> SpaceShift;
        const uint32_t before = temps;
        R a;
        bool three = word & Three;
        if (source < 8) {
            if (source >= SetCount()) {
                ZeroOutput(word);
                return;
            }
            a = In(7 + source);
        } else {
            ASSERT_AT(source != 14 && source != 15, kSrc, 420);
            if (source == Depth) {
                ASSERT_AT(word == Depth, kSrc, 422);
                R d = Alloc();
                // Leaves z/w in x and 1/w in y, the two components a Depth word outputs.
                I1(ORcp, d, Y, clip.Sw(SwW));
                I2(OMul, d, X, clip.Sw(SwZ), d.Sw(SwY));
                a = d;
            } else {
                bool handled = true;
                bool comp3 = false;
                // Source and space fold into one number: the half vector (9) in view space (2)
                // gives 38. Spaces are 0 object, 1 tangent, 2 view and 3 world; higher ones get
                // 100 added, which is beyond the cases here and so ends in default.
                switch (source * 4 + (space < 4 ? space : 3) + (space >= 4 ? 100 : 0)) {
                case Eye * 4 + 1: a = Get(VTanEye), comp3 = true; break;
                case Eye * 4 + 2: a = Get(VViewEye); break;
                case Eye * 4 + 3: a = Get(VWorldEye); break;
                case Half * 4 + 1: a = Get(VTanHalf), comp3 = true; break;
                case Half * 4 + 2: a = Get(VViewHalf), comp3 = true; break;
                case Half * 4 + 3: a = Get(VHalf), comp3 = true; break;
                case Light * 4 + 0: a = Get(VObjLight), comp3 = true; break;
                case Light * 4 + 1: a = Get(VTanLight), comp3 = true; break;
                case Light * 4 + 3: a = Get(VWorldLight), comp3 = true; break;
                case NormalSrc * 4 + 0: a = normal; break;
                case NormalSrc * 4 + 1: a = Get(VTanNormal); break;
                case NormalSrc * 4 + 2: a = Get(VViewNormal); break;
                case NormalSrc * 4 + 3: a = Get(VWorldNormal); break;
                case Position * 4 + 0:
                case Position * 4 + 1: a = In(0); break;
                case Position * 4 + 2: a = Get(VViewPos); break;
                case Position * 4 + 3: a = Get(VWorldPos); break;
                default: handled = false; break;
                }
                if (!handled) {
                    LogMsgA(LOG_LEVEL_ERROR, "Unhandled vector / space combination %u, %u.", source, space);
                    a = Lit(0.0f);
                }
                three = three || comp3;
            }
            if (word & Reflect) {
                R nsp;
                switch (space) {
                case 0: nsp = normal; break;
                case 1: nsp = Get(VTanNormal); break;
                case 2: nsp = Get(VViewNormal); break;
                default: nsp = Get(VWorldNormal); break;
                }
                R r = Alloc();
                // The dot product goes to all four components so that -r can scale a whole vector
                // afterwards. The result is 2(a.n)n - a: for a (0.6, 0, 0.8) and n (0, 0, 1) it is
                // (-0.6, 0, 0.8).
                I2(ODp3, r, XYZW, -a, nsp);
                I2(OAdd, r, XYZW, r, r);
                I3(OMad, r, XYZ, -r, nsp, -a);
                a = r;
            }
        }
        bool two = false, four = word & Four;
        if (word & ScaleBias) {
            R r = Alloc();
            // Maps -1..1 to 0..1 with y turned over, so (-1, 1) becomes (0, 0). Only x and y of r
            // are written, which is what the two flag records.
            I3(OMad, r, X, a.Sw(SwX), Lit(0.5f), Lit(0.5f));
            I3(OMad, r, Y, -a.Sw(SwY), Lit(0.5f), Lit(0.5f));
            a = r;
            two = true;
        }
        if (word & (MatrixXy | MatrixXyz)) {
            R u = Alloc();
            // A two-component coordinate gets 1 in both z and w, so the third and fourth entries
            // of a matrix row both act as offsets.
            if (word & MatrixXy) {
                I1(OMov, u, XY, a);
                I1(OMov, u, ZW, Lit(1.0f));
            } else {
                I1(OMov, u, XYZ, a);
                I1(OMov, u, W, Lit(1.0f));
            }
            // The matrix goes by the word's position, not by its output number, so words sent to a
            // colour output count as well.
            const R m = Named(grTexTrans0 + i, 3);
            R r = Alloc();
            I2(ODp4, r, X, u, m);
            I2(ODp4, r, Y, u, m.Plus(1));
            // The third row is used only when three or four components go out. Its result is
            // written to z and w alike, so a projected lookup can divide by w.
            if (four || ((word & MatrixXyz) && three && !two))
                I2(ODp4, r, ZW, u, m.Plus(2));
            else
                two = true;
            a = r;
        }
        if (word & ToColour) {
            // Packs -1..1 into the 0..1 range of a colour, in the output after those already
            // written: with one colour written it is output 1. Wyzx puts x into alpha and w into
            // red.
            I3(OMad, R{RAttr, coloursWritten & 1}, XYZW, (word & Wyzx) ? a.Sw(SwWyzx) : a, Lit(0.5f), Lit(0.5f));
            ++coloursWritten;
        } else {
            const uint32_t mask = four ? XYZW : (three && !two) ? XYZ : XY;
            I1(OMov, R{RTex, texWritten}, mask, a);
            ++texWritten;
        }
        // The word's own temporaries go; cached values stay.
        for (uint32_t b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if ((temps & bit) && !(before & bit)) {
                // A value Get cached on behalf of this word must outlive it; freeing its register
                // would let Alloc hand out one that Get still returns.
                bool cached = false;
                for (uint32_t v = 0; v < VCount; ++v)
                    cached |= have[v] && value[v].type == RTemp && value[v].num == b;
                if (!cached) Free(Temp(b));
            }
        }
    }

    void Haze() {
        const uint32_t mode = (light & Dx9LightWord::HazeMask) >> Dx9LightWord::HazeShift;
        ASSERT_AT(mode != 3, kSrc, 507);
        if (mode == 2) return;
        const R oFog{RRast, 1};
        const R hp = Named(grHazeParams, 1);
        const R z = Get(VDepth).Sw(SwZ);
        // Mode 0 is haze that grows linearly with depth; the code below it handles mode 1, which
        // adds a height term.
        if (mode == 0) {
            I3(OMad, oFog, XYZW, -z, hp.Sw(SwZ), hp.Sw(SwW));
            return;
        }
        R a = Alloc();
        I3(OMad, a, X, -z, hp.Sw(SwZ), hp.Sw(SwW));
        const R p = Get(VWorldPos);
        const R hh = Named(grHazeHeight, 1);
        R b = Alloc();
        I3(OMad, b, X, -p.Sw(SwZ), hh.Sw(SwZ), hh.Sw(SwW));
        R c = Alloc();
        // The 1 goes through a temporary because the next instruction already reads hh and could
        // not read a literal's register as well.
        I1(OMov, c, W, Lit(1.0f));
        I3(OMad, c, Z, -z, hh.Sw(SwY), c.Sw(SwW));
        // A fog factor of 1 means no fog and 0 full fog, so the minimum picks the thicker of depth
        // and height haze, and the maximum then limits it. With a 0.3, b 0.6 and c 0.5 the output
        // is 0.5.
        I2(OMin, a, X, a.Sw(SwX), b.Sw(SwX));
        I2(OMax, oFog, XYZW, a.Sw(SwX), c.Sw(SwZ));
        Free(c);
        Free(b);
        Free(a);
    }

    // Has to run last, when counter is final. Uses are patched before the def instructions go in,
    // since the insertion shifts the recorded positions. Literal 5 becomes component y (swizzle
    // 0x55) of register base + 1.
    void Literals() {
        if (literals.empty()) return;
        while (literals.size() % 4) literals.push_back(0.0f);
        const uint32_t regs = uint32_t(literals.size() / 4);
        const uint32_t base = counter;
        counter += regs;
        fits = fits && counter <= 512;
        for (size_t pos : literalUses) {
            const uint32_t tok = t[pos];
            const uint32_t index = (tok & 0x7FF) - kLiteralBase;
            const uint32_t comp = index % 4;
            const uint32_t swz = comp * 0x55;
            // The token is rebuilt whole, so a swizzle or sign put on a literal operand is not
            // kept. For a negative number ask Lit for it directly, as UnpackFrame does with -1.
            t[pos] = RegBits(RConst, base + index / 4) | swz << 16;
        }
        std::vector<uint32_t> defs;
        defs.reserve(regs * 6);
        for (uint32_t r = 0; r < regs; ++r) {
            defs.push_back(ODef);
            defs.push_back(RegBits(RConst, base + r) | XYZW << 16);
            for (uint32_t c = 0; c < 4; ++c) {
                uint32_t bits;
                memcpy(&bits, &literals[r * 4 + c], 4);
                defs.push_back(bits);
            }
        }
        t.insert(t.begin() + 1, defs.begin(), defs.end());
    }

    // The order counts: Skinning loads a0 before a bone is read, UnpackFrame sets the frame before
    // a normal is used, PositionOut fills clip for Depth words, and Colours settles which colour
    // output TexCoord takes next.
    void Run() {
        t.push_back(0xFFFE0101u);
        Declarations();
        Skinning();
        UnpackFrame();
        PositionOut();
        Colours();
        for (uint32_t i = 0; i < wordCount; ++i) TexCoord(i, words[i]);
        Haze();
        t.push_back(0x0000FFFFu);
        Literals();
    }
};

}  // namespace

bool Dx9ShaderGenerate(std::vector<uint32_t>* tokens, std::vector<Dx9ConstantBinding>* bindings, uint32_t lighting,
                       uint32_t fvf, uint32_t wordCount, const uint32_t* words, uint32_t boneCount) {
    ASSERT_AT(wordCount <= 7, kSrc, 581);
    // Only the tokens are cleared; bindings are appended to, so the caller should pass that vector
    // in empty.
    tokens->clear();
    tokens->reserve(512);
    Gen g(*tokens, *bindings, lighting, fvf, wordCount, words, boneCount);
    g.Run();
    return g.fits;
}
