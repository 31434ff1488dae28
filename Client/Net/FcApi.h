// The file client's request side: callers hand it lists of base ids; each
// call becomes a request group, whose ids are mapped through the dependency
// table to the files of their current versions (and the files they need).
// Files that the archive does not hold current are requested from the
// current file server in batches; a group is complete once every one of its
// files sits current in the archive. It also starts and stops the whole file
// client and keeps the progress figures of the loading screen.
//
// Lock order: the queue lock (this module, re-entrant), then the server
// lock, the archive lock or the dependency lock, and the archive lock before
// the dependency lock. The server side and the archive side call in here
// only with their own locks released.
#pragma once
#include <cstdint>

struct ArchiveFile;

// Filled by FcGetProgress: eight words in this order.
struct FcProgress {
    uint32_t fileReceived;     // bytes received of the file now arriving
    uint32_t filePacked;       // its compressed size
    uint32_t filesReceived;
    uint32_t filesNoDownload;  // files that were already here
    uint32_t filesFinished;    // requests destroyed
    uint32_t filesRequested;   // requests created
    uint32_t totalBytes;       // bytes received since start
    uint32_t waiting;          // 1 while a group waits for the dependency table or the executable's id
};
static_assert(sizeof(FcProgress) == 32, "progress record layout");

enum : uint32_t {
    FC_REQUEST_PRIORITY   = 3,     // low two bits of a request word
    FC_REQUEST_SINGLE     = 0x20,  // map the ids, but add none of their dependencies
    FC_REQUEST_EVERYTHING = 0x40,  // every file of the dependency table; the ids are ignored
};

enum : uint32_t {
    FC_MODE_LEVEL      = 3,           // processing level of received files
    FC_MODE_BACKGROUND = 0x40000000,  // heavy files wait, expansions go step by step
    FC_MODE_TRANSFER1  = 0x80000000,  // transfer mode 1 (short round trips)
};

enum : uint32_t {
    FC_BASE_DEPLIST_OLD = 0x1000,
    FC_BASE_DEPLIST     = 0x1001,
    FC_BASE_EXE         = 0x1006,
};

// Connection states, and 3: done / no such group.
enum : uint32_t {
    FC_STATE_LOOKUP    = 0,
    FC_STATE_KNOWN     = 1,
    FC_STATE_CONNECTED = 2,
    FC_STATE_DONE      = 3,
    FC_STATE_NO_SERVER = 4,
};

// Starts the file client on an open archive, in the main event context (the
// context current now, which may be none in tools and tests).
void     FcStartup(ArchiveFile* archive, bool fullyQualified);
// Stops it, outside any event context, after the main context handled quit.
void     FcShutdown();
uint32_t FcRequestFiles(const uint32_t* ids, uint32_t count, uint32_t requestWord);
void     FcCancel(uint32_t groupId);
uint32_t FcGetState(uint32_t groupId);
// Processes received files that need the main event context; 1 when one
// was finished.
int      FcPoll();
void     FcSetDownloadMode(uint32_t word);
uint32_t FcGetProgress(FcProgress* out);
uint32_t FcGetExeFileId(uint32_t* out);
uint32_t FcRequestExeFile();

// Offered to the other file-client modules.
void FcSetServer(uint32_t exeFileId, uint32_t depFileId);
int  FcOnFileReceived(uint32_t fileId, uint32_t checksum, uint32_t size, uint32_t packedSize, void* data);
void FcOnFlushed(uint32_t fileId);
// A received copy could not be used: fetched again, whole, then from
// another server; a file that keeps coming unusable is left out.
void FcOnFileBad(uint32_t fileId, uint32_t baseId);
// The file is not fetched (nor kept from a transfer under way) in this run:
// every group that wants it completes without it. For a file no server
// delivers usable and for code the client refused to run.
void FcLeaveOut(uint32_t fileId);
int  FcDepLoad(uint32_t baseId, uint32_t size, const void* data);
void FcReportCorrupt(uint32_t fileId, uint32_t baseId, int error);
void FcKick(int sweep);

// Figures for tests and diagnosis.
uint32_t FcInFlightCount();
uint32_t FcGroupCount();
uint32_t FcRequestCount();
