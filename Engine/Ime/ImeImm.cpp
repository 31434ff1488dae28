// The IMM32 client (see ImeImm.h). Everything the IME hands over (strings,
// lists, its private context data) is read only inside the sizes it gives.
#include "Engine/Ime/ImeImm.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeInput.h"
#include "Engine/Ime/ImePlatform.h"

namespace {

// State shared by the hook, the converter and the loader. It starts zeroed, and ImmUnload returns
// it to that state, so a zero must mean "nothing loaded, hidden, open or attached" for each field.
struct Client {
    uint32_t  loaded;
    uint32_t  readingExport;
    // The value CtfImmHideToolbarWnd returned, kept because CtfImmRestoreToolbarWnd wants it back.
    uint32_t  toolbarKept;
    uint32_t  toolbarHidden;
    // Set while a candidate list is up; OnPrivate then leaves the reading alone, so a reading does
    // not replace the attached candidate page.
    uint32_t  candidatesOpen;
    // One owned heap block, or 0. Attach fills the slot and ImmTakeAttachment empties it.
    uintptr_t attachment;
    ImeInfo   info;
    uint32_t  infoValid;
};
Client g_imm;

const ImeState& St() { return *ImeGetState(); }

// A larger version resource leaves the IME unrecognised.
constexpr uint32_t kVersionInfoMax = 8192;
// In bytes: room for 255 UTF-16 characters or 510 ANSI bytes.
constexpr uint32_t kStringBytes = 510;

struct PassKey {
    uint8_t ctrl, shift, key;
};
// Both modifiers must match exactly, so a key that passes with and without Shift needs two rows,
// as 0x79 has with Ctrl.
const PassKey kPassKeys[19] = {
    {1, 0, 0x08}, {1, 0, 0x38}, {1, 0, 0x59}, {1, 0, 0x20}, {1, 0, 0x2E}, {1, 0, 0x76}, {1, 0, 0x78},
    {1, 0, 0x79}, {1, 0, 0x7A}, {1, 0, 0x7B}, {1, 1, 0x79}, {0, 0, 0x5D}, {0, 0, 0x71}, {0, 0, 0x72},
    {0, 0, 0x73}, {0, 0, 0x74}, {0, 1, 0x75}, {0, 1, 0x76}, {0, 1, 0x77},
};

uint32_t Language(uint32_t layout) { return layout & 0xFFFF; }

// The 0x8000 bit tells whether the key is held; the low bit is the toggle state, which
// ImmCharGoesToGame tests separately.
bool Down(uint32_t vk) { return (ImeOsGetKeyState(vk) & 0x8000) != 0; }

void ImeFileName(uint32_t layout, char* name, uint32_t bytes) {
    // Emptied first so that a failed call leaves an empty name, and the last byte is forced to 0
    // below so that a filled buffer is still terminated. `bytes` must be at least 1.
    name[0] = 0;
    ImmGetIMEFileNameA(layout, name, bytes);
    name[bytes - 1] = 0;
}

// Fills the record in stages and returns at the first test that fails, so an unrecognised IME may
// still have a useful kind or id. Callers must check `recognised` separately from those fields.
ImeInfo ComputeInfo(uint32_t layout) {
    ImeInfo info = {layout, 0, 0, 0, 0};
    const uint32_t language = Language(layout);
    if (language != 0x0404 && language != 0x0804) return info;
    char file[260];
    ImeFileName(layout, file, sizeof file);
    // The 13 low bits of the layout's upper half: 0xE0090404 gives 0xE009 & 0x1FFF = 9.
    info.kind = (layout >> 16) & 0x1FFF;
    // Numbers above 5 are replaced by a fixed kind when the file name matches the table; otherwise
    // the number from the layout stays.
    if (info.kind > 5) {
        static const struct { const char* name; uint32_t kind; } kKinds[] = {
            {"winabc.ime", 16}, {"chenhu4.ime", 32}, {"pyjj4.ime", 33}, {"unispim.ime", 34}, {"unispim5.ime", 34},
        };
        for (const auto& k : kKinds)
            if (strncasecmp(file, k.name, 5) == 0) {
                info.kind = k.kind;
                break;
            }
    }
    // An IME that exports the reading string skips both the file list and the version list, but
    // its version must still be readable to be recognised.
    const bool exported = g_imm.readingExport != 0;
    if (!exported) {
        static const char* const kFiles[] = {"TINTLGNT.IME", "CINTLGNT.IME", "MSTCIPHA.IME",
                                             "PINTLGNT.IME", "MSSCIPYA.IME", "IMSC40W.IME"};
        bool known = false;
        for (const char* f : kFiles) known = known || strcasecmp(file, f) == 0;
        if (!known) return info;
    }
    const uint32_t size = ImeOsGetFileVersionInfoSize(file);
    if (size == 0 || size > kVersionInfoMax) return info;
    uint32_t ms = 0, ls = 0;
    if (!ImeOsGetFileVersion(file, &ms, &ls)) return info;
    const uint32_t major = ms >> 16, minor = ms & 0xFFFF;
    // Version 5.1 of a Traditional Chinese IME has ms = 0x00050001 and gives 0x05010404, the form
    // LayoutOf and PrivateAnswer switch on.
    info.id = (major & 0xFF) << 24 | (minor & 0xFF) << 16 | language;
    info.versionLs = ls & 0xFFFF;
    if (!exported) {
        static const uint32_t kTraditional[] = {0x0402, 0x0403, 0x0404, 0x0500, 0x0501, 0x0502, 0x0600};
        static const uint32_t kSimplified[] = {0x0401, 0x0402, 0x0503, 0x0600};
        const uint32_t v = (major & 0xFF) << 8 | (minor & 0xFF);
        bool listed = false;
        if (language == 0x0404)
            for (uint32_t k : kTraditional) listed = listed || k == v;
        else
            for (uint32_t k : kSimplified) listed = listed || k == v;
        // The id and versionLs are already filled here, although the IME stays unrecognised.
        if (!listed) return info;
    }
    info.recognised = 1;
    return info;
}

// Reads a 32-bit word at `offset` of a block of `size` bytes.
bool Word(const uint8_t* base, uint32_t size, uint32_t offset, uint32_t* out) {
    // Testing the offset first keeps the subtraction from wrapping. With a size of 100, offset 96
    // is accepted and 97 is refused.
    if (!base || offset > size || size - offset < 4) return false;
    // Copied rather than read through a pointer, since the offset need not be aligned.
    memcpy(out, base + offset, 4);
    return true;
}

// Tells whether the reading is laid out in a row; the answer goes to ImeMakeReading. Some layouts
// are settled by their number alone, the other Traditional Chinese ones by the first byte of a
// per-user registry value, and a value that cannot be read counts as false.
bool Horizontal(const ImeInfo& info) {
    const uint32_t layout = St().layout;
    if (info.id == 0 || layout == 0xE0040804u || layout == 0xE0090404u || layout == 0xE00E0804u) return true;
    if (Language(info.id) != 0x0404) return false;
    const uint32_t version = info.id >> 16;  // major << 8 | minor
    std::string key = "software\\microsoft\\windows\\currentversion\\";
    key += version < 0x0501 ? "TINTLGNT" : "MSTCIPH";
    uint8_t mapping[64];
    if (!ImeOsReadUserValue(key.c_str(), "keyboard mapping", mapping, sizeof mapping)) return false;
    // The accepted bytes depend on the version: 0x24 counts for 0x0501 and 0x0502 but not for
    // 0x0500 and below.
    if (version <= 0x0500) return mapping[0] == 0x22 || mapping[0] == 0x23;
    if (version <= 0x0502) return mapping[0] >= 0x22 && mapping[0] <= 0x24;
    return false;
}

// Byte offsets for walking from the IME's private block to its reading string.
// ImmReadPrivateReading checks each one against the size of the block it is used in.
struct PrivateLayout {
    uint32_t firstSize;   // the private block must be larger
    uint32_t pointer;     // where the private data names the next block
    uint32_t second;      // 0, or where that block names the data block
    uint32_t count, error, chars;
    bool     ansi;
};

// Chooses the offsets by exact id, and by versionLs or platform where one id has two forms. For
// 0x05010404 the word at 4 of the private block names a second block, the word at 24 of that names
// the data block, and there the count is at 96, the error position at 100 and the characters start
// at 64.
bool LayoutOf(const ImeInfo& info, PrivateLayout* l) {
    const bool nine = ImeOsIsWin9x() != 0;
    switch (info.id) {
        case 0x04010804: *l = {28, info.versionLs < 2 ? 28u : 32u, 0, 156, 160, 56, false}; return true;
        case 0x04020804:
            *l = {32, 32, 0, nine ? 80u : 96u, nine ? 84u : 100u, 64, nine};
            return true;
        case 0x04020404: case 0x04030404: case 0x04040404: *l = {24, 24, 0, 156, 160, 56, false}; return true;
        case 0x05000404: *l = {12, 12, 32, 80, 84, 64, true}; return true;
        case 0x05010404: case 0x05020404: case 0x05030804: case 0x06000804:
            *l = {4, 4, 24, 96, 100, 64, false};
            return true;
        default: return false;
    }
}

// Nonzero makes the hook keep this private notification from the default procedure. The id list is
// wider than LayoutOf's: 0x06000404 is answered here but has no private layout, so its reading can
// come only from the export.
uint32_t PrivateAnswer(uint32_t id, uint32_t lParam) {
    switch (id) {
        case 0x04010804: case 0x04020404: case 0x04020804: case 0x04030404: case 0x04040404:
            return lParam == 1 || lParam == 2;
        case 0x05000404: case 0x05010404: case 0x05020404: case 0x05030804: case 0x06000404: case 0x06000804:
            return lParam == 16 || lParam == 17 || lParam == 26 || lParam == 27 || lParam == 28;
        default: return 0;
    }
}

void* ReadingFromExport(uint32_t context) {
    int32_t  error = -1;
    uint32_t vertical = 0, maxLength = 0;
    // The first call has no buffer and asks for the length; the second fetches the characters.
    const uint32_t length = ImeOsGetReadingString(context, 0, nullptr, &error, &vertical, &maxLength);
    // At least one element, so that data() is a real pointer even for an empty reading.
    std::vector<char16_t> chars(length ? length : 1);
    const uint32_t got = ImeOsGetReadingString(context, length, chars.data(), &error, &vertical, &maxLength);
    // The second call may report another length than the first, so the count is limited to what
    // the buffer holds.
    const uint32_t n = got < length ? got : length;
    // ImeMakeReading takes 1 for horizontal, hence the inversion. An error left at -1 becomes
    // 0xFFFFFFFF, the value used elsewhere here when there is no error position.
    return ImeMakeReading(vertical ? 0 : 1, chars.data(), n, uint32_t(error));
}

// Returns 0 without a window. A nonzero context must be given back with ImmReleaseContext, on the
// same window.
uint32_t GameContext(uint32_t window) { return window ? ImmGetContext(window) : 0; }

// Takes ownership of `block` and frees one that nobody collected, so the slot holds the newest
// result. A null block just empties the slot.
void Attach(void* block) {
    if (g_imm.attachment) MemFree(reinterpret_cast<void*>(g_imm.attachment));
    g_imm.attachment = reinterpret_cast<uintptr_t>(block);
}

// A composition string of the context as characters. On the 9x family the
// ANSI form is read and converted in the layout's code page; `charOf` then
// maps each byte position (and the end) to its character position, so that
// byte offsets (cursor, clauses) and the per-byte attributes can be turned
// into the characters' own.
struct CompString {
    char16_t text[kStringBytes / 2];
    uint32_t count = 0;
    bool     ansi = false;
    uint8_t  bytes[kStringBytes];
    uint32_t byteCount = 0;
    // One entry more than the bytes, for the end position. A double-byte character followed by a
    // single byte gives 0, 0, 1, 2 with a count of 2.
    uint32_t charOf[kStringBytes + 1];
};

void ReadCompString(uint32_t context, uint32_t index, CompString* c) {
    c->ansi = ImeOsIsWin9x() != 0;
    if (!c->ansi) {
        // The wide call also counts in bytes, and a negative result is an error, which is treated
        // as an empty string.
        const int32_t bytes = ImmGetCompositionStringW(context, index, c->text, kStringBytes);
        c->count = bytes > 0 ? uint32_t(bytes) / 2 : 0;
        if (c->count > kStringBytes / 2) c->count = kStringBytes / 2;
        return;
    }
    const int32_t got = ImmGetCompositionStringA(context, index, c->bytes, kStringBytes);
    c->byteCount = got > 0 ? (uint32_t(got) < kStringBytes ? uint32_t(got) : kStringBytes) : 0;
    c->count = 0;
    for (uint32_t at = 0; at < c->byteCount;) {
        // A lead byte takes the next one with it, unless the string ends.
        const uint32_t n = St().leadBytes[c->bytes[at]] && at + 1 < c->byteCount ? 2 : 1;
        const char16_t ch = ImeOsAnsiToWide(St().codePage, c->bytes + at, n);
        c->charOf[at] = c->count;
        if (n == 2) c->charOf[at + 1] = c->count;
        // A character that cannot be converted becomes '?' instead of being dropped, so that text
        // and charOf stay in step.
        c->text[c->count++] = ch ? ch : u'?';
        at += n;
    }
    c->charOf[c->byteCount] = c->count;
}

// A position the IME gives: characters, or on the 9x family bytes.
uint32_t CharPosition(const CompString& c, int32_t position) {
    // Negative values, which include IMM error codes, become 0. An ANSI position at or past the
    // end gives the character count, while a wide one is returned as given.
    if (position <= 0) return 0;
    if (!c.ansi) return uint32_t(position);
    return uint32_t(position) >= c.byteCount ? c.count : c.charOf[position];
}

void OnComposition(uint32_t window, uint32_t flags) {
    // A message that changes neither the result nor the composition text leaves the record
    // untouched.
    if (!(flags & (GCS_RESULTSTR | GCS_COMPSTR))) return;
    const uint32_t context = GameContext(window);
    if (!context) return;
    CompString c;
    // One message can carry both strings. The finished text is taken first, then the new
    // composition, and both use the same buffer in turn.
    if (flags & GCS_RESULTSTR) {
        ReadCompString(context, GCS_RESULTSTR, &c);
        ImeCompReplaceResult(c.text, c.count);
    }
    if (flags & GCS_COMPSTR) {
        ReadCompString(context, GCS_COMPSTR, &c);
        const uint32_t count = c.count;
        const ImeInfo* info = ImmGetInfo(St().layout);
        if (St().mode == IME_MODE_CHINESE_TRADITIONAL && !info->recognised) {
            // The composition of an unknown Traditional Chinese IME is its
            // reading: the game shows it in the reading window.
            OsInputMsg posted = {window, IME_POST_READING, 0, 0,
                                 reinterpret_cast<uintptr_t>(ImeMakeReading(1, c.text, count, 0xFFFFFFFFu))};
            OsInputPostIme(&posted);
        } else {
            const int32_t cursor = c.ansi ? ImmGetCompositionStringA(context, GCS_CURSORPOS, nullptr, 0)
                                          : ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
            ImeCompReplaceComposition(c.text, count, CharPosition(c, cursor), St().mode == IME_MODE_KOREAN ? 1 : 0);
            if (St().mode == IME_MODE_JAPANESE) {
                uint8_t  raw[kStringBytes] = {};
                // Clauses are given as boundaries, so n runs need n + 1 entries.
                uint32_t clauses[IME_RUN_MAX + 1];
                const int32_t ab = c.ansi ? ImmGetCompositionStringA(context, GCS_COMPATTR, raw, sizeof raw)
                                          : ImmGetCompositionStringW(context, GCS_COMPATTR, raw, sizeof raw);
                const int32_t cb = c.ansi ? ImmGetCompositionStringA(context, GCS_COMPCLAUSE, clauses, sizeof clauses)
                                          : ImmGetCompositionStringW(context, GCS_COMPCLAUSE, clauses, sizeof clauses);
                uint32_t rawCount = ab > 0 ? uint32_t(ab) : 0;
                if (rawCount > sizeof raw) rawCount = sizeof raw;
                // One attribute per character: the ANSI form has one per
                // byte, and the second byte of a double-byte character is
                // skipped. The string may be shorter than the text.
                uint8_t  attributes[kStringBytes / 2];
                uint32_t attributeCount = 0;
                if (!c.ansi) {
                    attributeCount = rawCount < count ? rawCount : count;
                    memcpy(attributes, raw, attributeCount);
                } else {
                    for (uint32_t at = 0; at < c.byteCount && at < rawCount; ++at)
                        if (at == 0 || c.charOf[at] != c.charOf[at - 1]) attributes[attributeCount++] = raw[at];
                }
                // The size is in bytes, four to a boundary; an error or an empty answer gives no
                // runs.
                uint32_t clauseCount = cb > 0 ? uint32_t(cb) / 4 : 0;
                if (clauseCount > IME_RUN_MAX + 1) clauseCount = IME_RUN_MAX + 1;
                ImeRun   runs[IME_RUN_MAX];
                uint32_t n = 0;
                // Neighbouring boundaries form a run: 0, 2, 5 over five characters gives 0 to 2
                // and 2 to 5.
                for (uint32_t i = 0; i + 1 < clauseCount && n < IME_RUN_MAX; ++i) {
                    // Limited before the cast, because a value above 0x7FFFFFFF would turn
                    // negative and CharPosition would make it 0.
                    const uint32_t start = CharPosition(c, int32_t(clauses[i] > 0x7FFFFFFF ? 0x7FFFFFFF : clauses[i]));
                    if (start >= count) break;  // a clause at the text's end ends the list
                    uint32_t end = CharPosition(c, int32_t(clauses[i + 1] > 0x7FFFFFFF ? 0x7FFFFFFF : clauses[i + 1]));
                    if (end > count) end = count;
                    // Boundaries that run backwards give an empty run rather than a negative
                    // length.
                    if (end < start) end = start;
                    // The attribute of a clause's first character stands for the whole clause; a
                    // missing or unknown one becomes IME_ATTR_OTHER.
                    const uint32_t a = start < attributeCount ? attributes[start] : IME_ATTR_OTHER;
                    runs[n++] = {start, end, a > IME_ATTR_FIXED_CONVERTED ? IME_ATTR_OTHER : a};
                }
                ImeCompSetRuns(n, runs);
            }
        }
    }
    ImmReleaseContext(window, context);
}

// Returns 1 only when a page was built and attached; otherwise the default procedure sees the
// message. lParam is a bit mask of lists, so 1 means the first list alone.
uint32_t OnCandidates(uint32_t window, uint32_t lParam) {
    if (lParam != 1) return 0;
    // Set before anything can fail, so private notifications stop reading even if this list yields
    // no page.
    g_imm.candidatesOpen = 1;
    const uint32_t context = GameContext(window);
    if (!context) return 0;
    const bool     ansi = ImeOsIsWin9x() != 0;
    const uint32_t bytes = ansi ? ImmGetCandidateListA(context, 0, nullptr, 0) : ImmGetCandidateListW(context, 0, nullptr, 0);
    void* page = nullptr;
    if (bytes) {
        std::vector<uint8_t> list(bytes);
        uint32_t got = ansi ? ImmGetCandidateListA(context, 0, list.data(), bytes)
                            : ImmGetCandidateListW(context, 0, list.data(), bytes);
        // The list may have changed since its size was asked, so the parser is told no more than
        // the buffer holds.
        if (got > bytes) got = bytes;
        page = ansi ? ImmBuildCandidatePageAnsi(list.data(), got) : ImmBuildCandidatePage(list.data(), got);
    }
    ImmReleaseContext(window, context);
    if (!page) return 0;
    Attach(page);
    return 1;
}

// The reading is attached as a side effect. The return value depends only on the IME's id and
// lParam, so a failed read does not change who handles the message.
uint32_t OnPrivate(uint32_t window, uint32_t lParam) {
    const ImeInfo* info = ImmGetInfo(St().layout);
    if (!info->recognised) return 0;
    if (!g_imm.candidatesOpen) {
        const uint32_t context = GameContext(window);
        if (context) {
            void* reading = g_imm.readingExport ? ReadingFromExport(context) : ImmReadPrivateReading(context);
            if (reading) Attach(reading);
            ImmReleaseContext(window, context);
        }
    }
    return PrivateAnswer(info->id, lParam);
}

uint32_t PopupOnly(uint32_t window) { return (ImeOsGetWindowStyle(window) & WS_POPUP) ? 1 : 0; }

}  // namespace

