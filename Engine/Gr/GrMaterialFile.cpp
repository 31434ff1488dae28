// Material files ("AMAT"): the cache of opened files, loading, applying the
// "GRMT" chunk to a material and laying out the "GRSN" stage list. Files are
// outside data: every chunk size is checked against what remains, and a
// damaged file is refused with a logged error (its materials are then not
// drawable and their program hands out the default pass).
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Engine/Gr/GrStage.h"

// One path in the cache. The entry owns one reference on data, and file is set only between a
// successful open and the end of the read. The pending flag mirrors membership of the Pending()
// list, so the two must change together.
struct GrMaterialFileEntry {
    std::u16string      path;
    HFile               file = nullptr;
    GrMaterialFileData* data = nullptr;
    bool                pending = false;
};

GrStageProgram* GrStageIntern(GrStageProgram* candidate);

namespace {

constexpr const char* kSrc = "GrMatFile";

Hash g_dataTable;
// The map owns its entries through raw pointers: they are deleted in GrMaterialFileCacheReset, or
// by GrMaterialCreateFromFile when a new path turns out not to exist.
std::unordered_map<std::u16string, GrMaterialFileEntry*>& Entries() {
    static std::unordered_map<std::u16string, GrMaterialFileEntry*> m;
    return m;
}
std::vector<GrMaterialFileEntry*>& Pending() {
    static std::vector<GrMaterialFileEntry*> p;
    return p;
}

// Copies the bytes instead of casting the pointer, because chunk sizes are not rounded up during
// the walk and a word may therefore start at an address that is not a multiple of four.
uint32_t Word(const uint8_t* p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}

// Keeps the order of the remaining entries and clears the flag even if the entry was not in the
// list. The entry itself stays alive.
void LeavePending(GrMaterialFileEntry* e) {
    auto& p = Pending();
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] == e) {
            p.erase(p.begin() + long(i));
            break;
        }
    e->pending = false;
}

// The stage program of a material file.
class FileProgram : public GrStageProgram {
public:
    FileProgram() : GrStageProgram(FILE) {}
    ~FileProgram() override {
        if (data) HandleObjectRelease(data);
    }
    GrMaterialFileData* data = nullptr;
    Array<int32_t>      transforms{4};

    // Finishes a pending read with force set, so that the bytes are in place, or refused, before
    // anyone looks at them. Embedded data has no entry, and neither has file data after a cache
    // reset; for both this does nothing.
    void EnsureRead() {
        if (data->entry && data->entry->pending) GrMaterialLoadFile(data->entry, 1);
    }

    // The masks come from the "GRMT" chunk and are copied by GrMaterialApplyFile, not by the read
    // started here. Levels from 4 up have no mask and give 0.
    uint32_t GetLevelMask(uint32_t level) override {
        EnsureRead();
        return level < 4 ? data->levelMasks[level] : 0;
    }
    uint32_t IsFileBased() override { return 1; }

