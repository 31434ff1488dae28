// The local group in the "Prefs" section of the profile kept as entry 3 of
// the data archive: first start, round trips of every kind, profiles written
// by hand, failed saves, and the delayed save on a running event context.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/Path.h"
#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Tests/Shell/ChildRun.h"
#include "Tests/Shell/PrTestStore.h"

namespace {

using PrProfileTest = prtest::Store;

bool ProfileExists() {
    char16_t name[4];
    FileNameFromId(3, name);
    uint32_t error = 0;
    HFile f = FileOpen(name, FILE_FLAG_READ, &error);
    if (!f) return false;
    HandleClose(f);
    return true;
}

// Writes a profile of "Prefs" keys by hand, as another program might.
void WriteProfile(const std::vector<std::pair<std::u16string, std::u16string>>& keys) {
    HProfile p = ProfileCreate();
    for (const auto& [key, value] : keys) ProfileSetString(p, u"Prefs", key.c_str(), value.c_str(), 0);
    char16_t name[4];
    FileNameFromId(3, name);
    ASSERT_TRUE(ProfileSave(p, name));
    HandleClose(p);
}

void Reload() {
    PrResetForTest();
    PrLoad();
}

TEST_F(PrProfileTest, FirstStartKeepsTheDefaultsAndWritesOnlyAfterAChange) {
    EXPECT_FALSE(ProfileExists());
    PrSaveNow();  // nothing changed: nothing written
    EXPECT_FALSE(ProfileExists());
    PrSetFlag(0, 1);  // an account flag does not go into the profile
    PrSaveNow();
    EXPECT_FALSE(ProfileExists());
    PrSetValue(PR_VALUE_VOL_MUSIC, 20);
    PrSaveNow();
    EXPECT_TRUE(ProfileExists());
    EXPECT_EQ(g_pr.save[PR_GROUP_LOCAL].dirty, 0u);
}

TEST_F(PrProfileTest, EveryLocalKindIsSavedAndReadBack) {
    struct Flag { uint32_t index, value; } flags[] = {{46, 1}, {19, 0}, {73, 0}, {84, 1}};
    struct Choice { uint32_t index; int32_t value; } choices[] = {{PR_CHOICE_UI_SCALE, 2}, {1, 4}, {7, 3}};
    struct Value { uint32_t index, value; } values[] = {
        {PR_VALUE_VOL_MUSIC, 33}, {PR_VALUE_LANGUAGE, 3}, {14, 1920}, {30, 2147483647u}, {34, 0xDEADBEEF}, {8, 0x38000}};
    const std::u16string email = u"first \"quoted\", then; last@example.org ";
    const std::u16string name = u"\u00c5sa-\u00d8rn \u4e2d";
    for (const Flag& f : flags) PrSetFlag(f.index, f.value);
    for (const Choice& c : choices) PrSetChoice(c.index, c.value);
    for (const Value& v : values) PrSetValue(v.index, v.value);
    PrSetString(PR_STRING_EMAIL, email.c_str());
    PrSetString(PR_STRING_CHARACTER, name.c_str());
    PrSetString(PR_STRING_SLOT_ORDER, u"1,2");  // account: kept by the server
    PrSaveNow();

    Reload();
    for (const Flag& f : flags) EXPECT_EQ(PrGetFlag(f.index), f.value) << "flag " << f.index;
    for (const Choice& c : choices) EXPECT_EQ(PrGetChoice(c.index), c.value) << "choice " << c.index;
    for (const Value& v : values) EXPECT_EQ(PrGetValue(v.index), v.value) << "value " << v.index;
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_EMAIL)), email);
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_CHARACTER)), name);
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_SLOT_ORDER)), u"");
    for (const PrGroupSave& s : g_pr.save) EXPECT_EQ(s.dirty, 0u);
}

TEST_F(PrProfileTest, AStoredTextCannotAddKeys) {
    PrSetValue(PR_VALUE_LANGUAGE, 2);
    const std::u16string sneaky = u"x\n[Prefs]\nLanguage=9\nVolMusic=1";
    PrSetString(PR_STRING_CHARACTER, sneaky.c_str());
    PrSaveNow();
    Reload();
    EXPECT_EQ(PrGetValue(PR_VALUE_LANGUAGE), 2u);
    EXPECT_EQ(PrGetValue(PR_VALUE_VOL_MUSIC), 75u);
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_CHARACTER)), sneaky);
}

