// The file layer; see ExeFile.h.
#include "Base/Exe/ExeFile.h"

#include "Base/Exe/ExeFileInternal.h"
#include "Base/Exe/ExeIo.h"
#include "Base/compress/CmpIo.h"
#include "Base/compress/CmpSplit.h"
#include "Base/rtl/Crc.h"
#include "Base/Os/OsLock.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One lock guards the whole file layer: the table of open objects, every
// OpenFile, DiskFile, ArchiveFile, ArchiveStream and FileBuffer field, the
// archive containers, and the globals below. The completion of a disk task
// runs on the I/O thread and takes it too (DiskDoneProcImpl).
OsLock s_lock = OS_LOCK_STATIC_INIT;
uint32_t s_pendingBytes;
// The most a compressed stream can expand to: a block yields at most 65,536
// symbols of at most 261 bytes and, when it holds matches, spends more than
// 16 bytes on its code tables (a block of literals alone yields far less);
// one block more may be read from the zero bits past the end of the stream.
constexpr uint64_t kBlockOutputMax = 65536ull * 261;
constexpr uint64_t MaxExpandedSize(uint32_t stored) { return (uint64_t(stored) / 16 + 1) * kBlockOutputMax; }
constexpr uint64_t kMaxLoad = 0xFFFFFF00u;  // whole-file loads: one buffer with its header
uint32_t s_pendingLimit;

enum : uint32_t { BUFFER_IDLE = 0, BUFFER_READING = 1, BUFFER_WRITING = 2 };
// FileBuffer::error: the data failed their CRC check, first unreported, then
// reported (the corrupt stream is logged once per buffer).
enum : uint32_t { BUFFER_ERROR_NONE = 0, BUFFER_ERROR_CRC = 1, BUFFER_ERROR_REPORTED = 2 };
enum : uint32_t { KIND_DISK = 0, KIND_ARCHIVE = 1 };

struct OpenFile;

// Reference-counted buffer; one allocation holds the fields and the data.
struct FileBuffer {
    uint32_t     refcount;
    uint32_t     error;          // BUFFER_ERROR_...
    uint32_t     expectedCrc;    // checked when a read completes; 0 = none
    uint32_t     trailerLength;
    ExeDiskFile* file;           // transfer in progress, for waiting
    uint32_t     serial;
    uint32_t     readerHolds;
    OpenFile*    owner;          // kept alive while a transfer runs
    uint32_t     length;
    uint32_t     state;
    uint32_t     transferSize;
    uint32_t     pad;
    alignas(16) uint8_t data[];  // length bytes, then a 16-bit zero
};

FileBuffer* BufferFromData(const void* data) {
    return reinterpret_cast<FileBuffer*>(static_cast<uint8_t*>(const_cast<void*>(data)) - offsetof(FileBuffer, data));
}

FileBuffer* NewBuffer(uint32_t length) {
    ASSERT(length <= 0xFFFFFFFFu - sizeof(FileBuffer) - 2);
    auto* b = static_cast<FileBuffer*>(MemAlloc(uint32_t(sizeof(FileBuffer) + length + 2), 0, "ExeFile", __LINE__));
    std::memset(b, 0, sizeof(FileBuffer));
    b->refcount = 1;
    b->length = length;
    b->data[length] = 0;
    b->data[length + 1] = 0;
    return b;
}

void BufferAddRef(FileBuffer* b) { ++b->refcount; }
void BufferRelease(FileBuffer* b) {
    if (b && --b->refcount == 0) {
        ASSERT(b->state == BUFFER_IDLE && b->readerHolds == 0);
        MemFree(b);
    }
}

void DiskDoneProcImpl(ExeDiskFile* file, uint32_t operation, DiskDone* done, uintptr_t* userWord);

struct OpenFile {
    char16_t*    name = nullptr;
    std::u16string key;
    ExeDiskFile* disk = nullptr;
    uint32_t     writeError = 0;
    uint32_t     pending = 0;
    uint32_t     kind;
    uint64_t     lastWriteTime = 0;
    uint64_t     sizeAtOpen = 0;
    uint32_t     refcount = 1;

    explicit OpenFile(uint32_t k) : kind(k) {}
    virtual ~OpenFile();
    virtual void OnDiskDone(uint32_t operation, DiskDone* done) = 0;
};

std::unordered_map<std::u16string, OpenFile*>& Table() {
    static auto* table = new std::unordered_map<std::u16string, OpenFile*>(8);
    return *table;
}

void AddRef(OpenFile* f) { ++f->refcount; }
void Release(OpenFile* f) {
    ASSERT(f->refcount > 0);
    if (--f->refcount == 0) delete f;
}
void PendingAdd(OpenFile* f) {
    if (f->pending++ == 0) AddRef(f);
}
void PendingDone(OpenFile* f) {
    ASSERT(f->pending > 0);
    if (--f->pending == 0) Release(f);
}

std::condition_variable_any& Completed();

OpenFile::~OpenFile() {
    auto it = Table().find(key);
    if (it != Table().end() && it->second == this) {
        Table().erase(it);
        Completed().notify_all();  // for ExeFileWaitClosed
    }
    MemFree(name);
}

// ---- buffer transfers --------------------------------------------------------

// Starts a queued transfer of a buffer: the buffer and its owner stay alive
// until it completes.
void StartTransfer(FileBuffer* b, OpenFile* owner, uint32_t state, uint64_t offset, uint32_t size,
                   OpenFile* context, uint32_t flags = 0) {
    BufferAddRef(b);
    AddRef(owner);
    b->owner = owner;
    b->file = owner->disk;
    b->transferSize = size;
    s_pendingBytes += size;
    b->state = state;
    if (state == BUFFER_READING)
        b->serial = ExeDiskRead(owner->disk, b->data, uint32_t(offset), uint32_t(offset >> 32), size, DISK_IO_NOTIFY, 0);
    else
        b->serial = ExeDiskWrite(owner->disk, b->data, uint32_t(offset), uint32_t(offset >> 32), size,
                                 DISK_IO_NOTIFY | flags, reinterpret_cast<uintptr_t>(context));
}

