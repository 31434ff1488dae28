// Preferences across starts in a scratch home: one run of the start-up's
// entry points changes a preference of each kind and saves; the client itself
// then starts and quits on that data archive; a last run loads again and
// finds every change. Each run is its own process, as each start of the
// client is.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Client/Net/DnStart.h"
#include "Shell/Pr.h"
#include "Tests/Shell/ChildRun.h"

namespace {

const char kStepVar[] = "VY_TEST_PR_STEP";

const std::u16string kEmail = u"player.one@example.org";

// The child: the client start-up's steps around the store, without the
// event contexts: the data archive beside the executable, the load, and
// the quit handler's save.
TEST(PrStartup, Child) {
    const char* step = getenv(kStepVar);
    if (!step) GTEST_SKIP() << "runs inside PrStartup.PreferencesOfEveryKindSurviveARestart";
    if (!DnStartup()) _exit(20);
    PrLoad();
    int rc = 0;
    if (!strcmp(step, "change")) {
        PrSetFlag(46, 1);                        // Windowed
        PrSetChoice(PR_CHOICE_UI_SCALE, 2);
        PrSetValue(PR_VALUE_VOL_MUSIC, 33);
        PrSetValue(PR_VALUE_LANGUAGE, 3);
        PrSetString(PR_STRING_EMAIL, kEmail.c_str());
        PrSaveNow();
    } else {
        const bool defaults = !strcmp(step, "defaults");
        struct Check { const char* what; bool ok; } checks[] = {
            {"flag", PrGetFlag(46) == (defaults ? 0u : 1u)},
            {"choice", PrGetChoice(PR_CHOICE_UI_SCALE) == (defaults ? -1 : 2)},
            {"value", PrGetValue(PR_VALUE_VOL_MUSIC) == (defaults ? 75u : 33u)},
            {"language", defaults || PrGetValue(PR_VALUE_LANGUAGE) == 3u},
            {"string", std::u16string(PrGetString(PR_STRING_EMAIL)) == (defaults ? u"" : kEmail)},
        };
        for (const Check& c : checks) {
            fprintf(stderr, "%s %s\n", c.what, c.ok ? "ok" : "wrong");
            if (!c.ok) rc = 30;
        }
    }
    DnShutdown();
    fflush(nullptr);
    exit(rc);  // the exit path stops the workers that finish the archive writes
}

struct ChildResult {
    bool exited = false;
    int status = -1;
    std::string err;
};

// Runs a program of the scratch home; with `stopAfter`, ends it with SIGTERM
// once its standard error shows that text.
ChildResult Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const char* stopAfter = nullptr) {
    ChildResult r;
    int errFd = -1;
    const pid_t pid = childrun::Spawn(argv, env, &errFd);
    if (!pid) return r;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (childrun::ElapsedMs(start) < 60000) {
        pollfd p{errFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t got = read(errFd, buf, sizeof buf);
        if (got <= 0) break;
        r.err.append(buf, (size_t)got);
        if (stopAfter && r.err.find(stopAfter) != std::string::npos) {
            kill(pid, SIGTERM);
            stopAfter = nullptr;
        }
    }
    close(errFd);
    int status = 0;
    if (!childrun::Reap(pid, &status)) return r;
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(PrStartup, PreferencesOfEveryKindSurviveARestart) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string home, program;
    ASSERT_TRUE(childrun::MakeHome(self, "prstart", &home, &program));
    const std::string client = home + "/bin/Vy";
    if (link(VY_CLIENT_PATH, client.c_str()) != 0) {
        ASSERT_EQ(std::system(("cp '" VY_CLIENT_PATH "' '" + client + "'").c_str()), 0);
    }
    auto step = [&](const char* name) {
        return Start({program, "--gtest_filter=PrStartup.Child"},
                     childrun::Environment(home, {std::string(kStepVar) + "=" + name}, "GTEST_"));
    };

    // First start: the defaults, from no profile at all.
    ChildResult r = step("defaults");
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    r = step("change");
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    r = step("check");
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    // The client's own start-up loads the store from that archive and its
    // quit handler runs the save; nothing it does may lose a setting.
    r = Start({client, "-nosound", "-nodownload"}, childrun::Environment(home, {}), "start-up done");
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    r = step("check");
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_NE(r.err.find("string ok"), std::string::npos) << r.err;
    childrun::RemoveTree(home);
}

}  // namespace
