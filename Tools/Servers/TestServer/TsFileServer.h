// The file-server side of the test server: announces itself, takes request
// batches, acknowledgements, keep-alives, cancels and window options, and
// answers one file at a time as a header and data messages of a set size
// (some above the client's in-place limit), never more than one message
// beyond the client's announced window ahead of its acknowledgements.
// Delays before answering and between data messages make latency and round
// trips measurable; faults are injected on request. Every server of one
// service shares its files, faults and figures, so several listeners on
// 127.0.0.1, 127.0.0.2, ... can serve one client.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Tools/Servers/TestServer/TestServer.h"

namespace ts {

enum class FileFault : uint8_t {
    None,
    SeqJump,           // a message whose sequence byte is two ahead
    SizeBelow4,        // a message header with size 3
    SizeAbove,         // a message header with size 32773
    HeaderInTransfer,  // a second file header after the first data message
    PackedZero,        // a file header with compressed size 0
    PackedTooLarge,    // a file header with compressed size 0x3F00001
    Overrun,           // a data message past the announced compressed size
    Unrequested,       // a whole file nobody asked for
    BadChecksum,       // the file (or any file, id 0) with a wrong checksum
    Silence,           // after the first request: nothing more, ever
    SilentFromStart,   // nothing at all, not even the announcement
    // The next two apply from the first connection that sends file data.
    CloseAfterChunk,   // the connection closes after every data message
    Trickle,           // file data one byte every 200 ms
};

struct FileRequestSeen {
    uint32_t fileId;
    uint32_t offeredRef;
    uint32_t server;  // the listener's index
};

struct FileStats {
    std::vector<FileRequestSeen> requests;
    std::vector<uint32_t>        sent;       // file ids sent whole
    std::vector<uint32_t>        windows;    // option values announced
    uint64_t                     acked = 0;  // bytes the acknowledgements carried
    uint32_t                     acks = 0, keepAlives = 0, cancels = 0, connections = 0;
    uint32_t                     faultsDone = 0;
    uint32_t                     faultServer = ~0u;      // the listener of the last fault
    uint32_t                     silentConnections = 0;  // connections now held silent
    std::string                  protocolErrors;         // what the server could not read
};

class FileService {
public:
    FileService();
    ~FileService();  // after every server using its handlers has stopped
    FileService(const FileService&) = delete;
    FileService& operator=(const FileService&) = delete;

    // Content by file id; with a reference the client offers, a file whose
    // reference the service holds is sent as a delta against it.
    void AddFile(uint32_t fileId, std::vector<uint8_t> content);
    void SetAnnouncement(uint32_t depFileId, uint32_t exeFileId);
    void SetChunk(uint32_t bodyBytes);  // 1..32768
    void SetCompress(bool compress);    // whole files compressed (else sent raw)
    void SetDelays(uint32_t answerMs, uint32_t chunkMs);
    // The fault on listener `server` (or every one: ~0u), `times` times;
    // fileId narrows BadChecksum.
    void SetFault(FileFault fault, uint32_t times, uint32_t server = ~0u, uint32_t fileId = 0);

    // The handler for listener number `server`.
    Handler MakeHandler(uint32_t server);

    FileStats Stats();
    // Waits until pred(stats) holds, at most ms.
    bool WaitFor(const std::function<bool(const FileStats&)>& pred, uint32_t ms);

    struct Impl;

private:
    Impl* impl_;
};

// A file set as a list names it: one "ID PATH" a line, PATH relative to the
// list's folder (or absolute), '#' starting a comment line; the form
// `mkdata.py serve` writes. False with the line at fault in *error, and
// nothing added, when a line or a file cannot be read or an id is given
// twice.
using FileSet = std::map<uint32_t, std::vector<uint8_t>>;
bool ReadFileList(const std::string& listPath, FileSet* set, std::string* error);

// The start-up files of a current client: every id of the start-up manifest
// and of the given set as a base id, and the dependency list naming them all, in which the first start-up file needs every file of
// the set, so that the start-up update fetches the set with it (the list
// is announced as the version its content names); the announced executable is the client's own (`exeFileId`). Each base id is
// served as the version its content names, `FileVersionId`, so a file
// whose content changed is fetched anew by a client that holds the old
// one. `manifest` lists the start-up manifest's ids (a set file with such
// an id serves its own content, the others a line of text). Returns the
// served file id of every base id, the list's (0x1001) among them.
std::map<uint32_t, uint32_t> AddStartupFiles(FileService* files, const std::vector<uint32_t>& manifest,
                                             const FileSet& set, uint32_t exeFileId);

// The file id of a content's version: 0x40000000 and up, above every base
// id of the loopback set, and the same for the same content.
uint32_t FileVersionId(const std::vector<uint8_t>& content, uint32_t baseId);

// The checksum the client expects: CRC-32 of the content continued over the
// file id's four bytes (little-endian), computed with zlib.
uint32_t FileChecksum(const std::vector<uint8_t>& content, uint32_t fileId);

}  // namespace ts
