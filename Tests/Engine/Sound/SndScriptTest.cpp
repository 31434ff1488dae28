// Sound scripts: the interpreter on contexts of its own (no device), and
// scripts played as sound files through the cache on the mute device. The
// script files are assembled here byte by byte from the chunked container's
// layout, not with the program's chunk writer.
#include "Engine/Sound/SndScript.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusic.h"
#include "Tests/Support/TestScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Byte code is assembled by Code, wrapped by ScriptFile and then run in two ways. SndScriptTest
// loads it straight into a Running and steps the context by hand, comparing the return of each
// run. SndScriptPlayTest writes it to disk, plays it by name and moves a clock of its own. A
// script has no return value, so results come back through global variables that outlive the
// context; every test that reads one must first set it to a known value.
constexpr uint32_t kOut = 0x7E570001;   // the global a test script writes its result to
constexpr uint32_t kOut2 = 0x7E570002;
constexpr uint32_t kParam = 0x7E57AAAA;

// An assembler for the byte code.
struct Code {
    std::vector<uint8_t> bytes;
    Code& Op(uint8_t op) {
        bytes.push_back(op);
        return *this;
    }
    // Stores the operand little-endian after the opcode, so a push takes 5 bytes. Out and Wait are
    // a push plus one opcode, 6 bytes each. Jump targets written as numbers in the tests depend on
    // these sizes.
    Code& Push(int32_t v) {
        Op(SND_OP_PUSH);
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Code& Local(uint8_t op, uint8_t n) { return Op(op).Op(n); }
    // The target is an absolute byte offset into the code, low byte first: 0 is the first
    // instruction. A jump takes 3 bytes.
    Code& Jump(uint8_t op, uint16_t target) { return Op(op).Op(uint8_t(target)).Op(uint8_t(target >> 8)); }
    // Pops the top value into global `key`.
    Code& Out(uint32_t key = kOut) { return Push(int32_t(key)).Op(SND_OP_SET_GLOBAL); }
    Code& Wait(int32_t ms) { return Push(ms).Op(SND_OP_WAIT); }
    uint16_t Here() const { return uint16_t(bytes.size()); }
};

// Appends an 8-byte header, id then data size, both little-endian, followed by the data. The size
// does not count the header.
void Chunk(std::vector<uint8_t>* file, uint32_t id, const std::vector<uint8_t>& data) {
    for (uint32_t v : {id, uint32_t(data.size())})
        for (int i = 0; i < 4; ++i) file->push_back(uint8_t(v >> (8 * i)));
    file->insert(file->end(), data.begin(), data.end());
}

// A type-8 chunked file: the string table as given (terminators included),
// then the code. Either chunk is left out when null.
std::vector<uint8_t> ScriptFile(const std::u16string* strings, const Code* code) {
    // The last byte is the file type; ALoad of another type is tested with 9 in its place.
    std::vector<uint8_t> file = {'f', 'f', 'c', 'v', 8};
    if (strings) {
        std::vector<uint8_t> table;
        for (char16_t c : *strings) table.insert(table.end(), {uint8_t(c), uint8_t(c >> 8)});
        Chunk(&file, 1, table);
    }
    if (code) Chunk(&file, 2, code->bytes);
    return file;
}

// A context of its own over the script, with no device behind it.
struct Running {
    // Both handles are owned here and closed by the destructor, the context before the code it was
    // created from.
    HSndScriptCode code = nullptr;
    HSndScript     context = nullptr;
    Running(const std::vector<uint8_t>& file, uint32_t flags = 0) {
        // An archive file: its strings name files as they stand.
        char16_t name[4];
        FileNameFromId(0x12345, name);
        code = SndScriptLoad(file.data(), uint32_t(file.size()), name);
        context = SndScriptCreateContext(code, Vec3{0, 0, 0}, 1.0f, flags);
    }
    ~Running() {
        HandleClose(context);
        HandleClose(code);
    }
    uint32_t Run() { return SndScriptRun(context); }
    const SndPlayDesc& Desc() const { return *SndScriptDescForTests(context); }
};

// The caller owns the result. The local file bytes are gone when this returns, so these scripts
// run after the buffer they were loaded from has been freed.
Running* Start(const Code& code, uint32_t flags = 0) {
    std::vector<uint8_t> file = ScriptFile(nullptr, &code);
    return new Running(file, flags);
}

class SndScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws the same on every run of a test.
        SndScriptSeed(12345);
        // 0xDEAD marks a global as not written, which tells a script that wrote 0 from one that
        // never reached its Out.
        SndSetGlobalVar(kOut, 0xDEAD);
        SndSetGlobalVar(kOut2, 0xDEAD);
    }
    void TearDown() override { SndCategoryResetForTests(); }
};

