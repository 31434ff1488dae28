// The account chooser ("ChooseAccount"): the game accounts of the player's
// portal account in a single-selection list of rows sorted by name, with
// confirm and cancel. It tells its parent CHOOSE_ACCOUNT_CHOSEN with the
// chosen name (a UTF-16 text that lives as long as the dialog) or
// CHOOSE_ACCOUNT_CANCELLED. A double click on a row confirms it. UI thread
// only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum UiChooseAccountChild : uint32_t {
    CHOOSE_ACCOUNT_TEXT = 0, CHOOSE_ACCOUNT_LIST = 1, CHOOSE_ACCOUNT_CANCEL = 2, CHOOSE_ACCOUNT_CONFIRM = 3,
};
enum UiChooseAccountNotify : uint32_t { CHOOSE_ACCOUNT_CHOSEN = 6, CHOOSE_ACCOUNT_CANCELLED = 7 };
// What a row tells its list: 7 clicked (select me), 8 double-clicked.
enum UiChooseAccountRowNotify : uint32_t { CHOOSE_ROW_CLICKED = 7, CHOOSE_ROW_DOUBLE_CLICKED = 8 };
// User messages of a row: 70 normal look, 71 selected look, 72 its text
// (lparam: const char16_t** receiving it).
enum UiChooseAccountRowMsg : uint32_t { CHOOSE_ROW_NORMAL = 70, CHOOSE_ROW_SELECTED = 71, CHOOSE_ROW_GET_TEXT = 72 };
// The web link the explanation's link 1 opens.
constexpr uint32_t CHOOSE_ACCOUNT_WEB_LINK = 10;

uint32_t UiChooseAccountProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A row; its creation parameter is the account name.
uint32_t UiChooseAccountRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The rows' order: non-zero when `second` goes before `first`. Names are
// compared case-sensitively over the shorter one's length, so a name and
// its prefix count as equal.
uint32_t UiChooseAccountSort(FrameId first, FrameId second);
uint32_t UiChooseAccountCompare(const char16_t* a, const char16_t* b);  // > 0: b first

// Where the names come from: the login layer's portal list (a test may give
// its own source; null restores the login layer's).
using UiChooseAccountSource = int (*)(uintptr_t list[2]);
void UiChooseAccountSetSource(UiChooseAccountSource source);
