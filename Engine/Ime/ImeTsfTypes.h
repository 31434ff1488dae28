// The text-services framework's objects as the input-method clients see
// them. Each interface is a structure whose first word points to a table of
// its operations in the interface's order (the C++ virtual table of the
// classes below), with its own reference count behind it; an operation that
// is not supported answers IME_E_NOTIMPL. On this system no framework exists:
// the objects on the other side are a stand-in's or a test's, and the
// program's own objects (the text store, the sinks) implement these tables.
// Only the operations the clients call are declared.
#pragma once
#include <cstdint>
#include <cstring>

using ImeHresult = int32_t;

constexpr ImeHresult IME_S_OK = 0;
// A success that is not IME_S_OK: codes are signed, so failures, which have the top bit set, are
// negative. IME_E_NOTIMPL, 0x80004001, reads as -2147467263, while this 1 passes a test for >= 0
// and fails a test for == IME_S_OK. Choose the test knowingly.
constexpr ImeHresult IME_S_FALSE = 1;
constexpr ImeHresult IME_E_NOTIMPL = ImeHresult(0x80004001u);
constexpr ImeHresult IME_E_NOINTERFACE = ImeHresult(0x80004002u);
constexpr ImeHresult IME_E_FAIL = ImeHresult(0x80004005u);
constexpr ImeHresult IME_E_UNEXPECTED = ImeHresult(0x8000FFFFu);
constexpr ImeHresult IME_E_OUTOFMEMORY = ImeHresult(0x8007000Eu);
constexpr ImeHresult IME_E_INVALIDARG = ImeHresult(0x80070057u);
// The text store's own codes. Two pairs share a value in the framework's
// headers: the position and no-connection errors, and the lock and
// advise-limit errors.
constexpr ImeHresult TS_E_INVALIDPOS = ImeHresult(0x80040200u);
constexpr ImeHresult TS_E_NOLOCK = ImeHresult(0x80040201u);
constexpr ImeHresult TS_E_NOLAYOUT = ImeHresult(0x80040206u);
constexpr ImeHresult TS_E_SYNCHRONOUS = ImeHresult(0x80040208u);
// Positive, so it counts as a success. RequestLock gives it through its `result` when the lock is
// put off and OnLockGranted comes after the call has returned.
constexpr ImeHresult TS_S_ASYNC = ImeHresult(0x00040300u);
// Since this equals TS_E_INVALIDPOS, and the next code equals TS_E_NOLOCK, a switch with both
// names of a pair does not compile. Only the operation that answered tells which meaning applies.
constexpr ImeHresult CONNECT_E_NOCONNECTION = ImeHresult(0x80040200u);
constexpr ImeHresult CONNECT_E_ADVISELIMIT = ImeHresult(0x80040201u);
// The data object's codes.
constexpr ImeHresult DV_E_TYMED = ImeHresult(0x80040069u);
constexpr ImeHresult DV_E_CLIPFORMAT = ImeHresult(0x8004006Au);
constexpr ImeHresult DV_E_DVASPECT = ImeHresult(0x8004006Bu);
constexpr ImeHresult STG_E_MEDIUMFULL = ImeHresult(0x80030070u);
// A success code, not an error: GetCanonicalFormatEtc answers it when the canonical format is the
// one passed in.
constexpr ImeHresult DATA_S_SAMEFORMATETC = ImeHresult(0x00040130u);