TEST_F(PrProfileTest, HandWrittenProfilesAreLimitedNotFatal) {
    const uint32_t user = (uint32_t)OsGetUserLanguage();
    struct Case {
        std::u16string key, text;
        uint32_t index, expect;  // a value row
    } cases[] = {
        {u"Language", u"7", PR_VALUE_LANGUAGE, 0},
        {u"Language", u"17", PR_VALUE_LANGUAGE, 17},
        {u"Language", u"12", PR_VALUE_LANGUAGE, user == 7 ? 0 : user},
        {u"VolMusic", u"150", PR_VALUE_VOL_MUSIC, 0},  // a checked row: limited, not fatal
        {u"VolMusic", u"abc", PR_VALUE_VOL_MUSIC, 75}, // not a number: the default
        {u"ScreenSizeX", u"100", 14, 640},
        {u"LanguageAudio", u"9", PR_VALUE_LANGUAGE_AUDIO, user <= 5 || user == 7 ? user : 0},
    };
    for (const Case& c : cases) {
        WriteProfile({{c.key, c.text}});
        Reload();
        EXPECT_EQ(PrGetValue(c.index), c.expect) << std::string(c.key.begin(), c.key.end());
    }
    // Only "Language": every other entry keeps its default.
    WriteProfile({{u"Language", u"4"}, {u"UiScale", u"9"}, {u"Windowed", u"5"}});
    Reload();
    EXPECT_EQ(PrGetValue(PR_VALUE_LANGUAGE), 4u);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_UI_SCALE), -1);  // a position beyond the list
    EXPECT_EQ(PrGetFlag(46), 5u);
    EXPECT_EQ(PrGetValue(PR_VALUE_VOL_MASTER), 100u);
    EXPECT_EQ(PrGetValue(15), 768u);
    EXPECT_EQ(PrGetFlag(19), 1u);
    EXPECT_EQ(prtest::U(PrGetString(PR_STRING_EMAIL)), u"");
}

TEST_F(PrProfileTest, TheStoreLoadsOnce) {
    WriteProfile({{u"Language", u"4"}});
    PrLoad();  // already loaded by the fixture, before the profile existed
    EXPECT_NE(PrGetValue(PR_VALUE_LANGUAGE), 4u);
    Reload();
    EXPECT_EQ(PrGetValue(PR_VALUE_LANGUAGE), 4u);
}

// ---------------------------------------------------------------- delayed save on a running context

// The save timer stamps the group with the context time of its write; the
// quit timer, due after the save and so run after it even in a late frame,
// records what it finds.
struct TimedSave {
    uint32_t firstChange = 0, savedAfter = 0, pendingAtQuit = 1;
} g_timed;

void TimedChange(const EvtTimerInfo* info) {
    if (info->user == 9) {
        const PrGroupSave& s = g_pr.save[PR_GROUP_LOCAL];
        g_timed.pendingAtQuit = s.dirty;
        g_timed.savedAfter = s.lastSave - g_timed.firstChange;
        return EvtQuitContext();
    }
    PrSetFlag(20, info->user & 1);
}

void TimedInit(const EvtDispatchInfo*, const void*) {
    EvtSetFrameRate(60);
    g_timed.firstChange = TimeGetMs();
    PrSetFlag(20, 1);
    EvtAddTimer(TimedChange, 0, 1.0f);  // two more changes within two seconds
    EvtAddTimer(TimedChange, 1, 2.0f);
    EvtAddTimer(TimedChange, 9, 4.5f);  // before a save restarted by them would be due
}

// The child: a store in a scratch archive, changed from a running main
// context. Returns through the process exit status.
TEST(PrDelayedSave, Child) {
    if (!getenv("VY_TEST_PR_TIMED")) GTEST_SKIP() << "runs inside PrDelayedSave.ChangesWithinTheDelayAreWrittenOnce";
    int rc = 0;
    {
        prtest::ScratchArchive scratch;
        if (!scratch.archive) exit(89);
        PrLoad();
        if (!EvtCreateMainContext(TimedInit, 0, nullptr, nullptr)) exit(90);
        ExeWaitForExit();
        fprintf(stderr, "pending at quit %u, saved %u ms after the first change\n", g_timed.pendingAtQuit,
                g_timed.savedAfter);
        // Written before the quit timer, no sooner than the delay after the
        // first change (a save at a change or restarted by one fails either
        // test); the profile holds the last value.
        if (g_timed.pendingAtQuit || g_timed.savedAfter < 3000) rc = 10;
        PrResetForTest();
        PrLoad();
        if (PrGetFlag(20) != 1) rc = 11;
    }
    fflush(nullptr);
    exit(rc);
}

