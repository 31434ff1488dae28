/*
 * Runs a name-entry control made of stock child controls: a drop list of rule sets, an edit box, a
 * note, a feedback text and one line per naming rule. A new rule set passes through BuildRules,
 * SetNote and Validate in that order; typing passes through Validate alone, which runs the name
 * check and tells the current rule lines whether they are met. Each frame's state hangs on its
 * user data from creation to destruction, while the rule lines share one icon list. Calls that
 * reach other procedures can end the frame and free its state, so FrameIsValid is tested before
 * the state is used again.
 */
#include "Ui/Pregame/UiNameCreator.h"

#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Net/GcApi.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Pregame/GmName.h"

namespace {

constexpr uint32_t kStyleChild = 0x300;
constexpr uint32_t kStyleEditName = 0x92E000, kStyleEditTag = 0x922000;
constexpr uint32_t kStyleLineText = 0x20300;
// A rule set number is added to kTextFirstRuleSet for its name and to kTextFirstNote for its note:
// rule set 3 gives 1169 and 1177. The ids of each run must therefore stay consecutive.
constexpr uint32_t kTextLabel = 1165, kTextFirstRuleSet = 1166, kTextFirstNote = 1174;
constexpr uint32_t kTextCharsLeft = 1171, kTextNoneLeft = 1172, kTextTooLong = 1173;
constexpr uint32_t kTextNoRuleSet = 3, kTextNone = 1;
constexpr uint32_t kIconFile = 157942;
constexpr uint32_t kPlaceStack = 0x114, kPlaceSide = 0x86, kTrimTop = 0x10;
constexpr float kEditWidth = 250;
// Stands for "no number" in rule texts that take none; RedrawLine passes it on as the text
// argument all the same.
constexpr uint32_t kNoNumber = 0xFFFFFFFFu;
// The check's buffer: 32 characters and the terminator.
constexpr uint32_t kCheckCapacity = 33;
// The library's own reach into a control: lParam UiNameCreator** / RuleLine**.
constexpr uint32_t kMsgGetState = 0xE001;

// The rule bit table: the line of a bit is the first entry whose mask meets it.
struct BitLine {
    uint32_t mask, line;
};
constexpr BitLine kBitLines[] = {{0x1, 0}, {0x2, 1}, {0x4, 3}, {0x8, 4}, {0x40, 5}, {0x30, 2}};

// Owned by the frame: allocated in FRAME_MSG_CREATE, freed in FRAME_MSG_DESTROY.
struct UiNameCreator {
    FrameId  frame;
    uint32_t kind;
    // Outcome of the last Validate, 0 before the first one. It is not recomputed when the parent
    // asks for it.
    uint32_t valid = 0;
};

// The line index and kind are fixed at creation; rule set and met flag change only through the two
// rule line messages, which redraw when the value differs.
struct RuleLine {
    FrameId  frame;
    uint32_t kind;
    uint32_t line = UI_NAME_LINE_NONE;
    // This start value lies past the last index of kScript, so RedrawLine tests for it before it
    // asks for a text id.
    uint32_t ruleSet = UI_NAME_RULE_SET_NONE;
    uint32_t met = 0;
};

// The rule icons every rule line shares while the procedure is in use.
HFrameImageList g_ruleIcons;

// Gets a control's state from outside its procedure, which answers kMsgGetState by writing its
// pointer through lParam. If nothing answers, s stays null and the assert fires. Both procedures
// answer the same message, so a T that does not match the frame goes unnoticed.
template <class T>
T* StateOf(FrameId frame) {
    T* s = nullptr;
    FrameSendMessage(frame, kMsgGetState, 0, reinterpret_cast<uintptr_t>(&s));
    ASSERT(s != nullptr);
    return s;
}

// The default branch means a tag: both create handlers assert that the kind is at most
// GM_NAME_KIND_TAG.
uint32_t RulesOf(uint32_t kind, uint32_t ruleSet) {
    switch (kind) {
    case GM_NAME_KIND_CHAR: return GmNameGetCharRules(ruleSet);
    case GM_NAME_KIND_GUILD: return GmNameGetGuildRules(ruleSet);
    default: return GmNameGetTagRules(ruleSet);
    }
}

void LimitsOf(uint32_t kind, uint32_t ruleSet, uint32_t* minimum, uint32_t* maximum) {
    switch (kind) {
    case GM_NAME_KIND_CHAR: GmNameGetCharLimits(ruleSet, minimum, maximum); break;
    case GM_NAME_KIND_GUILD: GmNameGetGuildLimits(ruleSet, minimum, maximum); break;
    default: GmNameGetTagLimits(ruleSet, minimum, maximum); break;
    }
}

// Returns the item's value rather than its index, since the territory may offer only some of the
// sets and the two can differ. It needs a list with a selection, which is why Create selects an
// item before anything calls this.
uint32_t SelectedRuleSet(FrameId creator) {
    const FrameId list = FrameGetChild(creator, UI_NAME_CHILD_RULE_SETS);
    ASSERT(list != 0);
    const int32_t sel = CtlDropListGetSelection(list);
    ASSERT(sel >= 0);
    const uint32_t ruleSet = CtlDropListGetItemValue(list, uint32_t(sel));
    ASSERT(ruleSet < GM_NAME_RULE_SETS);
    return ruleSet;
}

// ---------------------------------------------------------------- rule line
void ShowIcon(RuleLine* l) {
    // The icon child is missing until the create handler has made it, and the shared list is null
    // outside the procedure's use; either way there is nothing to show.
    const FrameId icon = FrameGetChild(l->frame, UI_NAME_LINE_CHILD_ICON);
    if (!icon || !g_ruleIcons) return;
    const CtlImageListCell cell{g_ruleIcons, l->met ? UI_NAME_ICON_MET : UI_NAME_ICON_BROKEN};
    FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
}

void RedrawLine(RuleLine* l) {
    const FrameId text = FrameGetChild(l->frame, UI_NAME_LINE_CHILD_TEXT);
    if (!text) return;
    if (l->ruleSet == UI_NAME_RULE_SET_NONE) {
        CtlTextSetText(text, TextEncodeId(kTextNoRuleSet));
        return;
    }
    uint32_t number = kNoNumber;
    const uint32_t id = UiNameRuleLineTextId(l->line, l->kind, l->ruleSet, l->met != 0, &number);
    CtlTextSetText(text, TextEncodeIdArgs(id, TEXT_PARAM_NUM1, number, TEXT_PARAM_END));
}

// The same r is handed by address from one placement to the next, so the icon must come before the
// text. With an extent the children are only measured, which keeps the size answer in step with
// the real placement.
void PlaceSideBySide(FrameId frame, FrameRect r, FrameSize* extent) {
    for (uint32_t id : {UI_NAME_LINE_CHILD_ICON, UI_NAME_LINE_CHILD_TEXT}) {
        const FrameId c = FrameGetChild(frame, id);
        if (!c) continue;
        if (extent) FramePlaceMeasure(c, kPlaceSide, &r, nullptr, extent);
        else FramePlace(c, kPlaceSide, &r, nullptr);
    }
}

// ---------------------------------------------------------------- creator
FrameId LineFrame(FrameId creator, uint32_t line) { return FrameGetChild(creator, UI_NAME_CHILD_FIRST_LINE + line); }

// Tags and rule set 0 have no note. Its frame is then disabled, which makes Layout skip it. The
// layout is redone only when that state flips: going from rule set 0 to 2 shows text 1176 and lays
// out again, going from 2 to 3 changes the text alone.
void SetNote(UiNameCreator* c, uint32_t ruleSet) {
    const FrameId note = FrameGetChild(c->frame, UI_NAME_CHILD_NOTE);
    ASSERT(note != 0);
    const bool none = c->kind == GM_NAME_KIND_TAG || ruleSet == 0;
    CtlTextSetText(note, TextEncodeId(none ? kTextNone : kTextFirstNote + ruleSet));
    const bool was = FrameIsEnabled(note);
    FrameEnable(note, !none);
    if (was != !none) {
        FrameInvalidateLayout(c->frame);
        FrameUpdateLayout(c->frame);
    }
}

// Must follow BuildRules after a rule set change, because a line is expected to exist for each
// rule bit of the set that the bit table knows.
void Validate(UiNameCreator* c) {
    const FrameId creator = c->frame;
    const uint32_t ruleSet = SelectedRuleSet(creator);
    const FrameId edit = FrameGetChild(creator, UI_NAME_CHILD_EDIT);
    ASSERT(edit != 0);
    char16_t name[kCheckCapacity];
    CtlEditGetText(edit, kCheckCapacity, name);
    char16_t marked[kCheckCapacity];
    uint32_t result = 0, left = 0;
    switch (c->kind) {
    case GM_NAME_KIND_CHAR: GmNameCheckChar(marked, name, kCheckCapacity, ruleSet, &result, &left); break;
    case GM_NAME_KIND_GUILD: GmNameCheckGuild(marked, name, kCheckCapacity, ruleSet, &result, &left); break;
    default: GmNameCheckTag(marked, name, kCheckCapacity, ruleSet, &result, &left); break;
    }

    // One attribute per character of the box's whole text; the check saw
    // only its first 32, so everything past the marked copy is marked. The
    // marks are attributes only: the box's text is never touched.
    const uint32_t length = CtlEditGetTextLength(edit);
    // The capacity test keeps the scan inside the buffer even if no terminator is found.
    uint32_t markedLength = 0;
    while (markedLength < kCheckCapacity && marked[markedLength]) ++markedLength;
    Array<uint32_t> codes(length ? length : 1);
    // An empty box leaves code null with a length of 0, so the loop writes nothing.
    uint32_t* code = length ? ArrayAppend(&codes, length) : nullptr;
    // The check puts '#' in the marked copy where a character offends. With 40 characters typed, a
    // marked copy of 32 and a '#' at index 3, code 1 goes to index 3 and to 32 through 39.
    for (uint32_t i = 0; i < length; ++i) code[i] = i >= markedLength || marked[i] == u'#' ? 1 : 0;
    CtlEditSetCharAttributes(edit, length, code);
    // If setting the attributes ended the control, c has been freed by the destroy handler and
    // must not be used below.
    if (!FrameIsValid(creator)) return;

    const FrameId feedback = FrameGetChild(creator, UI_NAME_CHILD_FEEDBACK);
    ASSERT(feedback != 0);
    // Too long takes precedence over the count of characters left; the "none left" text appears
    // only when the name fits and left is 0.
    if (result & GM_NAME_TOO_LONG) CtlTextMlSetText(feedback, TextEncodeId(kTextTooLong));
    else if (left > 0) CtlTextMlSetText(feedback, TextEncodeIdArgs(kTextCharsLeft, TEXT_PARAM_NUM1, left, TEXT_PARAM_END));
    else CtlTextMlSetText(feedback, TextEncodeId(kTextNoneLeft));

    uint32_t bits = RulesOf(c->kind, ruleSet);
    while (bits) {
        uint32_t mask = 0;
        const uint32_t line = UiNameRuleLineOf(bits, &mask);
        if (line == UI_NAME_LINE_NONE) break;
        bits &= ~mask;
        const FrameId l = LineFrame(creator, line);
        ASSERT(l != 0);
        // One offending bit is enough to break a line: with mask 0x30, either of its two bits in
        // the result sends 0.
        FrameSendMessage(l, UI_NAME_LINE_MSG_SET_MET, (result & mask) == 0 ? 1 : 0, 0);
    }
    // Any result bit makes the name invalid, whether or not a rule line displays it.
    c->valid = result == 0 ? 1 : 0;
}

// Lines of an earlier rule set are disabled, not destroyed, so choosing that set again reuses them
// together with their last met flag.
void BuildRules(UiNameCreator* c) {
    const FrameId creator = c->frame;
    for (uint32_t i = 0; i < UI_NAME_RULE_LINES; ++i)
        if (const FrameId l = LineFrame(creator, i)) FrameEnable(l, false);
    const uint32_t ruleSet = SelectedRuleSet(creator);
    uint32_t bits = RulesOf(c->kind, ruleSet);
    while (bits) {
        uint32_t mask = 0;
        const uint32_t line = UiNameRuleLineOf(bits, &mask);
        if (line == UI_NAME_LINE_NONE) break;
        bits &= ~mask;
        FrameId l = LineFrame(creator, line);
        if (l) {
            FrameEnable(l, true);
            // Without this move a reused line would keep its old place among the children, and
            // Layout, which follows child order, would show the rules out of table order.
            FrameReorder(l, 1, 0);
        } else {
            // The parameter lives on this stack frame only; the line's create handler copies both
            // values out of it.
            const UiNameRuleLineInit init{line, c->kind};
            l = FrameCreate(creator, kStyleChild, UI_NAME_CHILD_FIRST_LINE + line, UiNameRuleLineProc,
                            reinterpret_cast<uintptr_t>(&init), nullptr);
        }
        // Needed in both branches: a new line has no rule set yet, and a reused one may still show
        // the limits or texts of the previous set.
        FrameSendMessage(l, UI_NAME_LINE_MSG_SET_RULE_SET, ruleSet, 0);
    }
    FrameInvalidateLayout(creator);
    FrameUpdateLayout(creator);
}

// The order matters: the list is filled and selected first because BuildRules, SetNote and
// Validate read the selection, and Validate comes last because it also needs the edit box, the
// feedback text and the rule lines.
void Create(UiNameCreator* c) {
    const FrameId f = c->frame;
    const FrameId list = FrameCreate(f, kStyleChild, UI_NAME_CHILD_RULE_SETS, CtlDropListProc, 0, nullptr);
    // The two styles share no bits, so the addition acts as an OR: 0x92E000 + 0x300 is 0x92E300.
    const uint32_t editStyle = (c->kind == GM_NAME_KIND_TAG ? kStyleEditTag : kStyleEditName) + kStyleChild;
    FrameCreate(f, editStyle, UI_NAME_CHILD_EDIT, CtlEditProc, 0, nullptr);
    FrameCreate(f, kStyleChild, UI_NAME_CHILD_NOTE, CtlTextProc, 0, nullptr);
    const FrameId label = FrameCreate(f, kStyleChild, UI_NAME_CHILD_LABEL, CtlTextProc, 0, nullptr);
    CtlTextSetText(label, TextEncodeId(kTextLabel));
    FrameCreate(f, kStyleChild, UI_NAME_CHILD_FEEDBACK, CtlTextMlProc, 0, nullptr);

    uint32_t count = 0;
    const int32_t territory = GcGetTerritory();
    const GmNameRuleSet* sets = c->kind == GM_NAME_KIND_CHAR    ? GmNameGetCharRuleSets(territory, &count)
                                : c->kind == GM_NAME_KIND_GUILD ? GmNameGetGuildRuleSets(territory, &count)
                                                                : GmNameGetTagRuleSets(territory, &count);
    ASSERT(count > 0);
    for (uint32_t i = 0; i < count; ++i) CtlDropListAddItem(list, TextEncodeId(kTextFirstRuleSet + sets[i]), sets[i]);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, 0, 0);
    // With a single rule set there is nothing to choose. Disabling the label also takes the list's
    // block and its gap out of Layout, which tests the label first.
    if (count == 1) {
        FrameEnable(list, false);
        FrameEnable(label, false);
    }
    BuildRules(c);
    SetNote(c, SelectedRuleSet(f));
    Validate(c);
}

