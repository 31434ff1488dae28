// The client program's game data through its start-up update, headless, as
// an installed copy beside the loopback login, game and file servers: the
// file server serves the file set `mkdata.py serve` writes (forms, images,
// the map) and the portal stand-in, the start-up update fetches them into
// the client's archive, and the client plays its start-up character into
// the downloaded map.
//   - a first start fetches the whole set; a second finds it current and
//     fetches nothing, and still reaches the map;
//   - a file server that is down at the start: the update says so, keeps
//     trying, and fetches the set once the server is up; what the archive
//     held before stays;
//   - a file that arrives damaged is fetched again, and the road goes on.
#include "Base/Exe/ExeFile.h"
#include "Tests/Integration/LoopbackHost.h"
#include "Client/Const/Const.h"
#include "Platform/Os/PlatReg.h"
#include "Tests/Shell/ChildRun.h"
#include "Tests/Support/ArchiveText.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsFileServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPortalFileId = 376457, kFormFileId = 96337, kMapFileId = 65288, kDepBaseId = 0x1001;
constexpr uint32_t kKeptFileId = 4242;  // a file the archive held before the run
const char kKept[] = "stored before the update\n";

struct Outcome {
    std::string err;
    int         status = -1;
    bool        exited = false;
};

// Reads the child's output from `fd` into `text` until `seen`(text) holds,
// the output closes or timeoutMs pass; true when `seen` held.
template <class Seen>
bool ReadUntil(int fd, std::string& text, long timeoutMs, Seen seen) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!seen(text) && childrun::ElapsedMs(start) < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
        }
    }
    return seen(text);
}

size_t Requests(const ts::FileStats& stats, uint32_t fileId) {
    return size_t(std::count_if(stats.requests.begin(), stats.requests.end(),
                                [&](const ts::FileRequestSeen& r) { return r.fileId == fileId; }));
}

