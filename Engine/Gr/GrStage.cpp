// Stage programs and the texture-stage layout.
#include "Engine/Gr/GrStage.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrProgram.h"

namespace {

constexpr const char* kSrc = "GrStage";

// Op table: the op with A and B exchanged (24 = none).
constexpr uint8_t kSwap[24] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, 24, 24, 24, 24, 24, 24, 24, 24, 24};

// Ops that may open a group without being its repeated op; Scan then looks at the second op for
// repeats.
bool Replace(int32_t op) { return op == 0 || op == 1 || op == 2; }
bool Repeatable(int32_t op) { return op == 3 || op == 4 || op == 6 || op == 13; }
// The repeatable ops that may also run on from the first op of a group, where 4 and 6 may not.
bool OrderFree(int32_t op) { return op == 3 || op == 13; }
// Ops for which a record spells out its alpha op instead of leaving it at 16. From 0 to 15 these
// are 1, 2, 4, 5, 7, 8, 11, 12 and 15.
bool AlphaSeparate(int32_t op) {
    return op >= 16 || GrStageSwapOp(op) >= 16 || op == 11 || op == 12;
}

// One table of interned programs per variant. GrStageIntern takes a reference only for its caller
// and none for the table, so a program leaves its table when its last user releases it.
Hash g_tables[4];

// Appends n items to a key. A null pointer appends zeros, so a missing array still takes its full
// length and the fields behind it keep their place.
template <class T>
void Put(Array<uint8_t>* key, const T* p, uint32_t n) {
    if (!n) return;
    if (p) memcpy(ArrayAppend(key, n * uint32_t(sizeof(T))), p, n * sizeof(T));
    else memset(ArrayAppend(key, n * uint32_t(sizeof(T))), 0, n * sizeof(T));
}
void PutWord(Array<uint8_t>* key, uint32_t w) { Put(key, &w, 1); }

}  // namespace

// Op 1 gives 18, op 3 gives itself, and op 15 or a number outside 0..23 gives 24.
uint32_t GrStageSwapOp(int32_t op) { return op >= 0 && op < 24 ? kSwap[op] : 24; }

// The first matching bit wins, so flags 0x5 give 3 and not 14. The result 24 means the stage has
// no source op.
uint32_t GrStageSourceOp(uint32_t f) {
    if (f & 0x1) return 3;
    if (f & 0x100000) return 7;
    if (f & 0x2) return 13;
    if (f & 0x4) return 14;
    return 24;
}

GrStageProgram::~GrStageProgram() {
    // A candidate that lost to an equal program was never added to a table and must not be removed
    // from one.
    if (interned) HashRemove(&g_tables[variant], this);
}

uint32_t GrStageProgram::GetLevelMask(uint32_t) { return 0xFFFFFFFFu; }

// Interns a finished candidate: the existing equal program (the candidate is
// deleted) or the candidate itself, now with its id. One reference for the caller.
GrStageProgram* GrStageIntern(GrStageProgram* c) {
    Hash& t = g_tables[c->variant];
    const uint32_t h = HashBytes(c->key.data, c->key.count);
    if (t.buckets.count) {
        auto* found = HashFind<GrStageProgram>(&t, h, [&](const GrStageProgram* p) {
            // Different keys can share a hash, so the bytes decide.
            return p->key.count == c->key.count && memcmp(p->key.data, c->key.data, c->key.count) == 0;
        });
        if (found) {
            delete c;
            HandleObjectAddRef(found);
            return found;
        }
    } else {
        // The table is set up by the first program of its variant. It is told the offset of `link`
        // inside the object, through which it chains the programs.
        HashInit(&t, uint32_t(reinterpret_cast<uintptr_t>(&c->link) - reinterpret_cast<uintptr_t>(c)), 8);
    }
    HashAdd(&t, c, h);
    c->interned = true;
    // Only the survivor is registered, so duplicates never take an id.
    GrIdRegister(c, GR_ID_STAGE_PROGRAM);
    HandleObjectAddRef(c);
    return c;
}

// ------------------------------------------------------------------ layout

