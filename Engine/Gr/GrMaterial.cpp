// Materials: texture sets, the two material tables and the creation forms.
#include "Engine/Gr/GrMaterial.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrStage.h"

namespace {

constexpr const char* kSrc = "GrMat";

// Entries do not keep a set alive: the set's destructor unlinks it, so a set leaves the table when
// its last reference goes.
Hash g_sets;
Hash g_materials[2];  // sort order in the key; file materials

// The interning tables hold a material and a texture set for every text
// model and icon on screen, thousands at a time: they may grow well past the
// default bound so that a lookup stays a step or two.
constexpr uint32_t kInternBuckets = 1u << 16;

// Sets a table up on its first insertion, because the link offset is measured on a real object.
// Until then the bucket count is 0, which is why the lookups test it before they search.
template <class T>
void EnsureTable(Hash* h, const T* sample, const HashLink* link) {
    if (!h->buckets.count) {
        HashInit(h, uint32_t(reinterpret_cast<uintptr_t>(link) - reinterpret_cast<uintptr_t>(sample)), 8);
        h->maxBuckets = kInternBuckets;
    }
}

Handle MakeHandle(GrMaterial* m) {
    ASSERT_AT(PropIsInteractive(), kSrc, 30);
    return HandleCreate(m, "HGrMaterial", GR_KEY_MATERIAL);
}

// Takes over the caller's references on set and program.
GrMaterial* Intern(uint32_t table, GrMaterialTextureSet* set, GrStageProgram* program, uint32_t flags,
                   int32_t sortOrder) {
    // The candidate is built before the search so that it owns the caller's two references from
    // here on, whichever way the function ends.
    auto* c = new GrMaterial();
    c->set = set;
    c->program = program;
    c->flags = flags;
    c->sortOrder = sortOrder;
    // A file-based material starts unloaded, so that the first GrMaterialEnsureLoaded applies its
    // file; others have nothing to wait for.
    c->loaded = program->IsFileBased() ? 0 : 1;
    // Folds the 64-bit mix into 32 bits: 0x0000000112345678 becomes 0x12345678 ^ 0x1 = 0x12345679.
    // Sort order is left out of the hash, so materials that differ only in it share a hash and are
    // told apart by the comparison below.
    const uint64_t key = uint64_t(flags) ^ reinterpret_cast<uintptr_t>(program) ^ reinterpret_cast<uintptr_t>(set);
    c->hashKey = uint32_t(key ^ (key >> 32));
    const bool fileBased = program->IsFileBased();
    Hash& t = g_materials[table - 1];
    if (t.buckets.count) {
        // Different pieces can hash alike, so every piece is compared. Sort order is skipped for
        // file-based programs.
        auto* found = HashFind<GrMaterial>(&t, c->hashKey, [&](const GrMaterial* m) {
            return m->set == set && m->program == program && m->flags == flags &&
                   (fileBased || m->sortOrder == sortOrder);
        });
        if (found) {
            // Deleting the candidate releases the references on set and program that came with the
            // call; the material found holds its own. The candidate's table is still 0, so its
            // destructor leaves the hash table alone.
            delete c;
            return found;
        }
    }
    EnsureTable(&t, c, &c->link);
    HashAdd(&t, c, c->hashKey);
    // Set only once the material is linked, since a non-zero value tells the destructor to unlink
    // it.
    c->table = table;
    return c;
}

uint32_t IdOf(CIGrTextureRef* t) { return GrTextureRefGetTexture(t)->id; }

}  // namespace

// ------------------------------------------------------------ texture sets

GrMaterialTextureSet::~GrMaterialTextureSet() {
    // Must happen while the set is still whole, or g_sets would keep a link into freed memory.
    if (interned) HashRemove(&g_sets, this);
    for (CIGrTextureRef* t : textures) HandleObjectRelease(t);
}

CIGrTextureRef* GrMaterialResolveTexture(HGrTexture h) {
    if (!h) return nullptr;
    auto* object = HandleGet(h, GR_KEY_TEXTURE);
    return object ? static_cast<CIGrTextureRef*>(object) : nullptr;
}

