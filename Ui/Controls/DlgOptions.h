// The options window: its build line and its page control with the five
// pages (general, graphics, sound, key bindings, interface customisation),
// the first page shown, the restoring and saving of its placement, the
// switching of pages and its layout. Style 0x1000 makes the pre-game form
// (no key bindings or customisation pages, its own stored placement); style
// 0x2000 opens it on the customisation page. The page procedures belong to
// the pre-game screens, above this library: they register them here at
// start-up, and a page nobody registered stays empty. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t DLG_OPTIONS_PRE_GAME = 0x1000;
constexpr uint32_t DLG_OPTIONS_CUSTOMIZE = 0x2000;  // opens on page 4
constexpr uint32_t DLG_OPTIONS_TEXT_BUILD = 1346;
constexpr uint32_t DLG_OPTIONS_WINDOW_IN_GAME = 70;
constexpr uint32_t DLG_OPTIONS_WINDOW_PRE_GAME = 69;
constexpr uint32_t DLG_OPTIONS_PAGES = 5;
extern const uint32_t kDlgOptionsTabText[DLG_OPTIONS_PAGES];

enum DlgOptionsPage : uint32_t {
    DLG_OPTIONS_PAGE_GENERAL = 0,
    DLG_OPTIONS_PAGE_GRAPHICS = 1,
    DLG_OPTIONS_PAGE_SOUND = 2,
    DLG_OPTIONS_PAGE_KEYS = 3,        // in-game form only
    DLG_OPTIONS_PAGE_CUSTOMIZE = 4,   // in-game form only
};

// Broadcast whenever the current page changes: wparam 1 when it is the
// customisation page, else 0 (the placement overlays follow it).
constexpr uint32_t DLG_OPTIONS_MSG_CUSTOMIZING = 0x10000174;

// Registers the procedure of a page (null: the page stays empty). Pages 0
// to 2 are shown inside a scrolling view, 3 and 4 fill the page.
void      DlgOptionsSetPage(uint32_t page, FrameProc proc);

uint32_t DlgOptionsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
void     DlgOptionsCreate(FrameId dialog);
void     DlgOptionsSavePlacement(FrameId dialog);

// Places the window at its stored position (window index 69 or 70) when the
// stored record is a placed one (flags 12, the open bit aside); with
// `useStoredSize` the stored size too, else the frame keeps its size.
void DlgOptionsRestorePlacement(FrameId dialog, uint32_t useStoredSize, uint32_t windowIndex);
// A child notification of the window: the page control's choice switches
// the page (remembered unless the window opened on the customisation page).
void DlgOptionsOnNotify(FrameId dialog, const FrameNotifyRecord* notice);
// Makes `page` the current one's effects: remembers the page control's
// current page when `remember` is set and tells the overlays whether
// customisation is on.
void DlgOptionsOnPage(FrameId dialog, uint32_t page, uint32_t remember);
// The build line along the bottom, the page control above it.
void DlgOptionsLayout(FrameId dialog, FrameSize size);

// The page the window reopens on when it has it (0 at first).
uint32_t DlgOptionsLastPage();
void     DlgOptionsSetLastPage(uint32_t page);