namespace {

// Works out one pass of a list of ops. Scan gathers the ops from B that can share a group, the
// three Emit steps turn the group's pending bits into records, and Run closes passes and moves on.
// Earlier passes are replayed without being written, because where a pass begins depends on how
// much the ones before it could hold.
struct Layout {
    uint32_t n;
    const int32_t* op;
    const uint32_t* sf;
    uint32_t W;
    // Room per pass, counted in records and including the closing one. For passes before W it
    // holds the counts returned when they were laid out.
    uint32_t* cap;
    GrStageRecord* out;
    // P is the pass being laid out, E its records so far, B the first op of the group and G the
    // group's length.
    uint32_t P = 0, E = 0, B = 0, G = 0;
    // X becomes the blend op of the closing record. Z is the exchanged op owed to the second
    // record after a lead went first, or 0.
    int32_t X = 0, Z = 0;
    // M19 and M22 note that a record with flag 0x80000 or 0x400000 went out, and later records
    // repeat the flag. Closing a pass clears M22 but not M19. N says a 0x400000 op cut the group
    // short.
    bool M19 = false, M22 = false, N = false;
    // Pending work, one bit per op of the group: T its texture, S a stage flagged 0x200000 that
    // has no texture, O its source op, L a source op that has to open the pass.
    uint32_t T = 0, S = 0, O = 0, L = 0;
    bool bad = false;

    uint32_t Src(uint32_t k) const { return GrStageSourceOp(sf[B + k]); }

    // Finds how many ops from B form one group. Without flags, {0, 3, 3, 4} gives a group of
    // three: op 0 opens it, 3 repeats and 4 ends it. {4, 4} gives a group of one, since 4 may
    // repeat only behind an opening op 0, 1 or 2.
    void Scan() {
        const uint32_t m = n - B;
        if (m == 0) { bad = true; return; }
        const uint32_t u = Replace(op[B]) ? 1 : 0;
        T = S = O = L = 0;
        bool lead = false;
        G = 0;
        for (uint32_t k = 0; k < m && k < 32; ++k) {
            // A flagged op must start a group of its own, so it ends this one unless it is already
            // the first.
            if (k > 0 && (sf[B + k] & 0x400000)) {
                N = true;
                break;
            }
            const uint32_t a = Src(k);
            bool isLead = false;
            // A source op equal to the group's repeated op just joins the repetition. A different
            // one must be applied before anything else, which makes it a lead. A group holds one
            // lead at most, and behind the first op it needs an op that can be exchanged.
            if (a != 24 && !(u < m && int32_t(a) == op[B + u] && Repeatable(int32_t(a)))) {
                if (lead || (k > 0 && GrStageSwapOp(op[B + k]) == 24)) break;
                isLead = lead = true;
            }
            if (k > u && !(op[B + k] == op[B + u] && Repeatable(op[B + u]) && (u == 1 || OrderFree(op[B + u]))))
                break;
            if (sf[B + k] & 0x200000) {
                // A stage without a texture has nothing to contribute unless it has a source op.
                if (a == 24) { bad = true; return; }
                S |= 1u << k;
            } else {
                T |= 1u << k;
            }
            if (a != 24) O |= 1u << k;
            if (isLead) L |= 1u << k;
            G = k + 1;
        }
    }

    void Emit(int32_t colour, int32_t alpha, uint32_t flags, uint32_t k, bool texture, bool clearSource) {
        // Records are stored only for the wanted pass, while E counts in every pass so that
        // replayed passes end in the same place.
        if (P == W && E < cap[W]) {
            GrStageRecord& r = out[E];
            r = {0, colour, alpha, int32_t(flags | (M22 ? 0x400000u : 0) | (M19 ? 0x80000u : 0)),
                 texture ? int32_t(B + k) : -1, 0, -1, -1, -1};
        }
        ++E;
        M19 |= (flags & 0x80000) != 0;
        M22 |= (flags & 0x400000) != 0;
        const uint32_t bit = 1u << k;
        if (texture) T &= ~bit;
        else S &= ~bit;
        if (clearSource) {
            O &= ~bit;
            L &= ~bit;
        }
    }

    static uint32_t Lowest(uint32_t m) { return uint32_t(__builtin_ctz(m)); }

    // Opens a pass with a texture that carries its own source op. With ops {0, 4} and a source op
    // 13 on the second, texture 1 goes first with colour op 13, and texture 0 follows with op 20,
    // the exchanged form of 4.
    bool EmitLead() {
        if (E != 0 || !(O & T)) return false;
        uint32_t k;
        if (L) {
            if ((L & (L - 1)) || !(L & T)) { bad = true; return false; }
            k = Lowest(L);
        } else {
            k = Lowest(O & T);
        }
        bool swapped = false;
        if (k > 0 && Replace(op[B])) {
            const uint32_t z = GrStageSwapOp(op[B + k]);
            if (z == 24) { bad = true; return false; }
            if (z > 15 && cap[P] < 2) return false;
            Z = int32_t(z);
            swapped = true;
        }
        const int32_t a = int32_t(Src(k));
        const int32_t alpha = ((swapped && AlphaSeparate(Z)) || AlphaSeparate(X)) ? a : 16;
        Emit(a, alpha, sf[B + k], k, true, true);
        return true;
    }

