// The text-services client (see ImeCtf.h).
#include "Engine/Ime/ImeCtf.h"

#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Engine/Ime/ImeTextStore.h"

namespace {

// The cookie value of a sink that holds no registration. Both sink kinds in this file test for it
// before they unadvise and assert it before they are freed.
constexpr uint32_t kNotAdvised = 0xFFFFFFFFu;
// The most strings read for one candidate page. It bounds the arrays on the stack in UpdateList
// and equals the larger of the two page sizes RebuildPageIndex sets.
constexpr uint32_t kPageMax = 10;

class UiElementSink;
class ProfileSink;

// All state of the client, in one instance. Each interface pointer here holds one reference, which
// CtfShutdown gives back through Drop; a null pointer means the part was not created, and the
// functions below test for that.
struct Ctf {
    bool                       coInitialized;
    ITfThreadMgr*              threadMgr;
    ITfCategoryMgr*            categoryMgr;
    ITfKeystrokeMgr*           keyMgr;
    ITfMessagePump*            pump;
    ITfDisplayAttributeMgr*    attrMgr;
    ITfInputProcessorProfiles* profiles;
    ITfDocumentMgr*            emptyDocs;
    ITfDocumentMgr*            docs;
    CoTextStoreACP*            store;
    UiElementSink*             uiSink;
    ProfileSink*               profileSink;
    CtfCompartment*            watcher;
    uint32_t                   clientId;
    uint32_t                   window;
    // Set before the teardown releases anything, so that a callback arriving during it posts
    // nothing and Post frees the block it is given.
    bool                       shuttingDown;
    // True only while the real document has the focus; PostState and MayPost both depend on it.
    bool                       focused;
    // While set, the text service draws its own windows: BeginUIElement leaves them shown, and
    // updates and ends of elements are ignored.
    bool                       ownUi;
    bool                       activated;
    // Handed on with every candidate page: 1 from startup, and chosen again each time a keyboard
    // text service is activated.
    uint32_t                   pageOptions;
};
Ctf g_ctf = {};

// Gives back the reference and clears the pointer, so a second call does nothing. CtfShutdown
// relies on the null test to take down a start that stopped halfway.
template <class T> void Drop(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The pointer returned carries a reference of its own that the caller must release. The cast from
// void is valid only when the id names the interface T. A null source and a refused interface both
// give null.
template <class T> T* Ask(ImeUnknown* from, const ImeGuid& iid) {
    void* out = nullptr;
    if (!from || from->QueryInterface(iid, &out) != IME_S_OK) return nullptr;
    return static_cast<T*>(out);
}

// Takes over the block: its address travels in the message's last field, or the block is freed
// here during shutdown. Callers must not touch it afterwards.
void Post(uint32_t code, void* block) {
    if (g_ctf.shuttingDown) {
        if (block) MemFree(block);
        return;
    }
    const OsInputMsg msg = {g_ctf.window, code, 0, 0, reinterpret_cast<uintptr_t>(block)};
    OsInputPostIme(&msg);
}

// Every failure also reads as 0, so a caller cannot tell a closed compartment from one that could
// not be reached.
uint32_t ReadCompartment(const ImeGuid& id) {
    auto* compartments = Ask<ITfCompartmentMgr>(g_ctf.threadMgr, IID_ITfCompartmentMgr);
    if (!compartments) return 0;
    ITfCompartment* c = nullptr;
    int32_t value = 0;
    if (compartments->GetCompartment(id, &c) == IME_S_OK && c) {
        ImeVariant v;
        // A compartment that holds nothing (S_FALSE) or no integer reads 0.
        if (c->GetValue(&v) == IME_S_OK && v.vt == IME_VT_I4) value = v.value;
        c->Release();
    }
    compartments->Release();
    return uint32_t(value);
}

void PostState(uint32_t language) {
    if (g_ctf.shuttingDown || !g_ctf.focused) return;
    // The low ten bits of a language id are its primary language: 0x412 & 0x3FF is 0x12, Korean,
    // which has its own compartment and counts as open only at exactly 1. For other languages, and
    // for language 0, any nonzero value of the general compartment is open.
    const uint32_t open = (language & 0x3FF) == 0x12 ? ReadCompartment(IME_COMPARTMENT_KOREAN_OPEN) == 1
                                                     : ReadCompartment(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE) != 0;
    auto* r = static_cast<OsInputRecord*>(MEM_ALLOC(sizeof(OsInputRecord)));
    ImeStatusEvent(r, 1, open, ImeModeFromLayout(language));
    Post(IME_POST_EVENT, r);
}

// Gives 0 when there is no profiles object, which PostState treats as a language other than
// Korean.
uint32_t CurrentLanguage() {
    uint16_t language = 0;
    if (g_ctf.profiles) g_ctf.profiles->GetCurrentLanguage(&language);
    return language;
}

void WatchCompartments() {
    if (!g_ctf.watcher) return;
    // The old watches go first, since this runs again on each activation of a keyboard text
    // service and the entries would otherwise pile up. Before CtfAttachDocument has made the
    // watcher there is nothing to renew.
    g_ctf.watcher->UnwatchAll();
    auto* compartments = Ask<ITfCompartmentMgr>(g_ctf.threadMgr, IID_ITfCompartmentMgr);
    if (!compartments) return;
    g_ctf.watcher->Watch(compartments, GUID_COMPARTMENT_KEYBOARD_OPENCLOSE);
    g_ctf.watcher->Watch(compartments, IME_COMPARTMENT_KOREAN_OPEN);
    compartments->Release();
}

void OnCompartmentChange(void*, const ImeGuid& id) {
    const uint32_t language = CurrentLanguage();
    // With Korean active, a change of the general open/close compartment is dropped, because
    // PostState would read the Korean one and post a state that did not change. With another
    // language a change of either compartment posts.
    if ((language & 0x3FF) == 0x12 && !(id == IME_COMPARTMENT_KOREAN_OPEN)) return;
    PostState(language);
}

// A sink of the client's own: one reference at creation; the last release
// frees it, which must not happen while it is advised.
template <class I> class OwnSink : public I {
public:
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override {
        if (iid == IID_IUnknown || iid == Iid()) {
            ++refCount;
            *out = static_cast<I*>(this);
            return IME_S_OK;
        }
        *out = nullptr;
        return IME_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refCount; }
    uint32_t Release() override {
        const uint32_t left = --refCount;
        if (left == 0) {
            // The source calls the sink through its registration, so Unadvise has to come before
            // the last Release.
            ASSERT(cookie == kNotAdvised);
            delete this;
        }
        return left;
    }
    virtual const ImeGuid& Iid() const = 0;
    // On success the source's reference is kept, because Unadvise needs the same source to hand
    // the cookie back. On failure the cookie is set back, as the call was given its address and
    // may have written it.
    bool Advise(ImeUnknown* on) {
        auto* s = Ask<ITfSource>(on, IID_ITfSource);
        if (!s) return false;
        const ImeHresult r = s->AdviseSink(Iid(), this, &cookie);
        if (r != IME_S_OK) {
            cookie = kNotAdvised;
            s->Release();
            return false;
        }
        source = s;
        return true;
    }
    // Clears both the cookie and the source, so it may run on a sink whose Advise failed, or run
    // twice, without a second UnadviseSink.
    void Unadvise() {
        if (source && cookie != kNotAdvised) source->UnadviseSink(cookie);
        cookie = kNotAdvised;
        Drop(source);
    }
    uint32_t   refCount = 1;
    ITfSource* source = nullptr;
    uint32_t   cookie = kNotAdvised;

protected:
    // Virtual because Release deletes through this template's type while the object is one of the
    // derived sinks.
    virtual ~OwnSink() = default;
};

class UiElementSink final : public OwnSink<ITfUIElementSink> {
public:
    const ImeGuid& Iid() const override { return IID_ITfUIElementSink; }
    ImeHresult BeginUIElement(uint32_t id, int32_t* show) override;
    ImeHresult UpdateUIElement(uint32_t id) override;
    ImeHresult EndUIElement(uint32_t id) override;

    // The element ShownList looks up again when the front end aborts or selects; an id is kept,
    // not a pointer, so no reference outlives a callback.
    uint32_t lastId = 0;
    // Set once a page of candidates has been posted; it decides between the open and the change
    // message, and is cleared when the last list ends.
    bool     shownBefore = false;
    // Candidate lists taken over by BeginUIElement and not yet ended.
    uint32_t openLists = 0;
    // Worked out once, when a list begins, and sent with each of its pages.
    uint32_t vertical = 0;
};

class ProfileSink final : public OwnSink<ITfInputProcessorProfileActivationSink> {
public:
    const ImeGuid& Iid() const override { return IID_ITfInputProcessorProfileActivationSink; }
    ImeHresult OnActivated(uint32_t type, uint16_t language, const ImeGuid&, const ImeGuid& category,
                           const ImeGuid& profile, uint32_t, uint32_t flags) override {
        // Deactivations and profiles outside the keyboard category change nothing here.
        if (!(flags & TF_IPSINK_FLAG_ACTIVE) || !(category == GUID_TFCAT_TIP_KEYBOARD)) return IME_S_OK;
        // A profile that is no text service posts the state for language 0 and leaves the page
        // options and the compartment watches as they were.
        if (!(type & TF_PROFILETYPE_INPUTPROCESSOR)) {
            PostState(0);
            return IME_S_OK;
        }
        PostState(language);
        g_ctf.pageOptions = profile == IME_PROFILE_NO_PAGE_OPTIONS ? 0 : 1;
        WatchCompartments();
        return IME_S_OK;
    }
};

// The element returned holds a reference the caller releases; null covers a missing element
// manager as well as an unknown id.
ITfUIElement* Element(uint32_t id) {
    auto* elements = Ask<ITfUIElementMgr>(g_ctf.threadMgr, IID_ITfUIElementMgr);
    if (!elements) return nullptr;
    ITfUIElement* e = nullptr;
    if (elements->GetUIElement(id, &e) != IME_S_OK) e = nullptr;
    elements->Release();
    return e;
}

// Japanese (0x11) is always vertical, and languages other than Chinese (4) are horizontal. For
// Chinese the sublanguage decides: 0x404 >> 10 is 1 and gives vertical, while 0x804 >> 10 is 2,
// where the list is horizontal only if its GUID is IME_CANDIDATES_ACROSS.
uint32_t ListVertical(ITfUIElement* list) {
    const uint32_t language = CurrentLanguage();
    const uint32_t primary = language & 0x3FF, sub = language >> 10;
    if (primary == 0x11) return 1;
    if (primary != 4) return 0;
    if (sub != 2) return 1;
    ImeGuid id = {};
    return list->GetGUID(&id) == IME_S_OK && id == IME_CANDIDATES_ACROSS ? 0 : 1;
}

// A string of the element, cut at the heap block's longest string.
uint32_t ListString(ITfCandidateListUIElement* list, uint32_t index, char16_t* buffer) {
    uint32_t length = 0;
    if (list->GetString(index, buffer, IME_STRING_MAX, &length) != IME_S_OK) return 0;
    // The length reported may exceed the buffer, so it is cut to what the buffer can hold.
    return length < IME_STRING_MAX ? length : IME_STRING_MAX;
}

// Sets page starts every page size from 0, the page size 10 when a page of
// the list's own index holds 10 or more, else 9.
bool RebuildPageIndex(ITfCandidateListUIElement* list) {
    uint32_t count = 0, pages = 0;
    if (list->GetCount(&count) != IME_S_OK) return false;
    // Called without a buffer, this only reports the number of pages; the second call fetches the
    // starts.
    if (list->GetPageIndex(nullptr, 0, &pages) != IME_S_OK) return false;
    std::vector<uint32_t> starts(pages ? pages : 1);
    if (pages && list->GetPageIndex(starts.data(), pages, &pages) != IME_S_OK) return false;
    // The second call may report more pages than the first; the loop below must not read past the
    // array.
    if (pages > starts.size()) pages = uint32_t(starts.size());
    uint32_t size = 9;
    for (uint32_t i = 0; i < pages; ++i) {
        const uint32_t from = starts[i];
        if (from >= count) break;
        // A page ends at the next start, if that lies after this one and inside the list, else at
        // the end of the list. With 23 candidates, starts 0, 10, 20 give a first page of 10 and so
        // size 10; starts 0, 9, 18 give pages of 9, 9 and 5, and the size stays 9.
        const uint32_t to = i + 1 < pages && starts[i + 1] > from && starts[i + 1] < count ? starts[i + 1] : count;
        if (to - from >= 10) size = 10;
        if (to == count) break;
    }
    std::vector<uint32_t> index;
    // The test for an empty index gives a list without candidates one page starting at 0. With 20
    // candidates and size 9 the starts are 0, 9 and 18.
    for (uint32_t s = 0; s < count || index.empty(); s += size) index.push_back(s);
    return list->SetPageIndex(index.data(), uint32_t(index.size())) == IME_S_OK;
}

void UpdateList(UiElementSink* sink, uint32_t id, ITfCandidateListUIElement* list) {
    sink->lastId = id;
    uint32_t flags = 0;
    list->GetUpdatedFlags(&flags);
    // The rebuild comes before the selection, current page and page index are read, so that all
    // three are read against the new pages. If it fails, nothing is posted for this update.
    if ((flags & TF_CLUIE_PAGEINDEX) && !RebuildPageIndex(list)) return;
    uint32_t count = 0, selection = 0, page = 0, pages = 0;
    list->GetCount(&count);
    if (list->GetSelection(&selection) != IME_S_OK) selection = 0xFFFFFFFFu;
    list->GetCurrentPage(&page);
    std::vector<uint32_t> starts;
    if (list->GetPageIndex(nullptr, 0, &pages) == IME_S_OK && pages) {
        starts.resize(pages);
        // Without a usable index the page falls back to the start of the list.
        if (list->GetPageIndex(starts.data(), pages, &pages) != IME_S_OK) starts.clear();
        if (pages < starts.size()) starts.resize(pages);
    }
    // With 23 candidates and starts 0, 10, 20, page 2 runs from 20 to 23. A page number beyond the
    // index, such as 5, gives 0 to 23, which the cut to kPageMax turns into 0 to 10.
    uint32_t first = page < starts.size() ? starts[page] : 0;
    uint32_t end = page + 1 < starts.size() ? starts[page + 1] : count;
    // These limits keep end at or after first, so the subtraction below cannot wrap, and keep the
    // loop inside the fixed arrays.
    if (first > count) first = count;
    if (end > count || end < first) end = count;
    if (end - first > kPageMax) end = first + kPageMax;
    char16_t  buffers[kPageMax][IME_STRING_MAX];
    const char16_t* strings[kPageMax];
    uint32_t  lengths[kPageMax];
    uint32_t  n = 0;
    for (uint32_t i = first; i < end; ++i, ++n) {
        lengths[n] = ListString(list, i, buffers[n]);
        strings[n] = buffers[n];
    }
    // The page size passed is never below 9: a last page with 3 strings still passes 9, a full
    // page of ten passes 10. The last argument is the true number of strings.
    void* block = ImeMakeCandidatePage(sink->vertical, count, g_ctf.pageOptions, selection, first, n < 9 ? 9 : n,
                                       strings, lengths, n);
    Post(sink->shownBefore ? IME_POST_CANDIDATES_CHANGE : IME_POST_CANDIDATES_OPEN, block);
    sink->shownBefore = true;
}

// A failed string read still posts, with length 0, and 0xFFFFFFFF stands for no error index. The
// orientation is inverted on the way: a vertical preference is passed as 0.
void UpdateReading(ITfReadingInformationUIElement* reading) {
    char16_t buffer[IME_STRING_MAX];
    uint32_t length = 0, error = 0xFFFFFFFFu;
    int32_t  vertical = 0;
    if (reading->GetString(buffer, IME_STRING_MAX, &length) != IME_S_OK) length = 0;
    if (length > IME_STRING_MAX) length = IME_STRING_MAX;
    if (reading->GetErrorIndex(&error) != IME_S_OK) error = 0xFFFFFFFFu;
    reading->IsVerticalOrderPreferred(&vertical);
    Post(IME_POST_READING_STRING, ImeMakeReading(vertical ? 0 : 1, buffer, length, error));
}

ImeHresult UiElementSink::BeginUIElement(uint32_t id, int32_t* show) {
    *show = 1;
    ITfUIElement* e = Element(id);
    if (!e) return IME_S_OK;
    lastId = id;
    auto* list = Ask<ITfCandidateListUIElement>(e, IID_ITfCandidateListUIElement);
    // Asked only when the element is no candidate list, so one element is never handled as both.
    auto* reading = list ? nullptr : Ask<ITfReadingInformationUIElement>(e, IID_ITfReadingInformationUIElement);
    // Setting show to 0 tells the text service not to draw this element. No message is posted yet;
    // the first UpdateUIElement brings the content.
    if (!g_ctf.ownUi && (list || reading)) {
        *show = 0;
        if (list) {
            vertical = ListVertical(list);
            ++openLists;
        }
    }
    Drop(list);
    Drop(reading);
    e->Release();
    return IME_S_OK;
}

// The list and reading queried here hold references of their own, so each is released before the
// element itself.
ImeHresult UiElementSink::UpdateUIElement(uint32_t id) {
    if (g_ctf.ownUi) return IME_S_OK;
    ITfUIElement* e = Element(id);
    if (!e) return IME_S_OK;
    if (auto* list = Ask<ITfCandidateListUIElement>(e, IID_ITfCandidateListUIElement)) {
        UpdateList(this, id, list);
        list->Release();
    } else if (auto* reading = Ask<ITfReadingInformationUIElement>(e, IID_ITfReadingInformationUIElement)) {
        UpdateReading(reading);
        reading->Release();
    }
    e->Release();
    return IME_S_OK;
}

ImeHresult UiElementSink::EndUIElement(uint32_t id) {
    if (g_ctf.ownUi) return IME_S_OK;
    ITfUIElement* e = Element(id);
    if (!e) return IME_S_OK;
    if (auto* list = Ask<ITfCandidateListUIElement>(e, IID_ITfCandidateListUIElement)) {
        // The test for zero keeps the count from wrapping when a list ends that was not counted,
        // such as one begun while the service drew its own. With two lists open, the first end
        // only lowers the count to 1; the second reaches 0 and posts the close, after which the
        // next update opens anew.
        if (openLists && --openLists == 0) {
            shownBefore = false;
            Post(IME_POST_CANDIDATES_CLOSE, nullptr);
        }
        list->Release();
    } else if (auto* reading = Ask<ITfReadingInformationUIElement>(e, IID_ITfReadingInformationUIElement)) {
        Post(IME_POST_READING_CLOSE, nullptr);
        reading->Release();
    }
    e->Release();
    return IME_S_OK;
}

// The candidate-list behaviour of the list shown, or null.
ITfCandidateListUIElementBehavior* ShownList() {
    // Until a page has been posted there is no list for the front end to act on. The caller
    // releases the behaviour returned.
    if (!g_ctf.uiSink || !g_ctf.uiSink->shownBefore) return nullptr;
    ITfUIElement* e = Element(g_ctf.uiSink->lastId);
    if (!e) return nullptr;
    auto* behaviour = Ask<ITfCandidateListUIElementBehavior>(e, IID_ITfCandidateListUIElementBehavior);
    e->Release();
    return behaviour;
}

// Resolves in two steps, the atom to a GUID and the GUID to the display attribute. A failure at
// either step, or a value above IME_ATTR_FIXED_CONVERTED, gives IME_ATTR_OTHER.
uint32_t Attribute(uint32_t atom) {
    ImeGuid id = {};
    if (!g_ctf.categoryMgr || g_ctf.categoryMgr->GetGUID(atom, &id) != IME_S_OK) return IME_ATTR_OTHER;
    ITfDisplayAttributeInfo* info = nullptr;
    ImeGuid clsid = {};
    if (!g_ctf.attrMgr || g_ctf.attrMgr->GetDisplayAttributeInfo(id, &info, &clsid) != IME_S_OK || !info)
        return IME_ATTR_OTHER;
    TfDisplayAttribute a = {IME_ATTR_OTHER};
    if (info->GetAttributeInfo(&a) != IME_S_OK) a.attribute = IME_ATTR_OTHER;
    info->Release();
    return a.attribute <= IME_ATTR_FIXED_CONVERTED ? a.attribute : IME_ATTR_OTHER;
}

// Walks the stretches of the range over which the property has one value. Both property calls need
// the store's edit cookie, so this must run while that cookie is valid. Stretches without an
// integer value leave the array as it was.
void WriteAttributes(CoTextStoreACP* store, ITfProperty* property, ImeUnknown* range) {
    IEnumTfRanges* subs = nullptr;
    if (property->EnumRanges(store->editCookie, &subs, range) != IME_S_OK || !subs) return;
    ImeUnknown* sub = nullptr;
    uint32_t    fetched = 0;
    while (subs->Next(1, &sub, &fetched) == IME_S_OK && fetched == 1 && sub) {
        ImeVariant v;
        if (property->GetValue(store->editCookie, sub, &v) == IME_S_OK && v.vt == IME_VT_I4) {
            int32_t start = 0, length = 0;
            auto*   acp = Ask<ITfRangeACP>(sub, IID_ITfRangeACP);
            // The sign tests come before the casts to unsigned. Start 4 with length 3 writes
            // positions 4, 5 and 6, provided the composition ends at 7 or later; a stretch
            // reaching past that end is skipped whole.
            if (acp && acp->GetExtent(&start, &length) == IME_S_OK && length > 0 && start >= 0 &&
                uint32_t(start) + uint32_t(length) <= store->compositionEnd) {
                const uint32_t a = Attribute(uint32_t(v.value));
                // The array covers positions 0 to 255 of the document.
                for (uint32_t p = uint32_t(start); p < uint32_t(start) + uint32_t(length) && p < IME_STORE_ATTRIBUTES;
                     ++p)
                    store->charAttributes[p] = uint8_t(a);
            }
            Drop(acp);
        }
        sub->Release();
        sub = nullptr;
    }
    subs->Release();
}

// Handed to the store as a callback. It first brings the character attributes up to date for the
// ranges whose attribute property changed, then posts a snapshot, in that order so the snapshot is
// taken from the updated store. The snapshot is posted even when there is no edit record.
void EndEdit(void*, CoTextStoreACP* store, ITfContext* context, ITfEditRecord* record) {
    if (record && context) {
        const ImeGuid* properties[] = {&GUID_PROP_ATTRIBUTE};
        IEnumTfRanges* ranges = nullptr;
        ITfProperty*   property = nullptr;
        if (record->GetTextAndPropertyUpdates(0, properties, 1, &ranges) == IME_S_OK && ranges &&
            context->GetProperty(GUID_PROP_ATTRIBUTE, &property) == IME_S_OK && property) {
            ImeUnknown* range = nullptr;
            uint32_t    fetched = 0;
            while (ranges->Next(1, &range, &fetched) == IME_S_OK && fetched == 1 && range) {
                WriteAttributes(store, property, range);
                range->Release();
                // Cleared so that the loop's null test judges what the next call delivers, not the
                // range just released.
                range = nullptr;
            }
            store->attributesValid = true;
        }
        // Either pointer may still be null here, since the second call is made only if the first
        // succeeded.
        Drop(property);
        Drop(ranges);
    }
    if (!g_ctf.shuttingDown) Post(IME_POST_COMPOSITION, store->Snapshot());
}

bool MayPost(void*) { return g_ctf.focused && !g_ctf.shuttingDown; }

// The failure text must hold a single %d, which receives the result code. The output is set to
// null on failure, so the teardown can drop it like any other member.
template <class T> bool Create(const ImeGuid& clsid, const ImeGuid& iid, T** out, const char* failure) {
    void* object = nullptr;
    const int32_t r = CoCreateInstance(clsid, iid, &object);
    if (r != IME_S_OK || !object) {
        ImeDebugTrace(failure, r);
        *out = nullptr;
        return false;
    }
    *out = static_cast<T*>(object);
    return true;
}

// A failure returns at once and leaves the parts already made in g_ctf, where CtfStartup has
// CtfShutdown release them. Only the keystroke manager and the real document manager may be
// missing without failing the start.
bool Start() {
    if (!Create(CLSID_TF_ThreadMgr, IID_ITfThreadMgr, &g_ctf.threadMgr, "Creating CLSID_TF_ThreadMgr failed (%d)"))
        return false;
    if (!Create(CLSID_TF_CategoryMgr, IID_ITfCategoryMgr, &g_ctf.categoryMgr,
                "Creating CLSID_TF_CategoryMgr failed (%d)"))
        return false;
    g_ctf.keyMgr = Ask<ITfKeystrokeMgr>(g_ctf.threadMgr, IID_ITfKeystrokeMgr);
    // Not fatal: CtfGetMessage then delivers keys without offering them to the text service.
    if (!g_ctf.keyMgr) ImeDebugTrace("Creating KeyMgr failed (%d)", IME_E_NOINTERFACE);
    g_ctf.pump = Ask<ITfMessagePump>(g_ctf.threadMgr, IID_ITfMessagePump);
    if (!g_ctf.pump) {
        ImeDebugTrace("Creating MsgPump failed (%d)", IME_E_NOINTERFACE);
        return false;
    }
    if (!Create(CLSID_TF_DisplayAttributeMgr, IID_ITfDisplayAttributeMgr, &g_ctf.attrMgr,
                "Create Display AttrMgr failed (%d)"))
        return false;
    ImeHresult r = g_ctf.threadMgr->CreateDocumentMgr(&g_ctf.emptyDocs);
    if (r != IME_S_OK || !g_ctf.emptyDocs) {
        ImeDebugTrace("Create Empty DocumentMgr failed (%d)", r);
        g_ctf.emptyDocs = nullptr;
        return false;
    }
    r = g_ctf.threadMgr->CreateDocumentMgr(&g_ctf.docs);
    // Not fatal either: CtfFocusDocument then puts the focus on the empty document even when the
    // real one is asked for.
    if (r != IME_S_OK || !g_ctf.docs) {
        ImeDebugTrace("Create DocumentMgr failed (%d)", r);
        g_ctf.docs = nullptr;
    }
    // Stored before it is advised, so that a failed Advise still leaves the sink where CtfShutdown
    // releases it.
    g_ctf.uiSink = new UiElementSink();
    if (!g_ctf.uiSink->Advise(g_ctf.threadMgr)) {
        ImeDebugTrace("UIElementSink failed (%d)", IME_E_FAIL);
        return false;
    }
    if (!Create(CLSID_TF_InputProcessorProfiles, IID_ITfInputProcessorProfiles, &g_ctf.profiles,
                "Create CLSID_TF_InputProcessorProfiles failed (%d)"))
        return false;
    g_ctf.profileSink = new ProfileSink();
    if (!g_ctf.profileSink->Advise(g_ctf.threadMgr)) {
        ImeDebugTrace("Create ITfInputProcessorProfileActivationSink Advise failed (%d)", IME_E_FAIL);
        return false;
    }
    return true;
}

}  // namespace

ImeHresult CtfCompartment::QueryInterface(const ImeGuid& iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_ITfCompartmentEventSink) {
        ++refCount;
        *out = static_cast<ITfCompartmentEventSink*>(this);
        return IME_S_OK;
    }
    *out = nullptr;
    return IME_E_NOINTERFACE;
}

