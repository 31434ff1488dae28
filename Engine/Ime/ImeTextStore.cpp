/*
 * Holds a game's text document and serves it to a text-services framework, which reads and edits
 * it through COM-style interfaces. The framework advises a sink and asks for a lock; inside the
 * grant it calls back to read text, replace it, move the selection or report composition changes.
 * ReleaseLock then ends the grant, passes on a queued write request and reports layout changes.
 * The program's side sets text and selection under the same lock flag, and takes a flat copy of
 * the whole state with Snapshot. AttachContext must succeed before edit notifications arrive, and
 * ReleaseContext cuts those ties again. A small data object at the end carries a range of text as
 * Unicode global memory.
 */
#include "Engine/Ime/ImeTextStore.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/Os/OsInput.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"

// Header and bytes are two separate zeroed allocations, so a block must go back through
// ImeGlobalFree. A size of 0 gives a valid header whose bytes pointer is null.
ImeGlobal* ImeGlobalAlloc(uint32_t size) {
    auto* g = static_cast<ImeGlobal*>(MemAlloc(sizeof(ImeGlobal), MEM_FLAG_ZERO, __FILE__, __LINE__));
    g->size = size;
    g->bytes = size ? static_cast<uint8_t*>(MemAlloc(size, MEM_FLAG_ZERO, __FILE__, __LINE__)) : nullptr;
    return g;
}

// Accepts null, and a block without bytes. The bytes go first because the header holds the only
// pointer to them.
void ImeGlobalFree(ImeGlobal* memory) {
    if (!memory) return;
    if (memory->bytes) MemFree(memory->bytes);
    MemFree(memory);
}

// ---------------------------------------------------------------- store

CoTextStoreACP::CoTextStoreACP(uint32_t win, uint32_t inputScopeAtom, const CoTextStoreOwner& o)
    : window(win), owner(o) {
    // Each entry starts with no request bits and an empty current value; the last member is the
    // fallback that RetrieveRequestedAttrs hands out. The input scope atom is fixed for the
    // store's lifetime here, while orientation and vertical writing start at 0.
    attributes[0] = {0, IME_ATTR_INPUTSCOPE, {}, {IME_VT_I4, int32_t(inputScopeAtom)}};
    attributes[1] = {0, IME_ATTR_TEXT_ORIENTATION, {}, {IME_VT_I4, 0}};
    attributes[2] = {0, IME_ATTR_TEXT_VERTICALWRITING, {}, {IME_VT_BOOL, 0}};
}

// The context goes first: ReleaseContext unadvises the edit sink and clears its pointer back to
// this store, which must not outlive the object.
CoTextStoreACP::~CoTextStoreACP() {
    ReleaseContext();
    if (sink) sink->Release();
    if (sinkUnknown) sinkUnknown->Release();
    if (services) services->Release();
}

ImeHresult CoTextStoreACP::QueryInterface(const ImeGuid& iid, void** out) {
    if (!out) return IME_E_INVALIDARG;
    // The class has two COM bases, so a request for the unknown is answered through the
    // ITextStoreACP one. COM compares objects by that pointer, and it must be the same on each
    // query.
    if (iid == IID_IUnknown || iid == IID_ITextStoreACP) {
        *out = static_cast<ITextStoreACP*>(this);
    } else if (iid == IID_ITfContextOwnerCompositionSink) {
        *out = static_cast<ITfContextOwnerCompositionSink*>(this);
    } else {
        *out = nullptr;
        return IME_E_NOINTERFACE;
    }
    AddRef();
    return IME_S_OK;
}

uint32_t CoTextStoreACP::AddRef() { return ++refCount; }

// The last reference deletes the store, so callers must not touch a member after a Release that
// may be the last one.
uint32_t CoTextStoreACP::Release() {
    ASSERT(refCount > 0);
    if (--refCount) return refCount;
    delete this;
    return 0;
}

// One sink at a time. Identity is judged by the object's IUnknown pointer, since different
// interface pointers can belong to one object. Advising the same object again only replaces the
// mask; a different one gets CONNECT_E_ADVISELIMIT until UnadviseSink has run.
ImeHresult CoTextStoreACP::AdviseSink(const ImeGuid& iid, ImeUnknown* object, uint32_t mask) {
    if (!object) return IME_E_INVALIDARG;
    ImeUnknown* unknown = nullptr;
    if (object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)) != IME_S_OK || !unknown)
        return IME_E_INVALIDARG;
    if (sinkUnknown) {
        const bool same = unknown == sinkUnknown;
        // The query above added a reference; the store already holds one from the first advise, so
        // this one is surplus in both outcomes.
        unknown->Release();
        if (!same) return CONNECT_E_ADVISELIMIT;
        sinkMask = mask;
        return IME_S_OK;
    }
    if (!(iid == IID_ITextStoreACPSink)) {
        unknown->Release();
        return IME_E_INVALIDARG;
    }
    ITextStoreACPSink* s = nullptr;
    if (object->QueryInterface(IID_ITextStoreACPSink, reinterpret_cast<void**>(&s)) != IME_S_OK || !s) {
        unknown->Release();
        return IME_E_INVALIDARG;
    }
    // Both references taken by the queries are kept from here on, and UnadviseSink or the
    // destructor gives them back.
    sinkUnknown = unknown;
    sink = s;
    sinkMask = mask;
    ImeUnknown* svc = nullptr;
    // The services interface is optional: a sink without it is still accepted, and services stays
    // null.
    if (s->QueryInterface(IID_ITextStoreACPServices, reinterpret_cast<void**>(&svc)) == IME_S_OK) services = svc;
    return IME_S_OK;
}

