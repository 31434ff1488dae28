// The text store as the framework's side sees it: a test sink that runs its
// work inside the lock it is granted, a test context and document manager,
// and compositions whose ranges the test sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Engine/Ime/ImeTextStore.h"

namespace {

// A framework-side object with its own count; the tests keep one reference.
template <class I> class Counted : public I {
public:
    // Succeeds for the base interface and for whatever the derived class claims through Answers. A
    // success hands out a counted reference, as COM requires, and a refusal nulls the output
    // pointer.
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override {
        if (iid == IID_IUnknown || Answers(iid)) {
            *out = static_cast<I*>(this);
            ++refs;
            return IME_S_OK;
        }
        *out = nullptr;
        return IME_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }  // kept by the test, never freed here
    // Each fake lists here the interfaces it admits to besides the base one, so QueryInterface is
    // written only once.
    virtual bool Answers(const ImeGuid& iid) = 0;
    // Starts at one for the test's own reference. A test that finds it back at one has shown that
    // the store returned every reference it took.
    uint32_t refs = 1;
};

struct Sink final : Counted<ITextStoreACPSink> {
    bool Answers(const ImeGuid& iid) override { return iid == IID_ITextStoreACPSink; }
    ImeHresult OnTextChange(uint32_t, const TsTextChange*) override { return IME_S_OK; }
    ImeHresult OnSelectionChange() override { return IME_S_OK; }
    ImeHresult OnLayoutChange(uint32_t code, uint32_t view) override {
        // Packs both arguments into one number, so a change with view 0 is recorded as the code
        // times ten. The two stay separable while the view is below ten.
        layoutChanges.push_back(code * 10 + view);
        return IME_S_OK;
    }
    ImeHresult OnStatusChange(uint32_t) override { return IME_S_OK; }
    ImeHresult OnAttrsChange(int32_t, int32_t, uint32_t, const ImeGuid*) override { return IME_S_OK; }
    ImeHresult OnLockGranted(uint32_t flags) override {
        // Recorded before the work runs, so the work can look at grants and already find its own
        // lock there.
        grants.push_back(flags);
        if (work.empty()) return IME_S_OK;
        // Copied out and removed before it is called. The work may request further locks and so
        // re-enter this method, and a nested grant must find the next entry rather than this one
        // again.
        auto next = work.front();
        work.erase(work.begin());
        next(flags);
        return IME_S_OK;
    }
    ImeHresult OnStartEditTransaction() override { return IME_S_OK; }
    ImeHresult OnEndEditTransaction() override { return IME_S_OK; }
    std::vector<std::function<void(uint32_t)>> work;  // one per grant, in order
    std::vector<uint32_t> grants, layoutChanges;
};

// A range with a fixed extent, given as start and length. The store's composition fields hold
// start and end, so start 2 and length 3 become 2 to 5.
struct Range final : Counted<ITfRangeACP> {
    bool Answers(const ImeGuid& iid) override { return iid == IID_ITfRangeACP; }
    ImeHresult GetExtent(int32_t* s, int32_t* n) override {
        *s = start;
        *n = length;
        return IME_S_OK;
    }
    int32_t start = 0, length = 0;
};

struct View final : Counted<ITfCompositionView> {
    bool Answers(const ImeGuid&) override { return false; }
    ImeHresult GetOwnerClsid(ImeGuid*) override { return IME_E_NOTIMPL; }
    ImeHresult GetRange(ImeUnknown** out) override {
        // The range is a member of the view and is handed out with a reference added, which the
        // caller has to give back. Release never frees it, so its lifetime stays that of the view.
        range.AddRef();
        *out = &range;
        return IME_S_OK;
    }
    Range range;
};

struct Source final : Counted<ITfSource> {
    bool Answers(const ImeGuid& iid) override { return iid == IID_ITfSource; }
    ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* s, uint32_t* cookie) override {
        // Accepts the text edit sink only. Setting fail makes the same call fail, which lets a
        // test stop the store's set-up at this step.
        if (!(iid == IID_ITfTextEditSink) || fail) return IME_E_FAIL;
        s->AddRef();
        // The pointer is cast without asking through QueryInterface, so the caller must pass the
        // ITfTextEditSink base of its object.
        sink = static_cast<ITfTextEditSink*>(s);
        *cookie = 42;
        return IME_S_OK;
    }
    ImeHresult UnadviseSink(uint32_t cookie) override {
        // Only the cookie given out by AdviseSink disconnects the sink, so a store that forgot or
        // mixed up its cookie would leave sink set, and the test would see it.
        if (cookie != 42 || !sink) return CONNECT_E_NOCONNECTION;
        sink->Release();
        sink = nullptr;
        return IME_S_OK;
    }
    ITfTextEditSink* sink = nullptr;
    bool fail = false;
};