TEST_F(SndScriptTest, RunsWaitAndStopAsTheirInstructionsSay) {
    struct Case {
        const char*           what;
        Code                  code;
        bool                  noCodeChunk;
        // Expected returns of successive runs: the milliseconds of the wait that suspended the
        // script, and 0 once it has stopped. A wait outside 1 to 300000 shows up as 1 first and
        // then 0, and the wait of 50 behind it is not reached.
        std::vector<uint32_t> runs;
    };
    const uint16_t far = 0xFFFF;
    // In the two conditional cases the push and the jump fill bytes 0 to 7, Wait(9) bytes 8 to 13,
    // and Wait(4) starts at 14, the jump target. Taking the jump therefore gives 4 at once, while
    // falling through gives 9 and then 4. Several fault cases begin with a valid wait, so that the
    // fault falls in the second run.
    const std::vector<Case> cases = {
        {"wait then the appended end", Code().Wait(1000), false, {1000, 0}},
        {"the longest wait", Code().Wait(300000), false, {300000, 0}},
        {"a wait of 0 stops the script", Code().Wait(0).Wait(50), false, {1, 0}},
        {"a wait above the longest stops it", Code().Wait(300001).Wait(50), false, {1, 0}},
        {"a negative wait stops it", Code().Wait(-5).Wait(50), false, {1, 0}},
        {"no code chunk", Code(), true, {0}},
        {"a jump past the end stops it", Code().Jump(SND_OP_JUMP, far).Wait(50), false, {0, 0}},
        {"an invalid opcode stops it", Code().Wait(5).Op(48).Wait(50), false, {5, 0}},
        {"a push cut short by the end", Code().Wait(7).Op(SND_OP_PUSH).Op(1), false, {7, 0}},
        {"jump if zero takes the jump on 0", Code().Push(0).Jump(SND_OP_JUMP_IF_ZERO, 14).Wait(9).Wait(4), false, {4, 0}},
        {"jump if not zero falls through on 0", Code().Push(0).Jump(SND_OP_JUMP_IF_NOT_ZERO, 14).Wait(9).Wait(4), false, {9, 4, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = ScriptFile(nullptr, c.noCodeChunk ? nullptr : &c.code);
        Running r(file);
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.runs.size(); ++i) got.push_back(r.Run());
        EXPECT_EQ(got, c.runs) << c.what;
    }
}

TEST_F(SndScriptTest, ALoopWithoutAWaitIsStoppedAfter499Instructions) {
    // Seven instructions a turn: 71 whole turns are 497, then two more.
    Code loop;
    // A turn leaves the stack as it found it: the key and the 1 are consumed by the read and the
    // add, the sum and the second key by the write. Only the instruction limit can end the loop,
    // not a full stack.
    loop.Push(int32_t(kOut)).Op(SND_OP_GET_GLOBAL).Push(1).Op(SND_OP_ADD).Out().Jump(SND_OP_JUMP, 0);
    SndSetGlobalVar(kOut, 0);
    std::unique_ptr<Running> r(Start(loop));
    EXPECT_EQ(r->Run(), 0u);
    // Instructions 498 and 499 are the push and the global read of turn 72, so its write is not
    // reached and the count stays at 71.
    EXPECT_EQ(SndGetGlobalVar(kOut), 71u);
    EXPECT_EQ(r->Run(), 0u);
    EXPECT_EQ(SndGetGlobalVar(kOut), 71u) << "a stopped script runs nothing";
}

TEST_F(SndScriptTest, StackAndLocalFaultsAreAbsorbed) {
    struct Case {
        const char* what;
        Code        code;
        uint32_t    out;
    };
    Code full;
    for (int32_t i = 1; i <= 33; ++i) full.Push(i);  // the 33rd is dropped
    // The stack holds 1 to 32 here, and the drop leaves 31 on top. It also makes room for the key
    // that Out pushes; on a full stack that push would be lost.
    full.Op(SND_OP_DROP).Out();
    // The first two cases follow from the empty-stack rule tested below: the second operand is
    // popped from an empty stack and reads the bottom entry, still 7, giving 7 + 7 = 14 and 7 - 7
    // = 0.
    const std::vector<Case> cases = {
        {"add on one value doubles it", Code().Push(7).Op(SND_OP_ADD).Out(), 14},
        {"sub on one value gives 0", Code().Push(7).Op(SND_OP_SUB).Out(), 0},
        {"a full stack drops the push", full, 31},
        {"locals above 31 are local 0", Code().Push(9).Local(SND_OP_STORE, 200).Op(SND_OP_DROP).Local(SND_OP_LOAD, 0).Out(), 9},
        // SetGlobal takes the key, then pops the empty stack: the bottom
        // entry, which the key's push wrote last.
        {"a pop from an empty stack reads the bottom entry", Code().Push(5).Op(SND_OP_DROP).Out(), kOut},
        {"less is signed", Code().Push(-3).Push(2).Op(SND_OP_LESS).Out(), 1},
        {"equal and not equal", Code().Push(4).Push(4).Op(SND_OP_EQUAL).Push(1).Op(SND_OP_NOT_EQUAL).Out(), 0},
        {"music track bit", Code().Push(33).Op(SND_OP_MUSIC_TRACK_BIT).Out(), 2},
    };
    // Gives the track bit case a track with bits 1 and 2 set. Its operand 33 acts as bit 1, as a
    // shift count modulo 32 does, and the result is the mask value 2 rather than 1.
    SndSetMusic(0, 0x6);
    for (const Case& c : cases) {
        // Without this a script that wrote nothing could pass on the value left by the case before
        // it.
        SndSetGlobalVar(kOut, 0xDEAD);
        std::unique_ptr<Running> r(Start(c.code));
        r->Run();
        EXPECT_EQ(SndGetGlobalVar(kOut), c.out) << c.what;
    }
    // The music state is shared by the whole program, so it is put back for the tests that follow.
    SndSetMusic(0, 0);
}

TEST_F(SndScriptTest, RandomDrawsStayInTheirBoundsAndRandomOtherAvoidsThePrevious) {
    // Each run draws once and waits: bounds (lo, hi) and the value to avoid.
    struct Case {
        int32_t a, b, previous;
    };
    // The bounds may come in either order: with 2, 1 and previous 1 the draw must be 2 every time.
    // In the last case the value to avoid is the only one in range, so it has to be returned.
    for (const Case& c : {Case{1, 3, 3}, Case{2, 1, 1}, Case{2, 1, 2}, Case{-5, 5, 0}, Case{7, 7, 7}}) {
        Code code;
        // Operands go on in reverse: a ends up on top, then b, then the value to avoid.
        code.Push(c.previous).Push(c.b).Push(c.a).Op(SND_OP_RANDOM_OTHER).Out();
        // The wait of 1 hands control back after each pair of draws, and the jump starts the next.
        // 300 turns of 14 instructions are 4200, far above 499, so the instruction limit has to
        // count per run.
        code.Push(c.b).Push(c.a).Op(SND_OP_RANDOM).Out(kOut2).Wait(1).Jump(SND_OP_JUMP, 0);
        std::unique_ptr<Running> r(Start(code));
        const int32_t lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(r->Run(), 1u);
            // Globals are unsigned; the casts bring back negative draws such as -5.
            const int32_t other = int32_t(SndGetGlobalVar(kOut)), plain = int32_t(SndGetGlobalVar(kOut2));
            if (lo != hi) {
                EXPECT_NE(other, c.previous) << c.a << ".." << c.b;
            }
            EXPECT_GE(other, lo);
            EXPECT_LE(other, hi);
            EXPECT_GE(plain, lo);
            EXPECT_LE(plain, hi);
            // The bounds are looked for in the plain draw, since the other instruction may be
            // barred from one of them by the value it avoids.
            sawLo |= plain == lo;
            sawHi |= plain == hi;
        }
        EXPECT_TRUE(sawLo && sawHi) << "both bounds are included";
    }
}

