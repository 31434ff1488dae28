// OS input to events: synthetic window messages through the ring and the
// pump into a live queue, and the delivered-side input state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Shell/EvtInternal.h"
#include "Engine/Ime/ImeInput.h"

namespace {

// Feeds window messages to the input layer and checks the events that come out. Msg and the
// OsInputPost calls supply input, then Pump moves it into the queue, reads each record back as an
// Ev and passes it to EvtOsTrackInput. The EvtIsKeyDown and EvtIsMouseButtonDown checks therefore
// see the state after delivery, not after posting. Input state is global, so SetUp and TearDown
// both reset it.
struct Ev {
    uint32_t type;
    std::vector<uint32_t> words;
};

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// and bit 30 set when the key was already down.
uint32_t KeyL(uint32_t scan, bool repeat = false) { return 1u | (scan << 16) | (repeat ? 1u << 30 : 0); }
// Going through uint16_t keeps a negative x from spreading its sign bits into the y half.
uint32_t Pt(int32_t x, int32_t y) { return (uint32_t)(uint16_t)x | ((uint32_t)(uint16_t)y << 16); }
float F(uint32_t w) {
    float f;
    memcpy(&f, &w, 4);
    return f;
}

bool g_captureOk = true;
// Entries go by position and must follow the field order of OsInputPlatform. The 100 by 100
// rectangle does not set the window size, which stays 0 until a WM_SIZE arrives.
const OsInputPlatform kPlatform = {
    nullptr, nullptr, nullptr, nullptr, nullptr,
    [](uint32_t, int32_t*) -> uint32_t { return 1; },
    [](int32_t* r) -> uint32_t { r[0] = r[1] = 0; r[2] = r[3] = 100; return g_captureOk; },
    [](int32_t* p) -> uint32_t { p[0] = p[1] = 0; return 1; },
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

class EvtOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OsInputReset();
        EvtOsResetInput();
        OsInputSetPlatform(&kPlatform);
        ImeInstall();
        EvtQueueInit(&q);
    }
    void TearDown() override {
        EvtQueueDestroy(&q);
        OsCursorRelease();
        OsInputSetPlatform(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputReset();
    }
    void Msg(uint32_t message, uint32_t w = 0, uint32_t l = 0) { OsInputImeMessage(1, message, w, l); }
    std::vector<Ev> Pump() {
        EvtOsPump(&q);
        std::vector<Ev> out;
        EvtQueueReader r;
        EvtQueueReadBegin(&r, &q);
        uint32_t type, size, input;
        // A null pointer ends the drain, so an event without payload must still come back with a
        // non-null one.
        while (const void* p = EvtQueueReadNext(&r, &type, &size, &input)) {
            // Only whole words are kept: a 35-byte payload gives 8 words and its last 3 bytes are
            // dropped.
            Ev e{type, std::vector<uint32_t>(size / 4)};
            if (size) memcpy(e.words.data(), p, size / 4 * 4);
            out.push_back(e);
            EvtOsTrackInput(type, size, p);
        }
        EvtQueueReadEnd(&r);
        return out;
    }
    EvtQueue q;
};

// Key events hold three words: key code, repeat mark, modifiers. Six of the seven messages give
// seven events, because the lone Print Screen release becomes a press and a release.
TEST_F(EvtOsTest, KeysCarryModifiersAndUnseenReleasesAreDropped) {
    Msg(WM_KEYUP, 0x41, KeyL(0x1E));          // never seen down: nothing
    Msg(WM_KEYDOWN, 0x10, KeyL(0x2A));        // Shift
    Msg(WM_KEYDOWN, 0x41, KeyL(0x1E));
    Msg(WM_KEYDOWN, 0x41, KeyL(0x1E, true));  // auto-repeat
    Msg(WM_CHAR, 'A', 0);
    Msg(WM_KEYUP, 0x10, KeyL(0x2A));
    Msg(WM_KEYUP, VK_SNAPSHOT, 0);            // Print Screen comes only as a release
    auto ev = Pump();
    ASSERT_EQ(7u, ev.size());
    EXPECT_EQ(EVT_KEY_DOWN, ev[0].type);
    // The modifier word already includes the key being pressed: Shift's own press carries 4, and
    // its release below carries 0.
    EXPECT_EQ(std::vector<uint32_t>({2, 0, 4}), ev[0].words);
    EXPECT_EQ(std::vector<uint32_t>({65, 0, 4}), ev[1].words);
    // 0x4000 is bit 30 of the lParam as it stands in the upper half, 1 << 30 >> 16; the scan code
    // is not passed on.
    EXPECT_EQ(std::vector<uint32_t>({65, 0x4000, 4}), ev[2].words);
    EXPECT_EQ(EVT_CHAR, ev[3].type);
    EXPECT_EQ('A', ev[3].words[0] & 0xFFFF);
    EXPECT_EQ(4u, ev[3].words[2]);
    EXPECT_EQ(EVT_KEY_UP, ev[4].type);
    EXPECT_EQ(std::vector<uint32_t>({2, 0, 0}), ev[4].words);
    EXPECT_EQ(EVT_KEY_DOWN, ev[5].type);
    EXPECT_EQ(16u, ev[5].words[0]);
    EXPECT_EQ(EVT_KEY_UP, ev[6].type);
    EXPECT_EQ(16u, ev[6].words[0]);
    // No release for key 65 was sent, so it is still held.
    EXPECT_EQ(1u, EvtIsKeyDown(65));
    EXPECT_EQ(0u, EvtIsKeyDown(2));
    EXPECT_EQ(0u, EvtIsKeyDown(16));
}

TEST_F(EvtOsTest, DeactivationReleasesHeldKeysLowestFirst) {
    Msg(WM_KEYDOWN, 0x41, KeyL(0x1E));  // 65
    Msg(WM_KEYDOWN, 0x11, KeyL(0x1D));  // Ctrl, 1
    Msg(WM_KEYDOWN, 0x70, KeyL(0x3B));  // F1, 32
    Pump();
    // The high word is non-zero on purpose: a test of the whole value against 0 would miss this
    // deactivation.
    Msg(WM_ACTIVATE, 0x10000, 0);       // low word 0: deactivated
    auto ev = Pump();
    ASSERT_EQ(3u, ev.size());
    // The keys went down as 65, 1, 32 but are released by ascending code, and the modifier word is
    // already 0 in the first release.
    EXPECT_EQ(std::vector<uint32_t>({1, 0, 0}), ev[0].words);
    EXPECT_EQ(std::vector<uint32_t>({32, 0, 0}), ev[1].words);
    EXPECT_EQ(std::vector<uint32_t>({65, 0, 0}), ev[2].words);
    Msg(WM_KEYDOWN, 0x41, KeyL(0x1E));
    ev = Pump();
    ASSERT_EQ(1u, ev.size());
    EXPECT_EQ(0u, ev[0].words[2]);  // the modifier word was cleared
    EXPECT_EQ(0u, EvtIsKeyDown(1));
}

TEST_F(EvtOsTest, MousePositionsAreNormalisedAndRepeatsSuppressed) {
    // This gives no event either: 0.0, 0.0 is also the position before any move.
    Msg(WM_MOUSEMOVE, 0, Pt(50, 50));  // window size still 0: positions 0.0
    Msg(WM_SIZE, 0, Pt(200, 100));
    Msg(WM_MOUSEMOVE, 0, Pt(50, 49));
    Msg(WM_MOUSEMOVE, 0, Pt(50, 49));  // same position: no event
    Msg(WM_LBUTTONDOWN, 0, Pt(100, 0));
    Msg(WM_LBUTTONUP, 0, Pt(20, 99));
    auto ev = Pump();
    ASSERT_EQ(4u, ev.size());
    EXPECT_EQ(EVT_WINDOW_SIZED, ev[0].type);
    EXPECT_EQ(EVT_MOUSE_MOVE, ev[1].type);
    EXPECT_EQ(5u, ev[1].words[0]);
    EXPECT_FLOAT_EQ(0.25f, F(ev[1].words[2]));
    // y is flipped to count from the bottom row: (100 - 1 - 49) / 100 = 0.5. Row 0 thus gives 0.99
    // and row 99 gives 0.0, while x is plainly 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ(0.5f, F(ev[1].words[3]));
    EXPECT_EQ(EVT_MOUSE_DOWN, ev[2].type);
    EXPECT_FLOAT_EQ(0.5f, F(ev[2].words[2]));
    EXPECT_FLOAT_EQ(0.99f, F(ev[2].words[3]));
    // The fifth word is the set of buttons held after the event, so the press shows 1 and the
    // release 0.
    EXPECT_EQ(1u, ev[2].words[4]);
    EXPECT_EQ(EVT_MOUSE_UP, ev[3].type);
    EXPECT_FLOAT_EQ(0.1f, F(ev[3].words[2]));
    EXPECT_FLOAT_EQ(0.0f, F(ev[3].words[3]));
    EXPECT_EQ(0u, ev[3].words[4]);
    uint32_t w, h;
    EvtGetWindowSize(&w, &h);
    EXPECT_EQ(200u, w);
    EXPECT_EQ(100u, h);
}

TEST_F(EvtOsTest, ZeroWindowSizeGivesZeroPositions) {
    Msg(WM_LBUTTONDOWN, 0, Pt(30, 40));
    auto ev = Pump();
    // The press is delivered although its position equals the starting one; only moves are
    // suppressed as repeats.
    ASSERT_EQ(1u, ev.size());
    EXPECT_EQ(0.0f, F(ev[0].words[2]));
    EXPECT_EQ(0.0f, F(ev[0].words[3]));
}

TEST_F(EvtOsTest, CaptureLostReleasesEveryHeldButtonInOrder) {
    Msg(WM_SIZE, 0, Pt(100, 100));
    Msg(WM_RBUTTONDOWN, 0, Pt(10, 10));
    Msg(WM_LBUTTONDOWN, 0, Pt(10, 10));
    Msg(WM_CAPTURECHANGED);
    auto ev = Pump();
    ASSERT_EQ(5u, ev.size());
    EXPECT_EQ(EVT_MOUSE_UP, ev[3].type);
    // Button 0 is released before button 2 although button 2 went down first. The held set is
    // already 0 in this first release, not only after the last one.
    EXPECT_EQ(0u, ev[3].words[0]);
    EXPECT_EQ(0u, ev[3].words[4]);
    EXPECT_EQ(EVT_MOUSE_UP, ev[4].type);
    EXPECT_EQ(2u, ev[4].words[0]);
    EXPECT_EQ(0u, ev[4].words[4]);
    EXPECT_EQ(0u, EvtIsMouseButtonDown(0));
}

TEST_F(EvtOsTest, InputMethodBlocksAreCopiedIntoEventsAndFreed) {
    // A prepared kind-4 block: eight words, the eighth the data length.
    auto* block = static_cast<uint32_t*>(MemAlloc(32 + 3, 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < 7; ++i) block[i] = 100 + i;
    block[7] = 3;
    memcpy(block + 8, "xyz", 3);
    OsInputMsg m = {1, 0x8007, 0, 0, reinterpret_cast<uintptr_t>(block)};
    // The pump frees the block once it has copied it, so the test must not touch it after this
    // call.
    OsInputPostIme(&m);
    auto* blockE = static_cast<uint32_t*>(MemAlloc(32 + 5, MEM_FLAG_ZERO, __FILE__, __LINE__));
    // This block has two lengths, 2 and 3, which together cover the 5 data bytes.
    blockE[6] = 2;
    blockE[7] = 3;
    memcpy(blockE + 8, "abcde", 5);
    OsInputMsg e = {1, 0x8005, 0, 0, reinterpret_cast<uintptr_t>(blockE)};
    OsInputPostIme(&e);
    // A posted status record (the text-services client's form of the status).
    auto* status = static_cast<OsInputRecord*>(MemAlloc(sizeof(OsInputRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
    status->kind = OS_INPUT_IME_STATE;
    status->x = 1;
    status->a = 1;
    status->b = 4;
    OsInputMsg s = {1, 0x8004, 0, 0, reinterpret_cast<uintptr_t>(status)};
    OsInputPostIme(&s);
    auto ev = Pump();
    ASSERT_EQ(3u, ev.size());
    EXPECT_EQ(EVT_IME_RECORD_A, ev[0].type);
    ASSERT_EQ(8u, ev[0].words.size());  // 35 bytes: eight whole words read back
    EXPECT_EQ(100u, ev[0].words[0]);
    EXPECT_EQ(EVT_IME_RECORD_E, ev[1].type);
    ASSERT_EQ(10u, ev[1].words.size());  // 36 + 5 bytes
    // The two lengths arrive added up, 2 + 3, in a ninth word ahead of the data; hence 36 bytes
    // before the data where the block had 32.
    EXPECT_EQ(5u, ev[1].words[8]);
    EXPECT_EQ(EVT_IME_STATE, ev[2].type);
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 4}), ev[2].words);
    // Freed blocks show up under the address sanitizer if they leak.
}

TEST_F(EvtOsTest, QuitFromTheMessageQueueEndsThePumpWithQuit) {
    // Posted to the message queue instead of handed over by Msg, so the pump has to fetch it
    // itself.
    OsInputPostMessage(1, WM_SETFOCUS, 0, 0);
    OsInputPostQuit();
    auto ev = Pump();
    ASSERT_EQ(2u, ev.size());
    EXPECT_EQ(EVT_FOCUS_GAINED, ev[0].type);
    EXPECT_EQ(EVT_QUIT, ev[1].type);
}

TEST_F(EvtOsTest, ForeignKeyCodesInDeliveredEventsAreIgnored) {
    uint32_t key[3] = {0x7FFFFFFF, 0, 0};
    // Bypasses the queue, as 12 bytes are the three words of a key event. The test asks only that
    // the call returns; code 116 then shows that tracking still works.
    EvtOsTrackInput(EVT_KEY_DOWN, 12, key);
    key[0] = 116;
    EvtOsTrackInput(EVT_KEY_DOWN, 12, key);
    EXPECT_EQ(1u, EvtIsKeyDown(116));
    EvtOsTrackInput(EVT_KEY_UP, 12, key);
    EXPECT_EQ(0u, EvtIsKeyDown(116));
}

}  // namespace