    bool EmitTexture() {
        // The last place is kept for the closing record, and leads are left to EmitLead.
        if (E + 1 == cap[P] || !((T | S) & ~L)) return false;
        const uint32_t k = Lowest((T | S) & ~L);
        int32_t colour;
        if (E == 0) {
            // The first stage of a pass has nothing before it to combine with, so it replaces; the
            // group's real op is in X and is applied when the pass is blended.
            colour = 0;
        } else if (E == 1 && Z != 0) {
            // Only the texture that the lead overtook may follow here, and that one has a
            // replacing op.
            if (!Replace(op[B + k])) { bad = true; return false; }
            colour = Z;
        } else {
            colour = op[B + k];
        }
        const int32_t alpha = E > 0 ? 16 : (AlphaSeparate(X) ? colour : 16);
        Emit(colour, alpha, sf[B + k], k, (T >> k) & 1, false);
        return true;
    }

    bool EmitSource() {
        // Source ops wait until the group's textures are out, and they may not take the second
        // record while an exchanged op is owed there.
        if (E + 1 == cap[P] || (T & ~L) || !(O & ~L) || (Z != 0 && E == 1)) return false;
        const uint32_t k = Lowest(O & ~L);
        const int32_t a = int32_t(Src(k));
        int32_t colour;
        if (E == 0) {
            if (a == 24) { bad = true; return false; }
            // A source op alone in a new pass is applied by the blend: the stage replaces, and X
            // carries the op.
            X = a;
            colour = 0;
        } else {
            colour = a;
        }
        const int32_t alpha = E > 0 ? 16 : (AlphaSeparate(X) ? colour : 16);
        Emit(colour, alpha, sf[B + k], k, false, true);
        return true;
    }

    // 1 pass W written, 0 no such pass, -1 broken rule.
    int32_t Run(uint32_t* isLast) {
        *isLast = 0;
        // A pass needs at least one stage and the closing record.
        if (n == 0 || cap[W] < 2) return n == 0 ? -1 : 0;
        for (;;) {
            Scan();
            if (bad) return -1;
            if (E == 0) X = op[B];
            Z = 0;
            while (T | S | O | L) {
                // A round that emits nothing must close the pass, or the loop would never end.
                const uint32_t before = E;
                EmitLead();
                if (bad) return -1;
                EmitTexture();
                if (bad) return -1;
                EmitSource();
                if (bad) return -1;
                const uint32_t U = O | T;
                // A pass closes when it is full, when only leads remain, as they have to open a
                // pass, when the ops or a split group are finished, or after a 0x400000 record. A
                // pass whose X is not a replacing op also closes, unless X is order free and work
                // is still pending.
                const bool close = E + 1 == cap[P] || (L && !(U & ~L)) ||
                                   (!Replace(X) && (!OrderFree(X) || U == 0)) || (B + G == n && U == 0) ||
                                   (N && U == 0) || M22 || E == before;
                if (!close) continue;
                if (E == 0 && E == before) return -1;  // nothing fits: no progress possible
                if (P == W && E < cap[W])
                    out[E] = {0, X, 24, int32_t((M22 ? 0x400000u : 0) | (M19 ? 0x80000u : 0)), -1, 0, -1, -1, -1};
                ++E;
                // A replayed pass has to end at exactly the count returned for it, else the
                // caller's caps do not belong to these ops.
                if (P != W && E != cap[P]) return -1;
                if (cap[P] < E) return -1;
                if (P == W) cap[W] = E;
                E = 0;
                // What is left of the group is blended over the finished pass. Ops {0, 3, 3} with
                // room for 3 records give textures 0 and 1 in the first pass, closed with op 0,
                // and texture 2 alone in the second, closed with op 3.
                X = op[B + G - 1];
                Z = 0;
                M22 = N = false;
                *isLast = U == 0 && B + G == n;
                if (P == W) return 1;
                ++P;
                if (*isLast) return 0;
            }
            // The pass may still be open here: {0, 3, 4} consists of two groups, and with enough
            // room both go into one pass.
            B += G;
            if (B >= n) return 0;
        }
    }
};

}  // namespace

int32_t GrStageLayout(uint32_t n, const int32_t* ops, const uint32_t* sf, uint32_t wanted, uint32_t* caps,
                      GrStageRecord* out, uint32_t* isLast) {
    // The initializer follows the order of Layout's first six fields, so they must not be
    // rearranged.
    Layout l{n, ops, sf, wanted, caps, out};
    return l.Run(isLast);
}