TEST(PrDelayedSave, ChangesWithinTheDelayAreWrittenOnce) {
    // The event system runs once per process: the session runs in a child.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::vector<std::string> env = {"VY_TEST_PR_TIMED=1"};
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
    int errFd = -1;
    const pid_t pid = childrun::Spawn({self, "--gtest_filter=PrDelayedSave.Child"}, env, &errFd);
    ASSERT_NE(pid, 0);
    std::string err;
    char buf[4096];
    for (ssize_t got; (got = read(errFd, buf, sizeof buf)) > 0;) err.append(buf, (size_t)got);
    close(errFd);
    int status = 0;
    ASSERT_TRUE(childrun::Reap(pid, &status)) << err;
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

// ---------------------------------------------------------------- replays save nothing

struct Replay {
    uint32_t markedByChange = 1, quitSeen = 0;
} g_replay;

void ReplayQuit(const EvtDispatchInfo*, const void*) {
    g_replay.quitSeen = 1;
    PrSaveNow();  // as the client's quit handler does
}

void ReplayInit(const EvtDispatchInfo*, const void*) {
    EvtAddHandler(EVT_QUIT, ReplayQuit, 0);
    PrSetFlag(20, 1);
    g_replay.markedByChange = g_pr.save[PR_GROUP_LOCAL].dirty;
    g_pr.save[PR_GROUP_LOCAL].dirty = 1;  // a change from before the replay
}

void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

TEST(PrReplay, Child) {
    const char* record = getenv("VY_TEST_PR_REPLAY");
    if (!record) GTEST_SKIP() << "runs inside PrReplay.AReplayNeitherMarksNorSaves";
    int rc = 0;
    {
        prtest::ScratchArchive scratch;
        if (!scratch.archive) exit(89);
        PrLoad();
        const std::u16string wide(record, record + strlen(record));
        if (!EvtStartPlayback(ReplayInit, wide.c_str())) exit(90);
        ExeWaitForExit();
        fprintf(stderr, "marked %u, quit %u, written %u\n", g_replay.markedByChange, g_replay.quitSeen,
                ProfileExists() ? 1u : 0u);
        if (g_replay.markedByChange || !g_replay.quitSeen || ProfileExists()) rc = 10;
    }
    fflush(nullptr);
    exit(rc);
}

TEST(PrReplay, AReplayNeitherMarksNorSaves) {
    // A recording: the clock setting and a few frames.
    std::vector<uint8_t> f;
    const uint32_t header[2] = {EVT_REC_MAGIC, GetBuildId()};
    Put(f, header, sizeof header);
    const uint16_t size = EVT_TIME_SYNC_HEADER;
    f.push_back(EVT_TIME_SYNC | EVT_REC_INPUT_BIT);
    Put(f, &size, 2);
    const EvtTimeSync sync = {0x01D0000000000000ull, 1000, 0};
    Put(f, &sync, sizeof sync);
    const uint32_t step = 16;
    const uint8_t base[8] = {};
    for (int i = 0; i < 4; ++i) {
        f.push_back(EVT_TIME | EVT_REC_INPUT_BIT);
        Put(f, &step, 4);
        f.push_back(EVT_FRAME | EVT_REC_INPUT_BIT);
        Put(f, &step, 4);
        f.push_back(EVT_TIME_BASE | EVT_REC_INPUT_BIT);
        Put(f, base, 8);
    }
    const char* tmp = getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/prreplay." + std::to_string(getpid());
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(fwrite(f.data(), 1, f.size(), out), f.size());
    fclose(out);

    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::vector<std::string> env = {"VY_TEST_PR_REPLAY=" + path};
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
    int errFd = -1;
    const pid_t pid = childrun::Spawn({self, "--gtest_filter=PrReplay.Child"}, env, &errFd);
    ASSERT_NE(pid, 0);
    std::string err;
    char buf[4096];
    for (ssize_t got; (got = read(errFd, buf, sizeof buf)) > 0;) err.append(buf, (size_t)got);
    close(errFd);
    int status = 0;
    const bool ended = childrun::Reap(pid, &status);
    unlink(path.c_str());
    ASSERT_TRUE(ended) << err;
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

}  // namespace
