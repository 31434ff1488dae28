// The rename, paid rename and delete dialogs that character select opens
// for its selected character (each given the character's name as its
// creation parameter):
//
// - the paid rename dialog spends one of the account's bought renames: the
//   player types the current name again and a new one in a name creator;
// - the rename dialog is the free rename the login server demands for a
//   character it marked for one;
// - the delete dialog shows its Delete button only while the typed text,
//   normalised, is exactly the character's name.
//
// They tell their parent 6 with {old name, new name} (UiChRenameNames)
// after a successful rename, 6 with the name when deletion is confirmed,
// and 7 when cancelled; then they destroy themselves. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/Frame.h"

// Child ids of the dialogs below character select, and their style.
enum : uint32_t {
    UI_CH_DELETE_DIALOG_ID = 15,
    UI_CH_PAID_RENAME_DIALOG_ID = 19,
    UI_CH_RENAME_DIALOG_ID = 20,
};
constexpr uint32_t UI_CH_DIALOG_STYLE = 0x30;

// Notifications to the parent.
enum UiChDialogNotify : uint32_t {
    UI_CH_DIALOG_DONE = 6,       // rename: wParam const UiChRenameNames*; delete: wParam const char16_t* name
    UI_CH_DIALOG_CANCELLED = 7,
};
struct UiChRenameNames {
    char16_t oldName[20];
    char16_t newName[20];
};

// Children of the paid rename dialog (the rename dialog uses 0, 1, 2, 4 and 5).
enum UiChRenameChild : uint32_t {
    UI_CH_RENAME_CANCEL = 0,
    UI_CH_RENAME_ACCEPT = 1,
    UI_CH_RENAME_WAIT = 2,
    UI_CH_RENAME_ERROR = 3,
    UI_CH_PAID_RENAME_TYPED = 4,    // edit box: the current name typed again
    UI_CH_PAID_RENAME_CREATOR = 5,  // name creator: the new name
    UI_CH_PAID_RENAME_HEADER = 6,
    UI_CH_PAID_RENAME_TYPE_HINT = 7,
    UI_CH_PAID_RENAME_NEW_HINT = 8,
    UI_CH_PAID_RENAME_LEFT_ICON = 9,
    UI_CH_PAID_RENAME_LEFT_TEXT = 10,
    UI_CH_PAID_RENAME_MATCH_ICON = 11,
    UI_CH_PAID_RENAME_MATCH_TEXT = 12,
    UI_CH_PAID_RENAME_CONFIRM = 13,
    UI_CH_RENAME_CREATOR = 4,       // the rename dialog's name creator
    UI_CH_RENAME_TEXT = 5,
};
// Children of the delete dialog.
enum UiChDeleteChild : uint32_t {
    UI_CH_DELETE_TEXT = 0,
    UI_CH_DELETE_TYPED = 1,
    UI_CH_DELETE_ACCEPT = 2,
    UI_CH_DELETE_CANCEL = 3,
};
// The icon cells of the paid rename dialog.
enum : uint32_t { UI_CH_RENAME_ICON_YES = 1, UI_CH_RENAME_ICON_NO = 3 };

// The account feature that counts the paid renames owned.
constexpr uint32_t UI_CH_FEATURE_PAID_RENAMES = 89;

uint32_t UiChPaidRenameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiChRenameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiChDeleteProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Each dialog as character select opens it: its child id and style, the
// client dialog chrome pushed on top.
FrameId UiChPaidRenameCreate(FrameId parent, const char16_t* name);
FrameId UiChRenameCreate(FrameId parent, const char16_t* name);
FrameId UiChDeleteCreate(FrameId parent, const char16_t* name);

// Renames the account may still buy with: owned minus used, 0 when the
// server counts more used than owned.
uint32_t UiChRenamesLeft(uint32_t owned, uint32_t used);
// Whether `typed`, normalised, is exactly `name` (20 units at most, code
// units compared, nothing beyond).
bool UiChTypedNameMatches(const char16_t* typed, const char16_t* name);
// Re-evaluates what the dialog shows (buttons, icons and texts).
void UiChPaidRenameValidate(FrameId dialog);
void UiChRenameValidate(FrameId dialog);
// The paid rename dialog's icon image list (null while no dialog exists).
HFrameImageList UiChRenameIcons();