struct Context final : Counted<ITfContext> {
    bool Answers(const ImeGuid&) override { return false; }
    // The source is a separate object with its own count, so asking for it does not raise the
    // context's count. Everything else goes to the shared version.
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override {
        if (iid == IID_ITfSource) {
            source.AddRef();
            *out = static_cast<ITfSource*>(&source);
            return IME_S_OK;
        }
        return Counted<ITfContext>::QueryInterface(iid, out);
    }
    Source source;
};

struct Documents final : Counted<ITfDocumentMgr> {
    bool Answers(const ImeGuid&) override { return false; }
    ImeHresult CreateContext(uint32_t clientId, uint32_t flags, ImeUnknown* store, ITfContext** out,
                             uint32_t* cookie) override {
        // The arguments are kept before the failure switch is looked at, so they can be checked
        // after a failed call too. The store pointer is kept without a reference and must not be
        // used after the store is gone.
        created = {clientId, flags};
        textStore = store;
        if (failCreate) return IME_E_FAIL;
        context.AddRef();
        *out = &context;
        *cookie = 9;
        return IME_S_OK;
    }
    ImeHresult Push(ITfContext* c) override {
        // The push is recorded even when it is about to report failure.
        pushed.push_back(c);
        return failPush ? IME_E_FAIL : IME_S_OK;
    }
    ImeHresult Pop(uint32_t) override { return IME_S_OK; }
    Context context;
    std::pair<uint32_t, uint32_t> created{};
    ImeUnknown* textStore = nullptr;
    std::vector<ITfContext*> pushed;
    bool failCreate = false, failPush = false;
};

// Window 5's client area is 200 x 100 at (1000, 500) on the screen.
const ImePlatform kWindows = [] {
    // Value-initialised, so the platform entries not filled in below are null.
    ImePlatform p{};
    p.getClientRect = [](uint32_t window, int32_t r[4]) -> uint32_t {
        // Zero means failure. Every window other than 5 fails both here and in clientToScreen.
        if (window != 5) return 0;
        r[0] = 0, r[1] = 0, r[2] = 200, r[3] = 100;
        return 1;
    };
    p.clientToScreen = [](uint32_t window, int32_t* x, int32_t* y) -> uint32_t {
        if (window != 5) return 0;
        *x += 1000, *y += 500;
        return 1;
    };
    return p;
}();

// Widens byte by byte with no decoding, so it is right for ASCII text only.
std::u16string U(const char* s) { return std::u16string(s, s + std::strlen(s)); }

class TextStore : public ::testing::Test {
protected:
    // The platform and the installation come before the store is built. The final drain throws
    // away records left from earlier work, so that a test counts only its own.
    void SetUp() override {
        ImeSetPlatform(&kWindows);
        ImeInstall();
        // The callback reads mayPost through the user pointer whenever it is called, so a test can
        // change the flag after the store is built. Window 5 is the one kWindows knows, and 77
        // comes back later as the input scope value.
        store = new CoTextStoreACP(5, 77, {[](void* user) { return *static_cast<bool*>(user); }, nullptr, &mayPost});
        ASSERT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, 0), IME_S_OK);
        DrainRecords();
    }
    void TearDown() override {
        // The store goes first, while the sink and the platform still exist. Only after that can
        // the sink's count show whether a reference was kept.
        store->Release();
        EXPECT_EQ(sink.refs, 1u) << "the store let go of every reference it took";
        DrainRecords();
        ImeSetPlatform(nullptr);
        OsInputSetImeModule(nullptr);
        OsInputSetImeDevice(nullptr);
    }
    // Runs `work` inside a lock of `flags` granted to the sink.
    ImeHresult Locked(uint32_t flags, std::function<void()> work) {
        // The work is queued first because the grant arrives from inside RequestLock. Callers
        // capture locals by reference and read the results right after Locked returns, so they
        // depend on the work having run by then.
        sink.work.push_back([work](uint32_t) { work(); });
        // Starts as a failure, so a request that never writes its result is not taken for a
        // success.
        ImeHresult result = IME_E_FAIL;
        EXPECT_EQ(store->RequestLock(flags, &result), IME_S_OK);
        return result;
    }
    void SetText(const char* s) {
        const std::u16string t = U(s);
        store->SetDocumentText(t.data(), uint32_t(t.size()));
    }
    // Reads up to the first zero character, so it relies on the store keeping its text terminated.
    std::u16string Document() { return std::u16string(store->text.data()); }
    // The records posted to the input layer, as the front end turns them
    // into input events.
    std::vector<OsInputRecord> DrainRecords() {
        // Empties the queue as it reads. Calls that ignore the returned list use it just to clear
        // the records.
        std::vector<OsInputRecord> out;
        OsInputRecord r;
        while (OsInputGetRecord(&r)) out.push_back(r);
        return out;
    }
    // Holds the single reference from construction, which TearDown releases.
    CoTextStoreACP* store = nullptr;
    Sink sink;
    bool mayPost = true;
};

