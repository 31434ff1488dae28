// The input-method front end against a stand-in of the operating system's
// input-method services that records every call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"

namespace {

struct Call {
    std::string name;
    uint32_t    a, b, c, d;
    bool operator==(const Call& o) const {
        return name == o.name && a == o.a && b == o.b && c == o.c && d == o.d;
    }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.name << "(" << c.a << "," << c.b << "," << c.c << "," << c.d << ")";
}

// The stand-in: window 7 owns context 70; contexts it creates count from 100.
struct Os {
    std::vector<Call> calls;
    uint32_t          layout = 0x04120412;
    uint32_t          nextContext = 100;
    uint32_t          codePageReads = 0;
    uint32_t          leadByteReads = 0;
} g_os;

const ImePlatform kStandIn = {
    [] { return g_os.layout; },
    [](uint32_t language) -> uint32_t {
        ++g_os.codePageReads;
        return (language & 0x3FF) == 0x12 ? 949u : (language & 0x3FF) == 0x11 ? 932u : 1252u;
    },
    [](uint32_t codePage, uint32_t byte) -> uint32_t {
        ++g_os.leadByteReads;
        return codePage == 949 && byte >= 0x81 && byte <= 0xFE;
    },
    [](uint32_t vk) { g_os.calls.push_back({"keyDown", vk, 0, 0, 0}); },
    [] { return 1u; },
    [](uint32_t window) -> uint32_t {
        g_os.calls.push_back({"get", window, 0, 0, 0});
        return window == 7 ? 70u : 0u;
    },
    [](uint32_t window, uint32_t context) -> uint32_t {
        g_os.calls.push_back({"release", window, context, 0, 0});
        return 1;
    },
    [](uint32_t window, uint32_t context) -> uint32_t {
        g_os.calls.push_back({"associate", window, context, 0, 0});
        return 0;
    },
    []() -> uint32_t {
        g_os.calls.push_back({"create", 0, 0, 0, 0});
        return g_os.nextContext++;
    },
    [](uint32_t context) -> uint32_t {
        g_os.calls.push_back({"destroy", context, 0, 0, 0});
        return 1;
    },
    [](uint32_t context, uint32_t action, uint32_t index, uint32_t value) -> uint32_t {
        g_os.calls.push_back({"notify", context, action, index, value});
        return 1;
    },
    nullptr,
    nullptr,
    // The rest of the table: none.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

class ImeInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_os = Os{};
        ImeSetPlatform(&kStandIn);
        ImeInstall();
    }
    void TearDown() override {
        ImeShutdown();
        ImeSetPlatform(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputSetImeDevice(nullptr);
    }
    // A started front end with window 7 and an edit text.
    void Start(const std::u16string& text) {
        OsImeDeviceWindowCreated(7);
        g_os.calls.clear();
        OsImeSetDocumentText(text.c_str(), uint32_t(text.size() + 1));
    }
    static std::u16string Text() {
        const auto& t = ImeGetState()->comp->text;
        EXPECT_EQ(0, t.back());
        return std::u16string(t.begin(), t.end() - 1);
    }
};

TEST_F(ImeInputTest, LayoutsGiveTheirModesListDirectionsAndPageOptions) {
    struct Case {
        uint32_t layout, mode, vertical, options;
    } cases[] = {
        {0x04120412, IME_MODE_KOREAN, 0, 1},
        {0x04090409, IME_MODE_NONE, 0, 1},
        {0x04040404, IME_MODE_CHINESE_TRADITIONAL, 1, 1},
        {0xE0060404, IME_MODE_CHINESE_TRADITIONAL, 1, 0},  // high word & 0x1FFF is 6
        {0x08040804, IME_MODE_CHINESE_SIMPLIFIED, 1, 1},
        {0x04110411, IME_MODE_JAPANESE, 1, 1},
        {0x00000004, IME_MODE_NONE, 0, 1},  // Chinese without a sub-language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(c.mode, ImeUpdateLayout(c.layout));
        EXPECT_EQ(c.mode, ImeGetState()->mode);
        EXPECT_EQ(c.vertical, ImeGetState()->vertical);
        EXPECT_EQ(c.options, ImeGetState()->pageOptions);
    }
}

TEST_F(ImeInputTest, TheLeadByteTableIsRebuiltOnlyWhenTheCodePageChanges) {
    ImeUpdateLayout(0x04120412);
    EXPECT_EQ(949u, ImeGetState()->codePage);
    EXPECT_EQ(256u, g_os.leadByteReads);
    EXPECT_EQ(1, ImeGetState()->leadBytes[0x81]);
    EXPECT_EQ(0, ImeGetState()->leadBytes[0x41]);
    // Another Korean layout: same code page, no rebuild; the same layout
    // again is not even looked at.
    ImeUpdateLayout(0xE0010412);
    ImeUpdateLayout(0xE0010412);
    EXPECT_EQ(256u, g_os.leadByteReads);
    EXPECT_EQ(2u, g_os.codePageReads);
    ImeUpdateLayout(0x04090409);
    EXPECT_EQ(512u, g_os.leadByteReads);
    EXPECT_EQ(0, ImeGetState()->leadBytes[0x81]);
}

TEST_F(ImeInputTest, AttachingTakesTheWindowsContextAndShutdownGivesItBack) {
    g_os.layout = 0xE0010412;  // an IMM IME: no text services
    OsImeDeviceWindowCreated(7);
    EXPECT_EQ(0u, ImeGetState()->textServices);
    EXPECT_EQ((std::vector<Call>{{"get", 7, 0, 0, 0}, {"release", 7, 70, 0, 0},
                                 {"associate", 7, 0, 0, 0}, {"create", 0, 0, 0, 0}}),
              g_os.calls);
    g_os.calls.clear();
    OsImeDeviceCommand(1, 0, 0);
    EXPECT_EQ(1u, ImeGetState()->enabled);
    OsImeDeviceCommand(0, 0, 0);
    EXPECT_EQ(0u, ImeGetState()->enabled);
    OsImeDeviceWindowDestroyed();
    EXPECT_EQ((std::vector<Call>{{"associate", 7, 100, 0, 0}, {"associate", 7, 0, 0, 0},
                                 {"associate", 7, 70, 0, 0}, {"destroy", 100, 0, 0, 0}}),
              g_os.calls);
    EXPECT_EQ(nullptr, ImeGetState()->comp);
}

TEST_F(ImeInputTest, TheBackEndsCommandsReachTheirOperations) {
    Start(u"");
    struct Case {
        uint32_t request, first, second;
        std::vector<Call> calls;
    } cases[] = {
        {2, 3, 9, {{"notify", 100, NI_CLOSECANDIDATE, 3, 0}}},
        {3, 0, 5, {{"notify", 100, NI_SELECTCANDIDATESTR, 0, 5}}},
        {4, 1, 8, {{"notify", 100, NI_SELECTCANDIDATESTR, 1, 8}, {"notify", 100, NI_SETCANDIDATE_PAGESTART, 1, 8}}},
        {5, 0, 0, {{"notify", 100, NI_COMPOSITIONSTR, CPS_CANCEL, 0}}},
        {6, 0, 0, {{"notify", 100, NI_COMPOSITIONSTR, CPS_COMPLETE, 0}}},
        {1, 0, 0, {{"associate", 7, 100, 0, 0}}},
        {0, 0, 0, {{"associate", 7, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        g_os.calls.clear();
        OsImeDeviceCommand(c.request, c.first, c.second);
        EXPECT_EQ(c.calls, g_os.calls);
    }
    g_os.calls.clear();
    OsSendPageDown();
    OsSendPageUp();
    EXPECT_EQ((std::vector<Call>{{"keyDown", VK_NEXT, 0, 0, 0}, {"keyDown", VK_PRIOR, 0, 0, 0}}), g_os.calls);
}

TEST_F(ImeInputTest, WithNoPlatformEveryCallDoesNothing) {
    ImeSetPlatform(nullptr);
    OsImeDeviceWindowCreated(7);
    for (uint32_t r = 0; r <= 6; ++r) OsImeDeviceCommand(r, 1, 2);
    OsSendPageDown();
    EXPECT_EQ(0u, ImeGetState()->textServices);
    EXPECT_EQ(0u, ImeGetState()->gameContext);
    EXPECT_EQ(1u, ImeGetState()->enabled);  // command 1 enabled; none after it disabled
    EXPECT_TRUE(g_os.calls.empty());
    ASSERT_NE(nullptr, ImeGetState()->comp);
}

// Words of a snapshot block, its text and runs.
struct Snapshot {
    ImeSnapshotHeader     h;
    std::u16string        text;  // with its terminating 0
    std::vector<ImeRun>   runs;
};
Snapshot Take() {
    void* block = ImeCompSnapshot();
    Snapshot s;
    memcpy(&s.h, block, sizeof s.h);
    const auto* p = static_cast<const uint8_t*>(block) + sizeof s.h;
    s.text.assign(reinterpret_cast<const char16_t*>(p), s.h.textBytes / 2);
    s.runs.resize(s.h.runsBytes / sizeof(ImeRun));
    if (s.h.runsBytes) memcpy(s.runs.data(), p + s.h.textBytes, s.h.runsBytes);
    MemFree(block);
    return s;
}

TEST_F(ImeInputTest, ACompositionReplacesItsRangeAndTheResultReplacesTheComposition) {
    Start(u"ab|cd");
    OsImeCall1(2, 2, 3);  // cursor, start, end: the "|" is selected
    const ImeRun runs[] = {{0, 2, IME_ATTR_TARGET_CONVERTED}, {2, 5, IME_ATTR_INPUT}};
    ImeCompReplaceComposition(u"VWXYZ", 5, 4, 1);
    ImeCompSetRuns(2, runs);
    EXPECT_EQ(u"abVWXYZcd", Text());
    Snapshot s = Take();
    EXPECT_EQ(2u, s.h.start);
    EXPECT_EQ(7u, s.h.end);
    EXPECT_EQ(6u, s.h.cursor);
    EXPECT_EQ(1u, s.h.composing);
    EXPECT_EQ(1u, s.h.korean);
    EXPECT_EQ(2u, s.h.runCount);
    EXPECT_EQ(std::u16string(u"abVWXYZcd", 10), s.text);
    ASSERT_EQ(2u, s.runs.size());
    EXPECT_EQ(2u, s.runs[0].start);  // runs move by the composition start
    EXPECT_EQ(4u, s.runs[0].end);
    EXPECT_EQ(7u, s.runs[1].end);
    EXPECT_EQ(IME_ATTR_INPUT, s.runs[1].attribute);
    // A three-character result in place of the five.
    ImeCompReplaceResult(u"123", 3);
    EXPECT_EQ(u"ab123cd", Text());
    s = Take();
    EXPECT_EQ(5u, s.h.start);
    EXPECT_EQ(5u, s.h.end);
    EXPECT_EQ(6u, s.h.cursor);  // the cursor word keeps its value
    EXPECT_EQ(0u, s.h.composing);
    // The end of the composition clears the runs.
    ImeCompEnd();
    s = Take();
    EXPECT_EQ(0u, s.h.runCount);
    EXPECT_EQ(0u, s.h.runsBytes);
    EXPECT_EQ(0u, s.h.composing);
    EXPECT_EQ(0u, s.h.cursor);
    EXPECT_EQ(16u, s.h.textBytes);
}

TEST_F(ImeInputTest, LongStringsAndStaleRangesStayInsideTheirBounds) {
    Start(u"abc");
    // A range past the text (the selection of a longer text) is held to it.
    ImeSetSelection(40, 30, 50);
    EXPECT_EQ(3u, ImeGetState()->comp->start);
    EXPECT_EQ(3u, ImeGetState()->comp->end);
    EXPECT_EQ(3u, ImeGetState()->comp->cursor);
    std::u16string longer(300, u'x');
    ImeCompReplaceComposition(longer.c_str(), 300, 400, 0);
    EXPECT_EQ(u"abc" + std::u16string(IME_STRING_MAX, u'x'), Text());
    Snapshot s = Take();
    EXPECT_EQ(3u, s.h.start);
    EXPECT_EQ(3u + IME_STRING_MAX, s.h.end);
    EXPECT_EQ(3u + IME_STRING_MAX, s.h.cursor);
    std::vector<ImeRun> many(300, ImeRun{0, 1, IME_ATTR_CONVERTED});
    many[1] = {250, 0xFFFFFFF0u, IME_ATTR_INPUT};  // past the text, and a wrap
    ImeCompSetRuns(300, many.data());
    Snapshot runs = Take();
    EXPECT_EQ(IME_RUN_MAX, runs.h.runCount);
    EXPECT_EQ(253u, runs.runs[1].start);
    EXPECT_EQ(3u + IME_STRING_MAX, runs.runs[1].end);
    ImeCompReplaceResult(longer.c_str(), 300);
    EXPECT_EQ(u"abc" + std::u16string(IME_STRING_MAX, u'x'), Text());
    // A backwards selection is replaced as the same range.
    OsImeSetDocumentText(u"abcdef", 7);
    OsImeCall1(4, 4, 1);
    ImeCompReplaceComposition(u"Z", 1, 1, 0);
    EXPECT_EQ(u"aZef", Text());
    const ImeRun one[] = {{0, 1, IME_ATTR_INPUT}};
    ImeCompSetRuns(1, one);
    // A shorter text after a composition: the range follows it, and the
    // runs left from the composition stay inside the text in a snapshot.
    OsImeSetDocumentText(u"z", 2);
    Snapshot left = Take();
    ASSERT_EQ(1u, left.runs.size());
    EXPECT_EQ(1u, left.runs[0].start);
    EXPECT_EQ(1u, left.runs[0].end);
    ImeCompReplaceResult(u"q", 1);
    EXPECT_EQ(u"zq", Text());
}

std::vector<std::u16string> PageStrings(const void* block, ImeCandidateHeader* h) {
    memcpy(h, block, sizeof *h);
    std::vector<std::u16string> out;
    const auto* p = reinterpret_cast<const char16_t*>(static_cast<const uint8_t*>(block) + sizeof *h);
    for (uint32_t i = 0, at = 0; i < h->count; ++i) {
        std::u16string s(p + at);
        at += uint32_t(s.size()) + 1;
        out.push_back(s);
    }
    return out;
}

TEST_F(ImeInputTest, CandidatePagesDropSpacesAndCutLongCandidates) {
    std::u16string longer(300, u'c');
    const char16_t* strings[] = {u"a b", u"\tx\x01y", longer.c_str(), nullptr};
    const uint32_t  lengths[] = {3, 4, 300, 5};
    void* block = ImeMakeCandidatePage(1, 40, 1, 0xFFFFFFFF, 10, 9, strings, lengths, 4);
    ImeCandidateHeader h;
    auto got = PageStrings(block, &h);
    EXPECT_EQ((std::vector<std::u16string>{u"ab", u"xy", std::u16string(IME_STRING_MAX, u'c'), u""}), got);
    EXPECT_EQ(1u, h.vertical);
    EXPECT_EQ(40u, h.total);
    EXPECT_EQ(0xFFFFFFFFu, h.selected);
    EXPECT_EQ(10u, h.first);
    EXPECT_EQ(9u, h.pageSize);
    EXPECT_EQ(2u * (3 + 3 + 256 + 1), h.stringBytes);
    MemFree(block);
    // More than the block holds: the page ends at the last whole string.
    std::vector<const char16_t*> many(20, longer.c_str());
    std::vector<uint32_t>        lens(20, 300);
    block = ImeMakeCandidatePage(0, 20, 1, 0, 0, 20, many.data(), lens.data(), 20);
    got = PageStrings(block, &h);
    EXPECT_EQ(10u, h.count);  // 10 * 256 units fill the 5120 bytes
    EXPECT_EQ(5120u, h.stringBytes);
    MemFree(block);
}

TEST_F(ImeInputTest, ReadingStringsCarryTheirCharactersInWordsAndAreCut) {
    std::u16string reading = u"kor";
    void* block = ImeMakeReading(1, reading.c_str(), 3, 1);
    ImeReadingHeader h;
    memcpy(&h, block, sizeof h);
    EXPECT_EQ(1u, h.horizontal);
    EXPECT_EQ(3u, h.count);
    EXPECT_EQ(1u, h.errorIndex);
    EXPECT_EQ(12u, h.bytes);
    const auto* e = reinterpret_cast<const char16_t*>(static_cast<uint8_t*>(block) + sizeof h);
    EXPECT_EQ((std::u16string{u'k', 0, u'o', 0, u'r', 0}), std::u16string(e, 6));
    MemFree(block);
    std::u16string longer(300, u'r');
    block = ImeMakeReading(0, longer.c_str(), 300, 0xFFFFFFFF);
    memcpy(&h, block, sizeof h);
    EXPECT_EQ(IME_STRING_MAX, h.count);
    EXPECT_EQ(4 * IME_STRING_MAX, h.bytes);
    MemFree(block);
}

TEST_F(ImeInputTest, PostedRecordsBecomeTheirInputEvents) {
    struct Case {
        uint32_t code;
        bool     withBlock;
        uint32_t produced, kind;
    } cases[] = {
        {IME_POST_COMPOSITION, true, 1, OS_INPUT_IME_G},
        {IME_POST_COMPOSITION, false, 0, 0},
        {IME_POST_CANDIDATES_OPEN, true, 1, OS_INPUT_IME_B},
        {IME_POST_CANDIDATES_CHANGE, true, 1, OS_INPUT_IME_A},
        {IME_POST_CANDIDATES_CHANGE, false, 0, 0},
        {IME_POST_READING_STRING, true, 1, OS_INPUT_IME_D},
        {IME_POST_CANDIDATES_CLOSE, false, 1, OS_INPUT_IME_C},
        {IME_POST_READING_CLOSE, false, 1, OS_INPUT_IME_E},
        {0x8003, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        void*         block = c.withBlock ? MemAlloc(32, MEM_FLAG_ZERO, __FILE__, __LINE__) : nullptr;
        OsInputMsg    m = {1, c.code, 0, 0, reinterpret_cast<uintptr_t>(block)};
        OsInputRecord r = {};
        ASSERT_EQ(c.produced, ImeConvertEvent(&m, &r));
        if (!c.produced) continue;
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block), r.c);
        MemFree(block);  // the receiver's part
    }
}

TEST_F(ImeInputTest, APostedEventIsCopiedOnlyWhenItIsAStatusOrSelectionReport) {
    struct Case {
        uint32_t kind, produced;
    } cases[] = {{OS_INPUT_IME_STATE, 1}, {OS_INPUT_IME_F, 1}, {OS_INPUT_IME_G, 0}, {OS_INPUT_KEY_DOWN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* posted = static_cast<OsInputRecord*>(MemAlloc(sizeof(OsInputRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
        posted->kind = c.kind;
        posted->x = 1;
        posted->a = 3;
        posted->b = 9;
        posted->c = 0xDEAD;  // a pointer no block stands behind
        OsInputMsg    m = {1, IME_POST_EVENT, 0, 0, reinterpret_cast<uintptr_t>(posted)};
        OsInputRecord r = {};
        EXPECT_EQ(c.produced, ImeConvertEvent(&m, &r));  // the block is freed either way
        if (!c.produced) continue;
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(1, r.x);
        EXPECT_EQ(3u, r.a);
        EXPECT_EQ(9u, r.b);
        EXPECT_EQ(0u, r.c);
    }
    OsInputMsg    none = {1, IME_POST_EVENT, 0, 0, 0};
    OsInputRecord r = {};
    EXPECT_EQ(0u, ImeConvertEvent(&none, &r));
}

TEST_F(ImeInputTest, TheInputLayerRoutesPostedRecordsAndTheReadingRecord) {
    Start(u"");
    void*      block = ImeMakeReading(1, u"ab", 2, 0xFFFFFFFF);
    OsInputMsg m = {7, IME_POST_READING, 0, 0, reinterpret_cast<uintptr_t>(block)};
    OsInputPostIme(&m);
    OsInputMsg close = {7, IME_POST_CANDIDATES_CLOSE, 0, 0, 0};
    OsInputPostIme(&close);
    OsInputRecord r = {};
    ASSERT_EQ(1u, OsInputGetRecord(&r));
    EXPECT_EQ(OS_INPUT_IME_D, r.kind);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block), r.c);
    MemFree(block);
    ASSERT_EQ(1u, OsInputGetRecord(&r));
    EXPECT_EQ(OS_INPUT_IME_C, r.kind);
}

TEST_F(ImeInputTest, ALayoutChangeUpdatesTheMode) {
    Start(u"");
    OsInputMsg    m = {7, WM_INPUTLANGCHANGE, 0, 0x04110411, 0};
    OsInputRecord r = {};
    // The IMM32 client then reports the new layout's status (closed here:
    // the stand-in answers no open state).
    EXPECT_EQ(1u, ImeConvertMessage(&m, &r));
    EXPECT_EQ(OS_INPUT_IME_STATE, r.kind);
    EXPECT_EQ(0u, r.a);
    EXPECT_EQ(IME_MODE_JAPANESE, r.b);
    EXPECT_EQ(IME_MODE_JAPANESE, ImeGetState()->mode);
    EXPECT_EQ(1u, ImeGetState()->vertical);
}

}  // namespace