uint32_t CtfCompartment::Release() {
    const uint32_t left = --refCount;
    if (left == 0) delete this;
    return left;
}

CtfCompartment::~CtfCompartment() {
    // UnwatchAll sets the count to 0, so this loop only meets entries when the last reference was
    // released without it.
    for (uint32_t i = 0; i < count; ++i) ASSERT(entries[i].cookie == kNotAdvised);
    MemFree(entries);
}

// Stops at the first match, so a change calls back once even if an id was entered twice; changes
// of other ids are ignored.
ImeHresult CtfCompartment::OnChange(const ImeGuid& id) {
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].id == id) {
            if (onChange) onChange(user, id);
            break;
        }
    return IME_S_OK;
}

// The entry is kept even when advising fails and false is returned, because it owns the
// compartment reference that UnwatchAll gives back.
bool CtfCompartment::Watch(ITfCompartmentMgr* compartments, const ImeGuid& id) {
    ITfCompartment* c = nullptr;
    if (!compartments || compartments->GetCompartment(id, &c) != IME_S_OK || !c) return false;
    if (count == capacity) {
        // Grows in steps of ten, and from the null pointer the first time. The entry reference is
        // taken only afterwards, as growing may move the array.
        capacity += 10;
        entries = static_cast<Entry*>(MEM_REALLOC(entries, capacity * uint32_t(sizeof(Entry))));
    }
    Entry& e = entries[count++];
    e = {id, c, kNotAdvised};
    if (auto* s = Ask<ITfSource>(c, IID_ITfSource)) {
        if (s->AdviseSink(IID_ITfCompartmentEventSink, this, &e.cookie) != IME_S_OK) e.cookie = kNotAdvised;
        s->Release();
    }
    return e.cookie != kNotAdvised;
}

