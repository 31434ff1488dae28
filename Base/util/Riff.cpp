// Chunked files. Chunks live in a hash table keyed by identifier whose element
// list keeps first-creation order, which is also the order they are written in.
#include "Base/util/Riff.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"

#include <cstring>
#include <new>

namespace {

const char kSource[] = "Riff";
const uint8_t kMagic[4] = {'f', 'f', 'c', 'v'};
// Four magic bytes and one type byte.
constexpr uint32_t kHeaderSize = 5;
// Identifier and data size, four bytes each, ahead of the data.
constexpr uint32_t kChunkHeader = 8;

// One chunk. Its data points into the file's bytes after RiffOpen and into its own buffer once it
// has been written. Size 0 means that there is nothing to read or save.
struct RiffChunk {
    uint32_t       id;
    uint32_t       flags;    // bit 0: open for writing
    uint32_t       readers;
    const uint8_t* data;
    uint32_t       size;
    Array<uint8_t> buffer{256};
    HashLink       link;

    // The link's place in the record (the write buffer makes the record
    // non-standard-layout, so offsetof does not apply).
    static uint32_t LinkOffset() {
        // Only addresses within the aligned static bytes are taken, so no chunk has to be
        // constructed to measure the offset.
        alignas(RiffChunk) static const char probe[sizeof(RiffChunk)] = {};
        const auto* c = reinterpret_cast<const RiffChunk*>(probe);
        return uint32_t(reinterpret_cast<const char*>(&c->link) - probe);
    }
};

class RiffFile final : public HandleObject {
public:
    RiffFile(uint32_t type, uint32_t mode) : type(type), mode(mode) {
        HashInit(&chunks, RiffChunk::LinkOffset(), 8);
    }
    ~RiffFile() override {
        // Takes the first element anew each time, because the link to the next one lies inside the
        // chunk being freed. The destructor is called by hand since Add builds chunks in MemAlloc
        // memory.
        while (void* e = HashFirst(&chunks)) {
            auto* c = static_cast<RiffChunk*>(e);
            HashRemove(&chunks, c);
            c->~RiffChunk();
            MemFree(c);
        }
        // Borrowed bytes stay with the caller and must outlive the file object, as chunks point
        // straight into them.
        if (!(mode & RIFF_MODE_BORROWED)) MemFree(const_cast<uint8_t*>(data));
    }

    RiffChunk* Find(uint32_t id) {
        return HashFind<RiffChunk>(&chunks, HashU32(id), [id](RiffChunk* c) { return c->id == id; });
    }
    RiffChunk* Add(uint32_t id) {
        auto* c = new (MemAlloc(sizeof(RiffChunk), 0, kSource, __LINE__)) RiffChunk{};
        c->id = id;
        HashAdd(&chunks, c, HashU32(id));
        return c;
    }

