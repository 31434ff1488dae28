// The input-method stand-in (see PlatIme.h).
#include "Platform/Ime/PlatIme.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Models an input method in memory: one shared state holds the contexts, the window associations
// and the configured answers that the query functions read back. Typing enters through
// PlatImeCompose and PlatImeCommit, either directly or from the UTF-8 feed functions, which decode
// and then call them. Both find the window's context, update it and send messages to the sink. The
// sink runs inside the call and may query at once, so fields a message speaks of must be set
// before it is sent.
constexpr uint32_t kStartComposition = 0x10D;
constexpr uint32_t kEndComposition = 0x10E;
constexpr uint32_t kComposition = 0x10F;
constexpr uint32_t kNotify = 0x282;
// The wParam of a kNotify message, telling what happened to the candidate list.
constexpr uint32_t kChangeCandidate = 3;
constexpr uint32_t kCloseCandidate = 4;
constexpr uint32_t kOpenCandidate = 5;
constexpr uint32_t kPrivate = 0xE;
// These bits have two uses: singly as the index asked of PlatImeGetCompositionString, and joined
// as the lParam of kComposition, naming the parts to read again.
constexpr uint32_t kCompAttr = 0x10;
constexpr uint32_t kCompClause = 0x20;
constexpr uint32_t kCompStr = 0x8;
constexpr uint32_t kCursorPos = 0x80;
constexpr uint32_t kResultStr = 0x800;
constexpr uint32_t kProcessKey = 0xE5;

// Text, cursor and clause offsets are in UTF-16 units, and `attributes` runs parallel to `comp`.
// `selection` and `pageStart` are indexes into `candidates`. The list has its own open flag, so
// old candidates may remain stored after it closes.
struct Context {
    uint32_t              open = 1, conversion = 1;
    bool                  composing = false;
    bool                  emptied = false;  // the feed emptied the composition; a commit may follow
    std::u16string        comp, result;
    std::vector<uint8_t>  attributes;
    std::vector<uint32_t> clauses;
    uint32_t              cursor = 0;
    std::vector<std::u16string> candidates;
    bool                  listOpen = false;
    uint32_t              selection = 0, pageStart = 0, pageSize = 9;
    std::vector<uint8_t>  record;  // the context record
};

