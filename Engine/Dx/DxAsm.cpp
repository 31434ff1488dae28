// The shader token assembler: token building, temporaries, constant
// registers, the generated emulation shader and the copy-and-relocate pass
// of vertex and pixel programs.
#include "Engine/Dx/DxAsm.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxShadDevice.h"

namespace {

// Builds Direct3D 8 shader token streams, either generating a vertex program from a key of vertex
// format, lights, fog and texture stages, or copying an existing program while constants get their
// registers. DxShadAsmBuild chooses between generating and copying with macro expansion;
// DxShadAsmRelocate is a copy pass that refuses macros. Both first clear g_constTable, the shared
// record of occupied constant registers, so runs must not overlap. Temporaries come from a bit
// mask in DxShadAsm, which also caches intermediate results by register number. Tokens are
// appended to the caller's vector, and the constant list pairs ids with registers.
constexpr const char* kSrc = "DxAsm";
// The high half of a version token tells vertex (0xFFFE) from pixel (0xFFFF) programs; the
// register allocator reads it to pick the size of the constant file.
constexpr uint32_t kVsVersion = 0xFFFE0101, kPsVersion = 0xFFFF0101, kEnd = 0x0000FFFF, kDcl = 0x0000001F;

// Register types of the token format.
enum : uint32_t { R_TEMP = 0, R_INPUT = 1, R_CONST = 2, R_ADDR = 3, R_RAST = 4, R_ATTR = 5, R_TEXOUT = 6 };
// Opcodes the generator emits.
enum : uint32_t {
    OP_MOV = 1, OP_ADD = 2, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7, OP_DP3 = 8, OP_DP4 = 9,
    OP_MIN = 10, OP_MAX = 11, OP_SLT = 12,
};
// Write mask bits, one per component, so 1u << i selects component i when a matrix is multiplied
// row by row.
enum : uint32_t { M_X = 1, M_Y = 2, M_Z = 4, M_W = 8, M_XY = 3, M_XYZ = 7, M_ZW = 12, M_ALL = 15 };
// Swizzles: identity, and each component replicated.
enum : uint32_t { S_ID = 0xE4, S_X = 0x00, S_Y = 0x55, S_Z = 0xAA, S_W = 0xFF };

// Destination token: bit 31 set, register type at bit 28, write mask at bit 16, register number at
// the bottom. Dst(R_TEMP, 0, M_XYZ) gives 0x80070000.
constexpr uint32_t Dst(uint32_t type, uint32_t n, uint32_t mask) { return 0x80000000u | type << 28 | mask << 16 | n; }
// Source token: as for a destination, but bits 16-23 hold a swizzle of two bits per component, bit
// 24 negates and bit 13 adds the address register. Src(R_CONST, 10) gives 0xA0E4000A.
constexpr uint32_t Src(uint32_t type, uint32_t n, uint32_t swz = S_ID, bool neg = false, bool rel = false) {
    return 0x80000000u | type << 28 | swz << 16 | (neg ? 0x01000000u : 0) | (rel ? 0x2000u : 0) | n;
}
// Sets the negate bit rather than toggling it, so negating an already negated source leaves it
// negative.
constexpr uint32_t Neg(uint32_t src) { return src | 0x01000000u; }
constexpr uint32_t Sw(uint32_t src, uint32_t swz) { return (src & ~0x00FF0000u) | swz << 16; }

// DxShadConstTable: owner id of each constant register within one run.
int32_t g_constTable[DX_C_BUILTIN_COUNT];
// -1 marks a free register, since 0 is a valid owner id. Skipping this at the start of a run would
// leave the previous shader's registers occupied.
void ClearConstTable() {
    for (int32_t& e : g_constTable) e = -1;
}

// The built-in names, ids 0-74 (empty: reachable by id only).
struct Named {
    const char* name;
    uint32_t    id;
};
// Built once on first use and sorted by strcmp order, which the binary search in DxShadBuiltinId
// depends on. A new name must keep its id below 75, the size of the array that tracks named ids.
const std::vector<Named>& NameTable() {
    static const std::vector<Named> table = [] {
        std::vector<Named> t;
        // Static because the table keeps pointers into these buffers after the building lambda has
        // returned.
        static char texNames[16][16];
        auto add = [&](const char* n, uint32_t id) { t.push_back({n, id}); };
        static const char* const wvp[] = {"grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3"};
        static const char* const w[] = {"grWorldT0", "grWorldT1", "grWorldT2"};
        static const char* const v[] = {"grViewT0", "grViewT1", "grViewT2"};
        static const char* const wv[] = {"grWorldViewT0", "grWorldViewT1", "grWorldViewT2"};
        static const char* const vp[] = {"grViewProjT0", "grViewProjT1", "grViewProjT2", "grViewProjT3"};
        for (uint32_t i = 0; i < 4; ++i) add(wvp[i], 0 + i);
        for (uint32_t i = 0; i < 3; ++i) add(w[i], 4 + i);
        for (uint32_t i = 0; i < 3; ++i) add(v[i], 7 + i);
        for (uint32_t i = 0; i < 3; ++i) add(wv[i], 10 + i);
        for (uint32_t i = 0; i < 4; ++i) add(vp[i], 13 + i);
        add("grLightAmbient", 17);
        add("grLightDir0", 18);
        add("grLightDirDiffuse0", 26);
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t r = 0; r < 4; ++r) {
                char* n = texNames[s * 4 + r];
                // Copies 13 characters and the terminator, then overwrites the stage and row
                // digits. Stage 2, row 1 becomes grTexTrans2T1 with id 50 + 8 + 1 = 59.
                memcpy(n, "grTexTrans0T0", 14);
                n[10] = char('0' + s);
                n[12] = char('0' + r);
                add(n, 50 + s * 4 + r);
            }
        add("grFogColor", 66);
        add("grFogParams", 67);
        add("grCamera", 69);
        add("grConstColor", 70);
        add("grZhot", 71);
        add("grHalf", 72);
        add("grOne", 73);
        // The unnamed ids complete the table of 75.
        std::vector<bool> named(75, false);
        for (const Named& e : t) named[e.id] = true;
        for (uint32_t id = 0; id < 75; ++id)
            if (!named[id]) add("", id);
        std::sort(t.begin(), t.end(), [](const Named& a, const Named& b) { return strcmp(a.name, b.name) < 0; });
        return t;
    }();
    return table;
}

// Tells the caller which matrix groups a shader reads. The tests run in ascending order and each
// relies on the ones before it: id 5 fails the first and is caught by the second as a world row.
// Lights, fog and texture transforms report no bit.
uint32_t UsageOf(uint32_t id) {
    if (id <= 3) return DX_USE_WVP;
    if (id <= 6) return DX_USE_WORLD;
    if (id <= 9) return DX_USE_VIEW;
    if (id <= 12) return DX_USE_WORLDVIEW;
    if (id <= 16) return DX_USE_VIEWPROJ;
    if (id == DX_C_CAMERA) return DX_USE_CAMERA;
    return 0;
}

// The generator: one per run, over a DxShadAsm.
struct Gen {
    // References only: the assembler state and the key must outlive the generator, and all of its
    // progress is kept in the state.
    DxShadAsm& a;
    const DxShadKey& key;
    bool skinned, hasNormal, hasDiffuse;
    uint32_t texCount;

    void Put(std::initializer_list<uint32_t> t) { a.tokens->insert(a.tokens->end(), t.begin(), t.end()); }
    int32_t Temp() { return DxShadAsmAllocTemp(&a); }
    // Resets the caller's variable to -1 as well, so a stale register number cannot be used or
    // released again.
    void Free(int32_t& r) { r = DxShadAsmFreeTemp(&a, r); }
    static uint32_t T(int32_t r, uint32_t swz = S_ID) { return Src(R_TEMP, uint32_t(r), swz); }
    static uint32_t TD(int32_t r, uint32_t mask) { return Dst(R_TEMP, uint32_t(r), mask); }

    // Source token of a built-in constant; places it on first use.
    uint32_t C(uint32_t id, uint32_t swz = S_ID) {
        // The map entry holds the register number with the type bits but without bit 31, which
        // keeps a placed entry non-negative and lets a negative value mean not yet placed. Id 5 on
        // a free table is stored as 0x20000005 and returned as 0xA0E40005.
        ASSERT_AT(id < DX_C_BUILTIN_COUNT, kSrc, 130);
        a.usage |= UsageOf(id);
        if (a.constMap[id] < 0)
            a.constMap[id] = int32_t(DxShadAsmAllocConst(id, kVsVersion, a.list) | R_CONST << 28);
        return 0x80000000u | uint32_t(a.constMap[id]) | swz << 16;
    }
    // Row of the current bone matrix, addressed relative to the address register, so BonePreamble
    // must have been emitted earlier in the stream. These registers bypass the allocator and do
    // not appear in the constant list.
    static uint32_t Bone(uint32_t row) { return Src(R_CONST, DX_C_BONE_REGISTER + row, S_ID, false, true); }

    // Loads the address register with the vertex's bone index times the bone scale. The index sits
    // in x of input 2 when the device has the UBYTE4 capability and in z otherwise, so the vertex
    // declaration has to follow the same capability.
    void BonePreamble() {
        int32_t t = Temp();
        const bool ubyte = (a.caps & 0x1000000) != 0;
        Put({OP_MUL, TD(t, M_X), Src(R_INPUT, 2, ubyte ? S_X : S_Z), C(DX_C_BONESCALE, S_X)});
        Put({OP_MOV, Dst(R_ADDR, 0, M_X), T(t, S_X)});
        Free(t);
    }

