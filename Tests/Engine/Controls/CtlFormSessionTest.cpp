// One form holding every entry and list control, driven only by posted input
// events through the frame system (pointer, keys, characters and the input
// method's records), as a player would: typing with filters, pasting
// outside text, selecting and replacing, composing with the candidate
// window, completing a word, opening a drop list by keys and finding an
// item by type-ahead while its texts are still being decoded, sorting a
// column list by its header, dragging a slider and switching pages. The form
// records what its controls tell it; at the end the values it holds must be
// the ones the script produced, and (on a headless device) the picture of
// the whole form while composing and at the end the ones painted for it.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Base/Os/OsClipboard.h"
#include "Base/Os/OsInput.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Controls/RecordingIme.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"

using namespace frtest;

namespace {

// The form's children.
enum : uint32_t {
    kName = 1, kSecret, kIme, kAuto, kNotes, kList, kDrop, kSlider, kPages, kProgress, kImage, kIcon, kByName,
    kByLevel,
};

// What a control told the form: who, the code and the word it carried (for
// the drop list the value of the item it named, read when it told).
struct Told {
    uint32_t child, code;
    int64_t  word;
    bool operator==(const Told&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Told& t) {
    return o << "{" << t.child << ", " << t.code << ", " << t.word << "}";
}

// The drop list's items: names and values; "Morrow" is the only one
// starting with "mo".
const char* const kTowns[] = {"Ashford", "Brindle", "Carrow", "Dunmere", "Eastwick", "Fallow", "Galt",
                              "Harrowgate", "Ivel", "Jorvik", "Kestrel", "Lowmoor", "Morrow", "Nettlebed",
                              "Oakham", "Pellam", "Quarry", "Rook", "Stave", "Tarn", "Ulvers", "Vane",
                              "Wick", "Yarrow", "Zell", "Marsh", "Mirefield", "Amble", "Barrow", "Cobb"};
constexpr uint32_t kTownValue = 500;  // item k's value is 500 + k

// The column list's rows: a name and a level; the value of row k is 10 + k.
const char* const kHeroNames[] = {"Orla", "Bram", "Cato", "Ysolde", "Edda", "Finn"};
const char* const kHeroLevels[] = {"3", "1", "3", "2", "1", "3"};

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// After when the texts compare greater, units compared as they are.
int TextAfter(const char16_t* a, uint32_t, const char16_t* b, uint32_t) { return std::u16string(a) > std::u16string(b); }
// The drop list's order: a to z without regard to case.
int TownAfter(const char16_t* a, uint32_t, const char16_t* b, uint32_t) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (; *a && *b; ++a, ++b)
        if (up(*a) != up(*b)) return up(*a) > up(*b);
    return *a != 0;
}

class CtlFormSession : public CycleTest {
protected:
    // The script; Checkpoint is where a picture of the whole form is taken.
    void Session();
    virtual void Checkpoint(const std::string& step) { (void)step; }
    virtual bool Shooting() const { return false; }
    // A control of the form made: the picture run gives it its look.
    virtual void Dress(uint32_t id, FrameId f) { (void)id, (void)f; }

    FrameId form = 0;
    std::vector<Told> told;
    std::vector<std::vector<uint16_t>> texts;
    std::vector<std::pair<uint32_t, uint32_t>> sorts;  // {column, rows} of each sort the form asked for

