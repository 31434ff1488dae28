// A small text-services framework of the tests' own for the text-services
// client: a thread manager with its keystroke manager, message pump, element
// manager, compartments and sinks' source; category and display-attribute
// managers; profiles; document managers whose contexts take the text store;
// and a text service that composes in the store under its locks and reports
// the display attributes at the end of each edit. The objects are the
// test's: their counts are checked, they are never freed by a release.
#pragma once
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Engine/Ime/ImeCtf.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Engine/Ime/ImeTextStore.h"

namespace tsftest {

// A framework object kept by the test: its count is checked, never freed here.
template <class I> class Obj : public I {
public:
    // The void pointer from Find is cast straight to ImeUnknown, so an override of Find must
    // return an address that also holds the object's ImeUnknown base. The count raised is that of
    // the object found, which may be a member with a count of its own.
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
    // Reaching zero frees nothing, so a test can still read the object afterwards. The count is
    // unsigned: one release too many at zero wraps to a huge value.
    uint32_t Release() override { return --refs; }
    // Overrides test their own interfaces first and fall back to this one, which knows just
    // IUnknown. A type without an override therefore refuses even its own interface id.
    virtual void* Find(const ImeGuid& iid) { return iid == IID_IUnknown ? static_cast<I*>(this) : nullptr; }
    // The initial 1 stands for the test's own reference, so a client that balanced its calls
    // leaves the count at 1 again.
    uint32_t refs = 1;
};

// Connection point shared by the thread manager, the contexts and the compartments. Sinks are kept
// by cookie, and each entry holds one reference until it is unadvised.
struct Source final : Obj<ITfSource> {
    void* Find(const ImeGuid& iid) override { return iid == IID_ITfSource ? this : Obj::Find(iid); }
    ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* sink, uint32_t* cookie) override {
        // A refused sink is neither counted nor stored, and the cookie is left unwritten.
        if (fail) return IME_E_FAIL;
        sink->AddRef();
        // The pointer is stored as passed, without asking it for iid. Sink later casts it by iid
        // alone, so the caller must pass the very interface that iid names.
        sinks[next] = {iid, sink};
        *cookie = next++;
        return IME_S_OK;
    }
    ImeHresult UnadviseSink(uint32_t cookie) override {
        auto it = sinks.find(cookie);
        // An erased cookie is unknown from then on, so unadvising twice gives this error and does
        // not release the sink a second time.
        if (it == sinks.end()) return CONNECT_E_NOCONNECTION;
        it->second.second->Release();
        sinks.erase(it);
        return IME_S_OK;
    }
    // Gives the sink with the lowest cookie, that is the earliest one still advised for iid, or
    // null. The pointer is borrowed: no reference is added.
    template <class S> S* Sink(const ImeGuid& iid) {
        for (auto& [c, s] : sinks)
            if (s.first == iid) return static_cast<S*>(s.second);
        return nullptr;
    }
    std::map<uint32_t, std::pair<ImeGuid, ImeUnknown*>> sinks;
    // Cookies start at 1, which leaves 0 free to mean "not advised" in a client.
    uint32_t next = 1;
    bool     fail = false;
};

// A stretch of store text, as start and length rather than start and end, with the atom that
// Property reports as its display attribute. A negative atom means the range has no attribute.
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
    // Hands out one range per call whatever number is asked for, so a caller has to loop until
    // IME_S_FALSE. Each range carries a new reference for the caller to release.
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
    // The read position belongs to the object, not to a caller. Whoever hands out the enumerator
    // again must set it back to 0.
    size_t at = 0;
};

// The attribute property: each changed range is its own one sub-range.
struct Property final : Obj<ITfProperty> {
    ImeHresult EnumRanges(uint32_t, IEnumTfRanges** out, ImeUnknown* target) override {
        // The cast goes back through ITfRangeACP, the interface the pointer is taken to stand for,
        // and holds just for the Range type above.
        subs.items = {static_cast<Range*>(static_cast<ITfRangeACP*>(target))};
        // One enumerator serves all calls, so a new EnumRanges restarts it and replaces the range
        // of the one before.
        subs.at = 0;
        subs.AddRef();
        *out = &subs;
        return IME_S_OK;
    }
    ImeHresult GetValue(uint32_t, ImeUnknown* range, ImeVariant* out) override {
        // The atom travels on from here: 102 comes out as an IME_VT_I4 of 102, Categories turns it
        // into a GUID whose first field is 102, and Attributes reads that back as display
        // attribute 2. An atom of -1 yields an IME_VT_BOOL instead, which a client must not take
        // for an atom.
        const int32_t atom = static_cast<Range*>(static_cast<ITfRangeACP*>(range))->atom;
        *out = atom < 0 ? ImeVariant{IME_VT_BOOL, -1} : ImeVariant{IME_VT_I4, atom};
        return IME_S_OK;
    }
    Ranges subs;
};