    uint32_t       type;
    uint32_t       mode;
    // The size RiffWrite will produce: the header plus 8 + size for each chunk with data. A
    // chunk's share is taken out while it is being rewritten.
    uint32_t       total = kHeaderSize;
    const uint8_t* data = nullptr;
    Hash           chunks;
};

RiffFile* Resolve(Handle h) {
    auto* f = HandleGetAs<RiffFile>(h, 0);
    ASSERT(f);
    return f;
}

// Copies the bytes because chunks follow a 5-byte header and sizes of any length, so the numbers
// are often unaligned.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

uint32_t RiffGetType(uint32_t size, const void* bytes) {
    ASSERT(bytes);
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The size test comes first so that a short input is not read past its end. The result 0
    // stands for anything that is not a valid file.
    if (size < kHeaderSize || std::memcmp(p, kMagic, 4) != 0 || p[4] >= 9) return 0;
    return p[4];
}

Handle RiffCreate(uint32_t type) {
    ASSERT(type >= 1 && type <= 8);
    return HandleCreate(new RiffFile(type, RIFF_MODE_WRITE), "HRiff", 0);
}

Handle RiffOpen(uint32_t flags, uint32_t size, const void* bytes) {
    ASSERT(size != 0 && bytes);
    auto* f = new RiffFile(0, flags);
    if (flags & RIFF_MODE_BORROWED) {
        f->data = static_cast<const uint8_t*>(bytes);
    } else {
        auto* copy = static_cast<uint8_t*>(MemAlloc(size, 0, kSource, __LINE__));
        std::memcpy(copy, bytes, size);
        f->data = copy;
    }
    // Callers check with RiffGetType first; a bad header is their mistake.
    ASSERT(size >= kHeaderSize && std::memcmp(f->data, kMagic, 4) == 0 && f->data[4] <= 8);
    f->type = f->data[4];

    uint32_t at = kHeaderSize;
    // The subtraction cannot wrap, since at never passes size. A 20-byte file has 15 bytes left
    // after the header, so its first chunk may hold up to 7. A tail shorter than a chunk header is
    // ignored.
    while (size - at >= kChunkHeader) {
        const uint32_t id = Load32(f->data + at);
        const uint32_t chunkSize = Load32(f->data + at + 4);
        if (chunkSize > size - at - kChunkHeader) {
            // Sizes are compared against what remains, so no size can wrap past the buffer.
            LogMsgA(LOG_LEVEL_ERROR, "Riff: Chunk %u of %u bytes runs past the end; the rest of the file is ignored", id, chunkSize);
            break;
        }
        const uint8_t* chunkData = f->data + at + kChunkHeader;
        at += kChunkHeader + chunkSize;
        // The position has already moved on, so skipping is enough. An empty repeat does not
        // replace an earlier chunk with the same identifier.
        if (!chunkSize) {
            LogMsgA(LOG_LEVEL_NOTICE, "Riff: Discarding zero byte chunk %u", id);
            continue;
        }
        // A repeated identifier keeps its first place in the list and only its data is replaced.
        RiffChunk* c = f->Find(id);
        if (!c) c = f->Add(id);
        else if (c->size) f->total -= kChunkHeader + c->size;  // the last occurrence wins
        c->data = chunkData;
        c->size = chunkSize;
        f->total += kChunkHeader + chunkSize;
    }
    return HandleCreate(f, "HRiff", 0);
}

// Each non-null result counts as a reader and needs one RiffReleaseChunk; until then
// RiffBeginChunk refuses to rewrite the chunk. A missing or empty chunk gives null and needs no
// release.
const void* RiffGetChunk(Handle riff, uint32_t id, uint32_t* size) {
    RiffFile* f = Resolve(riff);
    ASSERT(size);
    *size = 0;
    RiffChunk* c = f->Find(id);
    if (!c) return nullptr;
    ASSERT(!(c->flags & 1));
    if (!c->size) return nullptr;
    ++c->readers;
    *size = c->size;
    return c->data;
}

void RiffReleaseChunk(Handle riff, uint32_t id) {
    RiffChunk* c = Resolve(riff)->Find(id);
    ASSERT(c && c->readers > 0 && !(c->flags & 1));
    --c->readers;
}

// Opens a chunk and returns its emptied buffer to fill; RiffEndChunk must follow before the chunk
// is read or the file written. Add-only files accept new identifiers only.
Array<uint8_t>* RiffBeginChunk(Handle riff, uint32_t id) {
    RiffFile* f = Resolve(riff);
    ASSERT(f->mode & (RIFF_MODE_WRITE | RIFF_MODE_ADD_ONLY));
    RiffChunk* c = f->Find(id);
    if (c) {
        ASSERT(!(f->mode & RIFF_MODE_ADD_ONLY));
        ASSERT(!(c->flags & 1) && c->readers == 0);
        if (c->size) {
            ASSERT(kChunkHeader + c->size < f->total);
            // RiffEndChunk adds the new size later. A lone 10-byte chunk makes total 23; this
            // brings it to 5, and ending with 4 bytes gives 17.
            f->total -= kChunkHeader + c->size;
        }
    } else {
        c = f->Add(id);
    }
    c->flags |= 1;
    ArrayTruncate(&c->buffer, 0);
    return &c->buffer;
}

void RiffEndChunk(Handle riff, uint32_t id) {
    RiffFile* f = Resolve(riff);
    RiffChunk* c = f->Find(id);
    ASSERT(c && (c->flags & 1));
    ASSERT(f->mode & (RIFF_MODE_WRITE | RIFF_MODE_ADD_ONLY));
    c->flags &= ~1u;
    // The address is taken only now because the buffer may move while it grows. The caller must
    // not add to it after this.
    c->data = c->buffer.data;
    c->size = c->buffer.count;
    if (c->size) f->total += kChunkHeader + c->size;
}

void RiffWrite(Handle riff, Array<uint8_t>* out) {
    RiffFile* f = Resolve(riff);
    ASSERT(out);
    const uint32_t start = out->count;
    // Appends after whatever out already holds. All the space is obtained in one step, so the
    // pointers below stay valid through the loop.
    uint8_t* p = ArrayAppend(out, f->total);
    std::memcpy(p, kMagic, 4);
    p[4] = uint8_t(f->type);
    uint8_t* w = p + kHeaderSize;
    uint8_t* const end = out->data + out->count;
    for (void* e = HashFirst(&f->chunks); e; e = HashNext(&f->chunks, e)) {
        const auto* c = static_cast<const RiffChunk*>(e);
        if (!c->size) continue;
        ASSERT(uint32_t(end - w) >= kChunkHeader + c->size);
        // Identifier and size go out in the machine's own byte order, the way Load32 reads them.
        std::memcpy(w, &c->id, 4);
        std::memcpy(w + 4, &c->size, 4);
        std::memcpy(w + kChunkHeader, c->data, c->size);
        w += kChunkHeader + c->size;
    }
    // Holds only if total was kept in step with the chunks by each open, begin and end.
    ASSERT(w == end && out->count - start == f->total);
}
