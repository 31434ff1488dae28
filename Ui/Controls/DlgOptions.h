// The options dialog's shell: its build label, its page control with the
// five pages (general, graphics, sound and the like, key bindings, interface
// customisation) whose contents are the pre-game screens', the first page
// shown, and the saving of its placement. Style 0x1000 makes the in-game
// variant. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t DLG_OPTIONS_IN_GAME = 0x1000;
constexpr uint32_t DLG_OPTIONS_CUSTOMISE = 0x2000;  // opens on page 4
constexpr uint32_t DLG_OPTIONS_TEXT_BUILD = 1346;
constexpr uint32_t DLG_OPTIONS_WINDOW_IN_GAME = 70;
constexpr uint32_t DLG_OPTIONS_WINDOW_PRE_GAME = 69;
constexpr uint32_t DLG_OPTIONS_PAGES = 5;
extern const uint32_t kDlgOptionsTabText[DLG_OPTIONS_PAGES];

uint32_t DlgOptionsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
void     DlgOptionsCreate(FrameId dialog);
void     DlgOptionsSavePlacement(FrameId dialog);