// Fills in the argument bits from the stage flags. The last record is the closing one and gets
// none.
void GrStagePostProcess(uint32_t count, GrStageRecord* recs) {
    for (uint32_t i = 0; i < count; ++i) {
        GrStageRecord& r = recs[i];
        r.pixelProgram = r.vertexProgram = -1;
        r.argBits = 0;
        if (r.texture == -1) {
            r.texCoord = GR_STAGE_NONE;
            r.transform = -1;
        }
    }
    for (uint32_t i = 0; i + 1 < count; ++i) {
        GrStageRecord& r = recs[i];
        const uint32_t f = uint32_t(r.stageFlags);
        const bool first = i == 0;
        // Without a texture a stage needs a source from its flags; if it has none, its colour op
        // becomes 16.
        if (r.texture == -1) {
            if (f & 0x20) r.argBits |= 0x10;
            else if (f & 0x8) r.argBits |= 0x4;
            else r.colorOp = 16;
        } else {
            r.argBits |= 0x1;
            // Only the first textured stage also names a source, in a separate set of bits: flags
            // 0x22 give 0x401, texture plus source. With no source there, the op falls back to 0.
            if (first) {
                if (f & 0x20) r.argBits |= 0x400;
                else if (f & (0x8 | 0x100000)) r.argBits |= 0x100;
                else r.colorOp = 0;
            }
        }
        // The same choice for alpha, with bits 0x40 and 0x10 in place of 0x20 and 0x8. An alpha op
        // of 16 means the stage has none of its own.
        if (r.alphaOp != 16) {
            if (r.texture == -1) {
                if (f & 0x40) r.argBits |= 0x20;
                else if (f & 0x10) r.argBits |= 0x8;
                else r.alphaOp = 16;
            } else {
                r.argBits |= 0x2;
                if (first) {
                    if (f & 0x40) r.argBits |= 0x800;
                    else if (f & 0x10) r.argBits |= 0x200;
                    else r.alphaOp = 0;
                }
            }
        }
    }
}

// ------------------------------------------------------------ op programs

namespace {

// Keeps the plain list of ops and lays out a pass each time it is asked, since the split depends
// on the room the caller offers.
class OpsProgram : public GrStageProgram {
public:
    OpsProgram() : GrStageProgram(OPS) {}
    Array<int32_t>  ops{8}, texCoords{8}, transforms{8};
    Array<uint32_t> stageFlags{8};
    bool            refusedLogged = false;

    uint32_t GetPassStages(uint32_t p, uint32_t* caps, GrStageRecord* out, uint32_t* isLast) override {
        const int32_t r = GrStageLayout(ops.count, ops.data, stageFlags.data, p, caps, out, isLast);
        if (r < 0) {
            // Ops a material file gives may break the stages' rules: the
            // pass is drawn plain (the caller's default stages), once said.
            if (!refusedLogged)
                LogMsgA(LOG_LEVEL_ERROR, "Stage program: the %u ops of pass %u break the stage rules; drawn plain",
                        ops.count, p);
            refusedLogged = true;
            return 0;
        }
        if (r == 0) return 0;
        GrStagePostProcess(caps[p], out);
        // Until here `texture` is the index of the op, so it also finds the op's coordinates and
        // transform. Stages without a texture and the closing record are left as they are.
        for (uint32_t i = 0; i + 1 < caps[p]; ++i) {
            GrStageRecord& rec = out[i];
            if (rec.texture < 0) continue;
            ASSERT_AT(uint32_t(rec.texture) < texCoords.count && uint32_t(rec.texture) < transforms.count, kSrc, 336);
            rec.texCoord = texCoords.data[rec.texture];
            rec.transform = transforms.data[rec.texture];
        }
        return 1;
    }
};

// Programs built at creation: the records of every pass, one list.
class BuiltProgram : public GrStageProgram {
public:
    explicit BuiltProgram(Variant v) : GrStageProgram(v) {}
    ~BuiltProgram() override {
        // Returns the references taken in GrStageProgramShaders. Null entries stand for passes
        // without a vertex program.
        for (GrMaterialProgram* p : programs)
            if (p) HandleObjectRelease(p);
    }
    // Records per pass, closing record included.
    Array<uint32_t>      passCounts{4};
    Array<GrStageRecord> records{16};
    Array<GrMaterialProgram*> programs{4};