struct ImeGuid {
    uint32_t a;
    uint16_t b, c;
    uint8_t  d[8];
    // Compares raw bytes, which is valid only while the structure has no padding: 4 + 2 + 2 + 8 =
    // 16 bytes.
    bool operator==(const ImeGuid& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
// Guards the byte comparison above. A new or wider member that brings in padding would let equal
// ids compare as different.
static_assert(sizeof(ImeGuid) == 16);

// Interface ids the text store answers or asks for.
constexpr ImeGuid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr ImeGuid IID_ITextStoreACP = {0x28888FE3, 0xC2A0, 0x483A, {0xA3, 0xEA, 0x8C, 0xB1, 0xCE, 0x51, 0xFF, 0x3D}};
constexpr ImeGuid IID_ITextStoreACPSink = {0x22D44C94, 0xA419, 0x4542, {0xA2, 0x72, 0xAE, 0x26, 0x09, 0x3E, 0xCE, 0xCF}};
constexpr ImeGuid IID_ITextStoreACPServices = {0xAA80E901, 0x2021, 0x11D2, {0x93, 0xE0, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
constexpr ImeGuid IID_ITfContextOwnerCompositionSink = {0x5F20AA40, 0xB57A, 0x4F34,
                                                        {0x96, 0xAB, 0x35, 0x76, 0xF3, 0x77, 0xCC, 0x79}};
constexpr ImeGuid IID_ITfTextEditSink = {0x8127D409, 0xCCD3, 0x4683, {0x96, 0x7B, 0xB4, 0x3D, 0x5B, 0x48, 0x2B, 0xF7}};
constexpr ImeGuid IID_ITfSource = {0x4EA48A35, 0x60AE, 0x446F, {0x8F, 0xD6, 0xE6, 0xA8, 0xD8, 0x24, 0x59, 0xF7}};
constexpr ImeGuid IID_ITfRangeACP = {0x057A6296, 0x029B, 0x4154, {0xB7, 0x9A, 0x0D, 0x46, 0x1D, 0x4E, 0xA9, 0x4C}};
constexpr ImeGuid IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The text store's three supported attributes.
constexpr ImeGuid IME_ATTR_INPUTSCOPE = {0x372E0716, 0x974F, 0x40AC, {0xA0, 0x88, 0x08, 0xCD, 0xC9, 0x2E, 0xBF, 0xBC}};
constexpr ImeGuid IME_ATTR_TEXT_ORIENTATION = {0x6BAB707F, 0x8785, 0x4C39,
                                               {0x8B, 0x52, 0x96, 0xF8, 0x78, 0x30, 0x3F, 0xFB}};
constexpr ImeGuid IME_ATTR_TEXT_VERTICALWRITING = {0x6BBA8195, 0x046F, 0x4EA9,
                                                   {0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B}};

// A variant as the attributes use it: empty, a 4-byte integer or a boolean.
constexpr uint16_t IME_VT_EMPTY = 0, IME_VT_I4 = 3, IME_VT_BOOL = 11;
struct ImeVariant {
    uint16_t vt = IME_VT_EMPTY;
    int32_t  value = 0;  // the integer; a boolean is 0 or -1
    // Compares member by member, so the two padding bytes after `vt` do not count but a leftover
    // `value` does: an empty variant holding 5 differs from a default one. Reset both members when
    // clearing. A boolean true stored as 1 likewise differs from one stored as -1.
    bool operator==(const ImeVariant&) const = default;
};

// The root of every table here. A class with two of these interfaces as bases, such as
// CoTextStoreACP, holds two ImeUnknown parts, so a direct conversion to ImeUnknown* is ambiguous
// and must name one of the bases first.
class ImeUnknown {
public:
    // `out` is untyped, so an implementation must store the pointer already converted to the
    // interface `iid` names. With several bases these addresses differ, and the caller would
    // otherwise use the wrong table. A successful answer carries a reference that the caller
    // releases.
    virtual ImeHresult QueryInterface(const ImeGuid& iid, void** out) = 0;
    virtual uint32_t   AddRef() = 0;
    virtual uint32_t   Release() = 0;

protected:
    // Protected, so a delete through an interface pointer does not compile. Not virtual, because a
    // virtual destructor would take places in the table and shift the operations that follow.
    ~ImeUnknown() = default;  // objects go through Release
};

// Lock flags, selection ends and change records of the text store.
constexpr uint32_t TS_LF_SYNC = 1;
constexpr uint32_t TS_LF_READ = 2;
// Contains the read bit: 6 = 2 | 4. A test for TS_LF_READ therefore also passes under a read-write
// lock, while a test for writing must look at bit 4, since `flags & TS_LF_READWRITE` is nonzero
// for a read lock too.
constexpr uint32_t TS_LF_READWRITE = 6;
constexpr uint32_t TS_SS_REGIONS = 2;
constexpr uint32_t TS_IAS_NOQUERY = 1;
// InsertTextAtSelection with this flag only reports the range an insertion would cover and leaves
// the text alone; TS_IAS_NOQUERY inserts without needing that range reported.
constexpr uint32_t TS_IAS_QUERYONLY = 2;
// Asks for attribute values as well as ids. CoTextStoreACP::Attribute records the wish as bit 1,
// which is 2 and not 8, so the flag must be translated and not copied.
constexpr uint32_t TS_ATTR_FIND_WANT_VALUE = 8;
constexpr uint32_t TS_LC_CHANGE = 1;
constexpr uint32_t TS_RT_PLAIN = 0;
constexpr uint32_t TS_AE_NONE = 0, TS_AE_START = 1, TS_AE_END = 2;
// Passed to GetSelection as `index` in place of a position in the list, which is why that
// parameter is signed.
constexpr int32_t  TS_DEFAULT_SELECTION = -1;

// The ends are in text order and the direction is kept apart: a selection dragged left from 5 to 2
// is start 2, end 5, activeEnd TS_AE_START. Equal ends are a caret.
struct TsSelectionAcp {
    int32_t  start;
    int32_t  end;
    uint32_t activeEnd;  // TS_AE_*
    int32_t  interim;
};
// Describes a replacement in positions before and after it. Replacing 2..5 by one unit gives start
// 2, oldEnd 5, newEnd 3; text from oldEnd on moves by newEnd - oldEnd, here -2. A pure insertion
// has start equal to oldEnd.
struct TsTextChange {
    int32_t start, oldEnd, newEnd;
};
struct TsRunInfo {
    uint32_t count;
    uint32_t type;
};
struct TsStatus {
    uint32_t dynamicFlags, staticFlags;
};
// Only `value` has defaults. An entry declared without braces leaves `attribute` and `overlapId`
// indeterminate, so fill in both.
struct TsAttrVal {
    ImeGuid    attribute;
    uint32_t   overlapId;
    ImeVariant value;
};
struct ImeRect {
    int32_t left, top, right, bottom;
};

// Calls in this table run from the store to the framework, the reverse of ITextStoreACP. The store
// gets the object through AdviseSink.
class ITextStoreACPSink : public ImeUnknown {
public:
    // For changes the program makes by itself. An edit the framework makes through SetText is
    // reported back in that call's TsTextChange instead.
    virtual ImeHresult OnTextChange(uint32_t flags, const TsTextChange* change) = 0;
    virtual ImeHresult OnSelectionChange() = 0;
    virtual ImeHresult OnLayoutChange(uint32_t code, uint32_t view) = 0;
    virtual ImeHresult OnStatusChange(uint32_t flags) = 0;
    virtual ImeHresult OnAttrsChange(int32_t start, int32_t end, uint32_t count, const ImeGuid* ids) = 0;
    // The framework does its reading and editing inside this call, calling back into the store.
    // The lock must be in force before the call and ends when it returns.
    virtual ImeHresult OnLockGranted(uint32_t flags) = 0;
    virtual ImeHresult OnStartEditTransaction() = 0;
    virtual ImeHresult OnEndEditTransaction() = 0;
};

// Global memory of the data object's medium: a size and the bytes.
struct ImeGlobal {
    // In bytes, not characters. As UTF-16 text with its terminator, "ab" needs (2 + 1) * 2 = 6.
    uint32_t size;
    uint8_t* bytes;
};
ImeGlobal* ImeGlobalAlloc(uint32_t size);  // zero-filled
void       ImeGlobalFree(ImeGlobal* memory);

constexpr uint16_t IME_CF_UNICODETEXT = 13;
constexpr uint32_t IME_DVASPECT_CONTENT = 1;
constexpr uint32_t IME_TYMED_HGLOBAL = 1;
struct ImeFormatEtc {
    uint16_t format;
    void*    targetDevice;
    uint32_t aspect;
    int32_t  index;
    // A set of bits: a caller may offer several media at once, so test it with & and not with ==.
    uint32_t tymed;
};
struct ImeStgMedium {
    uint32_t    tymed;
    ImeGlobal*  global;
    // Decides who frees the medium. When null, the receiver frees `global` itself; otherwise it
    // calls Release on this object and leaves the memory to it.
    ImeUnknown* releaser;
};

class IImeDataObject : public ImeUnknown {
public:
    // The object allocates the medium and the caller then owns it. In GetDataHere the caller
    // brings the memory, so there the size can be too small, which STG_E_MEDIUMFULL reports.
    virtual ImeHresult GetData(const ImeFormatEtc* format, ImeStgMedium* medium) = 0;
    virtual ImeHresult GetDataHere(const ImeFormatEtc* format, ImeStgMedium* medium) = 0;
    virtual ImeHresult QueryGetData(const ImeFormatEtc* format) = 0;
    virtual ImeHresult GetCanonicalFormatEtc(const ImeFormatEtc* in, ImeFormatEtc* out) = 0;
    // A nonzero `release` hands the medium to the object when the call succeeds; with 0 the caller
    // still has to free it.
    virtual ImeHresult SetData(const ImeFormatEtc* format, ImeStgMedium* medium, int32_t release) = 0;
    virtual ImeHresult EnumFormatEtc(uint32_t direction, void** out) = 0;
    virtual ImeHresult DAdvise(const ImeFormatEtc* format, uint32_t flags, void* sink, uint32_t* connection) = 0;
    virtual ImeHresult DUnadvise(uint32_t connection) = 0;
    virtual ImeHresult EnumDAdvise(void** out) = 0;
};

// The framework's side of a composition and of a context.
class ITfRangeACP : public ImeUnknown {
public:
    // Gives a length, not an end, unlike the selection and change records: the range 3..7 comes
    // back as 3 and 4. Add the two before comparing with an end position.
    virtual ImeHresult GetExtent(int32_t* start, int32_t* length) = 0;
};
class ITfCompositionView : public ImeUnknown {
public:
    virtual ImeHresult GetOwnerClsid(ImeGuid* clsid) = 0;
    // The range and the ITfRangeACP asked from it each carry a reference, so two releases are due.
    virtual ImeHresult GetRange(ImeUnknown** range) = 0;  // a range; ITfRangeACP through QueryInterface
};

class ITfContext;
class ITfEditRecord;
class ITfTextEditSink : public ImeUnknown {
public:
    // `readOnlyCookie` is what ITfProperty::EnumRanges and GetValue take as their `editCookie`. It
    // allows reading the context but not editing it.
    virtual ImeHresult OnEndEdit(ITfContext* context, uint32_t readOnlyCookie, ITfEditRecord* record) = 0;
};
class ITfSource : public ImeUnknown {
public:
    // The cookie is the only key UnadviseSink accepts here, so it has to be kept as long as the
    // sink is advised. ITextStoreACP::UnadviseSink goes by the object instead.
    virtual ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* sink, uint32_t* cookie) = 0;
    virtual ImeHresult UnadviseSink(uint32_t cookie) = 0;
};
class ITfProperty;
// A context; ITfSource and the composition services through QueryInterface.
class ITfContext : public ImeUnknown {
public:
    // The only operation with a body, so a context without properties need not override it. It
    // writes `*out` before failing, which leaves the caller a null pointer to test; `out` itself
    // must not be null.
    virtual ImeHresult GetProperty(const ImeGuid&, ITfProperty** out) {
        *out = nullptr;
        return IME_E_NOTIMPL;
    }
};
class ITfDocumentMgr : public ImeUnknown {
public:
    // `context` and `editCookie` are both results. `clientId` is the one
    // ITfThreadMgrEx::ActivateEx gave, so activation comes first.
    virtual ImeHresult CreateContext(uint32_t clientId, uint32_t flags, ImeUnknown* textStore, ITfContext** context,
                                     uint32_t* editCookie) = 0;
    virtual ImeHresult Push(ITfContext* context) = 0;
    virtual ImeHresult Pop(uint32_t flags) = 0;
};

// The document as the framework reads and edits it (operations 3 to 28
// after the three of ImeUnknown).
class ITextStoreACP : public ImeUnknown {
public:
    virtual ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* object, uint32_t mask) = 0;
    virtual ImeHresult UnadviseSink(ImeUnknown* object) = 0;
    // Two answers: the return value tells whether the request itself was valid, and `*result`
    // tells what became of the lock, which is OnLockGranted's own result, TS_S_ASYNC or
    // TS_E_SYNCHRONOUS. Check both.
    virtual ImeHresult RequestLock(uint32_t flags, ImeHresult* result) = 0;
    virtual ImeHresult GetStatus(TsStatus* status) = 0;
    virtual ImeHresult QueryInsert(int32_t start, int32_t end, uint32_t count, int32_t* outStart,
                                   int32_t* outEnd) = 0;
    virtual ImeHresult GetSelection(int32_t index, uint32_t count, TsSelectionAcp* out, uint32_t* fetched) = 0;
    virtual ImeHresult SetSelection(uint32_t count, const TsSelectionAcp* selections) = 0;
    // An `end` of -1 means the end of the document. A short buffer is no error: `count` tells how
    // much was written and `next` where to go on, so 10 units from 0 into a buffer of 4 give 4 and
    // 4.
    virtual ImeHresult GetText(int32_t start, int32_t end, char16_t* buffer, uint32_t bufferSize, uint32_t* count,
                               TsRunInfo* runs, uint32_t runSize, uint32_t* runCount, int32_t* next) = 0;
    virtual ImeHresult SetText(uint32_t flags, int32_t start, int32_t end, const char16_t* text, uint32_t count,
                               TsTextChange* change) = 0;
    virtual ImeHresult GetFormattedText(int32_t start, int32_t end, IImeDataObject** out) = 0;
    virtual ImeHresult GetEmbedded(int32_t position, const ImeGuid& service, const ImeGuid& iid,
                                   ImeUnknown** out) = 0;
    virtual ImeHresult QueryInsertEmbedded(const ImeGuid* service, const ImeFormatEtc* format,
                                           int32_t* insertable) = 0;
    virtual ImeHresult InsertEmbedded(uint32_t flags, int32_t start, int32_t end, IImeDataObject* object,
                                      TsTextChange* change) = 0;
    virtual ImeHresult InsertTextAtSelection(uint32_t flags, const char16_t* text, uint32_t count, int32_t* outStart,
                                             int32_t* outEnd, TsTextChange* change) = 0;
    virtual ImeHresult InsertEmbeddedAtSelection(uint32_t flags, IImeDataObject* object, int32_t* outStart,
                                                 int32_t* outEnd, TsTextChange* change) = 0;
    // The request operations only note which attributes are wanted; RetrieveRequestedAttrs
    // delivers them afterwards. Keep the noted state between the two calls.
    virtual ImeHresult RequestSupportedAttrs(uint32_t flags, uint32_t count, const ImeGuid* ids) = 0;
    virtual ImeHresult RequestAttrsAtPosition(int32_t position, uint32_t count, const ImeGuid* ids,
                                              uint32_t flags) = 0;
    virtual ImeHresult RequestAttrsTransitioningAtPosition(int32_t position, uint32_t count, const ImeGuid* ids,
                                                           uint32_t flags) = 0;
    virtual ImeHresult FindNextAttrTransition(int32_t start, int32_t halt, uint32_t count, const ImeGuid* ids,
                                              uint32_t flags, int32_t* next, int32_t* found, int32_t* offset) = 0;
    virtual ImeHresult RetrieveRequestedAttrs(uint32_t count, TsAttrVal* out, uint32_t* fetched) = 0;
    // The position after the last unit, which is the text length without a terminator.
    // CoTextStoreACP keeps a terminating 0 in its vector, hence the size() - 1 in its Length.
    virtual ImeHresult GetEndACP(int32_t* end) = 0;
    // The value given here is the `view` that the four operations below receive back.
    virtual ImeHresult GetActiveView(uint32_t* view) = 0;
    virtual ImeHresult GetACPFromPoint(uint32_t view, const int32_t point[2], uint32_t flags, int32_t* out) = 0;
    // The rectangle is in screen coordinates. TS_E_NOLAYOUT is the answer for text that has no
    // position yet.
    virtual ImeHresult GetTextExt(uint32_t view, int32_t start, int32_t end, ImeRect* rect, int32_t* clipped) = 0;
    virtual ImeHresult GetScreenExt(uint32_t view, ImeRect* rect) = 0;
    virtual ImeHresult GetWnd(uint32_t view, uint32_t* window) = 0;
};

// The context owner's composition sink.
class ITfContextOwnerCompositionSink : public ImeUnknown {
public:
    // The sink writes `ok`: nonzero accepts the composition and 0 refuses it. The return value
    // does not carry that decision.
    virtual ImeHresult OnStartComposition(ITfCompositionView* composition, int32_t* ok) = 0;
    virtual ImeHresult OnUpdateComposition(ITfCompositionView* composition, ImeUnknown* newRange) = 0;
    virtual ImeHresult OnEndComposition(ITfCompositionView* composition) = 0;
};

// The text-services client's side of the framework.
constexpr ImeGuid CLSID_TF_ThreadMgr = {0x529A9E6B, 0x6587, 0x4F23, {0xAB, 0x9E, 0x9C, 0x7D, 0x68, 0x3E, 0x3C, 0x50}};
constexpr ImeGuid CLSID_TF_CategoryMgr = {0xA4B544A1, 0x438D, 0x4B41, {0x93, 0x25, 0x86, 0x95, 0x23, 0xE2, 0xD6, 0xC7}};
constexpr ImeGuid CLSID_TF_DisplayAttributeMgr = {0x3CE74DE4, 0x53D3, 0x4D74,
                                                  {0x8B, 0x83, 0x43, 0x1B, 0x38, 0x28, 0xBA, 0x53}};
constexpr ImeGuid CLSID_TF_InputProcessorProfiles = {0x33C53A50, 0xF456, 0x4884,
                                                     {0xB0, 0x49, 0x85, 0xFD, 0x64, 0x3E, 0xCF, 0xED}};
// Differs from IID_ITextStoreACPServices in a single digit, E801 against E901, so compare and copy
// these ids whole.
constexpr ImeGuid IID_ITfThreadMgr = {0xAA80E801, 0x2021, 0x11D2, {0x93, 0xE0, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
constexpr ImeGuid IID_ITfThreadMgrEx = {0x3E90ADE3, 0x7594, 0x4CB0, {0xBB, 0x58, 0x69, 0x62, 0x8F, 0x5F, 0x45, 0x8C}};
constexpr ImeGuid IID_ITfKeystrokeMgr = {0xAA80E7F0, 0x2021, 0x11D2, {0x93, 0xE0, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
constexpr ImeGuid IID_ITfMessagePump = {0x8F1B8AD8, 0x0B6B, 0x4874, {0x90, 0xC5, 0xBD, 0x76, 0x01, 0x1E, 0x8F, 0x7C}};
constexpr ImeGuid IID_ITfCategoryMgr = {0xC3ACEFB5, 0xF69D, 0x4905, {0x93, 0x8F, 0xFC, 0xAD, 0xCF, 0x4B, 0xE8, 0x30}};
constexpr ImeGuid IID_ITfDisplayAttributeMgr = {0x8DED7393, 0x5DB1, 0x475C,
                                                {0x9E, 0x71, 0xA3, 0x91, 0x11, 0xB0, 0xFF, 0x67}};
constexpr ImeGuid IID_ITfInputProcessorProfiles = {0x1F02B6C5, 0x7842, 0x4EE6,
                                                   {0x8A, 0x0B, 0x9A, 0x24, 0x18, 0x3A, 0x95, 0xCA}};
constexpr ImeGuid IID_ITfUIElementSink = {0xEA1EA136, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
constexpr ImeGuid IID_ITfUIElementMgr = {0xEA1EA135, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
constexpr ImeGuid IID_ITfCandidateListUIElement = {0xEA1EA138, 0x19DF, 0x11D7,
                                                   {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
constexpr ImeGuid IID_ITfReadingInformationUIElement = {0xEA1EA139, 0x19DF, 0x11D7,
                                                        {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
constexpr ImeGuid IID_ITfCandidateListUIElementBehavior = {0x85FAD185, 0x58CE, 0x497A,
                                                           {0x94, 0x60, 0x35, 0x53, 0x66, 0xB6, 0x4B, 0x9A}};
constexpr ImeGuid IID_ITfInputProcessorProfileActivationSink = {0x71C6E74E, 0x0F28, 0x11D8,
                                                                {0xA8, 0x2A, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
constexpr ImeGuid IID_ITfCompartmentMgr = {0x7DCF57AC, 0x18AD, 0x438B, {0x82, 0x4D, 0x97, 0x9B, 0xFF, 0xB7, 0x4B, 0x7C}};
constexpr ImeGuid IID_ITfCompartmentEventSink = {0x743ABD5F, 0xF26D, 0x48DF,
                                                 {0x8C, 0xC5, 0x23, 0x84, 0x92, 0x41, 0x9B, 0x64}};
constexpr ImeGuid IID_ITfContextOwnerCompositionServices = {0x86462810, 0x593B, 0x4916,
                                                            {0x97, 0x64, 0x19, 0xC0, 0x8E, 0x9C, 0xE1, 0x10}};
constexpr ImeGuid GUID_COMPARTMENT_KEYBOARD_OPENCLOSE = {0x58273AAD, 0x01BB, 0x4164,
                                                         {0x95, 0xC6, 0x75, 0x5B, 0xA0, 0xB5, 0x16, 0x2D}};
// The compartment that decides the open state of Korean text services.
constexpr ImeGuid IME_COMPARTMENT_KOREAN_OPEN = {0x91656349, 0x4BA9, 0x4143,
                                                 {0xA1, 0xAE, 0x7F, 0xBC, 0x20, 0xB6, 0x31, 0xBC}};
constexpr ImeGuid GUID_TFCAT_TIP_KEYBOARD = {0x34745C63, 0xB2F0, 0x4784, {0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31}};
// The keyboard profile whose candidate pages carry options 0.
constexpr ImeGuid IME_PROFILE_NO_PAGE_OPTIONS = {0x037B2C25, 0x480C, 0x4D7F,
                                                 {0xB0, 0x27, 0xD6, 0xCA, 0x6B, 0x69, 0x78, 0x8A}};
// The Simplified Chinese candidate list shown across.
constexpr ImeGuid IME_CANDIDATES_ACROSS = {0x414AC301, 0x8D95, 0x43C8, {0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45}};
// The property behind the display attributes. Its value over a range is an integer atom, which
// ITfCategoryMgr::GetGUID turns into an id, ITfDisplayAttributeMgr into an info object, and
// GetAttributeInfo into the TfDisplayAttribute.
constexpr ImeGuid GUID_PROP_ATTRIBUTE = {0x34B45670, 0x7526, 0x11D2, {0xA1, 0x47, 0x00, 0x10, 0x5A, 0x27, 0x99, 0xB5}};

constexpr uint32_t TF_TMAE_UIELEMENTENABLEDONLY = 4;
constexpr uint32_t TF_POPF_ALL = 1;
constexpr uint32_t TF_CLUIE_PAGEINDEX = 8;
constexpr uint32_t TF_IPSINK_FLAG_ACTIVE = 1;
constexpr uint32_t TF_PROFILETYPE_INPUTPROCESSOR = 1;

struct OsInputMsg;

class ITfThreadMgr : public ImeUnknown {
public:
    virtual ImeHresult Deactivate() = 0;
    virtual ImeHresult CreateDocumentMgr(ITfDocumentMgr** out) = 0;
    virtual ImeHresult SetFocus(ITfDocumentMgr* documents) = 0;
};
class ITfThreadMgrEx : public ImeUnknown {
public:
    virtual ImeHresult ActivateEx(uint32_t* clientId, uint32_t flags) = 0;
};
class ITfKeystrokeMgr : public ImeUnknown {
public:
    // The Test operations only ask whether a text service would take the key; KeyDown and KeyUp
    // deliver it. In both, a nonzero `eaten` means the program should not handle the key itself.
    virtual ImeHresult TestKeyDown(uint32_t wParam, uint32_t lParam, int32_t* eaten) = 0;
    virtual ImeHresult TestKeyUp(uint32_t wParam, uint32_t lParam, int32_t* eaten) = 0;
    virtual ImeHresult KeyDown(uint32_t wParam, uint32_t lParam, int32_t* eaten) = 0;
    virtual ImeHresult KeyUp(uint32_t wParam, uint32_t lParam, int32_t* eaten) = 0;
};
class ITfMessagePump : public ImeUnknown {
public:
    // `result` as the system's peek and get answer (get: 0 for WM_QUIT).
    virtual ImeHresult PeekMessage(OsInputMsg* msg, uint32_t remove, int32_t* result) = 0;
    // Not a plain boolean: the system's get answers -1 on an error, so a loop that tests only for
    // nonzero would go on with an unfilled message.
    virtual ImeHresult GetMessage(OsInputMsg* msg, int32_t* result) = 0;
};
class ITfCategoryMgr : public ImeUnknown {
public:
    virtual ImeHresult GetGUID(uint32_t atom, ImeGuid* out) = 0;
};
struct TfDisplayAttribute {
    uint32_t attribute;  // 0 input to 5 fixed converted; others are other
};
class ITfDisplayAttributeInfo : public ImeUnknown {
public:
    virtual ImeHresult GetAttributeInfo(TfDisplayAttribute* out) = 0;
};
class ITfDisplayAttributeMgr : public ImeUnknown {
public:
    virtual ImeHresult GetDisplayAttributeInfo(const ImeGuid& id, ITfDisplayAttributeInfo** out, ImeGuid* clsid) = 0;
};
class ITfInputProcessorProfiles : public ImeUnknown {
public:
    virtual ImeHresult GetCurrentLanguage(uint16_t* language) = 0;
};
class ITfUIElement : public ImeUnknown {
public:
    virtual ImeHresult GetGUID(ImeGuid* out) = 0;
};
class ITfUIElementMgr : public ImeUnknown {
public:
    // Gives the common base. Whether the element is a candidate list or a reading window is found
    // by asking it for those interfaces through QueryInterface.
    virtual ImeHresult GetUIElement(uint32_t id, ITfUIElement** out) = 0;
};
// Strings come as a copy into the caller's buffer of `size` units; `length`
// is the string's whole length.
class ITfCandidateListUIElement : public ITfUIElement {
public:
    virtual ImeHresult GetUpdatedFlags(uint32_t* flags) = 0;
    virtual ImeHresult GetCount(uint32_t* count) = 0;
    // Counts from the start of the whole list, not of the page. With pages starting at 0, 5 and
    // 10, index 7 is row 7 - 5 = 2 of page 1, counting from 0.
    virtual ImeHresult GetSelection(uint32_t* index) = 0;
    virtual ImeHresult GetString(uint32_t index, char16_t* buffer, uint32_t size, uint32_t* length) = 0;
    // Fills in the first candidate of each page: 12 candidates in pages of 5 give 0, 5, 10 and a
    // `pageCount` of 3. `size` is the room in `index`, in entries.
    virtual ImeHresult GetPageIndex(uint32_t* index, uint32_t size, uint32_t* pageCount) = 0;
    virtual ImeHresult SetPageIndex(const uint32_t* index, uint32_t pageCount) = 0;
    virtual ImeHresult GetCurrentPage(uint32_t* page) = 0;
};
class ITfReadingInformationUIElement : public ITfUIElement {
public:
    virtual ImeHresult GetString(char16_t* buffer, uint32_t size, uint32_t* length) = 0;
    virtual ImeHresult GetErrorIndex(uint32_t* index) = 0;
    virtual ImeHresult IsVerticalOrderPreferred(int32_t* vertical) = 0;
};
class ITfCandidateListUIElementBehavior : public ImeUnknown {
public:
    virtual ImeHresult SetSelection(uint32_t index) = 0;
    virtual ImeHresult Finalize() = 0;
    virtual ImeHresult Abort() = 0;
};
class ITfUIElementSink : public ImeUnknown {
public:
    // The sink writes `show`: with 0 the text service keeps its own window hidden and the program
    // draws the element from the later updates.
    virtual ImeHresult BeginUIElement(uint32_t id, int32_t* show) = 0;
    virtual ImeHresult UpdateUIElement(uint32_t id) = 0;
    virtual ImeHresult EndUIElement(uint32_t id) = 0;
};
class ITfInputProcessorProfileActivationSink : public ImeUnknown {
public:
    virtual ImeHresult OnActivated(uint32_t profileType, uint16_t language, const ImeGuid& clsid,
                                   const ImeGuid& category, const ImeGuid& profile, uint32_t layout,
                                   uint32_t flags) = 0;
};
class ITfCompartment : public ImeUnknown {  // ITfSource through QueryInterface
public:
    // A compartment that was never set answers IME_S_FALSE with an empty variant, so check `vt`
    // before using the integer.
    virtual ImeHresult GetValue(ImeVariant* out) = 0;
};
class ITfCompartmentMgr : public ImeUnknown {
public:
    virtual ImeHresult GetCompartment(const ImeGuid& id, ITfCompartment** out) = 0;
};
class ITfCompartmentEventSink : public ImeUnknown {
public:
    // Carries only the id; the new value has to be read from the compartment with GetValue.
    virtual ImeHresult OnChange(const ImeGuid& id) = 0;
};
class ITfContextOwnerCompositionServices : public ImeUnknown {
public:
    virtual ImeHresult TerminateComposition(ITfCompositionView* composition) = 0;
};
// Ranges are ImeUnknown objects that answer ITfRangeACP.
class IEnumTfRanges : public ImeUnknown {
public:
    // The last batch may be short and answers IME_S_FALSE, which is still a success, so end the
    // loop on `fetched` or on anything but IME_S_OK. Each range handed out carries a reference to
    // release.
    virtual ImeHresult Next(uint32_t count, ImeUnknown** ranges, uint32_t* fetched) = 0;
};
class ITfProperty : public ImeUnknown {
public:
    // Splits the text of `target` into ranges over which the property has one value; a null
    // `target` means the whole context. GetValue is then asked range by range.
    virtual ImeHresult EnumRanges(uint32_t editCookie, IEnumTfRanges** out, ImeUnknown* target) = 0;
    virtual ImeHresult GetValue(uint32_t editCookie, ImeUnknown* range, ImeVariant* out) = 0;
};
class ITfEditRecord : public ImeUnknown {
public:
    // `properties` is an array of `count` pointers to ids, not an array of ids. The ranges
    // returned cover what the edit changed, not the whole text.
    virtual ImeHresult GetTextAndPropertyUpdates(uint32_t flags, const ImeGuid* const* properties, uint32_t count,
                                                 IEnumTfRanges** out) = 0;
};