// The key is the list of object pointers in order, so {A, B} and {B, A} are two sets. An empty
// list is interned too, and materials without textures share that one set.
GrMaterialTextureSet* GrMaterialTextureSetGet(uint32_t n, CIGrTextureRef* const* textures) {
    const uint32_t h = n ? HashBytes(textures, n * uint32_t(sizeof(CIGrTextureRef*))) : HashBytes(nullptr, 0);
    if (g_sets.buckets.count) {
        auto* found = HashFind<GrMaterialTextureSet>(&g_sets, h, [&](const GrMaterialTextureSet* s) {
            // The n == 0 test keeps memcmp away from null pointers, which it does not accept even
            // for a length of zero.
            return s->textures.count == n && (n == 0 || memcmp(s->textures.data, textures, n * sizeof(CIGrTextureRef*)) == 0);
        });
        if (found) {
            HandleObjectAddRef(found);
            return found;
        }
    }
    auto* s = new GrMaterialTextureSet();
    for (uint32_t i = 0; i < n; ++i) {
        ASSERT_AT(textures[i], kSrc, 86);
        HandleObjectAddRef(textures[i]);
        ArrayAdd(&s->textures, textures[i]);
        ArrayAdd(&s->ids, IdOf(textures[i]));
        // Bit i marks texture i as a cube map: cubes at positions 0 and 2 give a mask of 5.
        if (GrTextureRefGetKind(textures[i]) == GR_TEXTURE_KIND_CUBE) s->cubeMask |= 1u << (i & 31);
    }
    // Records the clone count at which the ids were gathered; GrMaterialTextureSetGetIds compares
    // against it to see whether they are stale.
    s->counter = int32_t(GrTextureGetCloneCount());
    EnsureTable(&g_sets, s, &s->link);
    HashAdd(&g_sets, s, h);
    s->interned = true;
    GrIdRegister(s, GR_ID_TEXTURE_SET);
    // This reference is for the caller, matching the one added when an existing set is found.
    HandleObjectAddRef(s);
    return s;
}

// The ids are a cache. A change in the global clone count makes every set stale, and each one
// rereads its ids at its next use. The pointer returned leads into the set's own array, so it must
// not outlive the set.
const uint32_t* GrMaterialTextureSetGetIds(GrMaterialTextureSet* s, uint32_t* count) {
    const int32_t now = int32_t(GrTextureGetCloneCount());
    if (s->counter != now) {
        for (uint32_t i = s->textures.count; i-- > 0;) s->ids.data[i] = IdOf(s->textures.data[i]);
        s->counter = now;
    }
    *count = s->ids.count;
    return s->ids.data;
}

const uint32_t* DdiMaterialGetTextures(uint32_t textureSet, uint32_t* count) {
    auto* s = GrIdGet<GrMaterialTextureSet>(GR_ID_TEXTURE_SET, textureSet);
    ASSERT_AT(s, kSrc, 113);
    return GrMaterialTextureSetGetIds(s, count);
}

namespace {
// The answer latches: once every texture has been ready the set stays loaded and they are not
// asked again. An empty set counts as loaded at once.
uint32_t SetIsLoaded(GrMaterialTextureSet* s) {
    if (s->loaded) return 1;
    for (CIGrTextureRef* t : s->textures)
        if (!GrTextureRefIsReady(t)) return 0;
    s->loaded = 1;
    return 1;
}
}  // namespace

// ---------------------------------------------------------------- materials

GrMaterial::~GrMaterial() {
    if (table) HashRemove(&g_materials[table - 1], this);
    if (program) HandleObjectRelease(program);
    if (set) HandleObjectRelease(set);
}

uint32_t GrMaterialMapFlags(uint32_t f, uint32_t sortOrder) {
    // Exactly one of 0x10, 0x8 and 0x4 is chosen, with 0x80 taking precedence over 0x200000. Flags
    // 0x200001 with sort order 0 give 0x8, then 0x2, then 0x1000000 from the chain below:
    // 0x100000A.
    uint32_t p = (f & 0x80) ? 0x10 : (f & 0x200000) ? 0x8 : 0x4;
    if (f & 0x1) p |= 0x2;
    if (f & 0x8) p |= 0x20;
    if (f & 0x10) p |= 0x40;
    if (f & 0x20) p |= 0x80;
    if (f & 0x40) p |= 0x100;
    // Only the first match in this chain counts, so 0x100000 hides the three bits tested after it.
    if (f & 0x100000) p |= 0x800000;
    else if (f & 0x200000) p |= 0x1000000;
    else if (f & 0x400000) p |= 0x2000000;
    else if (f & 0x10000) p |= 0x10000;
    if (f & 0x1000000) p |= 0x80000;
    if (f & 0x800000) p |= 0x20000;
    if (f & 0x400) p |= 0x800;
    if (f & 0x8000) p |= 0x8000;
    if (f & (0x400 | 0x8000)) p |= 0x20000000;
    // Tests the sort order as the caller gave it, before GrMaterialIntern replaces a 0 or an
    // unsuitable value.
    if (sortOrder == 1) p |= 0x2000;
    return p;
}

