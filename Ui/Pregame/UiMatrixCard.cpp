/*
 * Builds the matrix-card dialog out of three frame procedures: the dialog, its grid cells and its
 * keypad. The dialog keeps the requested cell numbers from its creation and marks them in the grid
 * by messages, so a cell knows only its own mode and character. Clicks travel upwards: a key
 * notifies the keypad, the keypad notifies the dialog with the digit, and the dialog writes it
 * into the answer box. That box holds the only lasting copy of the answer, and Submit reads it
 * back for the parent. Numbers past the card leave the grid unmarked and end in a cancel.
 */
#include "Ui/Pregame/UiMatrixCard.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrProc.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/UiError.h"

namespace {

// Text ids. kTextLiteral takes a string as its first parameter, which is how a bare digit becomes
// encoded text for a button.
constexpr uint32_t kTextExplain = 58760, kTextHint = 58761, kTextCancel = 24, kTextSubmit = 31, kTextLiteral = 8,
                   kTextClear = 61655;
// The grid's 10 x 10 items come to 25.6 a side. kKey is the side of a keypad key and also the
// height of the buttons and the answer box.
constexpr float    kGridSize = 256, kButtonWidth = 120, kKey = 32;
// The result code the refusal's error box shows: the generic text.
constexpr uint32_t kRefusedCode = 0;

const TextWord* Literal(const char16_t* s) { return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, s, TEXT_PARAM_END); }

// A uniform number below `n` from the system's random source; rejection
// keeps it free of the modulo's bias. Without a random source (never on
// the systems the client runs on) the runtime's generator stands in.
uint32_t RandomBelow(uint32_t n) {
    // The largest multiple of n that fits, so each remainder comes from equally many values. For n
    // = 10 it is 4294967290: the six values from there up are drawn again. n must not be 0.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    for (;;) {
        uint32_t v = 0;
        ssize_t  got;
        // A signal can interrupt the call before it delivers anything; only that failure is tried
        // again.
        do got = getrandom(&v, sizeof v, 0);
        while (got < 0 && errno == EINTR);
        // Any other error, or fewer than four bytes, leaves v unusable.
        if (got != ssize_t(sizeof v)) return RandRange(0, n);
        if (v < limit) return v % n;
    }
}

// ------------------------------------------------------------------ cell
struct Cell {
    // The frame's userData owns this from create to destroy. The character is not kept here but in
    // the cell's text child, number 0.
    uint32_t mode = MATRIX_CELL_PLAIN;
};

// The cell colours by mode as ARGB: none, labels red and requested cells
// green, both half transparent; drawn behind the cell's character.
constexpr uint32_t kCellColour[3] = {0, 0x7FFF0000u, 0x7F00FF00u};
constexpr uint32_t kCellLayer = 0;

// A plain cell has colour 0 and draws nothing. The mode indexes the table directly, so a new mode
// needs a colour there as well.
void PaintCell(FrameId frame, const Cell* c, const FrameContentRecord* content) {
    if (!c || !kCellColour[c->mode] || !(content->layers & (1u << kCellLayer))) return;
    // Made anew for each paint; closing the handle below keeps repaints from piling up materials.
    HGrMaterial material = GrBuildColorMaterial(kCellColour[c->mode], 0x3E0, 0);
    FrameAddImage(frame, {content->client[0], content->client[1], content->client[2], content->client[3]}, material,
                  {1, 1}, {0, 0}, kCellLayer, nullptr);
    HandleClose(material);
}

// Mode and character change together. The colour is drawn only in the paint message, so the frame
// has to be invalidated for a new mode to show.
void SetCell(FrameId frame, Cell* c, uint32_t mode, char16_t ch) {
    c->mode = mode;
    const char16_t text[2] = {ch, 0};
    if (const FrameId t = FrameGetChild(frame, 0)) CtlTextSetLiteral(t, text);
    FrameInvalidate(frame);
}

