// Error boxes: the login layer's results and bare error codes turned into
// text (the program's one table of error messages) and shown in a small
// notice, a message box with one button inside a frame of its own that tells
// its parent when it is dismissed and then destroys itself. Code 104 asks a
// yes/no question instead, code 14 opens the re-authentication box.
// UI thread only.
//
// Result records come from the network: every field is read within the
// record's size (missing fields read as zero, strings end at the record's
// end when unterminated), and a territory outside 0..6 takes the generic
// text.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// The generic error text, for every code the table does not list.
constexpr uint32_t UI_ERROR_TEXT_DEFAULT = 1272;

// Style bits of an error box frame.
constexpr uint32_t UI_ERROR_STYLE = 0xA0;           // covers its parent, popup
constexpr uint32_t UI_ERROR_STYLE_MODAL = 0x1000;
constexpr uint32_t UI_ERROR_STYLE_EXTRA = 0x2000;    // a wide message box
constexpr uint32_t UI_ERROR_STYLE_NUMBERED = 0x80;   // UiErrorShowNumbered's and the re-authentication box's

// Notification codes to the parent.
enum UiErrorResult : uint32_t {
    UI_ERROR_DISMISSED = 6,  // the error box's button; the yes/no box's "no"
    UI_ERROR_YES = 7,        // the yes/no box's "yes"
};

// One row of the base table: the text id and, when not 0, the id of a text
// passed to it as its kind-10 parameter.
struct UiErrorRow {
    uint32_t textId, paramTextId;
};
// The base table's row of a code; {UI_ERROR_TEXT_DEFAULT, 0} for an unlisted one.
UiErrorRow UiErrorTextRow(uint32_t code);
// The portal sub-code table: the text id of a sub-code, 0 when unlisted.
uint32_t UiErrorPortalTextId(uint32_t subCode);
// The restriction text of a login refused for `minutes` for `reason`: the
// text id, and in *hours the hour count it takes as a number parameter (0
// when it takes none).
uint32_t UiErrorRestrictionTextId(uint32_t minutes, uint32_t reason, uint32_t* hours, uint32_t* paramTextId);

// The encoded text of the base table.
const TextWord* UiErrorText(uint32_t code);
// The base table's text of a code in words, for a road without error boxes:
// decoded and handed to `done` once (null when the decode is cancelled, and
// at once for a code the table does not list).
void UiErrorDescribe(uint32_t code, void (*done)(const char16_t* text));

FrameId UiErrorCreateBox(FrameId parent, uint32_t childId, const TextWord* text, uint32_t modal, uint32_t extra);
// The message for the result record of an application message of that
// kind, and in *code the code the box numbers it with (a portal sub-code
// combined with its code).
const TextWord* UiErrorMessage(uint32_t kind, const void* record, uint32_t size, uint32_t* code);
// A box for the result record of an application message of that kind.
FrameId UiErrorShow(FrameId parent, uint32_t childId, uint32_t kind, const void* record, uint32_t size);
FrameId UiErrorShowCode(FrameId parent, uint32_t childId, uint32_t code);
FrameId UiErrorShowNumbered(FrameId parent, uint32_t childId, uint32_t code, const char16_t* string);
FrameId UiErrorCreateReauthBox(FrameId parent, uint32_t childId);
// Code 14: the re-authentication box; 104: the yes/no box; any other the
// error box with the error number appended to the text.
FrameId UiErrorCreateBoxFor(FrameId parent, uint32_t childId, const TextWord* text, uint32_t code);

// The box procedures (their creation parameter is the encoded text).
uint32_t UiErrorBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiErrorYesNoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiErrorReauthProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
