// The text-services client against a small framework of the tests' own
// (TsfFramework.h).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeCtf.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Engine/Ime/ImeTextStore.h"
#include "Tests/Engine/Ime/TsfFramework.h"

using namespace tsftest;

namespace {
// Drives the text-services client through a fake framework and checks the input records that come
// out of the input queue. SetUp publishes the framework in g_fw and installs the client on
// kPlatform; Start then creates the window, claims the drawing of the input-method windows and
// enables input. From there a test edits text through Compose and Commit or calls the sinks the
// client has registered. Events drains the queue, copies the variable-sized blocks into Event
// values and frees them, so tests compare plain copies. Where start-up records would blur a
// comparison, the tests drain once before acting.
struct Event {
    uint32_t                    kind;
    OsInputRecord               r;
    std::u16string              text;  // a snapshot's text
    ImeSnapshotHeader           snap{};
    ImeCandidateHeader          page{};
    std::vector<std::u16string> strings;
    std::vector<ImeRun>         runs;
    std::u16string              reading;
    ImeReadingHeader            readingHeader{};
};

// Owns one Framework per test. The client reaches it through kPlatform, while the tests reach the
// same object through fw to set values beforehand and inspect counts afterwards.
class TextServices : public ::testing::Test {
protected:
    void SetUp() override {
        fw = new Framework();
        // The global and the member must name the same object. They are set before ImeInstall so
        // that nothing in the client can run against a missing framework.
        g_fw = fw;
        OsInputReset();
        OsInputClearThreadQueue();
        ImeSetPlatform(&kPlatform);
        ImeInstall();
    }
    void TearDown() override {
        // The window goes first, while the framework and platform table still exist, because
        // shutdown calls back into both to release interfaces and remove sinks.
        OsImeDeviceWindowDestroyed();
        // The result is dropped on purpose: draining frees the blocks of records a test left
        // unread, which the reset below could not be relied on to do.
        Events();
        ImeSetPlatform(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputSetImeDevice(nullptr);
        OsInputReset();
        OsInputClearThreadQueue();
        g_fw = nullptr;
        delete fw;
    }
    // The device window starts the front end and, configured to draw the
    // input-method windows itself, says so.
    void Start() {
        // Window 7 is the handle the tests later pass to OsInputImeMessage and OsInputPostMessage,
        // so the two must stay equal.
        OsImeDeviceWindowCreated(7);
        OsImeDeviceSetOwnUi(1);
        OsImeDeviceCommand(1, 0, 0);
    }
    // Empties the input queue and returns the records in order. Ownership of a block passes to
    // this function, which copies the contents out and frees it; calling it without using the
    // result is how tests discard earlier records.
    static std::vector<Event> Events() {
        std::vector<Event> out;
        OsInputRecord r = {};
        // The record is cleared before each further read so that a stale field, above all the
        // block address in c, cannot carry over from the previous record.
        for (; OsInputGetRecord(&r); r = {}) {
            Event e{r.kind, r, {}, {}, {}, {}, {}, {}, {}};
            const auto* b = reinterpret_cast<const uint8_t*>(r.c);
            if (r.kind == OS_INPUT_IME_G && b) {
                memcpy(&e.snap, b, sizeof e.snap);
                // textBytes includes the closing zero, hence the minus one: four characters take
                // 10 bytes, and 10 / 2 - 1 gives 4. A block must therefore hold at least the zero,
                // or the count would wrap.
                e.text.assign(reinterpret_cast<const char16_t*>(b + sizeof e.snap), e.snap.textBytes / 2 - 1);
                e.runs.resize(e.snap.runsBytes / sizeof(ImeRun));
                // The runs follow the text and its closing zero directly. They are copied as bytes
                // because that position depends on the text length and need not suit an ImeRun's
                // alignment.
                if (!e.runs.empty()) memcpy(e.runs.data(), b + sizeof e.snap + e.snap.textBytes, e.snap.runsBytes);
            }
            if ((r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B) && b) {
                memcpy(&e.page, b, sizeof e.page);
                const auto* s = reinterpret_cast<const char16_t*>(b + sizeof e.page);
                for (uint32_t i = 0; i < e.page.count; ++i) {
                    e.strings.emplace_back(s);
                    // The strings lie back to back, each closed by a zero, so the step is the
                    // length plus one: after "kj" the pointer moves three units.
                    s += e.strings.back().size() + 1;
                }
            }
            if (r.kind == OS_INPUT_IME_D && b) {
                memcpy(&e.readingHeader, b, sizeof e.readingHeader);
                // Two 16-bit units are stored per reading character and the first of the pair is
                // the character, so index 2 * i skips the second.
                for (uint32_t i = 0; i < e.readingHeader.count; ++i)
                    e.reading.push_back(reinterpret_cast<const char16_t*>(b + sizeof e.readingHeader)[2 * i]);
            }
            // For the other kinds c is not treated as a block address, so it must be neither read
            // nor freed. A new kind that carries a block has to be added here as well as above.
            const bool carries = r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B || r.kind == OS_INPUT_IME_D ||
                                 r.kind == OS_INPUT_IME_G;
            // Freed after the copies are made. The record kept in e.r still holds the old address,
            // so tests must use the copied fields and leave r.c alone.
            if (carries && r.c) MemFree(reinterpret_cast<void*>(r.c));
            out.push_back(std::move(e));
        }
        return out;
    }
    // Keeps order and repeats, so one comparison with an expected vector checks which records
    // came, how many, and in what sequence.
    static std::vector<uint32_t> Kinds(const std::vector<Event>& events) {
        std::vector<uint32_t> k;
        for (auto& e : events) k.push_back(e.kind);
        return k;
    }
    // The second document is the one in focus while input is enabled; documents[0] is the empty
    // one that takes the focus when it is disabled.
    Documents& Real() { return fw->documents[1]; }
    void Edit(std::function<void(CoTextStoreACP*)> work, std::vector<Range*> changed = {}) {
        ASSERT_TRUE(tsftest::Edit(fw, std::move(work), std::move(changed)));
    }
    // The namespace is spelled out because this member hides the free function of the same name. A
    // failed ASSERT returns from this helper alone, so the calling test still runs on.
    void Compose(const std::u16string& text, std::vector<Range*> changed = {}) {
        ASSERT_TRUE(tsftest::Compose(fw, view, text, std::move(changed)));
    }
    void Commit() { ASSERT_TRUE(tsftest::Commit(fw, view)); }
    // Looks the sink up again at each call, so the tests talk to whatever the client has
    // registered at that moment.
    ITfUIElementSink* UiSink() { return fw->Sink<ITfUIElementSink>(IID_ITfUIElementSink); }
    Framework* fw = nullptr;
    // Carries the composition's range from Compose to Commit. It outlives a commit, so a test that
    // restarts with an empty document has to zero the range itself.
    View       view;
};

// Follows one input from first characters to commit. The steps depend on one another: the list
// pages what was composed, the pick uses the page in view, and the final text replaces the
// composition.
TEST_F(TextServices, TypingPagingPickingAndCommittingReachTheEditBox) {
    Start();
    // Fatal, because without the text services the rest would be exercising the other client.
    ASSERT_EQ(1u, ImeGetState()->textServices);
    EXPECT_EQ(&Real(), fw->threadMgr.focus);
    EXPECT_EQ(TF_TMAE_UIELEMENTENABLEDONLY, fw->ex.flags);
    Events();
    // The length counts the closing zero, so "ab" is passed as 3; elsewhere an empty text is
    // passed as 1.
    OsImeSetDocumentText(u"ab", 3);
    OsImeCall1(2, 2, 2);
    Events();
    // Arguments are start, length and atom. Atom 100 marks the character at 2 as input and atom
    // 101 marks the one at 3 as the converted target, positions being counted in the whole
    // document.
    Range input(2, 1, 100), target(3, 1, 101);
    Compose(u"\u304b\u306a", {&input, &target});
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_G}, Kinds(events));
    // A snapshot holds the whole document with the composition in place, so the composed part is
    // the half-open span 2 to 4 of a four-character text.
    EXPECT_EQ(u"ab\u304b\u306a", events[0].text);
    EXPECT_EQ(1u, events[0].snap.composing);
    EXPECT_EQ(2u, events[0].snap.start);
    EXPECT_EQ(4u, events[0].snap.end);
    // The two neighbours carry different attributes, so they cannot share a run.
    ASSERT_EQ(2u, events[0].runs.size());
    EXPECT_EQ(IME_ATTR_INPUT, events[0].runs[0].attribute);
    EXPECT_EQ(IME_ATTR_TARGET_CONVERTED, events[0].runs[1].attribute);

    CandidateList list;
    for (int i = 0; i < 12; ++i) list.strings.push_back(u"k" + std::u16string(1, char16_t(u'a' + i)));
    // Page starts, not sizes: strings 0 to 8 form the first page and 9 to 11 the second.
    list.pages = {0, 9};
    fw->elements.items[3] = &list;
    // Starts at 1 so that the 0 below proves the client wrote its answer.
    int32_t show = 1;
    UiSink()->BeginUIElement(3, &show);
    EXPECT_EQ(0, show);  // the game draws it
    UiSink()->UpdateUIElement(3);
    events = Events();
    // Opening and the first update together yield one record, the kind that opens a list. Paging
    // an open list gives the other kind, as the next step shows.
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_B}, Kinds(events));
    EXPECT_EQ(12u, events[0].page.total);
    EXPECT_EQ(9u, events[0].strings.size());
    EXPECT_EQ(1u, events[0].page.vertical);  // Japanese

    OsSendPageDown();
    events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_A}, Kinds(events));
    EXPECT_EQ(9u, events[0].page.first);
    EXPECT_EQ(9u, events[0].page.pageSize);  // three strings, but a page of at least 9
    EXPECT_EQ((std::vector<std::u16string>{u"kj", u"kk", u"kl"}), events[0].strings);

    // The index counts from the start of the whole list, not the page: 10 is "kk", the second
    // string of the page that begins at 9.
    OsImeDeviceCommand(3, 0, 10);
    EXPECT_EQ(std::vector<uint32_t>{10}, list.behaviour.picked);
    // The text service takes the pick: the list ends and the pick replaces
    // the composition, which then ends.
    UiSink()->EndUIElement(3);
    Compose(u"kk");
    Commit();
    events = Events();
    ASSERT_EQ((std::vector<uint32_t>{OS_INPUT_IME_C, OS_INPUT_IME_G, OS_INPUT_IME_G}), Kinds(events));
    EXPECT_EQ(u"abkk", events[2].text);
    EXPECT_EQ(0u, events[2].snap.composing);
    EXPECT_TRUE(events[2].runs.empty());
}