    FrameId C(uint32_t id) const { return FrameGetChild(form, id); }

    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        FrameFontsReset();
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        OsInputSetImeModule(imetest::RecordingIme());
        imetest::ImeCalls().clear();
        OsClipboardSetText(u"");
        form = Box("form", root, 0, 0, 1000, 740);
        Dress(0, form);
        // The form's own logic: it records every notification of its
        // controls, moves the focus on Tab, sorts the column list by the
        // header cell pressed, and shows the slider's value on the progress
        // bar when the slider is let go; its two sort buttons sort the column
        // list by name and by level.
        On(form, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->code < FRAME_NOTIFY_FIRST_USER) return FrameCallNext(r, w, l);
            int64_t word = int64_t(intptr_t(n->wparam));
            if (n->childId == kDrop && n->code == CTL_DROPLIST_CHANGED)
                word = CtlDropListGetItemValue(n->frame, uint32_t(n->wparam));
            if (n->childId == kList && n->code == CTL_LIST_PRESS) {
                const auto* p = reinterpret_cast<const CtlListPress*>(n->wparam);
                word = p->row * 100 + int64_t(p->column);
            }
            if ((n->childId == kByName || n->childId == kByLevel) && n->code == 6) {
                const uint32_t column = n->childId == kByName ? 0 : 1;
                const CtlListSort s{column, TextAfter};
                FrameSendMessage(C(kList), CTL_LIST_MSG_SORT, reinterpret_cast<uintptr_t>(&s), 0);
                uintptr_t rows = 0;
                FrameSendMessage(C(kList), CTL_LIST_MSG_GET_ROWS, 0, reinterpret_cast<uintptr_t>(&rows));
                sorts.push_back({column, uint32_t(rows)});
            }
            if (n->childId == kList && n->code == CTL_LIST_SELECTED) word = RowValue(int32_t(n->wparam));
            if (n->childId == kPages && n->code == CTL_PAGE_NOTIFY_PAGE) return FrameCallNext(r, w, l);
            if (n->childId == kSlider && n->code == CTL_SLIDER_RELEASED)
                FrameSendMessage(C(kProgress), CTL_PROGRESS_MSG_SET_VALUE, n->wparam, 0);
            told.push_back({n->childId, n->code, word});
            if (n->code == CTL_EDIT_TAB && n->childId == kAuto) FrameSetFocus(C(kDrop));
            return FrameCallNext(r, w, l);
        });
        Build();
    }
    void TearDown() override {
        CycleTest::TearDown();
        OsInputSetImeModule(nullptr);
        OsClipboardSetText(u"");
        TextStub::Unbind();
        FrameFontsReset();
    }
    const uint16_t* Encoded(const std::u16string& t) {
        texts.emplace_back(t.begin(), t.end());
        texts.back().push_back(0);
        return texts.back().data();
    }
    CtlListCellRecord TextCell(const std::string& t, uint32_t value = 0) {
        CtlListCellRecord r{};
        r.parts = CTL_LIST_PART_TEXT | CTL_LIST_PART_VALUE;
        r.text = Encoded(U(t));
        r.value = value;
        return r;
    }
    FrameId Make(uint32_t id, uint32_t style, FrameProc proc, FramePoint at, FrameSize size, uintptr_t param = 0) {
        const FrameId f = FrameCreate(form, style, id, proc, param, nullptr);
        FrameSetRect(f, at, size);
        Dress(id, f);
        return f;
    }
    void Build() {
        // Edit boxes in a column at the left.
        Make(kName, CTL_EDIT_CAPITALISE, CtlEditProc, {20, 680}, {240, 24});
        CtlEditGetState(C(kName))->SetMaxLength(16);
        Make(kSecret, CTL_EDIT_PASSWORD, CtlEditProc, {20, 640}, {240, 24});
        Make(kIme, CTL_EDIT_IME, CtlEditProc, {20, 600}, {240, 24});
        Make(kAuto, 0, CtlEditAutoCompleteProc, {20, 560}, {240, 24});
        const std::u16string words(u"Bard\0Barbarian\0Cleric\0Druid\0", 29);
        CtlAutoCompleteSetWords(C(kAuto), words.c_str(), uint32_t(words.size()));
        Make(kNotes, CTL_EDIT_MULTILINE, CtlEditProc, {20, 380}, {240, 120});
        // The column list, the drop list, the slider and the progress bar.
        const float widths[1] = {0.5f};
        CtlListCellRecord headers[2] = {TextCell("Name"), TextCell("Level")};
        const CtlListCreate create{2, widths, headers};
        Make(kList, CTL_LIST_HEADER, CtlListProc, {300, 520}, {300, 180}, reinterpret_cast<uintptr_t>(&create));
        for (uint32_t k = 0; k < std::size(kHeroNames); ++k) {
            CtlListCellRecord row[2] = {TextCell(kHeroNames[k], 10 + k), TextCell(kHeroLevels[k], 10 + k)};
            FrameSendMessage(C(kList), CTL_LIST_MSG_ADD, reinterpret_cast<uintptr_t>(row), 0);
        }
        Make(kByName, 0, CtlBtnProc, {300, 710}, {100, 20});
        FrameSendMessage(C(kByName), CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(u"By name"), 0);
        Make(kByLevel, 0, CtlBtnProc, {420, 710}, {100, 20});
        FrameSendMessage(C(kByLevel), CTL_BTN_SET_LITERAL, reinterpret_cast<uintptr_t>(u"By level"), 0);
        Make(kDrop, CTL_DROPLIST_KEYBOARD, CtlDropListProc, {300, 460}, {180, 18});
        FrameSendMessage(C(kDrop), CTL_DROPLIST_MSG_SORT, reinterpret_cast<uintptr_t>(&TownAfter), 0);
        for (uint32_t k = 0; k < std::size(kTowns); ++k) CtlDropListAddItem(C(kDrop), Encoded(U(kTowns[k])), kTownValue + k);
        const CtlSliderRange range{0, 10};
        Make(kSlider, 0x1000, CtlSliderProc, {300, 140}, {208, 16}, reinterpret_cast<uintptr_t>(&range));
        Make(kProgress, 0, CtlProgressProc, {300, 100}, {208, 16});
        FrameSendMessage(C(kProgress), CTL_PROGRESS_MSG_SET_MAXIMUM, 10, 0);
        // The pages, and two pictures on the first.
        Make(kPages, 0, CtlPageProc, {650, 300}, {320, 300});
        for (int32_t id : {0, 1, 2}) CtlPageAddPage(C(kPages), 0, 0, id, CtlDefProc, 0);
        Make(kImage, 0, CtlImgProc, {660, 100}, {64, 64});
        Make(kIcon, 0, CtlImageListProc, {740, 100}, {16, 16});
        // The texts the form starts with; the drop list's arrive later.
        std::vector<TextStub::Pending> towns;
        for (TextStub::Pending& p : TextStub::Get().pending) {
            bool town = false;
            for (const char* t : kTowns) town |= p.text == U(t);
            (town ? towns : later).push_back(p);
        }
        TextStub::Get().pending = later;
        later = towns;
        TextStub::CompleteAll();
        for (int i = 0; i < 4; ++i) Tick();
    }
    std::vector<TextStub::Pending> later;  // the drop list's texts, not delivered yet

    int64_t RowValue(int32_t row) const {
        if (row < 1) return -1;
        CtlListCellRecord cell{};
        cell.parts = CTL_LIST_PART_VALUE;
        cell.row = row;
        FrameSendMessage(C(kList), CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&cell), 0);
        return cell.value;
    }
    std::u16string Text(uint32_t id) const {
        char16_t buf[256];
        CtlEditGetText(C(id), 256, buf);
        return buf;
    }
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    }
    void ClickAt(FramePoint p) {
        Move(p.x, p.y);
        Tick();
        Click(0, p.x, p.y);
        Tick();
    }
    // A key pressed and let go, with the character it types (if any).
    void Press(uint32_t code, uint32_t mods = 0, char16_t typed = 0) {
        KeyDown(code, mods);
        if (typed) Char(typed, 0, mods);
        KeyUp(code, mods);
        Tick();
    }
    void Type(const std::u16string& s) {
        for (char16_t c : s) {
            const uint32_t code = c >= u'a' && c <= u'z' ? uint32_t(c - 32) : uint32_t(c);
            Press(code, 0, c);
        }
    }
    // The input method's records, as the platform posts them.
    void ImeMode(uint32_t state, uint32_t indicator) {
        const uint32_t p[3] = {0, state, indicator};
        Send(FRAME_EVT_INPUT_MODE, p, sizeof p);
    }
    void ImeComposition(const std::u16string& s, bool composing, std::vector<CtlEditRun> runs) {
        std::vector<uint8_t> e(36);
        const uint32_t n = uint32_t(s.size());
        const uint32_t head[9] = {n, n, 0, composing ? 1u : 0u, 0, uint32_t(runs.size()), n * 2, 0, 0};
        std::memcpy(e.data(), head, sizeof head);
        const auto* t = reinterpret_cast<const uint8_t*>(s.data());
        e.insert(e.end(), t, t + n * 2);
        const auto* r = reinterpret_cast<const uint8_t*>(runs.data());
        e.insert(e.end(), r, r + runs.size() * sizeof(CtlEditRun));
        Send(FRAME_EVT_IME_RECORD_E, e.data(), uint32_t(e.size()));
    }
    void ImeCandidates(uint32_t type, const std::u16string& strings, uint32_t onPage, int32_t selected) {
        // A vertical list of one page.
        const uint32_t head[8] = {1, onPage, 1, uint32_t(selected), 0, onPage, onPage, 0};
        std::vector<uint8_t> e(sizeof head);
        std::memcpy(e.data(), head, sizeof head);
        const auto* t = reinterpret_cast<const uint8_t*>(strings.data());
        e.insert(e.end(), t, t + strings.size() * 2);
        Send(type, e.data(), uint32_t(e.size()));
    }
    // The input-method requests the device got: {kind, first argument}.
    std::vector<std::pair<uint32_t, uint32_t>> ImeRequests() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const grtest::RunRec& run : grtest::runs)
            for (size_t at = 0; at + 8 <= run.bytes.size();) {
                const uint32_t size = run.Word(at), op = run.Word(at + 4);
                if (op == DDI_IME)
                    out.push_back({run.Word(at + offsetof(DdiCmdIme, request)), run.Word(at + offsetof(DdiCmdIme, arg1))});
                if (size == 0) break;
                at += op == DDI_DRAW_BATCH ? run.Word(at + 12) : size;
            }
        return out;
    }
    std::vector<Told> From(uint32_t child) const {
        std::vector<Told> out;
        for (const Told& t : told)
            if (t.child == child) out.push_back(t);
        return out;
    }
    std::u16string Clipboard() const {
        Array<char16_t> a{64};
        OsClipboardGetText(256, &a);
        std::u16string s(a.data ? a.data : u"", a.count && a.data[a.count - 1] == 0 ? a.count - 1 : a.count);
        ArrayDestroy(&a);
        return s;
    }
};