TEST_F(TextStore, GetTextReadsOnlyInsideTheDocument) {
    SetText("abc");
    // An end of -1 means the end of the text: with "abc", start 1 gives "bc" and next 3. With room
    // for one character, 0 to -1 gives "a" and next 1, where the following read would begin. A
    // refused call reads nothing and returns its start as next, as with start 4.
    struct Case {
        int32_t start, end;
        uint32_t bufferSize;
        ImeHresult result;
        const char* text;
        int32_t next;
    } cases[] = {
        {1, -1, 16, IME_S_OK, "bc", 3},
        {3, -1, 16, IME_S_OK, "", 3},
        {4, -1, 16, TS_E_INVALIDPOS, "", 4},
        {-1, 2, 16, TS_E_INVALIDPOS, "", -1},
        {0, 2, 16, IME_S_OK, "ab", 2},
        {0, -1, 1, IME_S_OK, "a", 1},  // held to the buffer
        // An end past the text or before the start (other than -1) names
        // no range inside the document.
        {1, 9, 16, TS_E_INVALIDPOS, "", 1},
        {2, 1, 16, TS_E_INVALIDPOS, "", 2},
    };
    for (const Case& c : cases) {
        Locked(TS_LF_READ, [&] {
            char16_t buffer[16] = {};
            TsRunInfo run{};
            // The outputs begin at 99, a value no case expects, so one that the store failed to
            // write shows up. Refused calls must set the count to zero as well.
            uint32_t count = 99, runs = 99;
            int32_t next = 99;
            EXPECT_EQ(store->GetText(c.start, c.end, buffer, c.bufferSize, &count, &run, 1, &runs, &next), c.result)
                << c.start << "," << c.end;
            EXPECT_EQ(std::u16string(buffer, count), U(c.text)) << c.start << "," << c.end;
            EXPECT_EQ(next, c.next) << c.start << "," << c.end;
            // The run is compared only when text came back, since an empty read describes no run
            // worth checking.
            if (count) {
                EXPECT_EQ(runs, 1u);
                EXPECT_EQ(run.count, count);
                EXPECT_EQ(run.type, TS_RT_PLAIN);
            }
        });
    }
    // Without a lock nothing is read.
    uint32_t count = 0;
    // The lock is tested ahead of the arguments: the null buffers do not change the answer.
    EXPECT_EQ(store->GetText(0, -1, nullptr, 0, &count, nullptr, 0, nullptr, nullptr), TS_E_NOLOCK);
}

TEST_F(TextStore, TheLockProtocol) {
    SetText("abcd");
    // A read-write request during a read lock waits for it; a synchronous
    // one is refused; another read gets nothing.
    ImeHresult rw = 0, sync = 0, read = 0;
    // Runs inside the read lock. The second entry is left for the read-write lock that is granted
    // once this one ends.
    sink.work.push_back([&](uint32_t) {
        EXPECT_EQ(store->RequestLock(TS_LF_READWRITE, &rw), IME_S_OK);
        EXPECT_EQ(store->RequestLock(TS_LF_READWRITE | TS_LF_SYNC, &sync), IME_S_OK);
        EXPECT_EQ(store->RequestLock(TS_LF_READ, &read), IME_S_OK);
        EXPECT_EQ(sink.grants.size(), 1u) << "nothing granted inside the read lock";
    });
    bool wrote = false;
    sink.work.push_back([&](uint32_t flags) {
        EXPECT_EQ(flags, TS_LF_READWRITE);
        const char16_t x[1] = {u'x'};
        TsTextChange change{};
        wrote = store->InsertTextAtSelection(0, x, 1, nullptr, nullptr, &change) == IME_S_OK;
    });
    ImeHresult result = 0;
    // This one call produces both grants. The read work runs first, and the waiting read-write
    // request is served before the call returns, so all results can be checked straight after it.
    ASSERT_EQ(store->RequestLock(TS_LF_READ, &result), IME_S_OK);
    EXPECT_EQ(rw, TS_S_ASYNC);
    EXPECT_EQ(sync, TS_E_SYNCHRONOUS);
    EXPECT_EQ(read, IME_E_FAIL);
    EXPECT_EQ(sink.grants, (std::vector<uint32_t>{TS_LF_READ, TS_LF_READWRITE}));
    EXPECT_TRUE(wrote);
    // Setting the document left the insertion point at 0, so the x lands in front.
    EXPECT_EQ(Document(), U("xabcd"));
    // The text changed inside the second lock: one layout change, view 0.
    EXPECT_EQ(sink.layoutChanges, (std::vector<uint32_t>{TS_LC_CHANGE * 10}));
    // The program's own operations do nothing while the framework holds a lock.
    Locked(TS_LF_READWRITE, [&] { SetText("other"); });
    EXPECT_EQ(Document(), U("xabcd"));
    // No sink, no lock.
    store->UnadviseSink(&sink);
    EXPECT_EQ(store->RequestLock(TS_LF_READ, &result), IME_E_UNEXPECTED);
    // The sink is connected again so that the next refusal is due to the missing result pointer
    // and not to a missing sink.
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, 0), IME_S_OK);
    EXPECT_EQ(store->RequestLock(TS_LF_READ, nullptr), IME_E_INVALIDARG);
}

