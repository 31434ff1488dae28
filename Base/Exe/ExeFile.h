// The file layer: one object per open disk file and per open data archive,
// shared by everyone who opens the same path, with every transfer done
// asynchronously through the platform's queued disk tasks. For archives it
// keeps one record per open stream, whose data it loads, checks against the
// stored CRC-32, expands and hands out.
//
// All operations take the process-wide file-layer lock, except while they
// wait for a transfer. Paths are full absolute paths.
#pragma once
#include "Base/Exe/ExeArchive.h"

#include <cstdint>

struct DiskFile;
struct ArchiveFile;

// Error codes of the error outputs.
enum : uint32_t {
    FILE_ERROR_NONE      = 0,
    FILE_ERROR_NOT_FOUND = 2,  // also: not a disk file
    FILE_ERROR_BAD_PATH  = 3,  // bad path or network
    FILE_ERROR_DENIED    = 4,  // access denied or already exists
    FILE_ERROR_SHARING   = 5,  // sharing violation, or open as the other kind of object
    FILE_ERROR_ARCHIVE   = 6,  // the archive cannot be opened
};

// Open flags.
enum : uint32_t {
    FILE_OPEN_LOAD      = 1,  // disk: load the content
    FILE_OPEN_WRITE     = 2,  // write access required
    FILE_OPEN_SAFE      = 4,  // the write operation's flag; ignored here
    FILE_OPEN_READ_ONLY = 8,  // no write access attempted
};

// Stream open flags.
enum : uint32_t {
    FILE_STREAM_READ  = 1,
    FILE_STREAM_WRITE = 2,
};

// Disk files.
DiskFile* ExeFileOpenDisk(const char16_t* path, uint32_t flags, uint32_t* error);
int       ExeFileDiskIsReady(DiskFile* file);
void*     ExeFileDiskReadAll(DiskFile* file, uint32_t* size);
void      ExeFileDiskWrite(DiskFile* file, const void* data, uint32_t size, bool safe);
// Reads a whole disk file of at most maxBytes (any spelling of its path) on
// the calling thread, without an object of its own or a turn on the disk
// thread: for many small files read one after the other. A file this layer
// has open, or still writes, is read as this layer holds it, after those
// writes. Returns the data (terminated as ExeFileDiskReadAll's; freed with
// ExeFileFreeData) or null with the error of an open, or FILE_ERROR_DENIED
// and the file's size in *size when it is larger than maxBytes.
void*     ExeFileReadSmall(const char16_t* path, uint32_t maxBytes, uint32_t* size, uint32_t* error);
uint64_t  ExeFileGetTime(DiskFile* file);
uint64_t  ExeFileGetTime(ArchiveFile* archive);
void      ExeFileCloseDisk(DiskFile* file);
// Refused with FILE_ERROR_SHARING while the file is open; once its owners
// closed it, the delete waits for the writes they left on the disk thread.
int       ExeFileDeleteDisk(const char16_t* path, uint32_t* error);
void*     ExeFileDataToText(void* data, uint32_t bytes, uint32_t* size);
void      ExeFileFreeData(void* data);
void      ExeFileSetPendingLimit(uint32_t bytes);

// Archives.
ArchiveFile* ExeFileOpenArchive(const char16_t* path, uint32_t flags, uint32_t* error, ArchiveProgress progress);
void         ExeFileCloseArchive(ArchiveFile* archive);
int          ExeFileHasStream(ArchiveFile* archive, uint32_t fileId, uint8_t key);
int          ExeFileAliasId(ArchiveFile* archive, uint32_t newId, uint32_t existingId);
int          ExeFileDeleteId(ArchiveFile* archive, uint32_t fileId);
int          ExeFileGetAliasRange(ArchiveFile* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest);
void         ExeFileSetMode(ArchiveFile* archive, bool autoCommit);
void         ExeFileGetEntries(ArchiveFile* archive, ArchiveEntryList* list);

using ExeFileCopyProgress = int (*)(void* user, uint64_t done, uint64_t total);
void ExeFileCopyEntries(ArchiveFile* source, ArchiveFile* destination, ArchiveEntryList* sourceEntries,
                        ExeFileCopyProgress progress, void* user, int* cancelled);

int   ExeFileStreamOpen(ArchiveFile* archive, uint32_t fileId, uint8_t key, uint32_t flags, uint32_t* handle);
int   ExeFileStreamIsReady(ArchiveFile* archive, uint32_t fileId, uint8_t key);
void* ExeFileStreamRead(ArchiveFile* archive, uint32_t fileId, uint8_t key, uint32_t* size);
void  ExeFileStreamWrite(ArchiveFile* archive, uint32_t fileId, uint8_t key, const void* data, uint32_t size,
                         uint32_t storeRaw, uint32_t* handle);
void  ExeFileStreamClose(ArchiveFile* archive, uint32_t fileId, uint8_t key, uint32_t* handle);
// A stream write in two steps, so that the costly one can run on any thread
// while the archive is in use: ExeFilePackStream makes the stored form that
// ExeFileStreamWrite would store for the same data (compressed with its
// trailer, or the bytes themselves), without the file layer's lock; the
// file id and key only name the stream in a log line.
// ExeFileStreamWritePacked then writes it as ExeFileStreamWrite does and
// takes it; a packed form not written is freed with ExeFileFreePacked.
struct ArchivePacked;
ArchivePacked* ExeFilePackStream(uint32_t fileId, uint8_t key, const void* data, uint32_t size, uint32_t storeRaw);
void     ExeFileStreamWritePacked(ArchiveFile* archive, uint32_t fileId, uint8_t key, ArchivePacked* packed,
                                  uint32_t* handle);
void     ExeFileFreePacked(ArchivePacked* packed);
// Stored bytes of a packed form, trailer included.
uint32_t ExeFilePackedSize(const ArchivePacked* packed);
// The packed form of ExeFilePackStream (not stored raw) made in jobs that
// several threads run at once. Begin plans up to `jobs` of them and sets
// *jobsOut to their count; it returns null (and 0) when the data are too
// small to split or cannot be split: ExeFilePackStream makes those. Run
// runs job 0 .. *jobsOut - 1, each once, on any thread, concurrently with
// the others; once every job ran, End returns the packed form, the same
// bytes as ExeFilePackStream's, and frees the split. `data` must stay until
// End.
struct ArchivePackSplit;
ArchivePackSplit* ExeFilePackSplitBegin(uint32_t fileId, uint8_t key, const void* data, uint32_t size,
                                        uint32_t jobs, uint32_t* jobsOut);
void              ExeFilePackSplitRun(ArchivePackSplit* split, uint32_t job);
ArchivePacked*    ExeFilePackSplitEnd(ArchivePackSplit* split);

// Waits until every change made so far is committed or a commit failed.
// Returns 0 when all of them reached the disk, else the error of the failed
// commit (the archive on disk then keeps its last committed state).
uint32_t ExeFileCommitWait(ArchiveFile* archive);
// How the archive came to be open: ARCHIVE_OPENED, _REPAIRED or _CREATED.
uint32_t ExeFileArchiveOpenedHow(ArchiveFile* archive);

// Figures for tests and diagnosis. The path queries take any spelling of a
// path ('\' or '/', letters in either case, "." and ".." parts).
// 1 while an object for path is in the open-file table.
int      ExeFileIsOpen(const char16_t* path);
// Waits until no object for path is in the open-file table (the disk thread
// has finished with it), for at most ms milliseconds; 1 once it is closed.
int      ExeFileWaitClosed(const char16_t* path, uint32_t ms);
uint32_t ExeFilePendingBytes();