// Placement (message 51) and the size query (52) share their steps; with
// `extent` the children are measured, not placed.
void Layout(FrameId f, FrameRect r, FrameSize* extent) {
    // Gaps scale with the font. A height of 16 gives 4 below the drop list, 8 below the edit box,
    // 16 above the note and 8 above each rule line.
    const float h = FrameGetFontHeight(f);
    // A missing or disabled child takes no room, so enabling and disabling children is how the
    // other functions shape the layout.
    const auto place = [&](FrameId child, FramePlaceRequest* req) {
        if (!child || !FrameIsEnabled(child)) return;
        if (extent) FramePlaceMeasure(child, kPlaceStack, &r, req, extent);
        else FramePlace(child, kPlaceStack, &r, req);
    };
    const auto cut = [&](float amount) {
        if (extent) FrameRectTrimAccum(kTrimTop, &r, amount, extent);
        else FrameRectTrim(kTrimTop, &r, amount);
    };
    const FrameId label = FrameGetChild(f, UI_NAME_CHILD_LABEL);
    if (label && FrameIsEnabled(label)) {
        place(label, nullptr);
        place(FrameGetChild(f, UI_NAME_CHILD_RULE_SETS), nullptr);
        cut(h / 4);
    }
    FramePlaceRequest edit{0x1, kEditWidth, 0, 0, 0, 0, 0};
    place(FrameGetChild(f, UI_NAME_CHILD_EDIT), &edit);
    cut(h / 2);
    place(FrameGetChild(f, UI_NAME_CHILD_FEEDBACK), nullptr);
    const FrameId note = FrameGetChild(f, UI_NAME_CHILD_NOTE);
    if (note && FrameIsEnabled(note)) {
        cut(h);
        place(note, nullptr);
    }
    // Child order, not id order, carries the rule order set by BuildRules. The walk also meets the
    // fixed children, so ids outside 5 to 10 are passed over.
    for (FrameId c = FrameEnumChild(f, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(f, FRAME_REL_NEXT, c)) {
        const uint32_t id = FrameGetChildId(c);
        if (id < UI_NAME_CHILD_FIRST_LINE || id >= UI_NAME_CHILD_FIRST_LINE + UI_NAME_RULE_LINES) continue;
        if (!FrameIsEnabled(c)) continue;
        cut(h / 2);
        place(c, nullptr);
    }
}

}  // namespace