void StartRead(FileBuffer* b, OpenFile* owner, uint64_t offset, uint32_t size) {
    ASSERT(b->state == BUFFER_IDLE && size == b->length);
    StartTransfer(b, owner, BUFFER_READING, offset, size, nullptr);
}

void StartWrite(FileBuffer* b, OpenFile* owner, uint64_t offset, uint32_t size, OpenFile* context,
                uint32_t flags = 0) {
    ASSERT(b->state == BUFFER_IDLE && size <= b->length && b->expectedCrc == 0 && size > 0);
    StartTransfer(b, owner, BUFFER_WRITING, offset, size, context, flags);
}

void CompleteTransfer(FileBuffer* b, uint32_t operation) {
    if (operation == DISK_OP_READ) ASSERT(b->state == BUFFER_READING);
    else ASSERT(operation == DISK_OP_WRITE && b->state == BUFFER_WRITING);
    b->state = BUFFER_IDLE;
    s_pendingBytes -= b->transferSize;
    if (operation == DISK_OP_READ && b->expectedCrc) {
        if (CrcCompute(0, b->data, b->length) != b->expectedCrc) {
            b->error = BUFFER_ERROR_CRC;
            b->length = 0;
            b->trailerLength = 0;
            b->data[0] = b->data[1] = 0;
        }
        b->expectedCrc = 0;
    }
    OpenFile* owner = b->owner;
    b->owner = nullptr;
    Release(owner);
    BufferRelease(b);
}

void WaitIdle(FileBuffer* b) {
    while (b->state == BUFFER_READING) {
        ExeDiskFile* file = b->file;
        uint32_t serial = b->serial;
        OsLockLeave(&s_lock);
        ExeTaskWait(file, serial, EXE_INFINITE);
        OsLockEnter(&s_lock);
    }
}

// Takes a reader hold and waits for a read in progress.
void* GetData(FileBuffer* b) {
    if (b->readerHolds++ == 0) BufferAddRef(b);
    WaitIdle(b);
    return b->data;
}

void DropHold(FileBuffer* b) {
    ASSERT(b->readerHolds > 0);
    if (--b->readerHolds == 0) BufferRelease(b);
}

// Signalled (with s_lock held) whenever a disk task of the file layer
// completes, when the pending limit changes and when a file leaves the
// open-file table: what a waiter waits for (the pending bytes to fall, a
// commit to end, a file to close) changes only then.
std::condition_variable_any& Completed() {
    static auto* completed = new std::condition_variable_any;
    return *completed;
}

// Lets a condition wait release and take s_lock. The caller holds it once.
struct LockRef {
    void lock() { OsLockEnter(&s_lock); }
    void unlock() { OsLockLeave(&s_lock); }
};

void WaitPendingLimit() {
    LockRef held;
    while (s_pendingLimit && s_pendingBytes >= s_pendingLimit) Completed().wait(held);
}

void RealCompress(void* output, uint32_t* outSize, const void* input, uint32_t size) {
    CmpCompress(output, outSize, input, size, nullptr, 0, 0);
}
// Read without the file-layer lock: stream writes compress outside it.
std::atomic<ExeFileCompressProc> s_compress{RealCompress};

bool ExpandsBack(const uint8_t* packed, uint32_t packedSize, const void* original, uint32_t size) {
    std::vector<uint8_t> back(size);
    return CmpDecompress(back.data(), size, packed, packedSize, nullptr, 0) == 1 &&
           std::memcmp(back.data(), original, size) == 0;
}

struct Lock {
    Lock() { OsLockEnter(&s_lock); }
    ~Lock() { OsLockLeave(&s_lock); }
};

// The key of the open-file table: the path with its letters folded to upper
// case and both separators as '/'. Opens come with the full form of their
// path; the queries below take any spelling of it and go through TableKey.
std::u16string FoldName(const char16_t* path) {
    std::u16string k(path);
    for (auto& c : k) {
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        else if (c == u'\\') c = u'/';
    }
    return k;
}

// The full form of any spelling of a path: a\b, a/./b and a/x/../b name one
// file, and a query asked in one of them must find the object opened under
// another. A path that has no full form is used as it stands.
const char16_t* FullForm(const char16_t* path, char16_t (&full)[OS_PATH_MAX]) {
    return OsPathFull(full, path, OS_PATH_MAX) ? full : path;
}
std::u16string TableKey(const char16_t* path) {
    char16_t full[OS_PATH_MAX];
    return FoldName(FullForm(path, full));
}

ExeFileWaitHook s_waitHook;

// ---- disk files --------------------------------------------------------------

struct DiskRequestItem {
    uint64_t    offset;
    uint32_t    size;
    uint32_t    flushFirst;
    FileBuffer* buffer;  // null = set the end of file at offset
};

}  // namespace

struct DiskFile : OpenFile {
    FileBuffer* content = nullptr;
    uint32_t    flushesInFlight = 0;
    uint32_t    writesInFlight = 0;
    std::deque<DiskRequestItem> queue;
    uint64_t    size = 0;
    uint64_t    contentLength = 0;
    // Opens not closed yet. The object outlives the last close while its
    // transfers finish; it is then busy but no longer in anyone's hands.
    uint32_t    opens = 0;