void ImmLoad(uint32_t textServices) {
    // A second call does nothing until ImmUnload clears the flag.
    if (g_imm.loaded) return;
    g_imm.loaded = 1;
    if (!textServices) {
        ImmDisableTextFrameService(0xFFFFFFFFu);
        const uint32_t kept = CtfImmHideToolbarWnd();
        // Bit 0 of the returned value decides whether the bar counts as hidden by this client. If
        // it is clear, the value is handed straight back and the focus functions leave the bar
        // alone.
        if (kept & 1) {
            g_imm.toolbarHidden = 1;
            g_imm.toolbarKept = kept;
        } else {
            CtfImmRestoreToolbarWnd(kept);
        }
    }
    ImmLoadReadingExports(St().layout);
}

void ImmUnload() {
    // The bar and the block are dealt with before the reset, which would lose the kept value and
    // the pointer.
    if (g_imm.toolbarHidden) CtfImmRestoreToolbarWnd(g_imm.toolbarKept);
    if (g_imm.attachment) MemFree(reinterpret_cast<void*>(g_imm.attachment));
    g_imm = Client{};
}

uint32_t ImmLoaded() { return g_imm.loaded; }

void ImmLoadReadingExports(uint32_t layout) {
    char file[260];
    ImeFileName(layout, file, sizeof file);
    // An IME without a file name has no export to look for and gets 0.
    g_imm.readingExport = file[0] && ImeOsHasReadingString(file) ? 1 : 0;
    // ComputeInfo depends on readingExport, so the cached record is dropped even when the layout
    // is the same.
    g_imm.infoValid = 0;
}