void CtfCompartment::UnwatchAll() {
    for (uint32_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
        // The source is asked for through the compartment, so unadvising has to come before the
        // compartment is dropped. The array and its capacity stay for the next Watch.
        if (e.cookie != kNotAdvised)
            if (auto* s = Ask<ITfSource>(e.compartment, IID_ITfSource)) {
                s->UnadviseSink(e.cookie);
                s->Release();
            }
        e.cookie = kNotAdvised;
        Drop(e.compartment);
    }
    count = 0;
}

uint32_t CtfStartup() {
    g_ctf = Ctf{};
    g_ctf.pageOptions = 1;
    g_ctf.ownUi = true;  // until the device window says the game draws them
    // Only negative results are failures. COM already being initialised on the thread gives a
    // positive result, which still has to be paired with CoUninitialize; the flag below records
    // that.
    if (CoInitialize() < 0) return 0;
    g_ctf.coInitialized = true;
    if (Start()) return 1;
    CtfShutdown();
    return 0;
}

// Also serves a start that stopped halfway, as every step tests its member. Sinks are unadvised
// before they are released, the thread manager goes after everything obtained through it, and COM
// is closed when no interface is held any more.
void CtfShutdown() {
    g_ctf.shuttingDown = true;
    if (g_ctf.store) {
        g_ctf.store->ReleaseContext();
        Drop(g_ctf.store);
    }
    Drop(g_ctf.attrMgr);
    Drop(g_ctf.emptyDocs);
    // Takes the contexts off the document manager before its reference is given back.
    if (g_ctf.docs) g_ctf.docs->Pop(TF_POPF_ALL);
    Drop(g_ctf.docs);
    Drop(g_ctf.pump);
    Drop(g_ctf.keyMgr);
    Drop(g_ctf.categoryMgr);
    if (g_ctf.uiSink) g_ctf.uiSink->Unadvise();
    Drop(g_ctf.uiSink);
    if (g_ctf.profileSink) g_ctf.profileSink->Unadvise();
    Drop(g_ctf.profileSink);
    if (g_ctf.watcher) g_ctf.watcher->UnwatchAll();
    Drop(g_ctf.watcher);
    Drop(g_ctf.profiles);
    // Pairs with a successful ActivateEx only; CtfAttachDocument may never have run, or may have
    // failed.
    if (g_ctf.threadMgr && g_ctf.activated) g_ctf.threadMgr->Deactivate();
    Drop(g_ctf.threadMgr);
    if (g_ctf.coInitialized) CoUninitialize();
    g_ctf = Ctf{};
}