TEST_F(SndScriptTest, DescriptionInstructionsSetTheirFieldsAndFlags) {
    // Every expected value contains this category although no case passes it in its play flags:
    // the description gets it by itself.
    const uint32_t base = SND_CAT_EFFECTS;
    struct Case {
        const char* what;
        Code        code;
        uint32_t    playFlags;
        uint32_t    flags;
    };
    const std::vector<Case> cases = {
        {"pan then 3D mode 1 adds no 3D flag", Code().Push(50).Op(SND_OP_PAN).Push(1).Op(SND_OP_MODE_3D), 0,
         base | SND_FLAG_PAN},
        {"3D mode 0 adds nothing", Code().Push(0).Op(SND_OP_MODE_3D), 0, base},
        {"3D mode 2", Code().Push(2).Op(SND_OP_MODE_3D), 0, base | 0x1C00},
        {"3D mode 3 is ignored", Code().Push(3).Op(SND_OP_MODE_3D), 0, base},
        {"repeat 0 loops", Code().Push(0).Op(SND_OP_REPEAT), 0, base | SND_FLAG_LOOP},
        {"repeat 0 of a fire-and-forget play does not loop", Code().Push(0).Op(SND_OP_REPEAT), SND_FLAG_NO_HANDLE,
         base | SND_FLAG_NO_HANDLE},
        {"repeat 2000 is timed", Code().Push(2000).Op(SND_OP_REPEAT), 0, base | SND_FLAG_TIMED},
        {"raised and meter carry over from the play, positions do not", Code().Op(SND_OP_METER),
         SND_FLAG_RAISED | SND_FLAG_3D | SND_FLAG_MOVABLE | SND_FLAG_LOOP, base | SND_FLAG_RAISED | SND_FLAG_METER},
    };
    for (const Case& c : cases) {
        Code code = c.code;
        // The wait suspends the script straight after the instructions under test, so the
        // description is read as they left it.
        code.Wait(10);
        std::unique_ptr<Running> r(Start(code, c.playFlags));
        r->Run();
        EXPECT_EQ(r->Desc().flags, c.flags) << c.what;
    }

    Code fields;
    // Pan and pitch are given in hundredths: 250 becomes 2.5 and 50 becomes 0.5. The level of
    // -20000 is limited to -10000, and a repeat other than 0 becomes the duration in milliseconds.
    fields.Push(2000).Op(SND_OP_REPEAT).Push(250).Op(SND_OP_PAN).Push(50).Op(SND_OP_PITCH).Push(-20000).Op(SND_OP_LEVEL);
    fields.Push(3).Op(SND_OP_DISTANCE);
    // Level points: the first at 500 brings one at 0; one earlier than the
    // last is dropped.
    fields.Push(500).Push(-300).Op(SND_OP_LEVEL_POINT).Push(400).Push(-100).Op(SND_OP_LEVEL_POINT);
    fields.Push(900).Push(-50000).Op(SND_OP_LEVEL_POINT).Wait(10);
    std::unique_ptr<Running> r(Start(fields));
    r->Run();
    const SndPlayDesc& d = r->Desc();
    EXPECT_EQ(d.duration, 2000u);
    EXPECT_EQ(d.pan, -1.0f) << "2.5 is outside -1..1: the lower bound";
    EXPECT_FLOAT_EQ(d.frequencyRatio, 0.5f);
    EXPECT_EQ(d.levelOffset, -10000);
    // The operand 3 is multiplied by 12.
    EXPECT_EQ(d.distanceScale, 36.0f);
    // An assertion, because the checks below index the points. Of the three points given, the one
    // at 400 is dropped and one at 0 is added, with the level -300 of the first.
    ASSERT_EQ(d.levelEnvelope.points.size(), 3u);
    EXPECT_EQ(d.levelEnvelope.points[0].time, 0u);
    EXPECT_EQ(d.levelEnvelope.points[0].level, -300);
    EXPECT_EQ(d.levelEnvelope.points[1].time, 500u);
    EXPECT_EQ(d.levelEnvelope.points[2].time, 900u);
    EXPECT_EQ(d.levelEnvelope.points[2].level, -10000);
    EXPECT_EQ(d.flags & (SND_FLAG_LEVEL_ENV | SND_FLAG_LEVEL_OFFSET), SND_FLAG_LEVEL_ENV | SND_FLAG_LEVEL_OFFSET);
}