    DiskFile() : OpenFile(KIND_DISK) {}
    ~DiskFile() override {
        BufferRelease(content);
        if (disk) {
            uint64_t at = size > contentLength ? contentLength : ~uint64_t(0);
            ExeDiskRelease(disk, uint32_t(at), uint32_t(at >> 32));
        }
    }
    void OnDiskDone(uint32_t operation, DiskDone* done) override;
    bool Busy() const { return flushesInFlight || writesInFlight || !queue.empty(); }
    void StartRequest(const DiskRequestItem& r) {
        PendingAdd(this);
        if (!r.buffer) {
            ++flushesInFlight;
            size = r.offset;
            ExeDiskFlush(disk, 1, uint32_t(r.offset), uint32_t(r.offset >> 32), reinterpret_cast<uintptr_t>(this));
        } else {
            ++writesInFlight;
            if (r.offset + r.size > size) size = r.offset + r.size;
            StartWrite(r.buffer, this, r.offset, r.size, this);
        }
    }
    void QueueFlush() {
        PendingAdd(this);
        ++flushesInFlight;
        ExeDiskFlush(disk, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(this));
    }
    void Request(FileBuffer* buffer, bool flushFirst, uint64_t offset, uint32_t length) {
        DiskRequestItem r{offset, length, flushFirst, buffer};
        if (!Busy() && !flushFirst) {
            StartRequest(r);
            return;
        }
        if (queue.empty()) AddRef(this);
        if (buffer) BufferAddRef(buffer);
        queue.push_back(r);
        if (flushFirst && !flushesInFlight && !writesInFlight) QueueFlush();
    }
};

void DiskFile::OnDiskDone(uint32_t operation, DiskDone*) {
    if (operation == DISK_OP_FLUSH) {
        ASSERT(flushesInFlight > 0);
        --flushesInFlight;
    } else if (operation == DISK_OP_WRITE) {
        ASSERT(writesInFlight > 0);
        --writesInFlight;
    }
    if (!queue.empty()) {
        if (operation == DISK_OP_WRITE && queue.front().flushFirst) {
            QueueFlush();
        } else if (operation == DISK_OP_FLUSH && flushesInFlight) {
        } else {
            DiskRequestItem r = queue.front();
            queue.pop_front();
            StartRequest(r);
            BufferRelease(r.buffer);
            if (queue.empty()) Release(this);
        }
    }
    PendingDone(this);
}

// ---- archives ------------------------------------------------------------------

namespace {

struct ArchiveStream {
    uint32_t     refcount = 1;
    uint32_t     entryIndex = 0;
    ArchiveFile* archive;
    uint32_t     fileId;
    uint8_t      key;
    FileBuffer*  buffer = nullptr;
};

uint64_t StreamKey(uint32_t fileId, uint8_t key) { return (uint64_t(fileId) << 8) | key; }

}  // namespace

struct ArchiveFile : OpenFile {
    ArchiveStream*    current = nullptr;
    ArchiveContainer* container = nullptr;
    bool              writable = false;
    bool              changed = false;
    uint32_t          openedHow = ARCHIVE_OPENED;
    std::unordered_map<uint64_t, ArchiveStream*> streams;

    ArchiveFile() : OpenFile(KIND_ARCHIVE) {}
    ~ArchiveFile() override;
    void OnDiskDone(uint32_t operation, DiskDone* done) override {
        if (container) {
            if (operation == DISK_OP_FLUSH) ExeArchiveIoDone(container, ARCHIVE_IO_FLUSH, done->flush.result);
            else if (operation == DISK_OP_MARK) ExeArchiveIoDone(container, ARCHIVE_IO_MARKER, 0);
        }
        PendingDone(this);
    }
};

ArchiveFile::~ArchiveFile() {
    if (!streams.empty()) {
        std::string text = "Open files\n";
        for (auto& [k, s] : streams) {
            char line[64];
            std::snprintf(line, sizeof(line), "File 0x%x:0x%x\n", s->fileId, s->key);
            text += line;
        }
        FATAL("%s", text.c_str());
    }
    // After a failed commit the end of used space in memory may not match
    // the table on disk: the file then keeps its length.
    bool failed = container && ExeArchiveGetError(container);
    uint64_t end = container ? ExeArchiveClose(container) : ~uint64_t(0);
    container = nullptr;
    if (disk) {
        uint64_t at = changed && !failed ? end : ~uint64_t(0);
        ExeDiskRelease(disk, uint32_t(at), uint32_t(at >> 32));
    }
}