void CtlFormSession::Session() {
    // 1. The name: typed in lower case, capitalised word by word, cut at
    // the box's room of 15; then all of it selected and typed over.
    ClickAt(Centre(C(kName)));
    ASSERT_EQ(CtlEditGetFocused(), C(kName)) << "a click gives an edit box the focus";
    Type(u"arin of the vale keep");
    EXPECT_EQ(Text(kName), u"Arin Of The Val");
    Press(CTL_EDIT_KEY_A, CTL_EDIT_MOD_CTRL);
    Type(u"arin");
    EXPECT_EQ(Text(kName), u"Arin");
    // Shift+Left twice selects "in"; Ctrl+C copies it; End and a paste
    // append it.
    Press(CTL_EDIT_KEY_LEFT, CTL_EDIT_MOD_SHIFT);
    Press(CTL_EDIT_KEY_LEFT, CTL_EDIT_MOD_SHIFT);
    Press(CTL_EDIT_KEY_C, CTL_EDIT_MOD_CTRL);
    EXPECT_EQ(Clipboard(), u"in");
    Press(CTL_EDIT_KEY_END);
    Press(CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL);
    EXPECT_EQ(Text(kName), u"Arinin");

    // 2. The secret: outside text on the clipboard with a newline and a
    // control character is pasted as one line without them; copying or
    // cutting it leaves the clipboard alone (and a cut that cannot copy
    // keeps the text); typing replaces the selection.
    OsClipboardSetText(u"se\ncret\x01");
    ClickAt(Centre(C(kSecret)));
    Press(CTL_EDIT_KEY_V, CTL_EDIT_MOD_CTRL);
    EXPECT_EQ(Text(kSecret), u"secret");
    Press(CTL_EDIT_KEY_A, CTL_EDIT_MOD_CTRL);
    Press(CTL_EDIT_KEY_C, CTL_EDIT_MOD_CTRL);
    Press(CTL_EDIT_KEY_X, CTL_EDIT_MOD_CTRL);
    EXPECT_EQ(Clipboard(), u"se\ncret\x01");
    EXPECT_EQ(Text(kSecret), u"secret");
    Type(u"pw");

    // 3. Composing: the input method turns on for the box, composes, opens
    // its candidates; a click on the second asks the input method for it,
    // which closes the list and finishes the composition with it.
    ClickAt(Centre(C(kIme)));
    ImeMode(1, 1);
    const std::u16string composing(30, u'W');  // wider than the box: the caret at its right end
    ImeComposition(composing, true, {{0, 30, 0}});
    Tick();
    EXPECT_EQ(Text(kIme), composing);
    ImeCandidates(FRAME_EVT_IME_RECORD_B, std::u16string(u"\u4F60\0\u5C3C\0\u6CE5\0", 6), 3, 0);
    Tick();
    const FrameId cand = FrameGetChild(C(kIme), CTL_EDIT_CHILD_CAND);
    ASSERT_NE(cand, 0u);
    Tick();
    Checkpoint("form-composing");
    // A reading string beside it: the reading window comes first, the
    // candidate window after it, both under the caret and inside the box's
    // text area.
    {
        const std::u16string reading(u"n\0i\0", 4);
        const uint32_t head[4] = {1, 2, 0, 0};
        std::vector<uint8_t> e(sizeof head);
        std::memcpy(e.data(), head, sizeof head);
        const auto* t = reinterpret_cast<const uint8_t*>(reading.data());
        e.insert(e.end(), t, t + reading.size() * 2);
        Send(FRAME_EVT_IME_RECORD_C, e.data(), uint32_t(e.size()));
        Tick();
        Tick();
        const FrameId shown = FrameGetChild(C(kIme), CTL_EDIT_CHILD_READING);
        ASSERT_NE(shown, 0u);
        const FrameRect box = FrameGetClientRect(C(kIme)), r = FrameGetOuterRect(shown), c = FrameGetOuterRect(cand);
        EXPECT_GT(r.right - r.left, 0.0f);
        EXPECT_FLOAT_EQ(r.top, box.bottom);
        EXPECT_FLOAT_EQ(c.top, box.bottom);
        EXPECT_LE(r.right, box.right);
        EXPECT_FLOAT_EQ(c.right, box.right) << "the candidates at the area's end";
        const uint32_t closed[4] = {1, 0, 0, 0};
        Send(FRAME_EVT_IME_RECORD_C, closed, sizeof closed);
        EXPECT_EQ(FrameGetChild(C(kIme), CTL_EDIT_CHILD_READING), 0u);
        Tick();
    }
    grtest::runs.clear();
    Move(300, 20);
    ClickAt(Centre(FrameGetChild(cand, CTL_IME_CAND_ROW0 + 1)));
    Tick();
    // (The recording device keeps the requests; a headless one carries
    // them out.)
    if (!Shooting()) {
        const auto requests = ImeRequests();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0], (std::pair<uint32_t, uint32_t>{CTL_IME_CHOOSE, 1}));
        EXPECT_EQ(requests[1], (std::pair<uint32_t, uint32_t>{CTL_IME_CLOSE_CANDIDATES, 0}));
    }
    Send(FRAME_EVT_IME_NOTICE_A, nullptr, 0);
    ImeComposition(u"\u5C3C", false, {});
    Tick();
    EXPECT_EQ(FrameGetChild(C(kIme), CTL_EDIT_CHILD_CAND), 0u);
    EXPECT_EQ(Text(kIme), u"\u5C3C");

    // Leaving the box turns its input method off.
    ClickAt(Centre(C(kNotes)));
    EXPECT_EQ(CtlEditGetState(C(kIme))->imeIndicator, 0u);
    EXPECT_FALSE(CtlEditGetState(C(kIme))->imeOn);
    // The notes take a second line on Enter.
    Type(u"ab");
    Press(CTL_EDIT_KEY_ENTER);
    Type(u"c");

    // 4. Completing: "cl" completes to Cleric with the added part selected;
    // End keeps it. Tab hands the focus to the drop list.
    ClickAt(Centre(C(kAuto)));
    Type(u"cl");
    EXPECT_EQ(Text(kAuto), u"Cleric");
    Press(CTL_EDIT_KEY_END);
    Press(CTL_EDIT_KEY_TAB);
    ASSERT_TRUE(FrameHasFocus(C(kDrop)));

    // 5. The drop list, its texts arriving in a random order: Down opens it
    // with half of them decoded; type-ahead finds "Morrow"; the rest arrive
    // and the list re-sorts, the choice staying on its item; Enter closes.
    std::mt19937 rng(48);
    std::shuffle(later.begin(), later.end(), rng);
    const auto morrow = std::find_if(later.begin(), later.end(), [](const TextStub::Pending& p) { return p.text == u"Morrow"; });
    std::iter_swap(morrow, later.begin() + 3);
    auto deliver = [this](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) later[k].done(later[k].user, later[k].text.c_str());
    };
    deliver(0, later.size() / 2);
    Press(CTL_EDIT_KEY_DOWN);
    ASSERT_TRUE(CtlDropListIsOpen(C(kDrop)));
    TextStub::CompleteAll();  // the panel's rows
    Tick();
    Press('M');
    Press('O');
    deliver(later.size() / 2, later.size());
    TextStub::CompleteAll();
    Tick();
    const int32_t chosen = CtlDropListGetSelection(C(kDrop));
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(CtlDropListGetItemValue(C(kDrop), uint32_t(chosen)), kTownValue + 12);
    Press(CTL_EDIT_KEY_ENTER);
    EXPECT_FALSE(CtlDropListIsOpen(C(kDrop)));

    // 6. The column list: "By level" sorts it by level (a stable sort:
    // equal levels keep their order, Bram before Edda), then a click on the
    // third row selects Ysolde; "By name" sorts by name and the selection
    // stays on Ysolde, now the last row.
    const FrameRect lc = FrameGetClientRect(C(kList));
    const float row = FrameGetFontHeight(C(kList));
    ClickAt(Centre(C(kByLevel)));
    ClickAt({lc.left + 75, lc.top - row * 3.5f});
    uintptr_t selected = 0;
    FrameSendMessage(C(kList), CTL_LIST_MSG_GET_SELECTION, 0, reinterpret_cast<uintptr_t>(&selected));
    EXPECT_EQ(selected, 3u);
    EXPECT_EQ(RowValue(int32_t(selected)), 13) << "row 3 by level is Ysolde";
    ClickAt(Centre(C(kByName)));
    FrameSendMessage(C(kList), CTL_LIST_MSG_GET_SELECTION, 0, reinterpret_cast<uintptr_t>(&selected));
    EXPECT_EQ(RowValue(int32_t(selected)), 13) << "the selection follows its row";
    EXPECT_EQ(selected, 6u) << "Ysolde sorts last by name";

    // 7. The slider: its thumb dragged from 0 to the place of 7.
    const FrameRect sr = FrameGetOuterRect(C(kSlider));
    const float y = (sr.bottom + sr.top) / 2;
    Move(sr.left + 4, y);
    Tick();
    Down(0, sr.left + 4, y, 1);
    for (int i = 1; i <= 14; ++i) {
        Move(sr.left + 4 + 10.0f * float(i), y, 1);
        Tick();
    }
    Up(0, sr.left + 4 + 140, y, 0);
    Tick();

    // 8. The pages: a click on the third tab makes it current.
    ClickAt(Centre(FrameGetChild(C(kPages), CtlPageTabChildId(2))));

    // What the form was told, control by control.
    EXPECT_EQ(From(kName).front(), (Told{kName, CTL_EDIT_FOCUS_GAINED, 0}));
    EXPECT_EQ(From(kName).back(), (Told{kName, CTL_EDIT_FOCUS_LOST, 0}));
    size_t changes = 0;
    for (const Told& t : From(kName)) changes += t.code == CTL_EDIT_CHANGED;
    EXPECT_EQ(changes, 15u + 4 + 1) << "one per character stored, one for the paste";
    EXPECT_EQ(From(kDrop), (std::vector<Told>{{kDrop, CTL_DROPLIST_OPENED, 0},
                                              {kDrop, CTL_DROPLIST_CHANGED, kTownValue + 12},
                                              {kDrop, CTL_DROPLIST_CLOSED, 0}}));
    std::vector<int64_t> listSelections;
    for (const Told& t : From(kList))
        if (t.code == CTL_LIST_SELECTED) listSelections.push_back(t.word);
    EXPECT_EQ(listSelections, (std::vector<int64_t>{13}));
    EXPECT_EQ(sorts, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 7}, {0, 7}}));
    const std::vector<Told> slider = From(kSlider);
    ASSERT_FALSE(slider.empty());
    EXPECT_EQ(slider.front(), (Told{kSlider, CTL_SLIDER_PRESSED, 0}));
    EXPECT_EQ(slider.back(), (Told{kSlider, CTL_SLIDER_RELEASED, 7}));
    EXPECT_EQ(slider.size(), 2u + 7) << "one change per value crossed";
    EXPECT_EQ(From(kPages), (std::vector<Told>{{kPages, CTL_PAGE_NOTIFY_CHOSEN, 2}}));

    // And the values the form reads back at the end.
    EXPECT_EQ(Text(kName), u"Arinin");
    EXPECT_EQ(Text(kSecret), u"pw");
    EXPECT_EQ(Text(kIme), u"\u5C3C");
    EXPECT_EQ(Text(kAuto), u"Cleric");
    EXPECT_EQ(CtlGet72(C(kSlider)), 7u);
    uint32_t progress = 0;
    FrameSendMessage(C(kProgress), CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&progress));
    EXPECT_EQ(progress, 7u);
    EXPECT_EQ(CtlGet73(C(kPages)), 2u);
    EXPECT_EQ(Text(kNotes), u"ab\nc");
    Checkpoint("form-end");
}

