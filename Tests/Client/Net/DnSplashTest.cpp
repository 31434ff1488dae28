// The start-up update: its window labels, the connecting bar, and the apply
// step, which starts a new executable image only when it carries a valid
// signature (images signed here with "openssl dgst -sha256 -sign").
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Exe/ExeIo.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/DnSig.h"
#include "Client/Net/FcApi.h"
#include "Client/Net/FcSrv.h"
#include "Client/Net/DnSplash.h"
#include "Base/Os/OsMessage.h"
#include "Base/rtl/Path.h"
#include "Client/Net/DnDlg.h"
#include "Shell/InFolder.h"
#include "Shell/InInstall.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Data(const std::string& name) { return std::string(VY_SOURCE_DIR) + "/Tests/Client/Net/data/" + name; }

void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

// image | signature | "VYSG" | key id 1 | k, signed with the key file.
Bytes Signed(const std::string& dir, const Bytes& image, const std::string& key) {
    Write(dir + "/image", image);
    const std::string cmd = "openssl dgst -sha256 -sign '" + Data(key) + "' -out '" + dir + "/sig' '" + dir + "/image'";
    // A fatal assertion can't be used in a function that returns a value, so a failed signing is
    // reported here and the function goes on.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    const Bytes sig = Read(dir + "/sig");
    Bytes out = image;
    out.insert(out.end(), sig.begin(), sig.end());
    Put32(&out, DN_SIG_MAGIC);
    // Key id 1 is written whichever key file signed, so an image signed with the other key is
    // judged by its signature and not turned away for its id.
    Put32(&out, 1);
    Put32(&out, uint32_t(sig.size()));
    return out;
}

// One set of installer strings per process, shared with the other tests.
void InitStrings() { InTestEnsureInit(); }

// These four are shared by the tests and outlive each of them. A test must reset the call count
// before a run; the bytes and the target keep their last values until the next apply call or an
// explicit clear.
Bytes s_applied;
uint32_t s_applyCalls;
std::u16string s_target;
// The answer the hook gives; 0 plays a failed installation.
uint32_t s_applyResult = 1;

// Copies the image and the target path, so that tests can still compare them after the apply step
// has returned.
uint32_t CaptureApply(const void* image, uint32_t size, const char16_t* target) {
    ++s_applyCalls;
    s_applied.assign(static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + size);
    s_target = target;
    return s_applyResult;
}

// Reads on after a match until the reader has no more lines, so one call uses up what the reader
// held. Ask for one text per reader.
bool LogHas(LogReader* r, const std::string& text) {
    bool found = false;
    int32_t level;
    while (const char16_t* t = LogReaderNext(r, &level)) {
        char b[1024];
        StrToUtf8(b, sizeof b, t);
        found |= std::string(b).find(text) != std::string::npos;
    }
    return found;
}

// A file client that answers at once: the announced executable, the state of
// every request, and the request words asked for.
struct FakeFc {
    // The defaults describe a client whose executable is current: the announced id is its own, and
    // both states are 3. Each run starts from a fresh copy and changes only what its case is
    // about.
    uint32_t exeState = 3, exeId = DN_OWN_EXE_FILE_ID, requestState = 3;
    std::vector<uint32_t> words;
    uint32_t exeRequests = 0;
} s_fc;

// Keeps only the request word, since that is what tells the kinds of run apart. The fixed handle
// is enough because FakeState gives the same answer for each handle.
uint32_t FakeRequest(const uint32_t*, uint32_t, uint32_t word) {
    s_fc.words.push_back(word);
    return 7;
}
uint32_t FakeState(uint32_t) { return s_fc.requestState; }
int FakePoll() { return 0; }
uint32_t FakeProgress(FcProgress* out) {
    *out = FcProgress{};
    return 3;
}
uint32_t FakeExeId(uint32_t* out) {
    *out = s_fc.exeId;
    return s_fc.exeState;
}
uint32_t FakeExeRequest() {
    ++s_fc.exeRequests;
    return 9;
}

}  // namespace