    // Parses the stage list anew on each call, lays out pass p, then replaces the file's stage
    // numbers in the records by real texture slots, coordinate sets and transform indices. Returns
    // 0 for an unreadable list, for a layout result of zero or less, and for a record that names a
    // bad transform or texture.
    uint32_t GetPassStages(uint32_t p, uint32_t* caps, GrStageRecord* out, uint32_t* isLast) override {
        EnsureRead();
        GrMaterialStages st;
        if (!GrMaterialFileReadStages(data, &st)) return 0;
        const int32_t r = GrStageLayout(st.n, st.ops, st.flags, p, caps, out, isLast);
        if (r < 0) {
            LogMsgA(LOG_LEVEL_ERROR, "Material file stages cannot be laid out; the default pass is used.");
            return 0;
        }
        if (r == 0) return 0;
        GrStagePostProcess(caps[p], out);
        // The last record counted by caps[p] is left as it is: with caps[p] = 3, records 0 and 1
        // are resolved. Adding to i instead of subtracting from caps[p] keeps a count of 0 from
        // wrapping.
        for (uint32_t i = 0; i + 1 < caps[p]; ++i) {
            GrStageRecord& rec = out[i];
            if (rec.texture < 0) continue;
            // Up to here rec.texture holds a file stage number. It is saved in k because the same
            // field receives the texture slot further down.
            const uint32_t k = uint32_t(rec.texture);
            int32_t xf = st.transforms[k];
            // A value of -1 means no transform and passes through. With a creator's list of {5,
            // 2}, a file value of 1 becomes 2, while a file value of 2 is refused because the list
            // has two items.
            if (xf != -1) {
                // The index comes from the file: one beyond the creator's list is refused.
                if (xf < 0 || uint32_t(xf) >= transforms.count) {
                    LogMsgA(LOG_LEVEL_ERROR,
                            "Material file stage %u names transform %d of %u; the default pass is used.", k, xf,
                            transforms.count);
                    return 0;
                }
                xf = transforms.data[xf];
            }
            if (st.textures[k] < 0 || st.textures[k] > 15) {
                LogMsgA(LOG_LEVEL_ERROR, "Material file stage %u names texture %d; the default pass is used.", k,
                        st.textures[k]);
                return 0;
            }
            rec.texture = st.textures[k];
            rec.texCoord = st.texArray[k];
            rec.transform = xf;
        }
        return 1;
    }
};

// The cast itself checks nothing, so the assertion is what keeps other kinds of stage program out.
FileProgram* AsFile(GrStageProgram* p) {
    ASSERT_AT(p && p->IsFileBased(), kSrc, 112);
    return static_cast<FileProgram*>(p);
}

// Equal bytes give the same object, which lets GrStageProgramFile compare data by pointer. Neither
// the table nor this method adds a reference, so the caller must take one; the destructor removes
// the object from the table.
GrMaterialFileData* InternData(uint32_t size, const uint8_t* bytes) {
    const uint32_t h = HashBytes(bytes, size);
    // The table is initialised on the first insertion, so before that there are no buckets to
    // search.
    if (g_dataTable.buckets.count) {
        auto* found = HashFind<GrMaterialFileData>(&g_dataTable, h, [&](const GrMaterialFileData* d) {
            return d->bytes.count == size && memcmp(d->bytes.data, bytes, size) == 0;
        });
        if (found) return found;
    }
    auto* d = new GrMaterialFileData();
    if (size) memcpy(ArrayAppend(&d->bytes, size), bytes, size);
    // The table links objects through a member inside them and needs its byte offset, which is
    // measured here on the object about to be inserted.
    if (!g_dataTable.buckets.count)
        HashInit(&g_dataTable,
                 uint32_t(reinterpret_cast<uintptr_t>(&d->link) - reinterpret_cast<uintptr_t>(d)), 8);
    HashAdd(&g_dataTable, d, h);
    d->interned = true;
    return d;
}

const char16_t* PathOf(const GrMaterialFileData* d) { return d->entry ? d->entry->path.c_str() : nullptr; }

// A path can be an encoded file id instead of a readable name; a non-zero decode result selects
// the message that prints the id in hexadecimal.
void LogLoadFailure(const char16_t* path, const char* reason) {
    uint32_t stream = 0;
    const uint32_t id = FileIdDecodeName(path, &stream);
    if (id) LogMsg(LOG_LEVEL_ERROR, u"Failed to load material from '%#08x': %S", id, reason);
    else LogMsg(LOG_LEVEL_ERROR, u"Failed to load material from '%s': %S", path, reason);
}

}  // namespace

GrMaterialFileData::~GrMaterialFileData() {
    // Data that belongs to a path is not entered in the table, so the flag decides whether there
    // is anything to remove.
    if (interned) HashRemove(&g_dataTable, this);
}

// ---------------------------------------------------------------- chunks

