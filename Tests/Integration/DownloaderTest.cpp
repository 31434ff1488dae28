// The downloader over the real file client and a loopback file server: a
// batched, tracked request is sent when a completion function is added, the
// progress figures run from 0 to 4096 without going backwards while the
// files arrive, the arrival and completion functions run from the frame
// poll, and the archive then holds every file of the request's closure.
#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeIo.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnTrack.h"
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


std::atomic<uint32_t> g_offset{0};
uint32_t Now() { return ExeTimeGetMs() + g_offset.load(); }

// The download mode the request is made in, its flags, and whether the
// arrival function returns the downloader to mode 0 (as the game root does
// when the game view closes).
struct Road {
    uint32_t mode;
    uint32_t flags;
    bool     backToZero;
};

struct Child {
    const FileSet* set = nullptr;
    Road road{3, DN_REQ_TRACKED | DN_REQ_START_COUNT, false};
    uint32_t arrived = 0, completed = 0;
    uint32_t lastFraction = 0, firstSignature = 0, lastSignature = 0, lastPhase = 0, frames = 0, idle = 0;
    uint32_t batchBeforeAdd = 0, sentBeforeAdd = 0;
    std::string failure;
    bool quitting = false;
};
Child g;

void Fail(const std::string& why) {
    if (g.failure.empty()) g.failure = why;
    if (!g.quitting) {
        g.quitting = true;
        EvtQuitContext();
    }
}

void Arrived() {
    ++g.arrived;
    if (g.road.backToZero) DnSetDownloadMode(0);
}
void Completed() {
    ++g.completed;
    if (!g.quitting) {
        g.quitting = true;
        EvtQuitContext();
    }
}

void Frame(const EvtDispatchInfo*, const void*) {
    ++g.frames;
    DnUpdate();
    uint32_t sig = 0, percent = 0, fraction = 0, phase = 0, bytes = 0, rate = 0;
    int32_t remaining = 0;
    DnPollProgress(&sig, &percent, &fraction, &phase, &bytes, &rate, &remaining);
    if (fraction < g.lastFraction) Fail("the fraction went back from " + std::to_string(g.lastFraction));
    g.lastFraction = fraction;
    g.lastSignature = sig;
    g.lastPhase = phase;
    if (g.completed && g.lastFraction != 4096) Fail("completed at fraction " + std::to_string(fraction));
    if (FcSrvGetState() != FC_STATE_CONNECTED && ++g.idle % 8 == 0) g_offset += 3500;
    if (g.frames == 60 * 20) {
        FcProgress p{};
        const uint32_t state = FcGetProgress(&p);
        Fail("no completion after 1200 frames: state " + std::to_string(state) + ", received " +
             std::to_string(p.filesReceived) + " of " + std::to_string(p.filesRequested) + ", finished " +
             std::to_string(p.filesFinished) + ", arrival " + std::to_string(g.arrived) + ", fraction " +
             std::to_string(fraction) + ", phase " + std::to_string(phase));
    }
}

void Init(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    EvtAddHandler(EVT_FRAME, Frame, 0);
    FcSrvCalls calls{};
    calls.now = Now;
    FcSrvSetCalls(calls);
    DnStartFileClient(0);
    DnTrackBegin(1, 0);
    {
        // The display's signature before anything is asked for: the end
        // must differ from it, however few frames the download takes.
        uint32_t percent = 0, fraction = 0, phase = 0, bytes = 0, rate = 0;
        int32_t remaining = 0;
        DnPollProgress(&g.firstSignature, &percent, &fraction, &phase, &bytes, &rate, &remaining);
    }
    DnSetDownloadMode(g.road.mode);  // every mode but 0 batches
    DnRequestFiles(uint32_t(g.set->want.size()), g.set->want.data(), g.road.flags);
    g.batchBeforeAdd = DnBatchCount();
    g.sentBeforeAdd = DnPendingCount(0);
    DnAddCompletionCallback(Arrived, DN_SET_ARRIVAL);  // flushes the batch first
    DnAddCompletionCallback(Completed, DN_SET_COMPLETION);
    if (DnPendingCount(0) != 1 || !DnIsDownloading()) Fail("the batch was not sent by the registration");
    if (DnTrackMode() & DN_TRACK_WAITING) Fail("the counting request left the display waiting");
}

std::string Read(ArchiveFile* a, uint32_t id) { return ArchiveFileText(a, id); }

