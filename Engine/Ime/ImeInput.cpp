// The input-method front end (see ImeInput.h).
#include "Engine/Ime/ImeInput.h"

#include <cstring>
#include <utility>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Engine/Ime/ImeCtf.h"
#include "Engine/Ime/ImeImm.h"
#include "Engine/Ime/ImePlatform.h"

namespace {

// Holds one file-wide state record and routes each input-method operation to the text-services
// client or to the IMM32 client, depending on the textServices flag. ImeInit picks the client and
// creates the composition record, ImeAttachWindow then ties it to a window, and ImeShutdown undoes
// both. A language change arriving in ImeConvertMessage can switch clients while running. Queued
// messages come in through TranslateMessage and leave as input records, some carrying a heap
// block, while the ImeComp functions edit the composition that ImeCompSnapshot copies out.
// ImeInstall hands the two function tables to the OS input layer.
ImeState g_state = [] {
    ImeState s = {};
    // The same default ImeUpdateLayout sets for a new layout, so the page options already read 1
    // before the first layout is known.
    s.pageOptions = 1;
    return s;
}();

// Counts characters without the terminating 0. The text must hold at least that 0, or the
// subtraction wraps to a huge length; ImeInit puts it there.
uint32_t Length(const ImeComposition& c) { return uint32_t(c.text.size()) - 1; }

// Keeps start <= end <= text length, so a stale selection or a range the
// input method reports beyond the text never reaches past it. A selection
// made backwards (its anchor before the caret) is the same range.
void ClampRange(ImeComposition& c) {
    const uint32_t n = Length(c);
    if (c.start > c.end) std::swap(c.start, c.end);
    if (c.end > n) c.end = n;
    // Cutting the end back can leave the start beyond it: with 5 characters, a range of 8 to 9
    // first becomes 8 to 5 and then 5 to 5.
    if (c.start > c.end) c.start = c.end;
}

// Clamps first, so the erase stops before the terminating 0 and the text stays terminated.
// Afterwards start is at the first inserted character but end still has its old value; both
// callers set it anew.
void ReplaceRange(ImeComposition& c, const char16_t* text, uint32_t count) {
    ClampRange(c);
    if (!text) count = 0;
    if (count > IME_STRING_MAX) count = IME_STRING_MAX;
    c.text.erase(c.text.begin() + c.start, c.text.begin() + c.end);
    c.text.insert(c.text.begin() + c.start, text, text + count);
}

// Makes the game's own context (once) and holds the window's own one.
void TakeWindowContext() {
    if (!g_state.window) return;
    // Fetched only while none is held. Once the game's context is associated, a second fetch could
    // return that one and the window's own would be lost.
    if (!g_state.windowContext) {
        g_state.windowContext = ImmGetContext(g_state.window);
        if (g_state.windowContext) {
            // Balances the ImmGetContext call. The handle itself is kept so that GiveWindowContext
            // can associate it again.
            ImmReleaseContext(g_state.window, g_state.windowContext);
            // Associating 0 leaves the window without an input method until ImeEnable associates
            // the game's context.
            ImmAssociateContext(g_state.window, 0);
        }
    }
    if (!g_state.gameContext) g_state.gameContext = ImmCreateContext();
}

// Gives the window its own context back and destroys the game's.
void GiveWindowContext() {
    // The window gets its own context back before the game's is destroyed, so it is not left with
    // a dead one. Clearing both handles makes a second call do nothing.
    if (g_state.window && g_state.windowContext) ImmAssociateContext(g_state.window, g_state.windowContext);
    g_state.windowContext = 0;
    if (g_state.gameContext) ImmDestroyContext(g_state.gameContext);
    g_state.gameContext = 0;
}

// Goes to the game's context, whether or not it is associated with the window at the moment;
// before it exists, the request is dropped.
void Notify(uint32_t action, uint32_t index, uint32_t value) {
    if (g_state.gameContext) ImmNotifyIME(g_state.gameContext, action, index, value);
}

// Zeroing the record first makes the fields not set here read 0. The block is not freed here: its
// address travels in c to whoever receives the record.
void Block(OsInputRecord* out, uint32_t kind, uintptr_t block) {
    memset(out, 0, sizeof *out);
    out->kind = kind;
    out->c = block;
}

}  // namespace