void CtfAttachDocument(uint32_t window) {
    // Kept even if the rest fails, because Post addresses its messages to this window.
    g_ctf.window = window;
    if (!g_ctf.threadMgr) return;
    auto* ex = Ask<ITfThreadMgrEx>(g_ctf.threadMgr, IID_ITfThreadMgrEx);
    if (!ex) {
        ImeDebugTrace("Creating ThreadMgrEx failed (%d)", IME_E_NOINTERFACE);
        return;
    }
    // Fills in the client id, which AttachContext needs below, so activation must come first. The
    // flag limits activation to text services that let the application draw their UI elements.
    const ImeHresult r = ex->ActivateEx(&g_ctf.clientId, TF_TMAE_UIELEMENTENABLEDONLY);
    ex->Release();
    if (r != IME_S_OK) {
        ImeDebugTrace("Activate ThreadMgr failed (%d)", r);
        return;
    }
    g_ctf.activated = true;
    // Without the real document manager the store has no context to be
    // edited through; it still follows the edit box.
    g_ctf.store = new CoTextStoreACP(window, 0, {MayPost, EndEdit, nullptr});
    if (g_ctf.docs) g_ctf.store->AttachContext(g_ctf.docs, g_ctf.clientId);
    g_ctf.watcher = new CtfCompartment(OnCompartmentChange, nullptr);
    WatchCompartments();
}

