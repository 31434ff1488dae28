// Runs the built client as a separate process, with its home and data
// folders in a scratch directory. Each test runs its own link of the client
// binary, so that the data archive it opens beside itself is its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/file.h>
#include <string>
#include <vector>

#include "Tests/Shell/ChildRun.h"

namespace {

struct RunResult {
    bool exited = false;  // false: killed after the time limit
    bool runningWhenStopped = false;
    int status = -1;
    std::string err;
};

class VyRun : public ::testing::Test {
protected:
    std::string home;
    std::string client;
    // Variables the next runs get before the test's own, and one they lose.
    std::vector<std::string> runEnv;
    const char* runEnvDrop = nullptr;

    void SetUp() override { ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyrun", &home, &client)); }
    void TearDown() override { childrun::RemoveTree(home); }

    static std::string ReadFile(const std::string& path) {
        std::string data;
        if (FILE* in = fopen(path.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
            fclose(in);
        }
        return data;
    }

    // Every byte of every file under a folder.
    static std::string ReadTree(const std::string& path) {
        std::string all;
        childrun::WalkTree(path, false, [&all](const std::string& file) {
            if (FILE* f = fopen(file.c_str(), "rb")) {
                char buf[4096];
                size_t n;
                while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
                fclose(f);
            }
        });
        return all;
    }

    // Whether an exit found a named thread still running: the exit-time wait
    // then appends a "Check Deadlock" hang dump to the crash log, in the user
    // data folder or, before that is set, beside the executable.
    bool HangDumpWritten() const {
        bool found = false;
        childrun::WalkTree(home, false, [&found](const std::string& file) {
            if (file.size() < 12 || file.compare(file.size() - 12, 12, "/Corvane.log") != 0) return;
            std::string text;
            if (FILE* f = fopen(file.c_str(), "rb")) {
                char buf[4096];
                size_t n;
                while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
                fclose(f);
            }
            found |= text.find("Check Deadlock") != std::string::npos;
        });
        return found;
    }

    // Runs the client; with `stopAfter`, sends it `signal` half a second after
    // its standard error shows that text (the client must still be running).
    RunResult Run(const std::vector<std::string>& args, int limitMs = 20000, const char* stopAfter = nullptr,
                  int signal = SIGTERM, const std::string& cwd = "") {
        // The start-up update needs a file server; these runs have none.
        std::vector<std::string> argv = {client, "-nodownload"};
        argv.insert(argv.end(), args.begin(), args.end());
        int errFd = -1;
        const pid_t pid = childrun::Spawn(argv, childrun::Environment(home, runEnv, runEnvDrop), &errFd, cwd);
        EXPECT_NE(pid, 0);
        if (!pid) return {};

        RunResult r;
        long seenAt = 0;  // 1 + the time the stop text was seen, 0 before
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            pollfd p{errFd, POLLIN, 0};
            const long elapsed = childrun::ElapsedMs(start);
            if (elapsed > limitMs) break;
            if (seenAt && elapsed - (seenAt - 1) >= 500) {
                r.runningWhenStopped = waitpid(pid, nullptr, WNOHANG) == 0;
                kill(pid, signal);
                seenAt = 0;
                stopAfter = nullptr;
            }
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                ssize_t n = read(errFd, buf, sizeof buf);
                if (n > 0) {
                    r.err.append(buf, (size_t)n);
                    if (stopAfter && !seenAt && r.err.find(stopAfter) != std::string::npos) seenAt = elapsed + 1;
                    continue;
                }
                if (n == 0) break;  // the client closed its standard error
            }
        }
        close(errFd);
        int status = 0;
        if (!childrun::Reap(pid, &status)) return r;
        r.exited = WIFEXITED(status);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(VyRun, ExitOptionQuitsCleanly) {
    RunResult r = Run({"-exit"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(HangDumpWritten());
}

TEST_F(VyRun, BadOptionsAreReportedInTheParsersWords) {
    // Each problem once, then one line that nothing was started, and a
    // failing status: the client does not run on a line it half understood.
    struct Case { std::vector<std::string> args; std::vector<std::string> messages; } cases[] = {
        {{"-xyz", "-exit"}, {"Invalid argument: xyz"}},
        {{"-frobnicate", "-exit"}, {"Invalid argument: frobnicate"}},
        {{"-exit", "-fps=12x"}, {"Argument fps invalid value: 12x"}},
        {{"-exit", "stray"}, {"Too many arguments: stray"}},
        // Arguments are UTF-8 text, not bytes.
        {{"-exit", "str\u00e4\u20acy"}, {"Too many arguments: str\u00e4\u20acy"}},
        {{"-exit", "-gr\u00fc\u00dfe"}, {"Invalid argument: gr\u00fc\u00dfe"}},
        {{"-exit", "@" + std::string("/tmp/vy-no-such-response-file")},
         {"Invalid file: /tmp/vy-no-such-response-file"}},
        // An option word is never a value; numbers are checked.
        {{"-fps", "-exit"}, {"Argument fps needs a value"}},
        {{"-fps", "99999999999999999999", "-exit"}, {"Argument fps invalid value: 99999999999999999999"}},
        {{"-fps", "-5", "-exit"}, {"Argument fps invalid value: -5"}},
        {{"-fps", "401", "-exit"}, {"Argument fps out of range: 401 (from 0 to 400)"}},
        {{"-port", "70000", "-exit"}, {"Argument port out of range: 70000 (from 1 to 65535)"}},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& m : c.messages) {
            const size_t at = r.err.find(m);
            EXPECT_NE(at, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(m, at + 1), std::string::npos) << "reported twice: " << r.err;
        }
        EXPECT_NE(r.err.find("The command line has problems"), std::string::npos) << r.err;
    }
    // What is valid still applies on a good line: -fps 400 and -exit.
    RunResult ok = Run({"-fps", "400", "-port", "6112", "-exit"});
    ASSERT_TRUE(ok.exited);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
}

// A file server is named by address only: a host name (which would go to
// the resolver), a port out of range or stray characters end the start with
// the reason, before anything is fetched.
TEST_F(VyRun, AFileServerThatIsNoAddressIsRefused) {
    for (const char* bad : {"files.example.com", "127.0.0.1:99999", "127.0.0.1;id", "127.0.0.300", "0.0.0.0"}) {
        RunResult r = Run({"-nosound", "-filesrv", bad}, 15000);
        ASSERT_TRUE(r.exited) << bad << ": " << r.err;
        EXPECT_EQ(r.status, 1) << bad << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("The file server address \"") + bad + "\" is not an IPv4 address"),
                  std::string::npos)
            << bad << ": " << r.err;
        EXPECT_EQ(r.err.find("start-up done"), std::string::npos) << bad;
    }
}

TEST_F(VyRun, ResponseFilesAreTheFilesTheUserMeant) {
    // "@opts" relative to the folder the client was started in, a nested
    // name relative to the file naming it, a UTF-8 byte-order mark ignored.
    const std::string work = home + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((work + "/more").c_str(), 0700), 0);
    auto write = [](const std::string& path, const std::string& text) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    };
    write(work + "/opts", "\xEF\xBB\xBF-nosound @more/exit.rsp");
    write(work + "/more/exit.rsp", "-exit");
    RunResult r = Run({"@opts"}, 20000, nullptr, SIGTERM, work);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // A FIFO is refused at once instead of blocking the start.
    ASSERT_EQ(mkfifo((work + "/fifo").c_str(), 0600), 0);
    RunResult f = Run({"@" + work + "/fifo", "-exit"}, 10000);
    ASSERT_TRUE(f.exited) << f.err;
    EXPECT_EQ(f.status, 1) << f.err;
    EXPECT_NE(f.err.find("Invalid file"), std::string::npos) << f.err;
}