const ImeState* ImeGetState() { return &g_state; }

// The low word is the language: its lower 10 bits are the primary language, the upper 6 the
// sublanguage. 0x0804 gives primary 4 and sub 2, simplified Chinese; 0x0C04 gives sub 3 and so no
// mode.
uint32_t ImeModeFromLayout(uint32_t layout) {
    const uint32_t language = layout & 0xFFFF;
    const uint32_t primary = language & 0x3FF;
    const uint32_t sub = language >> 10;
    if (primary == 0x12) return IME_MODE_KOREAN;
    if (primary == 0x11) return IME_MODE_JAPANESE;
    if (primary == 4 && sub == 1) return IME_MODE_CHINESE_TRADITIONAL;
    if (primary == 4 && sub == 2) return IME_MODE_CHINESE_SIMPLIFIED;
    return IME_MODE_NONE;
}

uint32_t ImeUpdateLayout(uint32_t layout) {
    // A repeated layout keeps everything worked out earlier, including the page options.
    if (layout == g_state.layout) return g_state.mode;
    g_state.layout = layout;
    g_state.pageOptions = 1;
    g_state.mode = ImeModeFromLayout(layout);
    if (ImmLoaded()) ImmLoadReadingExports(layout);
    switch (g_state.mode) {
        case IME_MODE_CHINESE_TRADITIONAL:
            g_state.vertical = 1;
            // Looks at the high word without its top three bits: layout 0xE0060404 gives 0xE006,
            // masked to 6, and turns the page options off.
            if (((layout >> 16) & 0x1FFF) == 6) g_state.pageOptions = 0;
            break;
        // The IMEs the IMM32 client recognises list their candidates across.
        case IME_MODE_CHINESE_SIMPLIFIED:
            g_state.vertical = ImmGetInfo(layout)->recognised ? 0 : 1;
            break;
        case IME_MODE_JAPANESE: g_state.vertical = 1; break;
        default: g_state.vertical = 0; break;
    }
    const uint32_t codePage = ImeOsGetAnsiCodePage(layout & 0xFFFF);
    // The 256-entry table is rebuilt only when the code page differs, as layouts of different
    // languages may share one.
    if (codePage != g_state.codePage) {
        g_state.codePage = codePage;
        for (uint32_t b = 0; b < 256; ++b) g_state.leadBytes[b] = ImeOsIsLeadByte(codePage, b) ? 1 : 0;
    }
    return g_state.mode;
}

void ImeInit() {
    if (ImeOsIsTextServicesSystem()) {
        g_state.tsfAvailable = CtfStartup() == 1;
        g_state.textServices = g_state.tsfAvailable && ImeOsGetKeyboardLayout() < 0x20000000u;
    }
    // The IMM32 client is loaded only when text services do not serve the current layout. This
    // comes before ImeUpdateLayout, which loads the reading exports only if that client is loaded.
    if (!g_state.textServices) ImmLoad(g_state.tsfAvailable);
    // Forgets the old layout so that the next call does not return early on an unchanged one.
    g_state.layout = 0;
    ImeUpdateLayout(ImeOsGetKeyboardLayout());
    // A second start-up without a shutdown keeps the existing record and its text.
    if (!g_state.comp) {
        g_state.comp = new ImeComposition{};
        g_state.comp->text.push_back(0);
    }
}

void ImeAttachWindow(uint32_t window) {
    g_state.window = window;
    // The document is attached whenever the framework is available, even while IMM32 serves the
    // layout, since a later language change may switch to text services.
    if (g_state.tsfAvailable) CtfAttachDocument(window);
    if (!g_state.textServices) TakeWindowContext();
}

void ImeShutdown() {
    // Has to run while the window handle is still in the state, because it needs it to give the
    // context back.
    GiveWindowContext();
    ImmUnload();
    if (g_state.tsfAvailable) CtfShutdown();
    g_state.tsfAvailable = 0;
    g_state.textServices = 0;
    delete g_state.comp;
    // The composition functions test this pointer and do nothing once it is null, so late calls
    // after shutdown have no effect.
    g_state.comp = nullptr;
    g_state.window = 0;
    g_state.enabled = 0;
    g_state.layout = 0;
    g_state.mode = 0;
}