    // Emits the transform on the first call and returns the cached register afterwards. That
    // temporary stays allocated while it is cached, so callers must neither free nor overwrite it.
    int32_t WorldPosition() {
        if (a.worldPos >= 0) return a.worldPos;
        const int32_t p = Temp();
        for (uint32_t i = 0; i < 3; ++i)
            Put({OP_DP4, TD(p, 1u << i), Src(R_INPUT, 0), skinned ? Bone(i) : C(DX_C_WORLD + i)});
        // Three rows leave w unwritten, yet the view and view-projection dot products that follow
        // read all four components.
        Put({OP_MOV, TD(p, M_W), C(DX_C_ZHOT, S_Z)});
        return a.worldPos = p;
    }
    // Scales by the reciprocal square root of the squared length and leaves w alone. (3, 0, 4)
    // gives 25, then 0.2, then (0.6, 0, 0.8).
    void Normalise(int32_t n) {
        int32_t t = Temp();
        Put({OP_DP3, TD(t, M_X), T(n), T(n)});
        Put({OP_RSQ, TD(t, M_X), T(t, S_X)});
        Put({OP_MUL, TD(n, M_XYZ), T(n), T(t, S_X)});
        Free(t);
    }
    // Three-component dot products keep the matrix translation out of the normal. The result is
    // renormalised, as the matrix may scale, and cached like the world position.
    int32_t WorldNormal() {
        if (a.worldNormal >= 0) return a.worldNormal;
        const int32_t n = Temp();
        for (uint32_t i = 0; i < 3; ++i)
            Put({OP_DP3, TD(n, 1u << i), Src(R_INPUT, 3), skinned ? Bone(i) : C(DX_C_WORLD + i)});
        Normalise(n);
        return a.worldNormal = n;
    }
    // Unskinned vertices go straight through the combined matrix; skinned ones need the bone
    // matrix first and then view-projection, which leaves the world position cached for lights and
    // fog.
    void Position() {
        if (!skinned) {
            const uint32_t v0 = Src(R_INPUT, 0);
            Put({OP_DP4, Dst(R_RAST, 0, M_X), v0, C(DX_C_WVP + 0)});
            Put({OP_DP4, Dst(R_RAST, 0, M_Y), v0, C(DX_C_WVP + 1)});
            if (key.farDepth) {
                // One dot product fills both z and w, so the depth after the perspective division
                // is 1 and the geometry lies on the far plane. The fourth matrix row is then
                // neither needed nor placed.
                Put({OP_DP4, Dst(R_RAST, 0, M_ZW), v0, C(DX_C_WVP + 2)});
            } else {
                Put({OP_DP4, Dst(R_RAST, 0, M_Z), v0, C(DX_C_WVP + 2)});
                Put({OP_DP4, Dst(R_RAST, 0, M_W), v0, C(DX_C_WVP + 3)});
            }
            return;
        }
        const uint32_t p = T(WorldPosition());
        Put({OP_DP4, Dst(R_RAST, 0, M_X), p, C(DX_C_VIEWPROJ + 0)});
        Put({OP_DP4, Dst(R_RAST, 0, M_Y), p, C(DX_C_VIEWPROJ + 1)});
        if (key.farDepth) {
            Put({OP_DP4, Dst(R_RAST, 0, M_ZW), p, C(DX_C_VIEWPROJ + 2)});
        } else {
            Put({OP_DP4, Dst(R_RAST, 0, M_Z), p, C(DX_C_VIEWPROJ + 2)});
            Put({OP_DP4, Dst(R_RAST, 0, M_W), p, C(DX_C_VIEWPROJ + 3)});
        }
    }