// What an edit changed, as told to the text edit sink. Edit builds one on its stack for each call,
// so a client must not keep it past OnEndEdit.
struct EditRecord final : Obj<ITfEditRecord> {
    ImeHresult GetTextAndPropertyUpdates(uint32_t, const ImeGuid* const* props, uint32_t n,
                                         IEnumTfRanges** out) override {
        // Exactly one property may be asked for, and it must be the attribute property.
        if (n != 1 || !(*props[0] == GUID_PROP_ATTRIBUTE)) return IME_E_INVALIDARG;
        changed.at = 0;
        changed.AddRef();
        *out = &changed;
        return IME_S_OK;
    }
    Ranges changed;
};

// The composition as the text service sees it. Compose keeps range up to date between edits, so
// one View has to be passed through all steps of a composition.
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
        // The request is just recorded. The store is not told that the composition ended; a test
        // that needs this has to call Commit itself.
        ImeHresult TerminateComposition(ITfCompositionView* v) override {
            terminated.push_back(v);
            return IME_S_OK;
        }
        std::vector<ITfCompositionView*> terminated;
    };
    // The source and the services are members with counts of their own, so references taken
    // through these interfaces do not show in the context's count.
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
    // Edit sets work for the length of one request. A lock granted at any other time finds it
    // empty and does nothing.
    ImeHresult OnLockGranted(uint32_t) override {
        if (work) work();
        return IME_S_OK;
    }
    ImeHresult OnStartEditTransaction() override { return IME_S_OK; }
    ImeHresult OnEndEditTransaction() override { return IME_S_OK; }
    std::function<void()> work;
};

// A document manager with one built-in context. Contexts pushed and flags popped are logged for
// the test, and neither call changes any other state.
struct Documents final : Obj<ITfDocumentMgr> {
    ImeHresult CreateContext(uint32_t, uint32_t, ImeUnknown* s, ITfContext** out, uint32_t* cookie) override {
        // The concrete store is kept so that Edit can drive it directly. No reference is taken, so
        // the pointer is good just as long as the client keeps its store alive.
        store = static_cast<CoTextStoreACP*>(static_cast<ITextStoreACP*>(s));
        // The sink has to be on the store before an edit, since the lock is granted through it.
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
        // The pick is logged and selection stays as it was; a test that wants the client to see
        // the new selection sets it and sends the update itself.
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
        // The behaviour is a separate object: its references are counted apart from the list's,
        // and it cannot be queried back to the list.
        if (iid == IID_ITfCandidateListUIElementBehavior) return &behaviour;
        return Obj::Find(iid);
    }
    ImeHresult GetGUID(ImeGuid* out) override {
        *out = guid;
        return IME_S_OK;
    }
    // Reading does not clear the flags, so they are reported again at each update until the test
    // changes them.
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
    // The length is that of the whole string even when the buffer is smaller, and no terminator is
    // written. With 5 units and a buffer of 3, 6 bytes are copied and the length is 5.
    ImeHresult GetString(uint32_t i, char16_t* buffer, uint32_t size, uint32_t* length) override {
        if (i >= strings.size()) return IME_E_INVALIDARG;
        *length = uint32_t(strings[i].size());
        memcpy(buffer, strings[i].data(), 2 * std::min<size_t>(size, strings[i].size()));
        return IME_S_OK;
    }
    ImeHresult GetPageIndex(uint32_t* index, uint32_t size, uint32_t* count) override {
        *count = uint32_t(pages.size());
        // A null index asks for the count alone, so a client can size its buffer first. The count
        // is the full number of pages even if fewer fit.
        if (index) memcpy(index, pages.data(), 4 * std::min<size_t>(size, pages.size()));
        return IME_S_OK;
    }
    // Takes over the client's own paging, one first-candidate index per page. The counter lets a
    // test see whether the client set it once or repeatedly.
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
    // The braces make one element of value 0, so a list starts with a single page beginning at
    // candidate 0 and not with no page.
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
    // Same contract as the candidate strings: full length reported, copy cut to the buffer, no
    // terminator.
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
        // The value is written even when the compartment is empty; the return code alone tells the
        // two apart, so a plain success check on the sign would miss it.
        return empty ? IME_S_FALSE : IME_S_OK;
    }
    // Only notifies: the test sets value or empty first, since a sink may read the compartment
    // while it is told.
    void Change(const ImeGuid& id) {
        auto sinks = source.sinks;  // a sink may unwatch while told
        // All sinks here are taken to be compartment event sinks, whatever id they were advised
        // with.
        for (auto& [c, s] : sinks) static_cast<ITfCompartmentEventSink*>(s.second)->OnChange(id);
    }
    ImeVariant value{IME_VT_I4, 0};
    bool       empty = false;
    Source     source;
};

