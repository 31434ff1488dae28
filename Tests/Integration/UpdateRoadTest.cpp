// The client program's start-up update against a loopback file server
// beside the login and game servers, headless, as an installed copy:
//   - the announced executable is its own: nothing is replaced, the start-up
//     manifest lands in the archive and the client signs in;
//   - a newer signed image is announced: it is downloaded with progress,
//     written beside the executable owner-only and started; the started
//     image (a stand-in of the newer client) replaces the executable and
//     runs again, and the old copy ends without signing in;
//   - a newer image without a valid signature: refused with a clear line,
//     removed from the archive, nothing is started, and the running client
//     goes on and signs in.
#include "Base/Exe/ExeFile.h"
#include "Tests/Integration/LoopbackHost.h"
#include "Client/Const/Const.h"
#include "Client/Net/DnSig.h"
#include "Platform/Os/PlatReg.h"
#include "Tests/Shell/ChildRun.h"
#include "Tests/Support/ArchiveText.h"
#include "Tools/Servers/TestServer/TestServer.h"
#include "Tools/Servers/TestServer/TsFileServer.h"
#include "Tools/Servers/TestServer/TsLogin.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDepFileId = 0x1101, kDepBaseId = 0x1001, kExeBaseId = 0x1006;
constexpr uint32_t kNewerExeId = CONST_EXE_FILE_ID + 1;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void Put32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

// image | signature | "VYSG" | key id 1 | k, the signature made by openssl
// with the key file of the test data.
Bytes Signed(const std::string& dir, const Bytes& image, const char* keyFile) {
    WriteBytes(dir + "/image", image);
    const std::string key = std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/" + keyFile;
    const std::string cmd = "openssl dgst -sha256 -sign '" + key + "' -out '" + dir + "/sig' '" + dir + "/image'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    const std::string sig = ReadText(dir + "/sig");
    Bytes out = image;
    out.insert(out.end(), sig.begin(), sig.end());
    Put32(&out, DN_SIG_MAGIC);
    Put32(&out, 1);
    Put32(&out, uint32_t(sig.size()));
    return out;
}

// A stand-in of the newer client: started under its patch name (".tmp"), it
// does what a patch copy does (puts itself in place of the executable and
// starts that); started under the executable's name, it records that it
// runs. The comment pads it so that the download takes many data messages.
Bytes NewerClient() {
    std::string text =
        "#!/bin/sh\n"
        "self=\"$0\"; real=\"${self%.tmp}\"\n"
        "if [ \"$self\" != \"$real\" ]; then\n"
        "  cat \"$self\" > \"$real.swap\" && chmod 700 \"$real.swap\" && mv \"$real.swap\" \"$real\" && exec \"$real\"\n"
        "  exit 1\n"
        "fi\n"
        "echo \"newer client running\" > \"$(dirname \"$real\")/restarted\"\n"
        "exit 0\n";
    text += "# ";
    text.append(400 * 1024, 'x');
    text += "\n";
    return Bytes(text.begin(), text.end());
}

// The dependency list: entries {file id, base id, dependencies..., 0}
// after a leading 0; each record here is {file id, base id, dependencies...}.
Bytes DepList(const std::vector<std::vector<uint32_t>>& records) {
    Bytes out;
    Put32(&out, 0);
    for (const std::vector<uint32_t>& r : records) {
        for (uint32_t v : r) Put32(&out, v);
        Put32(&out, 0);
    }
    return out;
}