    // Sums directional and point lights separately, since the second colour output needs the point
    // part alone. Without lights the vertex colour is passed through if the format has one.
    void Lights() {
        const uint32_t nd = key.dirLights, np = key.pointLights;
        ASSERT_AT(nd <= 8 && np <= 8, kSrc, 186);
        if (nd + np == 0) {
            if (hasDiffuse) Put({OP_MOV, Dst(R_ATTR, 0, M_ALL), Src(R_INPUT, 5)});
            return;
        }
        ASSERT_AT(a.dirSum < 0 && a.pointSum < 0, kSrc, 191);  // a light sum is computed once
        const int32_t n = WorldNormal();
        for (uint32_t i = 0; i < nd; ++i) {
            int32_t t = Temp();
            // The constant holds the direction the light travels, so it is negated to point
            // towards the light; the max against the constant then cuts off surfaces facing away.
            Put({OP_DP3, TD(t, M_X), T(n), Neg(C(DX_C_LIGHTDIR + i))});
            Put({OP_MAX, TD(t, M_X), T(t, S_X), C(DX_C_ZHOT, S_X)});
            // The first light writes the sum with a plain multiply and later ones accumulate with
            // MAD, which avoids an instruction to clear the register.
            if (i == 0) {
                a.dirSum = Temp();
                Put({OP_MUL, TD(a.dirSum, M_ALL), T(t, S_X), C(DX_C_LIGHTDIRDIFFUSE + i)});
            } else {
                Put({OP_MAD, TD(a.dirSum, M_ALL), T(t, S_X), C(DX_C_LIGHTDIRDIFFUSE + i), T(a.dirSum)});
            }
            Free(t);
        }
        if (np) {
            const int32_t p = WorldPosition();
            for (uint32_t j = 0; j < np; ++j) {
                // Within t, x holds the reciprocal distance, y the growing intensity, and z the
                // distance and then the in-range flag. The intensity is N.L / distance times the
                // position constant's w.
                int32_t l = Temp(), t = Temp();
                Put({OP_ADD, TD(l, M_XYZ), C(DX_C_POINTPOS + j), Neg(T(p))});
                Put({OP_DP3, TD(t, M_X), T(l), T(l)});
                Put({OP_RSQ, TD(t, M_X), T(t, S_X)});                       // r = 1 / distance
                Put({OP_MUL, TD(l, M_XYZ), T(l), T(t, S_X)});
                Put({OP_DP3, TD(t, M_Y), T(n), T(l)});
                Put({OP_MAX, TD(t, M_Y), T(t, S_Y), C(DX_C_ZHOT, S_X)});
                Put({OP_MUL, TD(t, M_Y), T(t, S_Y), T(t, S_X)});
                Put({OP_MUL, TD(t, M_Y), T(t, S_Y), C(DX_C_POINTPOS + j, S_W)});
                Put({OP_RCP, TD(t, M_Z), T(t, S_X)});                       // distance
                // SLT yields 1 inside the range and 0 outside, replacing a branch. With the light
                // 4 units away, a range of 10 keeps the intensity and a range of 3 zeroes it.
                Put({OP_SLT, TD(t, M_Z), T(t, S_Z), C(DX_C_POINTDIFFUSE + j, S_W)});
                Put({OP_MUL, TD(t, M_Y), T(t, S_Y), T(t, S_Z)});
                // Only the colour: the diffuse's w is the light's range.
                if (j == 0) {
                    a.pointSum = Temp();
                    Put({OP_MUL, TD(a.pointSum, M_XYZ), T(t, S_Y), C(DX_C_POINTDIFFUSE + j)});
                } else {
                    Put({OP_MAD, TD(a.pointSum, M_XYZ), T(t, S_Y), C(DX_C_POINTDIFFUSE + j), T(a.pointSum)});
                }
                Free(t);
                Free(l);
            }
        }
        int32_t sum = a.dirSum >= 0 ? a.dirSum : a.pointSum;
        // The total goes into the directional sum so that the point sum stays intact for the
        // second colour below.
        if (a.dirSum >= 0 && a.pointSum >= 0) Put({OP_ADD, TD(a.dirSum, M_XYZ), T(a.dirSum), T(a.pointSum)});
        // The lit colour takes its alpha from the ambient constant alone.
        Put({OP_ADD, Dst(R_ATTR, 0, M_XYZ), T(sum), C(DX_C_AMBIENT)});
        Put({OP_MOV, Dst(R_ATTR, 0, M_W), C(DX_C_AMBIENT, S_W)});
        if (key.dualLight) {
            if (a.pointSum >= 0) {
                Put({OP_ADD, Dst(R_ATTR, 1, M_XYZ), T(a.pointSum), C(DX_C_AMBIENT)});
                Put({OP_MOV, Dst(R_ATTR, 1, M_W), C(DX_C_AMBIENT, S_W)});
            } else {
                Put({OP_MOV, Dst(R_ATTR, 1, M_ALL), C(DX_C_AMBIENT)});
            }
        }
        // The sums are not read again; their temporaries go back.
        DxShadAsmFreeTemp(&a, a.dirSum);
        // Either sum may still be -1 here, which the release accepts. The fields keep their old
        // numbers because the returned -1 is not stored, so a second call in the same run still
        // trips the assertion above.
        DxShadAsmFreeTemp(&a, a.pointSum);
    }

    // Fog value for the haze mode into `dst` (a destination token).
    void Fog(uint32_t dst) {
        if (key.hazeMode == 2) return;
        ASSERT_AT(key.hazeMode <= 1, kSrc, 247);
        if (key.hazeMode == 1 || skinned) WorldPosition();
        int32_t z = Temp();
        // Uses whichever position is at hand: a cached world position needs the view row, the raw
        // input needs the world-view row. Mixing the pairs would apply the world matrix twice or
        // not at all.
        if (a.worldPos >= 0)
            Put({OP_DP4, TD(z, M_X), T(a.worldPos), C(DX_C_VIEW + 2)});
        else
            Put({OP_DP4, TD(z, M_X), Src(R_INPUT, 0), C(DX_C_WORLDVIEW + 2)});
        if (key.hazeMode == 0) {
            // Computes w - depth * z of the fog constant; with z = 0.01 and w = 2, a depth of 150
            // gives 0.5. Both factors share one constant because a version 1.1 vertex instruction
            // may read just one constant register.
            Put({OP_MAD, dst, Neg(T(z, S_X)), C(DX_C_FOGPARAMS, S_Z), C(DX_C_FOGPARAMS, S_W)});
        } else {
            int32_t f = Temp();
            Put({OP_MAD, TD(f, M_X), Neg(T(z, S_X)), C(DX_C_FOGPARAMS, S_Z), C(DX_C_FOGPARAMS, S_W)});
            // The second term falls with world height in the same way, and the smaller of the two
            // wins. The last three steps set a lower bound that drops with view depth, so haze
            // cannot thicken near the viewer beyond it.
            Put({OP_MAD, TD(f, M_Y), Neg(T(a.worldPos, S_Z)), C(DX_C_HAZEPARAMS, S_Z), C(DX_C_HAZEPARAMS, S_W)});
            Put({OP_MIN, TD(f, M_X), T(f, S_X), T(f, S_Y)});
            Put({OP_MUL, TD(f, M_Y), T(z, S_X), C(DX_C_HAZEPARAMS, S_Y)});
            Put({OP_ADD, TD(f, M_Y), Neg(T(f, S_Y)), C(DX_C_ONE, S_X)});
            Put({OP_MAX, dst, T(f, S_X), T(f, S_Y)});
            Free(f);
        }
        Free(z);
    }