void ImeSetOwnUi(uint32_t flag) {
    if (!g_state.textServices) return;
    // Changing who draws the input method's windows ends the running composition first; setting
    // the same flag again leaves it alone.
    if (flag != g_state.ownUi) CtfEndComposition();
    g_state.ownUi = flag;
    CtfSetOwnUi(flag);
}

void ImeEnable() {
    if (g_state.textServices) {
        CtfFocusDocument(1);
        CtfPostOpenState();
    } else if (g_state.window)
        ImmAssociateContext(g_state.window, g_state.gameContext);
    // Remembered so that a focus change or a switch of client can restore the same state.
    g_state.enabled = 1;
}

void ImeDisable() {
    if (g_state.textServices)
        CtfFocusDocument(0);
    else if (g_state.window)
        ImmAssociateContext(g_state.window, 0);
    g_state.enabled = 0;
}

// The list index matters only to IMM32; the text-services call takes none.
void ImeCancelCandidates(uint32_t index) {
    if (g_state.textServices)
        CtfAbortCandidates();
    else
        Notify(NI_CLOSECANDIDATE, index, 0);
}

void ImeSelectCandidate(uint32_t index, uint32_t candidate) {
    if (g_state.textServices)
        CtfSelectCandidate(candidate);
    else
        Notify(NI_SELECTCANDIDATESTR, index, candidate);
}

// Selects the candidate and then makes it the first of the page, both with the same number. Does
// nothing under text services.
void ImeSelectCandidatePage(uint32_t index, uint32_t candidate) {
    if (g_state.textServices) return;
    Notify(NI_SELECTCANDIDATESTR, index, candidate);
    Notify(NI_SETCANDIDATE_PAGESTART, index, candidate);
}

void ImeCancelComposition() {
    if (g_state.textServices)
        CtfEndComposition();
    else
        Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

// Only IMM32 tells this from a cancel: CPS_COMPLETE turns the composition into a result,
// CPS_CANCEL drops it. Under text services both functions make the same call.
void ImeCompleteComposition() {
    if (g_state.textServices)
        CtfEndComposition();
    else
        Notify(NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
}

void ImeDeviceCommand(uint32_t request, uint32_t first, uint32_t second) {
    switch (request) {
        case 0: ImeDisable(); break;
        case 1: ImeEnable(); break;
        case 2: ImeCancelCandidates(first); break;
        case 3: ImeSelectCandidate(first, second); break;
        case 4: ImeSelectCandidatePage(first, second); break;
        case 5: ImeCancelComposition(); break;
        case 6: ImeCompleteComposition(); break;
        // A negated string literal is false, so any other command fails the assertion with this
        // text.
        default: ASSERT(!"input-method command out of range");
    }
}

void ImeSetDocumentText(const char16_t* text, uint32_t count) {
    if (g_state.textServices) {
        CtfSetText(text, count);
        return;
    }
    ImeComposition* c = g_state.comp;
    if (!c) return;
    // The count may include the terminating 0 or not: the text ends at its
    // first 0 within the count, and stays terminated either way.
    uint32_t n = 0;
    while (text && n < count && text[n]) ++n;
    c->text.assign(text, text + n);
    c->text.push_back(0);
    // The new text may be shorter than the old one: a selection of 4 to 6 over a new text of 3
    // characters becomes 3 to 3.
    ClampRange(*c);
    if (c->cursor > Length(*c)) c->cursor = Length(*c);
}

void ImeSetSelection(uint32_t activeEnd, uint32_t start, uint32_t end) {
    if (g_state.textServices) {
        CtfSetSelection(activeEnd, start, end);
        return;
    }
    if (ImeComposition* c = g_state.comp) {
        c->start = start;
        c->end = end;
        ClampRange(*c);
        // The range is stored in ascending order, so the cursor alone tells which end is active.
        // In a text of 10, start 7, end 2 and active end 2 give the range 2 to 7 with the cursor
        // at 2.
        c->cursor = activeEnd < Length(*c) ? activeEnd : Length(*c);
    }
}

// Answers 1 only when text services took the rectangle; under IMM32 it is not even stored.
uint32_t ImeSetCompositionRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!g_state.textServices) return 0;
    g_state.compRect[0] = left;
    g_state.compRect[1] = top;
    g_state.compRect[2] = right;
    g_state.compRect[3] = bottom;
    CtfSetCompositionRect(left, top, right, bottom);
    return 1;
}