// The pointer leads to the single cached record: a later call with another layout overwrites what
// it points to.
const ImeInfo* ImmGetInfo(uint32_t layout) {
    if (!g_imm.infoValid || g_imm.info.layout != layout) {
        g_imm.info = ComputeInfo(layout);
        g_imm.infoValid = 1;
    }
    return &g_imm.info;
}

// Traditional Chinese takes the index from the layout number alone, Simplified from the kind,
// which may come from the file name. Unlisted values and other modes give 0.
uint32_t ImmImeIndex(uint32_t layout) {
    const uint32_t mode = ImeModeFromLayout(layout);
    if (mode == IME_MODE_CHINESE_TRADITIONAL) {
        const uint32_t k = (layout >> 16) & 0x1FFF;
        if (k >= 1 && k <= 9) return k;
        if (k == 31) return 10;
        if (k == 32) return 11;
        return 0;
    }
    if (mode == IME_MODE_CHINESE_SIMPLIFIED) {
        const uint32_t k = ImmGetInfo(layout)->kind;
        if (k >= 1 && k <= 5) return k;
        switch (k) {
            case 14: return 6;
            // Kind 16 shares index 4 with kind 4.
            case 16: return 4;
            case 33: return 7;
            case 34: return 8;
            default: return 0;
        }
    }
    return 0;
}