    // Camera-space normal. A skinned normal is already in world space and needs the view matrix
    // alone; an unskinned one takes world-view in a single step.
    int32_t CamNormal() {
        if (a.camNormal >= 0) return a.camNormal;
        const int32_t c = Temp();
        const uint32_t n = skinned ? T(WorldNormal()) : Src(R_INPUT, 3);
        for (uint32_t i = 0; i < 3; ++i)
            Put({OP_DP3, TD(c, 1u << i), n, C((skinned ? DX_C_VIEW : DX_C_WORLDVIEW) + i)});
        if (a.normalise) Normalise(c);
        return a.camNormal = c;
    }
    int32_t CamPos() {
        if (a.camPos >= 0) return a.camPos;
        const int32_t c = Temp();
        // The matrix follows from whether a world position is cached, so the result depends on
        // what was emitted before; Position has cached it for skinned vertices in a generated
        // shader.
        const bool world = a.worldPos >= 0;
        const uint32_t p = world ? T(a.worldPos) : Src(R_INPUT, 0);
        for (uint32_t i = 0; i < 3; ++i)
            Put({OP_DP4, TD(c, 1u << i), p, C((world ? DX_C_VIEW : DX_C_WORLDVIEW) + i)});
        Put({OP_MOV, TD(c, M_W), T(c, S_Z)});
        return a.camPos = c;
    }
    // Unit vector from the vertex to the viewer. The camera is the origin of its own space, so
    // this is the negated, normalised position: (0, 0, 5) gives (0, 0, -1).
    int32_t Eye() {
        if (a.eye >= 0) return a.eye;
        const int32_t c = CamPos();
        const int32_t e = Temp();
        int32_t t = Temp();
        Put({OP_DP3, TD(t, M_X), T(c), T(c)});
        Put({OP_RSQ, TD(t, M_X), T(t, S_X)});
        Put({OP_MUL, TD(e, M_XYZ), T(c), Neg(T(t, S_X))});
        Free(t);
        return a.eye = e;
    }

    // Writes one output per stage. A source below 0x10000 is a texture coordinate set of the
    // vertex; higher values select a generated camera-space normal, position or reflection.
    void TexCoords() {
        ASSERT_AT(texCount < 8, kSrc, 301);
        int32_t last = -1;
        for (uint32_t k = 0; k < 7; ++k) {
            const uint32_t src = key.texSource[k], fl = key.texFlags[k];
            if (src < 0x10000 && src >= texCount) continue;  // no such set on the vertex
            // Stays -1 unless the reflection branch takes a temporary, so the release at the
            // loop's end touches no cached register. Normals and positions must survive for later
            // stages.
            int32_t r = -1;
            uint32_t source;
            const bool generated = src >= 0x10000;
            if (!generated) {
                source = Src(R_INPUT, 7 + src);
            } else if (src == 0x10000) {
                source = T(CamNormal());
            } else if (src == 0x20000) {
                source = T(CamPos());
            } else {
                ASSERT_AT(src == 0x30000, kSrc, 316);
                // Reflects the eye vector about the normal as n * (k * n.e) - e, with k read from
                // a constant. For k = 2, n = (0, 0, -1) and e = (0, 0.6, -0.8), n.e is 0.8 and the
                // result is (0, -0.6, -0.8).
                const int32_t n = CamNormal(), e = Eye();
                r = Temp();
                int32_t t = Temp();
                Put({OP_DP3, TD(t, M_X), T(n), T(e)});
                Put({OP_MUL, TD(t, M_X), T(t, S_X), C(DX_C_ZHOT, S_W)});
                Put({OP_MUL, TD(r, M_XYZ), T(n), T(t, S_X)});
                Put({OP_ADD, TD(r, M_XYZ), T(r), Neg(T(e))});
                Free(t);
                source = T(r);
            }
            // Fills outputs of skipped stages so that the written ones have no gaps. If stages 1
            // and 2 lack their set, both get the constant just before stage 3; skipped stages
            // after the last used one stay unwritten.
            for (int32_t j = last + 1; j < int32_t(k); ++j)
                Put({OP_MOV, Dst(R_TEXOUT, uint32_t(j), M_XY), C(DX_C_ONE)});
            last = int32_t(k);
            const uint32_t out = k;
            if (fl == 0) {
                Put({OP_MOV, Dst(R_TEXOUT, out, M_XY), source});
            } else {
                // The low byte of the flags is the coordinate count and bit 0x100 asks for the
                // third row as the projective divisor. Flags of 2 on a vertex set emit two rows;
                // 0x103 emits the third as well, into both z and w.
                const uint32_t count = fl & 0xFF;
                const bool three = generated || count >= 3;
                int32_t g = Temp();
                // The dot products read four components, so those the source does not supply are
                // filled from a constant first.
                if (three) {
                    Put({OP_MOV, TD(g, M_XYZ), source});
                    Put({OP_MOV, TD(g, M_W), C(DX_C_ONE)});
                } else {
                    Put({OP_MOV, TD(g, M_XY), source});
                    Put({OP_MOV, TD(g, M_ZW), C(DX_C_ONE)});
                }
                const uint32_t base = DxShadTexTransId(k);
                Put({OP_DP4, Dst(R_TEXOUT, out, M_X), T(g), C(base)});
                Put({OP_DP4, Dst(R_TEXOUT, out, M_Y), T(g), C(base + 1)});
                if (three && (fl & 0x100)) Put({OP_DP4, Dst(R_TEXOUT, out, M_ZW), T(g), C(base + 2)});
                Free(g);
            }
            Free(r);
        }
    }