const char* GrMaterialFileCheck(uint32_t size, const uint8_t* data) {
    // The length test must come first, since the signature and version reads need eight bytes.
    if (size < 8 || !data) return "No or insufficient data";
    if (Word(data) != GR_AMAT_MAGIC) return "Incorrect signature";
    if (Word(data + 4) != GR_AMAT_VERSION) return "Incorrect version";
    // An accepted chunk ends at or before size, so the unsigned size - at cannot wrap. With size
    // 40 and at 8, a chunk of 24 fits exactly and ends the walk, while 25 is refused. Fewer than
    // eight trailing bytes are ignored.
    for (uint32_t at = 8; size - at >= 8;) {
        const uint32_t chunk = Word(data + at + 4);
        if (chunk > size - at - 8) return "Damaged chunk";
        at += 8 + chunk;
    }
    return nullptr;
}

const uint8_t* GrMaterialFileFindChunk(uint32_t size, const uint8_t* data, uint32_t tag) {
    // Sixteen bytes are the least that can hold the file header and one chunk header. The result
    // points at the chunk's header, so callers find the size at +4 and the data at +8. If a tag
    // occurs twice, the first one wins.
    if (size <= 15 || !data) return nullptr;
    // A chunk is taken only when its whole data lies within the file.
    for (uint32_t at = 8; size - at >= 8;) {
        const uint32_t chunk = Word(data + at + 4);
        if (chunk > size - at - 8) return nullptr;
        if (Word(data + at) == tag) return data + at;
        at += 8 + chunk;
    }
    return nullptr;
}

// File ops 0 to 5 keep their number, 6 to 14 move up by one and 15 becomes 6. Negative values from
// a file arrive here as large unsigned numbers and so map to 0.
int32_t GrMaterialMapFileOp(uint32_t op) {
    static const int8_t map[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};
    return op < 16 ? map[op] : 0;  // unknown ops trace "GrMat: Unknown texture op %u" to nowhere
}

// Moves the file's bits to their places in the stage flags, then removes combinations that
// contradict each other. For example, 0x5 becomes 0x9: bit 0 stays and bit 2 moves to bit 3.
uint32_t GrMaterialMapFileStageFlags(uint32_t f) {
    uint32_t s = f & 0x3;
    if (f & 0x200000) s |= 0x4;
    s |= (f & 0x7FFC) << 1;
    if (f & 0x10000) s |= 0x20000;
    if (f & 0x20000) s |= 0x40000;
    if (f & 0x100000) s |= 0x200000;
    // The three low bits exclude each other. x & (x - 1) is non-zero when more than one bit is
    // set, and then all three are dropped.
    const uint32_t ops = s & 0x7;
    if (ops & (ops - 1)) s &= ~0x7u;
    if ((s & 0x28) == 0x28) s &= ~0x28u;
    if ((s & 0x50) == 0x50) s &= ~0x50u;
    // The low three bits and the 0x78 group need each other, so this runs after the conflicts are
    // cleared. File flags 0x15 first give 0x29; the 0x28 pair conflicts and leaves 0x1, which then
    // has no partner, so the result is 0.
    if (!(s & 0x7)) s &= ~0x78u;
    if (!(s & 0x78)) s &= ~0x7u;
    return s;
}

uint32_t GrMaterialSortFromCode(uint32_t code) {
    static const uint8_t map[12] = {1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9};
    return code < 12 ? map[code] : 2;  // unknown codes trace "GrMat: Unknown sort order %u" to nowhere
}

