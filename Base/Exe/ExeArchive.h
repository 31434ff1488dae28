// The data archive container: one disk file holding many files addressed by
// 32-bit file ids, each made of streams told apart by an 8-bit key. Every
// change is written copy-on-write into free space; the table and directory
// are rewritten whole at each commit, and the commit point is a rewrite of
// the header's table pointer after a flush. The container never touches the
// disk itself: the file layer supplies the I/O callbacks and calls every
// operation under its lock.
#pragma once
#include <cstdint>
#include <vector>

// ---- on-disk format (little-endian) ---------------------------------------

enum : uint32_t {
    ARCHIVE_HEADER_SIZE      = 32,
    ARCHIVE_BLOCK_SIZE       = 512,
    ARCHIVE_MFT_SIGNATURE    = 0x1A74664D,  // 'M', 'f', 't', 0x1A
    ARCHIVE_RESERVED_ENTRIES = 16,
    ARCHIVE_FIRST_FILE_ENTRY = 16,
    ARCHIVE_ENTRY_HEADER     = 1,
    ARCHIVE_ENTRY_DIRECTORY  = 2,
    ARCHIVE_ENTRY_TABLE      = 3,
    ARCHIVE_REPAIR_CHUNK     = 0x100000,
};

enum : uint32_t {
    ARCHIVE_FLAG_BATCH_OPEN  = 1,  // header flags
    ARCHIVE_FLAG_NEEDS_CHECK = 2,
};

enum : uint8_t {
    MFT_FLAG_IN_USE = 1,
    MFT_FLAG_FIRST  = 2,
};

enum : uint16_t {
    TRAILER_TYPE_UNCOMPRESSED_SIZE = 0x8001,
    TRAILER_TYPE_REQUIRED          = 0x8000,  // an unknown type with this bit invalidates the trailer
};
// A trailer of one uncompressed-size record: {length 8, type 0x8001, size}.
enum : uint32_t { ARCHIVE_SIZE_TRAILER_LENGTH = 8 };

extern const uint8_t kArchiveSignature[4];  // '3', 'C', 'V', 0x1A

struct ArchiveHeader {
    uint8_t  signature[4];
    uint32_t headerSize;
    uint32_t blockSize;
    uint32_t headerCrc;  // of bytes 0 to 11
    uint64_t tableOffset;
    uint32_t tableSize;
    uint32_t flags;
};
static_assert(sizeof(ArchiveHeader) == 32);

#pragma pack(push, 4)
struct MftEntry {
    uint64_t offset;
    uint32_t size;           // stored bytes, trailer included
    uint16_t trailerLength;
    uint8_t  flags;          // MFT_FLAG_...
    uint8_t  key;
    uint32_t next;           // next entry of the same file; 0 ends the chain
    uint32_t crc;
};
#pragma pack(pop)
static_assert(sizeof(MftEntry) == 24);

// Entry 0 of a table: the table's own record.
struct MftRecord {
    uint32_t signature;
    uint32_t generation;
    uint32_t zero0;
    uint32_t count;
    uint32_t zero1;
    uint32_t zero2;
};
static_assert(sizeof(MftRecord) == 24);

struct DirectoryPair {
    uint32_t fileId;      // 0 = free slot
    uint32_t entryIndex;  // first entry of the file's chain
};
static_assert(sizeof(DirectoryPair) == 8);

// One record per stream of each alias group (ExeArchiveGetEntries).
struct ArchiveEntryRecord {
    uint64_t offset;
    uint32_t length;  // stored size plus trailer length (progress accounting only)
    uint8_t  key;
    uint8_t  mark;
    uint16_t zero;
    uint32_t lowestId;
    uint32_t highestId;
};
static_assert(sizeof(ArchiveEntryRecord) == 24);
using ArchiveEntryList = std::vector<ArchiveEntryRecord>;

// Parses a stream trailer. Returns false when it is invalid; *uncompressed
// receives the size of a 0x8001 record, or 0 when there is none.
bool ArchiveParseTrailer(const uint8_t* trailer, uint32_t length, uint32_t* uncompressed);
// Writes the trailer that records a compressed stream's uncompressed size
// (ARCHIVE_SIZE_TRAILER_LENGTH bytes) and returns its length.
uint32_t ArchiveBuildTrailer(uint8_t* out, uint32_t uncompressed);

// ---- I/O supplied by the file layer ----------------------------------------

using ArchiveProgress = void (*)(uint32_t done, uint32_t total);