// An installed client in a scratch home, with the data set the loopback
// file server serves.
class ClientUpdateRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyupdateroad", &home, &client));
        const std::string setDir = home + "/set";
        ASSERT_EQ(std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' serve '" + setDir + "'").c_str()), 0);
        std::string error;
        ASSERT_TRUE(ts::ReadFileList(setDir + "/files.list", &set, &error)) << error;
        ASSERT_TRUE(set.count(kFormFileId) && set.count(kMapFileId));
        const std::string portalList = home + "/portal.list";
        std::ofstream(portalList) << kPortalFileId << " " << VY_PORTAL_LIB << "\n";
        ASSERT_TRUE(ts::ReadFileList(portalList, &set, &error)) << error;
        // An installed copy: its path is the recorded install path.
        const std::string hive = home + "/config/Velmora/registry";
        PlatRegSetHiveFile(PLAT_REG_USER, hive.c_str(), false);
        const std::u16string path(client.begin(), client.end());
        ASSERT_EQ(PlatRegKeyCreate(PLAT_REG_USER, u"Software\\Corvane\\Velmora"), 0);
        ASSERT_EQ(PlatRegValueSet(PLAT_REG_USER, u"Software\\Corvane\\Velmora", u"Path", 1, path.c_str(),
                                  uint32_t((path.size() + 1) * 2)),
                  0);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        world = std::make_shared<ts::LoginWorld>();
        world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
        world->instanceMap = 12;
        world->instanceMapFile = kMapFileId;
    }
    void TearDown() override { childrun::RemoveTree(home); }

    // The set as the loopback server program serves it; the file ids of
    // its versions by base id land in `served`.
    void Serve(ts::FileService* files) {
        uint32_t count = 0;
        const uint32_t* ids = ConstManifestGet(0, &count);
        served = ts::AddStartupFiles(files, std::vector<uint32_t>(ids, ids + count), set, CONST_EXE_FILE_ID);
    }

    // The login and game servers (and the file server when `files` is
    // given) on port 6112 of a loopback address of this run's own.
    uint32_t Listen(ts::TestServer* server, ts::FileService* files, uint32_t host = 0) {
        server->SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server->SetHandler(ts::Kind::Game, ts::GameHandler(world));
        if (files) server->SetHandler(ts::Kind::File, files->MakeHandler(0));
        if (host) return server->Start(6112, host) ? host : 0;
        host = loopback::StartOnOwnAddress(*server, 41, 13);
        std::lock_guard<std::mutex> g(world->lock);
        world->gameHost = host;
        return host;
    }

    pid_t Start(uint32_t host, int* errFd) {
        const std::string addr = loopback::Address(host);
        return childrun::Spawn({client, "-nosound", "-authsrv", addr, "-filesrv", addr, "-email", "ada@example.com",
                                "-password", "correct horse", "-character", "Ada Prime"},
                               childrun::Environment(home, {"VELMORA_GFX=headless",
                                                            "VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath}),
                               errFd);
    }

    // The client's output until the game view is up in the downloaded map
    // (then it is asked to quit), the client ends, or 90 s pass; and how it
    // ended.
    Outcome Finish(pid_t pid, int errFd) {
        Outcome out;
        out.err = childrun::ReadAndStopWhen(pid, errFd, 90000, [](const std::string& e) {
            return e.find("the game view is up") != std::string::npos;
        });
        out.exited = childrun::Reap(pid, &out.status);
        return out;
    }

    Outcome Run(ts::FileService* files) {
        ts::TestServer server;
        const uint32_t host = Listen(&server, files);
        EXPECT_NE(host, 0u);
        int errFd = -1;
        const pid_t pid = Start(host, &errFd);
        EXPECT_NE(pid, 0);
        Outcome out = Finish(pid, errFd);
        server.Stop();
        return out;
    }

    // The road's end and a clean exit.
    static void ExpectTheMap(const Outcome& r) {
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;
        EXPECT_NE(r.err.find("Vy: map 12 loaded (file 65288)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Vy: map 12 entered as \"Ada Prime\"; the game view is up"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("correct horse"), std::string::npos);
    }

    // Every set file in the archive as served (a terrain texture as its
    // expansion of what was served), and the kept file as it was
    // when one was put there; read in a child so that the test process's
    // file layer stays untouched for the tests that fork clients after it.
    void ExpectTheSetStored(bool kept) {
        std::vector<uint32_t> ids;
        for (const auto& entry : set) ids.push_back(entry.first);
        if (kept) ids.push_back(kKeptFileId);
        const ArchiveRead r = ArchiveFilesInChild(std::u16string(client.begin(), client.end()) + u".dat", ids);
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.openedHow, uint32_t(ARCHIVE_OPENED));
        for (const auto& [id, content] : set) {
            const std::string served(content.begin(), content.end()), &stored = r.files.at(id);
            if (served.compare(0, 4, "ATTX") == 0 && stored != served) {
                // A terrain texture is stored as its expansion: the picture as
                // served, then the blend tiles and the trailer.
                EXPECT_EQ(stored.compare(0, served.size(), served), 0) << "file " << id << " lost its picture";
                EXPECT_EQ(stored.size() > 4 ? stored.substr(stored.size() - 4) : "", "XTTA") << "file " << id;
                continue;
            }
            EXPECT_TRUE(stored == served) << "file " << id << " is not stored as served";
        }
        if (kept) {
            EXPECT_EQ(r.files.at(kKeptFileId), kKept);
        }
    }

    // An archive holding one file of its own before the client first runs.
    void PutKeptFile() {
        const std::string kept = home + "/kept";
        std::ofstream(kept, std::ios::binary) << kKept;
        ASSERT_EQ(std::system((std::string(VY_PYTHON3) + " '" + VY_MKDATA + "' pack '" + client + ".dat' " +
                               std::to_string(kKeptFileId) + "='" + kept + "'")
                                  .c_str()),
                  0);
    }

    std::string home, client;
    ts::FileSet set;
    std::map<uint32_t, uint32_t> served;
    std::shared_ptr<ts::LoginWorld> world;
};

TEST_F(ClientUpdateRoad, TheFirstStartFetchesTheDataSetAndTheSecondFindsItCurrent) {
    PutKeptFile();
    {
        ts::FileService files;
        Serve(&files);
        files.SetChunk(8192);
        files.SetDelays(0, 3);  // the download spans several label updates
        const Outcome r = Run(&files);
        ExpectTheMap(r);
        EXPECT_NE(r.err.find("Vy: update: Downloading "), std::string::npos) << r.err;
        const ts::FileStats stats = files.Stats();
        for (const auto& [id, content] : set)
            EXPECT_EQ(std::count(stats.sent.begin(), stats.sent.end(), served[id]), 1) << "file " << id << " sent";
        EXPECT_EQ(stats.protocolErrors, "");
        ExpectTheSetStored(true);
    }
    {
        ts::FileService files;
        Serve(&files);
        const Outcome r = Run(&files);
        ExpectTheMap(r);
        EXPECT_EQ(r.err.find("Vy: update: Downloading "), std::string::npos) << r.err;
        const ts::FileStats stats = files.Stats();
        for (const auto& [id, content] : set)
            EXPECT_EQ(Requests(stats, served[id]), 0u) << "file " << id << " asked again";
        EXPECT_EQ(stats.protocolErrors, "");
        ExpectTheSetStored(true);
    }
    {
        // A new version of the form file: it alone is fetched, and replaces
        // the old one.
        const std::string more = "\n";
        set[kFormFileId].insert(set[kFormFileId].end(), more.begin(), more.end());
        ts::FileService files;
        Serve(&files);
        const Outcome r = Run(&files);
        ExpectTheMap(r);
        const ts::FileStats stats = files.Stats();
        for (const auto& [id, content] : set)
            EXPECT_EQ(Requests(stats, served[id]), id == kFormFileId ? 1u : 0u) << "file " << id;
        ExpectTheSetStored(true);
    }
}

TEST_F(ClientUpdateRoad, AFileServerThatIsDownIsTriedAgainUntilItAnswers) {
    struct Case {
        const char* name;
        size_t      sentBefore;  // files the server sends whole before it goes down (0: down from the start)
    };
    const Case cases[] = {
        {"down at the start", 0},
        {"down in the middle of the download", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((client + ".dat").c_str());
        PutKeptFile();
        // The login and game servers, and at first the file server only
        // when it goes down later; a slow one, so that it goes down in the
        // middle.
        ts::FileService early;
        Serve(&early);
        early.SetChunk(2048);
        early.SetDelays(0, 10);
        ts::TestServer first;
        const uint32_t host = Listen(&first, c.sentBefore ? &early : nullptr);
        ASSERT_NE(host, 0u);
        int errFd = -1;
        const pid_t pid = Start(host, &errFd);
        ASSERT_NE(pid, 0);
        std::string err;
        if (c.sentBefore) {
            ASSERT_TRUE(early.WaitFor([&](const ts::FileStats& st) { return st.sent.size() >= c.sentBefore; }, 60000));
            first.Stop();
        }
        ReadUntil(errFd, err, 60000, [](const std::string& e) {
            return e.find("Vy: update: no file server answered") != std::string::npos;
        });
        EXPECT_NE(err.find("Vy: update: no file server answered (attempt 1); trying again"), std::string::npos) << err;
        // The update has not finished: the loading stage may have begun
        // (its manifest came whole), but files remain.
        EXPECT_EQ(err.find("Vy: update: Loading (100%) 0 files remaining"), std::string::npos) << err;
        // Then all three on the same address.
        first.Stop();
        ts::FileService files;
        Serve(&files);
        ts::TestServer second;
        ASSERT_EQ(Listen(&second, &files, host), host);
        Outcome r = Finish(pid, errFd);
        second.Stop();
        r.err = err + r.err;
        ExpectTheMap(r);
        EXPECT_NE(r.err.find("Vy: update: Loading (100%) 0 files remaining"), std::string::npos) << r.err;
        ExpectTheSetStored(true);
        // What arrived whole before the server went down is not fetched
        // again.
        const ts::FileStats before = early.Stats(), after = files.Stats();
        for (uint32_t fileId : before.sent) EXPECT_EQ(Requests(after, fileId), 0u) << "file " << fileId;
    }
}

TEST_F(ClientUpdateRoad, ADamagedDownloadIsFetchedAgain) {
    struct Case {
        const char* name;
        uint32_t    fileId;  // the file that arrives damaged once
    };
    const Case cases[] = {
        {"the form file", kFormFileId},
        {"the map", kMapFileId},
        {"the portal stand-in", kPortalFileId},
        {"the dependency list", kDepBaseId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((client + ".dat").c_str());
        ts::FileService files;
        Serve(&files);
        const uint32_t fileId = served.at(c.fileId);
        files.SetFault(ts::FileFault::BadChecksum, 1, ~0u, fileId);
        const Outcome r = Run(&files);
        ExpectTheMap(r);
        const ts::FileStats stats = files.Stats();
        EXPECT_EQ(stats.faultsDone, 1u);
        EXPECT_EQ(Requests(stats, fileId), 2u) << "the damaged file is asked for again, once";
        EXPECT_EQ(std::count(stats.sent.begin(), stats.sent.end(), fileId), 2);
        ExpectTheSetStored(false);
    }
}

// A file server that ends the connection, or sends bytes out of step, is
// named on standard error with the cause; the update tries again on its own
// and the road goes on.
TEST_F(ClientUpdateRoad, ADroppedFileServerConnectionIsToldWithItsCause) {
    struct Case {
        const char*   name;
        ts::FileFault fault;
        const char*   told;
    };
    const Case cases[] = {
        {"the server closes after a chunk", ts::FileFault::CloseAfterChunk,
         " dropped: it closed the connection "},
        {"bytes out of step", ts::FileFault::SeqJump, " dropped: sequence byte out of step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((client + ".dat").c_str());
        ts::FileService files;
        Serve(&files);
        files.SetFault(c.fault, 1);
        const Outcome r = Run(&files);
        ExpectTheMap(r);
        EXPECT_EQ(files.Stats().faultsDone, 1u);
        bool told = false;
        for (size_t at = r.err.find("Vy: file server "); at != std::string::npos && !told;
             at = r.err.find("Vy: file server ", at + 1))
            told = r.err.substr(at, r.err.find('\n', at) - at).find(c.told) != std::string::npos;
        EXPECT_TRUE(told) << r.err;
    }
}

}  // namespace