namespace {

void IoReadNow(void* user, void* buffer, uint64_t offset, uint32_t size) {
    if (!size) return;
    ExeDiskRead(static_cast<ArchiveFile*>(user)->disk, buffer, uint32_t(offset), uint32_t(offset >> 32), size,
                DISK_IO_SYNC, 0);
}

void IoReadStream(void* user, void* data, uint64_t offset, uint32_t size) {
    auto* a = static_cast<ArchiveFile*>(user);
    FileBuffer* b = BufferFromData(data);
    ASSERT(a->current && a->current->buffer == b);
    StartRead(b, a, offset, size);
}

void IoWriteQueued(void* user, const void* data, uint64_t offset, uint32_t size) {
    auto* a = static_cast<ArchiveFile*>(user);
    if (!size) return;
    const uint32_t flags = ExeArchiveWriteMayPassFlush(offset) ? uint32_t(DISK_IO_PASS_FLUSH) : 0u;
    if (a->current && a->current->buffer && data == a->current->buffer->data) {
        StartWrite(a->current->buffer, a, offset, size, nullptr, flags);
        return;
    }
    FileBuffer* b = NewBuffer(size);
    std::memcpy(b->data, data, size);
    StartWrite(b, a, offset, size, nullptr, flags);
    BufferRelease(b);
}

uint32_t IoWriteNow(void* user, const void* data, uint64_t offset, uint32_t size) {
    ExeDiskWrite(static_cast<ArchiveFile*>(user)->disk, data, uint32_t(offset), uint32_t(offset >> 32), size,
                 DISK_IO_SYNC, 0);
    return 0;
}

void IoFlush(void* user) {
    auto* a = static_cast<ArchiveFile*>(user);
    PendingAdd(a);
    ExeDiskFlush(a->disk, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(a));
}

void IoMarker(void* user) {
    auto* a = static_cast<ArchiveFile*>(user);
    PendingAdd(a);
    ExeDiskMark(a->disk, 1, reinterpret_cast<uintptr_t>(a));
}

uint32_t IoTruncateNow(void* user, uint64_t size) {
    auto* a = static_cast<ArchiveFile*>(user);
    uint32_t serial = ExeDiskFlush(a->disk, 0, uint32_t(size), uint32_t(size >> 32), 0);
    ExeTaskWait(a->disk, serial, EXE_INFINITE);
    return 0;
}

// The copy a damaged archive leaves before it is rebuilt: "<archive>.bad",
// replacing an older copy of that name. The name is removed before it is
// made again and opened as a plain file only, so a link planted there is
// never written through.
void AsideFlushDone(ExeDiskFile*, uint32_t operation, DiskDone* done, uintptr_t*) {
    if (operation == DISK_OP_FLUSH) *reinterpret_cast<uint32_t*>(done->context) = done->flush.result;
}

bool IoKeepAside(void* user, char* name, uint32_t nameSize) {
    auto* a = static_cast<ArchiveFile*>(user);
    std::u16string aside = std::u16string(a->name) + u".bad";
    StrToUtf8(name, nameSize, aside.c_str());
    ExeDiskDelete(aside.c_str());
    uint32_t error = 0;
    ExeDiskFile* copy = ExeDiskOpen(aside.c_str(), AsideFlushDone, &error, DISK_OPEN_WRITE | DISK_OPEN_PLAIN_ONLY,
                                    0, nullptr, nullptr);
    if (!copy || error) {
        if (copy) ExeDiskRelease(copy, 0xFFFFFFFFu, 0xFFFFFFFFu);
        LogMsgA(LOG_LEVEL_ERROR, "A copy of the damaged archive could not be made as '%s' (error %u)", name, error);
        return false;
    }
    constexpr uint32_t kChunk = 1u << 20;
    std::vector<uint8_t> buffer(kChunk);
    for (uint64_t at = 0; at < a->sizeAtOpen; at += kChunk) {
        const uint32_t n = uint32_t(a->sizeAtOpen - at < kChunk ? a->sizeAtOpen - at : kChunk);
        IoReadNow(a, buffer.data(), at, n);
        ExeDiskWrite(copy, buffer.data(), uint32_t(at), uint32_t(at >> 32), n, DISK_IO_SYNC, 0);
    }
    uint32_t flushResult = 0;
    const uint32_t serial = ExeDiskFlush(copy, 1, uint32_t(a->sizeAtOpen), uint32_t(a->sizeAtOpen >> 32),
                                         reinterpret_cast<uintptr_t>(&flushResult));
    ExeTaskWait(copy, serial, EXE_INFINITE);
    ExeDiskRelease(copy, 0xFFFFFFFFu, 0xFFFFFFFFu);
    if (flushResult) {
        LogMsgA(LOG_LEVEL_ERROR, "The copy of the damaged archive '%s' could not be written (error %u)", name, flushResult);
        return false;
    }
    return true;
}

void DiskDoneProcImpl(ExeDiskFile*, uint32_t operation, DiskDone* done, uintptr_t*) {
    Lock hold;
    FileBuffer* b = nullptr;
    if (operation == DISK_OP_READ || operation == DISK_OP_WRITE) b = BufferFromData(done->rw.buffer);
    if (done->context) reinterpret_cast<OpenFile*>(done->context)->OnDiskDone(operation, done);
    if (b) CompleteTransfer(b, operation);
    Completed().notify_all();
}

// Finds or opens the object for path (kind 0 or 1).
OpenFile* OpenLookup(const char16_t* path, uint32_t flags, uint32_t kind, uint32_t* error) {
    ASSERT(path && path[0] && error);
    *error = 0;
    std::u16string key = FoldName(path);
    auto it = Table().find(key);
    if (it != Table().end()) {
        OpenFile* f = it->second;
        if (f->kind != kind) {
            *error = FILE_ERROR_SHARING;
            return nullptr;
        }
        if ((flags & FILE_OPEN_WRITE) && f->writeError) {
            *error = f->writeError;
            return nullptr;
        }
        AddRef(f);
        return f;
    }
    uint32_t platformFlags = (flags & FILE_OPEN_READ_ONLY) | ((flags >> 1) & 1);
    // An archive may be truncated and rebuilt: it must be a file of its own.
    if (kind == KIND_ARCHIVE) platformFlags |= DISK_OPEN_PLAIN_ONLY;
    uint32_t openError = 0;
    uint64_t size = 0, time = 0;
    ExeDiskFile* disk = ExeDiskOpen(path, DiskDoneProcImpl, &openError, platformFlags, 0, &size, &time);
    if (!disk) {
        ASSERT(openError != 0);
        *error = openError;
        return nullptr;
    }
    OpenFile* f;
    if (kind == KIND_DISK) {
        auto* d = new DiskFile;
        d->size = d->contentLength = size;
        f = d;
    } else {
        f = new ArchiveFile;
    }
    uint32_t n = uint32_t(key.size());
    f->name = static_cast<char16_t*>(MemAlloc((n + 1) * 2, 0, "ExeFile", __LINE__));
    std::memcpy(f->name, path, (n + 1) * 2);
    f->key = key;
    f->disk = disk;
    f->writeError = openError;
    f->lastWriteTime = time;
    f->sizeAtOpen = size;
    Table()[key] = f;
    return f;
}

ArchiveStream* FindStream(ArchiveFile* a, uint32_t fileId, uint8_t key) {
    auto it = a->streams.find(StreamKey(fileId, key));
    return it == a->streams.end() ? nullptr : it->second;
}

void StreamRelease(ArchiveStream* s) {
    if (--s->refcount) return;
    ArchiveFile* a = s->archive;
    a->streams.erase(StreamKey(s->fileId, s->key));
    BufferRelease(s->buffer);
    delete s;
    Release(a);
}

void MarkCorrupt(ArchiveFile* a, ArchiveStream* s, FileBuffer* b) {
    LogMsgA(LOG_LEVEL_ERROR, "File 0x%x stream 0x%x is corrupt", s->fileId, s->key);
    b->error = BUFFER_ERROR_REPORTED;
    b->length = 0;
    b->trailerLength = 0;
    b->data[0] = b->data[1] = 0;
    if (a->writable && a->container) ExeArchiveMarkNeedsCheck(a->container);
}

// Opens (or shares) the record of an existing stream and starts its load.
// Returns null when the archive has no such stream.
ArchiveStream* OpenForReading(ArchiveFile* a, uint32_t fileId, uint8_t key) {
    uint32_t entry, size, trailer;
    if (!ExeArchiveGetStreamInfo(a->container, fileId, key, &entry, &size, &trailer)) return nullptr;
    ArchiveStream* s = FindStream(a, fileId, key);
    if (s && s->entryIndex == entry) {
        ++s->refcount;
        AddRef(a);
        return s;
    }
    if (s) {
        // The id now names another stream (renamed or rewritten by an alias):
        // the record starts over with the stored bytes of the new one.
        ++s->refcount;
        AddRef(a);
        BufferRelease(s->buffer);
        s->buffer = nullptr;
    } else {
        s = new ArchiveStream;  // the first reference is the caller's handle
        s->archive = a;
        s->fileId = fileId;
        s->key = key;
        AddRef(a);  // held by the record
        AddRef(a);  // held by the handle
        a->streams[StreamKey(fileId, key)] = s;
    }
    s->entryIndex = entry;
    s->buffer = NewBuffer(size);
    s->buffer->trailerLength = trailer;
    if (size) {
        a->current = s;
        ExeArchiveReadEntry(a->container, entry, s->buffer->data, &s->buffer->expectedCrc);
        a->current = nullptr;
    }
    return s;
}

}  // namespace

