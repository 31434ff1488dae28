// The text store: the document the text-services framework edits, which is a
// copy of the focused edit box's text with its selection, the framework's
// lock, the composition the text service is building and one display
// attribute per composed character. The framework reads and changes it
// through the text-store table; the program keeps it in step with the edit
// box through the operations at the end. Formatted text leaves it as a small
// data object of plain UTF-16 text. Window thread only: the lock is the
// framework's re-entrancy protocol, not a thread lock.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Ime/ImeTsfTypes.h"

class CoTextStoreACP;
class ImeTextEditSink;

// What the text store needs of its owner, the text-services client.
struct CoTextStoreOwner {
    // Whether a selection report may be posted: the document has the focus
    // and the client is not shutting down.
    bool (*mayPost)(void* user);
    // The end of an edit of the store's context.
    void (*endEdit)(void* user, CoTextStoreACP* store, ITfContext* context, ITfEditRecord* record);
    void* user;
};

constexpr uint32_t IME_STORE_ATTRIBUTES = 256;

class CoTextStoreACP final : public ITextStoreACP, public ITfContextOwnerCompositionSink {
public:
    // The store of a window (0: none, no layout); `inputScopeAtom` is the
    // default of the input-scope attribute. One reference.
    CoTextStoreACP(uint32_t window, uint32_t inputScopeAtom, const CoTextStoreOwner& owner);

    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override;
    uint32_t   AddRef() override;
    uint32_t   Release() override;

    ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* object, uint32_t mask) override;
    ImeHresult UnadviseSink(ImeUnknown* object) override;
    ImeHresult RequestLock(uint32_t flags, ImeHresult* result) override;
    ImeHresult GetStatus(TsStatus* status) override;
    ImeHresult QueryInsert(int32_t start, int32_t end, uint32_t count, int32_t* outStart, int32_t* outEnd) override;
    ImeHresult GetSelection(int32_t index, uint32_t count, TsSelectionAcp* out, uint32_t* fetched) override;
    ImeHresult SetSelection(uint32_t count, const TsSelectionAcp* selections) override;
    ImeHresult GetText(int32_t start, int32_t end, char16_t* buffer, uint32_t bufferSize, uint32_t* count,
                       TsRunInfo* runs, uint32_t runSize, uint32_t* runCount, int32_t* next) override;
    ImeHresult SetText(uint32_t flags, int32_t start, int32_t end, const char16_t* text, uint32_t count,
                       TsTextChange* change) override;
    ImeHresult GetFormattedText(int32_t start, int32_t end, IImeDataObject** out) override;
    ImeHresult GetEmbedded(int32_t position, const ImeGuid& service, const ImeGuid& iid, ImeUnknown** out) override;
    ImeHresult QueryInsertEmbedded(const ImeGuid* service, const ImeFormatEtc* format, int32_t* insertable) override;
    ImeHresult InsertEmbedded(uint32_t flags, int32_t start, int32_t end, IImeDataObject* object,
                              TsTextChange* change) override;
    ImeHresult InsertTextAtSelection(uint32_t flags, const char16_t* text, uint32_t count, int32_t* outStart,
                                     int32_t* outEnd, TsTextChange* change) override;
    ImeHresult InsertEmbeddedAtSelection(uint32_t flags, IImeDataObject* object, int32_t* outStart, int32_t* outEnd,
                                         TsTextChange* change) override;
    ImeHresult RequestSupportedAttrs(uint32_t flags, uint32_t count, const ImeGuid* ids) override;
    ImeHresult RequestAttrsAtPosition(int32_t position, uint32_t count, const ImeGuid* ids, uint32_t flags) override;
    ImeHresult RequestAttrsTransitioningAtPosition(int32_t position, uint32_t count, const ImeGuid* ids,
                                                   uint32_t flags) override;
    ImeHresult FindNextAttrTransition(int32_t start, int32_t halt, uint32_t count, const ImeGuid* ids, uint32_t flags,
                                      int32_t* next, int32_t* found, int32_t* offset) override;
    ImeHresult RetrieveRequestedAttrs(uint32_t count, TsAttrVal* out, uint32_t* fetched) override;
    ImeHresult GetEndACP(int32_t* end) override;
    ImeHresult GetActiveView(uint32_t* view) override;
    ImeHresult GetACPFromPoint(uint32_t view, const int32_t point[2], uint32_t flags, int32_t* out) override;
    ImeHresult GetTextExt(uint32_t view, int32_t start, int32_t end, ImeRect* rect, int32_t* clipped) override;
    ImeHresult GetScreenExt(uint32_t view, ImeRect* rect) override;
    ImeHresult GetWnd(uint32_t view, uint32_t* window) override;

    ImeHresult OnStartComposition(ITfCompositionView* composition, int32_t* ok) override;
    ImeHresult OnUpdateComposition(ITfCompositionView* composition, ImeUnknown* newRange) override;
    ImeHresult OnEndComposition(ITfCompositionView* composition) override;

    // The context on the document manager, with its text edit sink; false
    // (traced) at the step that failed.
    bool AttachContext(ITfDocumentMgr* documents, uint32_t clientId);
    void ReleaseContext();

    // The program's side: each takes a read-write lock unless one is held
    // (then it does nothing) and releases it.
    void SetDocumentText(const char16_t* text, uint32_t count);
    void SetDocumentSelection(uint32_t activeEnd, uint32_t start, uint32_t end);
    void SetCompositionRect(const ImeRect& rect) { compositionRect = rect; }
    // A heap block (MemFree) of the composition snapshot.
    void* Snapshot() const;

    uint32_t Length() const { return uint32_t(text.size()) - 1; }

    // The fields, in order.
    uint32_t refCount = 1;
    uint32_t window;
    ImeUnknown*        sinkUnknown = nullptr;
    ITextStoreACPSink* sink = nullptr;
    uint32_t           sinkMask = 0;
    bool               locked = false;
    uint32_t           lockType = 0;
    bool               pendingReadWrite = false;
    bool               changedDuringLock = false;
    ImeUnknown*        services = nullptr;
    struct Attribute {
        uint32_t   request;  // bit 0 requested, bit 1 value wanted
        ImeGuid    id;
        ImeVariant value, fallback;
    } attributes[3];
    ITfContext*      context = nullptr;
    uint32_t         clientId = 0;
    uint32_t         editCookie = 0;
    ImeTextEditSink* editSink = nullptr;
    uint32_t         editSinkCookie = 0xFFFFFFFFu;
    bool             composing = false;
    char16_t         compositionText[256] = {};
    uint32_t         compositionLength = 0;
    uint32_t         compositionStart = 0, compositionEnd = 0;
    bool             attributesValid = false;
    uint8_t          charAttributes[IME_STORE_ATTRIBUTES] = {};
    std::vector<char16_t> text{0};
    uint32_t         selectionStart = 0, selectionEnd = 0;
    uint32_t         activeEnd = 0;
    bool             interim = false;
    ImeRect          compositionRect{};

    CoTextStoreOwner owner;

private:
    ~CoTextStoreACP();
    bool ReadLocked() const { return locked && (lockType & TS_LF_READ); }
    bool AnyLock() const { return locked && (lockType & (TS_LF_READ | 4)); }
    void ReleaseLock();
    void PostSelection();
    // The program's operations under their own read-write lock.
    template <class F> void UnderOwnLock(F&& work);
};

// The text edit sink the store advises on its context: the end of every
// edit goes to the owner.
class ImeTextEditSink final : public ITfTextEditSink {
public:
    explicit ImeTextEditSink(CoTextStoreACP* owner) : store(owner) {}
    ImeHresult QueryInterface(const ImeGuid& iid, void** out) override;
    uint32_t   AddRef() override { return ++refCount; }
    uint32_t   Release() override;
    ImeHresult OnEndEdit(ITfContext* context, uint32_t readOnlyCookie, ITfEditRecord* record) override;

    uint32_t        refCount = 1;
    CoTextStoreACP* store;
    bool            advised = false;

private:
    ~ImeTextEditSink() = default;
};

// The data object of GetFormattedText: plain text, clipboard format 13.
// A new object of a copy of `text` (null or empty: no text) with one
// reference, the caller's.
IImeDataObject* CtfDataOjbCreate(const char16_t* text);