// The chunk data starts with the stage count and five offset words, 24 bytes in all, followed by
// the arrays they point to. On a return of 0, some arrays of out may already have been
// overwritten, so its contents must not be used.
uint32_t GrMaterialFileReadStages(const GrMaterialFileData* d, GrMaterialStages* out) {
    const uint8_t* c = GrMaterialFileFindChunk(d->bytes.count, d->bytes.data, GR_AMAT_GRSN);
    if (!c) return 0;
    const uint32_t size = Word(c + 4);
    const uint8_t* p = c + 8;
    if (size < 24) return 0;
    const uint32_t n = Word(p);
    // This cap bounds the copies into the arrays of out, and it also keeps 4 * n small.
    if (n == 0 || n > GR_MATERIAL_FILE_MAX_STAGES) return 0;
    int32_t* arrays[5] = {out->ops, out->texArray, out->transforms, reinterpret_cast<int32_t*>(out->flags),
                          out->textures};
    for (uint32_t a = 0; a < 5; ++a) {
        int32_t off;
        memcpy(&off, p + 4 + 4 * a, 4);
        // Each offset counts from its own word, not from the start of the chunk. With two stages,
        // a first offset of 20 gives start 24 and needs a chunk of at least 32 bytes. The 64-bit
        // sums keep negative or huge offsets from wrapping past the test.
        const int64_t start = int64_t(4 + 4 * a) + off;
        if (start < 0 || start + int64_t(4) * n > int64_t(size)) return 0;
        memcpy(arrays[a], p + start, 4 * n);
    }
    out->n = n;
    for (uint32_t k = 0; k < n; ++k) {
        out->ops[k] = GrMaterialMapFileOp(uint32_t(out->ops[k]));
        out->flags[k] = GrMaterialMapFileStageFlags(out->flags[k]);
        const int32_t t = out->texArray[k];
        // Values from -3 to -1 are kept as they are; anything lower is replaced by -2.
        if (t < -3) out->texArray[k] = -2;  // "GrMat: Invalid texArray %d"
    }
    return 1;
}

// ------------------------------------------------------------ file cache

GrMaterialFileEntry* GrMaterialFileFind(const char16_t* path) {
    auto it = Entries().find(path);
    return it == Entries().end() ? nullptr : it->second;
}

// Returns 0 only when a plain path cannot be opened. A result of 1 does not promise data: the file
// may still be on its way, may have been refused, or may be an encoded id that did not open.
uint32_t GrMaterialLoadFile(GrMaterialFileEntry* e, uint32_t force) {
    if (!e->pending) return 1;
    if (!e->file) {
        uint32_t error = 0;
        e->file = FileOpen(e->path.c_str(), FILE_FLAG_READ | FILE_FLAG_READ_ONLY, &error);  // shared with other readers
        if (!e->file) {
            LeavePending(e);
            uint32_t stream = 0;
            if (FileIdDecodeName(e->path.c_str(), &stream)) return 1;
            LogMsg(LOG_LEVEL_ERROR, u"Material '%s' file not found", e->path.c_str());
            return 0;
        }
        // Moves the entry to the end of the list: opening B in [A, B, C] gives [A, C, B].
        // LeavePending clears the flag, so it has to be set again.
        LeavePending(e);
        e->pending = true;
        Pending().push_back(e);
    }
    // Without force, a file that is not yet available stays open and pending, and a later poll or
    // EnsureRead picks it up.
    if (!force && !FileIsAvailable(e->file)) return 1;
    uint32_t size = 0;
    auto* bytes = static_cast<const uint8_t*>(FileReadAll(e->file, &size));
    // A failed read is passed on as size 0, so it is reported like a file that is too short.
    const char* bad = GrMaterialFileCheck(bytes ? size : 0, bytes);
    // Bytes are stored only after the check, so a refused file leaves the data object empty and
    // later chunk searches find nothing.
    if (bad) LogLoadFailure(e->path.c_str(), bad);
    else memcpy(ArrayAppend(&e->data->bytes, size), bytes, size);
    if (bytes) FileFreeData(e->file, const_cast<uint8_t*>(bytes));
    HandleClose(e->file);
    e->file = nullptr;
    LeavePending(e);
    return 1;
}