    // Drops the cached numbers without releasing them, because it is used right after the
    // temporary mask has been replaced and the old numbers mean nothing under the new one.
    void ForgetCached() {
        a.dirSum = a.pointSum = a.camNormal = a.camPos = a.eye = a.worldNormal = a.worldPos = -1;
    }
};

// Decodes the D3DFVF word; position type 6, which carries a blend weight, means skinned. 0x252 is
// an unskinned position with normal, diffuse and two texture sets.
Gen MakeGen(DxShadAsm& a, const DxShadKey& key) {
    const uint32_t pos = key.fvf & 0xE;
    ASSERT_AT(pos == 2 || pos == 6, kSrc, 364);
    return Gen{a, key, pos == 6, (key.fvf & 0x10) != 0, (key.fvf & 0x40) != 0, (key.fvf >> 8) & 0xF};
}

// The order matters: the address register must be loaded before bone rows are read, and positions
// and lights come before fog so that it can reuse their world position.
uint32_t EmulationShader(DxShadAsm& a, const DxShadKey& key, bool wantTex) {
    Gen g = MakeGen(a, key);
    a.skinned = g.skinned;
    a.tokens->push_back(kVsVersion);
    if (g.skinned) g.BonePreamble();
    g.Position();
    g.Lights();
    g.Fog(Dst(R_RAST, 1, M_X));
    if (wantTex) g.TexCoords();
    a.tokens->push_back(kEnd);
    return a.usage;
}

void SortList(DxShadConstList* list) {
    if (list)
        std::sort(list->begin(), list->end(), [](const DxShadConst& x, const DxShadConst& y) { return x.reg < y.reg; });
}

// Programs come from material data: a malformed one is logged and refused.
uint32_t Refuse(const char* what, int32_t id, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "DxAsm: %s %d refused: %s", what, id, why);
    return 0;
}
// Checked before allocating for program data, because the allocator asserts on a full table,
// whereas bad material data should merely be refused.
bool ConstRoom(uint32_t version) {
    const uint32_t n = (version >> 16) == 0xFFFE ? 75 : 8;
    for (uint32_t r = 0; r < n; ++r)
        if (g_constTable[r] == -1) return true;
    return false;
}