// ---------------------------------------------------------------- keypad
void PlaceKeypad(FrameId frame, const FrameClientInfo* info) {
    // Runs on each client-rect message, so a resize moves the digits too. Only positions change:
    // child i stays digit i, and the notifications remain right wherever the key lies.
    uint32_t slots[10];
    UiMatrixCardShuffle(slots);
    // Distance from one key to the next: the key and a gap of half the font height, 40 at a font
    // height of 16.
    const float s = kKey + FrameGetFontHeight(frame) / 2;
    for (uint32_t i = 0; i < 10; ++i) {
        const FrameId key = FrameGetChild(frame, i);
        if (!key) continue;
        const uint32_t a = slots[i];
        // Slots run left to right in rows of three from the top, with y counted upwards. With s =
        // 40, slot 5 is column 2 of row 1, so x = 80 and y = height - 80.
        FrameSetRect(key, {float(a % 3) * s, info->height - s * float(a / 3 + 1)}, {kKey, kKey});
    }
    // Ten digits fill three rows and the first place of the fourth. The clear key takes the two
    // places left: it starts at s and ends at 2 * s + 32, the right edge of the third column.
    if (const FrameId clear = FrameGetChild(frame, MATRIX_KEYPAD_CLEAR_BUTTON))
        FrameSetRect(clear, {s, info->height - 4 * s}, {s + kKey, kKey});
}

// ---------------------------------------------------------------- dialog
class CUiMatrixCard : public CCtlDialog {
public:
    // Copies the three numbers, so the caller's array need not outlive the creation. It must run
    // before OnCreate, which reads them.
    void Init(uintptr_t creation) {
        ASSERT(creation != 0);
        std::memcpy(cells_, reinterpret_cast<const uint32_t*>(creation), sizeof cells_);
    }
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId text = FrameCreate(frame, 0x100, MATRIX_CARD_TEXT, CtlTextProc, 0, nullptr);
        CtlTextSetText(text, TextEncodeId(kTextExplain));
        FrameSetTextStyle(text, 7);
        const FrameId cancel = FrameCreate(frame, 0x20100, MATRIX_CARD_CANCEL, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
        const FrameId submit = FrameCreate(frame, 0x20100, MATRIX_CARD_SUBMIT, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(submit, TextEncodeId(kTextSubmit));
        // Hidden while the answer box is empty; UpdateSubmit shows it once there is text.
        FrameShow(submit, false);
        const FrameId edit = FrameCreate(frame, 0x1000100, MATRIX_CARD_EDIT, CtlEditProc, 0, nullptr);
        // The same 33 units that size the buffers the answer is read into.
        FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, MATRIX_CARD_ANSWER_MAX + 1, 0);
        const FrameId hint = FrameCreate(frame, 0x100, MATRIX_CARD_HINT, CtlTextProc, 0, nullptr);
        CtlTextSetText(hint, TextEncodeId(kTextHint));
        CreateGrid();
        FrameCreate(frame, 0x300, MATRIX_CARD_KEYPAD, UiMatrixCardKeypadProc, 0, nullptr);
        if (!UiMatrixCardCellsValid(cells_)) {
            // The cells come from the login server: a challenge past the
            // card cannot be answered, so it is refused, and the parent
            // hears a cancel once the creation is over.
            LogMsg(LOG_LEVEL_ERROR, u"Matrix card: requested cell outside the card (%u, %u, %u), challenge refused",
                   cells_[0], cells_[1], cells_[2]);
            // Tells Handle that the timer belongs to the refusal.
            refused_ = true;
            FrameSetTimer(frame, 0, 0.0f);
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case FRAME_MSG_NOTIFY: OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w)); break;
        case FRAME_MSG_TIMER:
            // The flag is cleared first, so the refusal is reported once. The notification comes
            // last because the parent may close the dialog in answer to it, and nothing here is
            // touched afterwards.
            if (refused_) {
                refused_ = false;
                UiErrorShowCode(FrameGetParent(frame), MATRIX_CARD_ERROR_BOX, kRefusedCode);
                FrameNotifyParent(frame, MATRIX_CARD_CANCELLED, 0, 0);
            }
            return true;
        default: break;
        }
        return false;
    }