uint32_t ImmStatus(uint32_t window, uint32_t layout) {
    const uint32_t mode = ImeModeFromLayout(layout);
    const uint32_t context = GameContext(window);
    uint32_t open = 0;
    if (context) {
        open = ImmGetOpenStatus(context);
        uint32_t conversion = 0, sentence = 0;
        ImmGetConversionStatus(context, &conversion, &sentence);
        // The range test relies on the numeric order of the mode constants. In those modes an open
        // IME that is not in native conversion is reported as closed.
        if (mode >= IME_MODE_KOREAN && mode <= IME_MODE_CHINESE_SIMPLIFIED && !(conversion & IME_CMODE_NATIVE))
            open = 0;
        ImmReleaseContext(window, context);
    }
    if (!open) return 0;
    if (mode == IME_MODE_CHINESE_TRADITIONAL || mode == IME_MODE_CHINESE_SIMPLIFIED)
        return 1 + (ImmImeIndex(layout) << 16);
    return 1;
}

uint32_t ImmMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    // With text services active this hook takes no part, and each message goes on to the default
    // procedure.
    if (St().textServices) return 0;
    switch (message) {
        case WM_CHAR:
            // The character is posted as an IME message, and the 0 returned below still lets the
            // original WM_CHAR go on.
            if (St().mode == IME_MODE_CHINESE_SIMPLIFIED && ImmCharGoesToGame(wParam)) {
                OsInputMsg posted = {window, OS_MSG_IME_CHAR, wParam, lParam, 0};
                OsInputPostIme(&posted);
            }
            return 0;
        // The snapshot is taken as the message is seen and travels with it:
        // a later message may change the record before this one's event is
        // made.
        case WM_IME_COMPOSITION:
            // The record must be brought up to date before it is copied, or the snapshot would
            // show the previous composition.
            OnComposition(window, lParam);
            Attach(ImeCompSnapshot());
            return 1;
        case WM_IME_ENDCOMPOSITION:
            ImeCompEnd();
            Attach(ImeCompSnapshot());
            return 1;
        case WM_INPUTLANGCHANGE: case WM_IME_STARTCOMPOSITION: return 1;
        case WM_IME_SETCONTEXT: return PopupOnly(window);
        case WM_IME_NOTIFY:
            switch (wParam) {
                case IMN_CLOSESTATUSWINDOW: case IMN_OPENSTATUSWINDOW: case IMN_SETCONVERSIONMODE:
                case IMN_SETOPENSTATUS:
                    return PopupOnly(window);
                case IMN_OPENCANDIDATE: case IMN_CHANGECANDIDATE: return OnCandidates(window, lParam);
                case IMN_CLOSECANDIDATE:
                    if (lParam != 1) return 0;
                    g_imm.candidatesOpen = 0;
                    // Of the Simplified Chinese IMEs, kind 16 gets its close notification passed
                    // on to the default procedure.
                    return St().mode == IME_MODE_CHINESE_SIMPLIFIED && ImmGetInfo(St().layout)->kind == 16 ? 0 : 1;
                case IMN_PRIVATE: return OnPrivate(window, lParam);
                default: return 1;
            }
        default: return 0;
    }
}

