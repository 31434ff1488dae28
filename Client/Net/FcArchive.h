// The file client's side of the data archive: versions of game files and
// the records of files on their way in.
//
// A game file is opened by its base id and always gives the current version;
// each version is also named by its own file id (at least the base id).
// Streams of an id: 0 the content, 255 a received download not yet
// processed. An outdated version is kept as an old copy named id | 0x80000000
// so that the server can send the new version as a delta against it. Ids
// below 0x2000 have fixed roles and are left alone by the scan.
//
// Lock order: queue lock, then the archive lock, then the dependency lock.
#pragma once
#include <cstdint>
#include <mutex>

#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"

struct ArchiveFile;
struct EvtContext;
struct FcDepWork;
struct PropBlock;

constexpr uint32_t FC_OLD_COPY = 0x80000000u;
constexpr uint32_t FC_FIXED_IDS = 0x2000u;
constexpr uint8_t  FC_STREAM_CONTENT = 0;
constexpr uint8_t  FC_STREAM_PARKED = 255;

// One per file id that was queried and is not yet current.
struct FcPendingFile {
    uint32_t fileId;     // the key
    ListLink queueLink;  // in one of the processing queues
    uint32_t level;      // request priority 0..2
    HashLink link;       // table by file id
    uint32_t baseId;
    uint32_t refId;      // file id whose old copy is the delta reference, 0 for none
    uint32_t refHandle;
    uint32_t savedHandle;
    uint32_t saved;      // the download is parked in stream 255
    uint32_t cleared;    // the finish removed what the file id held; what the expansion wrote since stays
    uint32_t checksum;
    uint32_t size;
    uint32_t packedSize;
    void*    expansion;
    void*    data;
    uint32_t expansionKind;
    void*    output;     // expansion output kept between steps (Array<uint8_t>), null for none
    void*    pack;       // the stored form being made on a packing thread, null for none
    uint32_t leftOut;    // no copy will come: the walk drops the record instead of waiting for its data
};

std::recursive_mutex& FcArchiveLock();

// Stores the archive the file client works on and builds the two processing
// queues (0: worked in the main event context by FcArchivePoll, 1: on the
// timer thread), each with its three level markers.
void FcArchiveStartup(ArchiveFile* archive);
// Creates the processing timer (first run at once) under the slot block.
void FcArchiveStartTimer(PropBlock* context);
// The main event context (none in tools and tests: then FcArchivePoll runs
// on the caller's thread outside any context).
void FcArchiveSetMain(EvtContext* main);
// Quit of the main context: queue 0 is worked until it is empty (records
// without an expansion in progress are parked in stream 255), and records
// that need the main context are parked from then on.
void FcArchiveQuit();
// Deletes the timer, drains both queues (parking what waits) and forgets the
// archive. FcArchiveQuit must have run.
void FcArchiveShutdown();
// A received file for a pending record (data is the callee's). 1 taken; 2
// the file is already current (data freed); 0 refused and logged: the
// record already holds a download or nobody queried the file.
int  FcArchiveAddFile(uint32_t fileId, uint32_t refId, uint32_t checksum, uint32_t size, uint32_t packedSize,
                      void* data);
// Download mode: records below the level wait parked; with the background
// flag heavy files wait and expansions run a step at a time.
void FcArchiveSetMode(uint32_t level, bool background);
// Every record back to level 0 in its order (a cancel).
void FcArchiveLowerAll();
// Works queue 0 once: bit 0 a file was finished, bit 1 run again; -1 when
// another walk is running.
int  FcArchivePoll();
// The timer's walk of queue 1, for tests that drive it by hand: the same
// result bits, -1 when another walk is running.
int  FcArchiveRunQueue1();
// The processing timer's run, callable by hand: walks queue 1, kicks the
// file client when a file was finished and returns the timer's next delay
// (1 ms while the background has work, 0 while the foreground has, -1 to
// sleep until woken; 1 when another walk is running).
int32_t FcArchiveTimerStep();
// Records in queue q (markers not counted), from the head.
uint32_t FcArchiveQueueFiles(uint32_t q, uint32_t* fileIds, uint32_t max);
// Called when a query raised a record at or above the processing level, so
// the processing timer runs now; null for none.
void FcArchiveSetWake(void (*wake)());
// The level at which records are processed now (download mode bits 0-1)
// and the background flag, set directly (FcArchiveSetMode also wakes the
// timer, and needs it).
void FcArchiveSetLevel(uint32_t level, bool background = false);