// The focus flag changes only after SetFocus returns, so callbacks made during the call still see
// the previous state. Without a real document manager the flag stays false and no open state is
// posted.
void CtfFocusDocument(uint32_t real) {
    if (!g_ctf.threadMgr) return;
    if (real && g_ctf.docs) {
        g_ctf.threadMgr->SetFocus(g_ctf.docs);
        g_ctf.focused = true;
    } else {
        g_ctf.threadMgr->SetFocus(g_ctf.emptyDocs);
        g_ctf.focused = false;
    }
}

void CtfPostOpenState() { PostState(CurrentLanguage()); }

void CtfAbortCandidates() {
    if (auto* b = ShownList()) {
        b->Abort();
        b->Release();
    }
}

void CtfSelectCandidate(uint32_t candidate) {
    if (auto* b = ShownList()) {
        b->SetSelection(candidate);
        b->Release();
    }
}

void CtfEndComposition() {
    CoTextStoreACP* store = g_ctf.store;
    if (!store) return;
    // Cleared first, so that anything the termination calls back into already finds the
    // composition ended.
    store->composing = false;
    if (auto* services = Ask<ITfContextOwnerCompositionServices>(store->context,
                                                                 IID_ITfContextOwnerCompositionServices)) {
        // A null view asks for all compositions of the context to be ended.
        services->TerminateComposition(nullptr);
        services->Release();
    }
}