TEST_F(TextStore, OneSinkAtATime) {
    Sink other;
    // Advising the same sink again must not add a reference. The single UnadviseSink further down
    // brings the count back to one, which it could not do otherwise.
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, 7), IME_S_OK);  // the same: only the mask
    EXPECT_EQ(store->sinkMask, 7u);
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &other, 0), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(store->UnadviseSink(&other), CONNECT_E_NOCONNECTION);
    // Neither the refused advise nor the refused unadvise may touch the count of the other sink.
    EXPECT_EQ(other.refs, 1u);
    EXPECT_EQ(store->UnadviseSink(&sink), IME_S_OK);
    EXPECT_EQ(sink.refs, 1u);
    // Tried while no sink is connected, so the refusal comes from the interface asked for and not
    // from the limit of one.
    EXPECT_EQ(store->AdviseSink(IID_ITfTextEditSink, &other, 0), IME_E_INVALIDARG);
    // Left connected on purpose for TearDown, which then checks that destroying the store lets go
    // of a sink it still holds.
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, 0), IME_S_OK);
}

TEST_F(TextStore, InsertingReplacesTheSelection) {
    SetText("abcd");
    Locked(TS_LF_READWRITE, [&] {
        const TsSelectionAcp sel{1, 3, TS_AE_END, 0};
        ASSERT_EQ(store->SetSelection(1, &sel), IME_S_OK);
        const char16_t xy[2] = {u'x', u'y'};
        int32_t s = -9, e = -9;
        TsTextChange change{};
        // The selection 1 to 3 covers "bc", and two characters replace it, giving "axyd". The
        // change starts at 1, its old end is 3 and its new end is 1 + 2 = 3. The selection then
        // covers the inserted text.
        ASSERT_EQ(store->InsertTextAtSelection(0, xy, 2, &s, &e, &change), IME_S_OK);
        EXPECT_EQ(Document(), U("axyd"));
        EXPECT_EQ(store->selectionStart, 1u);
        EXPECT_EQ(store->selectionEnd, 3u);
        EXPECT_EQ(change.start, 1);
        EXPECT_EQ(change.oldEnd, 3);
        EXPECT_EQ(change.newEnd, 3);
        EXPECT_EQ(s, 1);
        EXPECT_EQ(e, 3);
        // Query only: the selection as it is.
        ASSERT_EQ(store->InsertTextAtSelection(TS_IAS_QUERYONLY, nullptr, 0, &s, &e, nullptr), IME_S_OK);
        EXPECT_EQ(Document(), U("axyd"));
        // Asking only for the range and asking for no range contradict each other, so the pair is
        // refused.
        EXPECT_EQ(store->InsertTextAtSelection(TS_IAS_QUERYONLY | TS_IAS_NOQUERY, xy, 2, &s, &e, nullptr),
                  IME_E_INVALIDARG);
        // A null text is refused when its length is not zero. The query above passes null with
        // length 0.
        EXPECT_EQ(store->InsertTextAtSelection(TS_IAS_NOQUERY, nullptr, 2, nullptr, nullptr, nullptr),
                  IME_E_INVALIDARG);
        // SetText holds its range to the document.
        ASSERT_EQ(store->SetText(0, 3, 99, xy, 1, &change), IME_S_OK);
        EXPECT_EQ(Document(), U("axyx"));
        EXPECT_EQ(change.start, 3);
        // The end of 99 was cut to the text length 4 before the change was reported, so just the
        // "d" was replaced.
        EXPECT_EQ(change.oldEnd, 4);
        // Only an end that is too large is cut. A start of 3 with an end of 1 is an error.
        EXPECT_EQ(store->SetText(0, 3, 1, xy, 1, &change), TS_E_INVALIDPOS);
        int32_t end = 0;
        ASSERT_EQ(store->GetEndACP(&end), IME_S_OK);
        EXPECT_EQ(end, 4);
    });
    EXPECT_EQ(store->InsertTextAtSelection(0, u"z", 1, nullptr, nullptr, nullptr), TS_E_NOLOCK);
}

