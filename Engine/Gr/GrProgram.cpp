// Material programs and named shader constants.
#include "Engine/Gr/GrProgram.h"

#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"

namespace {

constexpr const char* kSrc = "GrMatProgram";

template <class T>
uint32_t LinkOffset(const T* object, const HashLink* link) {
    // The hash links objects through a HashLink member inside them, so it is told that member's
    // byte offset.
    return uint32_t(reinterpret_cast<uintptr_t>(link) - reinterpret_cast<uintptr_t>(object));
}

template <class T>
void EnsureTable(Hash* h, const T* sample, const HashLink* link) {
    // The offset is measured on a real object, so a table is set up only when its first entry is
    // added. Until then it has no buckets, which is why the lookups test buckets.count before
    // calling HashFind.
    if (!h->buckets.count) HashInit(h, LinkOffset(sample, link), 8);
}

Hash& Lists() {
    static Hash h;
    return h;
}
Hash& Programs() {
    static Hash h;
    return h;
}

// Hash over every character of every name, continued name to name.
uint32_t HashNames(uint32_t count, const char* const* names) {
    // The names are joined without separators, so {"ab", "c"} and {"a", "bc"} share a hash.
    // InternNames compares the count and each name, so such a collision cannot merge two lists.
    Array<uint8_t> all(256);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = StrLenA(names[i]);
        memcpy(ArrayAppend(&all, n), names[i], n);
    }
    return HashBytes(all.data, all.count);
}

uint32_t HashProgram(const GrMaterialProgram* p) {
    Array<uint8_t> key(256);
    memcpy(ArrayAppend(&key, p->bytes.count), p->bytes.data, p->bytes.count);
    // The kind follows the bytes in the key, so equal bytes used for both kinds are two programs.
    memcpy(ArrayAppend(&key, 4), &p->kindFlag, 4);
    return HashBytes(key.data, key.count);
}

// Returns the list without taking a reference; the caller adds its own, as GrMaterialProgramCreate
// does.
GrConstantNameList* InternNames(uint32_t count, const char* const* names) {
    const uint32_t h = HashNames(count, names);
    Hash&          t = Lists();
    if (t.buckets.count) {
        auto* found = HashFind<GrConstantNameList>(&t, h, [&](const GrConstantNameList* l) {
            if (l->names.count != count) return false;
            for (uint32_t i = 0; i < count; ++i)
                if (StrCompareAN(l->names.data[i], names[i], 0xFFFFFFFFu) != 0) return false;
            return true;
        });
        if (found) return found;
    }
    auto* l = new GrConstantNameList();
    // The list owns copies of the names and frees them in its destructor, so the caller's strings
    // need not outlive the call.
    for (uint32_t i = 0; i < count; ++i) ArrayAdd(&l->names, StrCloneA(names[i]));
    EnsureTable(&t, l, &l->link);
    HashAdd(&t, l, h);
    l->interned = true;
    return l;
}

// The registry of named constants: a hash by name and the list of all.
struct MatConst {
    char*    name;
    uint32_t index;
    uint32_t registers;
    HashLink link;
};

// Owns the constants. Entries are never removed one by one, so an index, once given out, stays
// valid until the registry is destroyed.
struct Registry {
    Hash             byName;
    Array<MatConst*> all{64};
    ~Registry() {
        for (MatConst* c : all) {
            // Unlinked before the name and the link's memory are freed.
            HashRemove(&byName, c);
            MemFree(c->name);
            delete c;
        }
    }
};
Registry& Consts() {
    static Registry r;
    return r;
}

MatConst* Find(const char* name) {
    Registry& r = Consts();
    if (!r.byName.buckets.count) return nullptr;
    return HashFind<MatConst>(&r.byName, StrHashA(name),
                              [&](const MatConst* c) { return StrCompareAN(c->name, name, 0xFFFFFFFFu) == 0; });
}

// Hands out pointers into the program's own arrays, not copies, so they must not be used after the
// program is gone. A program without constants gives count 0 and null names.
void GetData(uint32_t kind, uint32_t id, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
             const char* const** names) {
    auto* p = GrIdGet<GrMaterialProgram>(kind, id);
    ASSERT_AT(p, kSrc, 120);
    *byteCount = p->bytes.count;
    *bytes = p->bytes.data;
    *constantCount = p->names ? p->names->names.count : 0;
    *names = p->names ? p->names->names.data : nullptr;
}

}  // namespace

GrConstantNameList::~GrConstantNameList() {
    if (interned) HashRemove(&Lists(), this);
    for (char* n : names) MemFree(n);
}

GrMaterialProgram::~GrMaterialProgram() {
    // A duplicate that GrMaterialProgramCreate discards was never put in the table, so only
    // interned programs are unlinked.
    if (interned) HashRemove(&Programs(), this);
    if (names) HandleObjectRelease(names);
}

