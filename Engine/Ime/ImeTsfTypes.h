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
constexpr ImeHresult TS_S_ASYNC = ImeHresult(0x00040300u);
constexpr ImeHresult CONNECT_E_NOCONNECTION = ImeHresult(0x80040200u);
constexpr ImeHresult CONNECT_E_ADVISELIMIT = ImeHresult(0x80040201u);
// The data object's codes.
constexpr ImeHresult DV_E_TYMED = ImeHresult(0x80040069u);
constexpr ImeHresult DV_E_CLIPFORMAT = ImeHresult(0x8004006Au);
constexpr ImeHresult DV_E_DVASPECT = ImeHresult(0x8004006Bu);
constexpr ImeHresult STG_E_MEDIUMFULL = ImeHresult(0x80030070u);
constexpr ImeHresult DATA_S_SAMEFORMATETC = ImeHresult(0x00040130u);

struct ImeGuid {
    uint32_t a;
    uint16_t b, c;
    uint8_t  d[8];
    bool operator==(const ImeGuid& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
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
    bool operator==(const ImeVariant&) const = default;
};

class ImeUnknown {
public:
    virtual ImeHresult QueryInterface(const ImeGuid& iid, void** out) = 0;
    virtual uint32_t   AddRef() = 0;
    virtual uint32_t   Release() = 0;

protected:
    ~ImeUnknown() = default;  // objects go through Release
};

// Lock flags, selection ends and change records of the text store.
constexpr uint32_t TS_LF_SYNC = 1;
constexpr uint32_t TS_LF_READ = 2;
constexpr uint32_t TS_LF_READWRITE = 6;
constexpr uint32_t TS_SS_REGIONS = 2;
constexpr uint32_t TS_IAS_NOQUERY = 1;
constexpr uint32_t TS_IAS_QUERYONLY = 2;
constexpr uint32_t TS_ATTR_FIND_WANT_VALUE = 8;
constexpr uint32_t TS_LC_CHANGE = 1;
constexpr uint32_t TS_RT_PLAIN = 0;
constexpr uint32_t TS_AE_NONE = 0, TS_AE_START = 1, TS_AE_END = 2;
constexpr int32_t  TS_DEFAULT_SELECTION = -1;

struct TsSelectionAcp {
    int32_t  start;
    int32_t  end;
    uint32_t activeEnd;  // TS_AE_*
    int32_t  interim;
};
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
struct TsAttrVal {
    ImeGuid    attribute;
    uint32_t   overlapId;
    ImeVariant value;
};
struct ImeRect {
    int32_t left, top, right, bottom;
};

class ITextStoreACPSink : public ImeUnknown {
public:
    virtual ImeHresult OnTextChange(uint32_t flags, const TsTextChange* change) = 0;
    virtual ImeHresult OnSelectionChange() = 0;
    virtual ImeHresult OnLayoutChange(uint32_t code, uint32_t view) = 0;
    virtual ImeHresult OnStatusChange(uint32_t flags) = 0;
    virtual ImeHresult OnAttrsChange(int32_t start, int32_t end, uint32_t count, const ImeGuid* ids) = 0;
    virtual ImeHresult OnLockGranted(uint32_t flags) = 0;
    virtual ImeHresult OnStartEditTransaction() = 0;
    virtual ImeHresult OnEndEditTransaction() = 0;
};

// Global memory of the data object's medium: a size and the bytes.
struct ImeGlobal {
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
    uint32_t tymed;
};
struct ImeStgMedium {
    uint32_t    tymed;
    ImeGlobal*  global;
    ImeUnknown* releaser;
};

class IImeDataObject : public ImeUnknown {
public:
    virtual ImeHresult GetData(const ImeFormatEtc* format, ImeStgMedium* medium) = 0;
    virtual ImeHresult GetDataHere(const ImeFormatEtc* format, ImeStgMedium* medium) = 0;
    virtual ImeHresult QueryGetData(const ImeFormatEtc* format) = 0;
    virtual ImeHresult GetCanonicalFormatEtc(const ImeFormatEtc* in, ImeFormatEtc* out) = 0;
    virtual ImeHresult SetData(const ImeFormatEtc* format, ImeStgMedium* medium, int32_t release) = 0;
    virtual ImeHresult EnumFormatEtc(uint32_t direction, void** out) = 0;
    virtual ImeHresult DAdvise(const ImeFormatEtc* format, uint32_t flags, void* sink, uint32_t* connection) = 0;
    virtual ImeHresult DUnadvise(uint32_t connection) = 0;
    virtual ImeHresult EnumDAdvise(void** out) = 0;
};

// The framework's side of a composition and of a context.
class ITfRangeACP : public ImeUnknown {
public:
    virtual ImeHresult GetExtent(int32_t* start, int32_t* length) = 0;
};
class ITfCompositionView : public ImeUnknown {
public:
    virtual ImeHresult GetOwnerClsid(ImeGuid* clsid) = 0;
    virtual ImeHresult GetRange(ImeUnknown** range) = 0;  // a range; ITfRangeACP through QueryInterface
};

class ITfContext;
class ITfEditRecord;
class ITfTextEditSink : public ImeUnknown {
public:
    virtual ImeHresult OnEndEdit(ITfContext* context, uint32_t readOnlyCookie, ITfEditRecord* record) = 0;
};
class ITfSource : public ImeUnknown {
public:
    virtual ImeHresult AdviseSink(const ImeGuid& iid, ImeUnknown* sink, uint32_t* cookie) = 0;
    virtual ImeHresult UnadviseSink(uint32_t cookie) = 0;
};
// A context; ITfSource and the composition services through QueryInterface.
class ITfContext : public ImeUnknown {};
class ITfDocumentMgr : public ImeUnknown {
public:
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
    virtual ImeHresult RequestLock(uint32_t flags, ImeHresult* result) = 0;
    virtual ImeHresult GetStatus(TsStatus* status) = 0;
    virtual ImeHresult QueryInsert(int32_t start, int32_t end, uint32_t count, int32_t* outStart,
                                   int32_t* outEnd) = 0;
    virtual ImeHresult GetSelection(int32_t index, uint32_t count, TsSelectionAcp* out, uint32_t* fetched) = 0;
    virtual ImeHresult SetSelection(uint32_t count, const TsSelectionAcp* selections) = 0;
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
    virtual ImeHresult RequestSupportedAttrs(uint32_t flags, uint32_t count, const ImeGuid* ids) = 0;
    virtual ImeHresult RequestAttrsAtPosition(int32_t position, uint32_t count, const ImeGuid* ids,
                                              uint32_t flags) = 0;
    virtual ImeHresult RequestAttrsTransitioningAtPosition(int32_t position, uint32_t count, const ImeGuid* ids,
                                                           uint32_t flags) = 0;
    virtual ImeHresult FindNextAttrTransition(int32_t start, int32_t halt, uint32_t count, const ImeGuid* ids,
                                              uint32_t flags, int32_t* next, int32_t* found, int32_t* offset) = 0;
    virtual ImeHresult RetrieveRequestedAttrs(uint32_t count, TsAttrVal* out, uint32_t* fetched) = 0;
    virtual ImeHresult GetEndACP(int32_t* end) = 0;
    virtual ImeHresult GetActiveView(uint32_t* view) = 0;
    virtual ImeHresult GetACPFromPoint(uint32_t view, const int32_t point[2], uint32_t flags, int32_t* out) = 0;
    virtual ImeHresult GetTextExt(uint32_t view, int32_t start, int32_t end, ImeRect* rect, int32_t* clipped) = 0;
    virtual ImeHresult GetScreenExt(uint32_t view, ImeRect* rect) = 0;
    virtual ImeHresult GetWnd(uint32_t view, uint32_t* window) = 0;
};

// The context owner's composition sink.
class ITfContextOwnerCompositionSink : public ImeUnknown {
public:
    virtual ImeHresult OnStartComposition(ITfCompositionView* composition, int32_t* ok) = 0;
    virtual ImeHresult OnUpdateComposition(ITfCompositionView* composition, ImeUnknown* newRange) = 0;
    virtual ImeHresult OnEndComposition(ITfCompositionView* composition) = 0;
};