// The front end's flag is 1 while the game draws the candidate and reading
// windows; this client's own-UI flag is set while the text service shows
// its own.
void CtfSetOwnUi(uint32_t flag) { g_ctf.ownUi = flag == 0; }

// The count may include the edit box's terminating 0 or not; the store
// keeps its own.
void CtfSetText(const char16_t* text, uint32_t count) {
    // Stops at the count or the first 0 character, so "ab" gives 2 whether the count is 2 or 3;
    // null text gives 0.
    uint32_t n = 0;
    while (text && n < count && text[n]) ++n;
    if (g_ctf.store) g_ctf.store->SetDocumentText(text, n);
}

void CtfSetSelection(uint32_t activeEnd, uint32_t start, uint32_t end) {
    if (g_ctf.store) g_ctf.store->SetDocumentSelection(activeEnd, start, end);
}

void CtfSetCompositionRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (g_ctf.store) g_ctf.store->SetCompositionRect({left, top, right, bottom});
}

// Falls back to the plain thread queue while there is no framework pump; a failed call reads as no
// message.
uint32_t CtfPeekMessage(OsInputMsg* msg) {
    if (!g_ctf.pump) return OsInputPeekThreadMessage(msg);
    int32_t result = 0;
    if (g_ctf.pump->PeekMessage(msg, 0, &result) != IME_S_OK) return 0;
    return result ? 1 : 0;
}