struct State {
    PlatImeSink sink = nullptr;
    uint32_t    layout = 0x04090409;
    std::string imeFile;
    uint32_t    major = 0, minor = 0, versionLs = 0, versionBytes = 0;
    uint32_t    readingExport = 0;
    std::u16string reading;
    int32_t     readingError = -1;
    uint32_t    readingVertical = 0;
    uint32_t    shownReading = 1;
    std::map<std::string, std::vector<uint8_t>> values;
    std::map<uint32_t, uint32_t> keys, styles;
    // A stored 0 differs from an absent entry: it leaves the window with no context, which
    // switches the input method off there.
    std::map<uint32_t, uint32_t> association;  // window -> context (absent: its own)
    std::map<uint32_t, uint32_t> own;          // window -> its own context
    std::map<uint32_t, uint32_t> ownerOf;      // own context -> its window
    std::map<uint32_t, Context>  contexts;
    uint32_t    nextContext = 0x100000;
    std::map<uint32_t, std::vector<uint8_t>> blocks;
    uint32_t    nextBlock = 0x1000;
    uint32_t    toolbarHidden = 0;
    uint32_t    processedKey = 0;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
State& S() {
    static State s;
    return s;
}

// A window's own context exists from the window's first use.
uint32_t OwnContext(uint32_t window) {
    auto it = S().own.find(window);
    // The id stays with the window even after its context is destroyed; Find then gives null and
    // typing on the window does nothing.
    if (it != S().own.end()) return it->second;
    const uint32_t id = S().nextContext;
    S().nextContext += 0x100;
    // Indexing the map is what creates the context, with its default values.
    S().contexts[id];
    S().own[window] = id;
    S().ownerOf[id] = window;
    return id;
}

// Null for 0 and for ids that name no context. Adding other contexts does not move a map entry, so
// the pointer holds until this context is erased or the state is reset.
Context* Find(uint32_t context) {
    if (!context) return nullptr;
    auto it = S().contexts.find(context);
    return it == S().contexts.end() ? nullptr : &it->second;
}

// The window a context serves: the one it is associated with, else the
// window owning it.
uint32_t WindowOf(uint32_t context) {
    // If several windows share the context, the lowest window number is found.
    for (auto& [w, ctx] : S().association)
        if (ctx == context) return w;
    auto it = S().ownerOf.find(context);
    // The owner counts only while it has no association entry. If window 5 owns 0x100000 and is
    // associated with 0x100100, the first id gives 0 and the second gives 5.
    return it != S().ownerOf.end() && !S().association.count(it->second) ? it->second : 0;
}

void Send(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (S().sink) S().sink(window, message, wParam, lParam);
}

// Malformed sequences are dropped: stray continuation bytes, sequences cut
// short, overlong forms (a NUL must not hide in "\xC0\x80"), encoded
// surrogate halves and anything past U+10FFFF.
std::u16string FromUtf8(const char* s) {
    std::u16string out;
    const auto* p = reinterpret_cast<const uint8_t*>(s ? s : "");
    while (*p) {
        // `extra` is how many continuation bytes must follow, and `least` the smallest code point
        // that needs that length, which exposes overlong forms.
        uint32_t c = *p++, extra = 0, least = 0;
        if (c >= 0xF8) continue;
        if (c >= 0xF0) { c &= 7; extra = 3; least = 0x10000; }
        else if (c >= 0xE0) { c &= 15; extra = 2; least = 0x800; }
        else if (c >= 0xC0) { c &= 31; extra = 1; least = 0x80; }
        else if (c >= 0x80) continue;  // a stray continuation byte
        // The closing NUL is not a continuation byte, so a sequence cut off by the end of the
        // string stops here. E2 82 AC goes 0x2, 0x82, 0x20AC.
        for (; extra && (*p & 0xC0) == 0x80; --extra) c = c << 6 | (*p++ & 0x3F);
        // The byte that broke the sequence has not been consumed and is decoded next as a start of
        // its own, so E2 82 41 still yields "A".
        if (extra) continue;  // cut short
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) continue;
        if (c >= 0x10000) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 | c >> 10));
            out.push_back(char16_t(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

int32_t Copy(const void* data, uint32_t size, void* buffer, uint32_t bytes) {
    // Without a buffer the full size is the answer, so callers can ask first and allocate after.
    // With one, the data is cut to fit, no terminator is added and the bytes copied are returned.
    if (!buffer || !bytes) return int32_t(size);
    const uint32_t n = size < bytes ? size : bytes;
    if (n) memcpy(buffer, data, n);
    return int32_t(n);
}

}  // namespace

void PlatImeReset() {
    // The sink is carried over the assignment that replaces everything else. Context and block
    // numbering restarts too, so ids kept from before may name new objects.
    const PlatImeSink sink = S().sink;
    S() = State{};
    S().sink = sink;
}
void PlatImeSetSink(PlatImeSink sink) { S().sink = sink; }

void     PlatImeSetLayout(uint32_t layout) { S().layout = layout; }
uint32_t PlatImeGetLayout() { return S().layout; }
void PlatImeSetImeFile(const char* fileName, uint32_t major, uint32_t minor, uint32_t versionLs,
                       uint32_t versionInfoBytes) {
    S().imeFile = fileName ? fileName : "";
    S().major = major;
    S().minor = minor;
    S().versionLs = versionLs;
    S().versionBytes = versionInfoBytes;
}
void PlatImeSetReadingExport(uint32_t present) { S().readingExport = present; }
void PlatImeSetReading(const char16_t* text, uint32_t count, uint32_t errorIndex, uint32_t vertical) {
    S().reading.assign(text, count);
    // An error index of 0xFFFFFFFF is kept as -1, the same as the default.
    S().readingError = int32_t(errorIndex);
    S().readingVertical = vertical;
}
void PlatImeSetUserValue(const char* key, const char* name, const uint8_t* data, uint32_t bytes) {
    // Key and name are joined by a backslash and stored in the case given; PlatImeReadUserValue
    // ignores case when it looks them up. Neither may be null.
    S().values[std::string(key) + "\\" + name].assign(data, data + bytes);
}
void PlatImeSetKeyState(uint32_t virtualKey, uint32_t state) { S().keys[virtualKey] = state; }
void PlatImeSetWindowStyle(uint32_t window, uint32_t style) { S().styles[window] = style; }

uint32_t PlatImeGetContext(uint32_t window) {
    // Asking is enough to create the window's own context when nothing was associated. The answer
    // may be 0, if 0 was associated.
    auto it = S().association.find(window);
    return it == S().association.end() ? OwnContext(window) : it->second;
}
// No reference count is kept, so this merely tells whether the context exists.
uint32_t PlatImeReleaseContext(uint32_t, uint32_t context) { return Find(context) ? 1 : 0; }
uint32_t PlatImeAssociateContext(uint32_t window, uint32_t context) {
    // Read before the entry is overwritten, so that the caller can restore it later. For a window
    // not seen before, this also creates its own context.
    const uint32_t previous = PlatImeGetContext(window);
    S().association[window] = context;
    return previous;
}
uint32_t PlatImeCreateContext() {
    const uint32_t id = S().nextContext;
    S().nextContext += 0x100;
    // The context has no owner entry, so WindowOf gives 0 for it until a window is associated with
    // it.
    S().contexts[id];
    return id;
}
uint32_t PlatImeDestroyContext(uint32_t context) { return S().contexts.erase(context) ? 1 : 0; }

void PlatImeSetOpen(uint32_t context, uint32_t open, uint32_t conversion) {
    if (Context* c = Find(context)) {
        c->open = open;
        c->conversion = conversion;
    }
}
uint32_t PlatImeGetOpenStatus(uint32_t context) {
    const Context* c = Find(context);
    return c ? c->open : 0;
}
uint32_t PlatImeGetConversionStatus(uint32_t context, uint32_t* conversion, uint32_t* sentence) {
    const Context* c = Find(context);
    if (!c) return 0;
    if (conversion) *conversion = c->conversion;
    if (sentence) *sentence = 0;
    return 1;
}

int32_t PlatImeGetCompositionString(uint32_t context, uint32_t index, void* buffer, uint32_t bytes) {
    const Context* c = Find(context);
    if (!c) return -1;
    // The text sizes are in bytes: a composition of 3 units needs 6. The cursor is returned as the
    // value itself and leaves the buffer alone.
    switch (index) {
        case kCompStr: return Copy(c->comp.data(), uint32_t(c->comp.size() * 2), buffer, bytes);
        case kResultStr: return Copy(c->result.data(), uint32_t(c->result.size() * 2), buffer, bytes);
        case kCompAttr: return Copy(c->attributes.data(), uint32_t(c->attributes.size()), buffer, bytes);
        case kCompClause: return Copy(c->clauses.data(), uint32_t(c->clauses.size() * 4), buffer, bytes);
        case kCursorPos: return int32_t(c->cursor);
        default: return -1;
    }
}

uint32_t PlatImeGetCandidateList(uint32_t context, uint32_t index, void* buffer, uint32_t bytes) {
    const Context* c = Find(context);
    if (!c || index != 0 || !c->listOpen) return 0;
    const uint32_t n = uint32_t(c->candidates.size());
    // Six head words make 24 bytes, followed by one offset per candidate. For "ab" and "c" the
    // strings begin at 32; the first takes 6 bytes with its terminator, so the second is at 38 and
    // the whole is 42 bytes.
    std::vector<uint8_t> out(24 + 4 * n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t offset = uint32_t(out.size());
        // `out.data()` is fetched anew on each pass because the insert below may move the storage.
        memcpy(out.data() + 24 + 4 * i, &offset, 4);
        const auto* p = reinterpret_cast<const uint8_t*>(c->candidates[i].c_str());
        out.insert(out.end(), p, p + 2 * (c->candidates[i].size() + 1));
    }
    // Written last, since the total size is known only once the strings are in.
    const uint32_t head[6] = {uint32_t(out.size()), 1, n, c->selection, c->pageStart, c->pageSize};
    memcpy(out.data(), head, sizeof head);
    return uint32_t(Copy(out.data(), uint32_t(out.size()), buffer, bytes));
}

uint32_t PlatImeNotify(uint32_t context, uint32_t action, uint32_t index, uint32_t value) {
    Context* c = Find(context);
    if (!c) return 0;
    const uint32_t window = WindowOf(context);
    switch (action) {
        case 0x15:  // the composition
            // PlatImeCommit looks the context up again through the window. WindowOf gives a window
            // that leads back to this same context, or 0 when there is none to commit on.
            if (index == 1 && c->composing && window) PlatImeCommit(window);
            // Cancelling drops the text without a result. The fields are emptied before any
            // message goes out, so a sink that reads the composition back finds nothing.
            if (index == 4 && c->composing) {
                c->comp.clear();
                c->attributes.clear();
                c->clauses.clear();
                c->composing = false;
                if (c->listOpen) {
                    c->listOpen = false;
                    Send(window, kNotify, kCloseCandidate, 1);
                }
                // The emptied composition, then its end.
                Send(window, kComposition, 0, kCompStr | kCompAttr | kCompClause | kCursorPos);
                Send(window, kEndComposition, 0, 0);
            }
            // Success is reported even when nothing was being composed.
            return 1;
        case 0x11:  // close the candidate list
            if (!c->listOpen) return 0;
            c->listOpen = false;
            Send(window, kNotify, kCloseCandidate, 1);
            return 1;
        case 0x12:  // select a candidate
            if (!c->listOpen || value >= c->candidates.size()) return 0;
            c->selection = value;
            Send(window, kNotify, kChangeCandidate, 1);
            return 1;
        case 0x16:  // the page start
            if (!c->listOpen || value >= c->candidates.size()) return 0;
            // The page moves while the selection stays where it was.
            c->pageStart = value;
            Send(window, kNotify, kChangeCandidate, 1);
            return 1;
        default: return 0;
    }
}

uint32_t PlatImeGetImeFileName(uint32_t, char* buffer, uint32_t bytes) {
    if (S().imeFile.empty() || !buffer || !bytes) return 0;
    // One byte is kept for the terminator. `bytes` is not 0 here, so the subtraction cannot wrap.
    const uint32_t n = uint32_t(S().imeFile.size()) < bytes - 1 ? uint32_t(S().imeFile.size()) : bytes - 1;
    memcpy(buffer, S().imeFile.data(), n);
    buffer[n] = 0;
    return n;
}
uint32_t PlatImeGetVirtualKey(uint32_t) { return S().processedKey ? S().processedKey : kProcessKey; }
uint32_t PlatImeGetKeyState(uint32_t virtualKey) {
    auto it = S().keys.find(virtualKey);
    // Whatever was stored, only the down bit and the toggle bit are let through.
    return it == S().keys.end() ? 0u : it->second & 0x8001u;
}
uint32_t PlatImeGetWindowStyle(uint32_t window) {
    auto it = S().styles.find(window);
    return it == S().styles.end() ? 0 : it->second;
}
uint32_t PlatImeGetFileVersionInfoSize(const char* fileName) {
    return fileName && S().imeFile == fileName ? S().versionBytes : 0;
}
uint32_t PlatImeGetFileVersion(const char* fileName, uint32_t* ms, uint32_t* ls) {
    // A version size of 0 stands for a file without version data, so both outputs stay unwritten.
    // Otherwise the numbers share one word: major 5 and minor 2 give 0x00050002.
    if (!fileName || S().imeFile != fileName || !S().versionBytes) return 0;
    *ms = S().major << 16 | S().minor;
    *ls = S().versionLs;
    return 1;
}
uint32_t PlatImeHasReadingExport(const char* fileName) {
    return fileName && S().imeFile == fileName ? S().readingExport : 0;
}
uint32_t PlatImeGetReadingString(uint32_t context, uint32_t count, char16_t* buffer, int32_t* errorIndex,
                                 uint32_t* vertical, uint32_t* maxLength) {
    // The context has to exist, but the reading itself is shared by all contexts.
    if (!Find(context)) return 0;
    const uint32_t n = uint32_t(S().reading.size());
    // At most `count` units are copied, without a terminator, while the return value is the full
    // length.
    if (buffer) memcpy(buffer, S().reading.data(), 2 * (n < count ? n : count));
    if (errorIndex) *errorIndex = S().readingError;
    if (vertical) *vertical = S().readingVertical;
    if (maxLength) *maxLength = 64;
    return n;
}
uint32_t PlatImeShowReadingWindow(uint32_t, uint32_t show) {
    S().shownReading = show;
    return 1;
}
uint32_t PlatImeShownReadingWindow() { return S().shownReading; }
uint32_t PlatImeReadUserValue(const char* key, const char* name, uint8_t* buffer, uint32_t bytes) {
    std::string k = std::string(key) + "\\" + name;
    // Both sides are lowered byte by byte before comparing. Should two stored keys differ in case
    // alone, the first in map order answers.
    for (auto& ch : k) ch = char(tolower(static_cast<unsigned char>(ch)));
    for (auto& [stored, data] : S().values) {
        std::string s = stored;
        for (auto& ch : s) ch = char(tolower(static_cast<unsigned char>(ch)));
        if (s == k) return uint32_t(Copy(data.data(), uint32_t(data.size()), buffer, bytes));
    }
    // A missing value and an empty one look the same to the caller.
    return 0;
}

const uint8_t* PlatImeLockContext(uint32_t context, uint32_t* bytes) {
    Context* c = Find(context);
    if (!c || c->record.empty()) return nullptr;
    *bytes = uint32_t(c->record.size());
    // The pointer leads straight into the stored record and lasts until that record is replaced,
    // the context destroyed or the state reset. Locking keeps no count.
    return c->record.data();
}
uint32_t PlatImeUnlockContext(uint32_t context) { return Find(context) ? 1 : 0; }
uint32_t PlatImeBlockSize(uint32_t block) {
    auto it = S().blocks.find(block);
    return it == S().blocks.end() ? 0 : uint32_t(it->second.size());
}
const uint8_t* PlatImeLockBlock(uint32_t block) {
    auto it = S().blocks.find(block);
    return it == S().blocks.end() || it->second.empty() ? nullptr : it->second.data();
}
uint32_t PlatImeUnlockBlock(uint32_t block) { return S().blocks.count(block) ? 1 : 0; }
void PlatImeSetContextRecord(uint32_t context, uint32_t bytes, uint32_t privateBlock) {
    if (Context* c = Find(context)) {
        c->record.assign(bytes, 0);
        // The block handle is written only if all four of its bytes fit, 292 + 4 = 296; a shorter
        // record stays zeros.
        if (bytes >= 296) memcpy(c->record.data() + 292, &privateBlock, 4);
    }
}
uint32_t PlatImeMakeBlock(const uint8_t* data, uint32_t bytes) {
    const uint32_t id = S().nextBlock++;
    S().blocks[id].assign(data, data + bytes);
    return id;
}

uint32_t PlatImeHideToolbar() {
    const uint32_t was = S().toolbarHidden;
    S().toolbarHidden = 1;
    // Gives 1 only to the call that really hid the bar. Passed to PlatImeRestoreToolbar, it lets
    // nested users pair up: the inner one holds 0 and restores nothing, the outer one holds 1 and
    // shows the bar.
    return was ? 0 : 1;
}
void     PlatImeRestoreToolbar(uint32_t kept) { if (kept & 1) S().toolbarHidden = 0; }
uint32_t PlatImeToolbarHidden() { return S().toolbarHidden; }
uint32_t PlatImeDisableTextFrameService(uint32_t) { return 1; }

void PlatImeSetProcessedKey(uint32_t virtualKey) { S().processedKey = virtualKey; }

void PlatImeCompose(uint32_t window, const char16_t* text, uint32_t count, uint32_t cursor,
                    const uint8_t* attributes, const uint32_t* clauses, uint32_t clauseCount) {
    Context* c = Find(PlatImeGetContext(window));
    if (!c) return;
    if (!c->composing) {
        // Set before the message, so the sink already sees the window as composing.
        c->composing = true;
        Send(window, kStartComposition, 0, 0);
    }
    c->comp.assign(text, count);
    // Zeros stand in when the caller gives no attributes, keeping one byte per unit.
    c->attributes.assign(count, 0);
    if (attributes) c->attributes.assign(attributes, attributes + count);
    c->clauses.clear();
    if (clauses) c->clauses.assign(clauses, clauses + clauseCount);
    c->cursor = cursor;
    // The result of an earlier commit must not be readable beside the new composition.
    c->result.clear();
    // Sent once all fields are in place. wParam carries the last unit of the text, or 0 for an
    // empty one.
    Send(window, kComposition, text && count ? text[count - 1] : 0,
         kCompStr | kCompAttr | kCompClause | kCursorPos);
}

void PlatImeShowCandidates(uint32_t window, const char16_t* const* strings, uint32_t count, uint32_t pageSize,
                           uint32_t selection) {
    Context* c = Find(PlatImeGetContext(window));
    if (!c) return;
    c->candidates.clear();
    for (uint32_t i = 0; i < count; ++i) c->candidates.emplace_back(strings[i]);
    c->pageSize = pageSize;
    c->selection = selection < count ? selection : 0;
    // Rounds down to the start of the page holding the selection: selection 11 with pages of 9
    // gives 9. A page size of 0 would divide by zero, so the start is then 0.
    c->pageStart = pageSize ? c->selection / pageSize * pageSize : 0;
    const bool wasOpen = c->listOpen;
    c->listOpen = true;
    Send(window, kNotify, wasOpen ? kChangeCandidate : kOpenCandidate, 1);
}

void PlatImeCommit(uint32_t window) {
    Context* c = Find(PlatImeGetContext(window));
    if (!c || !c->composing) return;
    // This must be worked out before the text is cleared and the list closed below, as it depends
    // on both.
    c->result = c->listOpen && c->selection < c->candidates.size() ? c->candidates[c->selection] : c->comp;
    c->comp.clear();
    c->attributes.clear();
    c->clauses.clear();
    c->cursor = 0;
    if (c->listOpen) {
        c->listOpen = false;
        Send(window, kNotify, kCloseCandidate, 1);
    }
    // Cleared ahead of the result message, so a sink asking PlatImeComposing while it reads the
    // result is told 0.
    c->composing = false;
    Send(window, kComposition, c->result.empty() ? 0 : c->result[0], kResultStr);
    Send(window, kEndComposition, 0, 0);
}

void PlatImeKeyDown(uint32_t virtualKey) {
    if (virtualKey != 0x21 && virtualKey != 0x22) return;
    for (auto& [context, state] : S().contexts) {
        Context* c = &state;
        const uint32_t window = WindowOf(context);
        if (!window || !c->listOpen || !c->pageSize) continue;
        const uint32_t n = uint32_t(c->candidates.size());
        // With 20 candidates in pages of 9 the starts are 0, 9 and 18; from 18 another step would
        // reach 27, so nothing moves and no message is sent. The Page Up test likewise keeps the
        // unsigned start from going below 0.
        if (virtualKey == 0x22 && c->pageStart + c->pageSize < n) c->pageStart += c->pageSize;
        else if (virtualKey == 0x21 && c->pageStart >= c->pageSize) c->pageStart -= c->pageSize;
        else return;
        c->selection = c->pageStart;
        Send(window, kNotify, kChangeCandidate, 1);
        // One key moves one list. Leaving here also means the loop does not go on over a map that
        // the sink may have changed.
        return;
    }
}

void PlatImeFeedEditing(uint32_t window, const char* utf8, int32_t cursor) {
    Context* c = Find(PlatImeGetContext(window));
    if (!c) return;
    const std::u16string text = FromUtf8(utf8);
    if (text.empty()) {
        // An input method empties its composition before it commits the
        // result as well as when it drops the composition: wait for what
        // comes next (a commit, more composition, or anything else, which
        // settles it as dropped).
        if (c->composing) c->emptied = true;
        return;
    }
    c->emptied = false;
    // The caret comes in code points; the composition counts UTF-16 units.
    uint32_t units = 0;
    // A surrogate pair counts as one code point but two units: for "a", U+1F600, "b" a caret of 2
    // becomes 3 units. A negative caret gives 0, and one past the end stops at the length.
    for (int32_t k = 0; k < cursor && units < text.size(); ++k)
        units += (text[units] & 0xFC00) == 0xD800 && units + 1 < text.size() ? 2 : 1;
    // The event brings no clauses, so the whole text is made a single one, from 0 to its length.
    const uint32_t clauses[2] = {0, uint32_t(text.size())};
    PlatImeCompose(window, text.data(), uint32_t(text.size()), units, nullptr, clauses, 2);
}

void PlatImeFeedCommit(uint32_t window, const char* utf8) {
    Context* c = Find(PlatImeGetContext(window));
    if (!c) return;
    const std::u16string text = FromUtf8(utf8);
    // An empty commit changes nothing; a pending `emptied` stays set for PlatImeFeedSettle to
    // resolve.
    if (text.empty()) return;
    c->emptied = false;
    // Text can be committed without having been composed. The start is sent first, so the sink
    // still gets a start, a result and an end, and PlatImeCommit does not turn back for want of a
    // composition.
    if (!c->composing) {
        c->composing = true;
        Send(window, kStartComposition, 0, 0);
    }
    c->comp = text;
    // With the list marked open, PlatImeCommit would take the selected candidate instead of this
    // text.
    c->listOpen = false;
    PlatImeCommit(window);
}

void PlatImeFeedSettle(uint32_t window) {
    Context* c = Find(PlatImeGetContext(window));
    if (!c || !c->emptied) return;
    c->emptied = false;
    // The flag can outlast a composition that ended by another route, hence the check. Action 0x15
    // with index 4 is the cancel branch of PlatImeNotify.
    if (c->composing) PlatImeNotify(PlatImeGetContext(window), 0x15, 4, 0);
}

uint32_t PlatImeComposing(uint32_t window) {
    const Context* c = Find(PlatImeGetContext(window));
    return c && c->composing ? 1 : 0;
}

uint32_t PlatImeUtf8ToUtf16(const char* utf8, char16_t* out, uint32_t max) {
    const std::u16string t = FromUtf8(utf8);
    uint32_t n = uint32_t(t.size()) < max ? uint32_t(t.size()) : max;
    // A cut never keeps half of a surrogate pair.
    if (n && n < t.size() && (t[n - 1] & 0xFC00) == 0xD800) --n;
    // No terminator is written. With room for 2 units, "a" followed by U+1F600 yields just 1,
    // because the pair would be split.
    if (n) memcpy(out, t.data(), 2 * n);
    return n;
}
