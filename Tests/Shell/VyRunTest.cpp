// Runs the built client as a separate process, with its home and data
// folders in a scratch directory. Each test runs its own link of the client
// binary, so that the data archive it opens beside itself is its own.
#include <gtest/gtest.h>

#include <cstdio>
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

    void SetUp() override { ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vyrun", &home, &client)); }
    void TearDown() override { childrun::RemoveTree(home); }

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
                  int signal = SIGTERM) {
        std::vector<std::string> argv = {client};
        argv.insert(argv.end(), args.begin(), args.end());
        int errFd = -1;
        const pid_t pid = childrun::Spawn(argv, childrun::Environment(home, {}), &errFd);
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
    struct Case { std::vector<std::string> args; std::vector<std::string> messages; } cases[] = {
        {{"-exit", "-xyz"}, {"Invalid argument: xyz", "Too many arguments: -xyz"}},
        {{"-exit", "-fps=12x"}, {"Argument fps invalid value: 12x"}},
        {{"-exit", "stray"}, {"Too many arguments: stray"}},
        // Arguments are UTF-8 text, not bytes.
        {{"-exit", "str\u00e4\u20acy"}, {"Too many arguments: str\u00e4\u20acy"}},
        {{"-exit", "-gr\u00fc\u00dfe"}, {"Invalid argument: gr\u00fc\u00dfe"}},
        {{"-exit", "@" + std::string("/tmp/vy-no-such-response-file")},
         {"Invalid file: /tmp/vy-no-such-response-file"}},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    }
}

TEST_F(VyRun, NoPasswordFromTheCommandLineIsStored) {
    RunResult r = Run({"-exit", "-password", "hunter2pw", "-pasword=hunter3pw", "-email", "a@b.example"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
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
    for (int signal : {SIGTERM, SIGINT}) {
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

TEST_F(VyRun, DamagedDataArchiveIsRebuiltNotFatal) {
    const std::string archive = home + "/bin/Vy.dat";
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage.push_back(char((i * 131) & 0xFF));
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
    }
}

}  // namespace