TEST(DnSplash, UpdateLabelsByPhaseBytesAndRemainingFiles) {
    // The amount switches from KB to MB at 1024000 bytes and is cut, not rounded: 1023999 / 1024
    // gives 999KB, and 12595200 / 1024000 gives 12.3MB. The rate does round, so 511 shows 0KB and
    // 512 shows 1KB. The largest 32-bit count must still read 4194.3MB without overflowing.
    struct Case {
        uint32_t phase, bytes, rate;
        // -1 leaves the fourth line empty, whereas 0 is a real count and is shown; only 1 takes
        // the singular "file".
        int32_t remaining;
        const char* line3;
        const char* line4;
    } cases[] = {
        {0, 0, 0, -1, "Connecting to Corvane", ""},
        {2, 1024000, 0, 1, "Downloading 1.0MB (0KB/sec)", "1 file remaining"},
        {2, 1023999, 0, 0, "Downloading 999KB (0KB/sec)", "0 files remaining"},
        {2, 1024000 * 12 + 102400 * 3, 511, 7, "Downloading 12.3MB (0KB/sec)", "7 files remaining"},
        {2, 2048, 512, 2, "Downloading 2KB (1KB/sec)", "2 files remaining"},
        {2, 0xFFFFFFFFu, 1048576, -1, "Downloading 4194.3MB (1024KB/sec)", ""},
        {3, 5, 5, -1, "Decompressing", ""},
        {4, 5, 5, -1, "Loading", ""},
        {5, 5, 5, -1, "Download failed!", ""},
        {1, 5, 5, -1, "", ""},
    };
    for (const Case& c : cases) {
        char line3[64], line4[64];
        DnUpdateLabels(c.phase, c.bytes, c.rate, c.remaining, line3, line4);
        EXPECT_STREQ(line3, c.line3) << c.phase << " " << c.bytes;
        EXPECT_STREQ(line4, c.line4) << c.remaining;
    }
}

// Values from an independent Python model of the 32-bit arithmetic.
TEST(DnSplash, ConnectingBarFollowsTheElapsedTime) {
    // The value doesn't rise all the way: it reaches 4096 at 60000, is 0 again at 1048576 and back
    // at 4096 at 2000000. Code that computes it in wider integers must still give that 0, or this
    // row fails. The pair 976 and 977 pins down the rounding of a single step.
    const uint32_t table[][2] = {{0, 0},       {976, 908},    {977, 909},     {1000, 920},      {2000, 1363},
                                 {4000, 1886}, {10000, 2668}, {60000, 4096}, {1048576, 0}, {2000000, 4096}};
    for (const auto& row : table) EXPECT_EQ(DnConnectBarValue(row[0]), row[1]) << row[0];
}