TEST_F(TextStore, SelectionsAreReportedUnlessComposing) {
    SetText("abcdef");
    Locked(TS_LF_READWRITE, [&] {
        const TsSelectionAcp sel{4, 2, TS_AE_START, 0};  // reversed: held to one point
        ASSERT_EQ(store->SetSelection(1, &sel), IME_S_OK);
        TsSelectionAcp got{};
        uint32_t fetched = 0;
        ASSERT_EQ(store->GetSelection(TS_DEFAULT_SELECTION, 1, &got, &fetched), IME_S_OK);
        EXPECT_EQ(fetched, 1u);
        EXPECT_EQ(got.start, 2);
        EXPECT_EQ(got.end, 2);
        const TsSelectionAcp back{1, 5, TS_AE_START, 0};
        ASSERT_EQ(store->SetSelection(1, &back), IME_S_OK);
        ASSERT_EQ(store->GetSelection(0, 1, &got, &fetched), IME_S_OK);
        EXPECT_EQ(got.activeEnd, TS_AE_START);
        // There is one selection, reached as index 0 or as the default. Other indexes are refused.
        EXPECT_EQ(store->GetSelection(2, 1, &got, &fetched), IME_E_INVALIDARG);
    });
    std::vector<OsInputRecord> posted = DrainRecords();
    // One record for each of the two SetSelection calls, including the reversed one that was held
    // to a point.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].kind, OS_INPUT_IME_F);
    // The selection 1 to 5 is active at its start, so x is 1, while a and b carry the start and
    // the end.
    EXPECT_EQ(posted[1].x, 1);  // the active end
    EXPECT_EQ(posted[1].a, 1u);
    EXPECT_EQ(posted[1].b, 5u);
    // While composing, or while the document has no focus, nothing is posted.
    View view;
    int32_t ok = 0;
    store->OnStartComposition(&view, &ok);
    Locked(TS_LF_READWRITE, [&] {
        const TsSelectionAcp sel{0, 1, TS_AE_END, 0};
        store->SetSelection(1, &sel);
    });
    // The composition ends before mayPost is cleared, so each of the two conditions is tried
    // without the other.
    store->OnEndComposition(&view);
    mayPost = false;
    Locked(TS_LF_READWRITE, [&] {
        const TsSelectionAcp sel{0, 2, TS_AE_END, 0};
        store->SetSelection(1, &sel);
    });
    // Checked once for both selections: a record from either would be left in the queue here.
    EXPECT_TRUE(DrainRecords().empty());
}

TEST_F(TextStore, CompositionAndItsSnapshot) {
    SetText("abcdef");
    View view;
    int32_t ok = 0;
    ASSERT_EQ(store->OnStartComposition(&view, &ok), IME_S_OK);
    EXPECT_EQ(ok, 1);
    Range range;
    range.start = 2, range.length = 3;
    // The range 2 with length 3 picks "cde" out of "abcdef", and the end is stored as 5, one past
    // the last character.
    store->OnUpdateComposition(&view, &range);
    EXPECT_EQ(std::u16string(store->compositionText), U("cde"));
    EXPECT_EQ(store->compositionStart, 2u);
    EXPECT_EQ(store->compositionEnd, 5u);
    // Attributes per position, as the text-services client writes them.
    store->charAttributes[2] = IME_ATTR_INPUT;
    store->charAttributes[3] = IME_ATTR_TARGET_CONVERTED;
    store->charAttributes[4] = IME_ATTR_TARGET_CONVERTED;
    store->attributesValid = true;
    // The block holds the header, then textBytes of text, then the runs. The caller owns it and
    // returns it with MemFree.
    void* block = store->Snapshot();
    ImeSnapshotHeader h;
    std::memcpy(&h, block, sizeof h);
    EXPECT_EQ(h.composing, 1u);
    EXPECT_EQ(h.runCount, 2u);
    // Six characters and the terminating zero.
    EXPECT_EQ(h.textBytes, 7 * sizeof(char16_t));
    ImeRun runs[2];
    // The runs follow the text directly, so their offset depends on the text length and need not
    // be aligned for ImeRun. Copying them out avoids reading through a misaligned pointer.
    std::memcpy(runs, static_cast<uint8_t*>(block) + sizeof h + h.textBytes, sizeof runs);
    EXPECT_EQ(runs[0].start, 2u);
    // Neighbours with equal attributes merge into one run, and ends are exclusive. Position 2
    // alone gives 2 to 3, and positions 3 and 4 share a value and give 3 to 5.
    EXPECT_EQ(runs[0].end, 3u);
    EXPECT_EQ(runs[1].start, 3u);
    EXPECT_EQ(runs[1].end, 5u);
    EXPECT_EQ(runs[1].attribute, IME_ATTR_TARGET_CONVERTED);
    MemFree(block);
    // The end: the composition is gone, its place the range's end.
    view.range.start = 2, view.range.length = 3;
    store->OnEndComposition(&view);
    EXPECT_FALSE(store->composing);
    EXPECT_EQ(store->compositionLength, 0u);
    // The view's range gives 2 + 3 = 5.
    EXPECT_EQ(store->compositionStart, 5u);
    block = store->Snapshot();
    std::memcpy(&h, block, sizeof h);
    // The attributes written above yield no run once the composition is over.
    EXPECT_EQ(h.runCount, 0u);
    MemFree(block);
}