uint32_t GrMaterialMapFileFlags(uint32_t f) {
    // The refused bits are 0x8, 0x10, 0x400, 0x8000, 0x10000, 0x100000, 0x200000 and 0x400000.
    // GrMaterialMapFlags translates them, but this mapping has no counterpart for them.
    ASSERT_AT(!(f & 0x718418), kSrc, 157);
    uint32_t p = 0;
    if (f & 0x80) p |= 0x10;
    if (f & 0x1) p |= 0x2;
    if (f & 0x40) p |= 0x100;
    if (f & 0x20) p |= 0x80;
    if (f & 0x4000) p |= 0x1000;
    return p;
}

GrMaterial* GrMaterialIntern(GrMaterialTextureSet* set, GrStageProgram* program, uint32_t flags, uint32_t s) {
    ASSERT_AT(s <= 16, kSrc, 168);
    const bool translucent = program->flags & GR_PROGRAM_TRANSLUCENT;
    // Zero asks for a default: the three flag bits are tried first, then the program decides
    // between 11 and 2. An explicit value is kept if it suits the program, otherwise logged and
    // replaced: 3 on a translucent program becomes 11, and 5 on an opaque one becomes 2.
    if (s == 0) {
        s = (flags & 0x100000) ? 12 : (flags & 0x200000) ? 13 : (flags & 0x400000) ? 14 : translucent ? 11 : 2;
    } else if (translucent) {
        if (s <= 3) {
            LogMsg(LOG_LEVEL_ERROR, u"Sort order %u not valid for translucent material", s);
            s = 11;
        }
    } else if (!(s <= 3 || (s >= 12 && s <= 14))) {
        LogMsg(LOG_LEVEL_ERROR, u"Sort order %u not valid for opaque material", s);
        s = 2;
    }
    // Cleared before interning, so that requests differing only in these bits share one material
    // when the program has no ordered blend.
    if (!(program->flags & GR_PROGRAM_ORDERED_BLEND)) flags &= ~0xE0000u;
    return Intern(1, set, program, flags, int32_t(s));
}

GrMaterial* GrMaterialInternFile(GrMaterialTextureSet* set, GrStageProgram* program, uint32_t flags) {
    return Intern(2, set, program, flags, 2);
}

namespace {

// Resolves n handles (last to first); false when one fails.
bool Resolve(uint32_t n, const HGrTexture* handles, CIGrTextureRef** out) {
    // Stops at the first failure, leaving the lower entries of out unwritten, so out may be used
    // only after true. With n = 0 it succeeds without touching either array.
    for (uint32_t i = n; i-- > 0;) {
        out[i] = GrMaterialResolveTexture(handles[i]);
        if (!out[i]) return false;
    }
    return true;
}

GrMaterial* CreateFromObjects(uint32_t n, CIGrTextureRef* const* texIn, const int32_t* opsIn, const uint32_t* sfIn,
                              const int32_t* srcIn, const int32_t* xfIn, uint32_t flags, uint32_t sortOrder) {
    // Stages before the last replace op cannot contribute: drop them.
    uint32_t first = 0;
    // Runs from the last stage down to stage 1; stage 0 has nothing before it to drop. For ops {4,
    // 0, 7} it stops at i = 1, so first = 1 and the two stages from there on are kept.
    for (uint32_t i = n; i-- > 1;) {
        ASSERT_AT(opsIn[i] >= 0 && opsIn[i] <= 15, kSrc, 205);
        if (opsIn[i] == 0) {
            first = i;
            break;
        }
    }
    const uint32_t m = n - first;
    GrMaterialTextureSet* set = GrMaterialTextureSetGet(m, texIn + first);
    // The optional arrays are shifted only when present, because null plus an offset would no
    // longer read as null.
    GrStageProgram* program = GrStageProgramOps(m, opsIn + first, sfIn ? sfIn + first : nullptr,
                                                srcIn ? srcIn + first : nullptr, xfIn ? xfIn + first : nullptr,
                                                GrMaterialMapFlags(flags, sortOrder));
    return GrMaterialIntern(set, program, flags, sortOrder);
}

}  // namespace