// Ownership moves to the caller. Clearing the slot keeps Attach and ImmUnload from freeing a block
// that a queued message now carries.
uintptr_t ImmTakeAttachment() {
    const uintptr_t block = g_imm.attachment;
    g_imm.attachment = 0;
    return block;
}

uint32_t ImmConvert(const OsInputMsg* msg, OsInputRecord* out) {
    // Hands the message's block over to the record. Without a block there is no event, for example
    // when the candidate list could not be read.
    auto block = [&](uint32_t kind) -> uint32_t {
        if (!msg->extra) return 0;
        memset(out, 0, sizeof *out);
        out->kind = kind;
        out->c = msg->extra;
        return 1;
    };
    auto snapshot = [&]() -> uint32_t {
        void* s = ImeCompSnapshot();
        if (!s) return 0;
        memset(out, 0, sizeof *out);
        out->kind = OS_INPUT_IME_G;
        out->c = reinterpret_cast<uintptr_t>(s);
        return 1;
    };
    switch (msg->message) {
        case IME_POST_READING: return block(OS_INPUT_IME_D);
        // A message that reached the queue without passing the hook carries
        // no snapshot: it is taken now.
        case WM_IME_COMPOSITION: return msg->extra ? block(OS_INPUT_IME_G) : snapshot();
        case WM_IME_ENDCOMPOSITION:
            if (msg->extra) return block(OS_INPUT_IME_G);
            // The hook has not ended the composition for this message, so that is done here before
            // the copy is taken.
            ImeCompEnd();
            return snapshot();
        case WM_INPUTLANGCHANGE: {
            // Done before the status is computed, because the IME index in it may come from the
            // cached record this call drops.
            ImmLoadReadingExports(St().layout);
            ImeOsShowReadingWindow(GameContext(St().window), 0);
            ImeStatusEvent(out, 0, ImmStatus(msg->window, St().layout), St().mode);
            return 1;
        }
        case WM_IME_SETCONTEXT:
            // wParam is 0 when the window is being deactivated, and no status is reported then.
            if (!msg->wParam) return 0;
            ImeStatusEvent(out, 0, ImmStatus(msg->window, St().layout), St().mode);
            return 1;
        case WM_IME_NOTIFY:
            switch (msg->wParam) {
                case IMN_OPENCANDIDATE: return block(OS_INPUT_IME_B);
                case IMN_CHANGECANDIDATE: return block(OS_INPUT_IME_A);
                // Closing needs no data, so this event is made without a block.
                case IMN_CLOSECANDIDATE:
                    memset(out, 0, sizeof *out);
                    out->kind = OS_INPUT_IME_C;
                    return 1;
                case IMN_SETCONVERSIONMODE: case IMN_SETOPENSTATUS:
                    ImeStatusEvent(out, 0, ImmStatus(msg->window, St().layout), St().mode);
                    return 1;
                case IMN_PRIVATE: return block(OS_INPUT_IME_D);
                default: return 0;
            }
        default: return 0;
    }
}