// Succeeds only for the object that was advised, compared by IUnknown as in AdviseSink. With no
// sink advised the comparison fails too, because the queried pointer is not null, so sink is not
// dereferenced below.
ImeHresult CoTextStoreACP::UnadviseSink(ImeUnknown* object) {
    ImeUnknown* unknown = nullptr;
    if (!object || object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)) != IME_S_OK || !unknown)
        return CONNECT_E_NOCONNECTION;
    const bool same = unknown == sinkUnknown;
    unknown->Release();
    if (!same) return CONNECT_E_NOCONNECTION;
    sink->Release();
    sinkUnknown->Release();
    if (services) services->Release();
    sink = nullptr;
    sinkUnknown = nullptr;
    services = nullptr;
    sinkMask = 0;
    return IME_S_OK;
}

// The return value tells whether the request was well formed; whether the lock was granted is in
// *result. An unlocked store grants at once, and the sink does all its work inside OnLockGranted
// before this returns.
ImeHresult CoTextStoreACP::RequestLock(uint32_t flags, ImeHresult* result) {
    if (!sink) return IME_E_UNEXPECTED;
    if (!result) return IME_E_INVALIDARG;
    if (locked) {
        // A synchronous request must be granted before the call returns, which cannot happen while
        // another lock is running. A read-write request made under a lock that includes reading is
        // queued for ReleaseLock instead; other nested requests fail.
        if (flags & TS_LF_SYNC) {
            *result = TS_E_SYNCHRONOUS;
        } else if ((flags & TS_LF_READWRITE) == TS_LF_READWRITE && (lockType & TS_LF_READ)) {
            pendingReadWrite = true;
            *result = TS_S_ASYNC;
        } else {
            *result = IME_E_FAIL;
        }
        return IME_S_OK;
    }
    locked = true;
    // The sync bit only says how to grant. It is stripped so that lockType holds nothing but the
    // access the lock checks look at.
    lockType = flags & ~TS_LF_SYNC;
    // The sink may let go of the store inside the grant.
    AddRef();
    *result = sink->OnLockGranted(lockType);
    // This must come before Release, which may delete the store if the sink gave up its own
    // reference during the grant.
    ReleaseLock();
    Release();
    return IME_S_OK;
}

// The lock is cleared first, since the RequestLock below would otherwise be treated as nested and
// queued again.
void CoTextStoreACP::ReleaseLock() {
    locked = false;
    lockType = 0;
    if (pendingReadWrite && sink) {
        // Cleared before the request because RequestLock ends in ReleaseLock itself; a flag still
        // set would start the same grant over and over.
        pendingReadWrite = false;
        ImeHresult ignored;
        RequestLock(TS_LF_READWRITE, &ignored);
    }
    // An edit made in the nested grant above is reported by the nested call, which clears the
    // flag, so the sink gets one report rather than two. The store is unlocked by now, so the sink
    // may ask for a new lock from inside OnLayoutChange.
    if (changedDuringLock) {
        changedDuringLock = false;
        if (sink) sink->OnLayoutChange(TS_LC_CHANGE, 0);
    }
}

ImeHresult CoTextStoreACP::GetStatus(TsStatus* status) {
    if (!status) return IME_E_INVALIDARG;
    status->dynamicFlags = 0;
    status->staticFlags = TS_SS_REGIONS;
    return IME_S_OK;
}

// Checks the range and echoes it unchanged. The length of the text to insert is ignored, as the
// store sets no limit on it here.
ImeHresult CoTextStoreACP::QueryInsert(int32_t start, int32_t end, uint32_t, int32_t* outStart, int32_t* outEnd) {
    if (end < start || end > int32_t(Length()) || start < 0) return IME_E_INVALIDARG;
    if (outStart) *outStart = start;
    if (outEnd) *outEnd = end;
    return IME_S_OK;
}