    uint32_t GetPassStages(uint32_t p, uint32_t* caps, GrStageRecord* out, uint32_t* isLast) override {
        if (p >= passCounts.count) return 0;
        uint32_t first = 0;
        // Passes lie one behind the other: with counts {3, 2}, pass 1 starts at record 3.
        for (uint32_t q = 0; q < p; ++q) first += passCounts.data[q];
        const uint32_t count = passCounts.data[p];
        // These passes are fixed and cannot be split, so too little room counts as no pass.
        if (caps[p] < count) return 0;
        memcpy(out, records.data + first, count * sizeof(GrStageRecord));
        caps[p] = count;
        *isLast = p + 1 == passCounts.count;
        return 1;
    }
};

// Folds the closing ops 17 to 22 onto 1, 2, 4, 5, 7 and 8. As this happens before the key is made,
// programs that differ only in this are interned as one.
int32_t MapBlend(int32_t op) {
    switch (op) {
        case 17: return 1;
        case 18: return 2;
        case 19: return 4;
        case 20: return 5;
        case 21: return 7;
        case 22: return 8;
        default: return op;
    }
}

}  // namespace

// Checks and normalises the ops, looks for an interned program with the same key and builds one
// only if there is none. A missing flag, source or transform array counts as zeros.
GrStageProgram* GrStageProgramOps(uint32_t n, const int32_t* ops, const uint32_t* sfIn, const int32_t* srcIn,
                                  const int32_t* xfIn, uint32_t programFlags) {
    ASSERT_AT(n >= 1 && n <= 32 && ops, kSrc, 380);
    uint32_t stageFlags[32];
    int32_t  texCoords[32], transforms[32];
    bool anyBlend = false, anyConst = false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t f = sfIn ? sfIn[i] : 0;
        const int32_t op = ops[i];
        ASSERT_AT(op >= 0 && op <= 15, kSrc, 386);
        // Bits without meaning for the op are removed before the key is made, so they cannot keep
        // equal programs apart. The same goes for 0x1000 on sources of 0 and above, and for
        // transforms without flag 0x800, which become -1.
        if (!(op == 1 || op == 2 || op == 4 || op == 5 || op == 7 || op == 8)) f &= ~0x40000u;
        const int32_t src = srcIn ? srcIn[i] : 0;
        if (src < 0) f |= 0x1000000;
        else f &= ~0x1000u;
        const int32_t xf = (f & 0x800) ? (xfIn ? xfIn[i] : 0) : -1;
        const bool srcOp = f & 0x7, source = f & 0x78;
        ASSERT_AT(!(f & 0x200000) || srcOp, kSrc, 393);
        // A source op (0x7) and a source (0x78) must come together. The next check allows one
        // source each for colour and alpha.
        ASSERT_AT(srcOp == source, kSrc, 394);
        ASSERT_AT((f & 0x28) != 0x28 && (f & 0x50) != 0x50, kSrc, 395);
        ASSERT_AT(!(f & 0x100000) || !(f & 0x7), kSrc, 396);
        anyBlend |= (f & 0x100000) != 0;
        anyConst |= (f & 0x18) != 0;
        stageFlags[i] = f;
        texCoords[i] = src;
        transforms[i] = xf;
    }
    // This holds for the whole program, not just within one stage.
    ASSERT_AT(!(anyBlend && anyConst), kSrc, 404);
    const uint32_t masked = programFlags & GR_PROGRAM_CREATOR_BITS;
    // The key, made on the stack first: a program already interned under it
    // is taken as it is, without building a candidate.
    uint8_t key[8 + 32 * 16];
    // Two words of head and four arrays of up to 32 four-byte values make 520 bytes at most, the
    // size of the buffer.
    const uint32_t head[2] = {masked, n};
    uint8_t* at = key;
    auto put = [&at](const void* p, size_t bytes) {
        memcpy(at, p, bytes);
        at += bytes;
    };
    put(head, sizeof(head));
    put(ops, n * sizeof(int32_t));
    put(stageFlags, n * sizeof(uint32_t));
    put(texCoords, n * sizeof(int32_t));
    put(transforms, n * sizeof(int32_t));
    const uint32_t keyBytes = uint32_t(at - key);
    Hash& t = g_tables[GrStageProgram::OPS];
    if (t.buckets.count) {
        auto* found = HashFind<GrStageProgram>(&t, HashBytes(key, keyBytes), [&](const GrStageProgram* p) {
            return p->key.count == keyBytes && memcmp(p->key.data, key, keyBytes) == 0;
        });
        if (found) {
            HandleObjectAddRef(found);
            return found;
        }
    }
    auto* p = new OpsProgram();
    for (uint32_t i = 0; i < n; ++i) {
        ArrayAdd(&p->ops, ops[i]);
        ArrayAdd(&p->stageFlags, stageFlags[i]);
        ArrayAdd(&p->texCoords, texCoords[i]);
        ArrayAdd(&p->transforms, transforms[i]);
    }
    // The same bytes serve as the program's key, so GrStageIntern finds later what the lookup
    // above searches for.
    Put(&p->key, key, keyBytes);

    // Finalisation.
    uint32_t flags = masked;
    // Everything from here on is derived from the key, so equal keys always get equal flags and
    // counts.
    int32_t maxSrc = -1, maxXf = -1;
    bool lacks40000 = false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t f = p->stageFlags.data[i];
        const int32_t s = p->texCoords.data[i];
        if (s > maxSrc) maxSrc = s;
        if ((f & 0x800) && p->transforms.data[i] > maxXf) maxXf = p->transforms.data[i];
        if (s == -2 || s == -3) flags |= GR_PROGRAM_CAMERA_COORDS;
        if (f & 0x100000) flags |= GR_PROGRAM_SOURCE_BLEND;
        else if (f & 0x18) flags |= GR_PROGRAM_CONSTANT;
        if (f & 0x60) flags |= GR_PROGRAM_DIFFUSE;
        if (f & 0x400000) flags |= GR_PROGRAM_SPLIT;
        if (!(f & 0x40000)) lacks40000 = true;
    }
    // Counts are the highest index plus one: sources 0 and 2 give 3, and only negative sources
    // give 0.
    p->texCoordCount = uint32_t(maxSrc + 1);
    p->transformCount = uint32_t(maxXf + 1);
    if (ops[0] != 0) flags |= GR_PROGRAM_NO_REPLACE;
    // {3, 3} is translucent and needs no order, while {4} or {3, 4} is also ordered. A closing op
    // 1 or 2, or flag 0x40000 on every op, keeps the program from being translucent.
    if (!Replace(ops[0]) && ops[n - 1] != 1 && ops[n - 1] != 2 && lacks40000) {
        flags |= GR_PROGRAM_TRANSLUCENT;
        bool same = OrderFree(ops[0]);
        for (uint32_t i = 1; i < n; ++i) same &= ops[i] == ops[0];
        if (!same) flags |= GR_PROGRAM_ORDERED_BLEND;
    }
    p->flags = flags;
    return GrStageIntern(p);
}