uint32_t ImmIsPassKey(const OsInputMsg* msg) {
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    if (msg->wParam != VK_PROCESSKEY) return 0;
    // The message itself says only VK_PROCESSKEY; the key really pressed has to be asked from IMM.
    const uint32_t key = ImmGetVirtualKey(msg->window);
    const uint8_t  ctrl = Down(0x11) ? 1 : 0, shift = Down(0x10) ? 1 : 0;
    for (const PassKey& p : kPassKeys)
        if (p.key == key && p.ctrl == ctrl && p.shift == shift) return 1;
    return 0;
}

// Rules out IMEs by layout, kind and held keys first, and asks the context for its open and
// conversion state only if those tests leave the question open.
uint32_t ImmCharGoesToGame(uint32_t character) {
    const uint32_t layout = St().layout;
    if (layout < 0x20000000u) return 0;
    const ImeInfo* info = ImmGetInfo(layout);
    if (info->recognised || info->kind == 33 || info->kind == 34 || Down(0x10)) return 0;
    // Adding 64 turns the characters 42 to 47 into the virtual keys of the keypad signs: '*' is 42
    // and keypad multiply is 106. This separates the keypad from the main keys.
    const bool keypadSign = character >= 42 && character <= 47 && Down(character + 64);
    if (info->kind == 4) {
        if (keypadSign) return 0;
        // The low bit of key 0x14 is the Caps Lock toggle. When it is on, the answer is 1 without
        // looking at the context.
        if (ImeOsGetKeyState(0x14) & 1) return 1;
    } else if (info->kind == 5) {
        if (keypadSign) return 0;
        // The same for digits, with 48 added: '5' is 53 and keypad 5 is 101.
        if (character >= 48 && character <= 57 && Down(character + 48)) return 0;
    }
    const uint32_t context = GameContext(St().window);
    if (!context) return 0;
    uint32_t conversion = 0, sentence = 0;
    const uint32_t open = ImmGetOpenStatus(context);
    ImmGetConversionStatus(context, &conversion, &sentence);
    ImmReleaseContext(St().window, context);
    return open && conversion != 0x500 ? 1 : 0;
}

