// The downloader's request side: the front door through which loaders and
// client modules ask for archive files that may still be missing. Requests
// become file-client groups (FcRequestFiles); while a download mode is set
// they are batched first. Tracked requests keep a pending record, so that
// they can be cancelled, paused around cinematics and sent again on resume.
// Completion functions run from the per-frame poll once the files arrived.
//
// Interactive thread only; the downloader takes no lock of its own.
#pragma once
#include <cstdint>

struct ArchiveFile;
struct FcProgress;

enum : uint32_t {
    DN_REQ_TRACKED       = 0x1,      // pending record in the request set
    DN_REQ_START_COUNT   = 0x2,      // starts the foreground progress count
    DN_REQ_SINGLE        = 0x4,      // the ids without their dependencies
    DN_REQ_BACKGROUND    = 0x8,      // priority 0 (unless urgent); tracked only
    DN_REQ_URGENT        = 0x10,     // priority 2
    DN_REQ_EVERYTHING    = 0x20,     // every file of the dependency table
    DN_REQ_PREFETCH      = 0x10000,  // pending record in the prefetch set
};

enum : uint32_t {
    DN_SET_ARRIVAL    = 0,  // runs once every requested file arrived
    DN_SET_COMPLETION = 1,  // runs once the file client's queue is done
};

// The file-client operations the downloader drives; tests put a stand-in
// here. Null restores the real file client.
struct DnFileClient {
    uint32_t (*requestFiles)(const uint32_t* ids, uint32_t count, uint32_t requestWord);
    void     (*cancel)(uint32_t groupId);
    uint32_t (*getState)(uint32_t groupId);
    int      (*poll)();
    void     (*setDownloadMode)(uint32_t word);
    uint32_t (*getProgress)(FcProgress* out);
    void     (*startup)(ArchiveFile* archive, bool fullyQualified);
    void     (*shutdown)();
    uint32_t (*now)();                                // milliseconds
    void     (*setArchiveMode)(ArchiveFile*, uint32_t mode);  // 0 relaxed, 1 commit
};
void DnSetFileClient(const DnFileClient* calls);
const DnFileClient& DnFc();

// The archive the downloader works on (opened by the start-up).
void         DnSetArchive(ArchiveFile* archive);
// The downloader's archive commit mode: 0 relaxed, 1 commit every write.
void         DnArchiveSetMode(uint32_t mode);

using DnCallback = void (*)();

void     DnSetEnabled(uint32_t enabled);
uint32_t DnIsEnabled();
// The file-client request word of a downloader flags word.
uint32_t DnRequestWord(uint32_t flags);
void     DnSetDownloadMode(uint32_t mode);
void     DnRequestFiles(uint32_t count, const uint32_t* ids, uint32_t flags);
int32_t  DnRequestNow(uint32_t count, const uint32_t* ids, uint32_t flags);
void     DnFlushBatch();
// The pre-game road's download phase (0..4: 1 pre-game, 2 character
// creation or store, 3 load screen, 4 map loaded): flushes the batch and
// sets the file client's mode for it (1 for phases 0 and 3, background for
// 1 and 2, background transfer for 4). Above 4 is fatal.
void     DnSetPhase(uint32_t phase);
// Releases the file client's requests that have ended (done or no server)
// and drops their pending records; live and held-back requests stay.
void     DnReleaseFinished();
void     DnUpdate();
void     DnUpdateProgress();
uint32_t DnIsDownloading();
void     DnCancelPending();
// Clear the prefetch set (cancelling its live requests), then ask for the
// loading screen's manifest (list 1, flags 0), or the tracked form: list 1
// with flags 0x10000 and list 2 with 0x10008.
void     DnRequestManifestFiles();
void     DnRequestManifestFilesTracked();
void     DnSetPaused(uint32_t paused);
void     DnAddCompletionCallback(DnCallback fn, uint32_t set);
void     DnRemoveCompletionCallback(DnCallback fn);
void     DnPollComplete(uint32_t* outBytes);
void     DnPollProgress(uint32_t* outSignature, uint32_t* outPercent, uint32_t* outFraction,
                        uint32_t* outPhase, uint32_t* outBytes, uint32_t* outRate, int32_t* outRemaining);
// Starts the file client on the downloader's archive (inside the main
// event context) and sets download mode 0. 1 to go on.
uint32_t DnStartFileClient(uint32_t fullyQualified);
// Stops the file client and frees every pending record (exit path, outside
// any event context).
void     DnStopFileClient();

// Figures for tests and diagnosis.
uint32_t DnPendingCount(uint32_t prefetchSet);
// The ids and the handle of the n-th record of a set; false past the end.
bool     DnPendingRecordAt(uint32_t prefetchSet, uint32_t n, uint32_t* outCount, uint32_t* outFlags,
                           int32_t* outHandle);
uint32_t DnCallbackCount(uint32_t set);
uint32_t DnBatchCount();
