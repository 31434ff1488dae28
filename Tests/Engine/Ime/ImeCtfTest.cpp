// The text-services client against a small framework of the test's own: a
// thread manager with its keystroke manager, message pump, element manager,
// compartments and sinks' source; category and display-attribute managers;
// profiles; document managers whose contexts take the text store, and a
// text service that composes in the store under its locks and reports the
// display attributes at the end of each edit.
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

namespace {

// A framework object kept by the test: its count is checked, never freed here.
template <class I> class Obj : public I {
public:
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override {
        if (void* p = Find(iid)) {
            static_cast<ImeUnknown*>(p)->AddRef();
            *out = p;
            return IME_S_OK;
        }
        *out = nullptr;
        return IME_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    virtual void* Find(const ImeGuid& iid) { return iid == IID_IUnknown ? static_cast<I*>(this) : nullptr; }
    uint32_t refs = 1;
};

struct Source final : Obj<ITfSource> {
    void* Find(const ImeGuid& iid) override { return iid == IID_ITfSource ? this : Obj::Find(iid); }
    ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* sink, uint32_t* cookie) override {
        if (fail) return IME_E_FAIL;
        sink->AddRef();
        sinks[next] = {iid, sink};
        *cookie = next++;
        return IME_S_OK;
    }
    ImeHresult UnadviseSink(uint32_t cookie) override {
        auto it = sinks.find(cookie);
        if (it == sinks.end()) return CONNECT_E_NOCONNECTION;
        it->second.second->Release();
        sinks.erase(it);
        return IME_S_OK;
    }
    template <class S> S* Sink(const ImeGuid& iid) {
        for (auto& [c, s] : sinks)
            if (s.first == iid) return static_cast<S*>(s.second);
        return nullptr;
    }
    std::map<uint32_t, std::pair<ImeGuid, ImeUnknown*>> sinks;
    uint32_t next = 1;
    bool     fail = false;
};

struct Range final : Obj<ITfRangeACP> {
    Range(int32_t s, int32_t n, int32_t a) : start(s), length(n), atom(a) {}
    void* Find(const ImeGuid& iid) override { return iid == IID_ITfRangeACP ? this : Obj::Find(iid); }
    ImeHresult GetExtent(int32_t* s, int32_t* n) override {
        *s = start;
        *n = length;
        return IME_S_OK;
    }
    int32_t start, length, atom;
};

struct Ranges final : Obj<IEnumTfRanges> {
    ImeHresult Next(uint32_t, ImeUnknown** out, uint32_t* fetched) override {
        if (at >= items.size()) {
            *fetched = 0;
            return IME_S_FALSE;
        }
        items[at]->AddRef();
        *out = items[at++];
        *fetched = 1;
        return IME_S_OK;
    }
    std::vector<Range*> items;
    size_t at = 0;
};

// The attribute property: each changed range is its own one sub-range.
struct Property final : Obj<ITfProperty> {
    ImeHresult EnumRanges(uint32_t, IEnumTfRanges** out, ImeUnknown* target) override {
        subs.items = {static_cast<Range*>(static_cast<ITfRangeACP*>(target))};
        subs.at = 0;
        subs.AddRef();
        *out = &subs;
        return IME_S_OK;
    }
    ImeHresult GetValue(uint32_t, ImeUnknown* range, ImeVariant* out) override {
        const int32_t atom = static_cast<Range*>(static_cast<ITfRangeACP*>(range))->atom;
        *out = atom < 0 ? ImeVariant{IME_VT_BOOL, -1} : ImeVariant{IME_VT_I4, atom};
        return IME_S_OK;
    }
    Ranges subs;
};

struct EditRecord final : Obj<ITfEditRecord> {
    ImeHresult GetTextAndPropertyUpdates(uint32_t, const ImeGuid* const* props, uint32_t n,
                                         IEnumTfRanges** out) override {
        if (n != 1 || !(*props[0] == GUID_PROP_ATTRIBUTE)) return IME_E_INVALIDARG;
        changed.at = 0;
        changed.AddRef();
        *out = &changed;
        return IME_S_OK;
    }
    Ranges changed;
};

struct View final : Obj<ITfCompositionView> {
    ImeHresult GetOwnerClsid(ImeGuid*) override { return IME_E_NOTIMPL; }
    ImeHresult GetRange(ImeUnknown** out) override {
        range.AddRef();
        *out = &range;
        return IME_S_OK;
    }
    Range range{0, 0, 0};
};

struct Context final : Obj<ITfContext> {
    struct Services final : Obj<ITfContextOwnerCompositionServices> {
        void* Find(const ImeGuid& iid) override {
            return iid == IID_ITfContextOwnerCompositionServices ? this : Obj::Find(iid);
        }
        ImeHresult TerminateComposition(ITfCompositionView* v) override {
            terminated.push_back(v);
            return IME_S_OK;
        }
        std::vector<ITfCompositionView*> terminated;
    };
    void* Find(const ImeGuid& iid) override {
        if (iid == IID_ITfSource) return static_cast<ITfSource*>(&source);
        if (iid == IID_ITfContextOwnerCompositionServices) return &services;
        return Obj::Find(iid);
    }
    ImeHresult GetProperty(const ImeGuid& id, ITfProperty** out) override {
        if (!(id == GUID_PROP_ATTRIBUTE)) return IME_E_INVALIDARG;
        property.AddRef();
        *out = &property;
        return IME_S_OK;
    }
    Source   source;
    Services services;
    Property property;
};

// The framework's sink on the text store: the text service's work runs in
// the lock it is granted.
struct StoreSink final : Obj<ITextStoreACPSink> {
    void* Find(const ImeGuid& iid) override { return iid == IID_ITextStoreACPSink ? this : Obj::Find(iid); }
    ImeHresult OnTextChange(uint32_t, const TsTextChange*) override { return IME_S_OK; }
    ImeHresult OnSelectionChange() override { return IME_S_OK; }
    ImeHresult OnLayoutChange(uint32_t, uint32_t) override { return IME_S_OK; }
    ImeHresult OnStatusChange(uint32_t) override { return IME_S_OK; }
    ImeHresult OnAttrsChange(int32_t, int32_t, uint32_t, const ImeGuid*) override { return IME_S_OK; }
    ImeHresult OnLockGranted(uint32_t) override {
        if (work) work();
        return IME_S_OK;
    }
    ImeHresult OnStartEditTransaction() override { return IME_S_OK; }
    ImeHresult OnEndEditTransaction() override { return IME_S_OK; }
    std::function<void()> work;
};

struct Documents final : Obj<ITfDocumentMgr> {
    ImeHresult CreateContext(uint32_t, uint32_t, ImeUnknown* s, ITfContext** out, uint32_t* cookie) override {
        store = static_cast<CoTextStoreACP*>(static_cast<ITextStoreACP*>(s));
        store->AdviseSink(IID_ITextStoreACPSink, &sink, 0);
        context.AddRef();
        *out = &context;
        *cookie = 5;
        return IME_S_OK;
    }
    ImeHresult Push(ITfContext* c) override {
        pushed.push_back(c);
        return IME_S_OK;
    }
    ImeHresult Pop(uint32_t flags) override {
        pops.push_back(flags);
        return IME_S_OK;
    }
    CoTextStoreACP*          store = nullptr;
    Context                  context;
    StoreSink                sink;
    std::vector<ITfContext*> pushed;
    std::vector<uint32_t>    pops;
};

struct CandidateList final : Obj<ITfCandidateListUIElement> {
    struct Behaviour final : Obj<ITfCandidateListUIElementBehavior> {
        void* Find(const ImeGuid& iid) override {
            return iid == IID_ITfCandidateListUIElementBehavior ? this : Obj::Find(iid);
        }
        ImeHresult SetSelection(uint32_t i) override {
            picked.push_back(i);
            return IME_S_OK;
        }
        ImeHresult Finalize() override { return IME_S_OK; }
        ImeHresult Abort() override {
            ++aborted;
            return IME_S_OK;
        }
        std::vector<uint32_t> picked;
        int aborted = 0;
    };
    void* Find(const ImeGuid& iid) override {
        if (iid == IID_ITfCandidateListUIElement) return this;
        if (iid == IID_ITfCandidateListUIElementBehavior) return &behaviour;
        return Obj::Find(iid);
    }
    ImeHresult GetGUID(ImeGuid* out) override {
        *out = guid;
        return IME_S_OK;
    }
    ImeHresult GetUpdatedFlags(uint32_t* f) override {
        *f = flags;
        return IME_S_OK;
    }
    ImeHresult GetCount(uint32_t* n) override {
        *n = uint32_t(strings.size());
        return IME_S_OK;
    }
    ImeHresult GetSelection(uint32_t* i) override {
        *i = selection;
        return IME_S_OK;
    }
    ImeHresult GetString(uint32_t i, char16_t* buffer, uint32_t size, uint32_t* length) override {
        if (i >= strings.size()) return IME_E_INVALIDARG;
        *length = uint32_t(strings[i].size());
        memcpy(buffer, strings[i].data(), 2 * std::min<size_t>(size, strings[i].size()));
        return IME_S_OK;
    }
    ImeHresult GetPageIndex(uint32_t* index, uint32_t size, uint32_t* count) override {
        *count = uint32_t(pages.size());
        if (index) memcpy(index, pages.data(), 4 * std::min<size_t>(size, pages.size()));
        return IME_S_OK;
    }
    ImeHresult SetPageIndex(const uint32_t* index, uint32_t count) override {
        pages.assign(index, index + count);
        ++pageIndexSets;
        return IME_S_OK;
    }
    ImeHresult GetCurrentPage(uint32_t* p) override {
        *p = page;
        return IME_S_OK;
    }
    ImeGuid                     guid = {};
    uint32_t                    flags = 0, selection = 0, page = 0, pageIndexSets = 0;
    std::vector<std::u16string> strings;
    std::vector<uint32_t>       pages{0};
    Behaviour                   behaviour;
};

struct ReadingElement final : Obj<ITfReadingInformationUIElement> {
    void* Find(const ImeGuid& iid) override {
        return iid == IID_ITfReadingInformationUIElement ? this : Obj::Find(iid);
    }
    ImeHresult GetGUID(ImeGuid* out) override {
        *out = {};
        return IME_S_OK;
    }
    ImeHresult GetString(char16_t* buffer, uint32_t size, uint32_t* length) override {
        *length = uint32_t(text.size());
        memcpy(buffer, text.data(), 2 * std::min<size_t>(size, text.size()));
        return IME_S_OK;
    }
    ImeHresult GetErrorIndex(uint32_t* i) override {
        *i = error;
        return IME_S_OK;
    }
    ImeHresult IsVerticalOrderPreferred(int32_t* v) override {
        *v = vertical;
        return IME_S_OK;
    }
    std::u16string text;
    uint32_t       error = 0;
    int32_t        vertical = 0;
};

struct Compartment final : Obj<ITfCompartment> {
    void* Find(const ImeGuid& iid) override {
        if (iid == IID_ITfSource) return static_cast<ITfSource*>(&source);
        return Obj::Find(iid);
    }
    ImeHresult GetValue(ImeVariant* out) override {
        *out = value;
        return empty ? IME_S_FALSE : IME_S_OK;
    }
    void Change(const ImeGuid& id) {
        auto sinks = source.sinks;  // a sink may unwatch while told
        for (auto& [c, s] : sinks) static_cast<ITfCompartmentEventSink*>(s.second)->OnChange(id);
    }
    ImeVariant value{IME_VT_I4, 0};
    bool       empty = false;
    Source     source;
};

struct Framework;
Framework* g_fw;

struct Framework {
    struct ThreadMgr final : Obj<ITfThreadMgr> {
        void* Find(const ImeGuid& iid) override;
        ImeHresult Deactivate() override {
            ++deactivated;
            return IME_S_OK;
        }
        ImeHresult CreateDocumentMgr(ITfDocumentMgr** out) override;
        ImeHresult SetFocus(ITfDocumentMgr* d) override {
            focus = d;
            return IME_S_OK;
        }
        ITfDocumentMgr* focus = nullptr;
        int deactivated = 0;
    } threadMgr;
    struct Ex final : Obj<ITfThreadMgrEx> {
        ImeHresult ActivateEx(uint32_t* id, uint32_t f) override {
            *id = 33;
            flags = f;
            return IME_S_OK;
        }
        uint32_t flags = 0;
    } ex;
    struct Keys final : Obj<ITfKeystrokeMgr> {
        ImeHresult TestKeyDown(uint32_t w, uint32_t, int32_t* e) override { return Test(w, e); }
        ImeHresult TestKeyUp(uint32_t w, uint32_t, int32_t* e) override { return Test(w, e); }
        ImeHresult KeyDown(uint32_t w, uint32_t, int32_t* e) override { return Take(w, e); }
        ImeHresult KeyUp(uint32_t w, uint32_t, int32_t* e) override { return Take(w, e); }
        ImeHresult Test(uint32_t w, int32_t* e) {
            *e = w == tested;
            return IME_S_OK;
        }
        ImeHresult Take(uint32_t w, int32_t* e) {
            *e = w == taken;
            return IME_S_OK;
        }
        uint32_t tested = 0, taken = 0;
    } keys;
    struct Pump final : Obj<ITfMessagePump> {
        ImeHresult PeekMessage(OsInputMsg* m, uint32_t, int32_t* r) override {
            ++peeks;
            *r = int32_t(OsInputPeekThreadMessage(m));
            return IME_S_OK;
        }
        ImeHresult GetMessage(OsInputMsg* m, int32_t* r) override {
            *r = int32_t(OsInputGetThreadMessage(m));
            return IME_S_OK;
        }
        int peeks = 0;
    } pump;
    struct Elements final : Obj<ITfUIElementMgr> {
        ImeHresult GetUIElement(uint32_t id, ITfUIElement** out) override {
            auto it = items.find(id);
            if (it == items.end()) return IME_E_INVALIDARG;
            it->second->AddRef();
            *out = it->second;
            return IME_S_OK;
        }
        std::map<uint32_t, ITfUIElement*> items;
    } elements;
    struct Compartments final : Obj<ITfCompartmentMgr> {
        ImeHresult GetCompartment(const ImeGuid& id, ITfCompartment** out) override {
            Compartment* c = id == GUID_COMPARTMENT_KEYBOARD_OPENCLOSE ? &openClose
                             : id == IME_COMPARTMENT_KOREAN_OPEN      ? &korean
                                                                      : nullptr;
            if (!c) return IME_E_INVALIDARG;
            c->AddRef();
            *out = c;
            return IME_S_OK;
        }
        Compartment openClose, korean;
    } compartments;
    Source source;
    struct Categories final : Obj<ITfCategoryMgr> {
        ImeHresult GetGUID(uint32_t atom, ImeGuid* out) override {
            *out = {atom, 0, 0, {}};
            return IME_S_OK;
        }
    } categories;
    struct Info final : Obj<ITfDisplayAttributeInfo> {
        ImeHresult GetAttributeInfo(TfDisplayAttribute* out) override {
            out->attribute = attribute;
            return IME_S_OK;
        }
        uint32_t attribute = 0;
    } info;
    // The display attribute of atom n is n - 100.
    struct Attributes final : Obj<ITfDisplayAttributeMgr> {
        ImeHresult GetDisplayAttributeInfo(const ImeGuid& id, ITfDisplayAttributeInfo** out, ImeGuid*) override {
            g_fw->info.attribute = id.a - 100;
            g_fw->info.AddRef();
            *out = &g_fw->info;
            return IME_S_OK;
        }
    } attributes;
    struct Profiles final : Obj<ITfInputProcessorProfiles> {
        ImeHresult GetCurrentLanguage(uint16_t* l) override {
            *l = language;
            return IME_S_OK;
        }
        uint16_t language = 0x0411;
    } profiles;
    Documents documents[2];
    int       documentsMade = 0;
    std::map<std::string, bool> fail;  // class names whose creation fails
    int initialised = 0;