uint32_t ProgramShader(DxShadAsm& a, const DxShadKey& key, bool wantTex) {
    ASSERT_AT(a.callbacks && a.callbacks->VertexProgramGetData, kSrc, 384);
    uint32_t bytes = 0, nameCount = 0;
    const void* data = nullptr;
    const char* const* names = nullptr;
    a.callbacks->VertexProgramGetData(uint32_t(key.vertexProgram), &bytes, &data, &nameCount, &names);
    const uint32_t count = bytes / 4;
    const auto* tok = static_cast<const uint32_t*>(data);
    if (!count || !tok || tok[0] != kVsVersion) return Refuse("vertex program", key.vertexProgram, "version token");
    // The extra 512 tokens leave room for macro expansions; the vector still grows if they need
    // more.
    a.tokens->reserve(a.tokens->size() + count + 512);
    a.tokens->push_back(kVsVersion);
    Gen g = MakeGen(a, key);
    a.skinned = g.skinned;
    if (g.skinned) g.BonePreamble();
    // Register chosen for each name index, so repeated uses of an index agree. Different indices
    // naming the same built-in also share one, through constMap.
    std::vector<int32_t> regOfName(nameCount, -1);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t t = tok[i];
        if (t == kEnd && i + 1 == count) break;  // the program's own end token
        // A program written for both faces may declare its inputs in the
        // stream; this face takes them from the separate declaration and
        // refuses a stream holding them, so the declarations are left out.
        if (t == kDcl) {
            // A declaration takes three tokens, and both operands must have bit 31 set. The index
            // moves by two here and by one more in the loop.
            if (i + 2 >= count || !(tok[i + 1] & 0x80000000u) || !(tok[i + 2] & 0x80000000u))
                return Refuse("vertex program", key.vertexProgram, "declaration cut short");
            i += 2;
            continue;
        }
        // Macros 0xF000 to 0xF003 stand for fog, texture coordinates, world position and world
        // normal. All carry a temporary mask, and all but 0xF001 a destination. With 10 tokens, a
        // macro at index 8 fits if it is 0xF001 and is cut short otherwise.
        if (t >= 0xF000 && t <= 0xF003) {
            if (i + 2 + (t != 0xF001) > count) return Refuse("vertex program", key.vertexProgram, "macro cut short");
            // Set bits are temporaries the expansion must not touch: a mask of 0x7 makes the first
            // one handed out r3.
            a.tempMask = tok[i + 1];
            // The expansions need about ten temporaries of their own.
            if (__builtin_popcount(a.tempMask) > 20) return Refuse("vertex program", key.vertexProgram, "no temporaries left");
            g.ForgetCached();
            if (t == 0xF001) {
                if (wantTex) g.TexCoords();
                i += 1;
                continue;
            }
            const uint32_t dst = tok[i + 2];
            if (t == 0xF000) {
                g.Fog(dst);
            } else {
                const int32_t r = t == 0xF002 ? g.WorldPosition() : g.WorldNormal();
                // Keeps the register of the program's destination but replaces its write mask,
                // with all components for a position and xyz for a normal.
                g.Put({OP_MOV, (dst & ~0x000F0000u) | (t == 0xF002 ? M_ALL : M_XYZ) << 16, Gen::T(r)});
            }
            i += 2;
            continue;
        }
        if ((t & 0x80000000u) && ((t >> 28) & 7) == R_CONST) {
            // In program data the register field is an index into the name list, not a register.
            const uint32_t index = t & 0x1FFF;
            if (index >= nameCount || !names || !names[index])
                return Refuse("vertex program", key.vertexProgram, "constant beyond its names");
            if (regOfName[index] < 0) {
                const uint32_t id = DxShadConstId(names[index], a.callbacks);
                if (!ConstRoom(kVsVersion)) return Refuse("vertex program", key.vertexProgram, "too many constants");
                uint32_t reg;
                if (id < DX_C_BUILTIN_COUNT) {
                    a.usage |= UsageOf(id);
                    if (a.constMap[id] < 0)
                        a.constMap[id] = int32_t(DxShadAsmAllocConst(id, kVsVersion, a.list) | R_CONST << 28);
                    reg = uint32_t(a.constMap[id]) & 0x1FFF;
                } else {
                    reg = DxShadAsmAllocConst(id, kVsVersion, a.list);
                }
                regOfName[index] = int32_t(reg);
            }
            // Replaces the low 13 bits alone, so swizzle, negation and relative addressing
            // survive. With name 3 being grFogColor and register 66 free, 0xA0E40003 becomes
            // 0xA0E40042.
            a.tokens->push_back((t & ~0x1FFFu) | uint32_t(regOfName[index]));
            continue;
        }
        a.tokens->push_back(t);
    }
    a.tokens->push_back(kEnd);
    return 1;
}

}  // namespace

// First constant id of a stage's texture matrix. Stages 0-3 have four rows each and later ones
// three, in a separate block, so stage 5 starts 3 after that block's base.
uint32_t DxShadTexTransId(uint32_t stage) {
    ASSERT_AT(stage < 7, kSrc, 448);
    return stage < 4 ? DX_C_TEXTRANS + 4 * stage : DX_C_TEXTRANS_HIGH + 3 * (stage - 4);
}

// Clears the working state but not the list, token, key and callback pointers, which the caller
// must set itself.
void DxShadAsmReset(DxShadAsm* a) {
    a->tempMask = 0;
    for (int32_t& e : a->constMap) e = -1;
    a->usage = 0;
    a->caps = 0;
    a->normalise = 1;
    a->skinned = 0;
    a->dirSum = a->pointSum = a->camNormal = a->camPos = a->eye = a->worldNormal = a->worldPos = -1;
}

int32_t DxShadAsmAllocTemp(DxShadAsm* a) {
    // A full mask has to be caught first, as counting trailing zeros of 0 is undefined. The lowest
    // clear bit wins: mask 0xB gives register 2.
    ASSERT_AT(a->tempMask != 0xFFFFFFFFu, kSrc, 463);
    const int32_t r = __builtin_ctz(~a->tempMask);
    a->tempMask |= 1u << r;
    return r;
}

int32_t DxShadAsmFreeTemp(DxShadAsm* a, int32_t reg) {
    // Accepting -1 lets callers release a register they may never have taken; releasing a free
    // register trips the assertion.
    if (reg == -1) return -1;
    ASSERT_AT(reg >= 0 && reg < 32 && (a->tempMask & (1u << reg)), kSrc, 471);
    a->tempMask &= ~(1u << reg);
    return -1;
}