// Takes stages the caller has already divided into passes. The stage arrays are flat: s runs on
// across passes, and each pass uses passStageCounts[j] of them.
GrStageProgram* GrStageProgramStages(uint32_t passCount, const int32_t* blendOps, const uint32_t* passStageCounts,
                                     uint32_t stageCount, const int32_t* textures, const int32_t* argBits,
                                     const int32_t* colorOps, const int32_t* alphaOps, const uint32_t* sfIn,
                                     const int32_t* srcIn, const int32_t* xfIn, uint32_t programFlags) {
    ASSERT_AT(passCount >= 1 && blendOps && passStageCounts && textures && argBits && colorOps && alphaOps, kSrc, 447);
    auto* p = new BuiltProgram(GrStageProgram::STAGES);
    uint32_t s = 0;
    for (uint32_t j = 0; j < passCount; ++j) {
        uint32_t passBits = 0;
        for (uint32_t i = 0; i < passStageCounts[j]; ++i, ++s) {
            ASSERT_AT(s < stageCount, kSrc, 453);
            ASSERT_AT(colorOps[s] >= 0 && colorOps[s] <= 23 && alphaOps[s] >= 0 && alphaOps[s] <= 23, kSrc, 454);
            uint32_t f = sfIn ? sfIn[s] : 0;
            const int32_t src = srcIn ? srcIn[s] : 0;
            if (src < 0) f |= 0x1000000;
            else f &= ~0x1000u;
            if (colorOps[s] == 23 || alphaOps[s] == 23) f |= 0x800000;
            const int32_t xf = (f & 0x800) ? (xfIn ? xfIn[s] : 0) : -1;
            ArrayAdd(&p->records, GrStageRecord{argBits[s], colorOps[s], alphaOps[s], int32_t(f), textures[s], src,
                                                xf, -1, -1});
            // The closing record repeats the 0x400000 and 0x80000 flags of its stages, as Layout
            // does for op lists.
            passBits |= f & 0x480000;
        }
        ArrayAdd(&p->records, GrStageRecord{GR_STAGE_NONE, MapBlend(blendOps[j]), 24, int32_t(passBits), -1,
                                            GR_STAGE_NONE, GR_STAGE_NONE, -1, -1});
        ArrayAdd(&p->passCounts, passStageCounts[j] + 1);
    }
    const uint32_t masked = programFlags & GR_PROGRAM_CREATOR_BITS;
    PutWord(&p->key, masked);
    Put(&p->key, p->passCounts.data, p->passCounts.count);
    Put(&p->key, p->records.data, p->records.count);

    uint32_t flags = masked;
    int32_t maxSrc = -1, maxXf = -1;
    uint64_t seen = 0;
    bool anyBlend0 = false, translucent = false, ordered = false;
    bool v = false;
    int32_t firstTerm = -1;
    for (const GrStageRecord& r : p->records) {
        const uint32_t f = uint32_t(r.stageFlags);
        // An alpha op of 24 marks a closing record, whose colour op is the blend of the pass.
        if (r.alphaOp == 24) {
            if (r.colorOp == 0) anyBlend0 = true;
            // Order matters once two passes blend differently, or once any blend is not 3 or 13.
            if (firstTerm < 0) firstTerm = r.colorOp;
            else if (r.colorOp != firstTerm) ordered = true;
            if (r.colorOp != 3 && r.colorOp != 13) ordered = true;
            v = false;
            continue;
        }
        if (r.texCoord >= 0 && r.texCoord < 64) seen |= 1ull << r.texCoord;
        if (r.texCoord > maxSrc) maxSrc = r.texCoord;
        if ((f & 0x800) && r.transform > maxXf) maxXf = r.transform;
        if (r.colorOp == 23 || r.alphaOp == 23) flags |= GR_PROGRAM_BUMP;
        if (r.texCoord == -2 || r.texCoord == -3) flags |= GR_PROGRAM_CAMERA_COORDS;
        // These masks cover the bits GrStagePostProcess gives for the same sources, in the first
        // stage and in later ones.
        if (r.argBits & 0x30C) flags |= GR_PROGRAM_CONSTANT;
        if (r.argBits & 0xC30) flags |= GR_PROGRAM_DIFFUSE;
        if (f & 0x400000) flags |= GR_PROGRAM_SPLIT;
    }
    // Coordinate sets must be used without gaps: sets 0 and 2 alone give the bits 101 where 111 is
    // expected.
    ASSERT_AT(maxSrc < 64 && seen == (maxSrc < 0 ? 0 : (~0ull >> (63 - maxSrc))), kSrc, 499);
    // Translucency walk over the records.
    for (const GrStageRecord& r : p->records) {
        // A pass that blends with op 0 covers what lies beneath, so the whole program is opaque
        // whatever came before. Otherwise one pass with a blend outside the listed ops is enough,
        // unless v is set.
        if (r.alphaOp == 24) {
            if (r.colorOp == 0) {
                translucent = false;
                break;
            }
            const int32_t b = r.colorOp;
            if (!(b == 1 || b == 2 || b == 16 || b == 17 || b == 18) && !v) translucent = true;
            v = false;
            continue;
        }
        // v follows the last stage of the pass that has an alpha op of its own; stages with 16
        // leave it alone.
        if (r.alphaOp != 16) v = (r.stageFlags & 0x40000) != 0;
    }
    if (!anyBlend0) flags |= GR_PROGRAM_NO_REPLACE;
    if (translucent) {
        flags |= GR_PROGRAM_TRANSLUCENT;
        if (ordered) flags |= GR_PROGRAM_ORDERED_BLEND;
    }
    p->texCoordCount = uint32_t(maxSrc + 1);
    p->transformCount = uint32_t(maxXf + 1);
    p->flags = flags;
    return GrStageIntern(p);
}

