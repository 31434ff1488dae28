// The IMM32 client over the platform's input-method stand-in: the stand-in's
// messages go through the game window thread's queue, the pump and the input
// layer's translation, as they do in the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeImm.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Platform/Ime/PlatIme.h"

namespace {

constexpr uint32_t kWindow = 7;

struct Page {
    ImeCandidateHeader          h;
    std::vector<std::u16string> strings;
};
// Copies a candidate block and leaves its ownership with the caller, who still has to free it.
Page ReadPage(uintptr_t block) {
    Page p;
    memcpy(&p.h, reinterpret_cast<const void*>(block), sizeof p.h);
    const auto* s = reinterpret_cast<const char16_t*>(block + sizeof p.h);
    for (uint32_t i = 0; i < p.h.count; ++i) {
        p.strings.emplace_back(s);
        // Strings are packed with their closing zeros, so "cJ" takes three units and the next
        // string starts right after them.
        s += p.strings.back().size() + 1;
    }
    return p;
}

struct Snap {
    ImeSnapshotHeader   h;
    std::u16string      text;
    std::vector<ImeRun> runs;
};
// Splits a snapshot block into header, text and attribute runs, in that order, and like the other
// readers does not free it.
Snap ReadSnap(uintptr_t block) {
    Snap s;
    memcpy(&s.h, reinterpret_cast<const void*>(block), sizeof s.h);
    const auto* p = reinterpret_cast<const uint8_t*>(block) + sizeof s.h;
    // The byte count covers the closing zero: "ab" with three composed characters is 12 bytes, and
    // 12 / 2 - 1 leaves 5.
    s.text.assign(reinterpret_cast<const char16_t*>(p), s.h.textBytes / 2 - 1);
    s.runs.resize(s.h.runsBytes / sizeof(ImeRun));
    // Skipped with no runs, when the vector may have no storage to copy into.
    if (s.h.runsBytes) memcpy(s.runs.data(), p + s.h.textBytes, s.h.runsBytes);
    return s;
}

struct Reading {
    ImeReadingHeader h;
    std::u16string   chars;
};
Reading ReadReading(uintptr_t block) {
    Reading r;
    memcpy(&r.h, reinterpret_cast<const void*>(block), sizeof r.h);
    const auto* p = reinterpret_cast<const char16_t*>(block + sizeof r.h);
    // Each character occupies two 16-bit units and the first holds the character itself, so every
    // other unit is taken.
    for (uint32_t i = 0; i < r.h.count; ++i) r.chars.push_back(p[2 * i]);
    return r;
}

// One input event as the edit box sees it, with its block read and freed.
struct Event {
    uint32_t kind;
    uint32_t a, b;
    Page     page;
    Snap     snap;
    Reading  reading;
};

class ImmClient : public ::testing::Test {
protected:
    void SetUp() override {
        OsInputReset();
        OsInputClearThreadQueue();
        PlatImeReset();
        ImeUseStandIn();
        ImeInstall();
    }
    void TearDown() override {
        // Destroyed while the platform table is still set, since the shutdown calls through it.
        OsImeDeviceWindowDestroyed();
        Events();  // frees what is left
        ImeSetPlatform(nullptr);
        PlatImeSetSink(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputSetImeDevice(nullptr);
        OsInputReset();
        OsInputClearThreadQueue();
    }
    // Starts the front end on the window with the layout, enabled.
    void Start(uint32_t layout) {
        // The layout is set before the window exists so that the client finds it at start-up and
        // no layout-change message is needed.
        PlatImeSetLayout(layout);
        OsImeDeviceWindowCreated(kWindow);
        OsImeDeviceCommand(1, 0, 0);
    }
    // Read from the front end's state at each call and not stored, because table rows destroy the
    // window and start again.
    uint32_t Game() const { return ImeGetState()->gameContext; }
    // Runs the pump until the queue is empty and takes every input event.
    static std::vector<Event> Events() {
        uint32_t quit = 0;
        // Window messages become input records only when they are pumped, so this has to finish
        // before the records are read. A quit message stops the loop early.
        while (OsInputPumpMessage(&quit) && !quit) {}
        std::vector<Event> out;
        OsInputRecord r = {};
        // Clearing the record between reads keeps a block address from one event out of the next,
        // where it would be read and freed twice.
        for (; OsInputGetRecord(&r); r = {}) {
            Event e{r.kind, r.a, r.b, {}, {}, {}};
            const bool carries = r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B ||
                                 r.kind == OS_INPUT_IME_D || r.kind == OS_INPUT_IME_G;
            if (carries && r.c) {
                if (r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B) e.page = ReadPage(r.c);
                if (r.kind == OS_INPUT_IME_G) e.snap = ReadSnap(r.c);
                if (r.kind == OS_INPUT_IME_D) e.reading = ReadReading(r.c);
                // The contents have been copied by now and Event does not keep the address, so
                // this is the one place where an event's block is released.
                MemFree(reinterpret_cast<void*>(r.c));
            }
            out.push_back(std::move(e));
        }
        return out;
    }
    static std::vector<uint32_t> Kinds(const std::vector<Event>& events) {
        std::vector<uint32_t> k;
        for (const Event& e : events) k.push_back(e.kind);
        return k;
    }
};

// A candidate list in the window system's layout.
std::vector<uint8_t> List(const std::vector<std::u16string>& strings, uint32_t selection, uint32_t pageStart,
                          uint32_t pageSize) {
    const uint32_t n = uint32_t(strings.size());
    // A 24-byte header of six words comes first, then one 4-byte offset per string. For "ab" and
    // "cd" the strings begin at 32 and 38 and the whole list is 44 bytes.
    std::vector<uint8_t> out(24 + 4 * n);
    for (uint32_t i = 0; i < n; ++i) {
        // Taken before the string is appended, so it is the distance from the start of the list to
        // that string.
        const uint32_t offset = uint32_t(out.size());
        // The data pointer is fetched again in each round because the insert below may move the
        // storage.
        memcpy(out.data() + 24 + 4 * i, &offset, 4);
        const auto* p = reinterpret_cast<const uint8_t*>(strings[i].c_str());
        out.insert(out.end(), p, p + 2 * (strings[i].size() + 1));
    }
    // Written last because the first word is the total size, known once the strings are in. The
    // others are style, count, selection, page start and page size.
    const uint32_t head[6] = {uint32_t(out.size()), 1, n, selection, pageStart, pageSize};
    memcpy(out.data(), head, sizeof head);
    return out;
}

// Gives "cA", "cB" and so on, one letter per string, which suits the 25 used here at most; beyond
// 26 the names would run past the letters.
std::vector<std::u16string> Numbered(uint32_t n) {
    std::vector<std::u16string> s;
    for (uint32_t i = 0; i < n; ++i) s.push_back(u"c" + std::u16string(1, char16_t(u'A' + i)));
    return s;
}

TEST_F(ImmClient, TypingPagingPickingAndCommittingReachTheEditBox) {
    Start(0xE0010411);  // a Japanese IMM IME
    OsImeSetDocumentText(u"ab", 3);
    OsImeCall1(2, 2, 2);
    const std::u16string comp = u"\u304b\u306a\u3058";
    // One attribute per character, while the clause array holds boundaries including the end: 0,
    // 2, 3 means the spans 0 to 2 and 2 to 3. The 9 is not a known attribute and must come back as
    // other.
    const uint8_t  attributes[3] = {1, 1, 9};
    const uint32_t clauses[3] = {0, 2, 3};
    PlatImeCompose(kWindow, comp.data(), 3, 2, attributes, clauses, 3);
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_G}, Kinds(events));
    const Snap& s = events[0].snap;
    EXPECT_EQ(u"ab" + comp, s.text);
    EXPECT_EQ(2u, s.h.start);
    EXPECT_EQ(5u, s.h.end);
    // Positions in the snapshot count from the document's start: the cursor 2 within the
    // composition becomes 4 behind "ab", and the runs are shifted by the same 2.
    EXPECT_EQ(4u, s.h.cursor);
    EXPECT_EQ(1u, s.h.composing);
    ASSERT_EQ(2u, s.runs.size());
    EXPECT_EQ(2u, s.runs[0].start);
    EXPECT_EQ(4u, s.runs[0].end);
    EXPECT_EQ(1u, s.runs[0].attribute);
    EXPECT_EQ(4u, s.runs[1].start);
    EXPECT_EQ(5u, s.runs[1].end);
    EXPECT_EQ(IME_ATTR_OTHER, s.runs[1].attribute);