uint32_t UiNameRuleLineOf(uint32_t bits, uint32_t* mask) {
    for (const BitLine& b : kBitLines) {
        if (bits & b.mask) {
            if (mask) *mask = b.mask;
            return b.line;
        }
    }
    if (mask) *mask = 0;
    return UI_NAME_LINE_NONE;
}

uint32_t UiNameRuleLineTextId(uint32_t line, uint32_t kind, uint32_t ruleSet, bool met, uint32_t* number) {
    ASSERT(line < UI_NAME_RULE_LINES && kind <= GM_NAME_KIND_TAG && ruleSet < GM_NAME_RULE_SETS);
    uint32_t minimum = 0, maximum = 0, id = 0;
    *number = kNoNumber;
    switch (line) {
    case 0:
        LimitsOf(kind, ruleSet, &minimum, &maximum);
        *number = maximum;
        id = 1179;
        break;
    case 1:
        LimitsOf(kind, ruleSet, &minimum, &maximum);
        *number = minimum;
        id = 1181;
        break;
    // Names use one pair per rule set, so rule set 2 gives 1197, or 1198 when met; tags use the
    // same pair for all sets.
    case 2: id = kind == GM_NAME_KIND_TAG ? 1203 : 1193 + 2 * ruleSet; break;
    case 3: {
        static constexpr uint32_t kScript[] = {18430, 1185, 0, 1187, 1189};
        ASSERT(ruleSet != 2);
        id = kScript[ruleSet];
        break;
    }
    case 4: id = 1191; break;
    default: id = 1205; break;
    }
    return id + (met ? 1 : 0);
}