GrStageProgram* GrStageProgramShaders(uint32_t passCount, GrMaterialProgram* const* pixel,
                                      GrMaterialProgram* const* vertex, const uint32_t* textureCounts,
                                      const uint32_t* sfIn, const int32_t* srcIn, const int32_t* xfIn,
                                      const int32_t* blendOps, uint32_t programFlags) {
    ASSERT_AT(passCount >= 1 && pixel && textureCounts && blendOps, kSrc, 530);
    auto* p = new BuiltProgram(GrStageProgram::SHADERS);
    uint32_t t = 0;
    bool anyVertex = false;
    for (uint32_t i = 0; i < passCount; ++i) {
        ASSERT_AT(pixel[i] && pixel[i]->kind == GR_ID_PIXEL_PROGRAM, kSrc, 535);
        GrMaterialProgram* vp = vertex ? vertex[i] : nullptr;
        ASSERT_AT(!vp || vp->kind == GR_ID_VERTEX_PROGRAM, kSrc, 537);
        anyVertex |= vp != nullptr;
        // The references keep the programs, and so the ids stored in the closing records, valid as
        // long as this program lives. A duplicate gives them back when it is deleted.
        HandleObjectAddRef(pixel[i]);
        ArrayAdd(&p->programs, pixel[i]);
        if (vp) HandleObjectAddRef(vp);
        // A missing vertex program is stored as null, so pass i always has its pair at 2 * i and 2
        // * i + 1.
        ArrayAdd(&p->programs, vp);
        for (uint32_t k = 0; k < textureCounts[i]; ++k, ++t) {
            uint32_t f = sfIn ? sfIn[t] : 0;
            const int32_t src = srcIn ? srcIn[t] : 0;
            if (src < 0) f |= 0x1000000;
            const int32_t xf = (f & 0x800) ? (xfIn ? xfIn[t] : 0) : -1;
            // Textures are numbered through all passes: with counts {2, 1}, the second pass uses
            // texture 2. Argument bits 3 select the texture for both colour and alpha.
            ArrayAdd(&p->records, GrStageRecord{3, 0, 16, int32_t(f), int32_t(t), src, xf, -1, -1});
        }
        ASSERT_AT(blendOps[i] >= 0 && blendOps[i] <= 23, kSrc, 550);
        ArrayAdd(&p->records, GrStageRecord{GR_STAGE_NONE, blendOps[i], 24, 0, -1, GR_STAGE_NONE, GR_STAGE_NONE,
                                            int32_t(pixel[i]->id), vp ? int32_t(vp->id) : -1});
        ArrayAdd(&p->passCounts, textureCounts[i] + 1);
    }
    uint32_t flags = (programFlags & 0x2381B9FEu) | GR_PROGRAM_SHADER;
    if (anyVertex) flags |= GR_PROGRAM_VERTEX_SHADER;
    flags |= programFlags;  // shader programs keep every creator bit
    PutWord(&p->key, flags);
    Put(&p->key, textureCounts, passCount);
    // Addresses can serve as key because the interned program holds references: none of them can
    // be reused for another program while the key is in the table.
    for (GrMaterialProgram* mp : p->programs) Put(&p->key, &mp, 1);
    for (const GrStageRecord& r : p->records) {
        PutWord(&p->key, uint32_t(r.colorOp));
        PutWord(&p->key, uint32_t(r.texCoord));
        PutWord(&p->key, uint32_t(r.stageFlags));
        PutWord(&p->key, uint32_t(r.transform));
    }
    int32_t maxSrc = -1, maxXf = -1;
    for (const GrStageRecord& r : p->records) {
        if (r.alphaOp == 24) continue;
        if (r.texCoord > maxSrc && r.texCoord < GR_STAGE_NONE) maxSrc = r.texCoord;
        if (r.transform > maxXf) maxXf = r.transform;
        if (r.stageFlags & 0x800000) flags |= GR_PROGRAM_BUMP;
    }
    // The first blend alone decides translucency. {3, 13} stays free of order, while {3, 4} is
    // ordered.
    if (!Replace(blendOps[0])) {
        flags |= GR_PROGRAM_TRANSLUCENT;
        for (uint32_t i = 0; i < passCount; ++i)
            if (blendOps[i] != 3 && blendOps[i] != 13) flags |= GR_PROGRAM_ORDERED_BLEND;
    }
    p->texCoordCount = uint32_t(maxSrc + 1);
    p->transformCount = uint32_t(maxXf + 1);
    p->flags = flags;
    return GrStageIntern(p);
}

// ---------------------------------------------------------------- callbacks

uint32_t DdiStageProgramGetPass(uint32_t program, uint32_t pass, uint32_t* caps, GrStageRecord* out,
                                uint32_t* programFlags, uint32_t* isLast) {
    auto* p = GrIdGet<GrStageProgram>(GR_ID_STAGE_PROGRAM, program);
    ASSERT_AT(p && caps && out && programFlags && isLast, kSrc, 594);
    *programFlags = p->flags;
    *isLast = 0;
    // If the pass cannot be had, the caller gets one plain stage and a closing record with blend
    // 0, marked as the last pass so that a loop over passes ends. `out` therefore needs room for
    // two records whatever caps says.
    if (p->GetPassStages(pass, caps, out, isLast)) return 1;
    out[0] = {0x10, 0, 16, 0, -1, -1, -1, -1, -1};
    out[1] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
    caps[pass] = 2;
    *isLast = 1;
    return 0;
}

uint32_t DdiStageProgramIsFileBased(uint32_t program) {
    auto* p = GrIdGet<GrStageProgram>(GR_ID_STAGE_PROGRAM, program);
    ASSERT_AT(p, kSrc, 607);
    return p->IsFileBased();
}