uint32_t ImeMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (g_state.textServices || !g_state.comp) return 0;
    return ImmMessage(window, message, wParam, lParam);
}

uint32_t ImePeekMessage(OsInputMsg* msg) {
    return g_state.textServices ? CtfPeekMessage(msg) : OsInputPeekThreadMessage(msg);
}

uint32_t ImeGetMessage(OsInputMsg* msg, uint32_t* eaten) {
    *eaten = 0;
    if (g_state.textServices) return CtfGetMessage(msg, eaten);
    const uint32_t more = OsInputGetThreadMessage(msg);
    // Keys the IME processes that must still reach neither the game nor
    // the window procedure.
    if (more && !g_state.textServices && ImmLoaded()) *eaten = ImmIsPassKey(msg);
    return more;
}

void ImeSetFocus(uint32_t) {
    if (g_state.textServices)
        CtfFocusDocument(g_state.enabled);
    else
        ImmFocusGained();
}

void ImeKillFocus(uint32_t) {
    if (!g_state.textServices) ImmFocusLost();
}

void ImeSendPageDown() { ImeOsKeyDown(VK_NEXT); }
void ImeSendPageUp() { ImeOsKeyDown(VK_PRIOR); }

uint32_t ImeConvertEvent(const OsInputMsg* msg, OsInputRecord* out) {
    const uintptr_t block = msg->extra;
    switch (msg->message) {
        case IME_POST_EVENT: {
            // Without a block there is nothing to report, so 0 leaves the output record untouched.
            if (!block) return 0;
            OsInputRecord r;
            // The record is copied out before its block is freed, and the block is freed whether
            // or not the kind is accepted.
            memcpy(&r, reinterpret_cast<const void*>(block), sizeof r);
            MemFree(reinterpret_cast<void*>(block));
            // Only the status event and the selection report travel this
            // way; neither carries a block, so no pointer of the record is
            // trusted.
            if (r.kind != OS_INPUT_IME_STATE && r.kind != OS_INPUT_IME_F) return 0;
            r.c = 0;
            *out = r;
            return 1;
        }
        case IME_POST_COMPOSITION:
            if (!block) return 0;
            Block(out, OS_INPUT_IME_G, block);
            return 1;
        case IME_POST_CANDIDATES_OPEN:
            if (!block) return 0;
            Block(out, OS_INPUT_IME_B, block);
            return 1;
        case IME_POST_CANDIDATES_CHANGE:
            if (!block) return 0;
            Block(out, OS_INPUT_IME_A, block);
            return 1;
        case IME_POST_READING_STRING:
            if (!block) return 0;
            Block(out, OS_INPUT_IME_D, block);
            return 1;
        case IME_POST_CANDIDATES_CLOSE: Block(out, OS_INPUT_IME_C, 0); return 1;
        case IME_POST_READING_CLOSE: Block(out, OS_INPUT_IME_E, 0); return 1;
        default: return 0;
    }
}

uint32_t ImeConvertMessage(const OsInputMsg* msg, OsInputRecord* out) {
    // The new layout is applied before the message is converted, so the check below already sees
    // the client that serves it.
    if (msg->message == WM_INPUTLANGCHANGE) {
        const uint32_t layout = msg->lParam;
        ImeUpdateLayout(layout);
        if (g_state.tsfAvailable) {
            if (layout < 0xE0000000u) {
                if (!g_state.textServices) {
                    // Leaving IMM32: the window gets its own context back and the client is
                    // unloaded before the flag hands input over to text services.
                    GiveWindowContext();
                    ImmUnload();
                    g_state.textServices = 1;
                }
                CtfFocusDocument(g_state.enabled);
            } else {
                g_state.textServices = 0;
                ImmLoad(1);
                // Creates the game's context if needed, which has to happen before the association
                // below uses it.
                TakeWindowContext();
                if (g_state.window)
                    ImmAssociateContext(g_state.window, g_state.enabled ? g_state.gameContext : 0);
            }
        }
    }
    if (g_state.textServices || !g_state.comp) {
        // A block built before a switch to text services goes unread.
        if (msg->extra && (msg->message == IME_POST_READING || msg->message == WM_IME_NOTIFY ||
                           msg->message == WM_IME_COMPOSITION || msg->message == WM_IME_ENDCOMPOSITION))
            MemFree(reinterpret_cast<void*>(msg->extra));
        return 0;
    }
    return ImmConvert(msg, out);
}