FcPendingFile* FcArchiveFindPending(uint32_t fileId);
uint32_t       FcArchivePendingCount();
// Removes a pending record (its data and expansion are the caller's).
void           FcArchiveDropPending(FcPendingFile* file);
// The request side gave the file up: its record, once it waits for data,
// is dropped by the next walk instead of holding back the files behind it.
void           FcArchiveLeaveOut(uint32_t fileId);

// 1 when the file is present and current. Otherwise 0, with a pending record
// made or raised to `priority`, the delta reference offered in *offeredRef
// and *busy set when the download is already held (memory or stream 255).
int  FcArchiveQuery(FcDepWork* work, uint32_t priority, uint32_t fileId, uint32_t baseId,
                    uint32_t* offeredRef, uint32_t* busy);
// Raises a pending record and the records of everything it needs to
// `level`; 1 when any record changed.
int  FcArchiveRaise(FcPendingFile* file, uint32_t level);
// Makes id an old copy (id | 0x80000000) and removes its plain name.
void FcRetireId(uint32_t id);
// Retires every base id whose version in the archive is not the one the
// dependency table names.
void FcArchiveScan();
// Deletes the files a new dependency list no longer holds. 0, or the error
// of the list that could not be read (nothing is deleted then).
int  FcRetireDropped(uint32_t newSize, const void* newList, uint32_t oldSize, const void* oldList);

// A received file on its way in (the record holds data: compressed, or
// uncompressed when packedSize is 0):
// Park writes it to stream 255 (data, zeros to a multiple of 4, then the
// checksum, size and packed size) and frees the data; the record is saved.
void FcArchivePark(FcPendingFile* file);
// Reads a parked download back into the record; 0 when stream 255 is absent
// or damaged (too short, or a trailer naming more data than it holds): the
// file id is deleted from the archive and the record is not saved any more.
int  FcArchiveReadParked(FcPendingFile* file);
// Decompresses the record's data (against the old copy of its reference id
// when it has one) and checks the checksum. 1: the record holds the
// uncompressed bytes. 0: the data is dropped, nothing is written.
int  FcArchiveDecodeCheck(FcPendingFile* file);

// Writes a decoded record's bytes (or an expansion's output when given) to
// stream 0 of its file id (compressed), drops stream 255 and the base's old copies above
// the file id, and names the content with the base id. Frees the data.
void FcArchiveWriteFile(FcPendingFile* file, const void* output, uint32_t outputSize);

// Threads that make the stored form of large received files (0: one per CPU
// the process may run on, at most 8, and more for the jobs left waiting
// once no file is on its way any more); takes effect when they next start.
void FcArchiveSetPackThreads(uint32_t count);
// Starts the packing threads of this run ahead of the first large file, as
// many as may pack at once when no file arrives any more (one start on the
// caller's thread; each thread starts the next). They go with the next
// FcArchiveShutdown, like the threads started for jobs.
void FcArchiveStartPackThreads();
// Whether the file client waits for files it requested. While it does (and
// after each shutdown) no more jobs than the count are packed at once; once
// it does not, every job still waiting is packed at once, up to the CPUs the
// process may run on (unless a count was set), and a large file's
// compression is split into pieces that the threads run side by side.
void FcArchiveSetArrivals(bool arriving);
// Received files whose stored form is being made on a packing thread.
uint32_t FcArchivePacking();
// Pieces of split compressions run since the process started.
uint32_t FcArchivePiecesRun();

// CRC-32 of the file's bytes, continued over the file id (little-endian).
uint32_t FcChecksum(const void* data, uint32_t size, uint32_t fileId);