    ImeUnknown* Make(const ImeGuid& clsid) {
        if (clsid == CLSID_TF_ThreadMgr && !fail["thread"]) return &threadMgr;
        if (clsid == CLSID_TF_CategoryMgr && !fail["category"]) return &categories;
        if (clsid == CLSID_TF_DisplayAttributeMgr && !fail["attributes"]) return &attributes;
        if (clsid == CLSID_TF_InputProcessorProfiles && !fail["profiles"]) return &profiles;
        return nullptr;
    }
    template <class S> S* Sink(const ImeGuid& iid) { return source.Sink<S>(iid); }
};

void* Framework::ThreadMgr::Find(const ImeGuid& iid) {
    if (iid == IID_ITfThreadMgr) return this;
    if (iid == IID_ITfThreadMgrEx && !g_fw->fail["ex"]) return &g_fw->ex;
    if (iid == IID_ITfKeystrokeMgr && !g_fw->fail["keys"]) return &g_fw->keys;
    if (iid == IID_ITfMessagePump && !g_fw->fail["pump"]) return &g_fw->pump;
    if (iid == IID_ITfSource) return static_cast<ITfSource*>(&g_fw->source);
    if (iid == IID_ITfUIElementMgr) return &g_fw->elements;
    if (iid == IID_ITfCompartmentMgr) return &g_fw->compartments;
    return Obj::Find(iid);
}

ImeHresult Framework::ThreadMgr::CreateDocumentMgr(ITfDocumentMgr** out) {
    const int n = g_fw->documentsMade;
    if (n >= 2 || (n == 0 && g_fw->fail["empty"]) || (n == 1 && g_fw->fail["documents"])) {
        *out = nullptr;
        return IME_E_FAIL;
    }
    ++g_fw->documentsMade;
    g_fw->documents[n].AddRef();
    *out = &g_fw->documents[n];
    return IME_S_OK;
}

const ImePlatform kPlatform = [] {
    ImePlatform p{};
    p.isTextServicesSystem = [] { return 1u; };
    p.getKeyboardLayout = [] { return 0x04110411u; };
    p.coInitialize = [] {
        ++g_fw->initialised;
        return 0;
    };
    p.coUninitialize = [] { --g_fw->initialised; };
    p.coCreateInstance = [](const ImeGuid& clsid, const ImeGuid&, void** out) -> int32_t {
        ImeUnknown* o = g_fw->Make(clsid);
        if (!o) return int32_t(0x80040154u);
        o->AddRef();
        *out = o;
        return 0;
    };
    p.keyDown = [](uint32_t vk) {
        // The text service's list turns a page on Page Down.
        if (vk != VK_NEXT) return;
        auto* list = static_cast<CandidateList*>(g_fw->elements.items[3]);
        if (list && list->page + 1 < list->pages.size()) ++list->page;
        if (auto* s = g_fw->Sink<ITfUIElementSink>(IID_ITfUIElementSink)) s->UpdateUIElement(3);
    };
    return p;
}();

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

class TextServices : public ::testing::Test {
protected:
    void SetUp() override {
        fw = new Framework();
        g_fw = fw;
        OsInputReset();
        OsInputClearThreadQueue();
        ImeSetPlatform(&kPlatform);
        ImeInstall();
    }
    void TearDown() override {
        OsImeDeviceWindowDestroyed();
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
        OsImeDeviceWindowCreated(7);
        OsImeDeviceSetOwnUi(1);
        OsImeDeviceCommand(1, 0, 0);
    }
    static std::vector<Event> Events() {
        std::vector<Event> out;
        OsInputRecord r = {};
        for (; OsInputGetRecord(&r); r = {}) {
            Event e{r.kind, r, {}, {}, {}, {}, {}, {}, {}};
            const auto* b = reinterpret_cast<const uint8_t*>(r.c);
            if (r.kind == OS_INPUT_IME_G && b) {
                memcpy(&e.snap, b, sizeof e.snap);
                e.text.assign(reinterpret_cast<const char16_t*>(b + sizeof e.snap), e.snap.textBytes / 2 - 1);
                e.runs.resize(e.snap.runsBytes / sizeof(ImeRun));
                if (!e.runs.empty()) memcpy(e.runs.data(), b + sizeof e.snap + e.snap.textBytes, e.snap.runsBytes);
            }
            if ((r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B) && b) {
                memcpy(&e.page, b, sizeof e.page);
                const auto* s = reinterpret_cast<const char16_t*>(b + sizeof e.page);
                for (uint32_t i = 0; i < e.page.count; ++i) {
                    e.strings.emplace_back(s);
                    s += e.strings.back().size() + 1;
                }
            }
            if (r.kind == OS_INPUT_IME_D && b) {
                memcpy(&e.readingHeader, b, sizeof e.readingHeader);
                for (uint32_t i = 0; i < e.readingHeader.count; ++i)
                    e.reading.push_back(reinterpret_cast<const char16_t*>(b + sizeof e.readingHeader)[2 * i]);
            }
            const bool carries = r.kind == OS_INPUT_IME_A || r.kind == OS_INPUT_IME_B || r.kind == OS_INPUT_IME_D ||
                                 r.kind == OS_INPUT_IME_G;
            if (carries && r.c) MemFree(reinterpret_cast<void*>(r.c));
            out.push_back(std::move(e));
        }
        return out;
    }
    static std::vector<uint32_t> Kinds(const std::vector<Event>& events) {
        std::vector<uint32_t> k;
        for (auto& e : events) k.push_back(e.kind);
        return k;
    }
    Documents& Real() { return fw->documents[1]; }
    // The text service's edit: its work under a read-write lock, then the
    // end of the edit with the attribute ranges it changed.
    void Edit(std::function<void(CoTextStoreACP*)> work, std::vector<Range*> changed = {}) {
        CoTextStoreACP* store = Real().store;
        ASSERT_NE(nullptr, store);
        Real().sink.work = [&] { work(store); };
        ImeHresult r = IME_E_FAIL;
        store->RequestLock(TS_LF_READWRITE, &r);
        Real().sink.work = nullptr;
        EditRecord record;
        record.changed.items = changed;
        auto* sink = Real().context.source.Sink<ITfTextEditSink>(IID_ITfTextEditSink);
        ASSERT_NE(nullptr, sink);
        sink->OnEndEdit(&Real().context, 5, &record);
    }
    // Composes `text` over the composition (or at the selection).
    void Compose(const std::u16string& text, std::vector<Range*> changed = {}) {
        Edit(
            [&](CoTextStoreACP* s) {
                int32_t ok = 0;
                if (!s->composing) {
                    s->OnStartComposition(&view, &ok);
                    view.range.start = int32_t(s->selectionStart);
                    view.range.length = 0;
                }
                TsSelectionAcp sel = {view.range.start, view.range.start + view.range.length, TS_AE_END, 0};
                s->SetSelection(1, &sel);
                int32_t a = 0, b = 0;
                TsTextChange change;
                s->InsertTextAtSelection(0, text.data(), uint32_t(text.size()), &a, &b, &change);
                Range now(view.range.start, int32_t(text.size()), 0);
                s->OnUpdateComposition(&view, &now);
                view.range.length = int32_t(text.size());
            },
            changed);
    }
    void Commit() {
        Edit([&](CoTextStoreACP* s) { s->OnEndComposition(&view); });
    }
    ITfUIElementSink* UiSink() { return fw->Sink<ITfUIElementSink>(IID_ITfUIElementSink); }
    Framework* fw = nullptr;
    View       view;
};

TEST_F(TextServices, TypingPagingPickingAndCommittingReachTheEditBox) {
    Start();
    ASSERT_EQ(1u, ImeGetState()->textServices);
    EXPECT_EQ(&Real(), fw->threadMgr.focus);
    EXPECT_EQ(TF_TMAE_UIELEMENTENABLEDONLY, fw->ex.flags);
    Events();
    OsImeSetDocumentText(u"ab", 3);
    OsImeCall1(2, 2, 2);
    Events();
    Range input(2, 1, 100), target(3, 1, 101);
    Compose(u"\u304b\u306a", {&input, &target});
    auto events = Events();
    ASSERT_EQ(std::vector<uint32_t>{OS_INPUT_IME_G}, Kinds(events));
    EXPECT_EQ(u"ab\u304b\u306a", events[0].text);
    EXPECT_EQ(1u, events[0].snap.composing);
    EXPECT_EQ(2u, events[0].snap.start);
    EXPECT_EQ(4u, events[0].snap.end);
    ASSERT_EQ(2u, events[0].runs.size());
    EXPECT_EQ(IME_ATTR_INPUT, events[0].runs[0].attribute);
    EXPECT_EQ(IME_ATTR_TARGET_CONVERTED, events[0].runs[1].attribute);

    CandidateList list;
    for (int i = 0; i < 12; ++i) list.strings.push_back(u"k" + std::u16string(1, char16_t(u'a' + i)));
    list.pages = {0, 9};
    fw->elements.items[3] = &list;
    int32_t show = 1;
    UiSink()->BeginUIElement(3, &show);
    EXPECT_EQ(0, show);  // the game draws it
    UiSink()->UpdateUIElement(3);
    events = Events();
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
        view.range.start = view.range.length = 0;
        CoTextStoreACP* store = CtfTextStore();
        ASSERT_NE(nullptr, store);
        memset(store->charAttributes, 0xFF, sizeof store->charAttributes);
        Range r(c.start, c.length, c.atom);
        Compose(u"xy", {&r});
        EXPECT_EQ(c.written, store->charAttributes[0]);
        EXPECT_TRUE(store->attributesValid);
        Commit();
        Events();
    }
}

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
        EXPECT_EQ(c.rebuilt, list.pages);
        UiSink()->EndUIElement(4);
        Events();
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
        show = 0;
        UiSink()->BeginUIElement(id, &show);
        EXPECT_EQ(1, show);
        UiSink()->UpdateUIElement(id);
        UiSink()->EndUIElement(id);
    }
    EXPECT_TRUE(Events().empty());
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
        EXPECT_EQ(c.vertical, events[0].page.vertical);
    }
}