void ImeCompReplaceResult(const char16_t* text, uint32_t count) {
    ImeComposition* c = g_state.comp;
    if (!c) return;
    ReplaceRange(*c, text, count);
    // Applies the same limit as ReplaceRange, then collapses the range behind the result.
    // Replacing 1 to 2 of "ab" by "xyz" gives "axyz" with start and end at 4, where the next
    // composition begins.
    c->start += text ? (count > IME_STRING_MAX ? IME_STRING_MAX : count) : 0;
    c->end = c->start;
    c->composing = 0;
}

void ImeCompReplaceComposition(const char16_t* text, uint32_t count, uint32_t cursor,
                               uint32_t korean) {
    ImeComposition* c = g_state.comp;
    if (!c) return;
    if (!text) count = 0;
    // The count is limited here as well because the end and the cursor are worked out from it.
    if (count > IME_STRING_MAX) count = IME_STRING_MAX;
    ReplaceRange(*c, text, count);
    // The range covers the new composition, so the next update replaces it instead of adding to
    // it. With start 3, count 2 and cursor 9, both end and cursor become 5.
    c->end = c->start + count;
    c->cursor = c->start + (cursor > count ? count : cursor);
    c->korean = korean;
    c->composing = 1;
}

void ImeCompSetRuns(uint32_t count, const ImeRun* runs) {
    ImeComposition* c = g_state.comp;
    if (!c) return;
    // A null array clears the runs, and more than IME_RUN_MAX are cut off.
    if (!runs || count > IME_RUN_MAX) count = runs ? IME_RUN_MAX : 0;
    // Positions move by the composition start and stay inside the text.
    const uint32_t room = Length(*c) - c->start;
    for (uint32_t i = 0; i < count; ++i) {
        c->runs[i] = runs[i];
        // With the composition at 4 in a text of 7, room is 3, so a run of 1 to 5 is stored as 5
        // to 7.
        c->runs[i].start = c->start + (runs[i].start < room ? runs[i].start : room);
        c->runs[i].end = c->start + (runs[i].end < room ? runs[i].end : room);
    }
    c->runCount = count;
}

void ImeCompEnd() {
    ImeComposition* c = g_state.comp;
    if (!c) return;
    // Collapses the range to its end without touching the text, so whatever was composed stays in
    // it.
    c->start = c->end;
    c->cursor = 0;
    c->composing = 0;
    c->korean = 0;
    c->runCount = 0;
}

void* ImeCompSnapshot() {
    const ImeComposition* c = g_state.comp;
    if (!c) return nullptr;
    ImeSnapshotHeader h = {c->start,    c->end,     c->cursor,
                           c->composing, c->korean, c->runCount,
                           uint32_t(c->text.size() * sizeof(char16_t)), c->runCount * uint32_t(sizeof(ImeRun))};
    // The block is header, text with its terminating 0, then runs. For "ab" and one run that is 32
    // + 6 + 12 = 50 bytes, with the runs at offset 38.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(uint32_t(sizeof h) + h.textBytes + h.runsBytes));
    memcpy(block, &h, sizeof h);
    memcpy(block + sizeof h, c->text.data(), h.textBytes);
    // A text replaced under the runs (a result, a new edit text) may have
    // left them past its end: the block never points outside its text.
    auto* runs = reinterpret_cast<ImeRun*>(block + sizeof h + h.textBytes);
    for (uint32_t i = 0; i < c->runCount; ++i) {
        ImeRun r = c->runs[i];
        r.start = r.start < Length(*c) ? r.start : Length(*c);
        r.end = r.end < Length(*c) ? r.end : Length(*c);
        // Copied bytewise because the text before it can leave the runs off a four-byte boundary.
        memcpy(runs + i, &r, sizeof r);
    }
    return block;
}

