// The file client against two loopback file servers (127.0.0.1 and
// 127.0.0.2 on one port): a dependency-listed set of files is downloaded
// into a fresh archive through every injected fault, the faulty server is
// then taken away so the client must go on with the other one, and the
// reopened archive must hold every file of the set intact. Each scenario
// runs in a fresh child process with its own main event context; the file
// client's clock is moved on by hand where a wait would take seconds
// (connect spacing, silence limits), never by sleeping.
#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcSrv.h"
#include "Platform/Posix/PosixLookup.h"
#include "Shell/DnsName.h"
#include "Shell/Evt.h"
#include "Tests/Support/FreshChild.h"
#include "Tools/Servers/TestServer/TsFileServer.h"
#include "Tests/Support/ArchiveText.h"
#include "Tests/Integration/FileSet.h"

namespace {


struct Scenario {
    const char*   name;
    ts::FileFault fault;
    uint32_t      times;      // uses of the fault before the faulty server is taken away
    const char*   logged;     // expected in the client's log
};

const Scenario kScenarios[] = {
    {"clean, then keep-alive and the idle limit", ts::FileFault::None, 0, "silent for"},
    {"sequence byte jump", ts::FileFault::SeqJump, 1, "sequence byte out of step"},
    {"size below 4", ts::FileFault::SizeBelow4, 1, "message size"},
    {"size above 32772", ts::FileFault::SizeAbove, 1, "message size"},
    {"header during a transfer", ts::FileFault::HeaderInTransfer, 1, "file header during a transfer"},
    {"compressed size 0", ts::FileFault::PackedZero, 1, "file sizes out of range"},
    {"compressed size too large", ts::FileFault::PackedTooLarge, 1, "file sizes out of range"},
    {"overrun", ts::FileFault::Overrun, 1, "past the announced size"},
    {"unrequested file", ts::FileFault::Unrequested, 1, "unexpected file"},
    {"bad checksum twice", ts::FileFault::BadChecksum, 2, "checksum failed"},
    {"silence while requests are out", ts::FileFault::Silence, 1, "silent for"},
    {"close after a chunk", ts::FileFault::CloseAfterChunk, 1, "dropped: it closed the connection"},
    {"a byte every 200 ms", ts::FileFault::Trickle, 1, "dropped: too slow"},
};

// ---- the child ---------------------------------------------------------------

std::atomic<uint32_t> g_offset{0};
uint32_t Now() { return ExeTimeGetMs() + g_offset.load(); }

struct Child {
    const Scenario*   sc = nullptr;
    const FileSet*    set = nullptr;
    ts::FileService*  service = nullptr;
    ts::TestServer*   servers[2] = {};
    ArchiveFile*      archive = nullptr;
    LogReader*        logs = nullptr;
    uint32_t          group = 0;
    int               phase = 0;  // 0 downloading, 1 waiting for the keep-alive, 2 for the idle limit
    uint32_t          idleFrames = 0;
    bool              stopped = false;  // the faulty server is gone
    uint32_t          silentJumps = 0;
    size_t            droppedFrom = 0;  // the log's length when the idle limit was passed
    uint32_t          frames = 0;
    uint32_t          framesSinceFault = 0;
    std::string       log;
    std::string       failure;
};
Child g;

void ReadLogs() {
    int32_t level;
    while (const char16_t* t = LogReaderNext(g.logs, &level)) {
        g.log.append(std::string(t, t + std::char_traits<char16_t>::length(t)));
        g.log += '\n';
    }
}

void Quit(const std::string& why) {
    if (g.phase < 0) return;
    g.failure = why;
    g.phase = -1;
    EvtQuitContext();
}

void Frame(const EvtDispatchInfo*, const void*) {
    ++g.frames;
    FcPoll();
    ReadLogs();
    const ts::FileStats st = g.service->Stats();
    const bool connected = FcSrvGetState() == FC_STATE_CONNECTED;
    // The faulty server goes once it has done its harm and the client has
    // told of it: stopped earlier, its close could overtake the faulty bytes
    // still on their way (a close with unread data resets the connection).
    // A reason that never comes is reported at the end, not waited for
    // without bound.
    if (g.sc->times && !g.stopped && st.faultsDone >= g.sc->times && st.faultServer < 2 &&
        (g.sc->fault != ts::FileFault::Silence || st.silentConnections == 0)) {
        const bool told = !*g.sc->logged || g.log.find(g.sc->logged) != std::string::npos;
        if (told || ++g.framesSinceFault > 600) {
            g.servers[st.faultServer]->Stop();
            g.stopped = true;
        }
    }
    // A silent server: past the 30-second limit at once, and again every
    // 60 frames while the silent connection stays open. The server counts a
    // connection as silent as soon as it has taken it; on a busy machine the
    // client may start its clock for the requests after the first jump, and
    // without another one it would wait for ever.
    if (st.silentConnections > 0 && g.silentJumps++ % 60 == 0) g_offset += 30001;
    // No server: on to the next connect attempt (the spacing is 10 s per
    // server and 5 s per group; the steps stop inside the 3-10 s window in
    // which an unanswered attempt counts towards settling).
    if (!connected) {
        if (++g.idleFrames % 8 == 0) g_offset += 3500;
    } else {
        g.idleFrames = 0;
    }
    if (g.phase == 0 && FcGetState(g.group) == FC_STATE_DONE) {
        if (g.sc->fault != ts::FileFault::None) return Quit("");
        g.phase = 1;
        g_offset += 300001;  // five minutes without a message: a keep-alive
    } else if (g.phase == 1 && st.keepAlives >= 1) {
        g.phase = 2;
        g.droppedFrom = g.log.size();
        g_offset += 60001;  // six minutes since the server was heard: dropped
    } else if (g.phase == 2 && (!connected || g.log.find("silent for", g.droppedFrom) != std::string::npos)) {
        // The drop is read from the log as well: on a busy machine the
        // client can connect again between two frames, and the frame would
        // never see it unconnected.
        return Quit("");
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    g.logs = LogReaderOpen(0);
    EvtAddHandler(EVT_FRAME, Frame, 0);
    FcSrvCalls calls{};
    calls.now = Now;
    FcSrvSetCalls(calls);
    // A dripping server is measured over 2 s rather than 30.
    if (g.sc->fault == ts::FileFault::Trickle) FcSrvSetMinRate(2000, FCSRV_MIN_RATE);
    FcStartup(g.archive, false);
    g.group = FcRequestFiles(g.set->want.data(), uint32_t(g.set->want.size()), 1);
}

std::string RunChild(const Scenario& sc, const std::string& archivePath) {
    alarm(150);
    FileSet set = LoadFileSet();
    if (set.files.empty()) return "no file set";
    ts::FileService service;
    for (const SetFile& f : set.files) service.AddFile(f.fileId, f.content);
    service.SetAnnouncement(set.depFileId, set.exeFileId);
    service.SetChunk(3000);  // above the client's in-place limit of 1460
    if (sc.fault != ts::FileFault::None) {
        service.SetFault(sc.fault, sc.times, ~0u, sc.fault == ts::FileFault::BadChecksum ? 0x3301 : 0);
    }
    ts::TestServer a, b;
    // One port on both addresses.
    bool listening = false;
    for (int i = 0; i < 20 && !listening; ++i) {
        a.Stop();
        if (!a.Start(0, 0x7F000001)) continue;
        listening = b.Start(a.Port(), 0x7F000002);
    }
    if (!listening) return "cannot listen on 127.0.0.1 and 127.0.0.2 with one port";
    a.SetHandler(ts::Kind::File, service.MakeHandler(0));
    b.SetHandler(ts::Kind::File, service.MakeHandler(1));
    // Host names: "File1" is 127.0.0.1, "File2" 127.0.0.2, the rest none.
    for (uint32_t n = 1; n <= FCSRV_SLOTS; ++n) {
        char16_t host[128];
        DnsBuildHostName(0, u"File", n, 0, 128, host, 0);
        std::string name(host, host + std::char_traits<char16_t>::length(host));
        uint32_t addr = htonl(n == 1 ? 0x7F000001 : 0x7F000002);
        PlatLookupSetOverride(name.c_str(), &addr, n <= 2 ? 1 : 0, 0);
    }
    FcSrvNet net = FcSrvDefaultNet();
    static uint16_t port;
    port = a.Port();
    net.loadPort = [] { return uint32_t(port); };
    net.savePort = [](uint32_t) {};
    FcSrvSetNet(net);

    const std::u16string path(archivePath.begin(), archivePath.end());
    uint32_t err = 0;
    // The default archive of the file layer, as the client's is: the map
    // writes the expanded copy of a received map there (stream 1).
    HArchive handle = FileOpenArchive(path.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &err, nullptr);
    if (!handle) return "cannot create the archive";
    FileSetDefaultArchive(handle);
    g.archive = static_cast<ArchiveFile*>(FileGetImpl(handle));
    g.sc = &sc;
    g.set = &set;
    g.service = &service;
    g.servers[0] = &a;
    g.servers[1] = &b;
    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) return "no main context";
    ExeWaitForExit();
    FcShutdown();
    ReadLogs();
    if (ExeFileCommitWait(g.archive)) return "commit failed";
    FileSetDefaultArchive(nullptr);
    HandleClose(handle);
    a.Stop();
    b.Stop();
    std::string out = g.failure;
    if (*sc.logged && g.log.find(sc.logged) == std::string::npos)
        out += std::string("not logged: \"") + sc.logged + "\"; ";
    const ts::FileStats st = service.Stats();
    if (sc.times && st.faultsDone < sc.times) out += "the fault was not injected; ";
    if (!st.protocolErrors.empty()) out += "server: " + st.protocolErrors;
    uint32_t fromSecond = 0;
    for (const ts::FileRequestSeen& r : st.requests) fromSecond += r.server != st.faultServer;
    if (sc.times && !fromSecond) out += "no fail-over: the other server was never asked; ";
    if (sc.fault == ts::FileFault::BadChecksum) {
        uint32_t asked = 0;
        for (const ts::FileRequestSeen& r : st.requests) asked += r.fileId == 0x3301;
        if (asked != 3) out += "the bad file was asked for " + std::to_string(asked) + " times, not 3; ";
    }
    if (sc.fault == ts::FileFault::None && st.acks == 0) out += "no acknowledgement; ";
    return out;
}

// ---- the parent: the archive as a fresh process sees it ---------------------

std::string Read(ArchiveFile* a, uint32_t id) { return ArchiveFileText(a, id); }

// What a fresh process finds in the archive: every file of the set's
// closure by base id and by file id, current, nothing parked, nothing else.
std::string Verify(const std::string& path) {
    const FileSet set = LoadFileSet();
    const std::u16string wpath(path.begin(), path.end());
    uint32_t err = 0;
    ArchiveFile* a = ExeFileOpenArchive(wpath.c_str(), FILE_OPEN_READ_ONLY, &err, nullptr);
    if (!a) return "the archive does not open (" + std::to_string(err) + ")";
    std::map<uint32_t, const SetFile*> byId;
    for (const SetFile& f : set.files) byId[f.fileId] = &f;
    std::ostringstream out;
    out << std::hex;
    for (auto [fileId, baseId] : set.closure) {
        const SetFile& f = *byId.at(fileId);
        if (!SetStoredMatches(f, Read(a, baseId))) out << "base id " << baseId << " does not hold its content; ";
        if (!SetStoredMatches(f, Read(a, fileId))) out << "file id " << fileId << " does not hold its content; ";
        if (SetFileIsTerrainTexture(f) && !SetStoredIsExpandedTexture(Read(a, fileId)))
            out << "terrain texture " << fileId << " was not expanded; ";
        uint32_t lo = 0, hi = 0;
        if (!ExeFileGetAliasRange(a, baseId, &lo, &hi) || lo != baseId || hi != fileId)
            out << "names of " << baseId << ": " << lo << "-" << hi << "; ";
        if (ExeFileHasStream(a, fileId, 255)) out << "a parked download of " << fileId << " left behind; ";
        if (SetFileIsMap(f) && !ExeFileHasStream(a, fileId, 1)) out << "map " << fileId << " lost its expanded copy; ";
    }
    if (Read(a, set.depFileId).size() != byId.at(set.depFileId)->content.size()) out << "no dependency list; ";
    if (Read(a, 0x3901) != "<none>") out << "a file nobody asked for was stored; ";
    if (Read(a, 0x7FFF0001) != "<none>") out << "the unrequested file was stored; ";
    ExeFileCloseArchive(a);
    return out.str();
}

class FileClientLoopback : public ::testing::TestWithParam<size_t> {};

TEST_P(FileClientLoopback, DownloadsTheSetThroughTheFaultIntoAnArchiveThatReopensIntact) {
    const Scenario& sc = kScenarios[GetParam()];
    SCOPED_TRACE(sc.name);
    const FreshChildDir dir("fileclient");
    const std::string path = dir.Dir() + "/scenario" + std::to_string(GetParam()) + ".dat";
    EXPECT_CLEAN_IN_FRESH_CHILD(RunChild(sc, path));
    EXPECT_CLEAN_IN_FRESH_CHILD(Verify(path));  // as another process finds the archive
}

INSTANTIATE_TEST_SUITE_P(Faults, FileClientLoopback,
                         ::testing::Range(size_t(0), sizeof kScenarios / sizeof kScenarios[0]),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string n;
                             for (const char* p = kScenarios[info.param].name; *p && *p != ','; ++p)
                                 n += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace
