// The edit box: one line of UTF-16 text with a caret and a selection, typing
// through character filters chosen by style bits, clipboard copy, cut and
// paste, a maximum length, password display, a hint shown while the box is
// empty and input-method composition shown in place. It tells its parent of
// edits, focus changes and the Enter, Escape and Tab keys. The input-method
// windows are its popup children 1 (candidates) and 2 (reading). UI thread
// only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

enum CtlEditStyle : uint32_t {
    CTL_EDIT_LETTERS        = 0x00002000,
    CTL_EDIT_LOWER          = 0x00004000,
    CTL_EDIT_UPPER          = 0x00008000,
    CTL_EDIT_CAPITALISE     = 0x0000c000,
    CTL_EDIT_CASE_MASK      = 0x0000c000,
    CTL_EDIT_NO_PASTE       = 0x00010000,
    CTL_EDIT_IME            = 0x00020000,
    CTL_EDIT_NO_SCROLLBAR   = 0x00040000,
    CTL_EDIT_MULTILINE      = 0x00080000,
    CTL_EDIT_COLLAPSE_SPACE = 0x00100000,
    CTL_EDIT_NO_NEWLINE     = 0x00200000,
    CTL_EDIT_NO_SPACE       = 0x00400000,
    CTL_EDIT_DIGITS         = 0x00800000,
    CTL_EDIT_PASSWORD       = 0x01000000,
    CTL_EDIT_KEEP_SELECTION = 0x02000000,
};

enum CtlEditMsg : uint32_t {
    CTL_EDIT_GET_READONLY   = 70,  // lParam: uintptr_t*
    CTL_EDIT_GET_TEXT       = 71,  // wParam: count of the buffer, lParam: char16_t* buffer
    CTL_EDIT_GET_LENGTH     = 72,  // lParam: uintptr_t*
    CTL_EDIT_SET_ATTRIBUTES = 73,  // wParam: const CtlEditAttributes*
    CTL_EDIT_SET_MAXLENGTH  = 74,  // wParam: entries including the terminator (non-zero)
    CTL_EDIT_SET_READONLY   = 75,  // wParam: 0 or 1
    CTL_EDIT_SET_HINT       = 76,  // wParam: const uint16_t* encoded text, null or empty clears
    CTL_EDIT_SET_SELECTION  = 77,  // wParam: const CtlEditSelection*
    CTL_EDIT_SET_TEXT       = 78,  // wParam: const char16_t*
    CTL_EDIT_TEXT_DRAW      = 79,  // to the box itself: FrameTextDrawRecord of the display text
    CTL_EDIT_CAPS_TIP       = 80,  // to the box itself: wParam CtlEditCapsTip*
    CTL_EDIT_CHILD_PROCS    = 81,  // to the box itself: wParam CtlEditChildProcs*
    // The library's own reach into a box (its variants and checks): lParam
    // CtlEditState** receiving the state. Far above the numbers handlers
    // stacked on a box use.
    CTL_EDIT_GET_STATE      = 0xE000,
};

enum CtlEditNotify : uint32_t {
    CTL_EDIT_CHANGED = 6, CTL_EDIT_FOCUS_GAINED = 7, CTL_EDIT_FOCUS_LOST = 8, CTL_EDIT_ENTER = 9,
    CTL_EDIT_ESCAPE = 10, CTL_EDIT_TAB = 11,
};

