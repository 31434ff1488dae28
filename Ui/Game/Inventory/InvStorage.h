// The storage window (registry row 18, "InvAccount"): the account's storage
// while the player talks to a storage keeper. Up to fourteen storage bags
// are pages behind a row of picture tabs, the material storage an extra
// page; below the stored gold two buttons move gold between the character
// and the storage. An item dropped on a tab goes into that page's bag.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The creation record: the server's order to open the storage.
struct InvAccountRecord {
    uint32_t first;      // not read here
    uint32_t materials;  // non-zero: the material storage is a page
    uint32_t extra;      // non-zero: the account has the extra pane
};

enum : uint32_t {
    INV_ACCOUNT_CHILD_PAGES = 0,
    INV_ACCOUNT_CHILD_GOLD = 1,
    INV_ACCOUNT_CHILD_DEPOSIT = 2,
    INV_ACCOUNT_CHILD_WITHDRAW = 3,
    INV_ACCOUNT_CHILD_DEPOSIT_DIALOG = 4,
    INV_ACCOUNT_CHILD_WITHDRAW_DIALOG = 5,
    INV_ACCOUNT_FIRST_BAG = 7,          // page p shows bag p + 7
    INV_ACCOUNT_BAG_PAGES = 14,
    INV_ACCOUNT_MATERIAL_PAGE = 14,
    INV_ACCOUNT_PREF_PAGE = 20,         // value "StorageBagPage"
    INV_ACCOUNT_TAB_TIMER = 0,
    // The window's answer to a tab (lparam InvAccountTab*): wparam the page id.
    INV_ACCOUNT_MSG_TAB = 80,
    INV_ACCOUNT_MSG_USABLE_PAGES = 81,  // the usable page count c
};

// Texts: the title, the two buttons, the two gold dialogs' prompts and OK
// labels, and a lone bag page's title.
constexpr uint32_t INV_ACCOUNT_TEXT_TITLE = 795, INV_ACCOUNT_TEXT_DEPOSIT = 796, INV_ACCOUNT_TEXT_DEPOSIT_PROMPT = 797,
                   INV_ACCOUNT_TEXT_DEPOSIT_OK = 798, INV_ACCOUNT_TEXT_WITHDRAW = 799,
                   INV_ACCOUNT_TEXT_WITHDRAW_PROMPT = 800, INV_ACCOUNT_TEXT_WITHDRAW_OK = 801,
                   INV_ACCOUNT_TEXT_PAGE_TITLE = 18434;
constexpr uint32_t INV_ACCOUNT_TAB_IMAGES = 277149;  // 18 cells of 32 x 32 on 256 x 256
constexpr uint32_t INV_ACCOUNT_FEATURE_PANES = 100;
constexpr int32_t  INV_ACCOUNT_DROP_ANSWER = 5;

// A tab's picture cell and tooltip text.
struct InvAccountTab {
    uint32_t cell, text;
};
// The tab of page id p (0 to 14) for the usable page count and extra flag.
InvAccountTab InvAccountTabFor(uint32_t page, uint32_t usable, bool extra);
// The usable page count from the chapters owned, the count of the extra
// pane feature and the extra pane flag.
uint32_t InvAccountUsablePages(uint32_t chaptersOwned, uint32_t paneFeatures, bool extra);

uint32_t InvAccountProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t InvAccountPagesProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t InvAccountTabProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