// ---- public: disk files ----------------------------------------------------------

DiskFile* ExeFileOpenDisk(const char16_t* path, uint32_t flags, uint32_t* error) {
    Lock hold;
    WaitPendingLimit();
    OpenFile* f = OpenLookup(path, flags, KIND_DISK, error);
    if (!f) return nullptr;
    auto* d = static_cast<DiskFile*>(f);
    if ((flags & FILE_OPEN_LOAD) && !d->content) {
        // A file this layer cannot hold in one buffer is refused, not fatal:
        // the path may come from outside (a response file, say).
        if (d->size >= kMaxLoad) {
            LogMsgA(LOG_LEVEL_ERROR, "File too large to load (%llu bytes)", (unsigned long long)d->size);
            Release(d);
            *error = FILE_ERROR_DENIED;
            return nullptr;
        }
        d->content = NewBuffer(uint32_t(d->size));
        if (d->size) StartRead(d->content, d, 0, uint32_t(d->size));
    }
    ++d->opens;
    return d;
}

int ExeFileDiskIsReady(DiskFile* file) {
    ASSERT(file);
    Lock hold;
    return !file->content || file->content->state != BUFFER_READING;
}

void* ExeFileDiskReadAll(DiskFile* file, uint32_t* size) {
    ASSERT(file && size);
    Lock hold;
    if (!file->content) {
        ASSERT(file->size < kMaxLoad);
        file->content = NewBuffer(uint32_t(file->size));
        if (file->size) StartRead(file->content, file, 0, uint32_t(file->size));
    }
    FileBuffer* b = file->content;
    void* data = GetData(b);
    *size = b->length;
    return data;
}

void* ExeFileReadSmall(const char16_t* path, uint32_t maxBytes, uint32_t* size, uint32_t* error) {
    ASSERT(path && path[0] && size && error && maxBytes < kMaxLoad);
    char16_t full[OS_PATH_MAX];
    const char16_t* name = FullForm(path, full);
    Lock hold;
    *size = 0;
    *error = 0;
    auto it = Table().find(FoldName(name));
    if (it != Table().end()) {
        // Open here, or closed with writes still to finish: what this layer
        // holds for it, read after those writes.
        if (it->second->kind != KIND_DISK) {
            *error = FILE_ERROR_SHARING;
            return nullptr;
        }
        auto* d = static_cast<DiskFile*>(it->second);
        const uint64_t length = d->content ? d->content->length : d->size;
        if (length > maxBytes) {
            *size = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(length);
            *error = FILE_ERROR_DENIED;
            return nullptr;
        }
        AddRef(d);
        if (!d->content) {
            d->content = NewBuffer(uint32_t(d->size));
            if (d->size) StartRead(d->content, d, 0, uint32_t(d->size));
        }
        FileBuffer* b = d->content;
        void* data = GetData(b);
        *size = b->length;
        Release(d);
        return data;
    }
    uint32_t openError = 0;
    uint64_t length = 0, time = 0;
    ExeDiskFile* disk = ExeDiskOpen(name, DiskDoneProcImpl, &openError, DISK_OPEN_READONLY, 0, &length, &time);
    if (!disk) {
        ASSERT(openError != 0);
        *error = openError;
        return nullptr;
    }
    FileBuffer* b = nullptr;
    if (length <= maxBytes) {
        b = NewBuffer(uint32_t(length));
        if (length) ExeDiskRead(disk, b->data, 0, 0, uint32_t(length), DISK_IO_SYNC, 0);
    }
    ExeDiskRelease(disk, 0xFFFFFFFFu, 0xFFFFFFFFu);
    if (!b) {
        *size = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(length);
        *error = FILE_ERROR_DENIED;
        return nullptr;
    }
    b->readerHolds = 1;  // the caller's, dropped by ExeFileFreeData
    *size = b->length;
    return b->data;
}

void ExeFileDiskWrite(DiskFile* file, const void* data, uint32_t size, bool safe) {
    ASSERT(file && (data || !size));
    Lock hold;
    WaitPendingLimit();
    FileBuffer* b = NewBuffer(size);
    if (size) std::memcpy(b->data, data, size);
    BufferRelease(file->content);
    file->content = b;
    const uint64_t old = file->contentLength;
    const bool huge = old >= 0x100000000ull;
    if (safe && (size != old || huge)) {
        if (size <= old || huge) {
            if (size) file->Request(b, false, 0, size);
            file->Request(nullptr, true, size, 0);
        } else {
            FileBuffer* tail = NewBuffer(uint32_t(size - old));
            std::memcpy(tail->data, b->data + old, size - old);
            file->Request(tail, false, old, uint32_t(size - old));
            BufferRelease(tail);
            if (old) file->Request(b, true, 0, uint32_t(old));
        }
    } else if (size) {
        file->Request(b, false, 0, size);
    }
    file->contentLength = size;
}