void ImmFocusGained() {
    if (!g_imm.toolbarHidden) return;
    const uint32_t kept = CtfImmHideToolbarWnd();
    // The kept value is replaced only when bit 0 is set, so the one needed for the next restore is
    // not lost.
    if (kept & 1) g_imm.toolbarKept = kept;
}

void ImmFocusLost() {
    if (g_imm.toolbarHidden) CtfImmRestoreToolbarWnd(g_imm.toolbarKept);
}

namespace {

// Turns a CANDIDATELIST into a page: checks the header and offsets, extracts the strings, then
// works out the page for the current mode. One bad offset rejects the whole list.
void* BuildPage(const uint8_t* list, uint32_t bytes, bool ansi) {
    uint32_t head[6];
    if (!list || bytes < sizeof head) return nullptr;
    memcpy(head, list, sizeof head);
    // The smaller of the size the list states and the bytes received bounds all later reads.
    const uint32_t size = head[0] < bytes ? head[0] : bytes;
    const uint32_t count = head[2], selection = head[3];
    // Dividing the room, instead of multiplying the count, cannot overflow. A 40-byte list has 16
    // bytes after the header and so at most 4 offsets.
    if (size < sizeof head || count > (size - sizeof head) / 4) return nullptr;
    // Every string starts inside the list and ends at its 0 or the list's
    // end; ANSI strings are converted character by character.
    std::vector<std::u16string> strings(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset;
        memcpy(&offset, list + sizeof head + 4 * i, 4);
        // A string may not start inside the header or the offset table: with 3 strings the lowest
        // offset is 36.
        if (offset < sizeof head + 4 * count || offset >= size) return nullptr;
        if (ansi) {
            for (uint32_t p = offset; p < size && list[p] && strings[i].size() < IME_STRING_MAX;) {
                // A lead byte directly before the 0 is taken alone, so that the terminator is not
                // swallowed.
                const uint32_t n = St().leadBytes[list[p]] && p + 1 < size && list[p + 1] ? 2 : 1;
                const char16_t ch = ImeOsAnsiToWide(St().codePage, list + p, n);
                strings[i].push_back(ch ? ch : u'?');
                p += n;
            }
            continue;
        }
        // Both bytes of a character must be inside the list; an odd byte at the end is ignored.
        for (uint32_t p = offset; p + 1 < size; p += 2) {
            char16_t ch;
            memcpy(&ch, list + p, 2);
            if (!ch) break;
            strings[i].push_back(ch);
        }
    }
    const uint32_t mode = St().mode;
    const ImeInfo* info = ImmGetInfo(St().layout);
    uint32_t first = head[4], pageSize = head[5] < 10 ? head[5] : 10;
    if ((mode == IME_MODE_CHINESE_SIMPLIFIED && info->recognised) || info->kind == 4) {
        // Pages by length: a page holds at most 9 characters.
        uint32_t start = 0, used = 0, i = 0;
        // Walks the pages until the one holding the selection is complete. Lengths 4, 3, 3, 5 with
        // selection 2 give a new page at string 2 (7 + 3 > 9), which also takes string 3, so first
        // is 2 and pageSize 2.
        for (; i < count; ++i) {
            const uint32_t n = uint32_t(strings[i].size());
            // The test `i > start` lets a string longer than 9 have a page to itself.
            if (i > start && used + n > 9) {
                if (i > selection) break;
                start = i;
                used = 0;
            }
            used += n;
        }
        first = start;
        pageSize = i - start;
    } else if (mode == IME_MODE_JAPANESE && selection != first && pageSize) {
        // Rounds down to a page boundary: selection 13 with 9 to a page starts at 9. The zero test
        // above protects the division.
        first = pageSize * (selection / pageSize);
    }
    uint32_t shown = selection;
    if (mode == IME_MODE_KOREAN ||
        ((mode == IME_MODE_CHINESE_TRADITIONAL || mode == IME_MODE_CHINESE_SIMPLIFIED) && !info->recognised))
        shown = 0xFFFFFFFFu;
    std::vector<const char16_t*> ptrs;
    std::vector<uint32_t>        lengths;
    for (uint32_t i = first; i < count && i - first < pageSize; ++i) {
        // The pointers borrow from `strings`, which must stay unchanged until ImeMakeCandidatePage
        // returns.
        ptrs.push_back(strings[i].c_str());
        lengths.push_back(uint32_t(strings[i].size()));
    }
    return ImeMakeCandidatePage(St().vertical, count, St().pageOptions, shown, first, pageSize, ptrs.data(),
                                lengths.data(), uint32_t(ptrs.size()));
}

}  // namespace