struct Framework;
// The nested objects and the platform functions reach the framework through this pointer, so a
// test must set it before the client makes its first call.
inline Framework* g_fw = nullptr;

// The whole text-services system for one test, held by value: what the client asks for is a member
// here, and tests read the members afterwards for counts and calls.
struct Framework {
    struct ThreadMgr final : Obj<ITfThreadMgr> {
        void* Find(const ImeGuid& iid) override;
        ImeHresult Deactivate() override {
            ++deactivated;
            return IME_S_OK;
        }
        ImeHresult CreateDocumentMgr(ITfDocumentMgr** out) override;
        // The focus is stored without a reference, so it does not disturb the count of the
        // document manager.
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
        // The test answer and the real one are set apart, by tested and taken, so a test can have
        // a key announced as eaten and then not taken, or the reverse. Key down and key up share
        // both settings.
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
        // Elements are registered by the test under an id of its choice; an unknown id fails
        // without writing out.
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
        // Both known compartments are the framework's own members, so a test can set a value there
        // and call Change on the object the client watches.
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
        // One info object serves all atoms. A second lookup overwrites the attribute of the first,
        // so the client has to read it before asking for the next.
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
    // Handed out in order of creation. The first is the one that "empty" makes fail; the second is
    // the real document that Edit works on.
    Documents documents[2];
    int       documentsMade = 0;
    // Also holds the names of thread manager interfaces ("ex", "keys", "pump") and of the two
    // documents. Looking up a name that was not set adds it as false, so what is not named
    // succeeds.
    std::map<std::string, bool> fail;  // class names whose creation fails
    int initialised = 0;