TEST_F(TextServices, TheOpenStateFollowsTheCompartmentsAndProfiles) {
    Start();
    Events();
    auto& cm = fw->compartments;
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
    fw->keys.tested = fw->keys.taken = 0x41;
    struct Case {
        uint32_t message, key, eaten;
    } cases[] = {{WM_KEYDOWN, 0x41, 1}, {WM_KEYUP, 0x41, 1}, {WM_KEYDOWN, 0x42, 0}, {WM_CHAR, 0x41, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        OsInputPostMessage(7, c.message, c.key, 1);
        OsInputMsg m;
        ASSERT_EQ(1u, OsInputGetImeModule()->peekMessage(&m));
        uint32_t eaten = 9;
        ASSERT_EQ(1u, OsInputGetImeModule()->getMessage(&m, &eaten));
        EXPECT_EQ(c.eaten, eaten);
    }
    EXPECT_GT(fw->pump.peeks, 0);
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
    OsImeDeviceCommand(6, 0, 0);
    EXPECT_EQ(2u, terminated.size());
    OsImeDeviceSetOwnUi(0);
    OsImeDeviceSetOwnUi(0);  // no change: no end
    EXPECT_EQ(3u, terminated.size());
    // Without a list shown, picking and aborting reach no list.
    CandidateList list;
    fw->elements.items[3] = &list;
    OsImeDeviceCommand(3, 0, 1);
    OsImeDeviceCommand(2, 0, 0);
    EXPECT_TRUE(list.behaviour.picked.empty());
    EXPECT_EQ(0, list.behaviour.aborted);
}

TEST_F(TextServices, ShutdownReleasesEveryObjectAndSink) {
    Start();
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
        fw = g_fw = new Framework();
        fw->fail[c.fail] = true;
        Start();
        EXPECT_EQ(c.available, ImeGetState()->tsfAvailable);
        EXPECT_EQ(c.available, ImeGetState()->textServices);
        EXPECT_STREQ(c.trace, ImeDebugTraceLast());
        OsImeDeviceWindowDestroyed();
        EXPECT_EQ(0, fw->initialised);
        EXPECT_TRUE(fw->source.sinks.empty());
        Events();
    }
}

}  // namespace