TEST_F(TextStore, ACompositionPastTheAttributeArrayStaysInsideIt) {
    std::string long_(300, 'k');
    SetText(long_.c_str());
    View view;
    int32_t ok = 0;
    store->OnStartComposition(&view, &ok);
    Range range;
    // The composition covers 250 to 290: it lies inside the text of 300 characters but runs past
    // the end of the attribute array.
    range.start = 250, range.length = 40;
    store->OnUpdateComposition(&view, &range);
    // The text keeps its full length. Only the attribute runs below are cut at the array's end.
    EXPECT_EQ(store->compositionLength, 40u);
    store->attributesValid = true;
    void* block = store->Snapshot();
    ImeSnapshotHeader h;
    std::memcpy(&h, block, sizeof h);
    // Stops the test if there is no run, because the copy below reads one from the block. The test
    // sets no attributes, so all positions are alike and form a single run.
    ASSERT_EQ(h.runCount, 1u);
    ImeRun run;
    std::memcpy(&run, static_cast<uint8_t*>(block) + sizeof h + h.textBytes, sizeof run);
    EXPECT_EQ(run.start, 250u);
    EXPECT_EQ(run.end, IME_STORE_ATTRIBUTES);
    MemFree(block);
    // A range past the document is held to it.
    range.start = 290, range.length = 50;
    store->OnUpdateComposition(&view, &range);
    // 290 + 50 would be 340, and the text ends at 300.
    EXPECT_EQ(store->compositionEnd, 300u);
}

TEST_F(TextStore, SupportedAttributesAndLayout) {
    SetText("ab");
    // Asked for in the opposite order to the answer, which shows that the store's own table
    // decides the order.
    const ImeGuid ids[2] = {IME_ATTR_TEXT_VERTICALWRITING, IME_ATTR_INPUTSCOPE};
    ASSERT_EQ(store->RequestSupportedAttrs(0, 2, ids), IME_S_OK);
    // Room for one more than was asked, so a fetched count of 2 comes from the request and not
    // from the array size.
    TsAttrVal vals[3];
    uint32_t fetched = 0;
    ASSERT_EQ(store->RetrieveRequestedAttrs(3, vals, &fetched), IME_S_OK);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(vals[0].attribute, IME_ATTR_INPUTSCOPE);  // table order
    EXPECT_EQ(vals[0].value, (ImeVariant{IME_VT_I4, 77}));
    EXPECT_EQ(vals[1].value, (ImeVariant{IME_VT_BOOL, 0}));
    ASSERT_EQ(store->RetrieveRequestedAttrs(3, vals, &fetched), IME_S_OK);
    EXPECT_EQ(fetched, 0u) << "the marks are cleared";
    // The text has two characters, so position 3 is past its end.
    EXPECT_EQ(store->RequestAttrsAtPosition(3, 2, ids, 0), TS_E_INVALIDPOS);

    // Given in client coordinates. GetTextExt answers in screen coordinates: left is 1000 + 10 =
    // 1010 and bottom is 500 + 40 = 540.
    store->SetCompositionRect({10, 20, 60, 40});
    Locked(TS_LF_READ, [&] {
        ImeRect r{};
        int32_t clipped = -1;
        ASSERT_EQ(store->GetTextExt(0, 0, 1, &r, &clipped), IME_S_OK);
        EXPECT_EQ(r.left, 1010);
        EXPECT_EQ(r.bottom, 540);
        EXPECT_EQ(clipped, 0);
        // Takes effect even inside the lock, unlike a change of the document text. The right edge
        // 260 exceeds the client width of 200, so the result is marked as clipped.
        store->SetCompositionRect({150, 20, 260, 40});  // past the client area
        ASSERT_EQ(store->GetTextExt(0, 0, 1, &r, &clipped), IME_S_OK);
        EXPECT_EQ(clipped, 1);
        EXPECT_EQ(store->GetTextExt(1, 0, 1, &r, &clipped), IME_E_INVALIDARG);
    });
    ImeRect screen{};
    ASSERT_EQ(store->GetScreenExt(0, &screen), IME_S_OK);
    EXPECT_EQ(screen.left, 1000);
    // The client width 200 moved by the window's origin 1000. No lock is needed for this call.
    EXPECT_EQ(screen.right, 1200);
    EXPECT_EQ(store->GetEmbedded(0, ids[0], ids[0], nullptr), IME_E_NOTIMPL);
    EXPECT_STREQ(ImeDebugTraceLast(), "CoTextStoreACP::GetEmbedded Not implemented");
    // A store without a window has no layout.
    CoTextStoreACP* bare = new CoTextStoreACP(0, 0, {});
    EXPECT_EQ(bare->GetScreenExt(0, &screen), TS_E_NOLAYOUT);
    EXPECT_STREQ(ImeDebugTraceLast(), "CoTextStoreACP::GetTextExt Not supported");
    bare->Release();
}