private:
    // Fills ten rows of ten items with id row * 10 + column. Row 0 and column 0 are headings,
    // which leaves 9 x 9 for the card; item 0, the corner, stays plain.
    void CreateGrid() {
        // The grid keeps the 256 x 256 the placement gives it: covering the
        // parent (style 0x80) would lay it over the answer box, which a
        // click could then never reach.
        const FrameId grid = CtlFrameList(frame, 0x300, MATRIX_CARD_GRID);
        CtlFrameListSetLayoutProc(grid, [](const FrameId* items, uint32_t count, const FrameClientInfo* info) {
            // Places by position in the list, which equals the id because items are added in id
            // order. At 256 x 256, item 23 is column 3 of row 2: x = 76.8, y = 256 - 76.8 = 179.2.
            const float w = info->width / 10, h = info->height / 10;
            for (uint32_t i = 0; i < count; ++i)
                FrameSetRect(items[i], {float(i % 10) * w, info->height - float(i / 10 + 1) * h}, {w, h});
        });
        for (uint32_t row = 0; row < 10; ++row)
            for (uint32_t col = 0; col < 10; ++col) CtlFrameListAddItem(grid, 0, row * 10 + col, UiMatrixCardCellProc, 0);
        // Items 10, 20 .. 90 down the side get "1" to "9", items 1 to 9 along the top get "A" to
        // "I".
        for (uint32_t k = 1; k <= 9; ++k) {
            FrameSendMessage(CtlFrameListGetItem(grid, k * 10), MATRIX_CELL_LABEL, u'0' + k, 0);
            FrameSendMessage(CtlFrameListGetItem(grid, k), MATRIX_CELL_LABEL, u'A' + k - 1, 0);
        }
        // Without this, number 81 would give row 10 and ask for item 101, which the list does not
        // have. The labels are still drawn.
        if (!UiMatrixCardCellsValid(cells_)) return;
        for (uint32_t i = 0; i < 3; ++i) {
            // The + 1 steps over the headings. Number 40 gives row 5 and column 5, item 55, under
            // "E" and beside "5". If a number comes twice, the later mark replaces the earlier
            // one.
            const uint32_t row = cells_[i] / 9 + 1, col = cells_[i] % 9 + 1;
            FrameSendMessage(CtlFrameListGetItem(grid, row * 10 + col), MATRIX_CELL_REQUESTED, u'1' + i, 0);
        }
    }
    FrameId Edit() const { return FrameGetChild(frame, MATRIX_CARD_EDIT); }
    // Called after each CtlEditSetText in this class, so the button's state does not depend on the
    // box announcing changes made from code.
    void UpdateSubmit() {
        if (const FrameId submit = FrameGetChild(frame, MATRIX_CARD_SUBMIT))
            FrameShow(submit, CtlEditGetTextLength(Edit()) != 0);
    }
    void OnNotify(const FrameNotifyRecord& n) {
        switch (n.childId) {
        case MATRIX_CARD_CANCEL:
            if (n.code == FRAME_NOTIFY_FIRST_USER) FrameNotifyParent(frame, MATRIX_CARD_CANCELLED, 0, 0);
            break;
        case MATRIX_CARD_SUBMIT:
            if (n.code == FRAME_NOTIFY_FIRST_USER) Submit();
            break;
        case MATRIX_CARD_EDIT:
            if (n.code == CTL_EDIT_CHANGED) UpdateSubmit();
            break;
        case MATRIX_CARD_KEYPAD:
            if (n.code == MATRIX_KEYPAD_DIGIT) {
                // A key press rewrites the whole text: it is read, extended at its end and set
                // again, wherever the caret stands.
                char16_t text[MATRIX_CARD_ANSWER_MAX + 1] = {};
                CtlEditGetText(Edit(), MATRIX_CARD_ANSWER_MAX + 1, text);
                const uint32_t length = uint32_t(std::char_traits<char16_t>::length(text));
                // At most 30 characters are present here, so the digit and the terminator land at
                // index 31 or below, inside the 33 units. At 31 characters further keys have no
                // effect.
                if (length < MATRIX_CARD_KEYPAD_MAX && n.wparam < 10) {
                    text[length] = char16_t(u'0' + n.wparam);
                    text[length + 1] = 0;
                    CtlEditSetText(Edit(), text);
                }
                UpdateSubmit();
            } else if (n.code == MATRIX_KEYPAD_CLEAR) {
                CtlEditSetText(Edit(), u"");
                UpdateSubmit();
            }
            break;
        default: break;
        }
    }
    // The parent receives a pointer to this local buffer and has to take the text before the
    // notification returns.
    void Submit() {
        char16_t text[MATRIX_CARD_ANSWER_MAX + 1] = {};
        CtlEditGetText(Edit(), MATRIX_CARD_ANSWER_MAX + 1, text);
        // The parent may destroy the dialog while it handles the answer. The id is kept in a local
        // so that the check below needs no member of an object that may be gone; the buffer wiped
        // in between is a local too.
        const FrameId self = frame;
        FrameNotifyParent(frame, MATRIX_CARD_ANSWERED, reinterpret_cast<uintptr_t>(text), 0);
        // The answer is a secret of the card: no copy stays behind.
        explicit_bzero(text, sizeof text);
        if (!FrameIsValid(self)) return;
        CtlEditSetText(Edit(), u"");
        UpdateSubmit();
    }