void GrMaterialPollFiles() {
    GrUpkeepNote("GrMaterialPollFiles");
    // Works on a copy, because GrMaterialLoadFile removes and reorders items of the list while
    // this loop runs.
    const std::vector<GrMaterialFileEntry*> now = Pending();
    for (GrMaterialFileEntry* e : now) GrMaterialLoadFile(e, 0);
}

void GrMaterialFileCacheReset() {
    for (auto& [path, e] : Entries()) {
        if (e->file) HandleClose(e->file);
        if (e->data) {
            // Programs may keep the data alive after the entry is gone. Clearing the back pointer
            // stops EnsureRead and PathOf from following a deleted entry.
            e->data->entry = nullptr;
            HandleObjectRelease(e->data);
        }
        delete e;
    }
    Entries().clear();
    Pending().clear();
}

// ------------------------------------------------------- file programs

GrStageProgram* GrStageProgramFile(GrMaterialFileData* data, uint32_t transformCount, const int32_t* transforms,
                                   uint32_t programFlags) {
    ASSERT_AT(data && (transformCount == 0 || transforms), kSrc, 307);
    auto* p = new FileProgram();
    HandleObjectAddRef(data);
    p->data = data;
    // transformCount is the highest index used plus one, not the length of the list: {3, 0, 1}
    // gives 4, and an empty list gives 0.
    int32_t top = -1;
    for (uint32_t i = 0; i < transformCount; ++i) {
        ArrayAdd(&p->transforms, transforms[i]);
        if (transforms[i] > top) top = transforms[i];
    }
    p->transformCount = uint32_t(top + 1);
    p->flags = programFlags & GR_PROGRAM_CREATOR_BITS;
    const uint32_t masked = p->flags;
    memcpy(ArrayAppend(&p->key, 4), &masked, 4);
    // The pointer can stand for the contents because equal embedded bytes and equal cached paths
    // share one data object. The program's own reference keeps that address from being reused
    // while the key exists.
    memcpy(ArrayAppend(&p->key, sizeof(void*)), &data, sizeof(void*));
    memcpy(ArrayAppend(&p->key, 4), &transformCount, 4);
    if (transformCount) memcpy(ArrayAppend(&p->key, 4 * transformCount), transforms, 4 * transformCount);
    return GrStageIntern(p);
}

namespace {

// A file material takes as many textures as its creator gives, which is
// what the file asks for (up to 255): texture sets have no limit of their own.
GrMaterialTextureSet* SetFromHandles(uint32_t n, const HGrTexture* textures) {
    ASSERT_AT(n == 0 || textures, kSrc, 330);
    std::vector<CIGrTextureRef*> objects(n);
    // Counts down with an unsigned index: the test is made before the decrement, so n = 0 skips
    // the loop. The last texture is resolved first.
    for (uint32_t i = n; i-- > 0;) {
        objects[i] = GrMaterialResolveTexture(textures[i]);
        ASSERT_AT(objects[i], kSrc, 335);
    }
    return GrMaterialTextureSetGet(n, objects.data());
}

Handle MakeHandle(GrMaterial* m) { return HandleCreate(m, "HGrMaterial", GR_KEY_MATERIAL); }

}  // namespace

HGrMaterial GrMaterialCreateFromData(uint32_t byteCount, const void* bytes, uint32_t textureCount,
                                     const HGrTexture* textures, uint32_t transformCount, const int32_t* transforms,
                                     uint32_t flags) {
    ASSERT_AT(byteCount == 0 || bytes, kSrc, 347);
    ASSERT_AT(transformCount == 0 || transforms, kSrc, 348);
    GrMaterialTextureSet* set = SetFromHandles(textureCount, textures);
    // In-memory files are outside data as much as disk files: a damaged one
    // is refused and its material is not drawable.
    const char* bad = GrMaterialFileCheck(byteCount, static_cast<const uint8_t*>(bytes));
    if (bad) LogMsgA(LOG_LEVEL_ERROR, "Failed to load embedded material: %s", bad);
    // Every refused blob is interned with size 0, so such materials share the empty data object
    // while it lives.
    GrMaterialFileData* data = InternData(bad ? 0 : byteCount, static_cast<const uint8_t*>(bytes));
    // InternData hands out no reference, so one is held here until the program has taken its own.
    HandleObjectAddRef(data);
    GrStageProgram* program = GrStageProgramFile(data, transformCount, transforms, GrMaterialMapFileFlags(flags));
    HandleObjectRelease(data);
    GrMaterial* m = GrMaterialInternFile(set, program, flags);
    Handle h = MakeHandle(m);
    // The bytes are already in memory, so the material can be applied at once instead of on first
    // use.
    GrMaterialEnsureLoaded(m);
    return h;
}