struct Road {
    const char* name;
    uint32_t    announced;      // the executable id the server announces
    const char* key;            // the image's signing key; null: unsigned
    bool        exeInManifest;  // the first start-up file needs the executable
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

struct Outcome {
    std::string err;
    int         status = -1;
    bool        exited = false;
};

// An installed client in a scratch home, beside the loopback servers.
class UpdateHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyupdate", &home, &client));
        const std::string archive = home + "/bin/Vy.dat";
        ASSERT_EQ(std::system(("'" + std::string(VY_PORTAL_ARCHIVE_TOOL) + "' '" + archive + "' '" + VY_PORTAL_LIB +
                               "'").c_str()),
                  0);
        // An installed copy: its path is the recorded install path.
        const std::string hive = home + "/config/Velmora/registry";
        PlatRegSetHiveFile(PLAT_REG_USER, hive.c_str(), false);
        const std::u16string path(client.begin(), client.end());
        ASSERT_EQ(PlatRegKeyCreate(PLAT_REG_USER, u"Software\\Corvane\\Velmora"), 0);
        ASSERT_EQ(PlatRegValueSet(PLAT_REG_USER, u"Software\\Corvane\\Velmora", u"Path", 1, path.c_str(),
                                  uint32_t((path.size() + 1) * 2)),
                  0);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        original = ReadText(client);
    }
    void TearDown() override { childrun::RemoveTree(home); }

    // Runs the client beside the servers until it signs in, ends, or a
    // minute passes; a client that signed in is then asked to end.
    Outcome Run(ts::FileService* files, std::shared_ptr<ts::LoginWorld> world) {
        ts::TestServer server;
        const std::string addr = Listen(&server, files, world) + ":6112";
        Outcome out;
        int errFd = -1;
        const pid_t pid = childrun::Spawn(
            {client, "-nosound", "-noui", "-authsrv", addr, "-filesrv", addr, "-email", "Ada@Example.com", "-password",
             "correct horse", "-character", "Ada Second"},
            childrun::Environment(home, {"VELMORA_PORTAL_ACCOUNTS=" + world->accountsPath, "SDL_VIDEODRIVER=dummy"}),
            &errFd);
        EXPECT_NE(pid, 0);
        // Standard error closes when the client and whatever it started end.
        out.err = childrun::ReadAndStopWhen(pid, errFd, 60000, [](const std::string& e) {
            return e.find("Vy: game server reached") != std::string::npos ||
                   e.find("Vy: sign-in stopped") != std::string::npos;
        });
        out.exited = childrun::Reap(pid, &out.status);
        server.Stop();
        return out;
    }

    // The login, game and file servers on port 6112 of a loopback address
    // of this process's own; returns the address ("127.x.y.9").
    static std::string Listen(ts::TestServer* server, ts::FileService* files, std::shared_ptr<ts::LoginWorld> world) {
        server->SetHandler(ts::Kind::Login, ts::LoginHandler(world));
        server->SetHandler(ts::Kind::Game, ts::GameHandler(world));
        server->SetHandler(ts::Kind::File, files->MakeHandler(0));
        uint32_t host = loopback::StartOnOwnAddress(*server, 0, 9);
        EXPECT_NE(host, 0u);
        world->gameHost = host;
        return loopback::HostText(host);
    }

    std::string home, client, original;
};

class UpdateRoad : public UpdateHome, public ::testing::WithParamInterface<Road> {};