public:
    // Message 51 (the template routes it to the layout object only).
    void Place(const FrameClientInfo* info) {
        // Works downwards from the top edge, with y counted upwards: the explanation across the
        // full width, the grid below it on the left, and the controls in a column to the grid's
        // right.
        const float inset = FrameGetFontHeight(frame) / 2;
        const float left = inset, right = info->width - inset, top = info->height - inset;
        float y = top;
        if (const FrameId t = FrameGetChild(frame, MATRIX_CARD_TEXT)) {
            const float h = FrameGetFontHeight(frame) * 2;
            FrameSetRect(t, {left, y - h}, {right - left, h});
            y -= h;
        }
        const float gridBottom = y - kGridSize;
        if (const FrameId g = FrameGetChild(frame, MATRIX_CARD_GRID)) FrameSetRect(g, {left, gridBottom}, {kGridSize, kGridSize});
        const float side = left + kGridSize + inset;
        // Top of the space still unused in the side column. It moves down even when a child is
        // missing or hidden, so the controls below keep their places.
        float by = y;
        for (uint32_t id : {MATRIX_CARD_CANCEL, MATRIX_CARD_SUBMIT}) {
            if (const FrameId b = FrameGetChild(frame, id)) FrameSetRect(b, {side, by - kKey}, {kButtonWidth, kKey});
            by -= kKey + inset;
        }
        const float fh = FrameGetFontHeight(frame);
        // The same sums as the keypad's answer to the size query in UiMatrixCardKeypadProc; change
        // both together.
        const float padW = 96 + fh, padH = 128 + 1.5f * fh;
        if (const FrameId k = FrameGetChild(frame, MATRIX_CARD_KEYPAD)) FrameSetRect(k, {side, by - padH}, {padW, padH});
        by -= padH + inset;
        if (const FrameId e = FrameGetChild(frame, MATRIX_CARD_EDIT)) FrameSetRect(e, {side, by - kKey}, {kButtonWidth, kKey});
        by -= kKey + inset;
        // The hint gets the height left between the answer box and the grid's bottom line, or one
        // font height when nothing is left.
        if (const FrameId h = FrameGetChild(frame, MATRIX_CARD_HINT)) FrameSetRect(h, {side, gridBottom}, {right - side, by - gridBottom > 0 ? by - gridBottom : fh});
    }

private:
    uint32_t cells_[3] = {};
    bool     refused_ = false;
};

}  // namespace

// The numbers are unsigned, so an upper bound is enough. Repeated numbers pass.
bool UiMatrixCardCellsValid(const uint32_t cells[3]) {
    return cells[0] <= MATRIX_CARD_LAST_CELL && cells[1] <= MATRIX_CARD_LAST_CELL && cells[2] <= MATRIX_CARD_LAST_CELL;
}