uint64_t ExeFileGetTime(DiskFile* file) {
    ASSERT(file);
    Lock hold;
    return file->lastWriteTime;
}

uint64_t ExeFileGetTime(ArchiveFile* archive) {
    ASSERT(archive);
    Lock hold;
    return archive->lastWriteTime;
}

void ExeFileCloseDisk(DiskFile* file) {
    ASSERT(file);
    Lock hold;
    ASSERT(file->opens > 0);
    --file->opens;
    Release(file);
}

int ExeFileDeleteDisk(const char16_t* path, uint32_t* error) {
    ASSERT(path && path[0] && error);
    Lock hold;
    *error = 0;
    // A file somebody has open cannot be deleted. One that every owner has
    // closed may still have writes on the disk thread: the delete waits for
    // them, so that it comes after them as it was asked after them, and is
    // not refused for a file nobody holds.
    char16_t full[OS_PATH_MAX];
    const char16_t* name = FullForm(path, full);
    const std::u16string key = FoldName(name);
    bool waited = false;
    for (auto it = Table().find(key); it != Table().end(); it = Table().find(key)) {
        OpenFile* f = it->second;
        if (f->kind != KIND_DISK || static_cast<DiskFile*>(f)->opens) {
            *error = FILE_ERROR_SHARING;
            return 0;
        }
        if (!waited && s_waitHook) s_waitHook(path);
        waited = true;
        LockRef held;
        Completed().wait(held);
    }
    if (!ExeDiskDelete(name)) {
        *error = FILE_ERROR_DENIED;
        return 0;
    }
    return 1;
}

void* ExeFileDataToText(void* data, uint32_t bytes, uint32_t* size) {
    ASSERT(data && size);
    auto* p = static_cast<uint8_t*>(data);
    if (bytes >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        *size = bytes;
        return data;
    }
    FileBuffer* out;
    if (bytes >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        out = NewBuffer(bytes);
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            out->data[i] = p[i + 1];
            out->data[i + 1] = p[i];
        }
        if (bytes & 1) out->data[bytes - 1] = p[bytes - 1];
    } else {
        ASSERT(bytes < 0x7FFFFFF0u);
        out = NewBuffer(2 * bytes + 2);
        auto* text = reinterpret_cast<char16_t*>(out->data);
        text[0] = 0xFEFF;
        std::string narrow(reinterpret_cast<const char*>(p), bytes);
        std::memset(text + 1, 0, 2 * bytes);
        OsStrToWide(text + 1, narrow.c_str(), bytes + 1);
        // The length stays 2n + 2 bytes; text after an early end is zero.
    }
    {
        Lock hold;
        out->readerHolds = 1;  // the hold the caller frees
    }
    ExeFileFreeData(data);
    *size = out->length;
    return out->data;
}

void ExeFileFreeData(void* data) {
    ASSERT(data);
    Lock hold;
    DropHold(BufferFromData(data));
}

void ExeFileSetPendingLimit(uint32_t bytes) {
    Lock hold;
    s_pendingLimit = bytes;
    Completed().notify_all();
}

// ---- public: archives --------------------------------------------------------------

ArchiveFile* ExeFileOpenArchive(const char16_t* path, uint32_t flags, uint32_t* error, ArchiveProgress progress) {
    Lock hold;
    OpenFile* f = OpenLookup(path, flags | FILE_OPEN_LOAD, KIND_ARCHIVE, error);
    if (!f) return nullptr;
    auto* a = static_cast<ArchiveFile*>(f);
    if (a->container) return a;
    a->writable = flags & FILE_OPEN_WRITE;
    ArchiveIo io{IoReadNow, IoReadStream, IoWriteQueued, IoWriteNow, IoFlush, IoMarker, IoTruncateNow, IoKeepAside};
    if (a->writeError) io.writeQueued = nullptr, io.writeNow = nullptr, io.flushTask = nullptr,
                       io.markerTask = nullptr, io.truncateNow = nullptr, io.keepAside = nullptr;
    a->container = ExeArchiveOpen(a->writable, &io, a->sizeAtOpen, progress, a, &a->openedHow);
    if (!a->container) {
        Release(a);
        *error = FILE_ERROR_ARCHIVE;
        return nullptr;
    }
    if (a->openedHow != ARCHIVE_OPENED) a->changed = true;
    return a;
}

void ExeFileCloseArchive(ArchiveFile* archive) {
    ASSERT(archive);
    Lock hold;
    Release(archive);
}

int ExeFileHasStream(ArchiveFile* archive, uint32_t fileId, uint8_t key) {
    ASSERT(archive && fileId);
    Lock hold;
    return ExeArchiveFindStream(archive->container, fileId, key) != 0;
}

int ExeFileAliasId(ArchiveFile* archive, uint32_t newId, uint32_t existingId) {
    ASSERT(archive && newId && existingId);
    Lock hold;
    archive->changed = true;
    return ExeArchiveAliasId(archive->container, newId, existingId);
}

int ExeFileDeleteId(ArchiveFile* archive, uint32_t fileId) {
    ASSERT(archive && fileId);
    Lock hold;
    archive->changed = true;
    return ExeArchiveDeleteId(archive->container, fileId);
}

int ExeFileGetAliasRange(ArchiveFile* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    ASSERT(archive && fileId && lowest && highest);
    Lock hold;
    return ExeArchiveGetAliasRange(archive->container, fileId, lowest, highest);
}

void ExeFileSetMode(ArchiveFile* archive, bool autoCommit) {
    ASSERT(archive);
    Lock hold;
    if (archive->writable) ExeArchiveSetAutoCommit(archive->container, autoCommit);
}

void ExeFileGetEntries(ArchiveFile* archive, ArchiveEntryList* list) {
    ASSERT(archive && list);
    Lock hold;
    ExeArchiveGetEntries(archive->container, list);
}