void UiNameCreatorValidate(FrameId creator) { Validate(StateOf<UiNameCreator>(creator)); }

void UiNameCreatorBuildRules(FrameId creator) { BuildRules(StateOf<UiNameCreator>(creator)); }

uint32_t UiNameCreatorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (!*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    auto* c = reinterpret_cast<UiNameCreator*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(c == nullptr);
        const uint32_t kind = uint32_t(wparam);
        ASSERT(kind <= GM_NAME_KIND_TAG);
        // The state is stored before the base procedure runs, so messages arriving during its
        // creation work already find it. If the frame does not survive that call, c may be gone
        // and Create is skipped.
        c = new UiNameCreator{frame, kind};
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(frame)) Create(c);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        // The base procedure goes first, so messages sent while it tears down still find live
        // state; only then is the state freed and the slot cleared.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete c;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    // The slot is null before creation and after destruction; the cases below rely on c.
    if (!c) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case kMsgGetState: *reinterpret_cast<UiNameCreator**>(lparam) = c; return 0;
    case FRAME_MSG_VISIBILITY:
        for (FrameId k = FrameEnumChild(frame, FRAME_REL_FIRST, 0); k; k = FrameEnumChild(frame, FRAME_REL_NEXT, k))
            FrameShow(k, wparam != 0);
        break;
    case FRAME_MSG_FOCUS:
        // Focus given to the control is passed on to the edit box, so the player can type at once.
        if (wparam) {
            if (const FrameId edit = FrameGetChild(frame, UI_NAME_CHILD_EDIT)) FrameSetFocus(edit);
        }
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // One code covers both children handled here; the child id tells which of them changed.
        if (n->code != CTL_DROPLIST_CHANGED) break;
        if (n->childId == UI_NAME_CHILD_RULE_SETS) {
            BuildRules(c);
            if (!FrameIsValid(frame)) return 0;
            SetNote(c, SelectedRuleSet(frame));
            Validate(c);
            // Sent after Validate so that a parent asking for the valid flag gets the new one.
            // Nothing touches c afterwards, since the parent may close the control in response.
            if (FrameIsValid(frame)) FrameNotifyParent(frame, UI_NAME_NOTIFY_CHANGED, 0, 0);
            return 0;
        }
        if (n->childId == UI_NAME_CHILD_EDIT) {
            Validate(c);
            if (FrameIsValid(frame)) FrameNotifyParent(frame, UI_NAME_NOTIFY_CHANGED, 0, 0);
            return 0;
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        Layout(frame, {info->left, info->bottom, info->right, info->top}, nullptr);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        FrameSize extent{0, 0};
        // Measures from a zero origin with the available size, taking the same steps as the real
        // placement.
        Layout(frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        return 0;
    }
    case UI_NAME_MSG_GET_TEXT: {
        ASSERT(lparam != 0);
        const uint32_t capacity = uint32_t(wparam);
        // A capacity of 0 leaves the buffer untouched, without even a terminator.
        if (capacity) CtlEditGetText(FrameGetChild(frame, UI_NAME_CHILD_EDIT), capacity, reinterpret_cast<char16_t*>(lparam));
        return 0;
    }
    case UI_NAME_MSG_GET_LENGTH:
        *reinterpret_cast<uint32_t*>(lparam) = CtlEditGetTextLength(FrameGetChild(frame, UI_NAME_CHILD_EDIT));
        return 0;
    case UI_NAME_MSG_GET_VALID: *reinterpret_cast<uint32_t*>(lparam) = c->valid; return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t UiNameRuleLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (!*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    // This case and FRAME_MSG_LAST_FRAME_GONE bracket the life of the shared icon list. They stand
    // before the frame and state tests because they concern the procedure as a whole, not one
    // line.
    case FRAME_MSG_PROC_FIRST_USE: {
        ASSERT(g_ruleIcons == nullptr);
        char16_t name[4];
        FileNameFromId(kIconFile, name);
        g_ruleIcons = FrameImageListCreateNamed(0, 7, 26, 32, 32, 64, 64, name, 4);
        return FrameCallNext(rec, wparam, lparam);
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        ASSERT(g_ruleIcons != nullptr);
        HandleClose(g_ruleIcons);
        // Cleared so that the next first use passes its assert and ShowIcon never hands out a
        // closed list.
        g_ruleIcons = nullptr;
        return FrameCallNext(rec, wparam, lparam);
    default: break;
    }
    const FrameId frame = rec->frame;
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    auto* l = reinterpret_cast<RuleLine*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(l == nullptr && wparam != 0);
        const auto* init = reinterpret_cast<const UiNameRuleLineInit*>(wparam);
        ASSERT(init->line < UI_NAME_RULE_LINES && init->kind <= GM_NAME_KIND_TAG);
        l = new RuleLine{frame, init->kind, init->line};
        *rec->userData = reinterpret_cast<uintptr_t>(l);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return result;
        FrameCreate(frame, kStyleChild, UI_NAME_LINE_CHILD_ICON, CtlImageListProc, 0, nullptr);
        FrameCreate(frame, kStyleLineText, UI_NAME_LINE_CHILD_TEXT, CtlTextProc, 0, nullptr);
        // Drawn here because the setters act only on a change: a line that starts as broken and is
        // then told it is broken would otherwise never get an icon.
        ShowIcon(l);
        RedrawLine(l);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete l;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    if (!l) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case kMsgGetState: *reinterpret_cast<RuleLine**>(lparam) = l; return 0;
    case UI_NAME_LINE_MSG_SET_RULE_SET:
        // UI_NAME_RULE_SET_NONE is accepted too and brings back the placeholder text.
        ASSERT(wparam <= UI_NAME_RULE_SET_NONE);
        if (l->ruleSet != wparam) {
            l->ruleSet = uint32_t(wparam);
            RedrawLine(l);
        }
        return 0;
    case UI_NAME_LINE_MSG_SET_MET: {
        const uint32_t met = wparam ? 1 : 0;
        // Validate sends the flag after every keystroke; comparing first avoids redrawing lines
        // whose state stays the same. A change affects both the icon and the text id.
        if (l->met != met) {
            l->met = met;
            ShowIcon(l);
            RedrawLine(l);
        }
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        PlaceSideBySide(frame, {info->left, info->bottom, info->right, info->top}, nullptr);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        FrameSize extent{0, 0};
        PlaceSideBySide(frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