uint32_t CtfGetMessage(OsInputMsg* msg, uint32_t* eaten) {
    *eaten = 0;
    if (!g_ctf.pump) return OsInputGetThreadMessage(msg);
    int32_t result = 0;
    if (g_ctf.pump->GetMessage(msg, &result) != IME_S_OK) return 0;
    // The key is first only tested, and handed over for real when the text service says it wants
    // it. It is reported eaten only if that second call took it; the message is returned in either
    // case.
    if (g_ctf.keyMgr && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        const bool down = msg->message == WM_KEYDOWN;
        int32_t tested = 0, taken = 0;
        const ImeHresult t = down ? g_ctf.keyMgr->TestKeyDown(msg->wParam, msg->lParam, &tested)
                                  : g_ctf.keyMgr->TestKeyUp(msg->wParam, msg->lParam, &tested);
        if (t == IME_S_OK && tested) {
            const ImeHresult k = down ? g_ctf.keyMgr->KeyDown(msg->wParam, msg->lParam, &taken)
                                      : g_ctf.keyMgr->KeyUp(msg->wParam, msg->lParam, &taken);
            if (k == IME_S_OK && taken) *eaten = 1;
        }
    }
    // A result of 0, as for WM_QUIT, is passed on as 0.
    return result ? 1 : 0;
}

CoTextStoreACP* CtfTextStore() { return g_ctf.store; }
uint32_t        CtfPageOptions() { return g_ctf.pageOptions; }
uint32_t        CtfOpenCandidateLists() { return g_ctf.uiSink ? g_ctf.uiSink->openLists : 0; }