GrMaterial* GrMaterialCreateInternal(uint32_t n, CIGrTextureRef* const* textures, const int32_t* ops,
                                     const uint32_t* sf, const int32_t* src, const int32_t* xf, uint32_t flags,
                                     uint32_t sortOrder) {
    ASSERT_AT(n >= 1 && textures && ops && sortOrder <= 16, kSrc, 224);
    GrMaterial* m = CreateFromObjects(n, textures, ops, sf, src, xf, flags, sortOrder);
    // Interning adds no reference to the material, so the caller's is added here and has to be
    // released by the caller.
    HandleObjectAddRef(m);
    return m;
}

HGrMaterial GrMaterialCreate(uint32_t n, const HGrTexture* textures, const int32_t* ops, const uint32_t* sf,
                             const int32_t* src, const int32_t* xf, uint32_t flags, uint32_t sortOrder) {
    ASSERT_AT(n >= 1 && n <= 32 && textures && ops && sortOrder <= 16, kSrc, 232);
    // Checks every op after the first, whereas the loop in CreateFromObjects stops checking at the
    // last replace op.
    for (uint32_t i = n; i-- > 1;) ASSERT_AT(ops[i] >= 0 && ops[i] <= 15, kSrc, 233);
    CIGrTextureRef* objects[32];
    // This call also fills objects, so the line is more than a check. The limit of 32 on n matches
    // the fixed array.
    ASSERT_AT(Resolve(n, textures, objects), kSrc, 235);
    return MakeHandle(CreateFromObjects(n, objects, ops, sf, src, xf, flags, sortOrder));
}

HGrMaterial GrMaterialCreateFromProgramData(uint32_t passCount, const int32_t* blendOps,
                                            const uint32_t* passStageCounts, uint32_t n, const int32_t* argBits,
                                            const HGrTexture* textures, const int32_t* colorOps,
                                            const int32_t* alphaOps, const uint32_t* sf, const int32_t* src,
                                            const int32_t* xf, uint32_t flags, uint32_t sortOrder) {
    ASSERT_AT(n >= 1 && textures && argBits && colorOps && alphaOps && sortOrder <= 16, kSrc, 244);
    Array<CIGrTextureRef*> objects(16);
    Array<int32_t>         index(16);
    // An empty or unresolved handle is allowed here: its stage gets index -1 and the texture list
    // closes up. Handles {A, 0, B} give objects {A, B} and index {0, -1, 1}. The index is written
    // before the object is added, while count is still the new object's position.
    for (uint32_t i = 0; i < n; ++i) {
        CIGrTextureRef* t = GrMaterialResolveTexture(textures[i]);
        ArrayAdd(&index, t ? int32_t(objects.count) : -1);
        if (t) ArrayAdd(&objects, t);
    }
    GrMaterialTextureSet* set = GrMaterialTextureSetGet(objects.count, objects.data);
    GrStageProgram* program =
        GrStageProgramStages(passCount, blendOps, passStageCounts, n, index.data, argBits, colorOps, alphaOps, sf,
                             src, xf, GrMaterialMapFlags(flags, sortOrder));
    return MakeHandle(GrMaterialIntern(set, program, flags, sortOrder));
}