TEST_F(SndScriptTest, PlaysResetTheDescriptionAndMusicKeepsItsCategoryForTheNextPlay) {
    // Two strings stored with both terminators: three strings, the last
    // empty. String 3 does not exist and plays nothing.
    const std::u16string strings(u"one.wav\0two.mp3\0", 16);
    Code code;
    code.Push(3).Op(SND_OP_PLAY).Push(-20).Op(SND_OP_PAN).Push(3).Op(SND_OP_PLAY).Wait(10);   // nothing played
    // The string number 1 is on top and is taken first, then 7, 8 and 9, which land in words 3, 4
    // and 5.
    code.Push(9).Push(8).Push(7).Push(1).Op(SND_OP_MUSIC).Wait(10);                            // music: two.mp3
    code.Push(0).Op(SND_OP_PLAY).Wait(10);                                                       // music again: one.wav
    std::vector<uint8_t> file = ScriptFile(&strings, &code);
    Running r(file);
    // The music instruction writes words 3 to 5 of the add-on block; a play
    // that becomes music writes 0s there.
    const uint32_t* block = SndMusicAddonBlock();
    auto words = [&] { return std::vector<uint32_t>{block[3], block[4], block[5]}; };
    // Nonzero marks show whether a run left the words alone or wrote 0s, which the first and third
    // runs are told apart by.
    SndMusicSetAddonWords(0xA, 0xB, 0xC);
    EXPECT_EQ(r.Run(), 10u);
    EXPECT_EQ(words(), (std::vector<uint32_t>{0xA, 0xB, 0xC})) << "no music yet";
    EXPECT_EQ(r.Desc().flags, uint32_t(SND_CAT_EFFECTS)) << "the play reset the pan flag";
    EXPECT_EQ(SndScriptChildCountForTests(r.context), 0u);

    EXPECT_EQ(r.Run(), 10u);
    EXPECT_EQ(words(), (std::vector<uint32_t>{7, 8, 9}))
        << "the three values under the string, in the order they come off the stack";
    EXPECT_EQ(r.Desc().flags & SND_FLAG_CATEGORY_MASK, SND_CAT_MUSIC);

    EXPECT_EQ(r.Run(), 10u);
    EXPECT_EQ(words(), (std::vector<uint32_t>{0, 0, 0})) << "category 3 made the play a music stream";
    EXPECT_EQ(r.Desc().flags, uint32_t(SND_CAT_EFFECTS)) << "and only then were the flags reset";
    EXPECT_EQ(SndScriptChildCountForTests(r.context), 0u);
    SndMusicSetAddonWords(0, 0, 0);
}