std::string RunChild(const std::string& archivePath, Road road) {
    g.road = road;
    alarm(150);
    FileSet set = LoadFileSet();
    if (set.files.empty() || set.want.empty()) return "no file set";
    ts::FileService service;
    for (const SetFile& f : set.files) service.AddFile(f.fileId, f.content);
    service.SetAnnouncement(set.depFileId, set.exeFileId);
    service.SetChunk(3000);
    ts::TestServer a;
    if (!a.Start(0, 0x7F000001)) return "cannot listen on 127.0.0.1";
    a.SetHandler(ts::Kind::File, service.MakeHandler(0));
    for (uint32_t n = 1; n <= FCSRV_SLOTS; ++n) {
        char16_t host[128];
        DnsBuildHostName(0, u"File", n, 0, 128, host, 0);
        std::string name(host, host + std::char_traits<char16_t>::length(host));
        uint32_t addr = htonl(0x7F000001);
        PlatLookupSetOverride(name.c_str(), &addr, n == 1 ? 1 : 0, 0);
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
    ArchiveFile* archive = static_cast<ArchiveFile*>(FileGetImpl(handle));
    DnSetArchive(archive);
    g.set = &set;
    if (!EvtCreateMainContext(Init, 0, nullptr, nullptr)) return "no main context";
    ExeWaitForExit();
    DnTrackEnd();
    DnStopFileClient();
    a.Stop();
    std::string out = g.failure;
    if (g.batchBeforeAdd != set.want.size() || g.sentBeforeAdd != 0)
        out += "download mode " + std::to_string(road.mode) + " did not batch; ";
    if (g.arrived != 1 || g.completed != 1)
        out += "arrival " + std::to_string(g.arrived) + ", completion " + std::to_string(g.completed) + "; ";
    if (g.lastFraction != 4096 || g.lastPhase != 4)
        out += "ended at fraction " + std::to_string(g.lastFraction) + ", phase " + std::to_string(g.lastPhase) + "; ";
    if (g.firstSignature == g.lastSignature) out += "the signature never changed; ";
    if (DnPendingCount(0) + DnPendingCount(1)) out += "pending records left; ";
    for (auto [fileId, baseId] : set.closure) {
        for (const SetFile& f : set.files) {
            if (f.fileId != fileId) continue;
            const std::string stored = Read(archive, baseId);
            if (!SetStoredMatches(f, stored)) out += "base id " + std::to_string(baseId) + " missing; ";
            if (SetFileIsTerrainTexture(f) && !SetStoredIsExpandedTexture(stored))
                out += "terrain texture " + std::to_string(fileId) + " was not expanded; ";
            if (SetFileIsMap(f) && !ExeFileHasStream(archive, fileId, 1))
                out += "map " + std::to_string(fileId) + " lost its expanded copy; ";
        }
    }
    if (ExeFileCommitWait(archive)) out += "commit failed; ";
    FileSetDefaultArchive(nullptr);
    HandleClose(handle);
    return out;
}

class DownloaderLoopback : public ::testing::TestWithParam<Road> {};

TEST_P(DownloaderLoopback, ABatchedTrackedRequestCompletesWithSteadyProgress) {
    const FreshChildDir dir("downloader");
    const std::string path = dir.Dir() + "/download.dat";
    EXPECT_CLEAN_IN_FRESH_CHILD(RunChild(path, GetParam()));
}

// Mode 3 processes every level. Modes 1 and 2 (in the game) process only
// urgent files, and heavy expansions (maps) wait while the game runs: what
// arrives then is parked, the completion functions wait, and everything is
// stored once the mode returns to 0.
INSTANTIATE_TEST_SUITE_P(Modes, DownloaderLoopback,
                         ::testing::Values(Road{3, DN_REQ_TRACKED | DN_REQ_START_COUNT, false},
                                           Road{1, DN_REQ_TRACKED | DN_REQ_START_COUNT, true},
                                           Road{2, DN_REQ_TRACKED | DN_REQ_START_COUNT, true},
                                           Road{1, DN_REQ_TRACKED | DN_REQ_URGENT | DN_REQ_START_COUNT, true},
                                           Road{2, DN_REQ_TRACKED | DN_REQ_URGENT | DN_REQ_START_COUNT, true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return "Mode" + std::to_string(info.param.mode) +
                                    ((info.param.flags & DN_REQ_URGENT) ? "Urgent" : "Tracked");
                         });

}  // namespace