HGrMaterial GrMaterialCreateFromPrograms(uint32_t passCount, const HGrMaterialProgram* pixel,
                                         const HGrMaterialProgram* vertex, const uint32_t* textureCounts,
                                         const HGrTexture* textures, const uint32_t* sf, const int32_t* src,
                                         const int32_t* xf, const int32_t* blendOps, uint32_t flags,
                                         uint32_t sortOrder) {
    ASSERT_AT(passCount >= 1 && pixel && textureCounts && blendOps && sortOrder <= 16, kSrc, 263);
    Array<GrMaterialProgram*> pp(4), vp(4);
    uint32_t total = 0;
    for (uint32_t i = 0; i < passCount; ++i) {
        GrMaterialProgram* p = GrMaterialProgramFromHandle(pixel[i]);
        ASSERT_AT(p->kindFlag == 0, kSrc, 268);
        ArrayAdd(&pp, p);
        // The vertex array may be missing, or hold an empty handle for some passes. An entry is
        // added either way, so that vp stays parallel to pp.
        GrMaterialProgram* v = vertex && vertex[i] ? GrMaterialProgramFromHandle(vertex[i]) : nullptr;
        ASSERT_AT(!v || v->kindFlag == 1, kSrc, 271);
        ArrayAdd(&vp, v);
        total += textureCounts[i];
    }
    ASSERT_AT(total == 0 || textures, kSrc, 275);
    Array<CIGrTextureRef*> objects(16);
    // Resolve writes by index, so the array needs its full length first. total covers the textures
    // of all passes, which lie one after another in a single list.
    ArrayAdjustSize(&objects, total, total);
    ASSERT_AT(Resolve(total, textures, objects.data), kSrc, 278);
    GrMaterialTextureSet* set = GrMaterialTextureSetGet(total, objects.data);
    GrStageProgram* program = GrStageProgramShaders(passCount, pp.data, vertex ? vp.data : nullptr, textureCounts,
                                                    sf, src, xf, blendOps, GrMaterialMapFlags(flags, sortOrder));
    return MakeHandle(GrMaterialIntern(set, program, flags, sortOrder));
}

GrMaterial* GrMaterialFromHandle(HGrMaterial material) {
    auto* m = HandleGetAs<GrMaterial>(material, GR_KEY_MATERIAL);
    ASSERT_AT(m, kSrc, 287);
    return m;
}

// A file is applied at most once through here: loaded becomes 1 whatever GrMaterialApplyFile
// achieved, since it returns no result.
void GrMaterialEnsureLoaded(GrMaterial* m) {
    if (!m->loaded && m->program->IsFileBased()) GrMaterialApplyFile(m);
    m->loaded = 1;
}

void GrMaterialGetDrawInfo(GrMaterial* m, GrMaterialDrawInfo* out) {
    // Comes before the reads so that they see the material as it stands after its file has been
    // applied.
    GrMaterialEnsureLoaded(m);
    ASSERT_AT(m->sortOrder != 0 && m->program, kSrc, 298);
    out->programId = m->program->id;
    out->programFlags = m->program->flags;
    out->textureSetId = m->set->id;
    out->materialFlags = m->flags;
    out->sortOrder = uint32_t(m->sortOrder);
}

uint32_t GrMaterialGetTexArrayCount(GrMaterial* m) {
    GrMaterialEnsureLoaded(m);
    return m->program->texCoordCount;
}

uint32_t GrMaterialGetTransformCount(GrMaterial* m) {
    GrMaterialEnsureLoaded(m);
    return m->program->transformCount;
}

uint32_t GrMaterialIsDrawable(GrMaterial* m) {
    GrMaterialEnsureLoaded(m);
    return m->drawable;
}

// Unlike GrMaterialIsDrawable this never starts a load. A drawable material without flag 0x2 is
// ready at once; with it, both the material and its whole texture set must be loaded.
uint32_t GrMaterialIsReady(GrMaterial* m) {
    if (!m->drawable) return 0;
    if (!(m->flags & 0x2)) return 1;
    return m->loaded && SetIsLoaded(m->set);
}

uint32_t GrMaterialIsLoaded(HGrMaterial material) { return GrMaterialIsReady(GrMaterialFromHandle(material)); }

uint32_t GrMaterialGetDrawProgram(HGrMaterial material) {
    GrMaterial* m = GrMaterialFromHandle(material);
    return GrMaterialIsDrawable(m) ? m->program->id : 0;
}

void GrMaterialRequestTextures(GrMaterial* m, uint32_t device, uint32_t level, float distance) {
    ASSERT_AT(distance >= 0.0f, kSrc, 335);
    uint32_t count = 0;
    // Fetched through the accessor and not from the ids field, so that the request names the
    // current textures after a clone.
    const uint32_t* ids = GrMaterialTextureSetGetIds(m->set, &count);
    GrIdRequest(device, count, ids, m->program->GetLevelMask(level));
}

