// The name creator: the control in which a player types a character name, a
// guild name or a guild tag. While the player types it shows which rules of
// the chosen naming rule set the text meets (one rule line per rule, with a
// met/broken icon), a feedback line with the characters left, and marks the
// offending characters of the edit box (character attribute code 1). A drop
// list offers the rule sets the account territory allows. Its parent hears
// code 6 after every change and reads the valid flag then. UI thread only.
//
// It lives with the pre-game screens rather than with the client controls
// because it is built on the name checks (GmName.h) and the account
// territory of the login layer, both above the controls library.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Children of the control frame.
enum UiNameCreatorChild : uint32_t {
    UI_NAME_CHILD_RULE_SETS = 0,  // drop list; item value = rule set
    UI_NAME_CHILD_EDIT = 1,
    UI_NAME_CHILD_NOTE = 2,       // rule-set note
    UI_NAME_CHILD_LABEL = 3,      // label of the drop list
    UI_NAME_CHILD_FEEDBACK = 4,   // markup text
    UI_NAME_CHILD_FIRST_LINE = 5, // rule line n at child id n + 5
};
constexpr uint32_t UI_NAME_RULE_LINES = 6;
// The line index of a rule line that has none yet, and its rule set.
constexpr uint32_t UI_NAME_LINE_NONE = 6, UI_NAME_RULE_SET_NONE = 5;

// Commands of the control (user messages).
enum UiNameCreatorMsg : uint32_t {
    UI_NAME_MSG_GET_TEXT = 70,    // wParam capacity (characters), lParam char16_t* buffer
    UI_NAME_MSG_GET_LENGTH = 71,  // lParam uint32_t* out
    UI_NAME_MSG_GET_VALID = 72,   // lParam uint32_t* out
};
// Its notification to the parent after a change of the text or rule set.
constexpr uint32_t UI_NAME_NOTIFY_CHANGED = 6;

// Commands of a rule line.
enum UiNameRuleLineMsg : uint32_t {
    UI_NAME_LINE_MSG_SET_RULE_SET = 70,  // wParam 0..5
    UI_NAME_LINE_MSG_SET_MET = 71,       // wParam 0 or 1
};
// Children of a rule line, and the icon cells it shows.
enum : uint32_t { UI_NAME_LINE_CHILD_ICON = 0, UI_NAME_LINE_CHILD_TEXT = 1 };
enum : uint32_t { UI_NAME_ICON_MET = 1, UI_NAME_ICON_BROKEN = 3 };

// A rule line's creation parameter.
struct UiNameRuleLineInit {
    uint32_t line, kind;
};

// Creation parameter of the control: the name kind itself (GmNameKind; 0
// when none is given). A kind above 2 is a caller error.
uint32_t UiNameCreatorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiNameRuleLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The line index of the first entry of the rule bit table whose mask meets
// `bits` (UI_NAME_LINE_NONE when none does), and in *mask that entry's mask
// (0 for none).
uint32_t UiNameRuleLineOf(uint32_t bits, uint32_t* mask);
// The text id a rule line shows (the broken one; + 1 when met is given) and
// its number argument (0xFFFFFFFF where none is shown).
uint32_t UiNameRuleLineTextId(uint32_t line, uint32_t kind, uint32_t ruleSet, bool met, uint32_t* number);

// Reads the rule set and text, runs the check and updates marks, feedback
// line and rule lines; the control's valid flag follows.
void UiNameCreatorValidate(FrameId creator);
// Disables every rule line, then enables (or creates) those of the current
// rule set in table order at the end of the child order.
void UiNameCreatorBuildRules(FrameId creator);