// The document has a single selection, so the default index, 0 and 1 all return it. The fetched
// count is zeroed before the lock check, so a refused caller sees none.
ImeHresult CoTextStoreACP::GetSelection(int32_t index, uint32_t count, TsSelectionAcp* out, uint32_t* fetched) {
    if (!out || !fetched) return IME_E_INVALIDARG;
    *fetched = 0;
    if (!ReadLocked()) return TS_E_NOLOCK;
    if (count == 0) return IME_S_OK;
    if (index != TS_DEFAULT_SELECTION && index != 0 && index != 1) return IME_E_INVALIDARG;
    out->start = int32_t(selectionStart);
    out->end = int32_t(selectionEnd);
    // For a selection 2 to 5, an active end of 2 reports TS_AE_START and 5 reports TS_AE_END. An
    // empty selection whose active end matches it counts as START, and an interim one has no
    // active end.
    out->activeEnd = interim ? TS_AE_NONE : selectionStart == activeEnd ? TS_AE_START : TS_AE_END;
    out->interim = interim;
    *fetched = 1;
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::SetSelection(uint32_t count, const TsSelectionAcp* selections) {
    if (!selections || count > 1) return IME_E_INVALIDARG;
    if (!AnyLock()) return TS_E_NOLOCK;
    if (count == 0) return IME_S_OK;
    const TsSelectionAcp& s = selections[0];
    // Ends outside the document are held to it; a start past the end is
    // the end (the framework never asks for one).
    const uint32_t l = Length();
    selectionEnd = uint32_t(std::clamp<int32_t>(s.end, 0, int32_t(l)));
    // The start is held to the already clamped end, which keeps start <= end for the erase in
    // InsertTextAtSelection. In a text of length 4, a request for 6 to 9 becomes 4 to 4, and 3 to
    // 1 becomes 1 to 1.
    selectionStart = std::min(uint32_t(std::clamp<int32_t>(s.start, 0, int32_t(l))), selectionEnd);
    interim = s.interim != 0;
    activeEnd = (s.activeEnd == TS_AE_START && !interim) ? selectionStart : selectionEnd;
    // While a composition runs, selection moves are kept in the store and not posted to the
    // window.
    if (!composing) PostSelection();
    return IME_S_OK;
}

// Tells the game window about the selection with a posted message, so the receiver runs outside
// the framework's lock callback. An owner without a mayPost callback counts as permitting it.
void CoTextStoreACP::PostSelection() {
    if (owner.mayPost && !owner.mayPost(owner.user)) return;
    auto* r = static_cast<OsInputRecord*>(MemAlloc(sizeof(OsInputRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
    r->kind = OS_INPUT_IME_F;
    r->x = int32_t(activeEnd);
    r->y = 0;
    r->a = selectionStart;
    r->b = selectionEnd;
    const OsInputMsg msg{window, IME_POST_EVENT, 0, 0, reinterpret_cast<uintptr_t>(r)};
    // The message carries the record's address, so after a successful post the record belongs to
    // whoever handles it. Only a refused post leaves it to be freed here.
    if (!OsInputPostIme(&msg)) MemFree(r);
}

// Copies as much of the range as fits and tells the caller where to go on. With length 10, start 4
// and end -1 there are 6 characters; a buffer of 4 gets 4 of them, count is 4 and next is 8.
ImeHresult CoTextStoreACP::GetText(int32_t start, int32_t end, char16_t* buffer, uint32_t bufferSize,
                                   uint32_t* count, TsRunInfo* runs, uint32_t runSize, uint32_t* runCount,
                                   int32_t* next) {
    if (!ReadLocked()) return TS_E_NOLOCK;
    if (count) *count = 0;
    if (runCount) *runCount = 0;
    if (next) *next = start;
    const int32_t l = int32_t(Length());
    if (start < 0 || start > l) return TS_E_INVALIDPOS;
    // An end past the text would read past it; an end before the start
    // other than -1 ("to the end") names no range.
    if (end > l || (end < start && end != -1)) return TS_E_INVALIDPOS;
    if (start == l) return IME_S_OK;
    uint32_t n = uint32_t(end == -1 ? l - start : end - start);
    // Without a buffer n is not cut to bufferSize, so a caller can measure the range first, as
    // GetFormattedText does.
    if (buffer) {
        n = std::min(n, bufferSize);
        std::memcpy(buffer, text.data() + start, n * sizeof(char16_t));
    }
    if (count) *count = n;
    if (runs && runSize > 0 && runCount) {
        // The text has no hidden or opaque parts, so one plain run covers all that was returned.
        runs[0] = {n, TS_RT_PLAIN};
        *runCount = 1;
    }
    if (next) *next = start + int32_t(n);
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::SetText(uint32_t, int32_t start, int32_t end, const char16_t* newText, uint32_t n,
                                   TsTextChange* change) {
    // The range is held to the document; a reversed or negative one names
    // nothing to replace.
    if (start < 0 || end < start) return TS_E_INVALIDPOS;
    if (!AnyLock()) return TS_E_NOLOCK;
    const uint32_t l = Length();
    // The replacement is done by selecting the range and inserting over it. In a text of length 8,
    // a range of 3 to 100 becomes 3 to 8. Afterwards the selection covers the new text.
    selectionStart = std::min(uint32_t(start), l);
    selectionEnd = std::min(uint32_t(end), l);
    interim = false;
    return InsertTextAtSelection(TS_IAS_NOQUERY, newText, n, nullptr, nullptr, change);
}

// Needs two passes over GetText: the first has no buffer and only checks the range and yields its
// length, the second copies. The caller receives the new object's single reference.
ImeHresult CoTextStoreACP::GetFormattedText(int32_t start, int32_t end, IImeDataObject** out) {
    if (!out) return IME_E_INVALIDARG;
    *out = nullptr;
    if (!ReadLocked()) return TS_E_NOLOCK;
    uint32_t n = 0;
    const ImeHresult r = GetText(start, end, nullptr, 0, &n, nullptr, 0, nullptr, nullptr);
    if (r != IME_S_OK) return r;
    // The extra element stays zero and ends the string, since the data object finds the length by
    // looking for a terminator.
    std::vector<char16_t> copy(n + 1, 0);
    GetText(start, end, copy.data(), n, &n, nullptr, 0, nullptr, nullptr);
    *out = CtfDataOjbCreate(copy.data());
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::GetEmbedded(int32_t, const ImeGuid&, const ImeGuid&, ImeUnknown**) {
    ImeDebugTrace("CoTextStoreACP::GetEmbedded Not implemented");
    return IME_E_NOTIMPL;
}

ImeHresult CoTextStoreACP::QueryInsertEmbedded(const ImeGuid*, const ImeFormatEtc*, int32_t* insertable) {
    if (insertable) *insertable = 0;
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::InsertEmbedded(uint32_t, int32_t, int32_t, IImeDataObject*, TsTextChange*) {
    ImeDebugTrace("CoTextStoreACP::InsertEmbedded Not implemented");
    return IME_E_NOTIMPL;
}

// Replaces the selection with the new text and leaves that text selected. With "abcdef", selection
// 1 to 3 and four new characters, oldEnd is 3, newEnd is 5, the change reads {1, 3, 5} and the
// selection becomes 1 to 5.
ImeHresult CoTextStoreACP::InsertTextAtSelection(uint32_t flags, const char16_t* newText, uint32_t n,
                                                 int32_t* outStart, int32_t* outEnd, TsTextChange* change) {
    // NOQUERY and QUERYONLY contradict each other, and under NOQUERY a null text with a nonzero
    // length has nothing to copy from.
    if (((flags & TS_IAS_NOQUERY) && !newText && n) || (flags & (TS_IAS_NOQUERY | TS_IAS_QUERYONLY)) ==
                                                           (TS_IAS_NOQUERY | TS_IAS_QUERYONLY))
        return IME_E_INVALIDARG;
    if (!AnyLock()) return TS_E_NOLOCK;
    // A query reports the range that an insertion would replace and changes nothing.
    if (flags & TS_IAS_QUERYONLY) {
        if (outStart) *outStart = int32_t(selectionStart);
        if (outEnd) *outEnd = int32_t(selectionEnd);
        return IME_S_OK;
    }
    // A null text inserts nothing, so the call simply deletes the selection.
    if (!newText) n = 0;
    const uint32_t oldEnd = selectionEnd;
    text.erase(text.begin() + selectionStart, text.begin() + selectionEnd);
    text.insert(text.begin() + selectionStart, newText, newText + n);
    const uint32_t newEnd = selectionStart + n;
    if (!(flags & TS_IAS_NOQUERY)) {
        if (outStart) *outStart = int32_t(selectionStart);
        if (outEnd) *outEnd = int32_t(newEnd);
    }
    if (change) *change = {int32_t(selectionStart), int32_t(oldEnd), int32_t(newEnd)};
    selectionEnd = newEnd;
    // The active end at the old end moves with it, and one left past a
    // shortened text is held to it: the selection reports and snapshots
    // never name a place outside the document.
    if (activeEnd == oldEnd) activeEnd = newEnd;
    activeEnd = std::min(activeEnd, Length());
    // The sink is not called in the middle of its own grant; ReleaseLock sends the layout change
    // once the lock is gone.
    changedDuringLock = true;
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::InsertEmbeddedAtSelection(uint32_t, IImeDataObject*, int32_t*, int32_t*, TsTextChange*) {
    ImeDebugTrace("CoTextStoreACP::InsertEmbeddedAtSelection Not supported");
    return IME_E_NOTIMPL;
}

// Marks the named attributes for a later RetrieveRequestedAttrs: bit 1 means requested, bit 2 that
// the caller asked for the value. Unknown ids are passed over and still give success.
ImeHresult CoTextStoreACP::RequestSupportedAttrs(uint32_t flags, uint32_t count, const ImeGuid* ids) {
    for (Attribute& a : attributes) a.value = {};
    for (uint32_t i = 0; ids && i < count; ++i)
        for (Attribute& a : attributes)
            if (a.id == ids[i]) {
                a.request |= 1;
                if (flags & TS_ATTR_FIND_WANT_VALUE)
                    a.request |= 2;
                else
                    a.value = a.fallback;
            }
    return IME_S_OK;
}

// Attributes are the same throughout the document, so the position is only checked for range.
ImeHresult CoTextStoreACP::RequestAttrsAtPosition(int32_t position, uint32_t count, const ImeGuid* ids,
                                                  uint32_t flags) {
    if (position < 0 || position > int32_t(Length())) return TS_E_INVALIDPOS;
    return RequestSupportedAttrs(flags, count, ids);
}

ImeHresult CoTextStoreACP::RequestAttrsTransitioningAtPosition(int32_t, uint32_t, const ImeGuid*, uint32_t) {
    ImeDebugTrace("CoTextStoreACP::RequestAttrsTransitioningAtPosition Not implemented");
    return IME_E_NOTIMPL;
}

ImeHresult CoTextStoreACP::FindNextAttrTransition(int32_t, int32_t, uint32_t, const ImeGuid*, uint32_t, int32_t*,
                                                  int32_t*, int32_t*) {
    ImeDebugTrace("CoTextStoreACP::FindNextAttrTransition Not implemented");
    return IME_E_NOTIMPL;
}

// Hands out and clears the pending requests. The request bits are cleared even for entries that do
// not fit: with two requested and room for one, fetched is 1 and the next call returns 0.
ImeHresult CoTextStoreACP::RetrieveRequestedAttrs(uint32_t count, TsAttrVal* out, uint32_t* fetched) {
    uint32_t n = 0;
    for (Attribute& a : attributes) {
        if (!(a.request & 1)) continue;
        if (n < count && out) out[n++] = {a.id, 0, a.fallback};
        a.request = 0;
    }
    if (fetched) *fetched = n;
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::GetEndACP(int32_t* end) {
    if (!AnyLock()) return TS_E_NOLOCK;
    if (!end) return IME_E_INVALIDARG;
    *end = int32_t(Length());
    return IME_S_OK;
}

// There is one view, numbered 0; the extent and window methods reject other numbers.
ImeHresult CoTextStoreACP::GetActiveView(uint32_t* view) {
    if (!view) return IME_E_INVALIDARG;
    *view = 0;
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::GetACPFromPoint(uint32_t, const int32_t*, uint32_t, int32_t*) {
    ImeDebugTrace("CoTextStoreACP::GetACPFromPoint Not implemented");
    return IME_E_NOTIMPL;
}

namespace {
// Maps the two corners separately, because the conversion works on points and not on rectangles.
ImeRect ToScreen(uint32_t window, const ImeRect& r) {
    int32_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    ImeOsClientToScreen(window, &x0, &y0);
    ImeOsClientToScreen(window, &x1, &y1);
    return {x0, y0, x1, y1};
}
}  // namespace

// The character range is ignored: whatever is asked for, the answer is compositionRect in screen
// coordinates. That rectangle must be kept current for the input method's windows to appear beside
// the text.
ImeHresult CoTextStoreACP::GetTextExt(uint32_t view, int32_t, int32_t, ImeRect* rect, int32_t* clipped) {
    if (!rect || !clipped || view != 0) return IME_E_INVALIDARG;
    if (!window) {
        ImeDebugTrace("CoTextStoreACP::GetTextExt Not supported");
        return TS_E_NOLAYOUT;
    }
    if (!ReadLocked()) return TS_E_NOLOCK;
    int32_t client[4];
    ImeOsGetClientRect(window, client);
    const ImeRect& c = compositionRect;
    // Clipped means not wholly inside the client area; the rectangle itself is returned uncut.
    // With a client width of 800, a right edge of 810 gives clipped = 1.
    const bool inside = c.left >= client[0] && c.top >= client[1] && c.right <= client[2] && c.bottom <= client[3];
    *rect = ToScreen(window, c);
    *clipped = inside ? 0 : 1;
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::GetScreenExt(uint32_t view, ImeRect* rect) {
    // Needs no lock, as it reads only the window's client area and no document state.
    if (!rect) return IME_E_INVALIDARG;
    *rect = {};
    if (view != 0) return IME_E_INVALIDARG;
    if (!window) {
        ImeDebugTrace("CoTextStoreACP::GetTextExt Not supported");
        return TS_E_NOLAYOUT;
    }
    int32_t client[4];
    ImeOsGetClientRect(window, client);
    *rect = ToScreen(window, {client[0], client[1], client[2], client[3]});
    return IME_S_OK;
}

ImeHresult CoTextStoreACP::GetWnd(uint32_t view, uint32_t* out) {
    if (view != 0 || !out) return IME_E_INVALIDARG;
    *out = window;
    return IME_S_OK;
}

// ---------------------------------------------------------------- composition sink

namespace {
// The start and length of a range (0 and 0 when it cannot be read).
bool Extent(ImeUnknown* range, int32_t* start, int32_t* length) {
    *start = *length = 0;
    if (!range) return false;
    ITfRangeACP* acp = nullptr;
    if (range->QueryInterface(IID_ITfRangeACP, reinterpret_cast<void**>(&acp)) != IME_S_OK || !acp) return false;
    const bool ok = acp->GetExtent(start, length) == IME_S_OK;
    acp->Release();
    // Both values are reset together, so callers that ignore the result, such as
    // OnUpdateComposition, still get a usable empty range at 0.
    if (!ok || *start < 0 || *length < 0) *start = *length = 0;
    return ok;
}

// Start and length of the range a composition covers. The reference from GetRange is dropped on
// each path that obtained one.
bool ViewExtent(ITfCompositionView* view, int32_t* start, int32_t* length) {
    *start = *length = 0;
    ImeUnknown* range = nullptr;
    if (!view || view->GetRange(&range) != IME_S_OK || !range) return false;
    const bool ok = Extent(range, start, length);
    range->Release();
    return ok;
}
}  // namespace

ImeHresult CoTextStoreACP::OnStartComposition(ITfCompositionView*, int32_t* ok) {
    // A second start during a running composition changes nothing and is still accepted.
    if (!composing) {
        composing = true;
        attributesValid = false;
        interim = false;
    }
    if (ok) *ok = 1;
    return IME_S_OK;
}

// Copies the composition's current text and place out of the document. A null range means the
// range did not change, so there is nothing to record.
ImeHresult CoTextStoreACP::OnUpdateComposition(ITfCompositionView* composition, ImeUnknown* newRange) {
    if (!newRange) return IME_S_OK;
    int32_t oldStart, oldLength, start, length;
    ViewExtent(composition, &oldStart, &oldLength);
    Extent(newRange, &start, &length);
    const uint32_t l = Length();
    // The framework's range is held to the document.
    start = std::min<int32_t>(start, int32_t(l));
    // Relies on start having been clamped just above, which keeps the result from going negative.
    // In a text of length 10, start 8 and length 5 leave a length of 2.
    length = std::min<int32_t>(length, int32_t(l) - start);
    // When the composition shrinks from the left, the text before the new start is finished and
    // the active end must not stay behind in it. Going from 2 with length 6 to 5 with length 3
    // moves an active end of 2 to 5.
    if (oldStart < start && oldLength > length) activeEnd = std::max(activeEnd, uint32_t(start));
    // compositionText keeps at most IME_STRING_MAX characters and needs one more element for the
    // terminator. compositionLength still records the full length, so it can exceed what the copy
    // holds.
    const uint32_t kept = std::min<uint32_t>(uint32_t(length), IME_STRING_MAX);
    if (uint32_t(length) == compositionLength &&
        std::memcmp(text.data() + start, compositionText, kept * sizeof(char16_t)) == 0)
        return IME_S_OK;
    std::memcpy(compositionText, text.data() + start, kept * sizeof(char16_t));
    compositionText[kept] = 0;
    compositionLength = uint32_t(length);
    compositionStart = uint32_t(start);
    compositionEnd = uint32_t(start + length);
    return IME_S_OK;
}

// The composed text stays in the document; only the composition state is dropped. Its range
// collapses to the point after the text, and with composing off SetSelection posts again.
ImeHresult CoTextStoreACP::OnEndComposition(ITfCompositionView* composition) {
    int32_t start, length;
    ViewExtent(composition, &start, &length);
    if (length != 0) activeEnd = selectionEnd;
    composing = false;
    compositionLength = 0;
    compositionText[0] = 0;
    attributesValid = false;
    interim = false;
    compositionStart = compositionEnd = uint32_t(start + length);
    return IME_S_OK;
}

// ---------------------------------------------------------------- context

bool CoTextStoreACP::AttachContext(ITfDocumentMgr* documents, uint32_t id) {
    // Creates a context over this store, pushes it on the document manager and advises an edit
    // sink on it, in that order. A failure after creation leaves the context and sink in the
    // members, where ReleaseContext or the destructor cleans them up.
    clientId = id;
    if (!documents) return false;
    ImeHresult r = documents->CreateContext(id, 0, static_cast<ITextStoreACP*>(this), &context, &editCookie);
    if (r != IME_S_OK || !context) {
        ImeDebugTrace("CreateContext failed (%d)", r);
        context = nullptr;
        return false;
    }
    r = documents->Push(context);
    if (r != IME_S_OK) {
        ImeDebugTrace("Push context failed (%d)", r);
        return false;
    }
    editSink = new ImeTextEditSink(this);
    ITfSource* source = nullptr;
    r = context->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source));
    if (r == IME_S_OK && source) {
        r = source->AdviseSink(IID_ITfTextEditSink, editSink, &editSinkCookie);
        source->Release();
    }
    // The all-ones cookie stands for no connection, as in ReleaseContext, so a success code
    // without a cookie counts as failure too.
    if (r != IME_S_OK || editSinkCookie == 0xFFFFFFFFu) {
        ImeDebugTrace("Create TextEditNotifySink Advise failed (%d)", r);
        editSinkCookie = 0xFFFFFFFFu;
        return false;
    }
    // Set only once the connection exists: it decides whether ReleaseContext unadvises, and
    // ImeTextEditSink::Release asserts that it is off before the sink is deleted.
    editSink->advised = true;
    return true;
}

// May be called repeatedly, since each pointer is nulled once it is released. Unadvising needs the
// context, so the context is released last.
void CoTextStoreACP::ReleaseContext() {
    if (editSink) {
        if (editSink->advised && context) {
            ITfSource* source = nullptr;
            if (context->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source)) == IME_S_OK && source) {
                source->UnadviseSink(editSinkCookie);
                source->Release();
            }
        }
        editSink->advised = false;
        editSinkCookie = 0xFFFFFFFFu;
        // The framework may still hold a reference to the sink after this. With the pointer
        // cleared, a late OnEndEdit does nothing instead of reaching a store that is gone.
        editSink->store = nullptr;
        editSink->Release();
        editSink = nullptr;
    }
    if (context) context->Release();
    context = nullptr;
    clientId = 0;
    editCookie = 0;
}

// ---------------------------------------------------------------- the program's side

template <class F> void CoTextStoreACP::UnderOwnLock(F&& work) {
    // While a lock is held the work is skipped, not queued, and the caller is not told. Text and
    // selection therefore cannot change under the framework in the middle of a grant.
    if (locked) return;
    locked = true;
    lockType = TS_LF_READWRITE;
    work();
    ReleaseLock();
}

// Replaces the whole document; a null text makes it empty whatever n says. The trailing zero is
// part of the stored vector, so Snapshot copies it along. Selection ends past the new text move to
// its end: 4 to 9 becomes 4 to 6 for a length of 6.
void CoTextStoreACP::SetDocumentText(const char16_t* newText, uint32_t n) {
    UnderOwnLock([&] {
        text.assign(newText, newText + (newText ? n : 0));
        text.push_back(0);
        const uint32_t l = Length();
        selectionStart = std::min(selectionStart, l);
        selectionEnd = std::min(selectionEnd, l);
        activeEnd = std::min(activeEnd, l);
    });
}

// Accepts the ends in either order: in a text of length 6, start 9 and end 3 become 3 to 6. The
// change came from the program, so it is not posted back to it.
void CoTextStoreACP::SetDocumentSelection(uint32_t active, uint32_t start, uint32_t end) {
    UnderOwnLock([&] {
        const uint32_t l = Length();
        selectionStart = std::min({start, end, l});
        selectionEnd = std::min(std::max(start, end), l);
        activeEnd = std::min(active, l);
    });
}

// Returns one allocated block holding the header, then the text with its trailing zero, then the
// attribute runs; the two byte counts in the header locate the parts. The store keeps no pointer
// to the block, so it belongs to the caller.
void* CoTextStoreACP::Snapshot() const {
    std::vector<ImeRun> runs;
    if (attributesValid) {
        // Positions past the attribute array have no attribute of their own:
        // the composition's runs stop there.
        const uint32_t end = std::min({compositionStart + compositionLength, IME_STORE_ATTRIBUTES, Length()});
        for (uint32_t p = compositionStart; p < end; ++p) {
            // Neighbours with the same attribute join into one half-open run. Attributes 1, 1, 2
            // at positions 4, 5 and 6 give {4, 6, 1} and {6, 7, 2}. charAttributes is indexed by
            // document position, not by offset in the composition.
            if (!runs.empty() && runs.back().end == p && runs.back().attribute == charAttributes[p])
                ++runs.back().end;
            else
                runs.push_back({p, p + 1, charAttributes[p]});
        }
    }
    const ImeSnapshotHeader h = {selectionStart, selectionEnd, activeEnd, composing ? 1u : 0u, interim ? 1u : 0u,
                                 uint32_t(runs.size()), uint32_t(text.size() * sizeof(char16_t)),
                                 uint32_t(runs.size() * sizeof(ImeRun))};
    auto* block = static_cast<uint8_t*>(MemAlloc(uint32_t(sizeof h) + h.textBytes + h.runsBytes, 0, __FILE__, __LINE__));
    std::memcpy(block, &h, sizeof h);
    std::memcpy(block + sizeof h, text.data(), h.textBytes);
    // The text size is only a multiple of two bytes, so the runs can begin at an address unsuited
    // to direct access. They are copied bytewise, and a reader should do the same.
    if (!runs.empty()) std::memcpy(block + sizeof h + h.textBytes, runs.data(), h.runsBytes);
    return block;
}

// ---------------------------------------------------------------- text edit sink

ImeHresult ImeTextEditSink::QueryInterface(const ImeGuid& iid, void** out) {
    if (!out) return IME_E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ITfTextEditSink) {
        *out = static_cast<ITfTextEditSink*>(this);
        AddRef();
        return IME_S_OK;
    }
    *out = nullptr;
    return IME_E_NOINTERFACE;
}

uint32_t ImeTextEditSink::Release() {
    ASSERT(refCount > 0);
    if (--refCount) return refCount;
    ASSERT(!advised);  // a sink the context still holds must not go
    delete this;
    return 0;
}

ImeHresult ImeTextEditSink::OnEndEdit(ITfContext* context, uint32_t, ITfEditRecord* record) {
    // The store pointer is null once ReleaseContext has detached the sink, and the owner's
    // callback is optional; in both cases the edit is acknowledged and ignored.
    if (store && store->owner.endEdit) store->owner.endEdit(store->owner.user, store, context, record);
    return IME_S_OK;
}

// ---------------------------------------------------------------- data object

namespace {

// A read-only data object that offers a copy of one string as Unicode text in global memory. The
// destructor is private, so the object lives on the heap and ends through Release.
class CtfDataOjb final : public IImeDataObject {
public:
    explicit CtfDataOjb(const char16_t* text) {
        // Null and empty text allocate nothing; memory stays null and the object then serves a
        // lone terminator.
        if (!text || !*text) return;
        const size_t n = std::char_traits<char16_t>::length(text);
        // The size includes the terminator: "ab" takes 6 bytes. The text is copied, so the
        // caller's buffer may go away afterwards.
        memory = ImeGlobalAlloc(uint32_t((n + 1) * sizeof(char16_t)));
        std::memcpy(memory->bytes, text, memory->size);
    }
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override {
        if (!out) return IME_E_INVALIDARG;
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *out = static_cast<IImeDataObject*>(this);
            AddRef();
            return IME_S_OK;
        }
        *out = nullptr;
        return IME_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refCount; }
    uint32_t Release() override {
        ASSERT(refCount > 0);
        if (--refCount) return refCount;
        delete this;
        return 0;
    }
    // Size of the data as delivered, terminator included; an empty object still delivers one zero
    // character of 2 bytes.
    uint32_t TextBytes() const { return memory ? memory->size : uint32_t(sizeof(char16_t)); }
    // Allocates a block of exactly the needed size and lets GetDataHere fill it. By COM convention
    // the null releaser means that the receiver frees the memory.
    ImeHresult GetData(const ImeFormatEtc* f, ImeStgMedium* medium) override {
        if (!f || !medium || f->format != IME_CF_UNICODETEXT) return IME_E_INVALIDARG;
        medium->global = ImeGlobalAlloc(TextBytes());
        if (!medium->global) return IME_E_OUTOFMEMORY;
        medium->tymed = IME_TYMED_HGLOBAL;
        medium->releaser = nullptr;
        return GetDataHere(f, medium);
    }
    ImeHresult GetDataHere(const ImeFormatEtc* f, ImeStgMedium* medium) override {
        if (!f || f->format != IME_CF_UNICODETEXT) return DV_E_CLIPFORMAT;
        if (!medium || !(medium->tymed & IME_TYMED_HGLOBAL) || !medium->global) return DV_E_TYMED;
        // The caller supplies the block here, and it may be larger than needed; bytes beyond the
        // text are left as they were.
        if (medium->global->size < TextBytes()) return STG_E_MEDIUMFULL;
        if (memory)
            std::memcpy(medium->global->bytes, memory->bytes, memory->size);
        else
            std::memset(medium->global->bytes, 0, sizeof(char16_t));
        return IME_S_OK;
    }
    ImeHresult QueryGetData(const ImeFormatEtc* f) override {
        if (!f || !(f->aspect & IME_DVASPECT_CONTENT)) return DV_E_DVASPECT;
        return f->format == IME_CF_UNICODETEXT && (f->tymed & IME_TYMED_HGLOBAL) ? IME_S_OK : DV_E_TYMED;
    }
    ImeHresult GetCanonicalFormatEtc(const ImeFormatEtc*, ImeFormatEtc* out) override {
        if (!out) return IME_E_INVALIDARG;
        out->targetDevice = nullptr;
        // By COM convention this status tells the caller that the format it asked about is already
        // the canonical one.
        return DATA_S_SAMEFORMATETC;
    }
    ImeHresult SetData(const ImeFormatEtc*, ImeStgMedium*, int32_t) override { return IME_E_NOTIMPL; }
    ImeHresult EnumFormatEtc(uint32_t, void**) override { return IME_E_NOTIMPL; }
    ImeHresult DAdvise(const ImeFormatEtc*, uint32_t, void*, uint32_t*) override { return IME_E_NOTIMPL; }
    ImeHresult DUnadvise(uint32_t) override { return IME_E_NOTIMPL; }
    ImeHresult EnumDAdvise(void**) override { return IME_E_NOTIMPL; }

    // Starts at 1 for the creator, so CtfDataOjbCreate returns the object without a further
    // AddRef.
    uint32_t     refCount = 1;
    ImeFormatEtc format{IME_CF_UNICODETEXT, nullptr, IME_DVASPECT_CONTENT, -1, IME_TYMED_HGLOBAL};
    ImeGlobal*   memory = nullptr;

private:
    ~CtfDataOjb() { ImeGlobalFree(memory); }
};

}  // namespace

IImeDataObject* CtfDataOjbCreate(const char16_t* text) {
    // The creator's reference goes to the caller.
    return new CtfDataOjb(text);
}
