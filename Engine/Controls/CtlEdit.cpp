// The edit box: text, caret and selection, filters, clipboard, password
// display, hint, in-place composition and the input-method windows.
#include "Engine/Controls/CtlEdit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Base/Os/OsClipboard.h"
#include "Base/Os/OsInput.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/CharClass.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEditMulti.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProc.h"

// The records of messages 22 to 29 are the ones the frame system builds from
// the input events; their layouts are fixed by it.
static_assert(offsetof(CtlEditComposition, text) == 24 && offsetof(CtlEditComposition, count) == 32 &&
                  offsetof(CtlEditComposition, runs) == 40 && offsetof(CtlEditComposition, runCount) == 48,
              "composition record");
// Offsets 24, 32, 40 and 48 above, and 32 and 16 here, are where the casts of the message pointer
// in CtlEditProc and the input-method windows expect the fields. A member added in front of them
// would stop the build here.
static_assert(offsetof(CtlImeCandUpdate, strings) == 32, "candidate record");
static_assert(offsetof(CtlImeReadingUpdate, strings) == 16, "reading record");
// SetComposition walks the runs as raw bytes in steps of this size, so padding added to CtlEditRun
// would make it read each later run from the wrong place.
static_assert(sizeof(CtlEditRun) == 12, "composition run");

namespace {

// At most one box is held here: FocusGained sets it, FocusLost and the destructor clear it. The
// Tell and Update calls towards the input method do nothing unless it names their own frame, so a
// box without the focus cannot overwrite what the focused one reported.
FrameId g_focused = 0;

// A style with none of these bits leaves FilterChar straight after the case conversion and skips
// the tests for spaces and character classes.
constexpr uint32_t kFilterBits = 0x00f02000u;
// Styles whose result for one character depends on the character before or after it. One edit can
// then change its neighbours, so ApplyFilters runs over the whole text again; with other styles
// the typed character has already been filtered alone.
constexpr uint32_t kRefilterBits = CTL_EDIT_CASE_MASK | CTL_EDIT_COLLAPSE_SPACE;
constexpr float    kScrollStep = 80.0f;
// Given as the available width or height where the natural size of the text is wanted, so that the
// box does not limit the measurement.
constexpr float    kWide = 100000.0f;

// The range 9 to 13 includes the newline, so a newline also separates words, is dropped by
// CTL_EDIT_NO_SPACE and becomes a plain space under CTL_EDIT_COLLAPSE_SPACE.
bool IsSpace(char16_t c) { return (c >= 9 && c <= 13) || c == 32; }

// The parent may destroy the box while it handles the notice, and the destroy message deletes the
// state. When false comes back the caller must return without touching a member.
bool Notify(FrameId frame, uint32_t code) {
    FrameNotifyParent(frame, code, 0, 0);
    return FrameIsValid(frame);
}

void Ime(uint32_t request, uint32_t a = 0, uint32_t b = 0) { GrDeviceImeControl(nullptr, request, a, b); }

// The default procedures are filled in first and the record is then sent to the box itself, so a
// handler on the frame can replace one of them and leave the others as they are.
CtlEditChildProcs ChildProcs(FrameId frame) {
    CtlEditChildProcs p{CtlImeCandProc, CtlImeReadingProc, CtlScrollProc};
    FrameSendMessage(frame, CTL_EDIT_CHILD_PROCS, reinterpret_cast<uintptr_t>(&p), 0);
    return p;
}

// Null before FRAME_MSG_CREATE has stored the state and after FRAME_MSG_DESTROY has cleared the
// slot. Messages can arrive at both times, which is why the cases of CtlEditProc test the result.
CtlEditState* Data(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<CtlEditState*>(*rec->userData) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- text buffer
CtlEditText::CtlEditText() { Assign(u"", 0); }

// The text may be a password, so the whole capacity is wiped before the memory goes back to the
// heap. explicit_bzero is used because a plain memset just before free may be optimised away.
CtlEditText::~CtlEditText() {
    if (data_) {
        explicit_bzero(data_, capacity_ * sizeof(char16_t));
        std::free(data_);
    }
}

// Makes room for count entries, terminator included, by doubling from 16: a request for 20 gives
// 32. The contents move by hand instead of through realloc, which could free the old block with
// the text still in it.
void CtlEditText::Reserve(uint32_t count) {
    if (count <= capacity_) return;
    uint32_t cap = std::max<uint32_t>(capacity_ ? capacity_ : 16, 16);
    while (cap < count) cap *= 2;
    auto* grown = static_cast<char16_t*>(std::malloc(cap * sizeof(char16_t)));
    if (!grown) throw std::bad_alloc();
    if (data_) {
        std::memcpy(grown, data_, count_ * sizeof(char16_t));
        explicit_bzero(data_, capacity_ * sizeof(char16_t));
        std::free(data_);
    }
    data_ = grown;
    capacity_ = cap;
}

// Replaces the whole text; n excludes the terminator, while count_ includes it, so an empty text
// has a count of 1.
void CtlEditText::Assign(const char16_t* s, uint32_t n) {
    Reserve(n + 1);
    // A shorter text must not leave the end of the old one behind. Going from 8 characters (count
    // 9) to 2 wipes 7 entries, indexes 2 to 8.
    if (count_ > n + 1) explicit_bzero(data_ + n, (count_ - n) * sizeof(char16_t));
    if (n) std::memmove(data_, s, n * sizeof(char16_t));
    data_[n] = 0;
    count_ = n + 1;
}

// pos may equal the length, which appends in front of the terminator. The move carries the
// terminator along: inserting one character at 1 in "abc" shifts b, c and the zero by one place.
void CtlEditText::Insert(uint32_t pos, const char16_t* s, uint32_t n) {
    ASSERT(pos < count_);
    Reserve(count_ + n);
    std::memmove(data_ + pos + n, data_ + pos, (count_ - pos) * sizeof(char16_t));
    std::memcpy(data_ + pos, s, n * sizeof(char16_t));
    count_ += n;
}

// The bound keeps the terminator out of the erased range. Erasing 2 at 1 from "abcd" moves d and
// the zero down to 1 and 2, wipes the two stale entries at 3 and 4 and leaves a count of 3.
void CtlEditText::Erase(uint32_t pos, uint32_t n) {
    ASSERT(pos + n < count_);
    std::memmove(data_ + pos, data_ + pos + n, (count_ - pos - n) * sizeof(char16_t));
    explicit_bzero(data_ + count_ - n, n * sizeof(char16_t));
    count_ -= n;
}

// Only ever shortens. The first wiped entry, at index length, serves as the new terminator.
void CtlEditText::Truncate(uint32_t length) {
    if (length + 1 >= count_) return;
    explicit_bzero(data_ + length, (count_ - length) * sizeof(char16_t));
    count_ = length + 1;
}

// ---------------------------------------------------------------- state
CtlEditState::CtlEditState(FrameId f, uint32_t s) : frame(f), style(s) {}

CtlEditState::~CtlEditState() {
    // The frame goes with its children: only the input method is told.
    if (imeOn) {
        if (composing) Ime(CTL_IME_DROP);
        Ime(CTL_IME_OFF);
        CtlGetServices().evtSetImeContext(imeState, 0);
    }
    // Without this CtlEditGetFocused would go on returning the identifier of a destroyed frame.
    // The comparison matters because another box may already have taken the focus.
    if (g_focused == frame) g_focused = 0;
    if (display.count) explicit_bzero(display.data, display.count * sizeof(char16_t));
}

FrameId CtlEditGetFocused() { return g_focused; }

bool CtlEditState::Redraw() {
    FrameInvalidate(frame);
    return true;
}

// Returns the character to store, or 0 to drop it. p and n are its neighbours, 0 at either end of
// the text. The case is converted first, then the filters judge the converted character.
char16_t CtlEditState::FilterChar(char16_t c, char16_t p, char16_t n) const {
    // Control characters never become text; a newline only in the
    // multi-line box.
    if (c < 32 || c == 127) {
        if (!(c == 10 && (style & CTL_EDIT_MULTILINE))) return 0;
    }
    switch (style & CTL_EDIT_CASE_MASK) {
    case CTL_EDIT_LOWER:
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        break;
    case CTL_EDIT_UPPER:
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        break;
    // The first letter of each word goes to upper case and the others to lower, judged by the
    // character before: "hELLO wORLD" becomes "Hello World". Only the letters A to Z are
    // converted; others pass unchanged.
    case CTL_EDIT_CAPITALISE:
        if (p == 0 || IsSpace(p)) {
            if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        } else if (c >= u'A' && c <= u'Z') {
            c = char16_t(c + 32);
        }
        break;
    default: break;
    }
    if (!(style & kFilterBits)) return c;
    if ((style & CTL_EDIT_NO_NEWLINE) && c == 10) return 0;
    if ((style & CTL_EDIT_NO_SPACE) && IsSpace(c)) return 0;
    // A space survives only between a non-space and something that is not a space, so of a run the
    // last one stays: in "a  b" the first is dropped for its right neighbour and the second is
    // kept. A single space at the end also stays, or no second word could be typed; the text
    // getters hide it. The check comes before the letter and digit test, which would otherwise
    // judge the space.
    if ((style & CTL_EDIT_COLLAPSE_SPACE) && IsSpace(c)) {
        if (p == 0 || IsSpace(p) || IsSpace(n)) return 0;
        return u' ';
    }
    // The two styles add up: with both set a letter or a digit passes, with one set only that
    // class does.
    if (style & (CTL_EDIT_LETTERS | CTL_EDIT_DIGITS)) {
        const bool letter = (style & CTL_EDIT_LETTERS) && CharIsLetter(c);
        const bool digit = (style & CTL_EDIT_DIGITS) && c >= u'0' && c <= u'9';
        return letter || digit ? c : 0;
    }
    return c;
}

// Brings the text back within the style and the length limit and keeps caret and anchor inside it.
// afterEdit means that the new character was already filtered, so the pass is needed only for the
// styles in kRefilterBits; text from outside passes false. force reports to the input method even
// if nothing was altered here, because the caller has changed the text itself.
void CtlEditState::ApplyFilters(bool afterEdit, bool force) {
    bool changed = false;
    if (!(afterEdit && !(style & kRefilterBits)) && !composing) {
        const uint32_t len = text.Length();
        // The text is filtered in place: out never overtakes i, so the entries still to be read
        // are untouched. The left neighbour comes from the filtered part and the right one from
        // the unfiltered part.
        uint32_t out = 0, newCaret = 0, newAnchor = 0;
        for (uint32_t i = 0; i < len; ++i) {
            const char16_t c = text.At(i);
            const char16_t p = out ? text.At(out - 1) : 0;
            const char16_t n = text.At(i + 1);
            const char16_t f = FilterChar(c, p, n);
            if (!f) {
                changed = true;
                continue;
            }
            if (f != c) changed = true;
            // Counts the surviving characters in front of the old caret, so that it stays beside
            // the same character. In "a  b" with the caret at 2 the first space goes, and the
            // caret ends at 1.
            if (i < caret) ++newCaret;
            if (i < anchor) ++newAnchor;
            text.Set(out++, f);
        }
        if (out != len) {
            text.Truncate(out);
            caret = std::min(newCaret, out);
            anchor = std::min(newAnchor, out);
        }
    }
    // While composing, the selected part does not count towards the limit. With a limit of 10, a
    // count of 12 and 3 selected entries the result is 9, and nothing is cut. maxLength includes
    // the terminator, hence the cut at maxLength - 1.
    const uint32_t effective = text.Count() - (composing ? SelHigh() - SelLow() : 0);
    if (effective > maxLength) {
        text.Truncate(maxLength - 1);
        caret = std::min(caret, text.Length());
        anchor = std::min(anchor, text.Length());
        changed = true;
    }
    caret = std::min(caret, text.Length());
    anchor = std::min(anchor, text.Length());
    if (!changed && !force) return;
    TellImeText();
    TellImeSelection();
}

// How many characters can still be inserted, with the selection taken as already gone, since
// typing and pasting replace it. A limit of 8, a text of 5 (count 6) and 2 selected give 4: the 3
// that remain, 4 new ones and the terminator make 8. The signed 64-bit sum keeps an overfull text
// from wrapping round to a huge number.
uint32_t CtlEditState::Room() const {
    const int64_t room = int64_t(maxLength) + (SelHigh() - SelLow()) - int64_t(text.Count());
    return room > 0 ? uint32_t(room) : 0;
}

// The result lets Backspace and Delete choose: false means that nothing was selected and a single
// character is to go instead.
bool CtlEditState::DeleteSelection() {
    const uint32_t lo = SelLow(), hi = SelHigh();
    if (lo == hi) return false;
    text.Erase(lo, hi - lo);
    caret = anchor = lo;
    return true;
}

void CtlEditState::FinishComposition() {
    if (composing) Ime(CTL_IME_COMPLETE);
}

// A character that finds no room or is filtered out returns before the selection is deleted, so a
// rejected key costs no text and sends no CTL_EDIT_CHANGED.
void CtlEditState::InsertChar(char16_t c) {
    if (readOnly) return;
    ShowCapsTip(false);
    if (Room() == 0) return;
    const char16_t f = FilterChar(c, caret ? text.At(caret - 1) : 0, text.At(caret));
    if (!f) return;
    FinishComposition();
    DeleteSelection();
    text.Insert(caret, &f, 1);
    anchor = ++caret;
    // The new character can change its right neighbour: with CTL_EDIT_CAPITALISE a space typed
    // after the A of "Ab" gives "A B".
    ApplyFilters(true, true);
    Redraw();
    Notify(frame, CTL_EDIT_CHANGED);
}

// A count of 1 is the terminator alone, so the box is empty. hintDecoded stays negative until the
// decoded hint has arrived, and nothing is shown before that.
bool CtlEditState::HintShown() const {
    return text.Count() == 1 && !composing && hint.count >= 2 && hintDecoded >= 0;
}

// Draw, HitTest and the size query all use this text, so what is measured is what is seen. For a
// password it has one star for each character, so indexes into it are also indexes into the real
// text. The stars are in a buffer that the next call fills again; do not keep the pointer.
const char16_t* CtlEditState::DisplayText(uint32_t* count) {
    if (HintShown()) {
        *count = hint.count - uint32_t(hintDecoded) - 1;
        return hint.data + hintDecoded;
    }
    *count = text.Length();
    if (!Password()) return text.Data();
    ArrayTruncate(&display, 0);
    char16_t* stars = ArrayAppend(&display, *count + 1);
    for (uint32_t i = 0; i < *count; ++i) stars[i] = u'*';
    stars[*count] = 0;
    return display.data;
}

// The input method receives the real text, not stars. The class query asserts that CTL_EDIT_IME
// and CTL_EDIT_PASSWORD are not set together, which keeps passwords out of this call.
void CtlEditState::TellImeText() {
    if (g_focused != frame || !(style & CTL_EDIT_IME)) return;
    OsImeSetDocumentText(text.Data(), text.Length());
}

void CtlEditState::TellImeSelection() {
    if (g_focused != frame || !(style & CTL_EDIT_IME)) return;
    OsImeCall1(caret, caret, anchor);
}

void CtlEditState::UpdateCompositionWindow() {
    if (g_focused != frame || !(style & CTL_EDIT_IME)) return;
    FramePoint pos;
    FrameSize size, parent;
    uint32_t anchors = 0;
    FrameGetGeometry(frame, &pos, &size, &parent, &anchors);
    // The corners in the box's own coordinates: from the anchor at the top
    // to the right edge at the anchor's height.
    const FrameId root = FrameGetRoot();
    const FramePoint a = FrameMapPoint(frame, {imeAnchor.x, size.height}, root);
    const FramePoint b = FrameMapPoint(frame, {size.width, imeAnchor.y}, root);
    // Frame units become pixels by dividing by the pixel size; the fallback of 1 avoids a division
    // by zero. The frame's y runs upwards and the receiver's downwards, hence the subtraction from
    // the root height: y 500 in a root of 600 is 100 from the top.
    const float px = FrameGetPixelSize() > 0 ? FrameGetPixelSize() : 1.0f;
    const float rootH = FrameGetScreenSize().height;
    OsImeCall2(int32_t(a.x / px), int32_t((rootH - a.y) / px), int32_t(b.x / px), int32_t((rootH - b.y) / px + 0.5f));
}

// Puts the reading window at the caret and the candidate window to the right of it, both hanging
// below the anchor. Each is pushed left to stay within the area: in an area of 200, a window 60
// wide wanted at 180 goes to 140. One wider than the area starts at 0.
void CtlEditState::PlaceImeWindows(float areaWidth) {
    float x = imeAnchor.x;
    for (uint32_t id : {uint32_t(CTL_EDIT_CHILD_READING), uint32_t(CTL_EDIT_CHILD_CAND)}) {
        const FrameId child = FrameGetChild(frame, id);
        if (!child) continue;
        const FrameSize s = FrameMeasure(child, {0, 0});
        const float at = std::max(std::min(x, areaWidth - s.width), 0.0f);
        FrameSetRect(child, {at, imeAnchor.y - s.height}, s);
        x = at + s.width;
    }
    UpdateCompositionWindow();
}

// The tip is created the first time it is needed and afterwards only faded, so it is found again
// through its child id. capsTipShown prevents a fade from starting twice. Boxes without the
// password style return at once.
void CtlEditState::ShowCapsTip(bool show) {
    if (!Password()) return;
    const FrameId tip = FrameGetChild(frame, CTL_EDIT_CHILD_CAPS);
    if (!show) {
        if (tip && capsTipShown) FrameFade(tip, 1, 0, 0.15f, 0);
        capsTipShown = false;
        return;
    }
    if (capsTipShown) return;
    FrameId shown = tip;
    if (!shown) {
        CtlEditCapsTip answer{0, nullptr};
        FrameSendMessage(frame, CTL_EDIT_CAPS_TIP, reinterpret_cast<uintptr_t>(&answer), 0);
        // The message runs foreign handlers that may have destroyed the box. An answer whose
        // userData is still 0 means that nobody supplied a text, and no tip is made.
        if (!FrameIsValid(frame) || answer.userData == 0) return;
        shown = FrameCreate(frame, 0x120, CTL_EDIT_CHILD_CAPS, CtlTextProc, answer.userData, nullptr);
        if (answer.extraProc) FrameAddHandler(shown, answer.extraProc, 0);
        FrameSetAlpha(shown, 0);
    }
    FrameFade(shown, 0, 1, 0.15f, 0);
    capsTipShown = true;
}

void CtlEditState::PlaceCapsTip(const FrameClientInfo* info) {
    const FrameId tip = FrameGetChild(frame, CTL_EDIT_CHILD_CAPS);
    if (!tip) return;
    const FrameSize s = FrameMeasure(tip, {200, kWide});
    FrameSetRect(tip, {info->right - 16 - s.width, info->top - s.height}, s);
}

// imeOn is cleared before the first request, so a nested call returns at once. The windows are
// destroyed here because the box lives on; the destructor leaves them to the frame. With notify
// set the parent may destroy the box, so check the frame after the call.
void CtlEditState::ImeOff(bool notify) {
    if (!imeOn) return;
    imeOn = false;
    if (composing) {
        composing = false;
        ArrayTruncate(&runs, 0);
        Ime(CTL_IME_DROP);
    }
    if (const FrameId cand = FrameGetChild(frame, CTL_EDIT_CHILD_CAND)) {
        Ime(CTL_IME_CLOSE_CANDIDATES);
        FrameDestroy(cand);
    }
    if (const FrameId reading = FrameGetChild(frame, CTL_EDIT_CHILD_READING)) FrameDestroy(reading);
    Ime(CTL_IME_OFF);
    imeIndicator = 0;
    CtlGetServices().evtSetImeContext(imeState, 0);
    UpdateCompositionWindow();
    if (notify) Notify(frame, CTL_EDIT_CHANGED);
}

// Takes the focus and, unless the box is read-only or keeps its selection, selects the whole text
// so that the first key replaces it. Both the tip's message and the parent's notice can destroy
// the frame, hence a check after each; the input method is switched on only once the box has
// survived the notice.
void CtlEditState::FocusGained() {
    g_focused = frame;
    if (FrameGetOsKeyState(CTL_EDIT_KEY_CAPS)) ShowCapsTip(true);
    if (!FrameIsValid(frame)) return;
    if (!readOnly && !(style & CTL_EDIT_KEEP_SELECTION)) {
        anchor = 0;
        caret = text.Length();
    }
    Redraw();
    if (!Notify(frame, CTL_EDIT_FOCUS_GAINED)) return;
    if (style & CTL_EDIT_IME) {
        Ime(CTL_IME_ON);
        imeOn = true;
        CtlGetServices().evtSetImeContext(imeState, 5);
        TellImeText();
        TellImeSelection();
        UpdateCompositionWindow();
    }
}

// g_focused goes first, so that the composition window is no longer updated from ImeOff and a
// parent asking during the notices finds this box no longer focused.
void CtlEditState::FocusLost() {
    if (g_focused == frame) g_focused = 0;
    ShowCapsTip(false);
    ImeOff(true);
    if (!FrameIsValid(frame)) return;
    if (!(style & CTL_EDIT_KEEP_SELECTION)) anchor = caret;
    Redraw();
    Notify(frame, CTL_EDIT_FOCUS_LOST);
}

// Replaces the whole text, not just a part at the caret, by the record's. Records are ignored
// while imeIndicator is 0, that is until FRAME_MSG_IME_MODE has set it, and in a read-only box.
void CtlEditState::SetComposition(const CtlEditComposition* c) {
    if (readOnly || imeIndicator == 0 || !c) return;
    uint32_t n = c->text ? c->count : 0;
    // An embedded zero ends the text early: lowering n also ends the loop. The runs, caret and
    // anchor are then limited to the shortened length.
    for (uint32_t i = 0; i < n; ++i)
        if (c->text[i] == 0) n = i;
    text.Assign(c->text ? c->text : u"", n);
    ArrayTruncate(&runs, 0);
    for (uint32_t i = 0; c->runs && i < c->runCount; ++i) {
        // The runs follow the text in the input method's record, so they
        // may sit on any even address: each is copied out.
        CtlEditRun r;
        std::memcpy(&r, reinterpret_cast<const uint8_t*>(c->runs) + i * sizeof r, sizeof r);
        r.start = std::min(r.start, n);
        r.end = std::min(std::max(r.end, r.start), n);
        ArrayAdd(&runs, r);
    }
    caret = std::min(c->caret, n);
    anchor = std::min(c->anchor, n);
    composing = c->composing != 0;
    imeSelection = c->imeSelection != 0;
    // A finished composition is text from outside like a paste: it passes
    // the filters in full.
    ApplyFilters(composing, false);
    Redraw();
    Notify(frame, CTL_EDIT_CHANGED);
}

// Skips the rest of the word and then the spaces, so it stops at the start of the next word: in
// "ab  cd" from 1 to 4. At the end of the text it stays where it is.
uint32_t CtlEditState::WordRight(uint32_t i) const {
    const uint32_t len = text.Length();
    while (i < len && !IsSpace(text.At(i))) ++i;
    while (i < len && IsSpace(text.At(i))) ++i;
    return i;
}

// The mirror image: first the spaces to the left, then the word, so it also lands on the start of
// a word. In "ab  cd" it goes from 4 to 0.
uint32_t CtlEditState::WordLeft(uint32_t i) const {
    while (i > 0 && IsSpace(text.At(i - 1))) --i;
    while (i > 0 && !IsSpace(text.At(i - 1))) --i;
    return i;
}

// With nothing typed and the hint visible, the hint's text is what gets copied. A password box
// copies nothing, and an empty selection leaves the clipboard as it was.
void CtlEditState::Copy() {
    if (Password()) return;
    if (HintShown()) {
        OsClipboardSetText(hint.data + hintDecoded);
        return;
    }
    const uint32_t lo = SelLow(), hi = SelHigh();
    if (lo == hi) return;
    Array<char16_t> part{64};
    char16_t* p = ArrayAppend(&part, hi - lo + 1);
    std::memcpy(p, text.Data() + lo, (hi - lo) * sizeof(char16_t));
    p[hi - lo] = 0;
    OsClipboardSetText(part.data);
}

bool CtlEditState::Cut() {
    // A password box neither hands its text out nor drops it: a cut that
    // cannot copy would lose the selection.
    if (readOnly || Password()) return false;
    Copy();
    return DeleteSelection();
}

bool CtlEditState::Paste() {
    if (readOnly || (style & CTL_EDIT_NO_PASTE)) return false;
    // One entry more than the room is requested, for the terminator, and the count that comes back
    // includes it. The room already allows for the selection, which is deleted only afterwards.
    const uint32_t room = Room();
    if (room == 0) return false;
    FinishComposition();
    Array<char16_t> clip{64};
    const uint32_t count = OsClipboardGetText(room + 1, &clip);
    const uint32_t n = count ? std::min(count - 1, room) : 0;
    DeleteSelection();
    if (n) text.Insert(caret, clip.data, n);
    caret += n;
    anchor = caret;
    // The clipboard may have held a password, so the temporary copy is wiped before the array
    // goes.
    if (clip.count) explicit_bzero(clip.data, clip.count * sizeof(char16_t));
    // Pasted text has passed no filter yet, so this is the full pass. Even without filter styles
    // it matters, since FilterChar takes out control characters and, in a single-line box,
    // newlines.
    ApplyFilters(false, true);
    return true;
}

// entries includes the terminator: 1 allows only the empty text. 0 is forbidden because maxLength
// - 1 would wrap round.
void CtlEditState::SetMaxLength(uint32_t entries) {
    ASSERT(entries != 0);
    maxLength = entries;
    if (text.Count() > maxLength) {
        text.Truncate(maxLength - 1);
        caret = std::min(caret, text.Length());
        anchor = std::min(anchor, text.Length());
        Redraw();
    }
}

// The hint array holds the encoded text with its zero and, behind it, the decoded text with its
// own. hintDecoded is the index where the second part starts, -1 until it arrives. The encoded
// part is kept so that it can be decoded again after FRAME_MSG_FONT_SET. Null or an empty string
// removes the hint.
void CtlEditState::SetHint(const uint16_t* encoded) {
    ArrayTruncate(&hint, 0);
    hintDecoded = -1;
    if (encoded && encoded[0]) {
        uint32_t n = 0;
        while (encoded[n]) ++n;
        char16_t* h = ArrayAppend(&hint, n + 1);
        for (uint32_t i = 0; i <= n; ++i) h[i] = char16_t(encoded[i]);
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        FrameDecodeText(frame, encoded, 0);
    }
    Redraw();
}

void CtlEditState::HintDecoded(const char16_t* decoded) {
    // An answer may come after the hint has been removed; it is ignored then.
    if (hint.count == 0) return;
    uint32_t n = 0;
    while (hint.data[n]) ++n;
    // Cuts the array back to the encoded part, so that a second decoding replaces the first
    // instead of following it. With 3 encoded entries and their zero the decoded text starts at 4;
    // "Name" brings the count to 9, and DisplayText reports 9 - 4 - 1 = 4 characters.
    ArrayTruncate(&hint, n + 1);
    hintDecoded = int32_t(hint.count);
    uint32_t m = 0;
    while (decoded && decoded[m]) ++m;
    char16_t* h = ArrayAppend(&hint, m + 1);
    for (uint32_t i = 0; i < m; ++i) h[i] = decoded[i];
    h[m] = 0;
    if (text.Count() == 1) Redraw();
}

float CtlEditState::TextWidth(const char16_t* s, uint32_t n) {
    if (n == 0) return 0;
    return FrameMeasureText(frame, s, n, {0, 0, kWide, kWide}, FRAME_TEXT_SINGLE, -1, 0, nullptr).width;
}

// Painting goes through a message to the box's own frame, so a handler above it can draw an
// element differently or destroy the frame. What nobody takes reaches Paint through CtlEditProc.
void CtlEditState::PaintElement(uint32_t element, const FrameRect& r, uint32_t layer) {
    FramePaintRecord rec{element, r.left, r.bottom, r.right, r.top, nullptr};
    FrameDispatch(frame, FRAME_MSG_PAINT_LAYER, reinterpret_cast<uintptr_t>(&rec), layer);
}

// ---------------------------------------------------------------- virtual operations
void CtlEditState::OnCreated() { FrameSetScrollOffset(frame, {0, 0}); }

// The caret goes to the end, and the filter pass moves it back if characters are dropped. Unlike
// typing, the function itself sends no CTL_EDIT_CHANGED.
void CtlEditState::SetText(const char16_t* s) {
    ASSERT(s != nullptr);
    uint32_t n = 0;
    while (s[n]) ++n;
    text.Assign(s, n);
    caret = anchor = n;
    FinishComposition();
    ApplyFilters(false, true);
    Redraw();
}

// Moves only the caret. The caller decides about the anchor: a plain press sets it to the caret,
// while a press with Shift or a drag leaves it and so extends the selection.
void CtlEditState::HitTest(FramePoint point) {
    if (HintShown()) {
        caret = 0;
        return;
    }
    const float x = point.x - scroll;
    if (x <= 0) {
        caret = 0;
        return;
    }
    uint32_t count = 0;
    const char16_t* s = DisplayText(&count);
    if (x > area) {
        caret = count;
        return;
    }
    float before = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float after = TextWidth(s, i + 1);
        if (x < after) {
            // The caret goes to the nearer edge of the character. For one that spans 10 to 18, a
            // point at 13 gives the place before it and one at 15 the place after it; the middle,
            // 14, counts as before.
            caret = (x - before) <= (after - x) ? i : i + 1;
            return;
        }
        before = after;
    }
    caret = count;
}

void CtlEditState::Draw(const FrameContentRecord* c) {
    const float width = c->client[2], height = c->client[3];
    area = width;
    PaintElement(CTL_EDIT_ELEM_BACK, {c->client[0], c->client[1], width, height}, 0);
    if (!FrameIsValid(frame)) return;
    const bool hintShown = HintShown();
    uint32_t lo = SelLow(), hi = SelHigh(), at = caret;
    // While composing, the highlight runs from the start of the first run with attribute 1 or 3 to
    // the end of the last, and the caret sits at its start. Runs of 0 to 2 with attribute 2 and 2
    // to 5 with attribute 1 highlight 2 to 5. Without such a run nothing is highlighted, unless
    // imeSelection asks for the range between anchor and caret.
    if (composing) {
        bool found = false;
        for (uint32_t i = 0; i < runs.count; ++i) {
            const CtlEditRun& r = runs.data[i];
            if (r.attribute != 1 && r.attribute != 3) continue;
            if (!found) lo = r.start;
            hi = r.end;
            found = true;
        }
        if (!found) lo = hi = caret;
        at = found ? lo : caret;
        if (imeSelection) lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    }
    if (hintShown && FrameHasFocus(frame)) lo = hi = at = 0;
    const bool caretDrawn = !readOnly && caret == anchor && !imeSelection;
    const float font = FrameGetFontHeight(frame);
    const float indicator = imeIndicator ? 1.2f * font : 0.0f;

    uint32_t count = 0;
    const char16_t* s = DisplayText(&count);
    const float textW = TextWidth(s, count);
    // Gives the position of a character's left edge in the box. It reads scroll by reference and
    // so follows the changes below; positions past the shown text are limited to its end, which
    // covers runs left over after the length limit has cut the text.
    auto X = [&](uint32_t pos) { return TextWidth(s, std::min(pos, count)) + scroll; };
    // Keep the upper end of the caret range, then the lower end, in view in
    // steps of 80 units.
    const uint32_t upper = std::max(hi, at), lower = std::min(lo, at);
    // With a width of 100 a caret at 130 is 30 too far, which takes one step: scroll drops by 80
    // and the caret comes to 50. Whole steps keep the text from sliding with each character typed.
    float x = X(upper);
    if (x > width) scroll -= kScrollStep * std::ceil((x - width) / kScrollStep);
    else if (x < indicator) scroll += kScrollStep * std::floor((indicator - x) / kScrollStep);
    // Measured again because scroll may have changed. Coming second, the lower end wins if both do
    // not fit; rounding up here makes sure it is not left of the edge.
    x = X(lower);
    if (x > width) scroll -= kScrollStep * std::ceil((x - width) / kScrollStep);
    else if (x < indicator) scroll += kScrollStep * std::ceil((indicator - x) / kScrollStep);
    // The steps can overshoot. The limits keep the text from ending short of the right edge while
    // it is longer than the box, and from starting right of the space kept for the indicator: a
    // text of 250 in a width of 100 stops at -150. A text that fits is not scrolled at all.
    scroll = std::min(std::max(scroll, width - textW), indicator);
    if (textW <= width - indicator) scroll = indicator;

    // The text goes out as a message, so that a handler can change it; CtlEditProc adds the record
    // to the frame. The rectangle reaches to the end of the text even outside the box, so the
    // scrolled text gets its full width.
    FrameSendTextDraw(frame, CTL_EDIT_TEXT_DRAW, s, count, {scroll, 0, std::max(width, scroll + textW), height},
                      FRAME_TEXT_SINGLE, 0, 0, nullptr, nullptr);
    if (!FrameIsValid(frame)) return;
    if (lo != hi) {
        // The highlight is limited to the visible part and skipped if none of it is in view.
        const float l = std::max(X(lo), 0.0f), r = std::min(X(hi), width);
        if (r > l) PaintElement(CTL_EDIT_ELEM_SELECTION, {l, 0, r, height}, imeSelection ? 7 : 8);
    }
    const float cx = X(at);
    if (caretDrawn) {
        // The caret is 2 units wide and centred on its position; at the edges it is moved inwards
        // to stay whole. At 0 it covers 0 to 2, and at 100 in a width of 100 it covers 98 to 100.
        float l = cx - 1, r = cx + 1;
        if (l < 0) l += 1, r += 1;
        if (r > width) l -= 1, r -= 1;
        PaintElement(CTL_EDIT_ELEM_CARET, {l, 0, r, height}, 7);
    }
    if (imeIndicator) {
        const float side = std::max(16.0f, font);
        const float left = c->outer[0] + 1;
        PaintElement(CTL_EDIT_ELEM_INDICATOR, {left, height / 2 - side / 2, left + side, height / 2 + side / 2}, 9);
        // The reading and candidate windows follow the caret, so they are placed again on every
        // draw while the indicator is on.
        imeAnchor = {cx, 0};
        PlaceImeWindows(width);
    }
    if (!hintShown) {
        // Neighbouring characters with the same code share one rectangle: codes 0, 3, 3, 0 paint
        // element 5 once, from character 1 to the end of character 2. Code 0 paints nothing and
        // must not, since it would become element 2, which the paint message asserts against.
        // Codes beyond the shown text are ignored.
        for (uint32_t i = 0; i < attributes.count && i < count;) {
            const uint32_t code = attributes.data[i];
            uint32_t j = i + 1;
            while (j < attributes.count && j < count && attributes.data[j] == code) ++j;
            if (code) PaintElement(code + 2, {X(i), 0, X(j), height}, 4);
            i = j;
        }
        // Run attributes come from the input method: only the known ones
        // (elements 5 to 13) are painted.
        for (uint32_t i = 0; composing && i < runs.count; ++i)
            if (runs.data[i].attribute <= 8)
                PaintElement(runs.data[i].attribute + 5, {X(runs.data[i].start), 0, X(runs.data[i].end), height}, 4);
    }
}

void CtlEditState::OnMouseDown(const FrameMouseRecord* m) {
    // During a composition a press of any button only finishes it; the caret does not move to the
    // point.
    if (composing) {
        FinishComposition();
        return;
    }
    if (m->button != FRAME_BUTTON_LEFT) return;
    lastMouse = {m->x, m->y};
    // A double click does no hit test of its own: it widens from the present caret to the nearest
    // spaces on both sides.
    if (m->doubleClick & 1) {
        uint32_t start = caret, end = caret;
        while (start > 0 && !IsSpace(text.At(start - 1))) --start;
        while (end < text.Length() && !IsSpace(text.At(end))) ++end;
        anchor = start;
        caret = end;
    } else {
        HitTest({m->x, m->y});
        if (!(m->modifiers & CTL_EDIT_MOD_SHIFT)) anchor = caret;
    }
    Redraw();
    TellImeSelection();
}

// Handles editing and movement keys only; characters come through FRAME_MSG_CHAR. That is why A,
// C, V and X without Ctrl return here at once. Escape, Enter and Tab are passed to the parent and
// leave the text alone.
void CtlEditState::OnKey(const FrameKeyRecord* k) {
    if (k->modifiers & CTL_EDIT_MOD_ALT) return;
    const bool ctrl = (k->modifiers & CTL_EDIT_MOD_CTRL) != 0, shift = (k->modifiers & CTL_EDIT_MOD_SHIFT) != 0;
    const uint32_t len = text.Length();
    bool changed = false, edit = false, moved = false;
    switch (k->code) {
    case CTL_EDIT_KEY_CAPS: ShowCapsTip(FrameGetOsKeyState(CTL_EDIT_KEY_CAPS) != 0); break;
    case CTL_EDIT_KEY_ESCAPE: Notify(frame, CTL_EDIT_ESCAPE); return;
    case CTL_EDIT_KEY_ENTER:
    case CTL_EDIT_KEY_PAD_ENTER: Notify(frame, CTL_EDIT_ENTER); return;
    case CTL_EDIT_KEY_TAB: Notify(frame, CTL_EDIT_TAB); return;
    case CTL_EDIT_KEY_BACK:
    case CTL_EDIT_KEY_DELETE:
        if (readOnly) break;
        edit = true;
        if (!DeleteSelection()) {
            if (k->code == CTL_EDIT_KEY_BACK && caret > 0) {
                text.Erase(caret - 1, 1);
                anchor = --caret;
            } else if (k->code == CTL_EDIT_KEY_DELETE && caret < len) {
                text.Erase(caret, 1);
                anchor = caret;
            }
        }
        // A deletion can bring two spaces together: with CTL_EDIT_COLLAPSE_SPACE, removing the x
        // from "a x b" leaves two, and this pass reduces them to one.
        ApplyFilters(true, true);
        break;
    case CTL_EDIT_KEY_END:
    case CTL_EDIT_KEY_HOME:
        caret = k->code == CTL_EDIT_KEY_END ? len : 0;
        if (!shift) anchor = caret;
        moved = true;
        break;
    // Left and Right without Shift first collapse a selection to its lower or upper end instead of
    // moving on from the caret: with caret 7 and anchor 2, Left goes to 2. With Ctrl the word step
    // always starts at the caret.
    case CTL_EDIT_KEY_LEFT:
        if (ctrl) caret = WordLeft(caret);
        else if (caret != anchor && !shift) caret = SelLow();
        else if (caret > 0) --caret;
        if (!shift) anchor = caret;
        moved = true;
        break;
    case CTL_EDIT_KEY_RIGHT:
        if (ctrl) caret = WordRight(caret);
        else if (caret != anchor && !shift) caret = SelHigh();
        else if (caret < len) ++caret;
        if (!shift) anchor = caret;
        moved = true;
        break;
    case CTL_EDIT_KEY_A:
        if (!ctrl) return;
        caret = len;
        anchor = 0;
        moved = true;
        break;
    case CTL_EDIT_KEY_C:
        if (ctrl) Copy();
        return;
    case CTL_EDIT_KEY_V:
        if (!ctrl) return;
        changed = Paste();
        break;
    case CTL_EDIT_KEY_X:
        if (!ctrl) return;
        changed = Cut();
        if (changed) ApplyFilters(true, true);
        break;
    default: return;
    }
    // The tip's message may have destroyed the box, and the state would be gone with it.
    if (!FrameIsValid(frame)) return;
    if ((edit || changed) && !Notify(frame, CTL_EDIT_CHANGED)) return;
    Redraw();
    if (moved) TellImeSelection();
}

// ---------------------------------------------------------------- procedure
namespace {

// Opens the reading or candidate window, or reuses one that is already there, then hands it the
// record. A null record only makes sure that the window exists.
void ImeChild(FrameId frame, uint32_t id, bool reading, uintptr_t record) {
    FrameId child = FrameGetChild(frame, id);
    if (!child) {
        const CtlEditChildProcs p = ChildProcs(frame);
        child = FrameCreate(frame, 0x120, id, reading ? p.reading : p.candidates, 0, nullptr);
    }
    if (child && record) FrameSendMessage(child, CTL_IME_UPDATE, record, 0);
}

// p->layer is the element and indexes the colour table, while layer is the frame layer to draw on,
// limited to the highest one. The caller lets only elements below 14 through, which keeps the
// index inside the table.
void Paint(CtlEditState* d, FramePaintRecord* p, uint32_t layer) {
    static constexpr uint32_t kColours[14] = {0,          0xFFF0F0F0u, 0,          0x80FA3232u, 0,
                                              0x80C8C832u, 0xFF64C864u, 0x8064C864u, 0xFF32C8C8u, 0x80FA3232u,
                                              0x4032C8C8u, 0x40C8C832u, 0,          0x60A096DCu};
    const uint32_t kind = p->layer;
    FrameRect r{p->left, p->bottom, p->right, p->top};
    uint32_t argb = kColours[kind];
    if (kind == CTL_EDIT_ELEM_BACK) {
        argb = FrameHasFocus(d->frame) && !d->readOnly ? 0xFF555555u : 0xFF464646u;
        FrameRectTrim(0x1 | 0x4 | 0x8 | 0x10, &r, 1);
    }
    HGrMaterial material = GrBuildColorMaterial(argb, 0x3E0, 0);
    FrameAddImage(d->frame, r, material, {1, 1}, {0, 0}, std::min(layer, FRAME_CONTENT_LAYERS - 1), nullptr);
    HandleClose(material);
}

}  // namespace

uint32_t CtlEditProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    CtlEditState* d = Data(rec);
    switch (rec->msg) {
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        ASSERT(p->layer != 2);
        if (!d) break;
        // Kinds 4 and 12 (and any other) are left to a handler above the
        // box; they end here, as the frames' own painting knows only the
        // ten layer kinds.
        if (p->layer < 14 && p->layer != 4 && p->layer != 12) Paint(d, p, uint32_t(l));
        return 0;
    }
    case FRAME_MSG_CHAR:
        // The state may be gone after this call, because InsertChar ends with a notice to the
        // parent. The check before FrameCallNext at the end covers this and the similar cases.
        if (d) d->InsertChar(char16_t(*reinterpret_cast<const uint32_t*>(w)));
        break;
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        const uint32_t s = *info->style;
        // The input method is told the real text, which a password box must not give out.
        ASSERT(!((s & CTL_EDIT_IME) && (s & CTL_EDIT_PASSWORD)));
        ASSERT(!(s & CTL_EDIT_COLLAPSE_SPACE) || (s & (CTL_EDIT_LETTERS | CTL_EDIT_DIGITS)));
        ASSERT(!((s & CTL_EDIT_COLLAPSE_SPACE) && (s & CTL_EDIT_NO_SPACE)));
        *info->baseProc = CtlDefProc;
        *info->style |= CTL_STYLE_TAB_STOP;
        break;
    }
    case FRAME_MSG_PAINT:
        if (d) d->Draw(reinterpret_cast<const FrameContentRecord*>(w));
        break;
    case FRAME_MSG_CREATE:
        // The slot must be empty, or an earlier state would be lost. Both kinds of box are then
        // used through the same pointer, and the virtual operations make the difference.
        ASSERT(rec->userData && *rec->userData == 0);
        *rec->userData = reinterpret_cast<uintptr_t>((rec->style & CTL_EDIT_MULTILINE)
                                                         ? CtlEditMultiCreate(frame, rec->style)
                                                         : new CtlEditState(frame, rec->style));
        break;
    case FRAME_MSG_CREATED:
        if (d) d->OnCreated();
        break;
    case FRAME_MSG_DESTROY:
        // The slot is emptied before the delete, so a message sent to the frame from within the
        // destructor finds no state instead of a half-destroyed one.
        if (rec->userData) *rec->userData = 0;
        delete d;
        d = nullptr;
        break;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 4;
        break;
    }
    // An update goes only to a window that is already open; the open message is what creates it.
    case FRAME_MSG_IME_CANDIDATES_UPDATE:
        if (const FrameId cand = FrameGetChild(frame, CTL_EDIT_CHILD_CAND)) FrameSendMessage(cand, CTL_IME_UPDATE, w, 0);
        break;
    case FRAME_MSG_IME_CANDIDATES_CLOSE:
        if (const FrameId cand = FrameGetChild(frame, CTL_EDIT_CHILD_CAND)) FrameDestroy(cand);
        break;
    case FRAME_MSG_IME_CANDIDATES_OPEN: ImeChild(frame, CTL_EDIT_CHILD_CAND, false, w); break;
    case FRAME_MSG_IME_MODE:
        if (d && w) {
            const auto* m = reinterpret_cast<const CtlEditImeMode*>(w);
            // imeState is kept for the later calls of evtSetImeContext. The indicator does more
            // than appear on screen: it reserves space left of the text and lets SetComposition
            // accept records.
            if (m->state != d->imeState || m->indicator != d->imeIndicator) {
                d->imeState = m->state;
                d->imeIndicator = m->indicator;
                d->Redraw();
            }
        }
        break;
    case FRAME_MSG_IME_READING_CLOSE:
        if (const FrameId reading = FrameGetChild(frame, CTL_EDIT_CHILD_READING)) FrameDestroy(reading);
        break;
    case FRAME_MSG_IME_READING: ImeChild(frame, CTL_EDIT_CHILD_READING, true, w); break;
    case FRAME_MSG_IME_SELECTION:
        if (d && w) {
            const auto* s = reinterpret_cast<const CtlEditImeSelection*>(w);
            const uint32_t len = d->text.Length();
            d->caret = std::min(s->caret, len);
            // The record gives a range and says which end the caret is on; the anchor becomes the
            // other end. For 2 to 5 with the caret at 5 it is 2, with the caret at 2 it is 5.
            d->anchor = std::min(s->caret == s->end ? s->start : s->end, len);
            d->Redraw();
        }
        break;
    case FRAME_MSG_IME_COMPOSITION:
        if (d) d->SetComposition(reinterpret_cast<const CtlEditComposition*>(w));
        break;
    case FRAME_MSG_KEY_DOWN:
        if (d) d->OnKey(reinterpret_cast<const FrameKeyRecord*>(w));
        break;
    case FRAME_MSG_FOCUS:
        if (d) w ? d->FocusGained() : d->FocusLost();
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (d) d->OnMouseDown(reinterpret_cast<const FrameMouseRecord*>(w));
        break;
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (d && (m->held & FRAME_MOUSE_LEFT) && !d->composing) {
            const float dx = m->x - d->lastMouse.x, dy = m->y - d->lastMouse.y;
            // Compares with the point of the last press. A move record without real movement is
            // not a drag and must not undo the word that a double click has just selected.
            if (dx * dx + dy * dy > 1.1920929e-7f) {
                d->HitTest({m->x, m->y});
                d->Redraw();
            }
        }
        break;
    }
    case FRAME_MSG_MOUSE_WHEEL:
        if (d) d->OnWheel(reinterpret_cast<const FrameMouseRecord*>(w));
        break;
    case FRAME_MSG_NOTIFY:
        if (d) d->OnChildNotify(reinterpret_cast<const FrameNotifyRecord*>(w));
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (d) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            d->PlaceCapsTip(info);
            // The windows keep to the text area, as on every draw: its
            // width, not the outer rectangle's.
            d->PlaceImeWindows(info->width);
            d->OnRect(info);
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (d) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            // The size follows the text as displayed, so an empty box is as wide as its hint and a
            // password box as its stars. With nothing to show, both sides are one font height, so
            // the box does not shrink to nothing.
            uint32_t count = 0;
            const char16_t* s = d->DisplayText(&count);
            if (count == 0) {
                q->answer[0] = q->answer[1] = FrameGetFontHeight(frame);
            } else {
                const FrameSize m = FrameMeasureText(frame, s, count, {0, 0, kWide, kWide}, FRAME_TEXT_SINGLE, -1, 0, nullptr);
                q->answer[0] = m.width;
                q->answer[1] = m.height;
            }
        }
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(frame);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        const auto* r = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        if (d && r->cookie == 0) d->HintDecoded(r->text);
        break;
    }
    case FRAME_MSG_FONT_SET:
        // The hint is decoded again from its encoded part, and the answer arrives as
        // FRAME_MSG_TEXT_DECODED with cookie 0. The encoded text is copied first because the array
        // stores it as char16_t and the decoder takes uint16_t.
        if (d && d->hint.count) {
            Array<uint16_t> encoded{64};
            uint32_t n = 0;
            while (d->hint.data[n]) ++n;
            uint16_t* e = ArrayAppend(&encoded, n + 1);
            for (uint32_t i = 0; i <= n; ++i) e[i] = uint16_t(d->hint.data[i]);
            FrameDecodeText(frame, encoded.data, 0);
        }
        break;
    case CTL_EDIT_GET_READONLY:
        if (d && l) *reinterpret_cast<uintptr_t*>(l) = d->readOnly;
        break;
    case CTL_EDIT_GET_TEXT:
        if (d) {
            auto* out = reinterpret_cast<char16_t*>(l);
            ASSERT(out != nullptr && w != 0);
            // w counts the terminator too, so a buffer of 1 receives only the zero and a longer
            // text is cut.
            uint32_t n = std::min<uint32_t>(uint32_t(w) - 1, d->text.Length());
            // FilterChar keeps a space at the end for the sake of typing; callers do not see it.
            // CTL_EDIT_GET_LENGTH does the same, so length and text agree: "ab " counts as 2.
            if ((d->style & CTL_EDIT_COLLAPSE_SPACE) && n > 0 && IsSpace(d->text.At(n - 1))) --n;
            std::memcpy(out, d->text.Data(), n * sizeof(char16_t));
            out[n] = 0;
        }
        break;
    case CTL_EDIT_GET_LENGTH:
        if (d && l) {
            uint32_t n = d->text.Length();
            if ((d->style & CTL_EDIT_COLLAPSE_SPACE) && n > 0 && IsSpace(d->text.At(n - 1))) --n;
            *reinterpret_cast<uintptr_t*>(l) = n;
        }
        break;
    case CTL_EDIT_SET_ATTRIBUTES:
        if (d) {
            const auto* a = reinterpret_cast<const CtlEditAttributes*>(w);
            ASSERT(a != nullptr && (a->count == 0 || a->codes != nullptr));
            // Setting the same codes again changes nothing and causes no redraw, so a caller may
            // send them after every change of the text.
            const bool same = a->count == d->attributes.count &&
                              (a->count == 0 || std::memcmp(a->codes, d->attributes.data, a->count * 4) == 0);
            if (!same) {
                ArrayTruncate(&d->attributes, 0);
                if (a->count) std::memcpy(ArrayAppend(&d->attributes, a->count), a->codes, a->count * 4);
                d->Redraw();
            }
        }
        break;
    case CTL_EDIT_SET_MAXLENGTH:
        if (d) d->SetMaxLength(uint32_t(w));
        break;
    case CTL_EDIT_SET_READONLY:
        if (d) {
            d->readOnly = w != 0;
            d->FinishComposition();
            d->Redraw();
        }
        break;
    case CTL_EDIT_SET_HINT:
        if (d) d->SetHint(reinterpret_cast<const uint16_t*>(w));
        break;
    case CTL_EDIT_SET_SELECTION:
        if (d) {
            const auto* s = reinterpret_cast<const CtlEditSelection*>(w);
            // Unlike the positions from the input method these are not clamped. Both may equal the
            // length, which is the place after the last character.
            ASSERT(s != nullptr && s->caret < d->text.Count() && s->anchor < d->text.Count());
            d->caret = s->caret;
            d->anchor = s->anchor;
            d->Redraw();
            d->TellImeSelection();
        }
        break;
    case CTL_EDIT_SET_TEXT:
        if (d) d->SetText(reinterpret_cast<const char16_t*>(w));
        break;
    case CTL_EDIT_GET_STATE:
        // Hands out the box's own state, not a copy; the pointer is valid only until the frame is
        // destroyed.
        if (d && l) *reinterpret_cast<CtlEditState**>(l) = d;
        break;
    case CTL_EDIT_TEXT_DRAW:
        FrameAddTextRecord(frame, *reinterpret_cast<const FrameTextDrawRecord*>(w));
        return 0;
    default: break;
    }
    // A notice sent above may have destroyed the frame, and the message must not go on to the next
    // handler then.
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, w, l);
}