// Materials made from the same path share one entry and one data object, and only the first
// creation starts the load. The texture set, transforms and flags still belong to each call.
HGrMaterial GrMaterialCreateFromFile(const char16_t* path, uint32_t textureCount, const HGrTexture* textures,
                                     uint32_t transformCount, const int32_t* transforms, uint32_t flags) {
    ASSERT_AT(path, kSrc, 366);
    ASSERT_AT(transformCount == 0 || transforms, kSrc, 367);
    GrMaterialTextureSet* set = SetFromHandles(textureCount, textures);
    GrMaterialFileEntry* e = GrMaterialFileFind(path);
    const bool created = !e;
    if (created) {
        e = new GrMaterialFileEntry();
        e->path = path;
        e->data = new GrMaterialFileData();
        HandleObjectAddRef(e->data);
        e->pending = true;
        Entries()[e->path] = e;
        Pending().push_back(e);
    }
    GrMaterialFileData* data = e->data;
    GrStageProgram* program = GrStageProgramFile(data, transformCount, transforms, GrMaterialMapFileFlags(flags));
    GrMaterial* m = GrMaterialInternFile(set, program, flags);
    Handle h = MakeHandle(m);
    if (created) {
        if (GrMaterialLoadFile(e, 0)) {
            ASSERT_AT(!data->entry, kSrc, 386);
            // Set only after the load attempt, so that a path that was not found leaves no pointer
            // to the entry deleted below. From here on EnsureRead can force a read that is still
            // pending.
            data->entry = e;
        } else {
            // Not found: the entry goes, so that a later creation tries again;
            // the material keeps the data object, which stays empty.
            Entries().erase(e->path);
            // Gives up the entry's reference; the program made above holds another.
            // GrMaterialLoadFile has already taken the entry out of the pending list, so deleting
            // it leaves no pointer there.
            HandleObjectRelease(e->data);
            delete e;
        }
    }
    return h;
}

// ------------------------------------------------------------ applying