TEST_F(TextServices, AttributesAreWrittenOnlyInsideTheComposition) {
    Start();
    // The composition "xy" is two characters long, so a range of length 3 is refused as a whole
    // and not cut down to fit. Atom 102 maps to converted, 109 lies above the fixed-converted
    // value and becomes other, and -1 names no atom.
    struct Case {
        const char* name;
        int32_t     start, length, atom;
        uint8_t     written;  // at position 0 (0xFF: untouched)
    } cases[] = {
        {"a converted clause", 0, 2, 102, IME_ATTR_CONVERTED},
        {"an attribute above fixed converted is other", 0, 2, 109, IME_ATTR_OTHER},
        {"a range past the composition end", 0, 3, 102, 0xFF},
        {"an empty range", 0, 0, 102, 0xFF},
        {"a value that is no atom", 0, 2, -1, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OsImeSetDocumentText(u"", 1);
        OsImeCall1(0, 0, 0);
        // The previous case left the view's range behind its committed text. The document starts
        // again at 0, so the range must too.
        view.range.start = view.range.length = 0;
        CoTextStoreACP* store = CtfTextStore();
        ASSERT_NE(nullptr, store);
        // The fill value tells an untouched entry from one written with a small attribute value,
        // including 0.
        memset(store->charAttributes, 0xFF, sizeof store->charAttributes);
        Range r(c.start, c.length, c.atom);
        Compose(u"xy", {&r});
        EXPECT_EQ(c.written, store->charAttributes[0]);
        // Holds for the refused ranges as well: the attributes count as read even when none was
        // written.
        EXPECT_TRUE(store->attributesValid);
        // Ends the composition so that the next case starts a fresh one.
        Commit();
        Events();
    }
}

// With 25 strings, starts at 0, 9 and 18 are kept because no page exceeds nine. A page of 12, a
// last page of 10 or a start beyond the list leads to steps of ten, giving 0, 10 and 20.
TEST_F(TextServices, PageIndexesAreRebuiltInPagesOfNineOrTen) {
    Start();
    struct Case {
        const char*           name;
        std::vector<uint32_t> pages, rebuilt;
    } cases[] = {
        {"pages of 9", {0, 9, 18}, {0, 9, 18}},
        {"one page holds 12", {0, 12, 21}, {0, 10, 20}},
        {"a last page of 10", {0, 15}, {0, 10, 20}},
        {"starts past the list", {0, 40}, {0, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CandidateList list;
        list.strings.assign(25, u"w");
        list.pages = c.pages;
        list.flags = TF_CLUIE_PAGEINDEX;
        fw->elements.items[4] = &list;
        int32_t show = 1;
        UiSink()->BeginUIElement(4, &show);
        UiSink()->UpdateUIElement(4);
        // The rebuilt starts are read from the element itself, which shows that the client hands
        // them back to the text service and does not merely keep them.
        EXPECT_EQ(c.rebuilt, list.pages);
        UiSink()->EndUIElement(4);
        Events();
        // The map holds a pointer to a local list, so the entry is removed, after the element has
        // ended, before the list goes out of scope.
        fw->elements.items.erase(4);
    }
}

TEST_F(TextServices, ListsCloseWhenTheLastEndsAndOwnUiShowsEverything) {
    Start();
    Events();
    CandidateList one, two;
    one.strings = two.strings = {u"a"};
    ReadingElement reading;
    reading.text = u"\u3105";
    fw->elements.items = {{1, &one}, {2, &two}, {5, &reading}};
    int32_t show = 1;
    // Two lists are open at once, and ending the first leaves one. The closing record must wait
    // for the count to reach zero, which is why just the opening record is seen before the second
    // end.
    UiSink()->BeginUIElement(1, &show);
    UiSink()->BeginUIElement(2, &show);
    UiSink()->UpdateUIElement(1);
    UiSink()->EndUIElement(1);
    EXPECT_EQ((std::vector<uint32_t>{OS_INPUT_IME_B}), Kinds(Events()));
    UiSink()->EndUIElement(2);
    EXPECT_EQ((std::vector<uint32_t>{OS_INPUT_IME_C}), Kinds(Events()));
    UiSink()->BeginUIElement(5, &show);
    EXPECT_EQ(0, show);
    UiSink()->UpdateUIElement(5);
    UiSink()->EndUIElement(5);
    auto events = Events();
    ASSERT_EQ((std::vector<uint32_t>{OS_INPUT_IME_D, OS_INPUT_IME_E}), Kinds(events));
    EXPECT_EQ(u"\u3105", events[0].reading);
    EXPECT_EQ(1u, events[0].readingHeader.horizontal);

    OsImeDeviceSetOwnUi(0);  // the text service shows its own
    for (uint32_t id : {1u, 5u}) {
        // Starts at 0 here, the reverse of the earlier calls, so that the 1 must have been written
        // by the client.
        show = 0;
        UiSink()->BeginUIElement(id, &show);
        EXPECT_EQ(1, show);
        UiSink()->UpdateUIElement(id);
        UiSink()->EndUIElement(id);
    }
    EXPECT_TRUE(Events().empty());
    // Elements the text service draws itself must not be counted as open, or a later close would
    // be out of step.
    EXPECT_EQ(0u, CtfOpenCandidateLists());
}

TEST_F(TextServices, CandidateListsRunDownForJapaneseAndChineseButOneSimplifiedList) {
    Start();
    Events();
    struct Case {
        const char* name;
        uint16_t    language;
        bool        across;
        uint32_t    vertical;
    } cases[] = {
        {"japanese", 0x0411, false, 1},       {"traditional chinese", 0x0404, false, 1},
        {"simplified chinese", 0x0804, false, 1}, {"simplified, the list across", 0x0804, true, 0},
        {"korean", 0x0412, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed in the fake profile without any activation call, so the direction has to come
        // from the language current when the page is built.
        fw->profiles.language = c.language;
        CandidateList list;
        list.strings = {u"a"};
        if (c.across) list.guid = IME_CANDIDATES_ACROSS;
        fw->elements.items[6] = &list;
        int32_t show = 1;
        UiSink()->BeginUIElement(6, &show);
        UiSink()->UpdateUIElement(6);
        UiSink()->EndUIElement(6);
        auto events = Events();
        ASSERT_FALSE(events.empty());
        // The first record is the page; the one that closes the list follows it and has no page to
        // check.
        EXPECT_EQ(c.vertical, events[0].page.vertical);
    }
}

TEST_F(TextServices, TheOpenStateFollowsTheCompartmentsAndProfiles) {
    Start();
    Events();
    auto& cm = fw->compartments;
    // Both compartments are set in each row, often to disagreeing values, so the result shows
    // which one was read. Japanese with 0 and 1 reads closed, Korean with 0 and 1 reads open, and
    // Korean with 2 is closed because the value must equal 1.
    struct Case {
        const char* name;
        uint16_t    language;
        int32_t     openClose, korean;
        bool        koreanChanges;
        uint32_t    open, mode;
    } cases[] = {
        {"japanese open", 0x0411, 1, 0, false, 1, IME_MODE_JAPANESE},
        {"japanese closed", 0x0411, 0, 1, false, 0, IME_MODE_JAPANESE},
        {"korean holds exactly 1", 0x0412, 0, 1, true, 1, IME_MODE_KOREAN},
        {"korean holds 2", 0x0412, 1, 2, true, 0, IME_MODE_KOREAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw->profiles.language = c.language;
        cm.openClose.value = {IME_VT_I4, c.openClose};
        cm.korean.value = {IME_VT_I4, c.korean};
        (c.koreanChanges ? cm.korean : cm.openClose).Change(c.koreanChanges ? IME_COMPARTMENT_KOREAN_OPEN
                                                                            : GUID_COMPARTMENT_KEYBOARD_OPENCLOSE);
        auto events = Events();
        ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_STATE}, Kinds(events));
        EXPECT_EQ(1, events[0].r.x);  // from the text-services client
        EXPECT_EQ(c.open, events[0].r.a);
        EXPECT_EQ(c.mode, events[0].r.b);
    }
    // Korean ignores the other compartment; an empty compartment reads 0.
    cm.openClose.Change(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE);
    EXPECT_TRUE(Events().empty());
    fw->profiles.language = 0x0411;
    cm.openClose.empty = true;
    cm.openClose.value = {IME_VT_I4, 1};
    // The number stays 1 while the type says empty, so the expected 0 can come only from looking
    // at the type.
    cm.openClose.value.vt = IME_VT_EMPTY;
    cm.openClose.Change(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE);
    auto events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0u, events[0].r.a);
    // Nothing while the empty document has the focus.
    OsImeDeviceCommand(0, 0, 0);
    EXPECT_EQ(&fw->documents[0], fw->threadMgr.focus);
    cm.openClose.Change(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE);
    EXPECT_TRUE(Events().empty());
}

TEST_F(TextServices, EnablingPostsTheOpenStateAndRegainingTheFocusDoesNot) {
    Start();
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_STATE}, Kinds(events));  // from the enable
    OsInputImeMessage(7, WM_KILLFOCUS, 0, 0);
    OsInputImeMessage(7, WM_SETFOCUS, 0, 0);
    // Focus records alone: regaining the focus restores the real document without posting the open
    // state again.
    EXPECT_EQ((std::vector<uint32_t>{OS_INPUT_KILL_FOCUS, OS_INPUT_SET_FOCUS}), Kinds(Events()));
    EXPECT_EQ(&Real(), fw->threadMgr.focus);
    OsImeDeviceCommand(0, 0, 0);
    OsInputImeMessage(7, WM_SETFOCUS, 0, 0);
    Events();
    EXPECT_EQ(&fw->documents[0], fw->threadMgr.focus);  // disabled: the empty document
    OsImeDeviceCommand(1, 0, 0);
    EXPECT_EQ(std::vector<uint32_t>{OS_INPUT_IME_STATE}, Kinds(Events()));
}

