// The end-user agreement dialog ("Eula", form "ActDlgEula"): the agreement
// of a territory in the player's text language, broken into lines in a
// scrolling list, with accept and decline. It tells its parent EULA_ACCEPTED
// with the version shown, or EULA_DECLINED. The creation parameter is the
// territory number.
//
// The agreement can be accepted only once its text was read and laid out:
// the accept button appears with the first layout of a loaded text. A text
// that cannot be opened or read, or a territory outside the table (it comes
// from the account data), is logged and answered with an error box under
// the dialog's parent and a decline, which logs the account out. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiEulaChild : uint32_t { EULA_TITLE = 0, EULA_TEXT = 1, EULA_ACCEPT = 2, EULA_DECLINE = 3 };
enum UiEulaNotify : uint32_t { EULA_ACCEPTED = 6, EULA_DECLINED = 7 };
// The error box's child id under the dialog's parent when no text can be shown.
constexpr uint32_t EULA_ERROR_BOX = 7;
// Lines are broken for the dialog's width less this.
constexpr float EULA_LINE_MARGIN = 20;

uint32_t UiEulaProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The archive text file of a territory (0..6) in a text language; languages
// past the table's use the English file.
uint32_t UiEulaFileId(uint32_t territory, uint32_t language);
// Whether an account of `territory` (-1 none) that accepted version
// `accepted` must be shown the agreement, and its current version in
// *version. A territory past the table counts as none, with a log line.
bool UiEulaNeeded(int32_t territory, uint32_t accepted, uint32_t* version);