void GrMaterialApplyFile(GrMaterial* m) {
    FileProgram* p = AsFile(m->program);
    p->EnsureRead();
    GrMaterialFileData* d = p->data;
    const char16_t* path = PathOf(d);
    // Set before any of the refusals below, so a material that cannot be drawn still counts as
    // loaded.
    m->loaded = 1;
    const uint8_t* c = GrMaterialFileFindChunk(d->bytes.count, d->bytes.data, GR_AMAT_GRMT);
    // The fields read below end at byte 24: four single bytes, the type mask at 6 and four level
    // masks from 8 on.
    if (!c || Word(c + 4) < 24) {
        // No usable "GRMT": the material cannot be drawn.
        m->drawable = 0;
        return;
    }
    const uint8_t* g = c + 8;
    const uint32_t texArrayRange = g[0], expected = g[1], transformRange = g[2], sortCode = g[3];
    uint16_t types;
    memcpy(&types, g + 6, 2);
    if (texArrayRange > 8) {
        LogReportA(LOG_LEVEL_DEBUG, __FILE__, __LINE__, "Material texArrayRange %u invalid.", texArrayRange);
        m->drawable = 0;
        return;
    }
    if (transformRange > 8) {
        LogReportA(LOG_LEVEL_DEBUG, __FILE__, __LINE__, "Material texTransformRange %u invalid.", transformRange);
        m->drawable = 0;
        return;
    }
    // The masks go into the shared data object, so all programs built on the same file see them.
    memcpy(d->levelMasks, g + 8, 16);
    p->texCoordCount = texArrayRange;
    const uint32_t have = m->set->textures.count;
    if (expected != have) {
        LogReportA(LOG_LEVEL_DEBUG, __FILE__, __LINE__, "Material expected %u textures but got %u.", expected, have);
        // Too few textures make the material undrawable, while extra ones are merely logged:
        // expecting 2 and getting 3 goes on, expecting 3 and getting 2 stops.
        if (expected > have) {
            m->drawable = 0;
            return;
        }
    }
    // A mismatch of texture types is logged but does not stop the material from being drawn.
    if (types != m->set->cubeMask) {
        if (path)
            LogMsg(LOG_LEVEL_ERROR, u"Material '%s' texture types 0x%x don't match collage 0x%x!", path,
                   uint32_t(types), m->set->cubeMask);
        else
            LogMsgA(LOG_LEVEL_ERROR, "Embedded material texture types 0x%x don't match collage 0x%x!", uint32_t(types),
                    m->set->cubeMask);
    }
    const uint32_t given = p->transforms.count;
    if (transformRange != given) {
        LogReport(LOG_LEVEL_DEBUG, __FILE__, __LINE__, u"Material %s expected %u texture transform indices but got %u.",
                  path ? path : u"(embedded)", transformRange, given);
        // Same rule as for textures: a short list would leave file indices without a transform, a
        // longer one does no harm.
        if (given < transformRange) {
            m->drawable = 0;
            return;
        }
    }
    m->sortOrder = int32_t(GrMaterialSortFromCode(sortCode));
    // A stage list longer than the reader takes counts as missing: the
    // program hands out the default pass. Said once, here, rather than at
    // every pass the back ends ask for.
    const uint8_t* sn = GrMaterialFileFindChunk(d->bytes.count, d->bytes.data, GR_AMAT_GRSN);
    // An empty chunk has no count word, so its size is tested before the count is read.
    const uint32_t stages = sn && Word(sn + 4) >= 4 ? Word(sn + 8) : 0;
    if (stages > GR_MATERIAL_FILE_MAX_STAGES) {
        if (path)
            LogMsg(LOG_LEVEL_ERROR, u"Material '%s' lists %u stages, more than the %u read; the default pass is used.",
                   path, stages, GR_MATERIAL_FILE_MAX_STAGES);
        else
            LogMsgA(LOG_LEVEL_ERROR,
                    "Embedded material lists %u stages, more than the %u read; the default pass is used.", stages,
                    GR_MATERIAL_FILE_MAX_STAGES);
    }
}

// Returns the chunk's header, or null if it is absent. The pointers handed out lead into the
// program and its data, so they must not be used after either is released.
const void* DdiStageProgramGetFileChunk(uint32_t program, uint32_t tag, uint32_t* programFlags,
                                        uint32_t* transformCount, const int32_t** transforms) {
    auto* sp = GrIdGet<GrStageProgram>(GR_ID_STAGE_PROGRAM, program);
    FileProgram* p = AsFile(sp);
    p->EnsureRead();
    *programFlags = p->flags;
    *transformCount = p->transforms.count;
    *transforms = p->transforms.data;
    return GrMaterialFileFindChunk(p->data->bytes.count, p->data->bytes.data, tag);
}

// Does not force the read, so the bytes may still be empty while the file is pending.
const GrMaterialFileData* GrStageProgramFileData(const GrStageProgram* p) {
    ASSERT_AT(p && p->variant == GrStageProgram::FILE, kSrc, 500);
    return static_cast<const FileProgram*>(p)->data;
}