int ExeFileStreamOpen(ArchiveFile* archive, uint32_t fileId, uint8_t key, uint32_t flags, uint32_t* handle) {
    ASSERT(archive && fileId && handle && *handle == 0);
    Lock hold;
    if (!(flags & FILE_STREAM_READ)) {
        if (flags & FILE_STREAM_WRITE) return 1;
        return ExeArchiveFindStream(archive->container, fileId, key) != 0;
    }
    WaitPendingLimit();
    if (!OpenForReading(archive, fileId, key)) return (flags & FILE_STREAM_WRITE) ? 1 : 0;
    *handle = 1;
    return 1;
}

int ExeFileStreamIsReady(ArchiveFile* archive, uint32_t fileId, uint8_t key) {
    ASSERT(archive && fileId);
    Lock hold;
    ArchiveStream* s = FindStream(archive, fileId, key);
    if (!s) {
        LogMsgA(LOG_LEVEL_ERROR, "File 0x%x stream 0x%x deleted while open for reading", fileId, key);
        FATAL("File 0x%x stream 0x%x deleted while open for reading", fileId, key);
    }
    return s->buffer->state != BUFFER_READING;
}

void* ExeFileStreamRead(ArchiveFile* archive, uint32_t fileId, uint8_t key, uint32_t* size) {
    ASSERT(archive && fileId && size);
    Lock hold;
    ArchiveStream* s = FindStream(archive, fileId, key);
    ASSERT(s);
    FileBuffer* b;
    for (;;) {
        b = s->buffer;
        GetData(b);
        if (b == s->buffer) break;
        DropHold(b);
    }
    if (b->error != BUFFER_ERROR_NONE) {
        if (b->error == BUFFER_ERROR_CRC) MarkCorrupt(archive, s, b);
        *size = 0;
        return b->data;
    }
    if (b->trailerLength == 0) {
        *size = b->length;
        return b->data;
    }
    uint32_t uncompressed = 0;
    const uint32_t dataLength = b->length - b->trailerLength;
    if (b->trailerLength > b->length ||
        !ArchiveParseTrailer(b->data + dataLength, b->trailerLength, &uncompressed)) {
        MarkCorrupt(archive, s, b);
        *size = 0;
        return b->data;
    }
    if (!uncompressed) {
        *size = dataLength;
        return b->data;
    }
    // No stream of this length expands beyond this: a larger size is a
    // damaged trailer, and is refused before it can ask for an impossible buffer.
    if (uncompressed > MaxExpandedSize(dataLength)) {
        MarkCorrupt(archive, s, b);
        *size = 0;
        return b->data;
    }
    FileBuffer* x = NewBuffer(uncompressed);
    if (!CmpDecompress(x->data, uncompressed, b->data, dataLength, nullptr, 0)) {
        BufferRelease(x);
        MarkCorrupt(archive, s, b);
        *size = 0;
        return b->data;
    }
    // The expanded data replace the stored bytes; the hold moves along.
    s->buffer = x;
    BufferRelease(b);
    DropHold(b);
    GetData(x);
    *size = x->length;
    return x->data;
}

namespace {

// The stored form of `size` bytes of `data` whose compressed form (`stored`
// bytes, or `size` when it did not fit) is in b.
ArchivePacked* FinishPacked(FileBuffer* b, uint32_t stored, uint32_t fileId, uint8_t key, const void* data,
                            uint32_t size) {
    // The stored CRC covers the compressed bytes only: the block is
    // expanded once here, so that what a later read expands from bytes
    // that pass their CRC is known to be what was written.
    if (stored < size && size - stored >= ARCHIVE_SIZE_TRAILER_LENGTH && ExpandsBack(b->data, stored, data, size)) {
        b->trailerLength = ArchiveBuildTrailer(b->data + stored, size);
        b->length = stored + b->trailerLength;
    } else {
        if (stored < size && size - stored >= ARCHIVE_SIZE_TRAILER_LENGTH)
            LogMsgA(LOG_LEVEL_ERROR, "File 0x%x stream 0x%x does not expand back from its compressed form; stored raw",
                    fileId, key);
        std::memcpy(b->data, data, size);
    }
    return reinterpret_cast<ArchivePacked*>(b);
}

}  // namespace

ArchivePacked* ExeFilePackStream(uint32_t fileId, uint8_t key, const void* data, uint32_t size, uint32_t storeRaw) {
    ASSERT(data || !size);
    FileBuffer* b = NewBuffer(size);
    if (storeRaw & 1) {
        if (size) std::memcpy(b->data, data, size);
        return reinterpret_cast<ArchivePacked*>(b);
    }
    if (!size) return reinterpret_cast<ArchivePacked*>(b);
    uint32_t stored = size;
    s_compress.load()(b->data, &stored, data, size);
    return FinishPacked(b, stored, fileId, key, data, size);
}

struct ArchivePackSplit {
    uint32_t    fileId;
    uint8_t     key;
    const void* data;
    uint32_t    size;
    CmpSplit*   split;
};

ArchivePackSplit* ExeFilePackSplitBegin(uint32_t fileId, uint8_t key, const void* data, uint32_t size,
                                        uint32_t jobs, uint32_t* jobsOut) {
    ASSERT(data && jobsOut);
    *jobsOut = 0;
    // A compressor put in for a test is called as it is, in one piece.
    if (jobs < 2 || !size || s_compress.load() != RealCompress) return nullptr;
    CmpSplit* split = CmpSplitBegin(data, size, jobs);
    if (!split) return nullptr;
    if (CmpSplitJobs(split) < 2) {
        CmpSplitAbandon(split);
        return nullptr;
    }
    *jobsOut = CmpSplitJobs(split);
    return new ArchivePackSplit{fileId, key, data, size, split};
}

void ExeFilePackSplitRun(ArchivePackSplit* split, uint32_t job) { CmpSplitRun(split->split, job); }

ArchivePacked* ExeFilePackSplitEnd(ArchivePackSplit* split) {
    FileBuffer* b = NewBuffer(split->size);
    uint32_t stored = split->size;
    CmpSplitEnd(split->split, b->data, &stored);
    ArchivePacked* packed = FinishPacked(b, stored, split->fileId, split->key, split->data, split->size);
    delete split;
    return packed;
}