TEST_F(TextServices, ProfileActivationsPostTheStateAndSetThePageOptions) {
    Start();
    Events();
    auto* sink = fw->Sink<ITfInputProcessorProfileActivationSink>(IID_ITfInputProcessorProfileActivationSink);
    ASSERT_NE(nullptr, sink);
    fw->compartments.openClose.value = {IME_VT_I4, 1};
    const ImeGuid other = {1, 2, 3, {}};
    // The rows run against one client, so their order matters. Options are 1 after the first row
    // and 0 after the second; the last two rows are ignored and must leave that 0 and post
    // nothing.
    struct Case {
        const char* name;
        uint32_t    type, flags;
        uint16_t    language;
        ImeGuid     category, profile;
        size_t      posted;
        uint32_t    mode, options;
    } cases[] = {
        {"a text service", 1, 1, 0x0804, GUID_TFCAT_TIP_KEYBOARD, other, 1, IME_MODE_CHINESE_SIMPLIFIED, 1},
        {"the profile with no options", 1, 1, 0x0404, GUID_TFCAT_TIP_KEYBOARD, IME_PROFILE_NO_PAGE_OPTIONS, 1,
         IME_MODE_CHINESE_TRADITIONAL, 0},
        {"a plain keyboard layout", 2, 1, 0x0411, GUID_TFCAT_TIP_KEYBOARD, other, 1, IME_MODE_NONE, 0},
        {"a deactivation", 1, 0, 0x0411, GUID_TFCAT_TIP_KEYBOARD, other, 0, 0, 0},
        {"another category", 1, 1, 0x0411, other, other, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->OnActivated(c.type, c.language, other, c.category, c.profile, 0, c.flags);
        auto events = Events();
        ASSERT_EQ(c.posted, events.size());
        if (c.posted) {
            EXPECT_EQ(c.mode, events[0].r.b);
        }
        EXPECT_EQ(c.options, CtfPageOptions());
    }
    // The compartments are watched afresh: one sink each, not two.
    EXPECT_EQ(1u, fw->compartments.openClose.source.sinks.size());
    EXPECT_EQ(1u, fw->compartments.korean.source.sinks.size());
}

TEST_F(TextServices, KeysTheKeystrokeManagerTakesAreEaten) {
    Start();
    Events();
    // The manager is set to claim this key both when it is asked and when it is given the key; the
    // later part clears the second answer.
    fw->keys.tested = fw->keys.taken = 0x41;
    struct Case {
        uint32_t message, key, eaten;
    } cases[] = {{WM_KEYDOWN, 0x41, 1}, {WM_KEYUP, 0x41, 1}, {WM_KEYDOWN, 0x42, 0}, {WM_CHAR, 0x41, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        OsInputPostMessage(7, c.message, c.key, 1);
        OsInputMsg m;
        ASSERT_EQ(1u, OsInputGetImeModule()->peekMessage(&m));
        // Neither 0 nor 1, so both answers have to be written by getMessage.
        uint32_t eaten = 9;
        ASSERT_EQ(1u, OsInputGetImeModule()->getMessage(&m, &eaten));
        EXPECT_EQ(c.eaten, eaten);
    }
    EXPECT_GT(fw->pump.peeks, 0);
    // Claiming a key in the test is not enough: it is eaten when the manager also takes it, so
    // here it goes on to the game.
    fw->keys.taken = 0;  // tested but not taken
    OsInputPostMessage(7, WM_KEYDOWN, 0x41, 1);
    OsInputMsg m;
    uint32_t   eaten = 9;
    ASSERT_EQ(1u, OsInputGetImeModule()->getMessage(&m, &eaten));
    EXPECT_EQ(0u, eaten);
}

TEST_F(TextServices, EndingACompositionTerminatesItAndAnOwnUiChangeEndsIt) {
    Start();
    auto& terminated = Real().context.services.terminated;
    terminated.clear();  // the first configuration ended the (empty) composition
    Compose(u"z");
    OsImeDeviceCommand(5, 0, 0);
    EXPECT_EQ(1u, terminated.size());
    EXPECT_FALSE(CtfTextStore()->composing);
    // Terminates once more although no composition is left, so the count rises to 2. The change of
    // drawing mode then makes it 3, and repeating the same mode adds nothing.
    OsImeDeviceCommand(6, 0, 0);
    EXPECT_EQ(2u, terminated.size());
    OsImeDeviceSetOwnUi(0);
    OsImeDeviceSetOwnUi(0);  // no change: no end
    EXPECT_EQ(3u, terminated.size());
    // Without a list shown, picking and aborting reach no list.
    CandidateList list;
    // Registered with the framework but never begun through the sink, so the client has no current
    // list to send a pick or abort to.
    fw->elements.items[3] = &list;
    OsImeDeviceCommand(3, 0, 1);
    OsImeDeviceCommand(2, 0, 0);
    EXPECT_TRUE(list.behaviour.picked.empty());
    EXPECT_EQ(0, list.behaviour.aborted);
}

TEST_F(TextServices, ShutdownReleasesEveryObjectAndSink) {
    Start();
    // TearDown destroys the window a second time, so shutdown has to tolerate being repeated.
    OsImeDeviceWindowDestroyed();
    EXPECT_EQ(0, fw->initialised);
    EXPECT_EQ(1, fw->threadMgr.deactivated);
    EXPECT_EQ(std::vector<uint32_t>{TF_POPF_ALL}, Real().pops);
    EXPECT_TRUE(fw->source.sinks.empty());
    EXPECT_TRUE(fw->compartments.openClose.source.sinks.empty());
    EXPECT_TRUE(Real().context.source.sinks.empty());
    // Every reference the client took is given back.
    auto refs = [](ImeUnknown* o) {
        const uint32_t n = o->AddRef();
        o->Release();
        return n - 1;
    };
    for (ImeUnknown* o : std::initializer_list<ImeUnknown*>{
             &fw->threadMgr, &fw->categories, &fw->attributes, &fw->profiles, &fw->keys, &fw->pump, &fw->ex,
             &fw->documents[0], &fw->documents[1], &Real().context, &fw->compartments.openClose,
             &fw->compartments.korean, &Real().sink})
        EXPECT_EQ(1u, refs(o));
}

TEST_F(TextServices, AFailedStartUpLeavesTheImm32ClientServing) {
    // The numbers are HRESULTs in signed decimal: -2147221164 is 0x80040154, class not registered;
    // -2147467262 is 0x80004002, no such interface; -2147467259 is 0x80004005, unspecified
    // failure. The last two rows fail yet still report the text services as available.
    struct Case {
        const char* fail;
        const char* trace;
        uint32_t    available;
    } cases[] = {
        {"thread", "Creating CLSID_TF_ThreadMgr failed (-2147221164)", 0},
        {"category", "Creating CLSID_TF_CategoryMgr failed (-2147221164)", 0},
        {"pump", "Creating MsgPump failed (-2147467262)", 0},
        {"attributes", "Create Display AttrMgr failed (-2147221164)", 0},
        {"empty", "Create Empty DocumentMgr failed (-2147467259)", 0},
        {"profiles", "Create CLSID_TF_InputProcessorProfiles failed (-2147221164)", 0},
        {"keys", "Creating KeyMgr failed (-2147467262)", 1},
        {"documents", "Create DocumentMgr failed (-2147467259)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        delete fw;
        // Both pointers change together, and at a moment when no window exists. The failure is
        // then chosen before Start, since start-up is where the objects are created.
        fw = g_fw = new Framework();
        fw->fail[c.fail] = true;
        Start();
        EXPECT_EQ(c.available, ImeGetState()->tsfAvailable);
        EXPECT_EQ(c.available, ImeGetState()->textServices);
        EXPECT_STREQ(c.trace, ImeDebugTraceLast());
        // Must come before the next round deletes the framework. Nothing may stay initialised or
        // registered even when start-up stopped halfway.
        OsImeDeviceWindowDestroyed();
        EXPECT_EQ(0, fw->initialised);
        EXPECT_TRUE(fw->source.sinks.empty());
        Events();
    }
}

}  // namespace