void* ImeMakeCandidatePage(uint32_t vertical, uint32_t total, uint32_t options, uint32_t selected,
                           uint32_t first, uint32_t pageSize, const char16_t* const* strings,
                           const uint32_t* lengths, uint32_t count) {
    auto* block = static_cast<uint8_t*>(MemAlloc(IME_CANDIDATE_BLOCK, MEM_FLAG_ZERO, __FILE__, __LINE__));
    ImeCandidateHeader h = {vertical, total, options, selected, first, pageSize, 0, 0};
    auto*          out = reinterpret_cast<char16_t*>(block + sizeof h);
    // Room is counted in characters: (5152 - 32) / 2 = 2560, which fits exactly ten strings of 255
    // with their terminators.
    const uint32_t room = (IME_CANDIDATE_BLOCK - uint32_t(sizeof h)) / 2;
    uint32_t       used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char16_t       kept[IME_STRING_MAX];
        uint32_t       n = 0;
        // A null string becomes an empty one that still takes a terminator and is counted, so the
        // strings after it keep their positions.
        const uint32_t length = strings[i] ? lengths[i] : 0;
        // Spaces and control characters are dropped, and the limit applies to what is kept: "a b"
        // is stored as "ab".
        for (uint32_t k = 0; k < length && n < IME_STRING_MAX; ++k)
            if (strings[i][k] > 0x20) kept[n++] = strings[i][k];
        // A page that does not fit whole ends at the last string that does.
        if (used + n + 1 > room) break;
        memcpy(out + used, kept, n * sizeof(char16_t));
        used += n;
        out[used++] = 0;
        ++h.count;
    }
    h.stringBytes = used * 2;
    // Written last, since count and stringBytes are known only after the strings are packed.
    memcpy(block, &h, sizeof h);
    return block;
}

void* ImeMakeReading(uint32_t horizontal, const char16_t* chars, uint32_t count,
                     uint32_t errorIndex) {
    if (!chars) count = 0;
    if (count > IME_STRING_MAX) count = IME_STRING_MAX;
    ImeReadingHeader h = {horizontal, count, errorIndex, 4 * count};
    auto* block = static_cast<uint8_t*>(MemAlloc(uint32_t(sizeof h) + h.bytes, MEM_FLAG_ZERO, __FILE__, __LINE__));
    memcpy(block, &h, sizeof h);
    auto* entries = reinterpret_cast<char16_t*>(block + sizeof h);
    // Only the first half of each four-byte entry is written; the zeroed allocation supplies the
    // second. Three characters take 12 bytes after the 16-byte header.
    for (uint32_t i = 0; i < count; ++i) entries[2 * i] = chars[i];
    return block;
}

// The record carries no block: c stays 0, as ImeConvertEvent also leaves it for posted status
// events.
void ImeStatusEvent(OsInputRecord* out, uint32_t source, uint32_t status, uint32_t mode) {
    memset(out, 0, sizeof *out);
    out->kind = OS_INPUT_IME_STATE;
    out->x = int32_t(source);
    out->a = status;
    out->b = mode;
}

namespace {

uint32_t FilterMessage(const OsInputMsg* msg) {
    return ImeMessage(msg->window, msg->message, msg->wParam, msg->lParam);
}

uint32_t TranslateMessage(const OsInputMsg* msg, OsInputRecord* record) {
    // IME_POST_READING lies below this range, so it goes to ImeConvertMessage with the window
    // messages.
    if (msg->message >= IME_POST_EVENT && msg->message <= IME_POST_READING_CLOSE)
        return ImeConvertEvent(msg, record);
    return ImeConvertMessage(msg, record);
}

void SetText(const char16_t* text, uint32_t count) { ImeSetDocumentText(text, count); }

// The entries are matched by position, so their order must follow the fields of OsImeModule.
const OsImeModule kModule = {
    FilterMessage, TranslateMessage, ImePeekMessage,  ImeGetMessage,         ImeSetFocus,
    ImeKillFocus,  SetText,          ImeSetSelection, ImeSetCompositionRect, ImeSendPageDown,
    ImeSendPageUp, ImmTakeAttachment,
};

const OsImeDevice kDevice = {ImeInit, ImeAttachWindow, ImeShutdown, ImeSetOwnUi, ImeDeviceCommand};

}  // namespace

// Passes the addresses of two constant tables that live as long as the program.
void ImeInstall() {
    OsInputSetImeModule(&kModule);
    OsInputSetImeDevice(&kDevice);
}