void* ImmBuildCandidatePage(const uint8_t* list, uint32_t bytes) { return BuildPage(list, bytes, false); }
void* ImmBuildCandidatePageAnsi(const uint8_t* list, uint32_t bytes) { return BuildPage(list, bytes, true); }

// Follows handles from the context record to the private block and on to the data block, checking
// each size before reading. Every successful lock is undone on the way out, whichever step fails.
void* ImmReadPrivateReading(uint32_t context) {
    const ImeInfo* info = ImmGetInfo(St().layout);
    PrivateLayout l;
    if (!LayoutOf(*info, &l)) return nullptr;
    uint32_t       recordBytes = 0;
    const uint8_t* record = ImmLockIMC(context, &recordBytes);
    if (!record) return nullptr;
    void*    result = nullptr;
    uint32_t privateBlock = 0;
    if (Word(record, recordBytes, 292, &privateBlock)) {
        const uint32_t privateSize = ImmGetIMCCSize(privateBlock);
        // The block is locked only when it is larger than the layout demands; otherwise priv stays
        // null and the unlock below is skipped.
        const uint8_t* priv = privateSize > l.firstSize ? ImmLockIMCC(privateBlock) : nullptr;
        uint32_t handle = 0;
        if (priv && Word(priv, privateSize, l.pointer, &handle)) {
            const uint8_t* data = ImmLockIMCC(handle);
            uint32_t       dataSize = ImmGetIMCCSize(handle);
            bool           ok = data != nullptr;
            uint32_t       second = handle;
            if (ok && l.second) {
                ok = Word(data, dataSize, l.second, &second);
                // The first block is needed only for the handle it holds and is released at once.
                // `second` then names the block `data` points into, so the single unlock at the
                // end fits both layouts.
                ImmUnlockIMCC(handle);
                data = ok ? ImmLockIMCC(second) : nullptr;
                dataSize = ok ? ImmGetIMCCSize(second) : 0;
                ok = data != nullptr;
            }
            uint32_t count = 0, error = 0;
            if (ok && Word(data, dataSize, l.count, &count) && Word(data, dataSize, l.error, &error) &&
                l.chars <= dataSize) {
                // The characters must lie inside the block; a count that
                // says otherwise is cut to what it holds.
                const uint32_t room = dataSize - l.chars;
                std::vector<char16_t> chars;
                uint32_t errorChar = 0xFFFFFFFFu;
                if (!l.ansi) {
                    if (count > room / 2) count = room / 2;
                    if (count > IME_STRING_MAX) count = IME_STRING_MAX;
                    chars.resize(count);
                    if (count) memcpy(chars.data(), data + l.chars, 2 * count);
                    // An error position past the text, including 0xFFFFFFFF, becomes the end of
                    // the text.
                    if (error > count) error = count;
                    errorChar = error;
                } else {
                    const uint8_t* p = data + l.chars;
                    uint32_t       at = 0;
                    while (chars.size() < count && chars.size() < IME_STRING_MAX && at < room) {
                        // `error` counts bytes here, so it is mapped to the first character
                        // starting at or after it. With a double-byte character first and error 2,
                        // the second character starts at byte 2 and errorChar is 1.
                        if (errorChar == 0xFFFFFFFFu && at >= error) errorChar = uint32_t(chars.size());
                        const uint32_t n = St().leadBytes[p[at]] && at + 1 < room ? 2 : 1;
                        char16_t ch = ImeOsAnsiToWide(St().codePage, p + at, n);
                        chars.push_back(ch ? ch : u'?');
                        at += n;
                    }
                    // Catches an error position at the end of the text, which the loop does not
                    // reach; one beyond it stays 0xFFFFFFFF.
                    if (errorChar == 0xFFFFFFFFu && at >= error) errorChar = uint32_t(chars.size());
                }
                result = ImeMakeReading(Horizontal(*info) ? 1 : 0, chars.data(), uint32_t(chars.size()), errorChar);
            }
            if (data) ImmUnlockIMCC(second);
        }
        if (priv) ImmUnlockIMCC(privateBlock);
    }
    ImmUnlockIMC(context);
    return result;
}