TEST_F(SndScriptTest, RestartKeepsParametersAndThePresetButClearsLocals) {
    Code code;
    // Local 0 is read before the 5 is stored in it below, so the first run reports 0 and a second
    // run would report 5 if a restart kept locals.
    code.Local(SND_OP_LOAD, 0).Out().Push(int32_t(kParam)).Op(SND_OP_GET_PARAM).Out(kOut2);
    code.Push(5).Local(SND_OP_STORE, 0).Push(4).Op(SND_OP_PRESET).Wait(10);
    std::unique_ptr<Running> r(Start(code));
    SndScriptSetParam(r->context, kParam, 42);
    EXPECT_EQ(SndScriptGetPreset(r->context), -1);
    EXPECT_EQ(r->Run(), 10u);
    EXPECT_EQ(SndGetGlobalVar(kOut), 0u);
    EXPECT_EQ(SndGetGlobalVar(kOut2), 42u);
    EXPECT_EQ(SndScriptTakePresetChange(r->context), 1u);
    EXPECT_EQ(SndScriptTakePresetChange(r->context), 0u) << "taking the change clears it";
    // The script has run off its end, so the restart below is made on a finished script.
    EXPECT_EQ(r->Run(), 0u);

    SndScriptRestart(r->context);
    EXPECT_EQ(r->Run(), 10u);
    EXPECT_EQ(SndGetGlobalVar(kOut), 0u) << "local 0 reads 0 again";
    EXPECT_EQ(SndGetGlobalVar(kOut2), 42u) << "the parameter game code set stays";
    EXPECT_EQ(SndScriptGetPreset(r->context), 4);
}

TEST_F(SndScriptTest, ATextThatIsNotAScriptFileIsRefused) {
    // The first four bytes match those ScriptFile writes, but the type is 9 instead of 8.
    const uint8_t junk[] = {'f', 'f', 'c', 'v', 9, 0, 0};
    EXPECT_EQ(SndScriptLoad(junk, sizeof junk, u"junk.snd"), nullptr);
}

// ------------------------------------------------------ played as a sound

uint32_t g_now = 100000;
// Time stands still between the steps that Frames adds, so the results do not depend on how fast
// the machine is.
uint32_t TestClock() { return g_now; }

class SndScriptPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 100000;
        // The clock, the categories and the device are set before SndInit, so the system starts
        // with them in place.
        SndSetClockForTests(TestClock);
        SndCategoryResetForTests();
        SndSetDevice(SND_DEVICE_MUTE);
        SndInit(1);
        std::string cmd = std::string(VY_PYTHON) + " " VY_SOURCE_DIR "/Tools/Data/MkSoundSignals/mksignals.py " +
                          scratch.Path("beep.wav") + " sine --rate 22050 --channels 1 --seconds 0.25 --freq 500";
        // A fatal failure here keeps the test body from running, while TearDown still does.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void TearDown() override {
        // Shutdown comes first, while the mute device and the test clock are still set.
        SndShutdown();
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        SndSetClockForTests(nullptr);
    }
    std::u16string Write(const std::vector<uint8_t>& bytes, const char* name) {
        std::string path = scratch.Path(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. The path is widened byte by byte, which holds for ASCII
        // paths.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return std::u16string(path.begin(), path.end());
    }
    // Updates until no cache entry is loading (files open on the disk
    // layer's thread).
    static void Settle() {
        timespec start, now;
        // Real time is needed for the limit, because g_now does not move in this loop. Without a
        // limit a file that never arrives would hang the test.
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (SndCacheLoadingCount()) {
            SndUpdate();
            std::this_thread::yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) {
                ADD_FAILURE() << "a sound file did not arrive";
                return;
            }
        }
    }
    static void Frames(uint32_t total, uint32_t step) {
        for (uint32_t t = 0; t < total; t += step) {
            g_now += step;
            SndUpdate();
            // A script may start a child during the update; its file is let in before the clock
            // moves on, so loading costs no test time.
            Settle();
        }
    }
    TestScratch scratch{"sndscript"};
};

TEST_F(SndScriptPlayTest, AScriptPlaysAFileBesideItWaitsForItAndEndsWithIt) {
    // The explicit 9 counts the terminator after the 8 characters of the name.
    const std::u16string strings(u"beep.wav\0", 9);
    Code code;
    code.Push(0).Op(SND_OP_PLAY).Op(SND_OP_WAIT_CHILDREN).Push(1).Out().Op(SND_OP_END);
    std::u16string script = Write(ScriptFile(&strings, &code), "beep.snd");
    SndSetGlobalVar(kOut, 0);

    HSound h = SndPlay(script.c_str(), SND_CAT_EFFECTS);
    Settle();
    // 100 ms is within the 250 ms of beep.wav, so the child must still be sounding. The 1200 ms
    // below take it well past its end.
    Frames(100, 20);
    EXPECT_EQ(SndIsPlaying(h), 1);
    EXPECT_EQ(SndGetStat(0), 1u) << "the script's child holds a voice";
    EXPECT_EQ(SndGetGlobalVar(kOut), 0u) << "still waiting for its child";
    Frames(1200, 20);
    EXPECT_EQ(SndGetGlobalVar(kOut), 1u) << "the child ended and the script went on";
    EXPECT_EQ(SndIsPlaying(h), 0) << "a script that ended with no child left ends its sound";
    EXPECT_EQ(SndGetStat(0), 0u);
    HandleClose(h);
}

TEST_F(SndScriptPlayTest, StoppingTheSoundStopsTheScriptAndItsChildren) {
    const std::u16string strings(u"beep.wav\0", 9);
    // The repeat has to come before the play, which resets the description once it has used it.
    // The string number is pushed first and lies under the repeat's operand.
    Code code;
    // Play string 0 looping (repeat 0), then wait long.
    code.Push(0).Push(0).Op(SND_OP_REPEAT).Op(SND_OP_PLAY).Wait(100000).Jump(SND_OP_JUMP, 0);
    std::u16string script = Write(ScriptFile(&strings, &code), "loop.snd");

    HSound h = SndPlay(script.c_str(), SND_CAT_EFFECTS);
    Settle();
    // Eight lengths of the 250 ms file, yet far less than the wait of 100000: the child can still
    // be sounding only by looping, and the script is still in its first wait.
    Frames(2000, 50);
    EXPECT_EQ(SndIsPlaying(h), 1);
    EXPECT_EQ(SndGetStat(0), 1u) << "the looping child plays on";
    SndStop(h, 0);
    Frames(100, 20);
    EXPECT_EQ(SndIsPlaying(h), 0);
    EXPECT_EQ(SndGetStat(0), 0u) << "the stop reached the child";
    HandleClose(h);
}

}  // namespace