// Tries register id % n first, so built-in ids tend to keep their own number, then takes the
// lowest free one. A pixel constant with id 10 tries register 2. It does not look for an earlier
// placement: a second call with the same id takes another register, so callers remember the
// result.
uint32_t DxShadAsmAllocConst(uint32_t id, uint32_t version, DxShadConstList* list) {
    const uint32_t n = (version >> 16) == 0xFFFE ? 75 : 8;
    uint32_t reg = id % n;
    if (g_constTable[reg] != -1) {
        reg = 0;
        while (reg < n && g_constTable[reg] != -1) ++reg;
        ASSERT_AT(reg < n, kSrc, 482);  // no free constant register
    }
    g_constTable[reg] = int32_t(id);
    if (list) list->push_back({id, reg});
    return reg;
}

int32_t DxShadBuiltinId(const char* name) {
    const std::vector<Named>& t = NameTable();
    auto it = std::lower_bound(t.begin(), t.end(), name, [](const Named& e, const char* n) { return strcmp(e.name, n) < 0; });
    // The empty name is rejected explicitly, because the table's unnamed entries would otherwise
    // match it.
    return it != t.end() && *name && strcmp(it->name, name) == 0 ? int32_t(it->id) : -1;
}

// Built-in names win over material constants. A name that starts with gr but is not in the table
// falls through to the callback, whose number is shifted by a base before use as an id.
uint32_t DxShadConstId(const char* name, const DdiCallbackTable* callbacks) {
    if (name[0] == 'g' && name[1] == 'r') {
        const int32_t id = DxShadBuiltinId(name);
        if (id >= 0) return uint32_t(id);
    }
    ASSERT_AT(callbacks && callbacks->MatConstRegister, kSrc, 500);
    return callbacks->MatConstRegister(name, 1) + DX_C_NAMED_BASE;
}

uint32_t DxShadAsmBuild(uint32_t caps, const DxShadKey& key, bool wantTexCoords, std::vector<uint32_t>* tokens,
                        DxShadConstList* list, uint32_t* usage, const DdiCallbackTable* callbacks) {
    DxShadAsm a;
    DxShadAsmReset(&a);
    a.caps = caps;
    a.list = list;
    a.tokens = tokens;
    a.key = &key;
    a.callbacks = callbacks;
    // Must precede any allocation of this run. The list is emptied too, while tokens are appended
    // after whatever the vector already holds.
    ClearConstTable();
    if (list) list->clear();
    uint32_t ok = 1;
    // -1 means no program is attached, so the shader is generated from the key; that path has no
    // refusal and leaves the result at 1.
    if (key.vertexProgram == -1)
        EmulationShader(a, key, wantTexCoords);
    else
        ok = ProgramShader(a, key, wantTexCoords);
    SortList(list);
    // Written on a refusal as well, where it covers just the part processed so far.
    if (usage) *usage = a.usage;
    return ok;
}

uint32_t DxShadAsmRelocate(uint32_t byteSize, const uint32_t* tokens, uint32_t nameCount, const char* const* names,
                           uint32_t version, std::vector<uint32_t>* out, DxShadConstList* list,
                           const DdiCallbackTable* callbacks) {
    ClearConstTable();
    if (list) list->clear();
    const uint32_t count = byteSize / 4;
    if (!count || !tokens || tokens[0] != version) return Refuse("program", -1, "version token");
    out->push_back(version);
    std::vector<int32_t> regOfName(nameCount, -1);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t t = tokens[i];
        if (t == kEnd && i + 1 == count) break;
        // Macro expansion needs a shader key and generator state, which this pass does not have.
        if (t >= 0xF000 && t <= 0xF003) return Refuse("program", -1, "macro token outside a vertex program");
        if ((t & 0x80000000u) && ((t >> 28) & 7) == R_CONST) {
            const uint32_t index = t & 0x1FFF;
            if (index >= nameCount || !names || !names[index]) return Refuse("program", -1, "constant beyond its names");
            if (regOfName[index] < 0) {
                const uint32_t id = DxShadConstId(names[index], callbacks);
                if (!ConstRoom(version)) return Refuse("program", -1, "too many constants");
                // Without a constMap here, two indices with the same name get separate registers
                // and separate list entries.
                regOfName[index] = int32_t(DxShadAsmAllocConst(id, version, list));
            }
            out->push_back((t & ~0x1FFFu) | uint32_t(regOfName[index]));
            continue;
        }
        out->push_back(t);
    }
    out->push_back(kEnd);
    SortList(list);
    return 1;
}

uint32_t DxShadAsmPixelShader(uint32_t byteSize, const uint32_t* tokens, uint32_t nameCount, const char* const* names,
                              std::vector<uint32_t>* out, DxShadConstList* list, const DdiCallbackTable* callbacks) {
    return DxShadAsmRelocate(byteSize, tokens, nameCount, names, kPsVersion, out, list, callbacks);
}