    auto strings = Numbered(12);
    std::vector<const char16_t*> ptrs;
    // These pointers refer to the strings in the vector above, which must not be changed or
    // destroyed before the list has been shown.
    for (auto& x : strings) ptrs.push_back(x.c_str());
    PlatImeShowCandidates(kWindow, ptrs.data(), 12, 9, 0);
    events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_B}, Kinds(events));
    EXPECT_EQ(12u, events[0].page.h.total);
    EXPECT_EQ(0u, events[0].page.h.first);
    EXPECT_EQ(9u, events[0].page.strings.size());

    OsSendPageDown();
    events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_A}, Kinds(events));
    EXPECT_EQ(9u, events[0].page.h.first);
    EXPECT_EQ((std::vector<std::u16string>{u"cJ", u"cK", u"cL"}), events[0].page.strings);

    OsImeDeviceCommand(3, 0, 10);  // pick the eleventh
    events = Events();
    // Picking moves the selection and refreshes the page, but the list stays open; completing
    // below is what closes it.
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_A}, Kinds(events));
    EXPECT_EQ(10u, events[0].page.h.selected);

    OsImeDeviceCommand(6, 0, 0);  // complete
    events = Events();
    // The list closes, the text changes to the picked string, and the composition ends. In the
    // last snapshot nothing is composed and the position stands after "abcK", at 4.
    ASSERT_EQ((std::vector<uint32_t>{OS_INPUT_IME_C, OS_INPUT_IME_G, OS_INPUT_IME_G}), Kinds(events));
    EXPECT_EQ(u"abcK", events[2].snap.text);
    EXPECT_EQ(0u, events[2].snap.h.composing);
    EXPECT_EQ(4u, events[2].snap.h.start);
    EXPECT_TRUE(events[2].snap.runs.empty());
}

TEST_F(ImmClient, NothingIsComposedWhileTheInputMethodIsDisabled) {
    Start(0xE0010412);
    OsImeDeviceCommand(0, 0, 0);
    // The same call is repeated after enabling, so the first silence is due to the disabled state
    // and not to the text or the window.
    PlatImeCompose(kWindow, u"\uAC00", 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(Events().empty());
    OsImeDeviceCommand(1, 0, 0);
    PlatImeCompose(kWindow, u"\uAC00", 1, 1, nullptr, nullptr, 0);
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_G}, Kinds(events));
    EXPECT_EQ(1u, events[0].snap.h.korean);
}

TEST_F(ImmClient, TheSdlTextEditingFeedComposesAndCommits) {
    Start(0xE0010412);
    PlatImeFeedEditing(kWindow, "\xea\xb0\x80", 1);  // U+AC00
    PlatImeFeedEditing(kWindow, "\xea\xb0\x81", 1);  // U+AC01
    // Each editing call replaces the composition, it does not append: after both, the text is the
    // second syllable alone.
    auto events = Events();
    ASSERT_EQ((std::vector<uint32_t>{OS_INPUT_IME_G, OS_INPUT_IME_G}), Kinds(events));
    EXPECT_EQ(u"\uAC01", events[1].snap.text);
    PlatImeFeedCommit(kWindow, "\xea\xb0\x81\xf0\x9f\x98\x80");  // and one outside the basic plane
    // The last four bytes are one character, U+1F600, which becomes the pair D83D DE00 in the
    // 16-bit text.
    events = Events();
    ASSERT_FALSE(events.empty());
    // The last record is taken because a commit may post more than one, and the final state is
    // what counts.
    EXPECT_EQ(u"\uAC01\xD83D\xDE00", events.back().snap.text);
    EXPECT_EQ(0u, events.back().snap.h.composing);
    // An emptied composition ends without a result once the window layer
    // settles it (no commit came).
    PlatImeFeedEditing(kWindow, "x", 1);
    PlatImeFeedEditing(kWindow, "", 0);
    PlatImeFeedSettle(kWindow);
    events = Events();
    ASSERT_FALSE(events.empty());
    // The "x" has disappeared and the earlier committed text is unchanged.
    EXPECT_EQ(u"\uAC01\xD83D\xDE00", events.back().snap.text);
}