TEST_P(UpdateRoad, TheStartUpUpdateTakesOnlyASignedNewerClient) {
    const Road road = GetParam();
    const std::string work = home + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    const Bytes newer = NewerClient();
    const Bytes published = road.key ? Signed(work, newer, road.key) : newer;

    ts::FileService files;
    std::vector<std::vector<uint32_t>> entries = {{kNewerExeId, kExeBaseId}};
    uint32_t count = 0;
    const uint32_t* manifest = ConstManifestGet(0, &count);
    for (uint32_t i = 0; i < count; ++i) {
        entries.push_back({manifest[i], manifest[i]});
        if (i == 0 && road.exeInManifest) entries.back().push_back(kExeBaseId);
        const std::string text = "start-up data file " + std::to_string(manifest[i]) + "\n";
        files.AddFile(manifest[i], Bytes(text.begin(), text.end()));
    }
    files.AddFile(kDepFileId, DepList(entries));
    files.AddFile(kNewerExeId, published);
    files.SetAnnouncement(kDepFileId, road.announced);
    files.SetChunk(8192);
    files.SetDelays(0, 4);  // the download spans several label updates

    auto world = std::make_shared<ts::LoginWorld>();
    world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    const Outcome r = Run(&files, world);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;

    const ts::FileStats stats = files.Stats();
    uint32_t exeAsked = 0;
    for (const ts::FileRequestSeen& q : stats.requests) exeAsked += q.fileId == kNewerExeId;
    const bool replaces = road.announced != CONST_EXE_FILE_ID && road.key &&
                          std::string(road.key) == "update-test-key.pem";
    EXPECT_EQ(exeAsked, road.announced != CONST_EXE_FILE_ID ? 1u : 0u) << "a refused image is fetched again\n"
                                                                         << r.err;

    const std::string now = ReadText(client);
    const std::string restarted = home + "/bin/restarted";
    if (replaces) {
        // Downloaded with progress, started, and in place of the old client.
        EXPECT_NE(r.err.find("Vy: update: Downloading "), std::string::npos) << r.err;
        EXPECT_EQ(now, std::string(newer.begin(), newer.end()));
        struct stat st;
        ASSERT_EQ(stat(client.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(ReadText(restarted), "newer client running\n");
        EXPECT_EQ(r.err.find("Vy: signing in"), std::string::npos) << r.err;
        std::lock_guard<std::mutex> g(world->lock);
        EXPECT_EQ(world->signedIn, 0u);
    } else {
        // Nothing replaced or started; the client signs in.
        EXPECT_EQ(now, original);
        EXPECT_NE(access(restarted.c_str(), F_OK), 0);
        if (road.announced != CONST_EXE_FILE_ID)
            EXPECT_NE(r.err.find("Velmora: update refused: the new executable image"), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("update refused"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Vy: game server reached"), std::string::npos) << r.err;
        std::lock_guard<std::mutex> g(world->lock);
        EXPECT_EQ(world->signedIn, 1u);
    }
    // The start-up manifest is in the archive either way.
    uint32_t error = 0;
    const std::u16string archivePath = std::u16string(client.begin(), client.end()) + u".dat";
    ArchiveFile* archive = ExeFileOpenArchive(archivePath.c_str(), FILE_OPEN_READ_ONLY, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    for (uint32_t i = 0; i < count && !replaces; ++i)
        EXPECT_EQ(ArchiveFileText(archive, manifest[i]), "start-up data file " + std::to_string(manifest[i]) + "\n");
    if (road.announced != CONST_EXE_FILE_ID && !replaces) {
        // Refused code is not kept, under either of its names.
        EXPECT_FALSE(ExeFileHasStream(archive, kNewerExeId, 0)) << "the refused image stays under its file id";
        EXPECT_FALSE(ExeFileHasStream(archive, kExeBaseId, 0)) << "the refused image stays as the executable";
    }
    ExeFileCloseArchive(archive);
    EXPECT_EQ(r.err.find("correct horse"), std::string::npos);
    // An installed copy updates itself; it never installs for the machine.
    EXPECT_NE(access("/etc/Velmora/registry", F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, UpdateRoad,
                         ::testing::Values(Road{"Current", CONST_EXE_FILE_ID, "update-test-key.pem", false},
                                           Road{"NewerSigned", kNewerExeId, "update-test-key.pem", false},
                                           Road{"NewerUnsigned", kNewerExeId, nullptr, false},
                                           Road{"NewerSignedByAnotherKey", kNewerExeId, "update-other-key.pem", false},
                                           // The start-up files name the refused image too.
                                           Road{"NewerUnsignedInTheManifest", kNewerExeId, nullptr, true}),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A quit request while the start-up update waits for a file server that
// never answers.
struct QuitRoad {
    const char*   name;
    bool          closedPort;  // nothing listens at the file server's address
    ts::FileFault fault;       // else how the file server falls silent
    int           signal;
};

void PrintTo(const QuitRoad& road, std::ostream* os) { *os << road.name; }

class UpdateQuit : public UpdateHome, public ::testing::WithParamInterface<QuitRoad> {};

TEST_P(UpdateQuit, AQuitSignalEndsTheClientWhileTheUpdateWaits) {
    const QuitRoad road = GetParam();
    ts::FileService files;
    files.AddFile(kDepFileId, DepList({}));
    files.SetAnnouncement(kDepFileId, CONST_EXE_FILE_ID);
    if (!road.closedPort) files.SetFault(road.fault, 1000);
    auto world = std::make_shared<ts::LoginWorld>();
    world->accountsPath = std::string(VY_SOURCE_DIR) + "/Tests/Integration/data/portal-accounts.txt";
    ts::TestServer server;
    const std::string host = Listen(&server, &files, world);
    const std::string fileAddr = host + (road.closedPort ? ":6113" : ":6112");
    int errFd = -1;
    const pid_t pid = childrun::Spawn({client, "-nosound", "-authsrv", host + ":6112", "-filesrv", fileAddr},
                                      childrun::Environment(home, {"SDL_VIDEODRIVER=dummy"}), &errFd);
    ASSERT_NE(pid, 0);
    // The signal goes once the update shows its window and, with a server
    // there, once the server holds the connection silent.
    std::string err;
    timespec    signalled{};
    bool        sent = false;
    childrun::ReadOutput(errFd, err, 90000, [&] {
        if (!sent && err.find("Vy: update: ") != std::string::npos &&
            (road.closedPort || files.Stats().silentConnections > 0)) {
            kill(pid, road.signal);
            clock_gettime(CLOCK_MONOTONIC, &signalled);
            sent = true;
        }
    });
    close(errFd);
    int status = -1;
    const bool exited = childrun::Reap(pid, &status);
    server.Stop();
    ASSERT_TRUE(sent) << err;
    ASSERT_TRUE(exited) << err;
    EXPECT_LT(childrun::ElapsedMs(signalled), 20000) << "the client took this long to end after the signal";
    EXPECT_TRUE(WIFEXITED(status)) << err;
    EXPECT_NE(err.find("Vy: update: quit requested"), std::string::npos) << err;
    EXPECT_EQ(err.find("game server reached"), std::string::npos) << err;
    // The archive the client had open is whole: it opens as it was left.
    uint32_t error = 0;
    const std::u16string archivePath = std::u16string(client.begin(), client.end()) + u".dat";
    ArchiveFile* archive = ExeFileOpenArchive(archivePath.c_str(), FILE_OPEN_READ_ONLY, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(ExeFileArchiveOpenedHow(archive), uint32_t(ARCHIVE_OPENED));
    ExeFileCloseArchive(archive);
}

INSTANTIATE_TEST_SUITE_P(Servers, UpdateQuit,
                         ::testing::Values(QuitRoad{"ClosedPortCtrlC", true, ts::FileFault::None, SIGINT},
                                           QuitRoad{"SilentFromTheStart", false, ts::FileFault::SilentFromStart,
                                                    SIGTERM},
                                           QuitRoad{"SilentAfterTheFirstRequest", false, ts::FileFault::Silence,
                                                    SIGTERM}),
                         [](const ::testing::TestParamInfo<QuitRoad>& info) { return std::string(info.param.name); });

}  // namespace