TEST_F(CtlFormSession, AScriptedSessionLeavesTheFormWithTheValuesItTyped) { Session(); }

// The same session on a headless device of either back end, the controls
// in a look of solid quads (the edit boxes', column list's and page
// control's of the entry and page pictures; the drop list, slider and
// progress bar in their own), with pictures of the whole form while the
// candidate window is open and at the end against the ones
// Tools/Refs/Engine/Controls/ctl-form-shots paints from the form's definition.
// Glyphs and the sort buttons' faces are left out.
constexpr uint32_t kFormColour = 0x405070, kBack = 0x202020, kSelection = 0x3060C0, kCaret = 0xF0F0F0,
                   kBar = 0xC08030, kTabCurrent = 0xE0C040, kTabOther = 0x806020;
constexpr uint32_t kPageColours[3] = {0x307030, 0x703030, 0x303090};
constexpr uint32_t kImageColour = 0xD09030, kIconColour = 0x30B060;
HGrMaterial g_back, g_selection, g_caret, g_bar, g_tabCurrent, g_tabOther, g_pages[3];

uint32_t EditLook(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        const HGrMaterial m = p->layer == CTL_EDIT_ELEM_BACK        ? g_back
                              : p->layer == CTL_EDIT_ELEM_SELECTION ? g_selection
                              : p->layer == CTL_EDIT_ELEM_CARET     ? g_caret
                                                                    : nullptr;
        if (m)
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, m, {1, 1}, {0, 0}, uint32_t(l), nullptr);
        return 0;
    }
    if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 0;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