TEST_F(ImmClient, CandidatePagesFollowTheModeAndTheIme) {
    // Selections and page starts are indexes into the whole list, and 0xFFFFFFFF stands for no
    // selection shown. A requested page of 12 is cut to 10. The rows paged by length ignore the
    // requested 9: three four-letter strings make a page of two, so selection 2 falls on a page
    // that starts at 2 and holds one.
    struct Case {
        const char*                 name;
        uint32_t                    layout;
        const char*                 file;  // a recognised IME when set
        std::vector<std::u16string> strings;
        uint32_t                    selection, pageStart, pageSize;
        uint32_t                    first, size, shownSelection;
    } cases[] = {
        {"japanese 20 from 18", 0xE0010411, nullptr, Numbered(25), 20, 18, 9, 18, 9, 20},
        {"japanese 20 from 20", 0xE0010411, nullptr, Numbered(25), 20, 20, 9, 20, 9, 20},
        {"japanese, a short last page", 0xE0010411, nullptr, Numbered(25), 20, 20, 10, 20, 10, 20},
        {"page size cut to 10", 0xE0010411, nullptr, Numbered(25), 0, 0, 12, 0, 10, 0},
        {"korean shows no selection", 0xE0010412, nullptr, Numbered(5), 2, 0, 9, 0, 9, 0xFFFFFFFF},
        {"unknown simplified chinese", 0xE0030804, nullptr, Numbered(5), 2, 0, 9, 0, 9, 0xFFFFFFFF},
        {"by length, first page", 0xE0060804, "MSSCIPYA.IME", {u"aaaa", u"bbbb", u"cccc"}, 0, 0, 9, 0, 2, 0},
        {"by length, second page", 0xE0060804, "MSSCIPYA.IME", {u"aaaa", u"bbbb", u"cccc"}, 2, 0, 9, 2, 1, 2},
        {"kind 4 pages by length", 0xE0040804, nullptr, {u"aaaaa", u"bbbbb"}, 1, 0, 9, 1, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // File and version from the previous row would otherwise make a later layout a recognised
        // input method and change its paging.
        PlatImeReset();
        if (c.file) PlatImeSetImeFile(c.file, 5, 3, 0, 512);
        Start(c.layout);
        auto list = List(c.strings, c.selection, c.pageStart, c.pageSize);
        // Calls the page builder directly with the list's bytes and their true count, bypassing
        // messages. The block returned belongs to the test.
        void* block = ImmBuildCandidatePage(list.data(), uint32_t(list.size()));
        ASSERT_NE(nullptr, block);
        Page p = ReadPage(reinterpret_cast<uintptr_t>(block));
        MemFree(block);
        EXPECT_EQ(c.first, p.h.first);
        EXPECT_EQ(c.size, p.h.pageSize);
        EXPECT_EQ(c.shownSelection, p.h.selected);
        EXPECT_EQ(uint32_t(c.strings.size()), p.h.total);
        // Fatal, and placed before the loop, because the loop indexes the expected strings with
        // first + i.
        ASSERT_LE(c.first + p.h.count, c.strings.size());
        for (uint32_t i = 0; i < p.h.count; ++i) EXPECT_EQ(c.strings[c.first + i], p.strings[i]);
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, AMalformedCandidateListBuildsNoPageOrStaysInside) {
    Start(0xE0010411);
    auto good = List({u"ab", u"cd"}, 0, 0, 9);
    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
        bool                 built;
    };
    std::vector<Case> cases;
    // Twenty bytes cannot hold the 24-byte header.
    cases.push_back({"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 20), false});
    auto many = good;
    // Four times this count is exactly 2 to the 32nd, which is 0 in 32-bit arithmetic. A size
    // check that multiplied in 32 bits would accept the list, so the count has to be bounded
    // another way.
    const uint32_t huge = 0x40000000;
    memcpy(many.data() + 8, &huge, 4);
    cases.push_back({"a count beyond its size", many, false});
    auto outside = good;
    const uint32_t past = 4096;
    // Byte 28 is the second string's offset, and 4096 lies far beyond the 44 bytes of the list.
    memcpy(outside.data() + 28, &past, 4);
    cases.push_back({"an offset past its end", outside, false});
    auto intoOffsets = good;
    const uint32_t inside = 4;
    // Byte 24 is the first string's offset. A value of 4 is inside the list but points into the
    // header, where there is no string.
    memcpy(intoOffsets.data() + 24, &inside, 4);
    cases.push_back({"an offset into the header", intoOffsets, false});
    auto unterminated = good;
    // The header still claims 44 bytes while 42 are passed, so the real byte count has to limit
    // the read. The page is still built, with "cd" intact.
    unterminated.erase(unterminated.end() - 2, unterminated.end());  // the last string loses its 0
    cases.push_back({"an unterminated last string", unterminated, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = ImmBuildCandidatePage(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(c.built, block != nullptr);
        if (block) {
            Page p = ReadPage(reinterpret_cast<uintptr_t>(block));
            EXPECT_EQ((std::vector<std::u16string>{u"ab", u"cd"}), p.strings);
            MemFree(block);
        }
    }
}

TEST_F(ImmClient, TheImeIsRecognisedByFileExportAndVersion) {
    // The id joins major, minor and language: version 5.1 with 0x0404 gives 0x05010404. The kind
    // normally comes from the layout's upper word, 3 for 0xE003, and a known file name replaces it
    // for a layout of kind 9 but not of kind 5. An unlisted file or version is recognised when the
    // reading export is present.
    struct Case {
        const char* name;
        uint32_t    layout;
        const char* file;
        uint32_t    major, minor, versionBytes, exported;
        uint32_t    id, kind, recognised;
    } cases[] = {
        {"listed traditional file and version", 0xE0030404, "TINTLGNT.IME", 5, 1, 400, 0, 0x05010404, 3, 1},
        {"listed file, case aside", 0xE0030404, "tintlgnt.ime", 4, 2, 400, 0, 0x04020404, 3, 1},
        {"version not listed", 0xE0030404, "TINTLGNT.IME", 5, 4, 400, 0, 0x05040404, 3, 0},
        {"unknown file", 0xE0030404, "OTHER.IME", 5, 1, 400, 0, 0, 3, 0},
        {"unknown file with the export", 0xE0030404, "OTHER.IME", 9, 9, 400, 1, 0x09090404, 3, 1},
        {"version resource too large", 0xE0030404, "TINTLGNT.IME", 5, 1, 8193, 0, 0, 3, 0},
        {"no version resource", 0xE0030404, "TINTLGNT.IME", 5, 1, 0, 0, 0, 3, 0},
        {"kind by file name", 0xE0090804, "WINABC.IME", 5, 3, 400, 1, 0x05030804, 16, 1},
        {"kind by a five-letter prefix", 0xE0090804, "unisp-other.ime", 5, 3, 400, 1, 0x05030804, 34, 1},
        {"low kinds keep the layout's", 0xE0050804, "WINABC.IME", 5, 3, 400, 1, 0x05030804, 5, 1},
        {"not chinese", 0xE0010411, "MSIME.IME", 8, 1, 400, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        // The file, its version and the export have to be in place before Start for the client to
        // find them when it examines the layout.
        PlatImeSetImeFile(c.file, c.major, c.minor, 0, c.versionBytes);
        PlatImeSetReadingExport(c.exported);
        Start(c.layout);
        // The record is read while the window is still alive, before the row is torn down.
        const ImeInfo* info = ImmGetInfo(c.layout);
        EXPECT_EQ(c.id, info->id);
        EXPECT_EQ(c.kind, info->kind);
        EXPECT_EQ(c.recognised, info->recognised);
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, TheStatusWordCarriesOpenStateAndImeIndex) {
    // The low word is 1 when open and the high word is an index for the input method: kind 31 has
    // index 10, so the status is 1 + (10 << 16), or 0x000A0001. A closed state gives 0 as a whole,
    // without the index. Chinese and Korean also need native mode to count as open; Japanese does
    // not.
    struct Case {
        const char* name;
        uint32_t    layout, open, conversion, status;
    } cases[] = {
        {"traditional, open and native", 0xE0030404, 1, 1, 1 + (3u << 16)},
        {"traditional kind 31", 0xE01F0404, 1, 1, 1 + (10u << 16)},
        {"traditional, open but not native", 0xE0030404, 1, 0, 0},
        {"simplified kind 14", 0xE00E0804, 1, 1, 1 + (6u << 16)},
        {"simplified kind 7 has no index", 0xE0070804, 1, 1, 1},
        {"korean not native counts closed", 0xE0010412, 1, 0, 0},
        {"japanese needs no native mode", 0xE0010411, 1, 0, 1},
        {"closed", 0xE0010411, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        Start(c.layout);
        // The open state belongs to the game's input context, which exists once Start has run.
        PlatImeSetOpen(Game(), c.open, c.conversion);
        PlatImeSetWindowStyle(kWindow, 0);
        OsInputImeMessage(kWindow, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
        auto events = Events();
        // Nothing is drained after Start, so exactly one record also means that start-up added no
        // state record of its own.
        ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_STATE}, Kinds(events));
        EXPECT_EQ(c.status, events[0].a);
        EXPECT_EQ(ImeModeFromLayout(c.layout), events[0].b);
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, TheHookKeepsTheMessagesTheGameHandles) {
    // A result of 1 means the client keeps the message and 0 that it goes on. For the candidate
    // notifications the last parameter is a bit mask of lists, so 1 names the first list and 2
    // another. Several answers depend on whether the window is a popup.
    struct Case {
        const char* name;
        uint32_t    layout, style, message, wParam, lParam, result;
    } cases[] = {
        {"composition", 0xE0010411, 0, WM_IME_COMPOSITION, 0, 0, 1},
        {"start composition", 0xE0010411, 0, WM_IME_STARTCOMPOSITION, 0, 0, 1},
        {"set context, child window", 0xE0010411, 0, WM_IME_SETCONTEXT, 1, 0, 0},
        {"set context, popup", 0xE0010411, WS_POPUP, WM_IME_SETCONTEXT, 1, 0, 1},
        {"status window, popup", 0xE0010411, WS_POPUP, WM_IME_NOTIFY, IMN_OPENSTATUSWINDOW, 0, 1},
        {"conversion mode, child", 0xE0010411, 0, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0, 0},
        {"open candidates, not list 1", 0xE0010411, 0, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 2, 0},
        {"open candidates with no list", 0xE0010411, 0, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1, 0},
        {"close candidates", 0xE0010411, 0, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1, 1},
        {"close candidates, not list 1", 0xE0010411, 0, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 2, 0},
        {"close candidates, kind 16", 0xE0100804, 0, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1, 0},
        {"other notification", 0xE0010411, 0, WM_IME_NOTIFY, 0x10, 0, 1},
        {"other message", 0xE0010411, 0, WM_KEYDOWN, 0x41, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        Start(c.layout);
        PlatImeSetWindowStyle(kWindow, c.style);
        // Called directly and not through the queue, because the return value is what is being
        // tested.
        EXPECT_EQ(c.result, OsInputImeMessage(kWindow, c.message, c.wParam, c.lParam));
        Events();
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, PassThroughKeysAreEatenWhenTheImeProcessesThem) {
    // Modifiers must match exactly: Ctrl+Y is eaten, but adding Shift to it lets the key through.
    // The message must also be a key-down whose key value says that the input method processed it.
    struct Case {
        const char* name;
        uint32_t    ctrl, shift, key, message, wParam, eaten;
    } cases[] = {
        {"ctrl+Y", 1, 0, 0x59, WM_KEYDOWN, VK_PROCESSKEY, 1},
        {"Y alone", 0, 0, 0x59, WM_KEYDOWN, VK_PROCESSKEY, 0},
        {"ctrl+shift+F10", 1, 1, 0x79, WM_SYSKEYDOWN, VK_PROCESSKEY, 1},
        {"ctrl+shift+Y", 1, 1, 0x59, WM_KEYDOWN, VK_PROCESSKEY, 0},
        {"shift+F7", 0, 1, 0x76, WM_KEYDOWN, VK_PROCESSKEY, 1},
        {"apps", 0, 0, 0x5D, WM_KEYDOWN, VK_PROCESSKEY, 1},
        {"ctrl+Y not processed", 1, 0, 0x59, WM_KEYDOWN, 0x59, 0},
        {"ctrl+Y on its key-up", 1, 0, 0x59, WM_KEYUP, VK_PROCESSKEY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        Start(0xE0010411);
        Events();
        // 0x11 is Ctrl and 0x10 is Shift; the top bit of the 16-bit state means held down. Both
        // are written in every row.
        PlatImeSetKeyState(0x11, c.ctrl ? 0x8000 : 0);
        PlatImeSetKeyState(0x10, c.shift ? 0x8000 : 0);
        // A processed key arrives with a placeholder value in the message, so the real key is
        // supplied separately here.
        PlatImeSetProcessedKey(c.key);
        OsInputPostMessage(kWindow, c.message, c.wParam, 1);
        OsInputMsg msg;
        // Peek comes first and getMessage then removes the same message, in the order the pump
        // uses them.
        ASSERT_TRUE(OsInputGetImeModule()->peekMessage(&msg));
        // An impossible answer to begin with, so that a 0 below has to be written by the call.
        uint32_t eaten = 9;
        ASSERT_TRUE(OsInputGetImeModule()->getMessage(&msg, &eaten));
        EXPECT_EQ(c.eaten, eaten);
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, SimplifiedChineseCharactersGoToTheGameUnlessTheImeTakesThem) {
    // The character goes to the game when the letter is typed in plain native mode. Held Shift,
    // keypad keys on kinds 4 and 5, and conversion 0x500 leave it to the input method, except that
    // caps lock on kind 4 sends it to the game even with 0x500.
    struct Case {
        const char* name;
        uint32_t    layout, character, keypadKey, shift, capsLock, conversion, posted;
    } cases[] = {
        {"a letter while open", 0xE0030804, 'a', 0, 0, 0, 1, 1},
        {"keypad * on kind 4", 0xE0040804, '*', 0x6A, 0, 0, 1, 0},
        {"* from the main keys on kind 4", 0xE0040804, '*', 0, 0, 0, 0x500, 0},
        {"caps lock on kind 4", 0xE0040804, 'A', 0, 0, 1, 0x500, 1},
        {"keypad digit on kind 5", 0xE0050804, '5', 0x65, 0, 0, 1, 0},
        {"shift down", 0xE0030804, 'a', 0, 1, 0, 1, 0},
        {"conversion 0x500", 0xE0030804, 'a', 0, 0, 0, 0x500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        Start(c.layout);
        PlatImeSetOpen(Game(), 1, c.conversion);
        // A zero means that no keypad key is held, so there is no state to set.
        if (c.keypadKey) PlatImeSetKeyState(c.keypadKey, 0x8000);
        PlatImeSetKeyState(0x10, c.shift ? 0x8000 : 0);
        // Caps lock is a toggle and is reported in the lowest bit, unlike the held keys above,
        // which use the top bit.
        PlatImeSetKeyState(0x14, c.capsLock);
        Events();
        OsInputImeMessage(kWindow, WM_CHAR, c.character, 1);
        auto kinds = Kinds(Events());
        // Looks for this one kind among the records, since other records for the same character do
        // not decide the case.
        const bool imeChar = std::find(kinds.begin(), kinds.end(), OS_INPUT_IME_CHAR) != kinds.end();
        EXPECT_EQ(c.posted != 0, imeChar);
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, AnUnknownTraditionalChineseCompositionIsShownAsItsReading) {
    Start(0xE0030404);
    OsImeSetDocumentText(u"x", 2);
    PlatImeCompose(kWindow, u"\u3105\u3106", 2, 2, nullptr, nullptr, 0);
    auto events = Events();
    // The composed text goes to the reading window and the snapshot that follows shows the
    // document as it was, with nothing composing.
    ASSERT_EQ((std::vector<uint32_t>{OS_INPUT_IME_D, OS_INPUT_IME_G}), Kinds(events));
    EXPECT_EQ(u"\u3105\u3106", events[0].reading.chars);
    EXPECT_EQ(1u, events[0].reading.h.horizontal);
    // All bits set means that no character of the reading is marked as wrong.
    EXPECT_EQ(0xFFFFFFFFu, events[0].reading.h.errorIndex);
    EXPECT_EQ(u"x", events[1].snap.text);  // the composition record is left alone
    EXPECT_EQ(0u, events[1].snap.h.composing);
}

// The IME's private data: the context record names the private block, which
// names the data block (directly or through one more block).
struct PrivateFixture {
    // Size of the private block itself. Some rows make it too short for the pointer it should
    // contain, to check that the client compares sizes before it reads.
    uint32_t privateSize;
    uint32_t pointerAt;
    uint32_t secondAt;  // 0: the private data names the data block itself
    // Byte offsets within the data block. They differ between input methods and versions, which is
    // why each row carries its own set.
    uint32_t countAt, errorAt, charsAt;
    uint32_t count, error;
    std::u16string chars;
    // One byte per character instead of two.
    bool ansi = false;
    uint32_t dataSize = 0;  // 0: large enough
};

// Builds the chain from the inside out, because a block has to exist before another can name it:
// data block, optional middle block, private block, then the context record that ties them to the
// given context.
void MakePrivate(uint32_t context, const PrivateFixture& f) {
    const uint32_t words = std::max(f.countAt, f.errorAt) + 4;
    const uint32_t chars = f.charsAt + 2 * uint32_t(f.chars.size());
    // Large enough for the words and the characters, with 16 bytes to spare: with the count at 156
    // and the error at 160 it is 164 + 16 = 180 bytes, unless the fixture fixes a size.
    std::vector<uint8_t> data(f.dataSize ? f.dataSize : std::max(words, chars) + 16);
    auto put = [&](std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
        // A word that does not fit whole is left out, so a fixture can describe a short block
        // without the test writing past it. In a 98-byte block the count at 96 would need 100
        // bytes and is skipped.
        if (at + 4 <= b.size()) memcpy(b.data() + at, &v, 4);
    };
    put(data, f.countAt, f.count);
    put(data, f.errorAt, f.error);
    for (size_t i = 0; i < f.chars.size(); ++i) {
        if (f.ansi) {
            if (f.charsAt + i < data.size()) data[f.charsAt + i] = uint8_t(f.chars[i]);
        } else if (f.charsAt + 2 * i + 2 <= data.size()) {
            memcpy(data.data() + f.charsAt + 2 * i, &f.chars[i], 2);
        }
    }
    const uint32_t dataBlock = PlatImeMakeBlock(data.data(), uint32_t(data.size()));
    uint32_t named = dataBlock;
    if (f.secondAt) {
        // Just long enough to hold the one pointer at its end.
        std::vector<uint8_t> middle(f.secondAt + 4);
        put(middle, f.secondAt, dataBlock);
        named = PlatImeMakeBlock(middle.data(), uint32_t(middle.size()));
    }
    std::vector<uint8_t> priv(f.privateSize);
    put(priv, f.pointerAt, named);
    PlatImeSetContextRecord(context, 300, PlatImeMakeBlock(priv.data(), uint32_t(priv.size())));
}

TEST_F(ImmClient, ReadingStringsComeFromEachImesPrivateData) {
    // Version decides the layout: build 1 of 4.1 has the pointer at 28 and build 2 at 32. An error
    // index of 9 with two characters comes back as 2. A 29-byte private block cannot hold a
    // pointer at 28, which needs 32, so nothing is read. The value 0xDEAD marks rows that must
    // give no block.
    struct Case {
        const char*    name;
        uint32_t       layout;
        const char*    file;
        uint32_t       major, minor, versionLs;
        PrivateFixture f;
        std::u16string chars;
        uint32_t       error;
    } cases[] = {
        {"simplified 4.1, build 1", 0xE0050804, "MSSCIPYA.IME", 4, 1, 1, {40, 28, 0, 156, 160, 56, 3, 1, u"abc"},
         u"abc", 1},
        {"simplified 4.1, build 2", 0xE0050804, "MSSCIPYA.IME", 4, 1, 2, {40, 32, 0, 156, 160, 56, 2, 9, u"ab"},
         u"ab", 2},
        {"simplified 4.2", 0xE0050804, "MSSCIPYA.IME", 4, 2, 0, {40, 32, 0, 96, 100, 64, 2, 0, u"xy"}, u"xy", 0},
        {"traditional 4.3", 0xE0030404, "TINTLGNT.IME", 4, 3, 0, {30, 24, 0, 156, 160, 56, 1, 0, u"q"}, u"q", 0},
        {"traditional 5.0, ANSI", 0xE0030404, "TINTLGNT.IME", 5, 0, 0,
         {20, 12, 32, 80, 84, 64, 2, 1, u"mn", true}, u"mn", 1},
        {"traditional 5.1", 0xE0030404, "MSTCIPHA.IME", 5, 1, 0, {8, 4, 24, 96, 100, 64, 2, 0, u"rs"}, u"rs", 0},
        {"a block too small for its count word", 0xE0030404, "MSTCIPHA.IME", 5, 1, 0,
         {8, 4, 24, 96, 100, 64, 2, 0, u"", false, 98}, u"", 0xDEAD},
        {"private data only just above its size", 0xE0050804, "MSSCIPYA.IME", 4, 1, 1,
         {29, 28, 0, 156, 160, 56, 3, 1, u"abc"}, u"", 0xDEAD},
        {"private data too small", 0xE0030404, "TINTLGNT.IME", 4, 3, 0, {24, 24, 0, 156, 160, 56, 1, 0, u"q"},
         u"", 0xDEAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        PlatImeSetImeFile(c.file, c.major, c.minor, c.versionLs, 400);
        Start(c.layout);
        // Fatal, since an unrecognised input method would not have its private data read and the
        // row would prove nothing about the offsets.
        ASSERT_EQ(1u, ImmGetInfo(c.layout)->recognised);
        // Done after Start because the private data hangs on the game's context, which does not
        // exist earlier.
        MakePrivate(Game(), c.f);
        void* block = ImmReadPrivateReading(Game());
        if (c.error == 0xDEAD) {
            EXPECT_EQ(nullptr, block);
        } else {
            ASSERT_NE(nullptr, block);
            Reading r = ReadReading(reinterpret_cast<uintptr_t>(block));
            EXPECT_EQ(c.chars, r.chars);
            EXPECT_EQ(c.error, r.h.errorIndex);
            MemFree(block);
        }
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, TheReadingArrivesOnItsNotificationUnlessCandidatesAreOpen) {
    PlatImeSetImeFile("MSTCIPHA.IME", 5, 1, 0, 400);
    Start(0xE0030404);
    MakePrivate(Game(), {8, 4, 24, 96, 100, 64, 2, 0, u"rs"});
    // Both notifications deliver the reading. The difference is the answer: 1 for the value that
    // is this input method's own, 0 for another, which therefore goes on.
    struct Case {
        const char* name;
        uint32_t    lParam, answer;
        bool        reading;
    } cases[] = {{"its notification", 16, 1, true}, {"another notification", 3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer, OsInputImeMessage(kWindow, WM_IME_NOTIFY, IMN_PRIVATE, c.lParam));
        auto events = Events();
        ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_D}, Kinds(events));
        EXPECT_EQ(u"rs", events[0].reading.chars);
    }
    const char16_t* one[] = {u"a"};
    // A composition and an open candidate list are set up first and their records drained, so the
    // later silence is due to the open list alone.
    PlatImeCompose(kWindow, u"r", 1, 1, nullptr, nullptr, 0);
    PlatImeShowCandidates(kWindow, one, 1, 9, 0);
    Events();
    OsInputImeMessage(kWindow, WM_IME_NOTIFY, IMN_PRIVATE, 16);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ImmClient, ReadingOrientationFollowsTheImesKeyboardMapping) {
    // Two data layouts with a one-character reading each: the 5.0 one is ANSI and goes through a
    // middle block, the other does the same with wide characters at other offsets.
    const PrivateFixture v5 = {20, 12, 32, 80, 84, 64, 1, 0, u"r", true};
    const PrivateFixture v51 = {8, 4, 24, 96, 100, 64, 1, 0, u"r"};
    // The limit depends on the version: 0x24 still reads across for 5.1 but no longer for 5.0,
    // where 0x23 does. The value counts only under the key that belongs to the input method, so a
    // setting stored under the other name leaves the reading vertical.
    struct Case {
        const char*    name;
        uint32_t       layout;
        const char*    file;
        uint32_t       major, minor;
        const char*    key;
        uint8_t        mapping;
        PrivateFixture f;
        uint32_t       horizontal;
    } cases[] = {
        {"5.1 with 0x24", 0xE0030404, "MSTCIPHA.IME", 5, 1, "MSTCIPH", 0x24, v51, 1},
        {"5.2 with 0x25", 0xE0030404, "MSTCIPHA.IME", 5, 2, "MSTCIPH", 0x25, v51, 0},
        {"5.0 with 0x24", 0xE0030404, "TINTLGNT.IME", 5, 0, "TINTLGNT", 0x24, v5, 0},
        {"5.0 with 0x23", 0xE0030404, "TINTLGNT.IME", 5, 0, "TINTLGNT", 0x23, v5, 1},
        {"5.0 reads the other key", 0xE0030404, "TINTLGNT.IME", 5, 0, "MSTCIPH", 0x23, v5, 0},
        {"simplified reads down", 0xE0050804, "MSSCIPYA.IME", 5, 3, "MSTCIPH", 0x22, v51, 0},
        {"a layout that reads across", 0xE00E0804, "MSSCIPYA.IME", 5, 3, "MSTCIPH", 0, v51, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatImeReset();
        PlatImeSetImeFile(c.file, c.major, c.minor, 0, 400);
        const std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\") + c.key;
        // A value of one byte, stored before Start so that it is there whenever the client looks
        // for it.
        PlatImeSetUserValue(key.c_str(), "Keyboard Mapping", &c.mapping, 1);
        Start(c.layout);
        MakePrivate(Game(), c.f);
        void* block = ImmReadPrivateReading(Game());
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(c.horizontal, ReadReading(reinterpret_cast<uintptr_t>(block)).h.horizontal);
        MemFree(block);
        OsImeDeviceWindowDestroyed();
    }
}

TEST_F(ImmClient, AReadingCountPastItsBlockReadsOnlyTheBlock) {
    PlatImeSetImeFile("MSTCIPHA.IME", 5, 1, 0, 400);
    Start(0xE0030404);
    // The count word sits at 96 of a 104-byte block: 40 bytes of characters
    // from 64 to its end, whatever count the IME claims.
    MakePrivate(Game(), {8, 4, 24, 96, 100, 64, 1000, 0, u"rs", false, 104});
    void* block = ImmReadPrivateReading(Game());
    ASSERT_NE(nullptr, block);
    Reading r = ReadReading(reinterpret_cast<uintptr_t>(block));
    // The 40 bytes hold 20 two-byte characters, so the claimed 1000 is cut to 20.
    EXPECT_EQ(20u, r.h.count);
    // Compares just the two characters that were written; the remaining ones are filler and the
    // count word itself, which lies inside the span.
    EXPECT_EQ(u"rs", r.chars.substr(0, 2));
    MemFree(block);
}

TEST_F(ImmClient, AReadingExportIsAskedAndTheLayoutChangeHidesItsWindow) {
    PlatImeSetImeFile("OTHER.IME", 1, 0, 0, 400);
    PlatImeSetReadingExport(1);
    // The arguments after the text are its length, the error index and the vertical flag, so the
    // record below must show horizontal 0 and error index 1.
    PlatImeSetReading(u"\u3105\u3107", 2, 1, 1);
    Start(0xE0030404);
    OsInputImeMessage(kWindow, WM_IME_NOTIFY, IMN_PRIVATE, 1);
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_D}, Kinds(events));
    EXPECT_EQ(u"\u3105\u3107", events[0].reading.chars);
    EXPECT_EQ(0u, events[0].reading.h.horizontal);
    EXPECT_EQ(1u, events[0].reading.h.errorIndex);
    // The last parameter is the new layout. The state record has to report the new language's
    // mode, not that of the layout Start used.
    OsInputImeMessage(kWindow, WM_INPUTLANGCHANGE, 0, 0xE0010411);
    events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_STATE}, Kinds(events));
    EXPECT_EQ(IME_MODE_JAPANESE, events[0].b);
    EXPECT_EQ(0u, PlatImeShownReadingWindow());
}

TEST_F(ImmClient, TheLanguageBarIsHiddenWhileTheWindowHasTheFocus) {
    Start(0xE0010411);
    EXPECT_EQ(1u, PlatImeToolbarHidden());
    // Losing the focus brings the bar back and regaining it hides the bar again, so the count must
    // return to its earlier value and not build up.
    OsInputImeMessage(kWindow, WM_KILLFOCUS, 0, 0);
    Events();
    EXPECT_EQ(0u, PlatImeToolbarHidden());
    OsInputImeMessage(kWindow, WM_SETFOCUS, 0, 0);
    Events();
    EXPECT_EQ(1u, PlatImeToolbarHidden());
    // Destroyed while the window has the focus and the bar is hidden. Shutdown has to restore the
    // bar, since no loss of focus will follow.
    OsImeDeviceWindowDestroyed();
    EXPECT_EQ(0u, PlatImeToolbarHidden());
}

}  // namespace

namespace {

// A system of the 9x family: the ANSI forms, in code page 932 where 0x82 is
// a lead byte; a double-byte character {0x82, b} is U+3000 + b.
struct Ansi {
    // Raw bytes as such a system would return them. The clause boundaries and the cursor are also
    // byte offsets, so the client has to turn them into character positions.
    std::vector<uint8_t>  comp, attributes, result, list;
    std::vector<uint32_t> clauses;
    int32_t               cursor = 0;
} g_ansi;

// Follows the platform's two-step use: a null buffer asks for the size in bytes, and a second call
// copies at most the given number and returns what was copied.
int32_t AnsiString(uint32_t, uint32_t index, void* buffer, uint32_t bytes) {
    const std::vector<uint8_t>* from = nullptr;
    // Declared outside the switch because the pointer above may refer to it after the switch has
    // ended.
    std::vector<uint8_t>        clauseBytes;
    switch (index) {
        case GCS_COMPSTR: from = &g_ansi.comp; break;
        case GCS_COMPATTR: from = &g_ansi.attributes; break;
        case GCS_RESULTSTR: from = &g_ansi.result; break;
        // The cursor is returned as the value itself and not through the buffer.
        case GCS_CURSORPOS: return g_ansi.cursor;
        case GCS_COMPCLAUSE:
            clauseBytes.resize(4 * g_ansi.clauses.size());
            if (!clauseBytes.empty()) memcpy(clauseBytes.data(), g_ansi.clauses.data(), clauseBytes.size());
            from = &clauseBytes;
            break;
        // A negative result means no data, as distinct from 0, an empty string.
        default: return -1;
    }
    const uint32_t n = std::min<uint32_t>(uint32_t(from->size()), bytes);
    if (buffer && n) memcpy(buffer, from->data(), n);
    return int32_t(buffer ? n : from->size());
}

// Uses the same size-then-copy pattern; an empty list yields 0 in both calls.
uint32_t AnsiList(uint32_t, uint32_t, void* buffer, uint32_t bytes) {
    const uint32_t n = std::min<uint32_t>(uint32_t(g_ansi.list.size()), bytes);
    if (buffer && n) memcpy(buffer, g_ansi.list.data(), n);
    return buffer ? n : uint32_t(g_ansi.list.size());
}

class ImmAnsi : public ImmClient {
protected:
    void SetUp() override {
        ImmClient::SetUp();
        g_ansi = Ansi{};
        table = *ImeGetPlatform();
        table.isWin9x = [] { return 1u; };
        table.immGetCompositionStringA = AnsiString;
        table.immGetCandidateListA = AnsiList;
        table.ansiToWide = [](uint32_t, const uint8_t* b, uint32_t n) -> char16_t {
            // Two bytes become one character from the trail byte, so {0x82, 0xA0} gives U+30A0. A
            // single byte keeps its value, including a lead byte that has no partner.
            return n == 2 ? char16_t(0x3000 + b[1]) : char16_t(b[0]);
        };
        ImeSetPlatform(&table);
    }
    // Passed to the platform by address, so it must outlive its use there. The inherited TearDown
    // clears the platform before the members are destroyed.
    ImePlatform table{};
};

TEST_F(ImmAnsi, CompositionsAreConvertedAndTheirAttributesAndClausesRealigned) {
    Start(0xE0010411);
    // "a", a double-byte character, "b": four bytes, three characters.
    g_ansi.comp = {'a', 0x82, 0xA0, 'b'};
    // Byte boundaries 0, 1, 3, 4 become characters 0, 1, 2, 3, and a character takes the attribute
    // of its first byte: 1, 2, 2, 3 gives 1, 2, 3. With two attributes the "b" at byte 3 has none
    // and becomes other. A boundary of 9 is cut to the text's end, leaving one run from 0 to 3.
    struct Case {
        const char*           name;
        std::vector<uint8_t>  attributes;
        std::vector<uint32_t> clauses;  // byte offsets
        std::vector<ImeRun>   runs;
    } cases[] = {
        {"an attribute a byte", {1, 2, 2, 3}, {0, 1, 3, 4}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}},
        {"attributes shorter than the text", {1, 2}, {0, 1, 3, 4}, {{0, 1, 1}, {1, 2, 2}, {2, 3, IME_ATTR_OTHER}}},
        {"a clause past the text", {4, 4, 4, 4}, {0, 9}, {{0, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OsImeSetDocumentText(u"", 1);
        OsImeCall1(0, 0, 0);
        g_ansi.attributes = c.attributes;
        g_ansi.clauses = c.clauses;
        // Byte 3 is character 2, which is what the snapshot must show.
        g_ansi.cursor = 3;  // after the double-byte character
        OsInputImeMessage(kWindow, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS);
        auto events = Events();
        ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_G}, Kinds(events));
        EXPECT_EQ(u"a\u30A0b", events[0].snap.text);
        EXPECT_EQ(2u, events[0].snap.h.cursor);
        ASSERT_EQ(c.runs.size(), events[0].snap.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(c.runs[i].start, events[0].snap.runs[i].start) << i;
            EXPECT_EQ(c.runs[i].end, events[0].snap.runs[i].end) << i;
            EXPECT_EQ(c.runs[i].attribute, events[0].snap.runs[i].attribute) << i;
        }
        // Closes the composition so that the next row opens a new one in an emptied document.
        ImeCompEnd();
    }
    // A lead byte at the string's end stands alone.
    g_ansi.result = {'x', 0x82};
    OsInputImeMessage(kWindow, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    auto events = Events();
    ASSERT_FALSE(events.empty());
    // Compares the last two characters because the result follows whatever text was already in the
    // document. The lone 0x82 becomes U+0082.
    EXPECT_EQ(u"x\x82", events[0].snap.text.substr(events[0].snap.text.size() - 2));
}

TEST_F(ImmAnsi, CandidateStringsAreConverted) {
    Start(0xE0010411);
    // Two strings: "k" + a double-byte character, and one cut by the list's end.
    std::vector<uint8_t> list(24 + 8);
    const uint32_t first = uint32_t(list.size());
    for (uint8_t b : {uint8_t('k'), uint8_t(0x82), uint8_t(0xA2), uint8_t(0)}) list.push_back(b);
    const uint32_t second = uint32_t(list.size());
    // No closing zero, and a lead byte at the very end: the string has to stop at the list's size,
    // and the lead byte must not pull in a byte from beyond it.
    for (uint8_t b : {uint8_t('z'), uint8_t(0x82)}) list.push_back(b);
    const uint32_t head[6] = {uint32_t(list.size()), 1, 2, 0, 0, 9};
    memcpy(list.data(), head, sizeof head);
    memcpy(list.data() + 24, &first, 4);
    memcpy(list.data() + 28, &second, 4);
    g_ansi.list = list;
    PlatImeCompose(kWindow, u"k", 1, 1, nullptr, nullptr, 0);  // the composition the list belongs to
    Events();
    // The notification carries no strings; the client fetches the list itself, here through
    // AnsiList. The 1 names the first list.
    OsInputImeMessage(kWindow, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_B}, Kinds(events));
    EXPECT_EQ((std::vector<std::u16string>{u"k\u30A2", u"z\x82"}), events[0].page.strings);
}

}  // namespace
