/*
 * Converts arrays of vertices from one component layout to another, filling components the source
 * lacks with zero and, where asked or needed, moving positions and vectors through a palette of
 * matrices. ConvertFvf copies equal formats outright, otherwise looks up a compiled path by
 * target, source and effective transform, and falls back to a plan of small operations built per
 * call. The paths are objects at the end of the file that enter themselves into a shared hash
 * table from their constructors. FastVertex and RunGeneric must stay in step, since which of them
 * runs depends on what is registered.
 */
#include "Engine/Gr/GrFvf.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"

#define FVF_ASSERT(expr) ASSERT_AT(expr, "GrFvf", __LINE__)

namespace {
// Components lie in ascending bit order, which is why Off can sum up the lower bits alone. Format
// 0x0105 has 12 bytes of position and 12 of normal, so its texture set 0 starts at byte 24.
constexpr uint32_t Size(Fvf f) { return DdiFvfSize(f); }
// Byte offset of the component of `bit` within a vertex of format f.
constexpr uint32_t Off(Fvf f, uint32_t bit) { return Size(f & (bit - 1)); }

// The loads and stores go through memcpy because vertices are plain bytes: a cast to float* would
// break the aliasing rules and assume alignment.
inline float LoadF(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreF(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
inline uint32_t LoadU(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreU(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline Vec3 LoadV(const uint8_t* p) { return {LoadF(p), LoadF(p + 4), LoadF(p + 8)}; }
inline void StoreV(uint8_t* p, const Vec3& v) {
    StoreF(p, v.x);
    StoreF(p + 4, v.y);
    StoreF(p + 8, v.z);
}
inline Vec3 XPoint(const GrTransMatrix& m, const Vec3& p) {
    const auto& r = m.m;
    return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z + r[0][3],
            r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z + r[1][3],
            r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z + r[2][3]};
}
// Directions leave out the translation column. The result is not normalised again, so a scale in
// the matrix stays in the vector.
inline Vec3 XVec(const GrTransMatrix& m, const Vec3& v) {
    const auto& r = m.m;
    return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
            r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}
inline uint32_t PackByte(float v) {
    // Moves v from -1 .. 1 into the floats from 1 up to just below 2, where the exponent is fixed
    // and the top eight mantissa bits are the result: -1 gives 0, 0 gives 128, 1 gives 255. A
    // factor of exactly 0.5 would take 1 to 2.0, whose mantissa is zero, and so to byte 0. Nothing
    // is clamped, so inputs must stay within the range.
    const float f = v * 0.4999995231628418f + 1.5f;
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return (b >> 15) & 0xFF;
}
// x goes to bits 16 to 23, y to 8 to 15, z to the low byte, and the top byte stays 0: (0, 0, 1)
// packs to 0x008080FF.
inline uint32_t Pack(const Vec3& v) { return (PackByte(v.x) << 16) | (PackByte(v.y) << 8) | PackByte(v.z); }

// One vertex with the formats known at compile time: every test below folds
// away, leaving fixed offsets.
template <Fvf D, Fvf S, bool E>
inline void FastVertex(uint8_t* d, const uint8_t* s, const GrTransMatrix* pal) {
    const GrTransMatrix* m = nullptr;
    // Just the low byte of the index selects the matrix, so a palette entry is one of 256. Sources
    // without an index use entry 0.
    if constexpr (E) m = &pal[(S & FvfMatrixIndex) ? (LoadU(s + Off(S, FvfMatrixIndex)) & 0xFF) : 0];
    if constexpr (D & FvfPosition) {
        if constexpr (S & FvfPosition) {
            const Vec3 p = LoadV(s);
            StoreV(d, E ? XPoint(*m, p) : p);
        } else {
            std::memset(d, 0, 12);
        }
    }
    if constexpr (D & FvfMatrixIndex) {
        constexpr uint32_t o = Off(D, FvfMatrixIndex);
        if constexpr (S & FvfMatrixIndex) StoreU(d + o, LoadU(s + Off(S, FvfMatrixIndex)));
        else StoreU(d + o, 0);
    }
    constexpr uint32_t kVecs[3] = {FvfNormal, FvfTangent, FvfBinormal};
    // The zero start values are what a target gets for a normal, tangent or binormal that the
    // source lacks.
    Vec3 vec[3] = {};
    [[maybe_unused]] auto loadVec = [&](int i) {
        const Vec3 v = LoadV(s + Off(S, kVecs[i]));
        vec[i] = E ? XVec(*m, v) : v;
    };
    if constexpr (S & FvfNormal) loadVec(0);
    if constexpr (S & FvfTangent) loadVec(1);
    if constexpr (S & FvfBinormal) loadVec(2);
    if constexpr (D & FvfNormal) StoreV(d + Off(D, FvfNormal), vec[0]);
    if constexpr (D & FvfColor) StoreU(d + Off(D, FvfColor), (S & FvfColor) ? LoadU(s + Off(S, FvfColor)) : 0u);
    if constexpr (D & FvfTangent) StoreV(d + Off(D, FvfTangent), vec[1]);
    if constexpr (D & FvfBinormal) StoreV(d + Off(D, FvfBinormal), vec[2]);
    if constexpr (D & FvfPackedFrame) {
        constexpr uint32_t o = Off(D, FvfPackedFrame);
        if constexpr (S & FvfPackedFrame) {
            std::memcpy(d + o, s + Off(S, FvfPackedFrame), 12);
        } else if constexpr ((S & (FvfNormal | FvfTangent | FvfBinormal)) == (FvfNormal | FvfTangent | FvfBinormal)) {
            StoreU(d + o, Pack(vec[0]));
            StoreU(d + o + 4, Pack(vec[1]));
            StoreU(d + o + 8, Pack(vec[2]));
        } else {
            std::memset(d + o, 0, 12);
        }
    }
    constexpr uint32_t dt = Off(D, FvfTexSet), st = Off(S, FvfTexSet);
    constexpr uint32_t dn = (D & FvfTexMask) >> 8, sn = (S & FvfTexMask) >> 8;
    constexpr uint32_t both = dn & sn;
    // Sets are used from 0 up without gaps in every registered key.
    static_assert((dn & (dn + 1)) == 0 && (sn & (sn + 1)) == 0, "texture sets from 0 without gaps");
    // Counts the low set bits, which equals the number of shared sets only because there are no
    // gaps. From 0x0105 to 0x0705, common is 1 and dcount 3: 8 bytes are copied and 16 zeroed.
    constexpr uint32_t common = both == 0 ? 0 : (both == 0xFF ? 8 : __builtin_ctz(~both));
    constexpr uint32_t dcount = dn == 0 ? 0 : (dn == 0xFF ? 8 : __builtin_ctz(~dn));
    if constexpr (common > 0) std::memcpy(d + dt, s + st, 8 * common);
    if constexpr (dcount > common) std::memset(d + dt + 8 * common, 0, 8 * (dcount - common));
}

template <Fvf D, Fvf S, bool E>
class FastPath final : public FvfFastPath {
public:
    FastPath() : FvfFastPath(D, S, E ? 1 : 0) {}
    void Convert(uint8_t* dst, uint8_t* dstEnd, const uint8_t* src, uint32_t count,
                 const GrTransMatrix* pal) const override {
        constexpr uint32_t ds = Size(D), ss = Size(S);
        for (uint32_t i = 0; i < count; ++i, dst += ds, src += ss) FastVertex<D, S, E>(dst, src, pal);
        FVF_ASSERT(dst == dstEnd);
    }
};

// Set up on the first call, because path objects register during static initialisation, when no
// separate start-up step could be relied on to have run.
Hash& Table() {
    static Hash table;
    static bool init = false;
    if (!init) {
        HashInit(&table, 0, 8);
        init = true;
    }
    return table;
}

// ---------------------------------------------------------------- generic walk
enum OpKind : uint8_t { OpCopy, OpZero, OpPoint, OpVector, OpPack };
struct Op {
    OpKind kind;
    uint8_t bytes;      // copy / zero length
    uint16_t dstOff;
    uint16_t srcOff;    // OpPack: offset of the normal; tangent and binormal follow in order
    uint16_t srcOff2, srcOff3;
};

// Add does not check the bound. BuildPlan adds at most 15 operations: six plain components, the
// packed frame and eight texture sets.
struct Plan {
    Op ops[24];
    uint32_t n = 0;
    void Add(OpKind k, uint32_t bytes, uint32_t dOff, uint32_t sOff, uint32_t s2 = 0, uint32_t s3 = 0) {
        ops[n++] = {k, uint8_t(bytes), uint16_t(dOff), uint16_t(sOff), uint16_t(s2), uint16_t(s3)};
    }
};

// Walks the target's components and picks one operation for each, so source components the target
// lacks cost nothing. With E set, positions and the three vectors are transformed, while colour,
// matrix index and texture sets are copied as they are.
void BuildPlan(Plan* plan, Fvf D, Fvf S, bool E) {
    static const struct {
        uint32_t bit, bytes;
        bool vector;
    } kComp[] = {{FvfPosition, 12, false}, {FvfMatrixIndex, 4, false}, {FvfNormal, 12, true},
                 {FvfColor, 4, false},     {FvfTangent, 12, true},     {FvfBinormal, 12, true}};
    for (const auto& c : kComp) {
        if (!(D & c.bit)) continue;
        const uint32_t dOff = Off(D, c.bit);
        if (!(S & c.bit)) {
            plan->Add(OpZero, c.bytes, dOff, 0);
        } else if (E && c.bit == FvfPosition) {
            plan->Add(OpPoint, 12, dOff, Off(S, c.bit));
        } else if (E && c.vector) {
            plan->Add(OpVector, 12, dOff, Off(S, c.bit));
        } else {
            plan->Add(OpCopy, c.bytes, dOff, Off(S, c.bit));
        }
    }
    if (D & FvfPackedFrame) {
        const uint32_t dOff = Off(D, FvfPackedFrame);
        const uint32_t frame = FvfNormal | FvfTangent | FvfBinormal;
        if (S & FvfPackedFrame)
            plan->Add(OpCopy, 12, dOff, Off(S, FvfPackedFrame));
        else if ((S & frame) == frame)
            plan->Add(OpPack, 12, dOff, Off(S, FvfNormal), Off(S, FvfTangent), Off(S, FvfBinormal));
        else
            plan->Add(OpZero, 12, dOff, 0);
    }
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t bit = FvfTexSet << k;
        if (!(D & bit)) continue;
        const uint32_t dOff = Off(D, bit);
        if (S & bit)
            plan->Add(OpCopy, 8, dOff, Off(S, bit));
        else
            plan->Add(OpZero, 8, dOff, 0);
    }
}

// The plan depends on the formats alone and is built once; the matrix is chosen anew for each
// vertex.
void RunGeneric(uint8_t* d, Fvf D, const uint8_t* s, Fvf S, uint32_t count, const GrTransMatrix* pal, bool E) {
    Plan plan;
    BuildPlan(&plan, D, S, E);
    const uint32_t ds = Size(D), ss = Size(S);
    const bool hasIndex = (S & FvfMatrixIndex) != 0;
    const uint32_t indexOff = Off(S, FvfMatrixIndex);
    for (uint32_t i = 0; i < count; ++i, d += ds, s += ss) {
        const GrTransMatrix* m = nullptr;
        if (E) m = &pal[hasIndex ? (LoadU(s + indexOff) & 0xFF) : 0];
        for (uint32_t k = 0; k < plan.n; ++k) {
            const Op& op = plan.ops[k];
            switch (op.kind) {
                case OpCopy: std::memcpy(d + op.dstOff, s + op.srcOff, op.bytes); break;
                case OpZero: std::memset(d + op.dstOff, 0, op.bytes); break;
                case OpPoint: StoreV(d + op.dstOff, XPoint(*m, LoadV(s + op.srcOff))); break;
                case OpVector: StoreV(d + op.dstOff, XVec(*m, LoadV(s + op.srcOff))); break;
                case OpPack: {
                    const uint16_t offs[3] = {op.srcOff, op.srcOff2, op.srcOff3};
                    for (int j = 0; j < 3; ++j) {
                        Vec3 v = LoadV(s + offs[j]);
                        // Transform before packing: the matrix needs the float vector, which the
                        // packed bytes no longer hold.
                        if (E) v = XVec(*m, v);
                        StoreU(d + op.dstOff + 4 * j, Pack(v));
                    }
                    break;
                }
            }
        }
    }
}

// Output start and the effective transform, shared by both entry points.
bool Effective(Fvf dstFvf, Fvf srcFvf, bool transform) {
    // A target without an index cannot be skinned later, so dropping the index forces the
    // transform now: 0x0107 to 0x0105 gives true even when the caller passes false. A transformed
    // result must not keep its index, or the matrix could be applied twice.
    const bool e = transform || ((srcFvf & FvfMatrixIndex) && !(dstFvf & FvfMatrixIndex));
    if (e) FVF_ASSERT(!(dstFvf & FvfMatrixIndex));
    return e;
}
}  // namespace

uint32_t GrFvfGetSize(Fvf fvf) { return Size(fvf); }

uint32_t GrFvfTexSetCount(Fvf fvf) {
    const uint32_t t = fvf & FvfTexMask;
    // The highest set bit gives the count: for 0x0700 that is bit 10, and 10 - 7 is 3. Zero is
    // handled apart because __builtin_clz(0) is undefined.
    return t ? uint32_t(31 - __builtin_clz(t)) - 7 : 0;
}

void GrFvfCompose(bool hasNormal, uint32_t texSets, uint32_t matrices, Fvf* fvf, uint32_t* size) {
    FVF_ASSERT(texSets <= 8);
    Fvf f = FvfPosition;
    if (hasNormal) f |= FvfNormal;
    // With a single matrix the converters use palette entry 0, so vertices need no index.
    if (matrices > 1) f |= FvfMatrixIndex;
    // Sets the low texSets bits, which keeps the sets free of gaps as the fast paths require: 3
    // gives 0x0700, and 0 adds nothing.
    f |= ((1u << texSets) - 1) << 8;
    *fvf = f;
    *size = Size(f);
}

uint32_t GrFvfPackUnit(const Vec3& v) { return Pack(v); }

// The shift keeps equal target and source formats from cancelling out. Keys may still collide, so
// FvfFastPathFind compares all three fields.
uint32_t FvfConvKeyHash(const FvfConvKey& k) {
    return k.target ^ (k.source << 1) ^ (k.target >> 4) ^ k.transform;
}

FvfFastPath::FvfFastPath(Fvf target, Fvf source, uint32_t transform) {
    // Effective turns the transform on for such a pair, so a path registered under this key would
    // never be looked up.
    FVF_ASSERT(!(transform == 0 && (source & FvfMatrixIndex) && !(target & FvfMatrixIndex)));
    entry.key = {target, source, transform};
    entry.path = this;
    HashAdd(&Table(), &entry, FvfConvKeyHash(entry.key));
}

// The table refers to the entry inside this object, so it has to be taken out before the object
// goes.
FvfFastPath::~FvfFastPath() { HashRemove(&Table(), &entry); }

const FvfFastPath* FvfFastPathFind(const FvfConvKey& key) {
    const uint32_t h = FvfConvKeyHash(key);
    auto* e = HashFind<FvfFastPath::Entry>(&Table(), h, [&](const FvfFastPath::Entry* x) {
        return x->key.target == key.target && x->key.source == key.source && x->key.transform == key.transform;
    });
    return e ? e->path : nullptr;
}

uint32_t FvfFastPathCount() { return HashCount(&Table()); }

void FvfFastPathForEach(void (*fn)(const FvfConvKey&, void*), void* ctx) {
    // The step to the next entry starts from the current one after fn has returned, so fn must not
    // destroy the path it was called for.
    for (void* e = HashFirst(&Table()); e; e = HashNext(&Table(), e))
        fn(static_cast<FvfFastPath::Entry*>(e)->key, ctx);
}

void ConvertFvf(void* dst, uint32_t dstIndex, Fvf dstFvf, const void* src, Fvf srcFvf, uint32_t count,
                const GrTransMatrix* palette, bool transform) {
    const uint32_t stride = Size(dstFvf);
    uint8_t* out = static_cast<uint8_t*>(dst) + size_t(dstIndex) * stride;
    if (dstFvf == srcFvf && !transform) {
        // memmove allows the two ranges to overlap. dstIndex counts vertices in the target only;
        // src already points at the first vertex to read.
        if (count && stride) std::memmove(out, src, size_t(count) * stride);
        return;
    }
    const bool e = Effective(dstFvf, srcFvf, transform);
    // The lookup uses the effective flag, not the caller's, to match the registered keys. When it
    // is false neither way reads the palette.
    if (const FvfFastPath* p = FvfFastPathFind({dstFvf, srcFvf, e ? 1u : 0u})) {
        p->Convert(out, out + size_t(count) * stride, static_cast<const uint8_t*>(src), count, palette);
        return;
    }
    // No fast path for this pair: the generic walk gives the same result.
    RunGeneric(out, dstFvf, static_cast<const uint8_t*>(src), srcFvf, count, palette, e);
}

// Skips both the plain copy and the table, so its output can be compared with that of a fast path
// for the same formats.
void ConvertFvfGeneric(void* dst, uint32_t dstIndex, Fvf dstFvf, const void* src, Fvf srcFvf, uint32_t count,
                       const GrTransMatrix* palette, bool transform) {
    const bool e = Effective(dstFvf, srcFvf, transform);
    uint8_t* out = static_cast<uint8_t*>(dst) + size_t(dstIndex) * Size(dstFvf);
    RunGeneric(out, dstFvf, static_cast<const uint8_t*>(src), srcFvf, count, palette, e);
}

// Passes no transform request, so the palette is used just when the source has a matrix index and
// the target drops it.
void DdiConvertFvf(void* dst, Fvf dstFvf, const void* src, Fvf srcFvf, uint32_t count,
                   const GrTransMatrix* palette) {
    ConvertFvf(dst, 0, dstFvf, src, srcFvf, count, palette, false);
}

void DdiFvfProjectPositions(float* out, const void* vertices, Fvf fvf, uint32_t count, const Plane* planes) {
    const uint32_t stride = Size(fvf);
    const uint8_t* v = static_cast<const uint8_t*>(vertices);
    const bool indexed = (fvf & FvfMatrixIndex) != 0;
    for (uint32_t i = 0; i < count; ++i, v += stride) {
        // The index follows the 12 bytes of position, so the format must include a position. The
        // whole 32-bit value selects the plane, and planes needs an entry for each index that
        // occurs.
        const Plane& p = planes[indexed ? LoadU(v + 12) : 0];
        out[i] = p.a * LoadF(v) + p.b * LoadF(v + 4) + p.c * LoadF(v + 8) + p.d;
    }
}

void GrFvfTransformTexCoords(void* vertices, uint32_t firstIndex, Fvf fvf, uint32_t set, uint32_t count,
                             const GrTransMatrix& m) {
    FVF_ASSERT(set < GrFvfTexSetCount(fvf));
    const uint32_t stride = Size(fvf);
    // Skips to the first vertex, past all components that are not texture sets, then past the
    // lower sets: set 1 of format 0x0305 lies 24 + 8 = 32 bytes into the vertex.
    uint8_t* p = static_cast<uint8_t*>(vertices) + size_t(firstIndex) * stride + Size(fvf & ~uint32_t(FvfTexMask)) +
                 8 * set;
    const auto& r = m.m;
    // The flags decide which matrix elements are read: with 0 just the translation, with
    // GR_MATRIX_SCALED also the diagonal. They must therefore describe the matrix correctly, or a
    // rotation would be ignored.
    if (m.flags == 0) {
        if (r[0][3] == 0.0f && r[1][3] == 0.0f) return;
        for (uint32_t i = 0; i < count; ++i, p += stride) {
            StoreF(p, LoadF(p) + r[0][3]);
            StoreF(p + 4, LoadF(p + 4) + r[1][3]);
        }
    } else if (m.flags == GR_MATRIX_SCALED) {
        for (uint32_t i = 0; i < count; ++i, p += stride) {
            StoreF(p, LoadF(p) * r[0][0] + r[0][3]);
            StoreF(p + 4, LoadF(p + 4) * r[1][1] + r[1][3]);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i, p += stride) {
            // Both coordinates are read before either is stored, since the second row needs the
            // old u.
            const float u = LoadF(p), v = LoadF(p + 4);
            StoreF(p, u * r[0][0] + v * r[0][1] + r[0][3]);
            StoreF(p + 4, u * r[1][0] + v * r[1][1] + r[1][3]);
        }
    }
}

// ---------------------------------------------------------------- the fast paths
namespace {
// Defining the object is what registers the path; nothing refers to it by name. The name holds the
// whole key, so a repeated line fails to compile. The last argument must be true when the source
// has an index the target drops, as from 0x0337 to 0x0341, and false when the index is kept, as
// from 0x0337 to 0x0343.
#define FVF_PATH(d, s, e) const FastPath<d, s, e> kPath_##d##_##s##_##e;
// Drop the normal.
FVF_PATH(0x0001, 0x0005, false) FVF_PATH(0x0101, 0x0105, false) FVF_PATH(0x0301, 0x0305, false)
FVF_PATH(0x0701, 0x0705, false) FVF_PATH(0x0F01, 0x0F05, false)
// Add a zero normal.
FVF_PATH(0x0005, 0x0001, false) FVF_PATH(0x0105, 0x0101, false) FVF_PATH(0x0305, 0x0301, false)
FVF_PATH(0x0705, 0x0701, false) FVF_PATH(0x0F05, 0x0F01, false)
// Transform by palette[0].
FVF_PATH(0x0105, 0x0105, true) FVF_PATH(0x0305, 0x0305, true) FVF_PATH(0x0705, 0x0705, true)
FVF_PATH(0x0F05, 0x0F05, true)
// Skin by the matrix index.
FVF_PATH(0x0005, 0x0007, true) FVF_PATH(0x0105, 0x0107, true) FVF_PATH(0x0305, 0x0307, true)
FVF_PATH(0x0705, 0x0707, true) FVF_PATH(0x0F05, 0x0F07, true) FVF_PATH(0x0101, 0x0103, true)
// Keep position and normal only.
FVF_PATH(0x0005, 0x0105, false) FVF_PATH(0x0005, 0x0305, false) FVF_PATH(0x0005, 0x0705, false)
FVF_PATH(0x0005, 0x0F05, false) FVF_PATH(0x0005, 0x0107, true) FVF_PATH(0x0005, 0x0307, true)
FVF_PATH(0x0005, 0x0707, true) FVF_PATH(0x0005, 0x0F07, true)
// Change the number of texture sets.
FVF_PATH(0x0705, 0x0105, false) FVF_PATH(0x0705, 0x0305, false) FVF_PATH(0x0105, 0x0305, false)
FVF_PATH(0x0705, 0x0105, true) FVF_PATH(0x0705, 0x0305, true) FVF_PATH(0x0105, 0x0305, true)
// Pack the tangent frame.
FVF_PATH(0x0141, 0x0135, false) FVF_PATH(0x0341, 0x0335, false) FVF_PATH(0x0741, 0x0735, false)
FVF_PATH(0x0F41, 0x0F35, false) FVF_PATH(0x0341, 0x0337, true) FVF_PATH(0x0741, 0x0737, true)
FVF_PATH(0x0F41, 0x0F37, true) FVF_PATH(0x0343, 0x0337, false) FVF_PATH(0x0743, 0x0737, false)
FVF_PATH(0x0F43, 0x0F37, false)
#undef FVF_PATH
}  // namespace