TEST_F(VyRun, NoPasswordFromTheCommandLineIsStored) {
    RunResult r = Run({"-exit", "-password", "hunter2pw", "-pasword=hunter3pw", "-email", "a@b.example"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Invalid argument: pasword"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("hunter"), std::string::npos) << r.err;
    // Registry store, user data folder with its crash log, runtime folder.
    EXPECT_EQ(ReadTree(home).find("hunter"), std::string::npos);
}

TEST_F(VyRun, StartUpRunsAsFarAsTheBuiltSubsystemsReach) {
    // The whole start-up order: options, user folder, install check,
    // downloader, preferences, the start-up block with the password, the
    // main context and its init callback up to the UI start; the main
    // context then runs until SIGINT or SIGTERM asks it to quit, and the quit
    // handler and the exit path end the process with status 0.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        RunResult r = Run({"-nosound", "-password", "hunter2pw", "-character", "Tester"}, 20000, "start-up done",
                          signal);
        EXPECT_TRUE(r.runningWhenStopped) << r.err;
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("start-up done"), std::string::npos) << r.err;
    }
    // Every named thread was joined at exit: no hang dump in the crash log.
    EXPECT_FALSE(HangDumpWritten());
    struct stat st;
    ASSERT_EQ(stat((home + "/Documents/Velmora").c_str(), &st), 0);  // the user data folder
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ReadTree(home).find("hunter"), std::string::npos);
    // The data archive was created beside the executable.
    ASSERT_EQ(stat((home + "/bin/Vy.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(VyRun, SoundStartsWithTheClientAndStopsAtItsQuit) {
    // The mixer's WAV sink records what the client's sound system renders:
    // the automatic device and DirectSound sit on the mixer and write the
    // file while the client runs; the mute device and no sound leave the
    // mixer alone.
    struct Case { const char* option; bool wav; } cases[] = {
        {nullptr, true}, {"-dsound", true}, {"-mute", false}, {"-nosound", false}};
    for (const Case& c : cases) {
        const std::string wav = home + "/out.wav";
        unlink(wav.c_str());
        runEnv = {"VY_AUDIO_SINK=wav", "VY_AUDIO_WAV=" + wav};
        std::vector<std::string> args;
        if (c.option) args.push_back(c.option);
        RunResult r = Run(args, 20000, "start-up done");
        const char* what = c.option ? c.option : "automatic";
        EXPECT_TRUE(r.runningWhenStopped) << what << ": " << r.err;
        ASSERT_TRUE(r.exited) << what << ": " << r.err;
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        const std::string data = ReadFile(wav);
        if (!c.wav) {
            EXPECT_TRUE(data.empty()) << what;
            continue;
        }
        // A whole canonical WAV file: its sizes were brought up to date when
        // the sound system shut the mixer down, and it holds the frames
        // rendered while the client ran (a quarter second at least).
        ASSERT_GE(data.size(), 44u) << what;
        auto le32 = [&](size_t at) {
            return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
                   uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24;
        };
        EXPECT_EQ(data.compare(0, 4, "RIFF"), 0) << what;
        EXPECT_EQ(data.compare(8, 8, "WAVEfmt "), 0) << what;
        EXPECT_EQ(le32(24), 44100u) << what;
        EXPECT_EQ(data.compare(36, 4, "data"), 0) << what;
        EXPECT_EQ(le32(40), data.size() - 44) << what;
        EXPECT_EQ(le32(4), data.size() - 8) << what;
        EXPECT_EQ(le32(40) % 4, 0u) << what;
        EXPECT_GE(le32(40), 44100u * 4 / 4) << what;
    }
    EXPECT_FALSE(HangDumpWritten());
}

TEST_F(VyRun, ADataArchiveThatIsNotAFileOfItsOwnIsRefused) {
    // Whatever stands under the archive's name, the client neither follows
    // it nor writes into it: it says why on standard error and ends with a
    // failing status, and the file a link reaches is byte for byte as it was.
    const std::string archive = home + "/bin/Vy.dat";
    const std::string victim = home + "/victim";
    struct Case {
        const char* what;
        std::string make;  // shell-free recipe, below
        const char* reason;
    } cases[] = {
        {"link to a file", "symlink-victim", "is a symbolic link"},
        {"link to nothing", "symlink-missing", "is a symbolic link"},
        {"hard link", "hardlink-victim", "has other hard links"},
        {"folder", "folder", "is a folder"},
        {"FIFO", "fifo", "is a FIFO"},
        {"link to /dev/zero", "symlink-/dev/zero", "is a symbolic link"},
        {"link to /dev/null", "symlink-/dev/null", "is a symbolic link"},
        {"link to /dev/urandom", "symlink-/dev/urandom", "is a symbolic link"},
    };
    for (const Case& c : cases) {
        {
            FILE* f = fopen(victim.c_str(), "wb");
            ASSERT_TRUE(f);
            fputs("not an archive, and not the client's", f);
            fclose(f);
        }
        if (c.make == "symlink-victim") ASSERT_EQ(symlink(victim.c_str(), archive.c_str()), 0);
        else if (c.make == "symlink-missing") ASSERT_EQ(symlink((home + "/nowhere").c_str(), archive.c_str()), 0);
        else if (c.make == "hardlink-victim") ASSERT_EQ(link(victim.c_str(), archive.c_str()), 0);
        else if (c.make == "folder") ASSERT_EQ(mkdir(archive.c_str(), 0700), 0);
        else if (c.make == "fifo") ASSERT_EQ(mkfifo(archive.c_str(), 0600), 0);
        else ASSERT_EQ(symlink(c.make.c_str() + 8, archive.c_str()), 0);

        RunResult r = Run({"-nosound"}, 15000);
        ASSERT_TRUE(r.exited) << c.what << ": " << r.err;
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("Vy: The data archive"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(ReadFile(victim), "not an archive, and not the client's") << c.what;
        struct stat st;
        EXPECT_NE(lstat((home + "/nowhere").c_str(), &st), 0) << c.what << ": a link made the file it named";
        if (c.make == "folder") rmdir(archive.c_str());
        else unlink(archive.c_str());
    }

    // Held by a running copy: that is what the user is told.
    const int fd = open(archive.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    RunResult held = Run({"-nosound"}, 15000);
    close(fd);
    ASSERT_TRUE(held.exited) << held.err;
    EXPECT_EQ(held.status, 1) << held.err;
    EXPECT_NE(held.err.find("in use by another running copy"), std::string::npos) << held.err;
}

// Started with no display (no X or Wayland display named, SDL left to pick
// its driver: it then opens windows off-screen), the client cannot show its
// error window to anyone: it reports on standard error and ends instead of
// waiting for a click.
TEST_F(VyRun, WithNoDisplayAnErrorIsReportedAndTheClientEnds) {
    ASSERT_EQ(mkdir((home + "/bin/Vy.dat").c_str(), 0700), 0);
    runEnv = {"DISPLAY=", "WAYLAND_DISPLAY="};
    runEnvDrop = "SDL_VIDEODRIVER=";
    RunResult r = Run({"-nosound"}, 15000);
    ASSERT_TRUE(r.exited) << "still waiting after 15 s: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
}

TEST_F(VyRun, AProgramPathTooLongToUseIsRefusedNotReplacedByTheCurrentFolder) {
    // The client linked into a folder whose path is over the path limit, and
    // started from a folder that holds a "Vy.dat" of the user's.
    std::string deep = home;
    while (deep.size() < 300) {
        deep += "/a-rather-long-folder-name";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string program = deep + "/Vy";
    ASSERT_EQ(link(client.c_str(), program.c_str()), 0);
    const std::string work = home + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    {
        FILE* f = fopen((work + "/Vy.dat").c_str(), "wb");
        ASSERT_TRUE(f);
        fputs("the user's own file", f);
        fclose(f);
    }
    client = program;
    RunResult r = Run({"-nosound"}, 15000, nullptr, SIGTERM, work);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("The program's own path cannot be used"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(work + "/Vy.dat"), "the user's own file");
}

TEST_F(VyRun, DamagedDataArchiveIsRebuiltNotFatal) {
    const std::string archive = home + "/bin/Vy.dat";
    // A megabyte that is no archive: rebuilt, and kept aside whole first.
    std::string garbage;
    uint32_t x = 12345;
    for (int i = 0; i < (1 << 20); ++i) {
        x = x * 1103515245u + 12345u;
        garbage.push_back(char(x >> 24));
    }
    FILE* f = fopen(archive.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(fwrite(garbage.data(), 1, garbage.size(), f), garbage.size());
    fclose(f);
    auto readArchive = [&archive] {
        std::string data;
        if (FILE* in = fopen(archive.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
            fclose(in);
        }
        return data;
    };
    // "-exit" quits before the downloader opens the archive, so both runs go
    // through the whole start-up: the first finds the damaged archive and
    // rebuilds it in place, the second opens the rebuilt one as it is.
    std::string rebuilt;
    for (int run = 0; run < 2; ++run) {
        RunResult r = Run({"-nosound"}, 20000, "start-up done");
        EXPECT_TRUE(r.runningWhenStopped) << "run " << run << ": " << r.err;
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        std::string data = readArchive();
        ASSERT_GE(data.size(), 32u) << "run " << run;
        EXPECT_NE(data.compare(0, 32, garbage, 0, 32), 0) << "run " << run << ": the damaged header is still there";
        if (run == 0) rebuilt = data;
        else EXPECT_EQ(data, rebuilt) << "the second start changed the archive";
        EXPECT_EQ(ReadFile(archive + ".bad"), garbage) << "run " << run << ": the damaged file was not kept";
    }
}

}  // namespace