    // The result is borrowed; coCreateInstance adds the reference. An unknown class and one set to
    // fail both give null.
    ImeUnknown* Make(const ImeGuid& clsid) {
        if (clsid == CLSID_TF_ThreadMgr && !fail["thread"]) return &threadMgr;
        if (clsid == CLSID_TF_CategoryMgr && !fail["category"]) return &categories;
        if (clsid == CLSID_TF_DisplayAttributeMgr && !fail["attributes"]) return &attributes;
        if (clsid == CLSID_TF_InputProcessorProfiles && !fail["profiles"]) return &profiles;
        return nullptr;
    }
    template <class S> S* Sink(const ImeGuid& iid) { return source.Sink<S>(iid); }
};

// Defined down here because it needs the complete Framework. Apart from the thread manager itself,
// the interfaces lead to separate members with their own counts.
inline void* Framework::ThreadMgr::Find(const ImeGuid& iid) {
    if (iid == IID_ITfThreadMgr) return this;
    if (iid == IID_ITfThreadMgrEx && !g_fw->fail["ex"]) return &g_fw->ex;
    if (iid == IID_ITfKeystrokeMgr && !g_fw->fail["keys"]) return &g_fw->keys;
    if (iid == IID_ITfMessagePump && !g_fw->fail["pump"]) return &g_fw->pump;
    if (iid == IID_ITfSource) return static_cast<ITfSource*>(&g_fw->source);
    if (iid == IID_ITfUIElementMgr) return &g_fw->elements;
    if (iid == IID_ITfCompartmentMgr) return &g_fw->compartments;
    return Obj::Find(iid);
}

inline ImeHresult Framework::ThreadMgr::CreateDocumentMgr(ITfDocumentMgr** out) {
    const int n = g_fw->documentsMade;
    // A failure leaves documentsMade as it was, so a retry is for the same document. Failing
    // "documents" lets the first one through and refuses the second; a third is always refused.
    if (n >= 2 || (n == 0 && g_fw->fail["empty"]) || (n == 1 && g_fw->fail["documents"])) {
        *out = nullptr;
        return IME_E_FAIL;
    }
    ++g_fw->documentsMade;
    g_fw->documents[n].AddRef();
    *out = &g_fw->documents[n];
    return IME_S_OK;
}

// The functions capture nothing and read g_fw when called, so this one constant table serves
// whichever framework a test has set up.
inline const ImePlatform kPlatform = [] {
    ImePlatform p{};
    p.isTextServicesSystem = [] { return 1u; };
    p.getKeyboardLayout = [] { return 0x04110411u; };
    p.coInitialize = [] {
        // Initialising adds one and uninitialising takes one off, so a balanced client ends at 0.
        ++g_fw->initialised;
        return 0;
    };
    p.coUninitialize = [] { --g_fw->initialised; };
    p.coCreateInstance = [](const ImeGuid& clsid, const ImeGuid&, void** out) -> int32_t {
        ImeUnknown* o = g_fw->Make(clsid);
        // A failure leaves out unwritten; the cast makes the code negative, as failures are.
        if (!o) return int32_t(0x80040154u);
        o->AddRef();
        *out = o;
        return 0;
    };
    p.keyDown = [](uint32_t vk) {
        // The text service's list turns a page on Page Down.
        if (vk != VK_NEXT) return;
        // Element 3 is the agreed id of the candidate list, and the cast relies on nothing else
        // being registered there.
        auto* list = static_cast<CandidateList*>(g_fw->elements.items[3]);
        // Stops at the last page: with two pages the first key moves page from 0 to 1 and the next
        // leaves it at 1. The sink below is told in both cases, before keyDown returns.
        if (list && list->page + 1 < list->pages.size()) ++list->page;
        if (auto* s = g_fw->Sink<ITfUIElementSink>(IID_ITfUIElementSink)) s->UpdateUIElement(3);
    };
    return p;
}();

// The text service's edit: its work under a read-write lock of the real
// document's store, then the end of the edit with the attribute ranges it
// changed. False when there is no store or no text edit sink to tell.
inline bool Edit(Framework* fw, std::function<void(CoTextStoreACP*)> work, std::vector<Range*> changed = {}) {
    Documents&      real = fw->documents[1];
    CoTextStoreACP* store = real.store;
    if (!store) return false;
    // The lambda refers to locals of this call, so the lock must be granted inside RequestLock. It
    // is cleared right after, and a lock granted later would run nothing.
    real.sink.work = [&] { work(store); };
    ImeHresult r = IME_E_FAIL;
    store->RequestLock(TS_LF_READWRITE, &r);
    real.sink.work = nullptr;
    EditRecord record;
    record.changed.items = changed;
    auto* sink = real.context.source.Sink<ITfTextEditSink>(IID_ITfTextEditSink);
    // By now the work has already run, so false here does not mean that the store is unchanged.
    if (!sink) return false;
    sink->OnEndEdit(&real.context, 5, &record);
    return true;
}

// Composes `text` over the composition of `view` (or at the selection).
inline bool Compose(Framework* fw, View& view, const std::u16string& text, std::vector<Range*> changed = {}) {
    return Edit(
        fw,
        [&](CoTextStoreACP* s) {
            int32_t ok = 0;
            // The store decides whether this is a first step. The start is taken from its
            // selection and the length set to 0, which drops whatever an earlier composition left
            // in the view.
            if (!s->composing) {
                s->OnStartComposition(&view, &ok);
                view.range.start = int32_t(s->selectionStart);
                view.range.length = 0;
            }
            // Selects the old composition so that the insertion replaces it. With start 4 and
            // length 2, 4 to 6 is selected; a text of 3 units then makes the composition 4 to 7.
            TsSelectionAcp sel = {view.range.start, view.range.start + view.range.length, TS_AE_END, 0};
            s->SetSelection(1, &sel);
            int32_t a = 0, b = 0;
            TsTextChange change;
            s->InsertTextAtSelection(0, text.data(), uint32_t(text.size()), &a, &b, &change);
            Range now(view.range.start, int32_t(text.size()), 0);
            s->OnUpdateComposition(&view, &now);
            // Kept for the next call, which has to select exactly this text. An empty text leaves
            // the length at 0 with the composition still open.
            view.range.length = int32_t(text.size());
        },
        changed);
}

// Ends the composition under the lock and leaves its text in place, then reports an edit with no
// changed ranges. The view's range is not reset here; Compose does that once the store is no
// longer composing.
inline bool Commit(Framework* fw, View& view) {
    return Edit(fw, [&](CoTextStoreACP* s) { s->OnEndComposition(&view); });
}

}  // namespace tsftest