uint32_t ListLook(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_LIST_MSG_METRICS) {
        *reinterpret_cast<CtlListMetrics*>(l) = {nullptr, 0, 0, 0, 0, 0, 0};
        return 0;
    }
    if (rec->msg == FRAME_MSG_PAINT_LAYER) {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (p->layer == 1)
            FrameAddImage(rec->frame, {p->left, p->bottom, p->right, p->top}, g_bar, {1, 1}, {0, 0}, 1, nullptr);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
void Solid(FrameId frame, const FrameContentRecord* c, HGrMaterial m) {
    if (c->layers & 1u) FrameAddImage(frame, {0, 0, c->width, c->height}, m, {1, 1}, {0, 0}, 0, nullptr);
}
uint32_t TabLook(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_PAINT_LAYER: return 0;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[1] = in[2] = in[3] = 0;
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        reinterpret_cast<const FrameSizeQuery*>(w)->answer[0] = 100;
        return r;
    }
    case FRAME_MSG_PAINT:
        Solid(rec->frame, reinterpret_cast<const FrameContentRecord*>(w), CtlGet72(rec->frame) ? g_tabCurrent : g_tabOther);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
uint32_t PageLook(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        Solid(rec->frame, reinterpret_cast<const FrameContentRecord*>(w), g_pages[FrameGetChildId(rec->frame)]);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}
uint32_t PagesLook(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == CTL_PAGE_MSG_METRICS) {
        *reinterpret_cast<CtlPageMetrics*>(l) = {PageLook, TabLook, 0, 1, 0, 20, 0};
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

class CtlFormShot : public CtlFormSession, protected ShotKit {
protected:
    // Breaks the picture on purpose: the slider moved one value back
    // before it is taken.
    bool faultThumb = false;
    std::vector<ShotResult> results;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    bool Shooting() const override { return true; }
    void SetUp() override {
        if (!FindReferences("VY_CTL_FORM_SHOTS")) GTEST_SKIP() << "VY_CTL_FORM_SHOTS names no reference directory";
        CtlFormSession::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL on " << BackEndName(backend);
    }
    void Dress(uint32_t id, FrameId f) override {
        switch (id) {
        case 0:
            g_back = Fill(kBack);
            g_selection = Fill(kSelection);
            g_caret = Fill(kCaret);
            g_bar = Fill(kBar);
            g_tabCurrent = Fill(kTabCurrent);
            g_tabOther = Fill(kTabOther);
            for (uint32_t k = 0; k < 3; ++k) g_pages[k] = Fill(kPageColours[k]);
            PaintSolid(f, kFormColour);
            ClearAndCaptureEachFrame(f, real.get(), &picture);
            break;
        case kName: case kSecret: case kIme: case kAuto: case kNotes: FrameAddHandler(f, EditLook, 0); break;
        case kList: FrameAddHandler(f, ListLook, 0); break;
        case kPages: FrameAddHandler(f, PagesLook, 0); break;
        case kImage: CtlImgSetImage(f, Fill(kImageColour), {64, 64}, {1, 1}, {0, 0}); break;
        case kIcon: {
            HFrameImageList icons = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 16, 16);
            ASSERT_NE(icons, nullptr);
            const uint32_t cell = FrameImageListAllocCell(icons);
            const ImgSize size{16, 16};
            ImgLevels* img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
            for (uint32_t i = 0; i < 16 * 16; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = 0xFF000000u | kIconColour;
            HGrTexture t = GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
            FrameImageListBlit(icons, cell, t, 0, 0, 0, 0);
            HandleClose(t);
            const CtlImageListCell set{icons, cell};
            FrameSendMessage(f, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&set), 0);
            HandleClose(icons);  // the control holds its own
            break;
        }
        default: break;
        }
    }
    void Checkpoint(const std::string& step) override {
        SCOPED_TRACE(step + " on " + BackEndName(backend));
        if (faultThumb && step == "form-end") CtlSet71(C(kSlider), 6);
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << "no frame drawn";
        const ShotResult r = CompareShot(refs, step, 1024, 768, picture);
        results.push_back(r);
        if (faultThumb) return;
        EXPECT_EQ(r.wrong, 0u) << r.wrong << " of " << r.compared << " pixels, first " << r.firstWrong;
        EXPECT_GT(r.compared, 1024u * 768u * 9 / 10);
    }
};

class CtlFormShotDx9 : public CtlFormShot {
protected:
    CtlFormShotDx9() { backend = DDI_BACKEND_DX9; }
};

// Run by CTest as Controls.FormShot.* (see CMakeLists.txt), after the
// references are painted.
TEST_F(CtlFormShot, CTEST_TheFormMatchesItsReferenceAtEachCheckpoint) { Session(); }
TEST_F(CtlFormShotDx9, CTEST_TheFormMatchesItsReferenceAtEachCheckpoint) { Session(); }
// The comparison catches the slider's thumb one value short of where the
// drag left it: the thumb's old and new places are wrong.
TEST_F(CtlFormShot, CTEST_AThumbOneValueOffDiffers) {
    faultThumb = true;
    Session();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].wrong, 0u);
    EXPECT_GT(results[1].wrong, 8u * 16);
}

}  // namespace