TEST_F(TextStore, FormattedTextLeavesAsPlainText) {
    SetText("xaby");
    IImeDataObject* data = nullptr;
    // A failed ASSERT inside the lambda leaves only the lambda, so data is tested again before it
    // is used. The object is read after the lock has ended, so it must not depend on the lock.
    Locked(TS_LF_READ, [&] { ASSERT_EQ(store->GetFormattedText(1, 3, &data), IME_S_OK); });
    ASSERT_NE(data, nullptr);
    ImeFormatEtc format{IME_CF_UNICODETEXT, nullptr, IME_DVASPECT_CONTENT, -1, IME_TYMED_HGLOBAL};
    ImeStgMedium medium{};
    ASSERT_EQ(data->GetData(&format, &medium), IME_S_OK);
    // Two characters and a terminating zero, at two bytes each.
    ASSERT_EQ(medium.global->size, 6u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(medium.global->bytes)), U("ab"));
    EXPECT_EQ(data->QueryGetData(&format), IME_S_OK);
    ImeFormatEtc other = format;
    other.format = 1;
    // The same unsupported format gets a different error from each of the three calls, so the
    // codes are not interchangeable.
    EXPECT_EQ(data->QueryGetData(&other), DV_E_TYMED);
    EXPECT_EQ(data->GetData(&other, &medium), IME_E_INVALIDARG);
    EXPECT_EQ(data->GetDataHere(&other, &medium), DV_E_CLIPFORMAT);
    // Here the caller supplies the memory. Its 4 bytes cannot hold the 6 needed, and the call must
    // refuse instead of writing a shortened text.
    ImeStgMedium small{IME_TYMED_HGLOBAL, ImeGlobalAlloc(4), nullptr};
    EXPECT_EQ(data->GetDataHere(&format, &small), STG_E_MEDIUMFULL);
    ImeGlobalFree(small.global);
    // Memory returned by GetData belongs to the caller and is freed separately from the data
    // object.
    ImeGlobalFree(medium.global);
    // Zero shows that the caller held the last reference.
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(store->GetFormattedText(0, 1, &data), TS_E_NOLOCK);
    // The failed call cleared the pointer, which still held the address of the released object.
    EXPECT_EQ(data, nullptr);
}

TEST_F(TextStore, TheContextOnTheDocumentManager) {
    Documents docs;
    // The callback captures nothing, so it can count only in a static. The reset that follows
    // matters when the test runs more than once in a process.
    static int edits = 0;
    edits = 0;
    store->owner.endEdit = [](void*, CoTextStoreACP*, ITfContext*, ITfEditRecord*) { ++edits; };
    ASSERT_TRUE(store->AttachContext(&docs, 31));
    EXPECT_EQ(docs.created, (std::pair<uint32_t, uint32_t>{31, 0}));
    // The store is passed as the base reached through ITextStoreACP. The two-step cast picks that
    // base, since pointers to different bases of one object may differ.
    EXPECT_EQ(docs.textStore, static_cast<ImeUnknown*>(static_cast<ITextStoreACP*>(store)));
    ASSERT_EQ(docs.pushed.size(), 1u);
    EXPECT_EQ(store->editCookie, 9u);
    ASSERT_NE(docs.context.source.sink, nullptr);
    // Plays the framework reporting a finished edit. The sink must pass it on to the endEdit
    // callback of the owner.
    docs.context.source.sink->OnEndEdit(&docs.context, 0, nullptr);
    EXPECT_EQ(edits, 1);
    // Must hand back the cookie 42, or the source would keep its sink, and must drop the context
    // reference, or the count would stay above one.
    store->ReleaseContext();
    EXPECT_EQ(docs.context.source.sink, nullptr);
    EXPECT_EQ(docs.context.refs, 1u);
    EXPECT_EQ(store->clientId, 0u);
    // Each failing step stops the set-up with its trace.
    docs.failCreate = true;
    EXPECT_FALSE(store->AttachContext(&docs, 31));
    // The number is IME_E_FAIL, 0x80004005, printed as a signed 32-bit value.
    EXPECT_STREQ(ImeDebugTraceLast(), "CreateContext failed (-2147467259)");
    docs.failCreate = false;
    // Creation works again, so the set-up gets as far as advising the edit sink and fails there.
    docs.context.source.fail = true;
    EXPECT_FALSE(store->AttachContext(&docs, 31));
    EXPECT_STREQ(ImeDebugTraceLast(), "Create TextEditNotifySink Advise failed (-2147467259)");
    // Has to cope with a half-finished set-up: the context exists, but no sink was connected to
    // it.
    store->ReleaseContext();
    EXPECT_EQ(docs.context.refs, 1u);
}