// Key codes of the input layer the box acts on, and the modifier bits.
enum CtlEditKey : uint32_t {
    CTL_EDIT_KEY_CAPS = 5, CTL_EDIT_KEY_ESCAPE = 9, CTL_EDIT_KEY_BACK = 18, CTL_EDIT_KEY_DELETE = 19,
    CTL_EDIT_KEY_ENTER = 20, CTL_EDIT_KEY_TAB = 22, CTL_EDIT_KEY_END = 23, CTL_EDIT_KEY_HOME = 24,
    CTL_EDIT_KEY_PAGE_DOWN = 26, CTL_EDIT_KEY_PAGE_UP = 27, CTL_EDIT_KEY_DOWN = 28, CTL_EDIT_KEY_LEFT = 29,
    CTL_EDIT_KEY_RIGHT = 30, CTL_EDIT_KEY_UP = 31, CTL_EDIT_KEY_A = 65, CTL_EDIT_KEY_C = 67, CTL_EDIT_KEY_V = 86,
    CTL_EDIT_KEY_X = 88, CTL_EDIT_KEY_PAD_ENTER = 105,
};
enum CtlEditModifier : uint32_t { CTL_EDIT_MOD_ALT = 1, CTL_EDIT_MOD_CTRL = 2, CTL_EDIT_MOD_SHIFT = 4 };

struct CtlEditAttributes {
    uint32_t        count;
    const uint32_t* codes;
};
struct CtlEditSelection {
    uint32_t caret, anchor;
};
// One run of a composition: characters start..end with an attribute
// (1 and 3 mark the conversion target).
struct CtlEditRun {
    uint32_t start, end, attribute;
};
// Message 29: the input method's composition. The text replaces the box's
// text; the counts come from the input method and are checked.
struct CtlEditComposition {
    uint32_t          caret, anchor, reserved, composing, imeSelection;
    const char16_t*   text;
    uint32_t          count;   // units, a terminator included or not
    const CtlEditRun* runs;
    uint32_t          runCount;
};
// FRAME_MSG_IME_MODE (25).
struct CtlEditImeMode {
    uint32_t state, indicator;
};
// FRAME_MSG_IME_SELECTION (28).
struct CtlEditImeSelection {
    uint32_t caret, start, end;
};
// Message 80 (both 0 unless a handler answers; no tip while the first is 0):
// the tip text frame's creation parameter (its encoded text) and a handler
// pushed on it.
struct CtlEditCapsTip {
    uintptr_t userData;
    FrameProc extraProc;
};
// Message 81.
struct CtlEditChildProcs {
    FrameProc candidates, reading, scrollBar;
};

// Paint elements (message 1, the first word of the paint record; lParam the
// content layer).
enum CtlEditElement : uint32_t {
    CTL_EDIT_ELEM_BACK = 0, CTL_EDIT_ELEM_CARET = 1, CTL_EDIT_ELEM_INDICATOR = 12, CTL_EDIT_ELEM_SELECTION = 13,
};

// Child ids.
enum CtlEditChild : uint32_t { CTL_EDIT_CHILD_SCROLL = 0, CTL_EDIT_CHILD_CAND = 1, CTL_EDIT_CHILD_READING = 2, CTL_EDIT_CHILD_CAPS = 3 };

// The text of a box: UTF-16 units ending with a zero (the count includes
// it). Every block it lets go of is wiped first, so a password leaves no
// copy behind in freed memory.
class CtlEditText {
public:
    CtlEditText();
    ~CtlEditText();
    CtlEditText(const CtlEditText&) = delete;
    CtlEditText& operator=(const CtlEditText&) = delete;

    const char16_t* Data() const { return data_; }
    uint32_t Count() const { return count_; }    // including the terminator
    uint32_t Length() const { return count_ - 1; }
    char16_t At(uint32_t i) const { return data_[i]; }
    void Assign(const char16_t* s, uint32_t n);
    void Insert(uint32_t pos, const char16_t* s, uint32_t n);
    void Erase(uint32_t pos, uint32_t n);
    void Truncate(uint32_t length);
    void Set(uint32_t i, char16_t c) { data_[i] = c; }

private:
    void Reserve(uint32_t count);
    char16_t* data_ = nullptr;
    uint32_t  count_ = 0, capacity_ = 0;
};

class CtlEditState {
public:
    CtlEditState(FrameId frame, uint32_t style);
    virtual ~CtlEditState();
    CtlEditState(const CtlEditState&) = delete;
    CtlEditState& operator=(const CtlEditState&) = delete;