void ExeFileFreePacked(ArchivePacked* packed) {
    if (!packed) return;
    Lock hold;
    BufferRelease(reinterpret_cast<FileBuffer*>(packed));
}

uint32_t ExeFilePackedSize(const ArchivePacked* packed) {
    ASSERT(packed);
    return reinterpret_cast<const FileBuffer*>(packed)->length;
}

void ExeFileStreamWritePacked(ArchiveFile* archive, uint32_t fileId, uint8_t key, ArchivePacked* packed,
                              uint32_t* handle) {
    ASSERT(archive && fileId && handle && packed);
    FileBuffer* b = reinterpret_cast<FileBuffer*>(packed);
    Lock hold;
    ASSERT(archive->writable);
    WaitPendingLimit();
    archive->changed = true;
    ArchiveStream* s = FindStream(archive, fileId, key);
    if (!s) {
        ASSERT(*handle == 0);
        s = new ArchiveStream;  // the first reference is the caller's handle
        s->archive = archive;
        s->fileId = fileId;
        s->key = key;
        s->refcount = 0;
        AddRef(archive);  // held by the record
        archive->streams[StreamKey(fileId, key)] = s;
    }
    if (*handle == 0) {
        *handle = 1;
        ++s->refcount;
        AddRef(archive);
    }
    BufferRelease(s->buffer);
    s->buffer = b;
    archive->current = s;
    s->entryIndex = ExeArchiveWriteStream(archive->container, fileId, key, b->data, b->length, b->trailerLength);
    archive->current = nullptr;
}

void ExeFileStreamWrite(ArchiveFile* archive, uint32_t fileId, uint8_t key, const void* data, uint32_t size,
                        uint32_t storeRaw, uint32_t* handle) {
    ASSERT(archive && fileId && handle && (data || !size));
    // The compression needs nothing of the file layer: it runs before the
    // lock, so that writers on other threads (and every other file
    // operation) go on meanwhile.
    ExeFileStreamWritePacked(archive, fileId, key, ExeFilePackStream(fileId, key, data, size, storeRaw), handle);
}

void ExeFileStreamClose(ArchiveFile* archive, uint32_t fileId, uint8_t key, uint32_t* handle) {
    ASSERT(archive && handle);
    Lock hold;
    if (!*handle) return;
    ArchiveStream* s = FindStream(archive, fileId, key);
    ASSERT(s);
    *handle = 0;
    StreamRelease(s);
    Release(archive);
}

uint32_t ExeFileCommitWait(ArchiveFile* archive) {
    ASSERT(archive);
    OsLockEnter(&s_lock);
    LockRef held;
    for (;;) {
        if (!archive->container || !archive->writable) break;
        if (ExeArchiveGetError(archive->container)) break;
        if (ExeArchiveIsCommitted(archive->container)) break;
        Completed().wait(held);
    }
    uint32_t error = archive->container ? ExeArchiveGetError(archive->container) : 0;
    OsLockLeave(&s_lock);
    return error;
}

uint32_t ExeFileArchiveOpenedHow(ArchiveFile* archive) {
    Lock hold;
    return archive->openedHow;
}

int ExeFileIsOpen(const char16_t* path) {
    Lock hold;
    return Table().count(TableKey(path)) != 0;
}

int ExeFileWaitClosed(const char16_t* path, uint32_t ms) {
    const std::u16string key = TableKey(path);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    OsLockEnter(&s_lock);
    LockRef held;
    while (Table().count(key) && Completed().wait_until(held, until) != std::cv_status::timeout) {
    }
    const int closed = Table().count(key) == 0;
    OsLockLeave(&s_lock);
    return closed;
}

uint32_t ExeFilePendingBytes() {
    Lock hold;
    return s_pendingBytes;
}

// ---- for the archive copy --------------------------------------------------------

void ExeFileSetWaitHook(ExeFileWaitHook hook) {
    Lock hold;
    s_waitHook = hook;
}

void ExeFileSetCompressor(ExeFileCompressProc proc) {
    s_compress = proc ? proc : RealCompress;
}

void ExeFileLockEnter() { OsLockEnter(&s_lock); }
void ExeFileLockLeave() { OsLockLeave(&s_lock); }
void ExeFileWaitPendingLimit() { WaitPendingLimit(); }

bool ExeFileCopyStream(ArchiveFile* source, ArchiveFile* destination, uint32_t fileId, uint8_t key, uint32_t toId) {
    uint32_t entry, size, trailer;
    if (!ExeArchiveGetStreamInfo(source->container, fileId, key, &entry, &size, &trailer)) return false;
    ASSERT(!FindStream(destination, toId, key));
    // A private record reads the stored bytes as they are on disk (an open
    // record may hold the expanded form) and checks them against the CRC.
    ArchiveStream in;
    in.archive = source;
    in.fileId = fileId;
    in.key = key;
    in.entryIndex = entry;
    in.buffer = NewBuffer(size);
    in.buffer->trailerLength = trailer;
    if (size) {
        source->current = &in;
        ExeArchiveReadEntry(source->container, entry, in.buffer->data, &in.buffer->expectedCrc);
        source->current = nullptr;
    }
    FileBuffer* b = in.buffer;
    GetData(b);
    bool ok = b->length != 0 && b->error == BUFFER_ERROR_NONE;
    if (b->error != BUFFER_ERROR_NONE) LogMsgA(LOG_LEVEL_ERROR, "File 0x%x stream 0x%x is corrupt", fileId, key);
    if (ok) {
        destination->changed = true;
        ArchiveStream out;
        out.archive = destination;
        out.fileId = toId;
        out.key = key;
        out.buffer = b;
        destination->current = &out;
        ExeArchiveWriteStream(destination->container, toId, key, b->data, b->length, b->trailerLength);
        destination->current = nullptr;
    }
    DropHold(b);
    BufferRelease(b);
    return ok;
}