CtlEditState* CtlEditGetState(FrameId frame) {
    // Stays null if nobody answers, for instance after the state has been deleted; callers have to
    // check.
    CtlEditState* state = nullptr;
    FrameSendMessage(frame, CTL_EDIT_GET_STATE, 0, reinterpret_cast<uintptr_t>(&state));
    return state;
}

uint32_t CtlEditGetReadOnly(FrameId frame) {
    // The handler writes a whole uintptr_t, so a uint32_t here would be overrun where pointers
    // have 64 bits. The 0 is the answer if nobody writes.
    uintptr_t out = 0;
    FrameSendMessage(frame, CTL_EDIT_GET_READONLY, 0, reinterpret_cast<uintptr_t>(&out));
    return uint32_t(out);
}

void CtlEditGetText(FrameId frame, uint32_t count, char16_t* buffer) {
    ASSERT(buffer != nullptr && count != 0);
    // Gives the caller an empty string even if the frame does not answer the message.
    buffer[0] = 0;
    FrameSendMessage(frame, CTL_EDIT_GET_TEXT, count, reinterpret_cast<uintptr_t>(buffer));
}

uint32_t CtlEditGetTextLength(FrameId frame) {
    uintptr_t out = 0;
    FrameSendMessage(frame, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&out));
    return uint32_t(out);
}

void CtlEditSetCharAttributes(FrameId frame, uint32_t count, const uint32_t* codes) {
    // The record lives only for this call; the handler copies the codes, so the caller may free
    // its array afterwards.
    const CtlEditAttributes a{count, codes};
    FrameSendMessage(frame, CTL_EDIT_SET_ATTRIBUTES, reinterpret_cast<uintptr_t>(&a), 0);
}

void CtlEditSetSelection(FrameId frame, uint32_t caret, uint32_t anchor) {
    const CtlEditSelection s{caret, anchor};
    FrameSendMessage(frame, CTL_EDIT_SET_SELECTION, reinterpret_cast<uintptr_t>(&s), 0);
}

void CtlEditSetText(FrameId frame, const char16_t* text) {
    ASSERT(text != nullptr);
    FrameSendMessage(frame, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
}