    // The operations the multi-line box replaces.
    virtual void HitTest(FramePoint point);
    virtual void SetText(const char16_t* text);
    virtual void Draw(const FrameContentRecord* content);
    virtual void OnCreated();
    virtual void OnKey(const FrameKeyRecord* key);
    virtual void OnMouseDown(const FrameMouseRecord* mouse);
    virtual void OnWheel(const FrameMouseRecord* mouse) { (void)mouse; }
    virtual void OnChildNotify(const FrameNotifyRecord* note) { (void)note; }
    // Message 51, after the caps-lock tip and the input-method windows.
    virtual void OnRect(const FrameClientInfo* info) { (void)info; }

    // The character to store for c between p and n, or 0 to refuse it.
    char16_t FilterChar(char16_t c, char16_t p, char16_t n) const;
    // After every change: refilters (unless only a plain edit happened), cuts
    // the text to the maximum length, and tells the input method.
    void ApplyFilters(bool afterEdit, bool force);
    void InsertChar(char16_t c);
    void SetComposition(const CtlEditComposition* c);
    void FocusGained();
    void FocusLost();
    void ImeOff(bool notify);
    void Copy();
    bool Cut();
    bool Paste();
    // Deletes the selection; false when it was empty.
    bool DeleteSelection();
    uint32_t Room() const;
    uint32_t SelLow() const { return caret < anchor ? caret : anchor; }
    uint32_t SelHigh() const { return caret < anchor ? anchor : caret; }
    bool HintShown() const;
    // The text as drawn: the decoded hint, asterisks, or the text.
    const char16_t* DisplayText(uint32_t* count);
    void SetMaxLength(uint32_t entries);
    void SetHint(const uint16_t* encoded);
    void HintDecoded(const char16_t* text);
    void TellImeSelection();
    void TellImeText();
    void UpdateCompositionWindow();
    void PlaceImeWindows(float areaWidth);
    void ShowCapsTip(bool show);
    void PlaceCapsTip(const FrameClientInfo* info);
    void FinishComposition();
    uint32_t WordLeft(uint32_t index) const;
    uint32_t WordRight(uint32_t index) const;
    // Paints element kind `element` over r in content layer `layer`.
    void PaintElement(uint32_t element, const FrameRect& r, uint32_t layer);
    float TextWidth(const char16_t* s, uint32_t n);
    bool Password() const { return (style & CTL_EDIT_PASSWORD) != 0; }
    bool Redraw();

    FrameId  frame;
    uint32_t style;
    uint32_t caret = 0, anchor = 0;
    Array<CtlEditRun> runs{16};
    bool     composing = false, imeSelection = false;
    uint32_t imeState = 0, imeIndicator = 0;
    FramePoint imeAnchor{0, 0};
    float    scroll = 0;
    float    area = 0;  // content width of the last draw
    uint32_t maxLength = 65535;
    bool     readOnly = false;
    CtlEditText text;
    Array<char16_t> hint{64};
    int32_t  hintDecoded = -1;
    Array<uint32_t> attributes{16};
    bool     imeOn = false;
    FramePoint lastMouse{0, 0};
    bool     capsTipShown = false;
    Array<char16_t> display{64};  // asterisks of a password box
};

// The box that has the keyboard focus (0 for none).
FrameId CtlEditGetFocused();

uint32_t CtlEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The state of a box (null when the frame is no edit box).
CtlEditState* CtlEditGetState(FrameId frame);
uint32_t CtlEditGetReadOnly(FrameId frame);
// Copies at most count - 1 characters and a terminator.
void     CtlEditGetText(FrameId frame, uint32_t count, char16_t* buffer);
uint32_t CtlEditGetTextLength(FrameId frame);
void     CtlEditSetCharAttributes(FrameId frame, uint32_t count, const uint32_t* codes);
void     CtlEditSetSelection(FrameId frame, uint32_t caret, uint32_t anchor);
void     CtlEditSetText(FrameId frame, const char16_t* text);