HGrMaterialProgram GrMaterialProgramCreate(int32_t kind, uint32_t byteCount, const void* bytes,
                                           uint32_t constantCount, const char* const* names) {
    ASSERT_AT(PropIsInteractive(), kSrc, 140);
    ASSERT_AT(byteCount > 0 && bytes, kSrc, 141);
    ASSERT_AT(constantCount == 0 || names, kSrc, 142);
    GrConstantNameList* list = constantCount ? InternNames(constantCount, names) : nullptr;
    // This reference belongs to p, and p's destructor drops it whether p is kept or discarded.
    if (list) HandleObjectAddRef(list);

    // The candidate is built in full first, so that hashing and comparing work on the same stored
    // form as the programs in the table.
    auto* p = new GrMaterialProgram();
    memcpy(ArrayAppend(&p->bytes, byteCount), bytes, byteCount);
    p->kindFlag = kind;
    p->names = list;
    const uint32_t h = HashProgram(p);
    Hash&          t = Programs();
    GrMaterialProgram* found = nullptr;
    if (t.buckets.count) {
        // A match needs equal bytes and kind. The names are not compared: the program found keeps
        // the list it was first created with.
        found = HashFind<GrMaterialProgram>(&t, h, [&](const GrMaterialProgram* q) {
            return q->bytes.count == p->bytes.count && q->kindFlag == p->kindFlag &&
                   memcmp(q->bytes.data, p->bytes.data, p->bytes.count) == 0;
        });
    }
    if (found) {
        delete p;  // drops the name list reference taken for it
        p = found;
    } else {
        EnsureTable(&t, p, &p->link);
        HashAdd(&t, p, h);
        p->interned = true;
        // Only a newly kept program gets an id, so equal programs share one. Kind 0 registers as a
        // pixel program, any other value as a vertex program.
        GrIdRegister(p, kind == 0 ? GR_ID_PIXEL_PROGRAM : GR_ID_VERTEX_PROGRAM);
    }
    return HandleCreate(p, "HGrMaterialProgram", GR_KEY_MATERIAL_PROGRAM);
}

GrMaterialProgram* GrMaterialProgramFromHandle(HGrMaterialProgram program) {
    auto* p = HandleGetAs<GrIdObject>(program, GR_KEY_MATERIAL_PROGRAM);
    ASSERT_AT(p, kSrc, 171);
    // Both kinds share one handle key, so the object is fetched as its base type and its kind
    // checked before the downcast.
    if (p->kind != GR_ID_PIXEL_PROGRAM && p->kind != GR_ID_VERTEX_PROGRAM) {
        LogMsgA(LOG_LEVEL_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", uint32_t(GR_ID_PIXEL_PROGRAM),
                p->kind);
        EdAssertFail("program kind 9 or 10", kSrc, 175);
    }
    return static_cast<GrMaterialProgram*>(p);
}

// Registers a name or finds it again, and returns its index, which never changes. When the counts
// differ, the error is logged and the smaller one is kept: 4 then 2 stores 2, and a later 4 leaves
// it at 2.
uint32_t GrMatConstRegister(const char* name, uint32_t registers) {
    ASSERT_AT(name, kSrc, 181);
    if (MatConst* c = Find(name)) {
        if (c->registers != registers) {
            LogMsgA(LOG_LEVEL_ERROR, "Constant %s already specified as %u registers not %u.", name, c->registers,
                    registers);
            if (registers < c->registers) c->registers = registers;
        }
        return c->index;
    }
    Registry& r = Consts();
    // The count before the append is the index, so the first name gets 0 and an index is also the
    // position in the list.
    auto*     c = new MatConst{StrCloneA(name), r.all.count, registers, {}};
    EnsureTable(&r.byName, c, &c->link);
    HashAdd(&r.byName, c, StrHashA(name));
    ArrayAdd(&r.all, c);
    return c->index;
}

// An unknown name is registered here with one register, so the caller gets an index even before
// anyone has declared the constant.
uint32_t GrMatConstLookup(const char* name) { return GrMatConstRegister(name, 1); }

// Unlike GrMatConstLookup, this does not add an unknown name.
uint32_t GrMatConstRegisters(const char* name) {
    const MatConst* c = Find(name);
    return c ? c->registers : 0;
}

const char* DdiMatConstGetName(uint32_t index) {
    for (const MatConst* c : Consts().all)
        if (c->index == index) return c->name;
    // An unknown index gives an empty string, not null.
    return "";
}

void DdiPixelProgramGetData(uint32_t id, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                            const char* const** names) {
    GetData(GR_ID_PIXEL_PROGRAM, id, byteCount, bytes, constantCount, names);
}

void DdiVertexProgramGetData(uint32_t id, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                             const char* const** names) {
    GetData(GR_ID_VERTEX_PROGRAM, id, byteCount, bytes, constantCount, names);
}