TEST(DnSplash, OnlyAValidlySignedImageIsStarted) {
    const std::string dir = TestScratchForProcess("dnsplash");
    const std::string path = dir + "/Vy.dat";
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    // The stream calls below pass no archive and so depend on this default. It must be set before
    // the first of them.
    FileSetDefaultArchive(archive);
    InitStrings();
    // With the hook in place an accepted image is only recorded, and no program is started.
    DnSetApplyHook(CaptureApply);

    Bytes image(3000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);
    const Bytes good = Signed(dir, image, "update-test-key.pem");
    Bytes flipped = good;
    // Byte 100 lies within the 3000 image bytes, so signature and trailer stay whole and only the
    // image no longer matches.
    flipped[100] ^= 0x10;
    // Takes the first byte, not the last. The trailer is found at the end of the file, so it stays
    // readable and the refusal must come from the signature.
    const Bytes truncated(good.begin() + 1, good.end());
    struct Case {
        const char* name;
        Bytes file;
        bool started;
    } cases[] = {
        {"good", good, true},
        {"unsigned", image, false},
        {"bit-flipped", flipped, false},
        {"truncated", truncated, false},
        {"other key", Signed(dir, image, "update-other-key.pem"), false},
    };
    const uint32_t id = 500001;
    for (const Case& c : cases) {
        // The rows reuse one id, each writing its own file there, and the handle is closed before
        // the apply step reads the stream.
        HFile f = FileOpenStream(nullptr, id, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr);
        FileWrite(f, c.file.data(), uint32_t(c.file.size()));
        HandleClose(f);
        s_applyCalls = 0;
        s_applied.clear();
        // Opened before the call, so that the lines the call logs are there to be read afterwards.
        LogReader* logs = LogReaderOpen(0);
        EXPECT_EQ(DnApplyExecutable(id, 0, u"/opt/vy"), c.started ? 1u : 0u) << c.name;
        EXPECT_EQ(s_applyCalls, c.started ? 1u : 0u) << c.name;
        EXPECT_EQ(LogHas(logs, "Update refused"), !c.started) << c.name;
        EXPECT_EQ(FileHasStream(nullptr, id, 0) != 0, c.started) << c.name << ": a refused image is not kept";
        LogReaderClose(logs);
        if (c.started) {
            // The program handed on is the bare image: the 268 bytes of signature and trailer are
            // gone.
            EXPECT_EQ(s_applied, image);
            // The folder was given with forward slashes; the target comes out with backslashes,
            // with the program name added and no extension.
            EXPECT_EQ(s_target, u"\\opt\\vy\\Vy");
        }
        // A refused image is gone by now but an accepted one is still stored, and it must not be
        // left for the next row.
        FileDeleteId(nullptr, id);
    }
    DnSetApplyHook(nullptr);
    // The default is taken back before the archive is closed, so that it never names a closed
    // handle.
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

TEST(DnSplash, UpdateRoads) {
    const std::string dir = TestScratchForProcess("dnupdate");
    const std::string path = dir + "/Vy.dat";
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FileSetDefaultArchive(archive);
    InitStrings();
    Bytes image(2000, 0x5A);
    const uint32_t newId = 379800, unsignedId = 379801;
    const Bytes good = Signed(dir, image, "update-test-key.pem");
    for (auto [id, bytes] : {std::pair{newId, good}, std::pair{unsignedId, image}}) {
        HFile f = FileOpenStream(nullptr, id, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    // Starts from the present client's table and replaces four calls; the rest stay as they were.
    // The address of this local goes to DnSetFileClient, so the client must be reset before the
    // test returns.
    DnFileClient fc = DnFc();
    fc.requestFiles = FakeRequest;
    fc.getState = FakeState;
    fc.poll = FakePoll;
    fc.getProgress = FakeProgress;
    DnSetFileClient(&fc);
    DnSetUpdateExeCalls(FakeExeId, FakeExeRequest);
    DnSetApplyHook(CaptureApply);

    // The result is 1 where the running executable is to carry on: it is current, or the newer
    // image was refused. In both cases the ordinary files are asked for with word 0x02. Asking for
    // the whole data set changes the word to 0x42 and gives 0. An applied image also gives 0 and
    // asks for no other files, as does a failure to connect.
    struct Case {
        const char* name;
        uint32_t exeId, exeState, imageOnly;
        uint32_t result, exeRequests, applied;
        std::vector<uint32_t> words;
        const char* logged;
    } cases[] = {
        {"current executable", DN_OWN_EXE_FILE_ID, 3, 0, 1, 0, 0, {0x02}, nullptr},
        {"whole data set", DN_OWN_EXE_FILE_ID, 3, 1, 0, 0, 0, {0x42}, nullptr},
        {"newer signed image", newId, 3, 0, 0, 1, 1, {}, "applying the new executable image"},
        {"newer unsigned image", unsignedId, 3, 0, 1, 1, 0, {0x02}, "Update refused"},
        {"no file server", DN_OWN_EXE_FILE_ID, 4, 0, 0, 0, 0, {}, "Unable To Connect"},
    };
    for (const Case& c : cases) {
        s_fc = FakeFc{};
        s_fc.exeId = c.exeId;
        s_fc.exeState = c.exeState;
        // Only the call count is reset. The bytes from an earlier row stay, which is why they are
        // compared only in a row that applies an image.
        s_applyCalls = 0;
        LogReader* logs = LogReaderOpen(0);
        EXPECT_EQ(DnRunUpdate(0, c.imageOnly, 0), c.result) << c.name;
        DnCloseUpdateWindow();
        EXPECT_EQ(s_fc.exeRequests, c.exeRequests) << c.name;
        EXPECT_EQ(s_applyCalls, c.applied) << c.name;
        EXPECT_EQ(s_fc.words, c.words) << c.name;
        if (c.logged) {
            EXPECT_TRUE(LogHas(logs, c.logged)) << c.name;
        }
        // A client that could not connect ends with a failure status.
        if (c.exeState == 4) {
            EXPECT_NE(ExeGetExitStatus(), 0) << c.name;
        }
        if (c.applied) {
            EXPECT_EQ(s_applied, image) << c.name;
        }
        LogReaderClose(logs);
    }
    DnSetApplyHook(nullptr);
    DnSetUpdateExeCalls(nullptr, nullptr);
    DnSetFileClient(nullptr);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

namespace {

// The player of the install window: notes the states it is shown in, takes
// the folder at the choice (after making room on the second visit when the
// first was refused), and presses OK on a failure panel.
struct InstallPlayer {
    std::vector<uint32_t> states;
    // The apply count is noted at the folder choice, before OK is pressed, to show that nothing
    // was installed without consent.
    uint32_t choiceVisits = 0, appliedAtChoice = 0, boxes = 0;
} s_player;
// Read by the free space call and changed by the player during a run, so each row sets it anew.
uint64_t s_freeBytes = 4000000000ull;

uint64_t FreeSpace(const char16_t*) { return s_freeBytes; }
// Counts the message boxes and answers true. A refused folder is expected to raise exactly one.
bool Box(uintptr_t, const char*, const char*, uint32_t) {
    ++s_player.boxes;
    return true;
}

void Player(DnDlg* w, uint32_t state) {
    // The hook may be called many times in one state, so repeats in a row are folded into one
    // entry. A refused folder that brings the choice back still gives 1, 2, 4.
    if (s_player.states.empty() || s_player.states.back() != state) s_player.states.push_back(state);
    if (state == 2) {
        // A second visit means that the first answer was refused. Raising the free space now lets
        // the retry pass; otherwise the same folder would be refused again at each visit.
        if (++s_player.choiceVisits == 2) s_freeBytes = 4000000000ull;
        s_player.appliedAtChoice = s_applyCalls;
        // Command 3 accepts the folder in state 2, while command 4 closes the failure panels of
        // states 5 and 6.
        w->OnCommand(3);
    } else if (state == 5 || state == 6) {
        w->OnCommand(4);
    }
}

}  // namespace

// Install mode: the install window connects, stops at the folder choice
// until OK, checks the folder, downloads and installs into it; a failure to
// connect or to install shows its panel until OK, and the program quits.
TEST(DnSplash, InstallRoads) {
    const std::string dir = TestScratchForProcess("dninstall");
    const std::string path = dir + "/Vy.dat";
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FileSetDefaultArchive(archive);
    InitStrings();
    const Bytes image(1500, 0x33);
    const Bytes good = Signed(dir, image, "update-test-key.pem");
    HFile f = FileOpenStream(nullptr, DN_OWN_EXE_FILE_ID, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    ASSERT_NE(f, nullptr);
    FileWrite(f, good.data(), uint32_t(good.size()));
    HandleClose(f);
    DnFileClient fc = DnFc();
    fc.requestFiles = FakeRequest;
    fc.getState = FakeState;
    fc.poll = FakePoll;
    fc.getProgress = FakeProgress;
    DnSetFileClient(&fc);
    DnSetUpdateExeCalls(FakeExeId, FakeExeRequest);
    DnSetApplyHook(CaptureApply);
    InFolderSetFreeSpaceCall(FreeSpace);
    OsMessageHandler before = OsMessageSetHandler(Box);
    char16_t folder[4096];
    // The player accepts the folder as offered, so each installation must land in the default one.
    // The expected path is built from that folder, the program name and the platform's executable
    // extension.
    InFolderGetDefault(4096, folder);
    char16_t target[4096];
    PathJoin(target, 4096, folder, u"Vy");
    PathSetExt(target, target, PathExeExtension, 4096);

    // The second row has one byte less than 3600000000 free, so it is refused once, visits the
    // choice twice and still installs. In the failed installation the apply call is made and
    // answers 0, so it counts as applied. Without a player there is no choice, and the default
    // folder is used.
    struct Case {
        const char* name;
        uint32_t exeState, applyResult;
        uint64_t freeBytes;
        bool player;
        std::vector<uint32_t> states;
        uint32_t choiceVisits, applied, boxes;
    } cases[] = {
        {"installs after the folder choice", 3, 1, 4000000000ull, true, {1, 2, 4}, 1, 1, 0},
        {"a folder without room is refused first", 3, 1, 3599999999ull, true, {1, 2, 4}, 2, 1, 1},
        {"install failure", 3, 0, 4000000000ull, true, {1, 2, 4, 6}, 1, 1, 0},
        {"no file server", 4, 1, 4000000000ull, true, {5}, 0, 0, 0},
        {"headless, nobody to ask", 3, 1, 4000000000ull, false, {}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        s_fc = FakeFc{};
        s_fc.exeState = c.exeState;
        s_player = InstallPlayer{};
        s_applyCalls = 0;
        s_applyResult = c.applyResult;
        s_freeBytes = c.freeBytes;
        // Cleared so that a path left by an earlier row can't satisfy this one.
        s_target.clear();
        DnSetSplashHook(c.player ? Player : nullptr);
        // Install mode is expected to return 0 in every row, after a success as well as after a
        // failure.
        EXPECT_EQ(DnRunUpdate(1, 0, 0), 0u) << c.name;
        DnCloseUpdateWindow();
        EXPECT_EQ(s_player.states, c.states) << c.name;
        EXPECT_EQ(s_player.choiceVisits, c.choiceVisits) << c.name;
        EXPECT_EQ(s_player.appliedAtChoice, 0u) << c.name;  // nothing is installed before OK
        EXPECT_EQ(s_applyCalls, c.applied) << c.name;
        EXPECT_EQ(s_player.boxes, c.boxes) << c.name;
        // Install mode fetches its own image even when it is current.
        EXPECT_EQ(s_fc.exeRequests, c.exeState == 3 ? 1u : 0u) << c.name;
        if (c.applied) {
            EXPECT_EQ(s_applied, image) << c.name;
            EXPECT_EQ(s_target, std::u16string(target)) << c.name;
        }
    }
    DnSetSplashHook(nullptr);
    // The message handler goes back to the one saved at the start; the other hooks are simply
    // taken out.
    OsMessageSetHandler(before);
    InFolderSetFreeSpaceCall(nullptr);
    DnSetApplyHook(nullptr);
    DnSetUpdateExeCalls(nullptr, nullptr);
    DnSetFileClient(nullptr);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

namespace {

std::string s_status;

void ReadStatus(DnDlg* w, uint32_t) {
    DnCtl* c = DnDlgFind(w, 7);
    // The control's bytes are read as null-terminated text. A missing or empty control gives a
    // marker instead, so that a failure shows which of the two went wrong: no text, or the wrong
    // text.
    s_status = c && !c->data.empty() ? reinterpret_cast<const char*>(c->data.data()) : "<no status text>";
}

}  // namespace

// The update window's status text shows the file client's last trouble, as
// the log and standard error tell it.
TEST(DnSplash, TheUpdateWindowShowsTheFileClientsLastTrouble) {
    InitStrings();
    DnFileClient fc = DnFc();
    fc.requestFiles = FakeRequest;
    fc.getState = FakeState;
    fc.poll = FakePoll;
    fc.getProgress = FakeProgress;
    DnSetFileClient(&fc);
    DnSetUpdateExeCalls(FakeExeId, FakeExeRequest);
    s_fc = FakeFc{};
    const char told[] = "file server 127.0.0.9:6112 dropped: it closed the connection while files were awaited from it";
    // The trouble is told before the window exists, so the window has to pick up what was
    // remembered. Passing the text through "%s" keeps it from being read as a format.
    FcSrvTell("%s", told);
    s_status.clear();
    // The hook overwrites the text at each call, so the last text shown is the one compared.
    DnSetSplashHook(ReadStatus);
    EXPECT_EQ(DnRunUpdate(0, 0, 0), 1u);
    DnCloseUpdateWindow();
    DnSetSplashHook(nullptr);
    DnSetUpdateExeCalls(nullptr, nullptr);
    DnSetFileClient(nullptr);
    EXPECT_EQ(s_status, told);
}