void UiMatrixCardShuffle(uint32_t slots[10]) {
    for (uint32_t i = 0; i < 10; ++i) slots[i] = i;
    for (uint32_t i = 9; i > 0; --i) {
        // j may equal i, which lets an entry stay where it is. Drawing below i instead would leave
        // no digit in its own slot, and most of the 3628800 orders could not occur.
        const uint32_t j = RandomBelow(i + 1);
        const uint32_t t = slots[i];
        slots[i] = slots[j];
        slots[j] = t;
    }
}

uint32_t UiMatrixCardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t result = CtlInstance<CUiMatrixCard>::Proc(rec, wparam, lparam);
    // Placement runs after the template's own handling, which may have ended the frame or its
    // object, so both are checked before Get is used.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && rec->frame && FrameIsValid(rec->frame) && rec->userData &&
        *rec->userData)
        CtlInstance<CUiMatrixCard>::Get(rec)->Place(reinterpret_cast<const FrameClientInfo*>(wparam));
    return result;
}

uint32_t UiMatrixCardCellProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    // Null before create and after destroy, hence the checks on c in the messages below.
    auto* c = reinterpret_cast<Cell*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t id = FrameGetChildId(frame);
        // The id encodes row and column, so it has to lie in 0..99.
        ASSERT(id / 10 <= 9 && id % 10 <= 9);
        c = new Cell;
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        FrameCreate(frame, 0x24080, 0, CtlTextProc, 0, nullptr);
        break;
    }
    case FRAME_MSG_DESTROY: {
        // The next handler runs while the cell still exists, so messages it causes still find
        // valid state. userData is then zeroed, and a late message sees null instead of a deleted
        // cell.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete c;
        *rec->userData = 0;
        return result;
    }
    case FRAME_MSG_CLIENT_RECT:
        // The text child covers the whole cell and follows its size.
        if (const FrameId t = FrameGetChild(frame, 0)) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
            FrameSetRect(t, {0, 0}, {info->width, info->height});
        }
        break;
    case FRAME_MSG_PAINT: PaintCell(frame, c, reinterpret_cast<const FrameContentRecord*>(wparam)); break;
    // The cell's own messages end here with 0 and are not passed on.
    case MATRIX_CELL_LABEL:
        if (c) SetCell(frame, c, MATRIX_CELL_IS_LABEL, char16_t(wparam));
        return 0;
    case MATRIX_CELL_REQUESTED:
        if (c) SetCell(frame, c, MATRIX_CELL_IS_REQUESTED, char16_t(wparam));
        return 0;
    case MATRIX_CELL_GET_MODE:
        // A null lparam is ignored, and a frame without a cell reports plain.
        if (lparam) *reinterpret_cast<uint32_t*>(lparam) = c ? c->mode : MATRIX_CELL_PLAIN;
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Keeps no state: a button's child id is its digit, and the text lives in the dialog.
uint32_t UiMatrixCardKeypadProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        for (uint32_t d = 0; d < 10; ++d) {
            const FrameId key = FrameCreate(frame, 0x20000, d, UiCtlBtnProc, 0, nullptr);
            const char16_t digit[2] = {char16_t(u'0' + d), 0};
            CtlBtnSetText(key, Literal(digit));
        }
        const FrameId clear = FrameCreate(frame, 0x20000, MATRIX_KEYPAD_CLEAR_BUTTON, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(clear, TextEncodeId(kTextClear));
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Only a button's click is translated; other codes go on to the next handler.
        if (n->code != FRAME_NOTIFY_FIRST_USER) break;
        // The dialog sees the keypad as the sender, so the digit has to travel as the parameter.
        if (n->childId < 10) FrameNotifyParent(frame, MATRIX_KEYPAD_DIGIT, n->childId, 0);
        else if (n->childId == MATRIX_KEYPAD_CLEAR_BUTTON) FrameNotifyParent(frame, MATRIX_KEYPAD_CLEAR, 0, 0);
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: PlaceKeypad(frame, reinterpret_cast<const FrameClientInfo*>(wparam)); break;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        const float fh = FrameGetFontHeight(frame);
        // Three keys and two gaps across, four keys and three gaps down: 112 x 152 at a font
        // height of 16.
        q->answer[0] = 96 + fh;
        q->answer[1] = 128 + 1.5f * fh;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