// Random edit sequences against the model in Tools/Refs/Engine/Ime/ime-text-store-model.
TEST_F(TextStore, RandomSequencesAgreeWithTheModel) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Ime/text-store-model.txt");
    ASSERT_TRUE(in) << "model fixture missing";
    std::string line;
    uint32_t checked = 0;
    // A dash stands for empty text, because reading words with >> cannot produce an empty one.
    auto text = [](const std::string& s) { return s == "-" ? std::u16string() : U(s.c_str()); };
    // The store is not reset between lines, so each result depends on the lines before it and the
    // order of the fixture matters.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string op, want;
        ls >> op;
        // A line is an operation, its arguments, a > and the expected result. With "abc" as the
        // document, "gettext 1 -1 16 > 0 2 3 bc | abc" expects result 0, count 2, next 3, the text
        // read and then the document.
        std::getline(ls, want, '>');
        std::string args = want;
        std::getline(ls, want);
        while (!want.empty() && want[0] == ' ') want.erase(0, 1);
        std::istringstream as(args);
        std::ostringstream got;
        if (op == "doc") {  // the program's side, between the framework's locks
            std::string t;
            as >> t;
            // Done outside the lock, since the store ignores this call while a lock is held. Both
            // temporary strings last until the call has returned.
            store->SetDocumentText(text(t).data(), uint32_t(text(t).size()));
            got << "ok";
        }
        Locked(TS_LF_READWRITE, [&] {
            // Already handled above. The empty branch keeps it from being reported as unknown, and
            // the document is still appended below.
            if (op == "doc") {
            } else if (op == "gettext") {
                int32_t s, e, size;
                as >> s >> e >> size;
                // GetText is told the size from the fixture and not that of this array, so sizes
                // in the fixture must not exceed 64.
                char16_t buffer[64] = {};
                uint32_t count = 0;
                int32_t next = 0;
                const ImeHresult r = store->GetText(s, e, buffer, uint32_t(size), &count, nullptr, 0, nullptr, &next);
                const std::u16string t(buffer, count);
                // Results are compared as hexadecimal text. The switch back to decimal is needed
                // because the stream keeps its base for the numbers that follow.
                got << std::hex << uint32_t(r) << std::dec << " " << count << " " << next << " "
                    << (t.empty() ? "-" : std::string(t.begin(), t.end()));
            } else if (op == "setsel") {
                int32_t s, e, a, interim;
                as >> s >> e >> a >> interim;
                const TsSelectionAcp sel{s, e, uint32_t(a), interim};
                got << std::hex << uint32_t(store->SetSelection(1, &sel)) << std::dec;
            } else if (op == "getsel") {
                TsSelectionAcp sel{};
                uint32_t fetched = 0;
                const ImeHresult r = store->GetSelection(0, 1, &sel, &fetched);
                got << std::hex << uint32_t(r) << std::dec << " " << sel.start << " " << sel.end << " "
                    << sel.activeEnd << " " << sel.interim;
            } else if (op == "insert") {
                uint32_t flags;
                std::string t;
                as >> flags >> t;
                const std::u16string u = text(t);
                // Outputs that the store leaves alone print as -1, so the comparison also covers
                // what a failing call writes.
                int32_t s = -1, e = -1;
                TsTextChange c{-1, -1, -1};
                const ImeHresult r = store->InsertTextAtSelection(flags, u.data(), uint32_t(u.size()), &s, &e, &c);
                got << std::hex << uint32_t(r) << std::dec << " " << s << " " << e << " " << c.start << " "
                    << c.oldEnd << " " << c.newEnd;
            } else if (op == "settext") {
                int32_t s, e;
                std::string t;
                as >> s >> e >> t;
                const std::u16string u = text(t);
                TsTextChange c{-1, -1, -1};
                const ImeHresult r = store->SetText(0, s, e, u.data(), uint32_t(u.size()), &c);
                got << std::hex << uint32_t(r) << std::dec << " " << c.start << " " << c.oldEnd << " " << c.newEnd;
            } else if (op == "queryinsert") {
                int32_t s, e, os = -1, oe = -1;
                as >> s >> e;
                const ImeHresult r = store->QueryInsert(s, e, 0, &os, &oe);
                got << std::hex << uint32_t(r) << std::dec << " " << os << " " << oe;
            } else {
                ADD_FAILURE() << "unknown operation " << op;
            }
            const std::u16string d = Document();
            // The document is compared after every operation, so a wrong edit shows at the line
            // that caused it and not at some later read.
            got << " | " << (d.empty() ? "-" : std::string(d.begin(), d.end()));
        });
        EXPECT_EQ(got.str(), want) << line;
        ++checked;
    }
    // An empty or cut-off fixture would otherwise pass without checking anything.
    EXPECT_GT(checked, 500u);
    DrainRecords();
}

}  // namespace