// Whether a queued write at this offset may run while a flush queued before
// it is still syncing. Every queued write past the header goes to space that
// no table on disk names yet: new streams, the directory and the table of
// the next commit all take space that is free, and space a batch frees is
// handed out again only once the commit that stops naming it is complete.
// Such bytes may become durable with an earlier flush than the one that
// commits them. The header, which names the table, is written only after
// the flush that makes that table durable has completed.
inline bool ExeArchiveWriteMayPassFlush(uint64_t offset) { return offset >= ARCHIVE_HEADER_SIZE; }

struct ArchiveIo {
    // Reads at once; bytes past the end of the file read as zeros.
    void (*readNow)(void* user, void* buffer, uint64_t offset, uint32_t size);
    // Starts a queued read of a stream's stored bytes into a stream buffer.
    void (*readStream)(void* user, void* buffer, uint64_t offset, uint32_t size);
    // The write side is absent for an archive opened without write access.
    // Queued writes may reach the disk in another order than they were
    // queued relative to the flushes ahead of them (see below).
    void (*writeQueued)(void* user, const void* data, uint64_t offset, uint32_t size);
    // Writes at once; returns 0 on success or the error code.
    uint32_t (*writeNow)(void* user, const void* data, uint64_t offset, uint32_t size);
    // Queued flush; its completion reaches ExeArchiveIoDone with kind 0.
    void (*flushTask)(void* user);
    // Queued no-op ordered after everything before it; kind 2.
    void (*markerTask)(void* user);
    // Sets the end of the file at once (nothing else may be queued).
    uint32_t (*truncateNow)(void* user, uint64_t size);
    // Keeps a copy of the file as it is, before a damaged archive is rebuilt
    // over it; writes the copy's name (UTF-8) and returns true when the copy
    // is complete. Absent: the file is rebuilt without a copy.
    bool (*keepAside)(void* user, char* name, uint32_t nameSize);
};

struct ArchiveContainer;

enum : uint32_t {
    ARCHIVE_IO_FLUSH  = 0,
    ARCHIVE_IO_MARKER = 2,
};

// Results of ExeArchiveOpen beside the container.
enum : uint32_t {
    ARCHIVE_OPENED   = 0,  // loaded as it was
    ARCHIVE_REPAIRED = 1,  // the repair pass ran and succeeded
    ARCHIVE_CREATED  = 2,  // could not be opened: replaced by a new empty archive
};

ArchiveContainer* ExeArchiveOpen(bool writable, const ArchiveIo* io, uint64_t fileSize,
                                 ArchiveProgress progress, void* user, uint32_t* how = nullptr);
uint64_t ExeArchiveClose(ArchiveContainer* container);

uint32_t ExeArchiveFindStream(ArchiveContainer* container, uint32_t fileId, uint8_t key);
bool     ExeArchiveGetStreamInfo(ArchiveContainer* container, uint32_t fileId, uint8_t key,
                                 uint32_t* entryIndex, uint32_t* size, uint32_t* trailerLength);
void     ExeArchiveReadEntry(ArchiveContainer* container, uint32_t entryIndex, void* buffer,
                             uint32_t* expectedCrc);
uint32_t ExeArchiveWriteStream(ArchiveContainer* container, uint32_t fileId, uint8_t key,
                               const void* data, uint32_t size, uint32_t trailerLength);
int      ExeArchiveAliasId(ArchiveContainer* container, uint32_t newId, uint32_t existingId);
int      ExeArchiveDeleteId(ArchiveContainer* container, uint32_t fileId);
bool     ExeArchiveGetAliasRange(ArchiveContainer* container, uint32_t fileId, uint32_t* lowest,
                                 uint32_t* highest);
void     ExeArchiveGetEntries(ArchiveContainer* container, ArchiveEntryList* list);
void     ExeArchiveSetAutoCommit(ArchiveContainer* container, bool on);
void     ExeArchiveMarkNeedsCheck(ArchiveContainer* container);
// Completion of a queued flush (kind 0) or marker (kind 2); error is the
// flush's result (0 = the data reached the disk).
void     ExeArchiveIoDone(ArchiveContainer* container, uint32_t kind, uint32_t error);

// 0 while every commit so far reached the disk; otherwise the error of the
// first that did not. After a failure the header keeps naming the last
// committed table and no further commit is started.
uint32_t ExeArchiveGetError(const ArchiveContainer* container);
// True when no change is waiting for or in a commit.
bool     ExeArchiveIsCommitted(const ArchiveContainer* container);
// Number of commits that completed since the open.
uint32_t ExeArchiveCommitCount(const ArchiveContainer* container);
